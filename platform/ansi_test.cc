/*
 * Checks the drawing functions by comparing the exact bytes they append, so a superfluous cursor
 * move or colour sequence fails as surely as a missing one. The drawing tests change cells in a
 * Frame, call AnsiDrawRows with a chosen AnsiState and look at the output and, where it matters,
 * at the shown buffer. The starting state decides which sequences may be left out.
 */
#include "ansi.h"

#include <gtest/gtest.h>

#include <cstring>

namespace platform::detail {
namespace {

TEST(Ansi, ColourMapping) {
  struct Row {
    uint8_t attribute;
    const char* sgr;
  };
  // The 0xCF row shows that the top bit means blinking and not a bright background: the background
  // is 4, giving 41, and ";5" is added.
  const Row rows[] = {
      {0x07, "\x1b[0;37;40m"},    // light grey on black
      {0x1F, "\x1b[0;97;44m"},    // white on blue
      {0x4E, "\x1b[0;93;41m"},    // yellow on red
      {0x36, "\x1b[0;33;46m"},    // brown on cyan
      {0x58, "\x1b[0;90;45m"},    // dark grey on magenta
      {0xCF, "\x1b[0;97;41;5m"},  // blinking white on red
      {0x29, "\x1b[0;94;42m"},    // light blue on green
      {0x0C, "\x1b[0;91;40m"},    // light red
  };
  for (const Row& row : rows) {
    std::string out;
    AnsiAttribute(row.attribute, out);
    EXPECT_EQ(out, row.sgr) << int(row.attribute);
  }
}

// Both buffers start as the same light grey blanks and no row is dirty, so only what a test
// changes can be drawn.
struct Frame {
  Cell now[kScreenRows][kScreenColumns];
  Cell shown[kScreenRows][kScreenColumns];
  bool dirty[kScreenRows] = {};
  Frame() {
    for (auto* buffer : {&now, &shown})
      for (auto& row : *buffer)
        for (auto& cell : row) cell = Cell{' ', 0x07};
  }
};

TEST(Ansi, DrawsOnlyChangedCellsInRuns) {
  Frame f;
  f.now[0][0] = Cell{0xDB, 0x1F};
  f.now[0][1] = Cell{0xB0, 0x1F};
  f.now[0][79] = Cell{'x', 0x1F};
  f.now[2][4] = Cell{'A', 0x07};
  f.now[2][9] = Cell{'C', 0x07};   // four unchanged cells between: drawn again
  f.now[2][16] = Cell{'D', 0x07};  // six: a cursor move
  f.now[3][0] = Cell{'B', 0x07};   // row not marked dirty: left alone
  f.dirty[0] = f.dirty[2] = true;
  // The terminal is taken to have 0x1F selected already, so both runs in row 0 come without a
  // colour sequence and the first one appears in row 2.
  AnsiState state{0x1F, 1};
  std::string out;
  AnsiDrawRows(f.now, f.shown, f.dirty, false, 80, 25, state, out);
  EXPECT_EQ(out,
            "\x1b[1;1H█░"
            "\x1b[1;80Hx"
            "\x1b[3;5H\x1b[0;37;40mA    C"
            "\x1b[3;17HD");
  EXPECT_EQ(f.shown[0][1].character, 0xB0);
  EXPECT_EQ(f.shown[3][0].character, ' ');

  // The rows are still marked dirty; the output is empty because the first call copied the drawn
  // cells into shown.
  out.clear();
  AnsiDrawRows(f.now, f.shown, f.dirty, false, 80, 25, state, out);
  EXPECT_EQ(out, "");  // nothing changed since
}

// On a terminal of 6 columns and 1 row, index 5 is the last cell that fits, so 'a' is drawn while
// 'b' and 'c' are not. The cursor request for column 40, row 12 ends up at column 6, row 1.
TEST(Ansi, SmallTerminalGetsWhatFits) {
  Frame f;
  f.now[0][5] = Cell{'a', 0x07};
  f.now[0][6] = Cell{'b', 0x07};
  f.now[1][0] = Cell{'c', 0x07};
  f.dirty[0] = f.dirty[1] = true;
  AnsiState state{0x07, 1};
  std::string out;
  AnsiDrawRows(f.now, f.shown, f.dirty, false, 6, 1, state, out);
  EXPECT_EQ(out, "\x1b[1;6Ha");
  out.clear();
  AnsiPlaceCursor(40, 12, true, 6, 1, state, out);
  EXPECT_EQ(out, "\x1b[1;6H");
}

// Nothing differs, yet both rows are drawn in full. The colour sequence comes only once, because
// the state carries over into the second row.
TEST(Ansi, RepaintDrawsEveryCell) {
  Frame f;
  for (bool& d : f.dirty) d = true;
  AnsiState state;
  std::string out;
  AnsiDrawRows(f.now, f.shown, f.dirty, true, 80, 2, state, out);
  std::string row(80, ' ');
  EXPECT_EQ(out, "\x1b[1;1H\x1b[0;37;40m" + row + "\x1b[2;1H" + row);
}

// The position is sent on every call, the show or hide sequence only when the state changes: the
// second call just moves the cursor.
TEST(Ansi, CursorShownOrHidden) {
  AnsiState state;
  std::string out;
  AnsiPlaceCursor(3, 4, false, 80, 25, state, out);
  AnsiPlaceCursor(3, 4, false, 80, 25, state, out);
  AnsiPlaceCursor(1, 25, true, 80, 25, state, out);
  EXPECT_EQ(out, "\x1b[4;3H\x1b[?25l\x1b[4;3H\x1b[25;1H\x1b[?25h");
}

}  // namespace
}  // namespace platform::detail
