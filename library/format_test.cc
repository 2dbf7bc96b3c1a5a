/*
 * Pins down how number masks and date and time pictures turn values into text and text back into
 * values. Tables of inputs and exact expected texts are walked in loops, with a trace naming the
 * failing row in most of them. The date tests share a fixture that fixes the default year and
 * month, since incomplete or mismatched dates fall back on those globals. SwapDecimalMarks and
 * DateSlashChar are globals too, so a test that changes one must put it back before another test
 * runs. The two clock tests compare against the system's local time instead of fixed texts.
 */
#include "format.h"

#include <gtest/gtest.h>

#include <cmath>
#include <ctime>
#include <limits>
#include <string>

namespace quorin {
namespace {

struct NumberRow {
  const char* mask;
  double value;
  const char* expected;
};

// Besides the text itself, the result must be exactly as long as its mask, whatever the value.
// Masks over 255 characters don't fit this helper, because their result is cut.
void ExpectNumbers(const NumberRow* rows, size_t count) {
  for (size_t i = 0; i < count; ++i) {
    const NumberRow& row = rows[i];
    SCOPED_TRACE(std::string("'") + row.mask + "' with " + std::to_string(row.value));
    Text result = FormatNumber(row.mask, row.value);
    EXPECT_EQ(result, row.expected);
    EXPECT_EQ(result.size(), std::string(row.mask).size());
  }
}

// A mask without "." takes its last "," as the decimal point, so 1234 in "#,###,###,###,###" is
// 1234 with three decimals and reads "1,234,000". The filler decides how unused places look:
// blanks for "#", zeros for "@" and stars for "*", and a separator with no digit before it gets
// the filler as well. With "@" and no sign place in the mask, -5 shows as "0005", without its
// minus.
TEST(FormatNumber, DocumentedPictures) {
  const NumberRow rows[] = {
      {"######.#", 12.34, "    12.3"},
      {"######.#", -5.5, "    -5.5"},
      {"######.#", 1234567.8, "******.*"},
      {"######.#", 0, "     0.0"},
      {"#,###,###,###,###", 1234, "        1,234,000"},
      {"Total: ####", 7, "Total:    7"},
      {"####", -5, "  -5"},
      {"@@@@", -5, "0005"},
      {"-###", -5, "-  5"},
      {"###-", -5, "  5-"},
      {"+###", 5, "+  5"},
      {"$#,###.##", 5, "    $5.00"},
      {"$#,###.##", 1234.5, "$1,234.50"},
      {"*,***.**", 5, "****5.00"},
  };
  ExpectNumbers(rows, std::size(rows));
}

// With no digit place in the mask the value is ignored and the mask comes back unchanged, even
// when it is empty.
TEST(FormatNumber, MasksWithoutField) {
  EXPECT_EQ(FormatNumber("", 5), "");
  EXPECT_EQ(FormatNumber("Total", 5), "Total");
  EXPECT_EQ(FormatNumber("no field here", -3.5), "no field here");
}

// Halves are judged on the decimal number as written, not on its binary value: 1.005 is stored
// slightly below the half, yet must give "1.01", and 2.675 must give "2.68". Rounding comes before
// the width check, so 999999.95 becomes 1000000.0, needs seven places where "######.#" has six,
// and shows stars.
TEST(FormatNumber, RoundsHalvesAwayFromZero) {
  const NumberRow rows[] = {
      {"###", 2.5, "  3"},
      {"###", -2.5, " -3"},
      {"###", 0.5, "  1"},
      {"###", 1.4999, "  1"},
      {"###", 3.5, "  4"},
      {"####.#", 0.25, "   0.3"},
      {"####.#", -0.25, "  -0.3"},
      {"#.#", 0.15, "0.2"},
      {"#.##", 2.675, "2.68"},
      {"#.##", 1.005, "1.01"},
      {"#.##", 1.004, "1.00"},
      {"##.#", 9.96, "10.0"},
      {"######.#", 99999.95, "100000.0"},
      {"######.#", 999999.95, "******.*"},
      {"#.###", 0.0004, "0.000"},
      {"#.###", 0.0005, "0.001"},
      {"#.#", 0.04, "0.0"},
      {"#.#", 0.05, "0.1"},
      {"####", 0.4, "   0"},
  };
  ExpectNumbers(rows, std::size(rows));
}

// The closing "." changes the meaning of the whole mask. In "#,###,###." there are seven integer
// places, enough for 1234567; in "#,###,###" the last "," becomes the decimal point and leaves
// only four, so the same value overflows.
TEST(FormatNumber, ThousandsSeparators) {
  const NumberRow rows[] = {
      // A trailing "." is the decimal point, so every "," before it separates thousands.
      {"#,###,###.", 1234567, "1,234,567."},
      {"#,###,###.", 1234, "    1,234."},
      {"#,###,###.", 5, "        5."},
      {"#,###,###.", 0, "        0."},
      {"#,###,###.", -1234, "   -1,234."},
      {"#,###,###.##", 1234.5, "    1,234.50"},
      {"#,###,###.##", 1234567.891, "1,234,567.89"},
      // Without it the last "," is the decimal point.
      {"#,###,###", 1234567, "*,***,***"},
      {"#,###", 5, "5,000"},
  };
  ExpectNumbers(rows, std::size(rows));
}

// A currency character floats to just before the first digit and uses up a place: 5 in "$**.**"
// gives "*$5.00". Separators that no digit has reached turn into filler, so 1234 in "@,@@@,@@@."
// keeps only the second comma.
TEST(FormatNumber, Fillers) {
  const NumberRow rows[] = {
      {"*,***,***.", 1234, "****1,234."},
      {"@,@@@,@@@.", 1234, "00001,234."},
      {"@@@@.@@", 3.14159, "0003.14"},
      {"*@##", 5, "0005"},  // the later of "*" and "@" wins
      {"@*##", 5, "***5"},
      {"$@@@.@@", 5, "0005.00"},  // a "0" filler switches the currency off
      {"****", -5, "***5"},       // no floating minus without a blank filler
      {"$**.**", 5, "*$5.00"},
  };
  ExpectNumbers(rows, std::size(rows));
}

// A sign in the mask stays in its own place: "+" shows either sign, while "-" leaves a blank for
// positive values. Without one, a minus floats before the number, ahead of the currency, as in "
// -$5.00". Negative zero prints no minus.
TEST(FormatNumber, Signs) {
  const NumberRow rows[] = {
      {"+###", -5, "-  5"},   {"###+", 5, "  5+"},        {"###+", -5, "  5-"},
      {"###-", 5, "  5 "},    {"-###", 5, "   5"},        {"####", 5, "   5"},
      {"###", -99, "-99"},    {"$###.##", -5, " -$5.00"}, {"$###.##", 5, "  $5.00"},
      {"####", -0.0, "   0"},
  };
  ExpectNumbers(rows, std::size(rows));
}

// Overflow replaces the digit places only; points, separators, surrounding text and an explicit
// sign survive, so -1000 in "+###" gives "-***". A floating minus or currency character counts
// towards the width. ".##" has no place for the integer digit, so even 0.5 overflows. Infinity and
// NaN take the same path.
TEST(FormatNumber, TooWideShowsStars) {
  const NumberRow rows[] = {
      {"###", 999, "999"},
      {"###", 1000, "***"},
      {"###", -100, "***"},  // no room for the floating minus
      {"+###", -1000, "-***"},
      {"-##", 100, " **"},
      {"-##", -99, "-99"},
      {"$##", 999, "***"},  // no room for the currency character
      {"$##", 99, "$99"},
      {"$##", 9, " $9"},
      {"#.##", 10, "*.**"},
      {".##", 0.5, ".**"},
      {"Sum: ###,###.## EUR", 1e9, "Sum: ***,***.** EUR"},
      {"####", 1e300, "****"},
      {"####", std::numeric_limits<double>::infinity(), "****"},
      {"####", std::nan(""), "****"},
  };
  ExpectNumbers(rows, std::size(rows));
}

TEST(FormatNumber, OnlyTheFirstFieldIsFilled) {
  const NumberRow rows[] = {
      {"## items", 3, " 3 items"},
      {"## and ##", 42, "42 and ##"},
      {"[###]", 7, "[  7]"},
      {"x#y", 7, "x7y"},
  };
  ExpectNumbers(rows, std::size(rows));
}

// The mask keeps "." as its decimal point and "," as its separator; only the output marks are
// exchanged, in the starred form too.
TEST(FormatNumber, SwappedDecimalMarks) {
  SwapDecimalMarks = true;
  Text swapped = FormatNumber("#,###,###.##", 1234.5);
  Text stars = FormatNumber("#,###.#", 123456);
  // Reset before the checks, so the flag is already off whatever they report.
  SwapDecimalMarks = false;
  EXPECT_EQ(swapped, "    1.234,50");
  EXPECT_EQ(stars, "*.***,*");
}

TEST(FormatNumber, CutsLongMasks) {
  Text mask = std::string(300, '#');
  Text result = FormatNumber(mask, 42);
  // Ends the test on a wrong size, since the next check reads from position 250.
  ASSERT_EQ(result.size(), 255u);
  EXPECT_EQ(result.substr(250), "   42");
}

// Ten digits with three separators fill all 13 characters, which leaves no room for a minus:
// -1000000000 shows stars. Counts too long for that layout even without a sign, such as
// 10000000000, are written out in full, and so is -10000000000. Widths below 13 have no effect.
TEST(FormatCount, SeparatorsAndWidth) {
  struct Row {
    int64_t value;
    int width;
    const char* expected;
  } rows[] = {
      {0, 12, "            0"},
      {1234567, 15, "      1,234,567"},
      {1234, 0, "        1,234"},
      {1234, 13, "        1,234"},
      {-1234, 13, "       -1,234"},
      {999, 5, "          999"},
      {1000, 13, "        1,000"},
      {-999999999, 13, " -999,999,999"},
      {-1000000000, 13, "*,***,***,***"},
      {INT32_MIN, 13, "*,***,***,***"},
      {INT32_MAX, 13, "2,147,483,647"},
      {9999999999, 13, "9,999,999,999"},  // beyond 32 bits, formatted alike
      // Beyond the 13 characters a 64-bit count keeps all its digits.
      {10000000000, 13, "10,000,000,000"},
      {1234567890123456, 24, "   1,234,567,890,123,456"},
      {INT64_MIN, 13, "-9,223,372,036,854,775,808"},
      {-10000000000, 13, "-10,000,000,000"},
      {42, 16, "              42"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::to_string(row.value) + " width " + std::to_string(row.width));
    EXPECT_EQ(FormatCount(row.value, row.width), row.expected);
  }
  // The requested width is capped at 80 characters, and the padding still goes on the left.
  EXPECT_EQ(FormatCount(5, 100).size(), 80u);
  EXPECT_EQ(FormatCount(5, 100).back(), '5');
}

// Larger numbers keep their first two digits, not their last two: 123 gives "12", not "23".
TEST(TwoDigits, AlwaysTwoCharacters) {
  struct Row {
    unsigned n;
    const char* expected;
  } rows[] = {{0, "00"},   {7, "07"},   {42, "42"}, {99, "99"},
              {100, "10"}, {123, "12"}, {60, "60"}, {65535, "65"}};
  for (const Row& row : rows) EXPECT_EQ(TwoDigits(row.n), row.expected) << row.n;
}

// A seconds field of 60 is therefore a legal result, and ParseTime accepts 60 seconds when
// reading.
TEST(TimeString, RoundsSecondsWithoutCarry) {
  struct Row {
    int h, m, s, hundredths;
    const char* expected;
  } rows[] = {
      {12, 34, 59, 60, "12:34:60"}, {12, 34, 59, 50, "12:34:60"}, {12, 34, 59, 49, "12:34:59"},
      {0, 0, 0, 0, "00:00:00"},     {9, 5, 3, 99, "09:05:04"},    {23, 59, 59, 99, "23:59:60"},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(ClockTimeString(row.h, row.m, row.s, row.hundredths), row.expected);
  }
}

TEST(TimeString, ReadsTheClock) {
  std::time_t before = std::time(nullptr);
  Text now = TimeString();
  std::time_t after = std::time(nullptr);
  ASSERT_EQ(now.size(), 8u);
  EXPECT_EQ(now[2], ':');
  EXPECT_EQ(now[5], ':');
  int hours = std::stoi(now.substr(0, 2));
  int minutes = std::stoi(now.substr(3, 2));
  int seconds = std::stoi(now.substr(6, 2));
  std::tm b{}, a{};
  localtime_r(&before, &b);
  localtime_r(&after, &a);
  int shown = hours * 3600 + minutes * 60 + seconds;
  int low = b.tm_hour * 3600 + b.tm_min * 60 + b.tm_sec;
  // The extra second allows for TimeString rounding the hundredths up: a clock at 10:00:00.70
  // shows "10:00:01" while std::time still counts 10:00:00.
  int high = a.tm_hour * 3600 + a.tm_min * 60 + a.tm_sec + 1;
  if (high >= low) {  // not across midnight
    EXPECT_GE(shown, low);
    EXPECT_LE(shown, high);
  }
}

// The error value -2 and the fallback -7 differ so that each row shows which way out was taken.
// The fallback means the field could not be located (lengths differ or the letter is absent); the
// error value means it was located but holds no usable number. Letters match in either case, and
// blanks around the digits are skipped.
TEST(ReadPictureField, FieldsDefaultsAndErrors) {
  struct Row {
    const char* picture;
    const char* text;
    char letter;
    int expected;
  } rows[] = {
      {"mm-dd-yy", "12-21-92", 'd', 21},
      {"mm-dd-yy", "12-21-92", 'm', 12},
      {"mm-dd-yy", "12-21-92", 'M', 12},
      {"MM-DD-YY", "12-21-92", 'y', 92},
      {"mm-dd-yy", "12-21-9", 'd', -7},   // length differs: the default
      {"mm-dd", "12-21", 'y', -7},        // no such field: the default
      {"mm-dd-yy", "12-  -92", 'd', -2},  // nothing to read: the error value
      {"mm-dd-yy", "12- 3-92", 'd', 3},
      {"mm-dd-yy", "12-3 -92", 'd', 3},
      {"mm-dd-yy", "12-x3-92", 'd', -2},
      {"mm-dd-yy", "12-+3-92", 'd', 3},
      {"mm-dd-yy", "$C-01-92", 'm', 12},          // the shared number reader takes hex
      {"hhhhhhhhhhhh", "999999999999", 'h', -2},  // beyond int
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.picture) + " " + row.text + " " + row.letter);
    EXPECT_EQ(ReadPictureField(row.picture, row.text, row.letter, -2, -7), row.expected);
  }
}

