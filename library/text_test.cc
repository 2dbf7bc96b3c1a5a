/*
 * Checks the short-text operations, chiefly through tables: each test lists inputs with their
 * expected results, and a loop runs them one by one. The loops use EXPECT, so one wrong row does
 * not hide the others, and the trace or message names the row that failed. ASSERT guards the
 * places where later steps rely on a size or an index. The functions under test depend only on
 * their arguments, so the tests share no state and may run in any order.
 */
#include "text.h"

#include <gtest/gtest.h>

#include <string>

namespace quorin {
namespace {

TEST(Replicate, RepeatsAndCuts) {
  EXPECT_EQ(Replicate(3, "ab"), "ababab");
  EXPECT_EQ(Replicate(1, "x"), "x");
  EXPECT_EQ(Replicate(0, "ab"), "");
  EXPECT_EQ(Replicate(-4, "ab"), "");
  EXPECT_EQ(Replicate(5, ""), "");
  // 85 copies of "abc" fill the 255 characters exactly, so the text ends on a whole copy. The
  // two-character pattern below cannot fit evenly and ends in half a copy.
  Text cut = Replicate(100, "abc");
  ASSERT_EQ(cut.size(), 255u);
  EXPECT_EQ(cut.substr(0, 6), "abcabc");
  EXPECT_EQ(cut.substr(252), "abc");  // 255 is a multiple of 3
  EXPECT_EQ(Replicate(300, "ab").size(), 255u);
  EXPECT_EQ(Replicate(300, "ab").back(), 'a');
}

TEST(LeftRight, TakeEnds) {
  struct Row {
    const char* text;
    int n;
    const char* left;
    const char* right;
  } rows[] = {
      {"ABC", 0, "", ""},       {"ABC", -1, "", ""},
      {"ABC", 1, "A", "C"},     {"ABC", 2, "AB", "BC"},
      {"ABC", 3, "ABC", "ABC"}, {"ABC", 5, "ABC", "ABC"},
      {"", 2, "", ""},          {"Hello, world", 5, "Hello", "world"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.text) + " n=" + std::to_string(row.n));
    EXPECT_EQ(LeftStr(row.text, row.n), row.left);
    EXPECT_EQ(RightStr(row.text, row.n), row.right);
  }
  // The count exceeds the text here, and the text exceeds the limit, so the limit decides the
  // length.
  EXPECT_EQ(LeftStr(std::string(300, 'x'), 400).size(), 255u);
}

// Positions are those in the whole text, whatever the start. "BA" in "ABABA" from 3 skips the
// match at 2 and gives 4, and a start of 0 behaves like 1.
TEST(PosFrom, FindsAtOrAfterStart) {
  struct Row {
    int start;
    const char* pattern;
    const char* text;
    int expected;
  } rows[] = {
      {1, "B", "ABAB", 2}, {2, "B", "ABAB", 2},   {3, "B", "ABAB", 4},  {5, "B", "ABAB", 0},
      {4, "B", "ABAB", 4}, {9, "A", "ABAB", 0},   {1, "AB", "ABAB", 1}, {2, "AB", "ABAB", 3},
      {1, "X", "ABAB", 0}, {1, "", "ABAB", 0},    {1, "A", "", 0},      {1, "ABABA", "ABAB", 0},
      {0, "A", "ABAB", 1}, {3, "BA", "ABABA", 4},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.pattern) + " from " + std::to_string(row.start) + " in " +
                 row.text);
    EXPECT_EQ(PosFrom(row.start, row.pattern, row.text), row.expected);
  }
}

