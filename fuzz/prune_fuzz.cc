// The pruner's window from a fuzzed parameter, its verdicts on the raw
// lines of a fuzzed caller log and the log rebuilt line by line: exactly
// the input without the lines removed, each taken away whole with its own
// end, every other byte as it was.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_input.h"
#include "prune.h"
#include "prune_chunk_replay.h"

using namespace quorin;
using quorin::fuzz::FuzzInput;
using quorin::fuzz::Require;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzInput input{data, size};
  std::string_view parameter = input.Take();
  std::string_view bytes = input.Rest();

  AgeWindow window;
  window.limit = ReadWindowLimit(parameter);
  Require(window.limit.seconds >= 0);
  std::vector<std::string_view> lines;
  std::string whole, expected;
  quorin::fuzz::ForEachRawLine(bytes, [&](std::string_view line) {
    lines.push_back(line);
    whole.append(line);
    std::string_view view = VerdictView(line);
    Require(view.size() <= 255 && line.substr(0, view.size()) == view);
    int64_t stamp = 0;
    ReadLogonStamp(view, stamp);
    bool remark = view.size() >= 3 && static_cast<uint8_t>(view[2]) == 0x9D;
    bool removed = RemoveLine(window, view);
    // A remark always goes; without a window nothing else does.
    if (remark) Require(removed);
    if (!window.limit.active) Require(removed == remark);
    if (!removed) expected.append(line);
  });
  Require(whole == bytes);  // the lines are the whole input
  const PruneReplay rebuilt = PruneLineByLine(window.limit, lines, 100);
  Require(rebuilt.kept == expected);
  Require(rebuilt.counts.lines == lines.size());
  return 0;
}