// Pins the defaults to March 2026 so that expected dates don't depend on the day of the run.
// TearDown also resets DateSlashChar, and it runs even after a failed check, so tests using this
// fixture may change that character freely.
class DatePictures : public ::testing::Test {
 protected:
  void SetUp() override {
    savedYear = DefaultYear;
    savedMonth = DefaultMonth;
    DefaultYear = 2026;
    DefaultMonth = 3;
  }
  void TearDown() override {
    DefaultYear = savedYear;
    DefaultMonth = savedMonth;
    DateSlashChar = '/';
  }
  int savedYear = 0, savedMonth = 0;
};

// A text of the wrong length is no error: it yields the first of the default month, while a text
// of the right length with a bad field yields NoDate. Fields the picture lacks are filled in the
// same way, so "yyyy" with "1992" means 1 March 1992. Two-digit years from 80 belong to the 1900s
// and lower ones to the 2000s.
TEST_F(DatePictures, ParseDate) {
  struct Row {
    const char* picture;
    const char* text;
    DayNumber expected;
  } rows[] = {
      {"mm-dd-yy", "12-21-92", DayNumberOf(21, 12, 1992)},
      {"mm-dd-yy", "12-21-9", DayNumberOf(1, 3, 2026)},  // wrong length: 1st of this month
      {"mm-dd-yy", "", DayNumberOf(1, 3, 2026)},
      {"mm-dd-yy", "12-21-1992", DayNumberOf(1, 3, 2026)},
      {"mm-dd-yy", "13-01-92", NoDate},
      {"mm-dd-yy", "12-  -92", NoDate},
      {"mm-dd-yy", "00-01-92", NoDate},
      {"mm-dd-yy", "-1-01-92", NoDate},
      {"mm-dd-yy", "ab-01-92", NoDate},
      {"mm-dd-yy", "02-29-00", DayNumberOf(29, 2, 2000)},
      {"mm-dd-yy", "02-29-99", NoDate},
      {"mm-dd-yy", "01-01-80", DayNumberOf(1, 1, 1980)},
      {"mm-dd-yy", "12-31-79", DayNumberOf(31, 12, 2079)},
      {"mm-dd-yy", " 1- 5-92", DayNumberOf(5, 1, 1992)},
      {"mm-dd-yy", "04-31-92", NoDate},
      {"MM/DD/YY", "12/21/92", DayNumberOf(21, 12, 1992)},
      {"dd.mm.yyyy", "24.12.1999", DayNumberOf(24, 12, 1999)},
      {"dd.mm.yyyy", "24.12.1599", NoDate},
      {"mm-dd", "03-15", DayNumberOf(15, 3, 2026)},
      {"yyyy", "1992", DayNumberOf(1, 3, 1992)},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.picture) + " '" + row.text + "'");
    EXPECT_EQ(ParseDate(row.picture, row.text), row.expected);
  }
  // The rows above compute their expectations with DayNumberOf itself, so a shift in the day count
  // would go unnoticed there; this literal number catches it.
  EXPECT_EQ(DayNumberOf(21, 12, 1992), 143530);
}

