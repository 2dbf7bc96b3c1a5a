// The parallel line scan on a fuzzed file, with fuzzed threads and chunk
// size: its lines must be the plain split's, and KELDROVA's chunk tallies
// merged in file order must equal the tallies of one pass line by line,
// with the unknown lines in the same order.
#include <sys/mman.h>
#include <unistd.h>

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
        unknown.insert(unknown.end(), chunk.unknownLines.begin(), chunk.unknownLines.end());
      },
      [](uint64_t) {});
  FinishTallies(*merged);
  Require(lines == expectedLines);
  Require(unknown == expectedUnknown);
  Require(*merged == *one);
  return 0;
}
