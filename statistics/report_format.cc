/*
 * Turns exact quotients and counts into the fixed-width text of the report pages. A figure is
 * scaled with Times while still a quotient, brought to a positive denominator, rounded or cut to a
 * whole number and only then written as digits. The field functions finally pad or cut that text
 * to their width.
 */
#include "report_format.h"

#include <string>

namespace quorin {

namespace {

// The value with a positive denominator; 0 / 1 when it has no value.
Quotient Normalised(Quotient value) {
  if (value.denominator == 0) return {0, 1};
  // With the sign moved to the numerator, the rounding below needs to test only that one number.
  if (value.denominator < 0) return {-value.numerator, -value.denominator};
  return value;
}

// One decimal, or "<0.1" for a value above 0 and below 0.1.
Text SmallOrOneDecimal(Quotient value) {
  // Tested on the exact value, because 0.06 would otherwise round up to 0.1.
  if (BelowOneTenth(value)) return "<0.1";
  return OneDecimal(value);
}

}  // namespace

Quotient Times(Quotient value, Wide factor) {
  return {value.numerator * factor, value.denominator};
}

Wide Rounded(Quotient value) {
  Quotient q = Normalised(value);
  Wide magnitude = q.numerator < 0 ? -q.numerator : q.numerator;
  // Adds a half before dividing: 5/2 gives (10 + 2) / 4 = 3, and -5/2 gives -3.
  Wide rounded = (2 * magnitude + q.denominator) / (2 * q.denominator);
  return q.numerator < 0 ? -rounded : rounded;
}

Wide WholePart(Quotient value) {
  Quotient q = Normalised(value);
  Wide whole = q.numerator / q.denominator;
  // Division truncates towards zero, so -7/2 first gives -3; since -6 is above -7, the result
  // becomes -4.
  return whole * q.denominator > q.numerator ? whole - 1 : whole;
}

bool BelowOneTenth(Quotient value) {
  Quotient q = Normalised(value);
  return q.numerator > 0 && 10 * q.numerator < q.denominator;
}

Text RightAligned(std::string_view text, int width) {
  return RightStr(PadLeft(text, width), width);
}

Text WideText(Wide value) {
  bool negative = value < 0;
  Text digits;
  do {
    int digit = static_cast<int>(value % 10);
    // The sign is dropped digit by digit, as negating the most negative value as a whole would
    // overflow.
    digits.insert(digits.begin(), static_cast<char>('0' + (negative ? -digit : digit)));
    value /= 10;
  } while (value != 0);
  if (negative) digits.insert(digits.begin(), '-');
  return digits;
}

Text CountField(int64_t count) {
  return RightAligned(std::to_string(count), 4);
}

Text PercentField(Quotient ratio) {
  return RightAligned(SmallOrOneDecimal(Times(ratio, 100)), 6) + "%";
}

Text AverageField(Quotient value, int width) {
  return RightAligned(SmallOrOneDecimal(value), width);
}

Text TablePercentField(Quotient ratio) {
  return PadLeft(WideText(WholePart(Times(ratio, 100)) + 1), 3);
}

int TableBarCells(int cells, int64_t seconds, int64_t largest, int64_t spanSeconds) {
  if (spanSeconds <= 0 || largest <= 0 || seconds <= 0 || cells <= 0) return 0;
  if (seconds >= largest) return cells;
  // The product is formed in 128 bits: 70 cells at 1800 of 3600 seconds give 35.
  return static_cast<int>(Wide(cells) * seconds / largest);
}

Text ListEntry(int item, int64_t count) {
  return LeftStr(std::to_string(item) + "   ", 3) + "=" + RightAligned(std::to_string(count), 3);
}

Text OneDecimal(Quotient value) {
  // Rounds once, in tenths: 29/4 becomes 290/4, then 73, shown as 7.3. The sign comes from the
  // rounded tenths, so -0.04 shows as 0.0.
  Wide tenths = Rounded(Times(value, 10));
  Wide magnitude = tenths < 0 ? -tenths : tenths;
  Text text = tenths < 0 ? "-" : "";
  text += WideText(magnitude / 10);
  text += '.';
  text += static_cast<char>('0' + static_cast<int>(magnitude % 10));
  return text;
}

}  // namespace quorin
