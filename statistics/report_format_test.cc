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

// Rows at the edges of each rounding rule, given as the exact quotients of
// whole numbers the report starts from.
struct FieldRow {
  Wide numerator, denominator;
  const char* text;
};

TEST(PercentField, TenthsOfAPercentHalvesAwayFromZero) {
  const FieldRow rows[] = {
      {0, 1, "   0.0%"},
      {0, 0, "   0.0%"},  // no divisor
      {4, 10000, "  <0.1%"},
      {999, 1000000, "  <0.1%"},  // 0.0999%
      {1, 1000, "   0.1%"},       // 0.1% exactly
      {2346, 10000, "  23.5%"},
      {1235, 10000, "  12.4%"},  // a half: up
      {12349999, 100000000, "  12.3%"},
      {12350001, 100000000, "  12.4%"},
      // A hair below a half, with counts too large for a double to tell.
      {Wide(1235) * 100000000000000 - 1, Wide(1000000000000000000), "  12.3%"},
      {1, 1, " 100.0%"},
      {1234567, 1000, "3456.7%"},  // the last six characters
  };
  for (const FieldRow& row : rows) {
    EXPECT_EQ(PercentField({row.numerator, row.denominator}), row.text) << row.text;
  }
}

TEST(AverageField, OneDecimalInFourOrFive) {
  struct Row {
    FieldRow field;
    int width;
  };
  const Row rows[] = {
      {{0, 0, "  0.0"}, 5},      {{1, 20, " <0.1"}, 5},    {{1, 10, " 0.1"}, 4},
      {{999, 10000, "<0.1"}, 4}, {{125, 100, " 1.3"}, 4},  {{1249, 1000, " 1.2"}, 4},
      {{1234, 100, " 12.3"}, 5}, {{1234, 100, "12.3"}, 4}, {{123456, 1000, "23.5"}, 4},
      {{-11, 2, " -5.5"}, 5},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(AverageField({row.field.numerator, row.field.denominator}, row.width), row.field.text)
        << row.field.text;
  }
}

TEST(TablePercentField, WholePartOfTheHundredfoldPlusOne) {
  const FieldRow rows[] = {
      {0, 0, "  1"},
      {0, 5, "  1"},
      {1234, 10000, " 13"},
      {12, 100, " 13"},
      {29, 100, " 30"},
      {57, 100, " 58"},
      {1, 100, "  2"},
      {99999, 10000000, "  1"},
      {999, 1000, "100"},
      {1, 1, "101"},
      {125, 10, "1251"},
      // 100 times the share a third of a billionth below 1 and 2: an hour of
      // 1,250,000 and 2,500,000 seconds in a period of 3,000,000,001.
      {24 * 1250000, 3000000001, "  1"},
      {24 * 2500000, 3000000001, "  2"},
      {24 * 1250000, 3000000000, "  2"},
      // A weekday of 4,285,715 seconds in a period of 3,000,000,501.
      {7 * 4285715, 3000000501, "  1"},
  };
  for (const FieldRow& row : rows) {
    EXPECT_EQ(TablePercentField({row.numerator, row.denominator}), row.text)
        << row.text << " " << static_cast<int64_t>(row.numerator);
  }
}

TEST(OneDecimal, RoundedHalvesAwayFromZero) {
  const FieldRow rows[] = {
      {25, 1, "25.0"},       {0, 1, "0.0"},
      {0, 0, "0.0"},         {29, 4, "7.3"},
      {1, 20, "0.1"},        {-1, 20, "-0.1"},
      {-11, 2, "-5.5"},      {12345678, 10, "1234567.8"},
      {50000, 2000, "25.0"}, {149, 1000, "0.1"},
      {151, 1000, "0.2"},    {Wide(1) << 70, 1, "1180591620717411303424.0"},
  };
  for (const FieldRow& row : rows) {
    EXPECT_EQ(OneDecimal({row.numerator, row.denominator}), row.text) << row.text;
  }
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

}  // namespace
}  // namespace quorin