// The century is added by ParseDate, not here, so callers of the parts get 92. An unreadable field
// comes back as -1 with valid off.
TEST_F(DatePictures, ParseDatePartsKeepsTwoDigitYear) {
  ParsedDate date = ParseDateParts("mm-dd-yy", "12-21-92");
  EXPECT_EQ(date.day, 21);
  EXPECT_EQ(date.month, 12);
  EXPECT_EQ(date.year, 92);
  EXPECT_TRUE(date.valid);
  ParsedDate blank = ParseDateParts("mm-dd-yy", "12-  -92");
  EXPECT_EQ(blank.day, -1);
  EXPECT_FALSE(blank.valid);
}

// Lower-case letters pad with zeros and upper-case ones with blanks. A field shorter than the year
// keeps its last digits, so 2005 in "YY" is "05", and a repeated field is filled only the first
// time. Day 0 is a real date, distinct from NoDate, which blanks the fields but keeps the
// punctuation.
TEST_F(DatePictures, FormatDate) {
  const DayNumber jan5 = DayNumberOf(5, 1, 1992);
  struct Row {
    const char* picture;
    DayNumber n;
    const char* expected;
  } rows[] = {
      {"mm-dd-yyyy", jan5, "01-05-1992"},
      {"MM/DD/YY", jan5, " 1/ 5/92"},
      {"mm-dd-yy", jan5, "01-05-92"},
      {"dd.mm.yyyy", DayNumberOf(29, 2, 2000), "29.02.2000"},
      {"mm-dd-yy", DayNumberOf(7, 8, 2005), "08-07-05"},
      {"YY", DayNumberOf(7, 8, 2005), "05"},
      {"yyyyy", jan5, "01992"},
      {"YYYYY", jan5, " 1992"},
      {"Date: mm-dd-yy!", jan5, "Date: 01-05-92!"},
      {"hello", jan5, "hello"},
      {"mm-mm", jan5, "01-mm"},
      {"mm-dd-yy", 0, "01-01-00"},
      {"mm-dd-yyyy", 876581, "12-31-3999"},
      {"mm-dd-yy", NoDate, "  -  -  "},
      {"MM/DD/YYYY", NoDate, "  /  /    "},
      {"Dy: mm", NoDate, "  :   "},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.picture) + " " + std::to_string(row.n));
    EXPECT_EQ(FormatDate(row.picture, row.n), row.expected);
  }
  // Pictures are at most 20 characters.
  EXPECT_EQ(FormatDate("mm-dd-yyyy and more text", jan5), "01-05-1992 and more ");
}

