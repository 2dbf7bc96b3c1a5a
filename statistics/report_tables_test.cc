#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>

#include "console.h"
#include "report.h"
#include "report_format.h"

namespace quorin {
namespace {

// The bar of an hour (68 cells) or a weekday (70) as the report drew it
// before it counted in whole numbers: two shares of the period, divided.
int FloatingCells(int cells, int entries, int64_t seconds, int64_t largest, int64_t span) {
  double perEntry = static_cast<double>(span) / entries;
  double share = static_cast<double>(seconds) / perEntry;
  double scale = static_cast<double>(largest) / perEntry;
  return static_cast<int>(cells * share / scale);
}

struct BarRow {
  int cells, entries;
  int64_t span, seconds, largest;
  int expected;
  bool floatingLosesACell;
};

// Periods and seconds for which the floating formula drops a cell, found by
// search, with the busiest entry, half of it, and other whole lengths.
const BarRow kBarRows[] = {
    {68, 24, 13274652, 538968, 538968, 68, true},
    {68, 24, 13274652, 269484, 538968, 34, true},  // half of the busiest
    {68, 24, 7636086, 154700, 154700, 68, true},
    {68, 24, 7636086, 77350, 154700, 34, true},
    {68, 24, 11419635, 314055, 338980, 63, true},
    {68, 24, 7458534, 80476, 248744, 22, true},
    {68, 24, 7458534, 80475, 248744, 21, false},  // a second short of 22
    {70, 7, 22587009, 2960930, 2960930, 70, true},
    {70, 7, 22587009, 1480465, 2960930, 35, true},
    {70, 7, 28143692, 1869070, 1869070, 70, true},
    {70, 7, 9989415, 93942, 193410, 34, true},
    {70, 7, 19517601, 790200, 1382850, 40, true},
    {70, 7, 19517601, 790201, 1382850, 40, false},
    // No period, or nothing used: no bars.
    {68, 24, 0, 3600, 3600, 0, false},
    {70, 7, 0, 0, 0, 0, false},
    {68, 24, 86400, 0, 0, 0, false},
    // Seconds near the top of 64 bits do not overflow.
    {68, 24, INT64_MAX, INT64_MAX, INT64_MAX, 68, false},
    {70, 7, INT64_MAX, INT64_MAX / 2, INT64_MAX, 34, false},
    {70, 7, INT64_MAX, INT64_MAX / 70 * 69, INT64_MAX / 70 * 70, 69, false},
};

TEST(TableBarCells, ExactTruncationWhereFloatingPointLosesACell) {
  for (const BarRow& row : kBarRows) {
    EXPECT_EQ(TableBarCells(row.cells, row.seconds, row.largest, row.span), row.expected)
        << row.span << " " << row.seconds << "/" << row.largest;
    if (row.floatingLosesACell) {
      EXPECT_EQ(FloatingCells(row.cells, row.entries, row.seconds, row.largest, row.span),
                row.expected - 1)
          << "not a row where the floating formula fails: " << row.span << " " << row.seconds;
    }
  }
}

// The bar cells by long division done as repeated subtraction: the entry's
// seconds added once per cell, the largest taken away as often as it fits.
int ReferenceCells(int cells, int64_t seconds, int64_t largest) {
  if (largest <= 0) return 0;
  unsigned __int128 remainder = 0;
  int whole = 0;
  for (int cell = 0; cell < cells; ++cell) {
    remainder += static_cast<uint64_t>(seconds);
    while (remainder >= static_cast<uint64_t>(largest)) {
      remainder -= static_cast<uint64_t>(largest);
      ++whole;
    }
  }
  return whole;
}

// The cells of each row of the hour (rows 1-24) or day table (rows 5-11) as
// drawn on the screen.
int DrawnCells(int row) {
  int cells = 0;
  for (int column = 1; column <= platform::kScreenColumns; ++column) {
    cells += platform::ConsoleCharAt(column, row) == 0xDC;
  }
  return cells;
}

TEST(TableBarCells, DrawnTablesMatchAnExactReference) {
  std::mt19937_64 random(20261224);
  ReportTarget target = MakeReportTarget(nullptr, 7, 0);
  for (int trial = 0; trial < 3000; ++trial) {
    CallerTallies t;
    // Magnitudes from a day's seconds up to 2^57, and entries that are
    // whole fractions of the largest, where truncation is tight.
    int bits = 17 + static_cast<int>(random() % 41);
    uint64_t top = (uint64_t(1) << bits) - 1;
    int64_t unit = static_cast<int64_t>(random() % (top / 70)) + 1;
    bool wholeFractions = trial % 2 == 0;
    for (Count& s : t.hourSeconds) {
      s = wholeFractions ? unit * static_cast<int64_t>(random() % 69)
                         : static_cast<int64_t>(random() % top);
    }
    for (Count& s : t.daySeconds) {
      s = wholeFractions ? unit * static_cast<int64_t>(random() % 71)
                         : static_cast<int64_t>(random() % top);
    }
    if (trial % 10 == 0) t.hourSeconds[random() % kHours] = 0;
    Count largestHour = 0, largestDay = 0;
    for (Count s : t.hourSeconds) largestHour = std::max(largestHour, s);
    for (Count s : t.daySeconds) largestDay = std::max(largestDay, s);
    // A period long enough that no share passes 10, so the table percent
    // keeps to 3 places and the row's 80 columns hold the whole bar.
    t.spanSeconds = std::max(largestHour * kHours, largestDay * kWeekdays) / 10 + 1 +
                    static_cast<int64_t>(random() % top);

    platform::ConsoleClearWindow();
    DrawHourTable(t, target);
    for (int hour = 0; hour < kHours; ++hour) {
      ASSERT_EQ(DrawnCells(hour + 1), ReferenceCells(68, t.hourSeconds[hour], largestHour))
          << "trial " << trial << " hour " << hour;
    }
    platform::ConsoleClearWindow();
    DrawDayTable(t, target);
    for (int day = 0; day < kWeekdays; ++day) {
      ASSERT_EQ(DrawnCells(day + 5), ReferenceCells(70, t.daySeconds[day], largestDay))
          << "trial " << trial << " day " << day;
    }
  }
}

// A day table found by search where the busiest day and half of it lost a
// cell, drawn in full.
TEST(DayTable, BusiestDayFillsItsRow) {
  CallerTallies t;
  t.spanSeconds = 22587009;
  t.daySeconds[4] = 2960930;
  t.daySeconds[1] = 1480465;
  platform::ConsoleClearWindow();
  DrawDayTable(t, MakeReportTarget(nullptr, 7, 0));
  std::string thursday;
  for (int column = 1; column <= 9; ++column) thursday += platform::ConsoleCharAt(column, 9);
  EXPECT_EQ(thursday, "Thu: 92% ");  // 7 * 2960930 / 22587009 = 0.9176..
  EXPECT_EQ(DrawnCells(9), 70);
  EXPECT_EQ(DrawnCells(6), 35);
  EXPECT_EQ(DrawnCells(5), 0);
}

}  // namespace
}  // namespace quorin
