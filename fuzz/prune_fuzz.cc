// The pruner's window from a fuzzed parameter and its verdicts on the lines
// of a fuzzed caller log.
#include <cstdint>
#include <string_view>

#include "fuzz_input.h"
#include "prune.h"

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
  quorin::fuzz::ForEachLine(bytes, [&](std::string_view line) {
    int64_t stamp = 0;
    ReadLogonStamp(line, stamp);
    bool remark = line.size() >= 3 && static_cast<uint8_t>(line[2]) == 0x9D;
    bool removed = RemoveLine(window, line);
    // A remark always goes; without a window nothing else does.
    if (remark) Require(removed);
    if (!window.limit.active) Require(removed == remark);
  });
  return 0;
}
