// Gregorian day numbers from 1 January 1600, checks of dates and times, and
// spans between date-and-time stamps.
#include "calendar.h"

#include <cstdint>
#include <limits>

#include "system.h"

namespace quorin {

// The host has written two-digit years since long before 2000: 80-99 are
// 1980-1999 and 00-79 are 2000-2079.
int CenturyPivot = 1980;
int DefaultYear = 0;
int DefaultMonth = 0;

namespace {

constexpr int kFirstYear = 1600;
constexpr int kLastYear = 3999;

}  // namespace

void CalendarStart() {
  platform::ClockDate today = platform::Today();
  DefaultYear = today.year;
  DefaultMonth = today.month;
}

int WidenYear(int year) {
  if (year < 0 || year > 99) return year;
  year += 1900;
  if (year < CenturyPivot) year += 100;
  return year;
}

bool YearIsLeap(int year) {
  if (year % 4 != 0 || year % 4000 == 0) return false;
  if (year % 100 == 0) return year % 400 == 0;
  return true;
}

int MonthLength(int month, int year) {
  static constexpr int kLengths[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (month < 1 || month > 12) return 0;
  if (month == 2 && YearIsLeap(WidenYear(year))) return 29;
  return kLengths[month - 1];
}

bool DateIsValid(int day, int month, int year) {
  year = WidenYear(year);
  if (year < kFirstYear || year > kLastYear) return false;
  if (month < 1 || month > 12) return false;
  return day >= 1 && day <= MonthLength(month, year);
}

DayNumber DayNumberOf(int day, int month, int year) {
  if (!DateIsValid(day, month, year)) return NoDate;
  year = WidenYear(year);
  if (year == kFirstYear && month <= 2) return month == 1 ? day - 1 : day + 30;
  // Years begin in March, so the leap day is the last day of its year.
  if (month > 2) {
    month -= 3;
  } else {
    month += 9;
    year -= 1;
  }
  year -= kFirstYear;
  return (year / 100) * 146097 / 4 + (year % 100) * 1461 / 4 + (153 * month + 2) / 5 + day + 59;
}

DateParts SplitDayNumber(DayNumber n) {
  if (n < 0) return {0, 0, 0};
  if (n <= 59) return n <= 30 ? DateParts{n + 1, 1, kFirstYear} : DateParts{n - 30, 2, kFirstYear};
  // 64 bits: four times a day number far beyond the calendar's years must
  // not overflow.
  int64_t j = 4 * static_cast<int64_t>(n - 59) - 1;
  int32_t y = static_cast<int32_t>(((j % 146097) / 4) * 4 + 3);
  int32_t year = static_cast<int32_t>(100 * (j / 146097) + y / 1461);
  int32_t d = ((y % 1461) + 4) / 4 * 5 - 3;
  int32_t month = d / 153;
  int32_t day = ((d % 153) + 5) / 5;
  if (month < 10) {
    month += 3;
  } else {
    month -= 9;
    year += 1;
  }
  return {day, month, year + kFirstYear};
}

DayNumber TodayNumber() {
  platform::ClockDate today = platform::Today();
  return DayNumberOf(today.day, today.month, today.year);
}

DaySeconds SecondsOfDay(uint8_t hours, uint8_t minutes, uint8_t seconds) {
  return ((hours % 24) * 3600 + minutes * 60 + seconds) % kSecondsPerDay;
}

bool TimeIsValid(int16_t hours, int16_t minutes, int16_t seconds) {
  return hours >= 0 && hours <= 23 && minutes >= 0 && minutes <= 60 && seconds >= 0 &&
         seconds <= 60;
}

Span DateTimeSpan(DateTime a, DateTime b) {
  if (a.day > b.day || (a.day == b.day && a.seconds > b.seconds)) {
    DateTime earlier = b;
    b = a;
    a = earlier;
  }
  int32_t days = b.day - a.day;
  int32_t laterSeconds = b.seconds;
  if (laterSeconds < a.seconds) {
    days -= 1;
    laterSeconds += kSecondsPerDay;
  }
  // A span beyond the 16-bit day count is held at its largest value rather
  // than turning negative.
  constexpr int32_t kMaxDays = std::numeric_limits<int16_t>::max();
  if (days > kMaxDays) days = kMaxDays;
  return {static_cast<int16_t>(days), laterSeconds - a.seconds};
}

}  // namespace quorin
