// Numbers through picture masks ("######.#", "#,###,###,###,###"), dates and
// times read and written through pictures ("mm-dd-yy", "hh:mm:ss"), and the
// ready-made texts: counts with separators, today's date, the current time.
#pragma once

#include <cstdint>
#include <string_view>

#include "calendar.h"
#include "text.h"

namespace quorin {

extern char PictureCurrencyChar;  // "$"
extern bool SwapDecimalMarks;     // off
extern char DateSlashChar;        // "/"

Text FormatNumber(std::string_view mask, double value);

int ReadPictureField(std::string_view picture, std::string_view text, char letter, int onError,
                     int fallback);

struct ParsedDate {
  int day, month, year;
  bool valid;
};
struct ParsedTime {
  int hours, minutes, seconds;
  bool valid;
};

ParsedDate ParseDateParts(std::string_view picture, std::string_view text);
DayNumber ParseDate(std::string_view picture, std::string_view text);
Text FormatDateParts(std::string_view picture, int day, int month, int year);
Text FormatDate(std::string_view picture, DayNumber n);
Text FormatToday(std::string_view picture);
ParsedTime ParseTimeParts(std::string_view picture, std::string_view text);
DaySeconds ParseTime(std::string_view picture, std::string_view text);

Text TwoDigits(unsigned n);
Text TimeString();
// The clock's reading as "hh:mm:ss", the seconds rounded by the hundredths
// (halves upward) without carrying into the minutes.
Text ClockTimeString(int hours, int minutes, int seconds, int hundredths);
Text TodayString();
// A signed 32-bit count with thousands separators, right-aligned in 13
// characters, then padded on the left to the width.
Text FormatCount(int64_t value, int width);

}  // namespace quorin
