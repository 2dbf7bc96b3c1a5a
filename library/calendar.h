// Calendar arithmetic: day numbers counted from 1 January 1600 (a Saturday),
// seconds of the day, validity checks and spans between stamps. Two-digit
// years 80-99 are 1980-1999 and 00-79 are 2000-2079.
#pragma once

#include <cstdint>

namespace quorin {

using DayNumber = int32_t;
using DaySeconds = int32_t;

constexpr DayNumber NoDate = -1;
constexpr DaySeconds NoTime = -1;
constexpr DaySeconds kSecondsPerDay = 86400;

struct DateTime {
  DayNumber day;
  DaySeconds seconds;
};

struct DateParts {
  int day, month, year;
};

// Years below the pivot after adding 1900 get 100 more.
extern int CenturyPivot;
// The current year (four digits) and month, read once at library start.
extern int DefaultYear;
extern int DefaultMonth;

// Reads DefaultYear and DefaultMonth from the system clock.
void CalendarStart();

// A year of 0-99 widened by the two-digit rule; any other year unchanged.
int WidenYear(int year);

bool YearIsLeap(int year);
int MonthLength(int month, int year);
bool DateIsValid(int day, int month, int year);
DayNumber DayNumberOf(int day, int month, int year);
DateParts SplitDayNumber(DayNumber n);
DayNumber TodayNumber();
DaySeconds SecondsOfDay(uint8_t hours, uint8_t minutes, uint8_t seconds);
bool TimeIsValid(int16_t hours, int16_t minutes, int16_t seconds);

struct Span {
  int16_t days;
  int32_t seconds;
};
Span DateTimeSpan(DateTime a, DateTime b);

// 0 Saturday, 1 Sunday, 2 Monday .. 6 Friday.
inline int WeekdayOf(DayNumber n) {
  return n % 7;
}

}  // namespace quorin
