// The number fields of KELDROVA's report pages: counts, percents, averages,
// the percents of the hour and day tables and the entries of the bulletin and
// door lists. Each keeps the last characters of a value too wide for it.
#pragma once

#include <cstdint>

#include "text.h"

namespace quorin {

// The last width characters of the text padded on the left with blanks.
Text RightAligned(std::string_view text, int width);

// a / b, or 0 when b is 0 (a period or a divisor without a value).
double Ratio(double a, double b);

// A count in a field of 4.
Text CountField(int64_t count);
// 100 times the ratio with one decimal, "<0.1" for a small positive share,
// right-aligned in 6, then "%".
Text PercentField(double ratio);
// The value with one decimal, "<0.1" for a small positive value,
// right-aligned in the width (4 or 5).
Text AverageField(double value, int width);
// 100 times (ratio + 0.005) rounded, halves upward, in at least 3 places:
// the whole part of 100 times the ratio, plus 1.
Text TablePercentField(double ratio);
// The item number left-aligned in 3, "=", the count's last 3 characters.
Text ListEntry(int item, int64_t count);

// A value with one decimal ("######.#"), leading blanks removed.
Text OneDecimal(double value);

}  // namespace quorin