// Uses the same split at 80 as ParseDate, so a two-digit year from ParseDateParts can be passed
// straight in.
TEST_F(DatePictures, FormatDatePartsWidensTwoDigitYears) {
  EXPECT_EQ(FormatDateParts("mm-dd-yyyy", 5, 1, 92), "01-05-1992");
  EXPECT_EQ(FormatDateParts("mm-dd-yyyy", 1, 1, 5), "01-01-2005");
  EXPECT_EQ(FormatDateParts("mm-dd-yyyy", 1, 1, 80), "01-01-1980");
  EXPECT_EQ(FormatDateParts("mm-dd-yyyy", 31, 12, 79), "12-31-2079");
}

TEST_F(DatePictures, SlashCharacter) {
  DateSlashChar = '.';
  EXPECT_EQ(FormatDate("mm/dd/yy", DayNumberOf(5, 1, 1992)), "01.05.92");
  EXPECT_EQ(FormatDate("mm/dd/yy", NoDate), "  .  .  ");
}

// The first and last dates are the ends of the range that two-digit years can express. 31 December
// 1979 would be written "12-31-79" and read back as 2079.
TEST_F(DatePictures, RoundTrip) {
  for (DayNumber n : {DayNumberOf(1, 1, 1980), DayNumberOf(31, 12, 1999), DayNumberOf(1, 1, 2000),
                      DayNumberOf(29, 2, 2024), DayNumberOf(31, 12, 2079)}) {
    EXPECT_EQ(ParseDate("mm-dd-yy", FormatDate("mm-dd-yy", n)), n);
    EXPECT_EQ(ParseDate("mm-dd-yyyy", FormatDate("mm-dd-yyyy", n)), n);
  }
}

