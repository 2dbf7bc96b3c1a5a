/*
 * Checks the tidying of upload entries from the bottom up: tab expansion and sentence spacing on
 * single strings, then whole entries sent through the buffer. The entry tests use one helper that
 * starts an entry, adds its descriptions and flushes, collecting what the sink receives. Short
 * cases compare the exact lines; the tests of long texts join the output again and compare it with
 * the input, so a lost or split word shows wherever the cuts fall.
 */
#include "tidy.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quorin {
namespace {

// As wide as the indent that tidying cuts off and puts back, so this plus a text is a description
// line both going in and coming out.
const std::string kNine(9, ' ');

struct Row {
  const char* name;
  std::string input;
  std::string expected;
};

// The limit is compared with the length before growth, the tab included. A line of 121 therefore
// grows by 7 to 128, the bound checked for each row. 115 characters and two tabs are 117: the
// first tab makes them 124, so the second becomes a single blank.
TEST(ExpandTabs, TabsBecomeEightBlanksUntilTheLineIsLong) {
  std::string long120(120, 'x');
  std::string long121(121, 'x');
  const Row rows[] = {
      {"no tab", "abc", "abc"},
      {"one tab", "a\tb", "a        b"},
      {"tab after indent", kNine + "\tx", kNine + "        x"},
      {"tab inside indent shifts text", "\tabc", "        abc"},
      {"two tabs", "\t\t", std::string(16, ' ')},
      {"121 with its tab still grows", long120 + "\t", long120 + std::string(8, ' ')},
      {"122 with its tab gets one blank", long121 + "\t", long121 + " "},
      {"growth stops at 122", std::string(115, 'x') + "\t\t",
       std::string(115, 'x') + std::string(8, ' ') + " "},
  };
  for (const Row& row : rows) {
    std::string line = row.input;
    ExpandTabs(line);
    EXPECT_EQ(line, row.expected) << row.name;
    EXPECT_LE(line.size(), std::max<size_t>(128, row.input.size())) << row.name;
  }
}

// In "Wait... more" only the last dot has a blank behind it, and the character two before it is a
// dot, which counts as text. "a. b" has no character two before its mark and stays as it is, like
// an initial.
TEST(SpaceSentences, SecondBlankAfterSentenceMarks) {
  const Row rows[] = {
      {"period", "Ok. Next", "Ok.  Next"},
      {"initial stays", "J. Smith", "J. Smith"},
      {"initial after a blank stays", "by J. Smith", "by J. Smith"},
      {"two blanks already", "end.  Next", "end.  Next"},
      {"blank ends the text", "end. ", "end. "},
      {"exclamation", "Great! Try it", "Great!  Try it"},
      {"question", "Why? Because", "Why?  Because"},
      {"three dots", "Wait... more", "Wait...  more"},
      {"several", "A one. B two! C three? D", "A one.  B two!  C three?  D"},
      {"mark at position 2", "a. b", "a. b"},
      {"no blank after", "1.5 MB", "1.5 MB"},
      {"empty", "", ""},
  };
  for (const Row& row : rows) {
    std::string text = row.input;
    SpaceSentences(text);
    EXPECT_EQ(text, row.expected) << row.name;
  }
}

// The lines must not be empty, as the first is taken as the entry line. The sink is a plain
// function pointer, so the lambda can capture nothing and reaches the output through the context.
// It copies each line, since the view may point into a temporary string.
std::vector<std::string> Tidy(const std::vector<std::string>& lines) {
  EntryBuffer entry;
  std::vector<std::string> out;
  auto sink = [](std::string_view line, void* context) {
    static_cast<std::vector<std::string>*>(context)->emplace_back(line);
  };
  StartEntry(entry, lines.front());
  for (size_t i = 1; i < lines.size(); ++i) AddDescriptionLine(entry, lines[i], sink, &out);
  FlushEntry(entry, sink, &out);
  return out;
}

struct EntryRow {
  const char* name;
  std::vector<std::string> input;
  std::vector<std::string> expected;
};

const std::string kEntry = "FOO      ZIP   12345  1-05-93 AB Some One";

// Gives 4 * count - 1 characters for counts from 1 to 99, which lets the tests work out where a
// cut falls.
std::string Words(int count) {
  // "w01 w02 ..." : 4 characters a word with its blank.
  std::string text;
  for (int i = 1; i <= count; ++i) {
    if (!text.empty()) text += ' ';
    text += 'w' + std::string(i < 10 ? "0" : "") + std::to_string(i);
  }
  return text;
}

// In the last row, 79 characters are cut after w17 and leave "w18 w19 w20". With a blank and the
// 71 characters of the next line that makes 83, cut again at the blank behind w14.
TEST(FlushEntry, WritesEntryAndTidiedDescriptions) {
  // 83 characters with blanks: "w01 .. w17" is 67, the cut falls after w17.
  ASSERT_EQ(Words(21).size(), 83u);
  std::string noBlank80(80, 'z');
  const EntryRow rows[] = {
      {"entry alone", {kEntry}, {kEntry}},
      {"description kept", {kEntry, kNine + "A fine tool"}, {kEntry, kNine + "A fine tool"}},
      {"indent dropped whatever it is", {kEntry, "XXXXXXXXXText"}, {kEntry, kNine + "Text"}},
      {"short line gives an empty text", {kEntry, "   "}, {kEntry, kNine}},
      {"tab after indent", {kEntry, kNine + "\tx"}, {kEntry, kNine + "        x"}},
      {"marks collapsed and spaced",
       {kEntry, kNine + "Great!!! Try it. Really??"},
       {kEntry, kNine + "Great!  Try it.  Really?"}},
      {"long text carried to the next line",
       {kEntry, kNine + Words(21), kNine + "next"},
       {kEntry, kNine + Words(17), kNine + "w18 w19 w20 w21 next"}},
      {"long text carried to a line of its own",
       {kEntry, kNine + Words(21)},
       {kEntry, kNine + Words(17), kNine + "w18 w19 w20 w21"}},
      {"text without blank stays whole", {kEntry, kNine + noBlank80}, {kEntry, kNine + noBlank80}},
      {"blank at position 70 is the cut",
       {kEntry, kNine + std::string(69, 'a') + " bb"},
       {kEntry, kNine + std::string(69, 'a'), kNine + "bb"}},
      {"blank at position 71 is not",
       {kEntry, kNine + std::string(70, 'a') + " bb"},
       {kEntry, kNine + std::string(70, 'a') + " bb"}},
      {"exactly 70 stays",
       {kEntry, kNine + std::string(60, 'a') + " " + std::string(9, 'b')},
       {kEntry, kNine + std::string(60, 'a') + " " + std::string(9, 'b')}},
      {"carry rolls over several lines",
       {kEntry, kNine + Words(20), kNine + Words(18)},
       {kEntry, kNine + Words(17), kNine + "w18 w19 w20 " + Words(14), kNine + "w15 w16 w17 w18"}},
  };
  for (const EntryRow& row : rows) EXPECT_EQ(Tidy(row.input), row.expected) << row.name;
}

// Wrapping first would cut at the same blank but carry "xy" without the blank in front, so the
// last line shows which step ran first.
TEST(FlushEntry, SpacingHappensBeforeTheWrap) {
  // The second blank after "end." pushes the text past column 70; the cut
  // is the blank at 70, so the carry starts with the second blank.
  std::string text = std::string(64, 'a') + " end. xy";
  ASSERT_EQ(text.size(), 72u);
  EXPECT_EQ(
      Tidy({kEntry, kNine + text}),
      (std::vector<std::string>{kEntry, kNine + std::string(64, 'a') + " end.", kNine + " xy"}));
}

TEST(FlushEntry, LongJoinedTextKeepsEveryWord) {
  // A 120-character text joined to the 50 carried characters goes over
  // 128; the words beyond are not lost but carried on.
  std::string first = std::string(60, 'a') + " " + std::string(49, 'b');  // 110
  std::string second = Words(24);                                         // 95
  // The 49 characters carried, a blank and 95 more make 145, so 17 lie beyond the first 128. That
  // split falls inside w20; the rest is appended to the carry with no blank between, which makes
  // the word whole again.
  std::vector<std::string> out = Tidy({kEntry, kNine + first, kNine + second});
  std::string joined;
  for (size_t i = 1; i < out.size(); ++i) {
    ASSERT_EQ(out[i].substr(0, 9), kNine);
    // A wrap drops the blank it cuts at. One blank added per line restores it and leaves one over
    // at the end.
    joined += out[i].substr(9) + " ";
  }
  EXPECT_EQ(joined, first + " " + second + " ");
  EXPECT_EQ(out[1], kNine + std::string(60, 'a'));
}

TEST(FlushEntry, LongCarryAtTheEndIsWrittenInPieces) {
  // Three texts of 243 characters leave more carried words than one line
  // can hold: they go out in pieces, no line longer than 9 + 128, and no
  // word is lost.
  std::string text = Words(61);
  ASSERT_EQ(text.size(), 243u);
  // Each line written takes 67 characters and a blank. The three descriptions leave 527 of the 731
  // joined characters in the carry; the flush cuts six more lines until 119 remain, which fit the
  // last line unwrapped.
  std::vector<std::string> out = Tidy({kEntry, kNine + text, kNine + text, kNine + text});
  std::string joined;
  for (size_t i = 1; i < out.size(); ++i) {
    ASSERT_EQ(out[i].substr(0, 9), kNine);
    EXPECT_LE(out[i].size(), 9 + kEntryLineWidth) << i;
    joined += out[i].substr(9) + " ";
  }
  EXPECT_EQ(joined, text + " " + text + " " + text + " ");
}

// The buffer is written out when descriptions 100 and 199 arrive, and the flush writes the last
// 52. The entry line stays in its slot throughout, yet must come out only once.
TEST(FlushEntry, MoreThanAHundredLinesAreAllWritten) {
  std::vector<std::string> input{kEntry};
  std::vector<std::string> expected{kEntry};
  for (int i = 0; i < 250; ++i) {
    input.push_back(kNine + "line " + std::to_string(i));
    expected.push_back(kNine + "line " + std::to_string(i));
  }
  EXPECT_EQ(Tidy(input), expected);
}

// Writing out a full buffer must leave the carry alone; only the final flush may write it as a
// line of its own.
TEST(FlushEntry, CarryCrossesAFullBuffer) {
  // Line 99 of the descriptions (the last the buffer holds) is long: its
  // carried words go in front of line 100, which comes after a flush.
  std::vector<std::string> input{kEntry};
  for (int i = 1; i < 99; ++i) input.push_back(kNine + "x");
  input.push_back(kNine + Words(21));
  input.push_back(kNine + "tail");
  std::vector<std::string> out = Tidy(input);
  ASSERT_EQ(out.size(), 101u);
  EXPECT_EQ(out[99], kNine + Words(17));
  EXPECT_EQ(out[100], kNine + "w18 w19 w20 w21 tail");
}

TEST(FlushEntry, NothingBufferedWritesNothing) {
  EntryBuffer entry;
  std::vector<std::string> out;
  auto sink = [](std::string_view line, void* context) {
    static_cast<std::vector<std::string>*>(context)->emplace_back(line);
  };
  AddDescriptionLine(entry, kNine + "orphan", sink, &out);
  FlushEntry(entry, sink, &out);
  EXPECT_TRUE(out.empty());
}

}  // namespace
}  // namespace quorin
