// The parallel line scan on a fuzzed file, with fuzzed threads and chunk
// size: its lines must be the plain split's, also when chunks are cut short
// and a merge ends the scan, and KELDROVA's chunk tallies merged in file
// order must equal the tallies of one pass line by line, with the unknown
// lines in the same order.
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_input.h"
#include "parallel_scan.h"
#include "tally_chunks.h"

using namespace quorin;
using quorin::fuzz::FuzzInput;
using quorin::fuzz::Require;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static int file = memfd_create("fuzz-scan", 0);
  static std::string path = "/proc/self/fd/" + std::to_string(file);
  FuzzInput input{data, size};
  ScanSettings settings;
  settings.threads = 1 + input.Byte() % 8;
  settings.chunkBytes = 1 + input.Byte() % 64 + (input.Byte() % 4) * 64;
  std::string_view bytes = input.Rest();
  if (ftruncate(file, 0) != 0) __builtin_trap();
  if (pwrite(file, bytes.data(), bytes.size(), 0) != static_cast<ssize_t>(bytes.size()))
    __builtin_trap();
  ScanPlan plan = PlanScan(settings, bytes.size(), 8);

  // One pass line by line: the lines, the tallies and the unknown lines.
  std::vector<std::string> expected, expectedUnknown;
  static CallerTallies* one = new CallerTallies;
  *one = CallerTallies();
  int64_t expectedLines = 0;
  quorin::fuzz::ForEachLine(bytes, [&](std::string_view line) {
    expected.emplace_back(line);
    ++expectedLines;
    if (!line.empty() && TallyCallerLine(*one, line) == CallerLineKind::Unknown)
      expectedUnknown.emplace_back(line);
  });
  FinishTallies(*one);

  struct Lines {
    std::vector<std::string> lines;
  };
  std::vector<std::string> got;
  TextReader reader;
  Require(OpenTextReader(reader, path));
  ScanTextLines<Lines>(
      reader, plan, 3, [](Lines& chunk, std::string_view line) { chunk.lines.emplace_back(line); },
      [&](Lines& chunk) { got.insert(got.end(), chunk.lines.begin(), chunk.lines.end()); },
      [](uint64_t) {});
  Require(got == expected);

  // Chunks cut short every few lines, and a merge that ends the scan after
  // some of them: the lines merged are the first ones, in order, never more
  // than a cut's worth at once, and none after the merge that ended it.
  const size_t cutEvery = 1 + settings.chunkBytes % 5;
  const size_t stopAfter = expected.size() / 2 + settings.threads;
  std::vector<std::string> cut;
  bool stopped = false;
  TextReader parts;
  Require(OpenTextReader(parts, path));
  ScanTextLines<Lines>(
      parts, plan, 3,
      [cutEvery](Lines& chunk, std::string_view line) {
        chunk.lines.emplace_back(line);
        return chunk.lines.size() >= cutEvery;
      },
      [&](Lines& chunk) {
        Require(!stopped && chunk.lines.size() <= cutEvery);
        cut.insert(cut.end(), chunk.lines.begin(), chunk.lines.end());
        stopped = cut.size() >= stopAfter;
        return !stopped;
      },
      [](uint64_t) {});
  Require(cut.size() <= expected.size() && cut.size() < stopAfter + cutEvery);
  Require(stopped || cut.size() == expected.size());
  Require(std::equal(cut.begin(), cut.end(), expected.begin()));

  static CallerTallies* merged = new CallerTallies;
  *merged = CallerTallies();
  std::vector<std::string> unknown;
  int64_t lines = 0;
  TextReader again;
  Require(OpenTextReader(again, path));
  ScanTextLines<ChunkTallies>(
      again, plan, 0,
      [](ChunkTallies& chunk, std::string_view line) { TallyChunkLine(chunk, line); },
      [&](ChunkTallies& chunk) {
        lines += chunk.linesRead;
        MergeChunkTallies(*merged, chunk);
        std::string_view text = chunk.unknownText;
        for (size_t end; (end = text.find("\r\n")) != std::string_view::npos;
             text.remove_prefix(end + 2))
          unknown.emplace_back(text.substr(0, end));
        Require(text.empty());
      },
      [](uint64_t) {});
  FinishTallies(*merged);
  Require(lines == expectedLines);
  Require(unknown == expectedUnknown);
  Require(*merged == *one);
  return 0;
}
