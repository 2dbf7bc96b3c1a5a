// The text utilities on fuzzed texts, counts and patterns.
#include <cstdint>
#include <string_view>

#include "fuzz_input.h"
#include "text.h"

using namespace quorin;
using quorin::fuzz::FuzzInput;
using quorin::fuzz::Require;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzInput input{data, size};
  // The byte is read as signed, so 255 becomes -1 and 128 becomes -128: negative field numbers and
  // start positions are tried too.
  int n = static_cast<int8_t>(input.Byte());
  std::string_view pattern = input.Take();
  std::string_view replacement = input.Take();
  std::string_view text = input.Rest();

  ExtractField(text, pattern, n);
  Text replaced = ReplaceAll(pattern, replacement, text);
  Require(replaced.size() <= kMaxText);
  Text collapsed = CollapseRepeats(pattern, text);
  // Either bound is enough, so the limit is the larger of the text's length and kMaxText.
  Require(collapsed.size() <= text.size() || collapsed.size() <= kMaxText);
  int position = PosFrom(n, pattern, text);
  // Both ends are allowed: 0, and the text's full length.
  Require(position >= 0 && static_cast<size_t>(position) <= text.size());
  int64_t value = 0;
  ParseWholeNumber(text, value);
  ParseWholeNumber(pattern, value);
  return 0;
}
