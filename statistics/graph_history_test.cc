/*
 * Checks the strict line format on its own, then reading a whole file with good and bad lines
 * mixed. The expected dates come from DayNumberOf, so they do not depend on the parser under test.
 */
#include "graph_history.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "calendar.h"

namespace quorin {
namespace {

TEST(ParseGraphLine, ReadsTheLinesTheReportWritesOnly) {
  struct Row {
    const char* line;
    DayNumber day;  // NoDate: the line does not read
    int64_t tenths;
  };
  const Row rows[] = {
      {"12-21-1992, 235", DayNumberOf(21, 12, 1992), 235},
      {"01-05-2026, 0", DayNumberOf(5, 1, 2026), 0},
      {"12-21-1992, 12345", DayNumberOf(21, 12, 1992), 12345},  // a busy multi-node log
      {"12-21-1992,235", NoDate, 0},
      {"12-21-1992, ", NoDate, 0},
      {"12-21-1992, 23x", NoDate, 0},
      {"12-21-1992, -5", NoDate, 0},
      {"12-21-1992, +5", NoDate, 0},
      {"12-21-1992,  5", NoDate, 0},
      {"13-21-1992, 5", NoDate, 0},  // no such month
      {"12/21/1992, 5", NoDate, 0},
      {"12-21-92, 5", NoDate, 0},
      {" 2-21-1992, 5", NoDate, 0},
      {"", NoDate, 0},
  };
  for (const Row& row : rows) {
    auto point = ParseGraphLine(row.line);
    ASSERT_EQ(point.has_value(), row.day != NoDate) << row.line;
    // Rows that are meant to fail end here, as there is no point to compare.
    if (!point) continue;
    EXPECT_EQ(point->day, row.day) << row.line;
    EXPECT_EQ(point->tenths, row.tenths) << row.line;
  }
}

TEST(ReadGraphHistory, CountsTheLinesThatDoNotRead) {
  std::string path = ::testing::TempDir() + "graph_history_test.dat";
  // The word and the empty line make the two unreadable lines. A carriage return left on a line
  // would spoil its number, so this also shows that the reader strips it.
  std::ofstream(path, std::ios::binary) << "12-21-1992, 235\r\nrubbish\r\n\r\n12-22-1992, 7\r\n";
  GraphHistory history = ReadGraphHistory(path);
  ASSERT_EQ(history.points.size(), 2u);
  EXPECT_EQ(history.points[1].tenths, 7);
  EXPECT_EQ(history.points[1].day, DayNumberOf(22, 12, 1992));
  EXPECT_EQ(history.unreadableLines, 2);
  std::filesystem::remove(path);
  // With the file gone, the same call must give an empty history and not fail.
  EXPECT_TRUE(ReadGraphHistory(path).points.empty());
}

}  // namespace
}  // namespace quorin
