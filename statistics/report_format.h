// The number fields of KELDROVA's report pages: counts, percents, averages,
// the percents and bars of the hour and day tables and the entries of the
// bulletin and door lists. Each keeps the last characters of a value too wide
// for it. Figures come in as exact quotients of whole numbers, so every digit
// shown is the digit of the exact value, however large the counts.
#pragma once

#include <cstdint>

#include "text.h"

namespace quorin {

// Wide enough for any product of the report's 64-bit counts with the small
// factors its figures use (100, 1000, 60, 604800, 10^7).
using Wide = __int128;

// numerator / denominator; a denominator of 0 (a period or a divisor
// without a value) gives the value 0.
struct Quotient {
  Wide numerator = 0;
  Wide denominator = 0;
};

// The quotient times a whole factor.
Quotient Times(Quotient value, Wide factor);
// The nearest whole number, halves away from zero.
Wide Rounded(Quotient value);
// The whole part, rounded down.
Wide WholePart(Quotient value);
// Above 0 and below 0.1.
bool BelowOneTenth(Quotient value);

// The last width characters of the text padded on the left with blanks.
Text RightAligned(std::string_view text, int width);
// A whole number in decimal, with "-" in front when negative.
Text WideText(Wide value);

// A count in a field of 4.
Text CountField(int64_t count);
// 100 times the ratio with one decimal, "<0.1" for a small positive share,
// right-aligned in 6, then "%".
Text PercentField(Quotient ratio);
// The value with one decimal, "<0.1" for a small positive value,
// right-aligned in the width (4 or 5).
Text AverageField(Quotient value, int width);
// The whole part of 100 times the ratio, plus 1 (what 100 times (ratio +
// 0.005) rounded with halves upward gives), in at least 3 places.
Text TablePercentField(Quotient ratio);
// The cells of a table bar: cells times the entry's seconds divided by the
// largest entry's seconds, truncated, so the largest entry fills every cell.
// No bar when the period or the largest entry is 0 seconds.
int TableBarCells(int cells, int64_t seconds, int64_t largest, int64_t spanSeconds);
// The item number left-aligned in 3, "=", the count's last 3 characters.
Text ListEntry(int item, int64_t count);

// The value with one decimal, rounded with halves away from zero, as
// "######.#" writes it with the leading blanks removed; a value of more
// digits keeps them all.
Text OneDecimal(Quotient value);

}  // namespace quorin