// Empty results come from different cases: field 3 of "A/B//C" lies between two adjacent
// delimiters, field 3 of "A/B/" follows the last one, and field 5 of "A/B//C" does not exist. An
// empty delimiter gives no field at all, not even the first.
TEST(ExtractField, TakesDelimitedFields) {
  struct Row {
    const char* text;
    const char* delimiter;
    int n;
    const char* expected;
  } rows[] = {
      {"A/B//C", "/", 1, "A"},    {"A/B//C", "/", 2, "B"},   {"A/B//C", "/", 3, ""},
      {"A/B//C", "/", 4, "C"},    {"A/B//C", "/", 5, ""},    {"A/B", "/", 2, "B"},
      {"A/B", "/", 3, ""},        {"A/B/", "/", 3, ""},      {"A/B/", "/", 2, "B"},
      {"A/B", "/", 0, ""},        {"A/B", "/", -1, ""},      {"A/B", "", 1, ""},
      {"plain", "/", 1, "plain"}, {"plain", "/", 2, ""},     {"", "/", 1, ""},
      {"a::b::c", "::", 2, "b"},  {"a::b::c", "::", 3, "c"}, {"/x", "/", 1, ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.text) + " field " + std::to_string(row.n));
    EXPECT_EQ(ExtractField(row.text, row.delimiter, row.n), row.expected);
  }
}

// A tab counts as text: it stays itself and shields what lies behind it, so "ab\t " loses only its
// final blank.
TEST(Trim, RemovesBlanksOnly) {
  struct Row {
    const char* text;
    const char* leading;
    const char* trailing;
  } rows[] = {
      {"  ab  ", "ab  ", "  ab"}, {"ab", "ab", "ab"},
      {"    ", "", ""},           {"", "", ""},
      {"\tab ", "\tab ", "\tab"}, {" a b ", "a b ", " a b"},
      {"ab\t ", "ab\t ", "ab\t"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.text);
    EXPECT_EQ(TrimLeading(row.text), row.leading);
    EXPECT_EQ(TrimTrailing(row.text), row.trailing);
  }
}

TEST(Pad, FillsInFrontToWidth) {
  EXPECT_EQ(PadLeftWith("7", '0', 3), "007");
  // A text that is already too wide stays whole; the width is a minimum and never shortens it.
  EXPECT_EQ(PadLeftWith("1234", '0', 3), "1234");
  EXPECT_EQ(PadLeftWith("123", '0', 3), "123");
  EXPECT_EQ(PadLeftWith("", '.', 2), "..");
  EXPECT_EQ(PadLeft("ab", 5), "   ab");
  EXPECT_EQ(PadLeft("ab", 0), "ab");
  EXPECT_EQ(PadLeft("ab", -3), "ab");
  // The padded text would be 297 blanks and then "end", so the first 255 characters are all
  // blanks.
  Text wide = PadLeft("end", 300);
  ASSERT_EQ(wide.size(), 255u);
  EXPECT_EQ(wide.substr(250), "     ");  // the cut takes the end off
}

TEST(Case, ChangesAsciiLettersOnly) {
  // The characters @, [, ` and { stand directly before and after the two letter ranges in ASCII,
  // so a range wrong by one at either end would change them. The three bytes above 127 must pass
  // through as they are.
  const std::string mixed = "abz-AZ09 \xE1\x81\x9A{`@[";
  EXPECT_EQ(UpperCase(mixed), "ABZ-AZ09 \xE1\x81\x9A{`@[");
  EXPECT_EQ(LowerCase(mixed), "abz-az09 \xE1\x81\x9A{`@[");
  EXPECT_EQ(UpperCase("\xE1"), "\xE1");
  EXPECT_EQ(UpperChar('q'), 'Q');
  EXPECT_EQ(LowerChar('Q'), 'q');
  EXPECT_EQ(UpperChar('\xE1'), '\xE1');
}

