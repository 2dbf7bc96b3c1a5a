// Numbers and dates written through fuzzed pictures.
#include <cstdint>
#include <string_view>

#include "format.h"
#include "fuzz_input.h"

using namespace quorin;
using quorin::fuzz::FuzzInput;
using quorin::fuzz::Require;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzInput input{data, size};
  uint8_t switches = input.Byte();
  // Set from each input, so this global does not carry over from the run before.
  SwapDecimalMarks = (switches & 1) != 0;
  double value = input.Real();
  int32_t day = 0;
  // The first byte ends up highest: 0, 0, 1, 2 gives 258 and four bytes of 255 give -1. Shifting
  // as unsigned avoids signed overflow.
  for (int i = 0; i < 4; ++i)
    day = static_cast<int32_t>((static_cast<uint32_t>(day) << 8) | input.Byte());
  std::string_view mask = input.Rest();

  Text number = FormatNumber(mask, value);
  Require(number.size() <= kMaxText);
  FormatDate(mask, day);
  // The low 20 bits give a day from 0 to 1048575, so this call has no negative day.
  FormatDate(mask, day & 0xFFFFF);
  return 0;
}
