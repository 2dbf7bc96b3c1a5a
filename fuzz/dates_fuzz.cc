// Dates and times read through fuzzed pictures from fuzzed texts.
#include <cstdint>
#include <string_view>

#include "calendar.h"
#include "format.h"
#include "fuzz_input.h"

using namespace quorin;
using quorin::fuzz::FuzzInput;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // A function-local static is initialised once per process, so CalendarStart runs before the
  // first parse and not again for later inputs.
  static bool started = [] {
    CalendarStart();
    return true;
  }();
  (void)started;
  FuzzInput input{data, size};
  std::string_view picture = input.Take();
  std::string_view text = input.Rest();

  ParseDateParts(picture, text);
  DayNumber day = ParseDate(picture, text);
  // NoDate is kept from FormatDate; any other day is written through the picture that read it.
  if (day != NoDate) FormatDate(picture, day);
  ParseTimeParts(picture, text);
  ParseTime(picture, text);
  return 0;
}
