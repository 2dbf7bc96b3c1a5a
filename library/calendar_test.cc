/*
 * Checks the calendar arithmetic with tables of edge cases and, for each day from 1600 to 3999,
 * against a second day-number formula. The table tests carry the row's values into the failure
 * message, so a failing case can be told from its neighbours. The two-digit rows throughout rest
 * on the global CenturyPivot being 1980. CalendarStart changes the shared default year and month,
 * but no other test here reads them, so the tests can run in any order.
 */
#include "calendar.h"

#include <gtest/gtest.h>

#include <ctime>
#include <string>

namespace quorin {
namespace {

// The pivot is compared after 1900 is added: 79 becomes 1979, which is below 1980 and so 2079,
// while 80 stays 1980. Years outside 0-99, such as 100 and -1, come back as they are.
TEST(WidenYear, TwoDigitYearsFrom1980) {
  EXPECT_EQ(CenturyPivot, 1980);
  struct Row {
    int year, expected;
  } rows[] = {
      {0, 2000},  {1, 2001},    {79, 2079},   {80, 1980},   {92, 1992}, {99, 1999},
      {100, 100}, {1600, 1600}, {1999, 1999}, {2024, 2024}, {-1, -1},   {3999, 3999},
  };
  for (const Row& row : rows) EXPECT_EQ(WidenYear(row.year), row.expected) << row.year;
}

// 4000 and 8000 divide by 400 yet are not leap years, since the test for 4000 comes first. Years
// are taken as written here, without widening.
TEST(YearIsLeap, GregorianWith4000Rule) {
  struct Row {
    int year;
    bool leap;
  } rows[] = {
      {1600, true},  {2000, true},  {2400, true},  {1996, true},  {2024, true},
      {1700, false}, {1800, false}, {1900, false}, {2100, false}, {4000, false},
      {8000, false}, {1999, false}, {2023, false}, {1601, false},
  };
  for (const Row& row : rows) EXPECT_EQ(YearIsLeap(row.year), row.leap) << row.year;
}

// A month outside 1-12 has length 0. The year is widened before the leap test, so 0 counts as 2000
// and February gets 29 days.
TEST(MonthLength, ByMonthAndYear) {
  struct Row {
    int month, year, expected;
  } rows[] = {
      {1, 1992, 31},
      {2, 1992, 29},
      {2, 1993, 28},
      {3, 1993, 31},
      {4, 1993, 30},
      {5, 1993, 31},
      {6, 1993, 30},
      {7, 1993, 31},
      {8, 1993, 31},
      {9, 1993, 30},
      {10, 1993, 31},
      {11, 1993, 30},
      {12, 1993, 31},
      {13, 1993, 0},
      {0, 1993, 0},
      {-2, 1993, 0},
      // two-digit years: 00 is 2000 (a leap year), 92 is 1992, 93 is 1993
      {2, 0, 29},
      {2, 92, 29},
      {2, 93, 28},
      {2, 4, 29},
      {2, 1900, 28},
      {2, 2000, 29},
      {13, 0, 0},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(MonthLength(row.month, row.year), row.expected) << row.month << "/" << row.year;
  }
}

// Widening comes before the range check, so 0 and 99 pass as 2000 and 1999, whereas 100 and -1
// stay as they are and fall below 1600.
TEST(DateIsValid, RangeOfYearsMonthsDays) {
  struct Row {
    int day, month, year;
    bool valid;
  } rows[] = {
      {1, 1, 1600, true},   {31, 12, 3999, true}, {31, 12, 1599, false}, {1, 1, 4000, false},
      {29, 2, 1900, false}, {29, 2, 2000, true},  {29, 2, 0, true},      {29, 2, 99, false},
      {29, 2, 96, true},    {0, 1, 1992, false},  {32, 1, 1992, false},  {31, 4, 1992, false},
      {30, 4, 1992, true},  {1, 0, 1992, false},  {1, 13, 1992, false},  {-1, 1, 1992, false},
      {1, 1, 100, false},   {1, 1, -1, false},    {15, 6, 79, true},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(DateIsValid(row.day, row.month, row.year), row.valid)
        << row.day << "." << row.month << "." << row.year;
  }
}

// For 1 January 1992 the March-based year is 391 after 1600 and the month is 10: 109572 + 33237 +
// 306 + 1 + 59 = 143175. January and February 1600 would fall in the year before the base, so they
// take a branch of their own.
TEST(DayNumberOf, KnownDays) {
  struct Row {
    int day, month, year;
    DayNumber expected;
  } rows[] = {
      {1, 1, 1600, 0},        {31, 1, 1600, 30},      {1, 2, 1600, 31},      {29, 2, 1600, 59},
      {1, 3, 1600, 60},       {31, 12, 1600, 365},    {1, 1, 1601, 366},     {1, 1, 1992, 143175},
      {1, 1, 92, 143175},     {31, 12, 3999, 876581}, {29, 2, 1900, NoDate}, {0, 1, 1992, NoDate},
      {1, 1, 2000, 146097},   {1, 1, 0, 146097},      {29, 2, 0, 146156},    {1, 3, 0, 146157},
      {21, 12, 1992, 143530}, {1, 1, 4000, NoDate},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(DayNumberOf(row.day, row.month, row.year), row.expected)
        << row.day << "." << row.month << "." << row.year;
  }
}

// Days between dates from the C library's own calendar, as an independent
// check of the formula over the whole range.
DayNumber CivilDays(int day, int month, int year) {
  // days from 1970-01-01 by the usual era algorithm
  int y = year - (month <= 2);
  // C++ division truncates toward zero; taking 399 off first makes a negative year round down, so
  // -1 lies in era -1.
  int era = (y >= 0 ? y : y - 399) / 400;
  int yoe = y - era * 400;
  int doy = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
  int doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  // 719468 is the count from 1 March of year 0 to 1 January 1970, which makes that day 0.
  return era * 146097 + doe - 719468;
}

TEST(DayNumberOf, AgreesWithCivilCalendarAndRoundTrips) {
  // CivilDays gives -135140 for 1 January 1600, so adding 135140 brings both counts to the same
  // day 0.
  const DayNumber offset = -CivilDays(1, 1, 1600);
  DayNumber expected = 0;
  for (int year = 1600; year <= 3999; ++year) {
    for (int month = 1; month <= 12; ++month) {
      for (int day = 1; day <= MonthLength(month, year); ++day) {
        DayNumber n = DayNumberOf(day, month, year);
        ASSERT_EQ(n, expected) << day << "." << month << "." << year;
        ASSERT_EQ(n, CivilDays(day, month, year) + offset);
        DateParts parts = SplitDayNumber(n);
        ASSERT_EQ(parts.day, day) << n;
        ASSERT_EQ(parts.month, month) << n;
        ASSERT_EQ(parts.year, year) << n;
        ++expected;
      }
    }
  }
  // One more than the last day number, as counting starts at 0; 2400 years are six cycles of
  // 146097 days.
  EXPECT_EQ(expected, 876582);
}

// The last row's day number fits 32 bits, but four times it, about 2.34 billion, does not, so it
// needs the 64-bit step. Any negative number, not just NoDate, gives zeros.
TEST(SplitDayNumber, EdgesAndNoDate) {
  struct Row {
    DayNumber n;
    int day, month, year;
  } rows[] = {
      {0, 1, 1, 1600},
      {30, 31, 1, 1600},
      {31, 1, 2, 1600},
      {59, 29, 2, 1600},
      {60, 1, 3, 1600},
      {143175, 1, 1, 1992},
      {876581, 31, 12, 3999},
      {NoDate, 0, 0, 0},
      {-5, 0, 0, 0},
      // Far beyond 3999 the count goes on without overflow (146097 days
      // make 400 years).
      {876582 + 146097 * 4000, 1, 1, 1604000},
  };
  for (const Row& row : rows) {
    DateParts parts = SplitDayNumber(row.n);
    EXPECT_EQ(parts.day, row.day) << row.n;
    EXPECT_EQ(parts.month, row.month) << row.n;
    EXPECT_EQ(parts.year, row.year) << row.n;
  }
}

// 146097 is a multiple of 7, so weekdays repeat every 400 years and 1 January 2000 falls on a
// Saturday like day 0.
TEST(WeekdayOf, CountsFromSaturday) {
  EXPECT_EQ(WeekdayOf(0), 0);                        // 1 January 1600, a Saturday
  EXPECT_EQ(WeekdayOf(143175), 4);                   // 1 January 1992, a Wednesday
  EXPECT_EQ(WeekdayOf(DayNumberOf(1, 1, 0)), 0);     // 1 January 2000, a Saturday
  EXPECT_EQ(WeekdayOf(DayNumberOf(29, 2, 0)), 3);    // 29 February 2000, a Tuesday
  EXPECT_EQ(WeekdayOf(DayNumberOf(25, 12, 24)), 4);  // 25 December 2024, a Wednesday
}

// Minutes and seconds of 60 are valid, and the sum wraps at midnight: 23:60:60 is 86460 seconds,
// which gives 60. SecondsOfDay does no checking, so the invalid rows have values too.
TEST(Time, SecondsOfDayAndValidity) {
  struct Row {
    int hours, minutes, seconds;
    bool valid;
    DaySeconds value;
  } rows[] = {
      {0, 0, 0, true, 0},      {12, 0, 0, true, 43200},  {23, 59, 59, true, 86399},
      {23, 60, 60, true, 60},  {12, 60, 0, true, 46800}, {24, 0, 0, false, 0},
      {25, 0, 0, false, 3600}, {0, 61, 0, false, 3660},  {0, 0, 61, false, 61},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::to_string(row.hours) + ":" + std::to_string(row.minutes) + ":" +
                 std::to_string(row.seconds));
    EXPECT_EQ(TimeIsValid(static_cast<int16_t>(row.hours), static_cast<int16_t>(row.minutes),
                          static_cast<int16_t>(row.seconds)),
              row.valid);
    EXPECT_EQ(SecondsOfDay(static_cast<uint8_t>(row.hours), static_cast<uint8_t>(row.minutes),
                           static_cast<uint8_t>(row.seconds)),
              row.value);
  }
  EXPECT_FALSE(TimeIsValid(-1, 0, 0));
  EXPECT_FALSE(TimeIsValid(0, -1, 0));
  EXPECT_FALSE(TimeIsValid(0, 0, -1));
  EXPECT_EQ(SecondsOfDay(255, 255, 255), ((255 % 24) * 3600 + 255 * 60 + 255) % 86400);
}

// In the first row 1800 is less than 3600, so one of the two days is borrowed: 1800 + 86400 - 3600
// = 84600. When the days are held at 32767, the seconds keep their own value.
TEST(DateTimeSpan, EarlierToLaterInEitherOrder) {
  struct Row {
    DateTime a, b;
    int16_t days;
    int32_t seconds;
  } rows[] = {
      {{10, 3600}, {12, 1800}, 1, 84600},
      {{10, 0}, {10, 0}, 0, 0},
      {{10, 100}, {10, 200}, 0, 100},
      {{10, 86399}, {11, 0}, 0, 1},
      {{10, 0}, {11, 0}, 1, 0},
      {{10, 500}, {13, 500}, 3, 0},
      {{0, 0}, {876581, 86399}, 32767, 86399},  // held at the largest 16-bit count
  };
  for (const Row& row : rows) {
    for (bool swapped : {false, true}) {
      SCOPED_TRACE(std::to_string(row.a.day) + "/" + std::to_string(row.b.day) +
                   (swapped ? " swapped" : ""));
      Span span = swapped ? DateTimeSpan(row.b, row.a) : DateTimeSpan(row.a, row.b);
      EXPECT_EQ(span.days, row.days);
      EXPECT_EQ(span.seconds, row.seconds);
    }
  }
}

// TodayNumber reads the clock itself and does not use the defaults.
TEST(CalendarStart, ReadsTheClock) {
  CalendarStart();
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  EXPECT_EQ(DefaultYear, local.tm_year + 1900);
  EXPECT_EQ(DefaultMonth, local.tm_mon + 1);
  EXPECT_EQ(TodayNumber(), DayNumberOf(local.tm_mday, local.tm_mon + 1, local.tm_year + 1900));
}

}  // namespace
}  // namespace quorin