// Minutes and seconds may be 60, and the total wraps at midnight: 23:60:60 is 86460 seconds, less
// 86400 leaves 60. With a "t" mark, 12 A is hour 0, and P adds twelve hours except to 12. Hour 00
// is accepted with P but not with A. The character under "e" may be M in either case or a blank.
TEST(ParseTime, Pictures) {
  struct Row {
    const char* picture;
    const char* text;
    DaySeconds expected;
  } rows[] = {
      {"hh:mm:ss", "24:00:00", NoTime},
      {"hh:mm:ss", "12:60:00", 46800},
      {"hh:mm:ss", "23:59:59", 86399},
      {"hh:mm:ss", "23:60:60", 60},
      {"hh:mm:ss", "00:00:00", 0},
      {"hh:mm:ss", " 9:05:07", 32707},
      {"hh:mm:ss", "1:2:3", 0},  // wrong length: defaults, valid
      {"hh:mm:ss", "12:3x:00", NoTime},
      {"hh:mm:ss", "12:  :00", NoTime},
      {"hh:mm:ss", "12:61:00", NoTime},
      {"hh:mm:ss", "-1:00:00", NoTime},
      {"hh:mm", "10:30", 37800},
      {"hhhhh:mm", "65536:00", NoTime},  // too big for 16 bits is still too big
      {"hh:mm:ss t", "12:30:00 A", 1800},
      {"hh:mm:ss t", "00:30:00 P", 45000},
      {"hh:mm:ss t", "13:00:00 P", NoTime},
      {"hh:mm:ss t", "11:00:00 P", 82800},
      {"hh:mm:ss t", "12:00:00 P", 43200},
      {"hh:mm:ss t", "12:00:00  ", 0},
      {"hh:mm:ss t", "00:00:00 A", NoTime},
      {"hh:mm:ss t", "05:00:00 a", 18000},
      {"hh:mm:ss t", "05:00:00 p", 61200},
      {"hh:mm:ss t", "05:00:00 X", NoTime},
      {"hh:mm:ss t", "13:00:00 A", NoTime},
      {"hh:mm:ss t", "12:00", 0},  // wrong length: defaults, valid
      {"hh:mm:ss te", "05:00:00 PM", 61200},
      {"hh:mm:ss te", "05:00:00 Pm", 61200},
      {"hh:mm:ss te", "05:00:00 P ", 61200},
      {"hh:mm:ss te", "05:00:00 PX", NoTime},
      {"hh:mm:ss te", "05:00:00 AM", 18000},
      {"hh:mm:ss T", "13:00:00 P", 46800},  // only a lower-case t is the mark
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.picture) + " '" + row.text + "'");
    EXPECT_EQ(ParseTime(row.picture, row.text), row.expected);
  }
}