// The rows take the first and last byte of the ranges and their neighbours, such as 31 beside the
// space or 127 beside 128. The loop over all 256 values then proves that no byte is left out or
// gets two classes.
TEST(CharClass, EveryByteHasExactlyOneClass) {
  struct Row {
    int byte;
    int expected;
  } rows[] = {
      {'A', kClassLetter},      {'Z', kClassLetter},      {'a', kClassLetter},
      {'z', kClassLetter},      {'0', kClassDigit},       {'9', kClassDigit},
      {'~', kClassPunctuation}, {'!', kClassPunctuation}, {'@', kClassPunctuation},
      {'[', kClassPunctuation}, {'`', kClassPunctuation}, {'{', kClassPunctuation},
      {'/', kClassPunctuation}, {':', kClassPunctuation}, {0, kClassControl},
      {9, kClassControl},       {31, kClassControl},      {127, kClassControl},
      {128, kClassHigh},        {225, kClassHigh},        {255, kClassHigh},
      {' ', kClassSpace},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.byte);
    EXPECT_EQ(CharClass(static_cast<uint8_t>(row.byte)), row.expected);
  }
  // The largest class value is 32, so 64 entries let the class itself serve as the index.
  int counts[64] = {};
  for (int b = 0; b < 256; ++b) {
    int cls = CharClass(static_cast<uint8_t>(b));
    // This must stop the test before the count is raised, since another value could index outside
    // the array.
    ASSERT_TRUE(cls == 1 || cls == 2 || cls == 4 || cls == 8 || cls == 16 || cls == 32) << b;
    ++counts[cls];
  }
  EXPECT_EQ(counts[kClassLetter], 52);
  EXPECT_EQ(counts[kClassDigit], 10);
  // ASCII has 94 visible characters, 33 to 126; without the 52 letters and 10 digits, 32 remain.
  EXPECT_EQ(counts[kClassPunctuation], 94 - 62);
  EXPECT_EQ(counts[kClassControl], 33);
  EXPECT_EQ(counts[kClassHigh], 128);
  EXPECT_EQ(counts[kClassSpace], 1);
}

TEST(CharClass, FindAndDeleteByMask) {
  // The text holds every class, with the first of each at a known position: letter 1, space 3,
  // digit 4, punctuation 5, control 6, high 7.
  const std::string text = "Ab 1-\x01\xE1z";
  // Masks can be added because each class has its own bit. 63 is the sum of all six, so it finds
  // the first character and deletes everything; 0 finds and deletes nothing.
  struct Row {
    int mask;
    int found;
    std::string kept;
  } rows[] = {
      {kClassLetter, 1, " 1-\x01\xE1"},
      {kClassDigit, 4, "Ab -\x01\xE1z"},
      {kClassLetter + kClassDigit, 1, " -\x01\xE1"},
      {kClassSpace, 3, "Ab1-\x01\xE1z"},
      {kClassPunctuation, 5, "Ab 1\x01\xE1z"},
      {kClassControl, 6, "Ab 1-\xE1z"},
      {kClassHigh, 7, "Ab 1-\x01z"},
      {kClassDigit + kClassHigh, 4, "Ab -\x01z"},
      {0, 0, text},
      {63, 1, ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.mask);
    EXPECT_EQ(FindCharOfClass(row.mask, text), row.found);
    EXPECT_EQ(DeleteCharsOfClass(row.mask, text), row.kept);
  }
  EXPECT_EQ(FindCharOfClass(kClassDigit, "abc"), 0);
  EXPECT_EQ(FindCharOfClass(kClassDigit, ""), 0);
}

// Replacements that contain their own pattern, such as "a" to "ba", would grow on and on if the
// result were searched again. "aaaaa" shows that matches are taken from the left without overlap,
// leaving one "a" over.
TEST(ReplaceAll, ReplacesWithoutRescanning) {
  struct Row {
    const char* pattern;
    const char* replacement;
    const char* text;
    const char* expected;
  } rows[] = {
      {"a", "aa", "aaa", "aaaaaa"}, {"ab", "x", "abcabc", "xcxc"}, {"ab", "", "abcab", "c"},
      {"", "x", "abc", "abc"},      {"zz", "y", "abc", "abc"},     {"aa", "b", "aaaaa", "bba"},
      {"a", "ba", "aa", "baba"},    {"abc", "x", "ab", "ab"},      {" ", "_", " a b ", "_a_b_"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.pattern) + " -> " + row.replacement + " in " + row.text);
    EXPECT_EQ(ReplaceAll(row.pattern, row.replacement, row.text), row.expected);
  }
  // 64 replacements of 4 characters reach 256, which ends the loop early, and the cut leaves 255.
  Text grown = ReplaceAll("a", "aaaa", std::string(100, 'a'));
  EXPECT_EQ(grown, std::string(255, 'a'));
  // 26 of the 30 replacements pass the limit, so "END" is never reached.
  Text tail = ReplaceAll("x", "0123456789", std::string(30, 'x') + "END");
  ASSERT_EQ(tail.size(), 255u);
  EXPECT_EQ(tail.substr(0, 10), "0123456789");
}

