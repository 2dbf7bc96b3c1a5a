/*
 * Drives the screen buffer through the console calls and reads it back cell by cell, checking
 * wrapping, control bytes, scrolling, the text window, colours and the cursor. The calls share one
 * global screen, so the fixture resets it before each test. Cells are read by screen row while the
 * cursor is set and reported relative to the window, so the two numberings agree only while the
 * window starts at row 1.
 */
#include <gtest/gtest.h>

#include <string>

#include "console.h"
#include "console_internal.h"

namespace platform {
namespace {

std::string RowText(int row) {
  std::string text;
  // Joins the raw bytes of the cells, so control codes drawn as glyphs can be compared directly.
  // Just trailing spaces are cut; a zero byte would stay.
  for (int c = 1; c <= kScreenColumns; ++c) text += static_cast<char>(ConsoleCharAt(c, row));
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

struct ScreenTest : ::testing::Test {
  void SetUp() override { detail::ScreenReset(); }
};

TEST_F(ScreenTest, GlyphInColumn80MovesToNextRowAtOnce) {
  ConsoleGotoXY(79, 3);
  ConsoleWrite("ab");
  EXPECT_EQ(ConsoleCharAt(79, 3), 'a');
  EXPECT_EQ(ConsoleCharAt(80, 3), 'b');
  EXPECT_EQ(ConsoleWhereX(), 1);
  EXPECT_EQ(ConsoleWhereY(), 4);
}

TEST_F(ScreenTest, WritingRules) {
  struct Row {
    const char* name;
    const char* bytes;
    const char* row1;
    const char* row2;
    int x, y;
  };
  const Row rows[] = {
      {"cr returns to column 1", "abc\rX", "Xbc", "", 2, 1},
      {"lf keeps the column", "ab\ncd", "ab", "  cd", 5, 2},
      {"crlf", "ab\r\ncd", "ab", "cd", 3, 2},
      {"backspace moves left", "abc\b\bX", "aXc", "", 3, 1},
      {"backspace stops at column 1", "\bX", "X", "", 2, 1},
      {"control bytes other than these are glyphs", "\x01\t\x1b", "\x01\t\x1b", "", 4, 1},
  };
  for (const Row& row : rows) {
    // The fixture resets once per test, so each row needs its own reset or it would start at the
    // cursor the row before left.
    detail::ScreenReset();
    ConsoleWrite(row.bytes);
    EXPECT_EQ(RowText(1), row.row1) << row.name;
    EXPECT_EQ(RowText(2), row.row2) << row.name;
    EXPECT_EQ(ConsoleWhereX(), row.x) << row.name;
    EXPECT_EQ(ConsoleWhereY(), row.y) << row.name;
  }
}

TEST_F(ScreenTest, LineFeedOnLastRowScrollsTheScreen) {
  ConsoleWriteLine("top");
  ConsoleGotoXY(1, 25);
  // The line feed on row 25 scrolls "top" off the screen and lifts "bottom" to row 24, while the
  // cursor stays on row 25.
  ConsoleWrite("bottom\r\n");
  EXPECT_EQ(RowText(1), "");
  EXPECT_EQ(RowText(24), "bottom");
  EXPECT_EQ(RowText(25), "");
  EXPECT_EQ(ConsoleWhereY(), 25);
}

TEST_F(ScreenTest, WrapOnLastCellScrolls) {
  ConsoleWriteLine("first");
  ConsoleGotoXY(80, 25);
  // The glyph lands in the last cell, then the wrap scrolls it up to row 24 at once, without
  // waiting for another byte.
  ConsoleWriteChar('z');
  EXPECT_EQ(ConsoleCharAt(80, 24), 'z');
  EXPECT_EQ(RowText(1), "");
  EXPECT_EQ(ConsoleWhereX(), 1);
  EXPECT_EQ(ConsoleWhereY(), 25);
}

TEST_F(ScreenTest, WindowRowsTwoToTwentyFive) {
  ConsoleWrite("title");
  ConsoleSetWindow(2, 25);
  EXPECT_EQ(ConsoleWhereX(), 1);
  EXPECT_EQ(ConsoleWhereY(), 1);
  ConsoleGotoXY(3, 12);
  ConsoleWrite("msg");
  EXPECT_EQ(ConsoleCharAt(3, 13), 'm');  // window row 12 is screen row 13
  EXPECT_EQ(ConsoleWhereY(), 12);

  ConsoleGotoXY(1, 1);
  ConsoleWrite("window top");
  // Window row 24 is screen row 2 + 24 - 1 = 25, the last one, so the line feed below must scroll.
  // That also lifts "msg" from screen row 13 to 12.
  ConsoleGotoXY(1, 24);
  ConsoleWrite("last\r\n");  // scrolls rows 2-25 only
  EXPECT_EQ(RowText(1), "title");
  EXPECT_EQ(RowText(2), "");
  EXPECT_EQ(RowText(12), "  msg");
  EXPECT_EQ(RowText(24), "last");
  EXPECT_EQ(ConsoleWhereY(), 24);

  ConsoleGotoXY(1, 25);  // outside the window: ignored
  EXPECT_EQ(ConsoleWhereY(), 24);

  ConsoleClearWindow();
  EXPECT_EQ(RowText(1), "title");
  EXPECT_EQ(RowText(24), "");
  EXPECT_EQ(ConsoleWhereY(), 1);
  EXPECT_EQ(ConsoleWindowTop(), 2);
  EXPECT_EQ(ConsoleWindowBottom(), 25);
}

TEST_F(ScreenTest, InvalidPositionsAndWindowsAreIgnored) {
  ConsoleGotoXY(5, 5);
  for (auto [x, y] : {std::pair{0, 1}, {81, 1}, {1, 0}, {1, 26}}) ConsoleGotoXY(x, y);
  EXPECT_EQ(ConsoleWhereX(), 5);
  EXPECT_EQ(ConsoleWhereY(), 5);
  // Each pair breaks one rule: top below 1, bottom above 25, top after bottom.
  for (auto [top, bottom] : {std::pair{0, 25}, {3, 26}, {10, 9}}) ConsoleSetWindow(top, bottom);
  EXPECT_EQ(ConsoleWindowTop(), 1);
  EXPECT_EQ(ConsoleWindowBottom(), 25);
}

TEST_F(ScreenTest, Colours) {
  struct Row {
    int foreground, background;
    uint8_t attribute;
  };
  // For 143 on 4, the low bits give 0x0F, a value above 15 adds 0x80 and the background adds 0x40,
  // together 0xCF. For 20 on 9, the 9 is cut to 1, so the result is 0x80 + 0x10 + 0x04 = 0x94.
  const Row rows[] = {
      {7, 0, 0x07}, {15, 1, 0x1F}, {143, 4, 0xCF}, {20, 9, 0x94}, {14, 7, 0x7E},
  };
  for (const Row& row : rows) {
    ConsoleSetColors(static_cast<uint8_t>(row.foreground), static_cast<uint8_t>(row.background));
    EXPECT_EQ(ConsoleAttribute(), row.attribute) << row.foreground << "," << row.background;
  }
  ConsoleSetColors(143, 4);
  ConsoleSetBackground(2);
  EXPECT_EQ(ConsoleAttribute(), 0xAF);  // blink kept
  // A foreground of 15 or less clears blink but keeps the background: 0xAF becomes 0x20 + 0x03.
  ConsoleSetForeground(3);
  EXPECT_EQ(ConsoleAttribute(), 0x23);
}

TEST_F(ScreenTest, CellsKeepTheirColoursAndClearUsesCurrentOnes) {
  ConsoleSetColors(14, 1);
  ConsoleWrite("A");
  ConsoleSetColors(7, 0);
  ConsoleWriteGlyphs("\r\n");
  EXPECT_EQ(ConsoleCellAt(1, 1).attribute, 0x1E);
  EXPECT_EQ(ConsoleCharAt(2, 1), '\r');  // glyphs, not controls
  EXPECT_EQ(ConsoleCharAt(3, 1), '\n');
  ConsoleSetColors(0, 3);
  ConsoleGotoXY(2, 1);
  // Clears from the cursor's own column, so "A" in column 1 survives, and the cursor stays in
  // column 2.
  ConsoleClearToLineEnd();
  EXPECT_EQ(ConsoleCharAt(1, 1), 'A');
  EXPECT_EQ(ConsoleCellAt(2, 1).attribute, 0x30);
  EXPECT_EQ(ConsoleCellAt(80, 1).attribute, 0x30);
  EXPECT_EQ(ConsoleCharAt(0, 1), ' ');  // outside the screen
  EXPECT_EQ(ConsoleWhereX(), 2);
}

TEST_F(ScreenTest, CursorShapeAndMode) {
  uint8_t start, end;
  ConsoleCursorShape(start, end);
  EXPECT_EQ(start, 6);
  EXPECT_EQ(end, 7);
  EXPECT_FALSE(detail::CursorHidden());
  ConsoleSetCursorShape(32, 32);
  ConsoleCursorShape(start, end);
  EXPECT_EQ(start, 32);
  EXPECT_TRUE(detail::CursorHidden());
  EXPECT_EQ(ConsoleVideoMode(), 3);
}

}  // namespace
}  // namespace platform