// Unlike the year in ParseDateParts, the hour is already converted here: 01 with P comes back as
// 13.
TEST(ParseTime, Parts) {
  ParsedTime time = ParseTimeParts("hh:mm:ss t", "01:02:03 P");
  EXPECT_EQ(time.hours, 13);
  EXPECT_EQ(time.minutes, 2);
  EXPECT_EQ(time.seconds, 3);
  EXPECT_TRUE(time.valid);
  ParsedTime bad = ParseTimeParts("hh:mm:ss", "01:xx:03");
  EXPECT_EQ(bad.minutes, -1);
  EXPECT_FALSE(bad.valid);
}

TEST(Today, FromTheClock) {
  CalendarStart();
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char expected[40];
  // tm_mon counts from 0 and tm_year from 1900, hence the two additions.
  std::snprintf(expected, sizeof expected, "%02d-%02d-%04d", local.tm_mon + 1, local.tm_mday,
                local.tm_year + 1900);
  EXPECT_EQ(TodayString(), expected);
  EXPECT_EQ(FormatToday("mm-dd-yy"), FormatDate("mm-dd-yy", TodayNumber()));
  EXPECT_EQ(FormatToday("yyyy"), std::to_string(local.tm_year + 1900));
}

}  // namespace
}  // namespace quorin
