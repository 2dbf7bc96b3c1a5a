#include "report_format.h"

#include <gtest/gtest.h>

namespace quorin {
namespace {

TEST(CountField, LastFourCharacters) {
  struct Row {
    int64_t count;
    const char* text;
  };
  const Row rows[] = {{0, "   0"}, {7, "   7"}, {1234, "1234"}, {12345, "2345"}, {-5, "  -5"}};
  for (const Row& row : rows) EXPECT_EQ(CountField(row.count), row.text) << row.count;
}

TEST(PercentField, OneDecimalInSixAndPercentSign) {
  struct Row {
    double ratio;
    const char* text;
  };
  const Row rows[] = {
      {0, "   0.0%"},       {0.0004, "  <0.1%"},  {0.001, "   0.1%"},
      {0.2346, "  23.5%"},  {1, " 100.0%"},       {0.5, "  50.0%"},
      {0.12345, "  12.3%"}, {123.456, "2345.6%"}, {0.00049, "  <0.1%"},
  };
  for (const Row& row : rows) EXPECT_EQ(PercentField(row.ratio), row.text) << row.ratio;
}

TEST(AverageField, WidthFourOrFive) {
  struct Row {
    double value;
    int width;
    const char* text;
  };
  const Row rows[] = {
      {0, 5, "  0.0"},     {0.05, 5, " <0.1"}, {12.34, 5, " 12.3"}, {12.34, 4, "12.3"},
      {123.45, 4, "23.5"}, {3.25, 4, " 3.3"},  {0.05, 4, "<0.1"},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(AverageField(row.value, row.width), row.text) << row.value << " " << row.width;
  }
}

TEST(TablePercentField, WholePartPlusOne) {
  struct Row {
    double ratio;
    const char* text;
  };
  const Row rows[] = {{0, "  1"}, {0.1234, " 13"}, {0.12, " 13"}, {0.999, "100"},
                      {1, "101"}, {12.5, "1251"},  {0.29, " 30"}, {0.57, " 58"}};
  for (const Row& row : rows) EXPECT_EQ(TablePercentField(row.ratio), row.text) << row.ratio;
}

TEST(ListEntry, NumberLeftCountRight) {
  struct Row {
    int item;
    int64_t count;
    const char* text;
  };
  const Row rows[] = {
      {5, 3, "5  =  3"},    {42, 120, "42 =120"},   {255, 7, "255=  7"},
      {1, 1500, "1  =500"}, {99, 70000, "99 =000"},
  };
  for (const Row& row : rows) EXPECT_EQ(ListEntry(row.item, row.count), row.text) << row.item;
}

TEST(Ratio, ZeroDivisorGivesZero) {
  EXPECT_DOUBLE_EQ(Ratio(5, 0), 0);
  EXPECT_DOUBLE_EQ(Ratio(0, 0), 0);
  EXPECT_DOUBLE_EQ(Ratio(3, 4), 0.75);
}

TEST(OneDecimal, LeadingBlanksRemoved) {
  EXPECT_EQ(OneDecimal(25), "25.0");
  EXPECT_EQ(OneDecimal(0), "0.0");
  EXPECT_EQ(OneDecimal(7.25), "7.3");
  EXPECT_EQ(OneDecimal(1234567.8), "1234567.8");
}

}  // namespace
}  // namespace quorin
