/*
 * Turns the age argument into a limit in whole seconds and judges log lines against it one at a
 * time. The limit is worked out on decimal digits with integers, so no floating-point rounding can
 * move it. The verdict carries an AgeWindow from line to line: a readable logon stamp updates it,
 * and lines without one share the last stamp. A log's lines must therefore come in file order,
 * with a fresh window for each log.
 */
#include "prune.h"

#include <algorithm>
#include <string>

#include "caller_log.h"
#include "format.h"

namespace quorin {

namespace {

bool IsDigitChar(char c) {
  return c >= '0' && c <= '9';
}

// The decimal digits times a small factor, as decimal digits.
std::string TimesSmall(std::string_view digits, int factor) {
  std::string product(digits.size(), '0');
  int64_t carry = 0;
  // Works from the last digit up: "75" times 86400 leaves two zeros and a carry of 64800, giving
  // "6480000". With exponent -1 for 7.5, WholePartOf keeps six digits, 648000 seconds.
  for (size_t i = digits.size(); i-- > 0;) {
    carry += int64_t(digits[i] - '0') * factor;
    product[i] = static_cast<char>('0' + carry % 10);
    carry /= 10;
  }
  for (; carry > 0; carry /= 10)
    product.insert(product.begin(), static_cast<char>('0' + carry % 10));
  return product;
}

// The whole part of digits * 10^exponent, kNoLimit when it exceeds it.
int64_t WholePartOf(std::string_view digits, int64_t exponent) {
  size_t first = digits.find_first_not_of('0');
  if (first == std::string_view::npos) return 0;
  digits.remove_prefix(first);
  int64_t length = static_cast<int64_t>(digits.size()) + exponent;  // digits before the point
  if (length <= 0) return 0;
  // Any 18 digits fit an int64_t, 19 may not, so longer values become the limit that no age
  // exceeds.
  if (length > 18) return kNoLimit;
  int64_t whole = 0;
  for (int64_t i = 0; i < length; ++i) {
    whole = whole * 10 + (i < static_cast<int64_t>(digits.size()) ? digits[size_t(i)] - '0' : 0);
  }
  return whole;
}

}  // namespace

WindowLimit ReadWindowLimit(std::string_view parameter) {
  size_t i = parameter.find_first_not_of(' ');
  if (i == std::string_view::npos) return {};
  std::string_view text = parameter.substr(i);
  bool negative = false;
  if (!text.empty() && (text[0] == '+' || text[0] == '-')) {
    negative = text[0] == '-';
    text.remove_prefix(1);
  }
  // Digits with at most one point, at least one digit, then an optional
  // exponent of an optional sign and digits; nothing else.
  std::string digits;
  int64_t exponent = 0;
  size_t at = 0;
  for (; at < text.size() && IsDigitChar(text[at]); ++at) digits += text[at];
  if (at < text.size() && text[at] == '.') {
    for (++at; at < text.size() && IsDigitChar(text[at]); ++at) {
      digits += text[at];
      --exponent;
    }
  }
  if (digits.empty()) return {};
  if (at < text.size() && (text[at] == 'e' || text[at] == 'E')) {
    ++at;
    bool exponentNegative = false;
    if (at < text.size() && (text[at] == '+' || text[at] == '-')) {
      exponentNegative = text[at] == '-';
      ++at;
    }
    if (at == text.size()) return {};
    // Beyond a million the exponent's size no longer matters.
    int64_t written = 0;
    // The cap is applied at each digit, so a long exponent cannot overflow.
    for (; at < text.size() && IsDigitChar(text[at]); ++at) {
      written = std::min<int64_t>(written * 10 + (text[at] - '0'), 1'000'000);
    }
    exponent += exponentNegative ? -written : written;
  }
  if (at != text.size()) return {};
  // Zero and negative values give no window but still count as numbers, unlike unreadable text.
  if (negative || digits.find_first_not_of('0') == std::string::npos) return {false, 0, true};
  return {true, WholePartOf(TimesSmall(digits, kSecondsPerDay), exponent), true};
}

bool ReadLogonStamp(std::string_view line, int64_t& stamp) {
  if (line.empty() || static_cast<unsigned char>(line[0]) <= ' ') return false;
  int p = LogonStampColumn(line);
  // p counts from 1. In "KEPT  05-31-92 @ 12:00:00" it is 15, so the date starts at index 6 and
  // the time at 17.
  if (p < 13) return false;
  // The date stands in the 8 columns before " @ ", the time after it.
  DayNumber day = ParseDate(kLogDatePicture, line.substr(static_cast<size_t>(p - 9), 8));
  std::string_view time = line.size() >= static_cast<size_t>(p + 2)
                              ? line.substr(static_cast<size_t>(p + 2), 8)
                              : std::string_view();
  DaySeconds seconds = ParseTime(kLogTimePicture, time);
  if (day == NoDate || seconds == NoTime) return false;
  stamp = static_cast<int64_t>(day) * kSecondsPerDay + seconds;
  return true;
}

bool RemoveLine(AgeWindow& window, std::string_view line) {
  if (window.limit.active) {
    int64_t stamp;
    if (ReadLogonStamp(line, stamp)) {
      // Set before the verdict, so a logon line goes or stays with its own call.
      window.current = stamp;
      if (stamp > window.newest) window.newest = stamp;
    }
  }
  return TooOld(window.limit, window.newest, window.current) || IsRemarkLine(line);
}

}  // namespace quorin
