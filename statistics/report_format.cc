#include "report_format.h"

#include <cmath>
#include <string>

#include "format.h"

namespace quorin {

namespace {

// Wide enough that a value too wide for its field still shows its own last
// digits rather than the mask's stars.
constexpr const char* kOneDecimalMask = "################.#";

// One decimal, or "<0.1" for a value above 0 and below 0.1.
Text SmallOrOneDecimal(double value) {
  if (value > 0 && value < 0.1) return "<0.1";
  return OneDecimal(value);
}

}  // namespace

Text RightAligned(std::string_view text, int width) {
  return RightStr(PadLeft(text, width), width);
}

double Ratio(double a, double b) {
  return b == 0 ? 0 : a / b;
}

Text CountField(int64_t count) {
  return RightAligned(std::to_string(count), 4);
}

Text PercentField(double ratio) {
  return RightAligned(SmallOrOneDecimal(100 * ratio), 6) + "%";
}

Text AverageField(double value, int width) {
  return RightAligned(SmallOrOneDecimal(value), width);
}

Text TablePercentField(double ratio) {
  // 100 times (ratio + 0.005) rounded with halves upward is the whole part
  // of 100 times the ratio plus 1; the tiny margin keeps a share such as
  // 0.12 from falling to 11.999.. in binary.
  double percent = std::floor(100 * ratio + 1e-9) + 1;
  return PadLeft(std::to_string(static_cast<int64_t>(percent)), 3);
}

Text ListEntry(int item, int64_t count) {
  return LeftStr(std::to_string(item) + "   ", 3) + "=" + RightAligned(std::to_string(count), 3);
}

Text OneDecimal(double value) {
  return TrimLeading(FormatNumber(kOneDecimalMask, value));
}

}  // namespace quorin
