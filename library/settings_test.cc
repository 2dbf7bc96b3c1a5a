/*
 * Checks the settings reading from a file on disk to the cells of the console. ReadSettingsIn
 * writes the given lines to a scratch directory and runs ReadSettingsFile there, with Collect as
 * the handler. Collect records what it gets in a SettingsRun and passes it on to
 * HandleCommonSettingsLine, so one run shows both the lines delivered and the values stored. The
 * console and the current directory belong to the whole process: tests that look at the screen
 * clear it first, and ReadSettingsIn changes back to the directory it came from.
 */
#include "settings.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "console.h"
#include "host_fixture.h"

namespace quorin {
namespace {

// Values beyond a byte wrap, so "300" gives 300 - 256 = 44. A blank is accepted in front but not
// behind.
TEST(SettingsNumber, ReadsWholeNumbersAsTheirLowByte) {
  struct Case {
    const char* line;
    uint8_t expected;
  } cases[] = {
      {" 14", 14}, {"14 ", 0}, {"$0E", 14}, {"$0e", 14}, {"300", 44}, {"256", 0},
      {"-1", 255}, {"", 0},    {"+7", 7},   {"7x", 0},   {"$", 0},    {"abc", 0},
  };
  for (const auto& c : cases) EXPECT_EQ(SettingsNumber(c.line), c.expected) << "'" << c.line << "'";
}

TEST(SettingsText, CutsWithoutTrimming) {
  EXPECT_EQ(SettingsText(" C:\\Logs\\ ", 64), " C:\\Logs\\ ");
  EXPECT_EQ(SettingsText("ABCDEFGHIJKLMNOP", 12), "ABCDEFGHIJKL");
  EXPECT_EQ(SettingsText("", 12), "");
}

TEST(SettingsLetter, ComparesTheFirstCharacterExactly) {
  EXPECT_TRUE(SettingsLetter("Z", 'Z'));
  EXPECT_TRUE(SettingsLetter("Lzh", 'L'));
  EXPECT_FALSE(SettingsLetter("z", 'Z'));
  EXPECT_FALSE(SettingsLetter("", 'Z'));
  EXPECT_FALSE(SettingsLetter(" Z", 'Z'));
}

// Runs in a scratch directory holding a KARDUN.CFG of the given lines.
struct SettingsRun {
  CommonSettings common;
  std::vector<std::string> lines;  // every line the handler saw, in order
  int lastLine = 0;                // the line after which reading stops
};

bool Collect(int lineNumber, const Text& line, void* context) {
  auto* run = static_cast<SettingsRun*>(context);
  // The count of lines already stored gives the expected number, which proves that numbering
  // starts at 1 and skips nothing. It needs a SettingsRun whose lines start empty.
  EXPECT_EQ(lineNumber, static_cast<int>(run->lines.size()) + 1);
  run->lines.push_back(line);
  HandleCommonSettingsLine(lineNumber, line, run->common, "KELDROVA");
  return lineNumber == run->lastLine;
}

// The result goes out through a reference because gtest's ASSERT macros need a function returning
// void. A failed ASSERT leaves only this function, not the calling test.
void ReadSettingsIn(const std::vector<std::string>& fileLines, SettingsRun& run) {
  quorin_test::ScratchDir dir;
  quorin_test::WriteFile(dir / "KARDUN.CFG", quorin_test::CrLf(fileLines));
  // The buffer stays padded with zero bytes after getcwd; the later chdir uses c_str() and so
  // stops at the first of them.
  std::string previous(4096, '\0');
  ASSERT_NE(getcwd(previous.data(), previous.size()), nullptr);
  ASSERT_EQ(chdir(dir.path.c_str()), 0);
  ReadSettingsFile("KELDROVA", Collect, &run);
  ASSERT_EQ(chdir(previous.c_str()), 0);
}

// Lines "line 1", "line 2", .. with the common values at their numbers.
std::vector<std::string> NumberedLines(int count) {
  struct Value {
    int lineNumber;
    const char* text;
  } values[] = {
      {14, "11"}, {15, "1"},    // normal colours
      {46, "6"},  {47, "7"},    // cursor
      {116, "4"}, {117, "15"},  // label background, bar colour
  };
  std::vector<std::string> lines;
  for (int i = 1; i <= count; ++i) {
    const char* text = nullptr;
    for (const Value& v : values) {
      if (v.lineNumber == i) text = v.text;
    }
    lines.emplace_back(text != nullptr ? std::string(text) : "line " + std::to_string(i));
  }
  return lines;
}

TEST(ReadSettingsFile, StopsAfterTheHandlersLastLine) {
  platform::ConsoleClearWindow();
  SettingsRun run;
  // The file has 200 lines, so the 117 recorded ones show that the handler ended the reading, not
  // the file.
  run.lastLine = 117;
  ReadSettingsIn(NumberedLines(200), run);
  ASSERT_EQ(run.lines.size(), 117u);
  EXPECT_EQ(run.lines[0], "line 1");
  EXPECT_EQ(run.common.normalForeground, 11);
  EXPECT_EQ(run.common.normalBackground, 1);
  EXPECT_EQ(run.common.cursorStart, 6);
  EXPECT_EQ(run.common.cursorEnd, 7);
  EXPECT_EQ(run.common.labelBackground, 4);
  EXPECT_EQ(run.common.barColour, 15);
  // The title bar is drawn, and the normal colours are selected again.
  EXPECT_EQ(platform::ConsoleCharAt(36, 1), 'K');
  EXPECT_EQ(platform::ConsoleCellAt(36, 1).attribute, 4 << 4 | 15);
  EXPECT_EQ(platform::ConsoleCellAt(1, 1).attribute, 7 << 4 | 15);
  EXPECT_EQ(platform::ConsoleAttribute(), 1 << 4 | 11);

  SettingsRun later;
  later.lastLine = 145;
  ReadSettingsIn(NumberedLines(200), later);
  EXPECT_EQ(later.lines.size(), 145u);
}

TEST(ReadSettingsFile, ShortFileLeavesTheTitleValuesAtZero) {
  platform::ConsoleSetColors(7, 0);
  platform::ConsoleClearWindow();
  SettingsRun run;
  run.lastLine = 117;
  ReadSettingsIn(NumberedLines(116), run);
  EXPECT_EQ(run.lines.size(), 116u);
  EXPECT_EQ(run.common.labelBackground, 4);
  EXPECT_EQ(run.common.barColour, 0);
  // Line 15 cleared the screen in the normal colours; no title bar followed.
  EXPECT_EQ(platform::ConsoleCharAt(36, 1), ' ');
  EXPECT_EQ(platform::ConsoleCellAt(36, 1).attribute, 1 << 4 | 11);
}

TEST(ReadSettingsFile, KeepsTheFirst255CharactersOfALine) {
  SettingsRun run;
  // Line numbers start at 1, so Collect never returns true and the reading runs to the end of the
  // file.
  run.lastLine = 0;
  ReadSettingsIn({std::string(300, 'a'), "", "3"}, run);
  ASSERT_EQ(run.lines.size(), 3u);
  EXPECT_EQ(run.lines[0], std::string(255, 'a'));
  // The 45 characters cut from the first line are dropped; they do not turn up as a line of their
  // own.
  EXPECT_EQ(run.lines[1], "");
  EXPECT_EQ(run.lines[2], "3");
}

}  // namespace
}  // namespace quorin
