#include "progress.h"

#include <gtest/gtest.h>

#include <cstdint>

#include "console.h"

namespace quorin {
namespace {

TEST(ProgressCells, RoundsHalvesUpWithoutOverflow) {
  struct Case {
    int scale;
    uint64_t done, total;
    int expected;
  } cases[] = {
      {71, 0, 100, 0},
      {71, 50, 100, 36},  // 35.5
      {70, 1, 140, 1},    // 0.5
      {70, 1, 141, 0},    // just below a half
      {71, 100, 100, 71},
      {71, 200, 100, 142},  // unclamped
      {71, 5, 0, 0},        // no total, no progress
      {0, 5, 10, 0},
      {81, UINT64_MAX, UINT64_MAX, 81},
      {71, UINT64_MAX / 2, UINT64_MAX, 35},  // a hair below 35.5
      {71, UINT64_MAX / 2 + 1, UINT64_MAX, 36},
      {70, 3000000000u, 4000000000u, 53},  // 52.5, beyond 32 bits
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ProgressCells(c.scale, c.done, c.total), c.expected)
        << c.scale << " " << c.done << "/" << c.total;
  }
}

// The bar's cells from column first to 80 on the row, as 'o' (empty),
// '#' (filled) and '.' (anything else).
std::string BarRow(int row) {
  std::string cells;
  for (int column = 1; column <= 80; ++column) {
    uint8_t c = platform::ConsoleCharAt(column, row);
    cells += c == 176 ? 'o' : c == 219 ? '#' : '.';
  }
  return cells;
}

std::string Expected(int firstColumn, int filled) {
  std::string cells(static_cast<size_t>(firstColumn - 1), '.');
  cells += std::string(static_cast<size_t>(filled), '#');
  cells += std::string(static_cast<size_t>(81 - firstColumn - filled), 'o');
  return cells;
}

void StartAt(ProgressBar& bar, int column, int row, int scale) {
  platform::ConsoleSetColors(7, 0);
  platform::ConsoleClearWindow();
  platform::ConsoleGotoXY(column, row);
  StartProgressBar(bar, scale, 15, 4, 7, 1);
}

TEST(ProgressBar, StartsEmptyToColumn80) {
  ProgressBar bar;
  StartAt(bar, 10, 12, 71);
  EXPECT_EQ(BarRow(12), Expected(10, 0));
  EXPECT_EQ(BarRow(13), std::string(80, '.'));
  EXPECT_EQ(platform::ConsoleWhereX(), 10);
  EXPECT_EQ(platform::ConsoleWhereY(), 12);
  EXPECT_EQ(platform::ConsoleCellAt(10, 12).attribute, 4 << 4 | 15);
  EXPECT_EQ(platform::ConsoleAttribute(), 1 << 4 | 7);
}

TEST(ProgressBar, GrowsOnlyAndStopsAtColumn80) {
  ProgressBar bar;
  StartAt(bar, 10, 12, 71);
  struct Step {
    uint64_t done, total;
    int filled;
  } steps[] = {
      {0, 0, 0},                      // no total: nothing
      {50, 100, 36},                  // 35.5 rounds up
      {10, 100, 36},                  // never shrinks
      {36, 0, 36},   {300, 100, 71},  // overshoot clamps at column 80
  };
  for (const Step& s : steps) {
    AdvanceProgressBar(bar, s.done, s.total);
    EXPECT_EQ(bar.filled, s.filled) << s.done << "/" << s.total;
    EXPECT_EQ(BarRow(12), Expected(10, s.filled)) << s.done << "/" << s.total;
    EXPECT_EQ(BarRow(13), std::string(80, '.'));
  }
  EXPECT_EQ(platform::ConsoleCellAt(45, 12).attribute, 4 << 4 | 15);
  EXPECT_EQ(platform::ConsoleAttribute(), 1 << 4 | 7);
}

TEST(ProgressBar, FinishFillsTheRest) {
  ProgressBar bar;
  // Scale one short of the cells, as one program draws it: full progress
  // leaves column 80 to the finish.
  StartAt(bar, 11, 7, 70);
  AdvanceProgressBar(bar, 1000, 1000);
  EXPECT_EQ(BarRow(7), Expected(11, 70));
  FinishProgressBar(bar);
  EXPECT_EQ(BarRow(7), Expected(11, 70));
  StartAt(bar, 10, 7, 70);
  AdvanceProgressBar(bar, 1000, 1000);
  EXPECT_EQ(BarRow(7), Expected(10, 70));
  FinishProgressBar(bar);
  EXPECT_EQ(BarRow(7), Expected(10, 71));
  EXPECT_EQ(bar.filled, 71);

  StartAt(bar, 10, 4, 71);
  AdvanceProgressBar(bar, 5, 0);
  FinishProgressBar(bar);  // a total of 0 still ends full
  EXPECT_EQ(BarRow(4), Expected(10, 71));
}

}  // namespace
}  // namespace quorin
