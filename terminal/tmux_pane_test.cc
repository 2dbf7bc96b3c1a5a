// Reading tmux's "capture-pane -e" output back into cells and PC colours.
#include "tmux_pane.h"

#include <gtest/gtest.h>

namespace quorin_test {
namespace {

// Each row parses one capture on its own and looks at one cell. The expected numbers are PC
// colours, which order the bits differently from the escape codes: code 41 (red) becomes 4 and 44
// (blue) becomes 1, while bright cyan, code 96, becomes 3 + 8 = 11.
TEST(TmuxCapture, CellsTakeTheColoursInForce) {
  struct Row {
    const char* name;
    std::string capture;
    size_t row, column;  // 0-based
    std::string glyph;
    int foreground, background;
    bool blink;
  };
  const Row rows[] = {
      {"plain text", "ab\n", 0, 1, "b", -1, -1, false},
      {"bright white on red", "\x1b[97m\x1b[41mX\n", 0, 0, "X", 15, 4, false},
      {"combined parameters", "\x1b[0;96;44mX\n", 0, 0, "X", 11, 1, false},
      {"blink then reset", "\x1b[96;44;5mY\x1b[0m\x1b[96m\x1b[44m/\n", 0, 1, "/", 11, 1, false},
      {"blink kept", "\x1b[96;44;5mY\n", 0, 0, "Y", 11, 1, true},
      {"colours run on to the next line", "\x1b[37;44mA\nB\n", 1, 0, "B", 7, 1, false},
      {"256-colour form of a PC colour", "\x1b[38;5;12m\x1b[48;5;4mZ\n", 0, 0, "Z", 9, 1, false},
      {"defaults", "\x1b[31;42m\x1b[39;49mq\n", 0, 0, "q", -1, -1, false},
      {"UTF-8 glyph is one cell", "\xe2\x96\x88x\n", 0, 1, "x", -1, -1, false},
      {"box glyph", "\xe2\x97\x84\xe2\x94\x80\n", 0, 1, "\xe2\x94\x80", -1, -1, false},
  };
  for (const Row& r : rows) {
    std::vector<PaneRow> screen = ParseCapture(r.capture);
    // The two ASSERTs end the test before a missing row or cell could be indexed out of range.
    ASSERT_GT(screen.size(), r.row) << r.name;
    ASSERT_GT(screen[r.row].size(), r.column) << r.name;
    const PaneCell& cell = screen[r.row][r.column];
    EXPECT_EQ(cell.glyph, r.glyph) << r.name;
    EXPECT_EQ(cell.foreground, r.foreground) << r.name;
    EXPECT_EQ(cell.background, r.background) << r.name;
    EXPECT_EQ(cell.blink, r.blink) << r.name;
  }
}

TEST(TmuxCapture, RowsAndTheirText) {
  // The first line holds two blanks, then blank, T, blank on another background: five cells, of
  // which RowText keeps four characters. The closing colour change adds no cell, and the last line
  // end starts no fourth row.
  std::vector<PaneRow> screen = ParseCapture("\x1b[47m  \x1b[41m T \x1b[47m\n\nlast  \n");
  ASSERT_EQ(screen.size(), 3u);
  EXPECT_EQ(RowText(screen[0]), "   T");
  EXPECT_EQ(screen[0].size(), 5u);
  EXPECT_EQ(RowText(screen[1]), "");
  EXPECT_EQ(RowText(screen[2]), "last");
}

}  // namespace
}  // namespace quorin_test
