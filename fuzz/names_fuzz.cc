// Name comparison and wildcard matching on fuzzed names and patterns.
#include <cstdint>
#include <string_view>

#include "fuzz_input.h"
#include "system.h"

using quorin::fuzz::FuzzInput;
using quorin::fuzz::Require;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzInput input{data, size};
  std::string_view pattern = input.Take();
  std::string_view name = input.Rest();

  bool equal = platform::NamesEqualIgnoringCase(pattern, name);
  Require(equal == platform::NamesEqualIgnoringCase(name, pattern));
  Require(platform::NamesEqualIgnoringCase(name, name));
  bool matches = platform::WildcardMatch(pattern, name);
  // A pattern without wildcards matches exactly the names equal to it.
  if (pattern.find_first_of("*?") == std::string_view::npos) Require(matches == equal);
  Require(platform::WildcardMatch("*", name));
  return 0;
}
