// Settings numbers and the fixed-column names and masks from fuzzed texts.
#include <cstdint>
#include <string_view>

#include "frame.h"
#include "fuzz_input.h"
#include "settings.h"

using namespace quorin;
using quorin::fuzz::FuzzInput;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzInput input{data, size};
  std::string_view name = input.Take();
  std::string_view mask = input.Rest();

  SettingsNumber(name);
  SettingsNumber(mask);
  // The length of name, 0 to 255, serves as the fuzzed second argument.
  SettingsText(mask, name.size());
  Text fixedName = FixedFileName(name);
  Text fixedMask = FixedFileMask(mask);
  FixedNameMatches(fixedName, fixedMask);
  // The raw texts go in as well, so the matcher also meets names and masks that are empty or
  // differ in length.
  FixedNameMatches(name, mask);
  return 0;
}
