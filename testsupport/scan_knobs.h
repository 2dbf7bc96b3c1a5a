// Runs of a program under the parallel scan's knobs, for tests that hold a
// parallel run to the one-thread run byte for byte: the knob settings to
// try, and the counters the scan reports in test builds (chunks planned,
// threads that ran them, whether the file's growth was read).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host_fixture.h"

namespace quorin_test {

struct ScanKnobs {
  unsigned threads = 1;
  std::string chunkBytes;  // "" leaves the chunk size at its default
};

// Threads 2, 3 and 8, each with the small chunk size and with the default.
std::vector<ScanKnobs> ParallelKnobs(const std::string& smallChunk);
std::string Describe(const ScanKnobs& knobs);

// Sets the knobs in options and has the scan append its counters to
// countsPath (emptied first).
void SetScanKnobs(RunOptions& options, const ScanKnobs& knobs, const std::string& countsPath);

struct ScanCounts {
  uint64_t chunks = 0;
  unsigned threads = 0;
  bool grown = false;
};
// One entry per scan the run made, in order.
std::vector<ScanCounts> ReadScanCounts(const std::string& countsPath);
// "" when the run made one scan, and it ran as the knobs ask: several
// chunks on as many threads as the knobs give (never more than the chunks),
// or on the calling thread when the file has no line end to cut at
// (cuttable false); grown tells whether it read growth. Else what differs.
std::string ScanRanAsAsked(const std::string& countsPath, const ScanKnobs& knobs, bool cuttable,
                           bool grown);

}  // namespace quorin_test