// Whole copies are removed, not single characters: "....." holds one pair of ".." and drops to
// "...", which is too short for another pair. "aabb" stays because "abab" does not occur in it.
// Runs at the start and end shrink to one copy and do not vanish.
TEST(CollapseRepeats, ReducesRunsToOneCopy) {
  struct Row {
    const char* pattern;
    const char* text;
    const char* expected;
  } rows[] = {
      {" ", "A    B", "A B"},
      {" ", "  A  B  ", " A B "},
      {" ", "AB", "AB"},
      {"", "A    B", "A    B"},
      {"ab", "abababx", "abx"},
      {"ab", "aabb", "aabb"},
      {"..", "......", ".."},
      {"..", ".....", "..."},
      {"-", "a--b---c-", "a-b-c-"},
      {"aba", "abaabaaba", "aba"},
      {"x", "", ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.pattern) + " in " + row.text);
    EXPECT_EQ(CollapseRepeats(row.pattern, row.text), row.expected);
  }
}

// The rows at the limits differ by one: 9223372036854775807 fits, the next number fits only when
// negative. Blanks are skipped only in front, so "42 " and "- 5" fail, and hexadecimal needs "$",
// so "0x10" stops at the x.
TEST(ParseWholeNumber, ReadsDecimalAndHex) {
  struct Row {
    const char* text;
    bool ok;
    int64_t value;
  } rows[] = {
      {"0", true, 0},
      {"42", true, 42},
      {"   42", true, 42},
      {"+7", true, 7},
      {"-7", true, -7},
      {"  -12", true, -12},
      {"007", true, 7},
      {"$FF", true, 255},
      {"$ff", true, 255},
      {"$1a", true, 26},
      {"-$10", true, -16},
      {"9223372036854775807", true, INT64_MAX},
      {"-9223372036854775808", true, INT64_MIN},
      {"9223372036854775808", false, 0},
      {"$FFFFFFFFFFFFFFFFF", false, 0},
      {"", false, 0},
      {"   ", false, 0},
      {"-", false, 0},
      {"+", false, 0},
      {"$", false, 0},
      {"42 ", false, 0},
      {"4 2", false, 0},
      {"12a", false, 0},
      {"$FG", false, 0},
      {"- 5", false, 0},
      {"\t5", false, 0},
      {"0x10", false, 0},
      {"1.5", false, 0},
      {"--5", false, 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.text);
    // 999 is no row's expected value, so finding it again after a failure shows that nothing was
    // written.
    int64_t value = 999;
    EXPECT_EQ(ParseWholeNumber(row.text, value), row.ok);
    EXPECT_EQ(value, row.ok ? row.value : 999);  // untouched on failure
  }
}

// The index may equal the text's length, as for "   " and "-", so callers must check it before
// reading a digit. In "x-1" the sign is not at the front and is ignored.
TEST(SkipBlanksAndSign, FindsTheDigits) {
  struct Row {
    const char* text;
    size_t index;
    bool negative;
  } rows[] = {{"12", 0, false}, {"  12", 2, false}, {" -1", 2, true}, {"+1", 1, false},
              {"", 0, false},   {"   ", 3, false},  {"-", 1, true},   {"x-1", 0, false}};
  for (const Row& row : rows) {
    // The variable starts with the opposite of the expected answer, so the row passes only if the
    // function sets it, even for texts without a sign.
    bool negative = !row.negative;
    EXPECT_EQ(SkipBlanksAndSign(row.text, negative), row.index) << row.text;
    EXPECT_EQ(negative, row.negative) << row.text;
  }
}

// The limit is 255 unless one is given, and a text shorter than its limit is not padded.
TEST(Cut, LimitsLength) {
  EXPECT_EQ(Cut(std::string(300, 'q')).size(), 255u);
  EXPECT_EQ(Cut("abcdef", 3), "abc");
  EXPECT_EQ(Cut("ab", 3), "ab");
}

}  // namespace
}  // namespace quorin
