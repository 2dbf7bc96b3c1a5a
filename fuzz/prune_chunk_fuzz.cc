// The pruner's rebuild in chunks cut at fuzzed line ends, each worked on
// alone and merged in order, against the line-by-line run on the raw lines
// of a fuzzed caller log (long runs of kept lines copied by the chunks or
// left in the file): the same kept text, counts and progress counts,
// and that text exactly the input without the lines removed, each taken
// away whole with its own end.
#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_input.h"
#include "prune_chunk_replay.h"

using namespace quorin;
using quorin::fuzz::FuzzInput;
using quorin::fuzz::Require;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzInput input{data, size};
  const WindowLimit limit = ReadWindowLimit(input.Take());
  const unsigned every = input.Byte() % 16 + 1;
  std::string_view cuts = input.Take();  // each byte: lines to the next chunk end
  std::string_view bytes = input.Rest();

  std::vector<std::string_view> lines;
  quorin::fuzz::ForEachRawLine(bytes, [&](std::string_view line) { lines.push_back(line); });
  std::vector<size_t> starts;
  size_t at = 0;
  for (unsigned char step : cuts) {
    at += step % 8 + 1;
    if (at >= lines.size()) break;
    starts.push_back(at);
  }
  const PruneReplay expected = PruneLineByLine(limit, lines, every);
  Require(PruneInChunks(limit, lines, starts, every) == expected);
  // Runs of kept lines longer than a few lines left in the file.
  Require(PruneInChunks(limit, lines, starts, every, every * 8) == expected);
  Require(expected.counts.lines == lines.size());
  Require(expected.counts.saved + expected.counts.purged == lines.size());

  // The input without the removed lines: every line is in the input in
  // order, and each is kept whole or removed whole.
  AgeWindow window;
  window.limit = limit;
  std::string whole, kept;
  uint64_t saved = 0;
  for (std::string_view line : lines) {
    whole.append(line);
    std::string_view view = VerdictView(line);
    const bool remark = view.size() >= 3 && static_cast<uint8_t>(view[2]) == 0x9D;
    const bool removed = RemoveLine(window, view);
    if (remark) Require(removed);
    if (!limit.active) Require(removed == remark);
    if (!removed) {
      kept.append(line);
      ++saved;
    }
  }
  Require(whole == bytes);
  Require(expected.kept == kept);
  Require(expected.counts.saved == saved);
  return 0;
}
