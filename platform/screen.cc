// The 80x25 screen buffer and the PC console's writing rules: colours, the
// text window, the cursor, wrapping at column 80 and scrolling.
#include <cstring>

#include "console_internal.h"
#include "speaker.h"

namespace platform {
namespace detail {

namespace {

// Filled at run time: a constant-evaluated screen of 2,000 cells takes g++
// minutes to compile under the sanitizers.
void SetInitialScreen(ScreenState& s) {
  // Fields not set below, such as the scroll count, go back to their defaults here.
  s = ScreenState{};
  for (auto& row : s.cells)
    for (auto& cell : row) cell = Cell{' ', 0x07};
  for (bool& d : s.rowDirty) d = true;
  s.dirty = true;
  s.attribute = 0x07;
  s.windowTop = 1;
  s.windowBottom = kScreenRows;
  s.column = 1;
  s.row = 1;
  s.cursorStart = 6;
  s.cursorEnd = 7;
}

ScreenState InitialScreen() {
  ScreenState s;
  SetInitialScreen(s);
  return s;
}

}  // namespace

// Initialised before main, so the console works before ConsoleStart too.
ScreenState screen = InitialScreen();

void ScreenReset() {
  SetInitialScreen(screen);
}

// Bit 0x20 of the start line hides the cursor: 32 has it set, the initial 6 does not.
bool CursorHidden() {
  return (screen.cursorStart & 0x20) != 0;
}

}  // namespace detail

using detail::screen;

namespace {

// Fills columns from..to (1-based, inclusive) of an absolute row with blanks.
void BlankRow(int row, int from, int to) {
  // Rows and columns count from 1 but the array from 0, hence the - 1 here and below.
  Cell* cells = screen.cells[row - 1];
  // Blanks take the current colours, not those of the cells they replace.
  for (int c = from; c <= to; ++c) cells[c - 1] = Cell{' ', screen.attribute};
  screen.rowDirty[row - 1] = true;
  screen.dirty = true;
}

// Copies from the top down, so each row is read before it is overwritten. With a window of rows 2
// to 25, rows 3 to 25 move to 2 to 24, row 25 is blanked and row 1 stays. A window of one row is
// just blanked.
void ScrollWindowUp() {
  for (int r = screen.windowTop; r < screen.windowBottom; ++r) {
    std::memcpy(screen.cells[r - 1], screen.cells[r], sizeof(screen.cells[r]));
    screen.rowDirty[r - 1] = true;
  }
  BlankRow(screen.windowBottom, 1, kScreenColumns);
  ++screen.scrolls;
}

// Keeps the column; on the window's last row the text moves up and the cursor stays.
void LineFeed() {
  if (screen.row >= screen.windowBottom) {
    ScrollWindowUp();
  } else {
    ++screen.row;
  }
  screen.dirty = true;
}

void PutGlyph(uint8_t byte) {
  screen.cells[screen.row - 1][screen.column - 1] = Cell{byte, screen.attribute};
  screen.rowDirty[screen.row - 1] = true;
  screen.dirty = true;
  // Wraps as soon as column 80 is filled, so the column is back in 1 to 80 before the next write
  // indexes the row with it.
  if (++screen.column > kScreenColumns) {
    screen.column = 1;
    LineFeed();
  }
}

void PutByte(uint8_t byte) {
  switch (byte) {
    case '\r':
      screen.column = 1;
      screen.dirty = true;
      break;
    case '\n':
      LineFeed();
      break;
    case 7:
      Bell();
      break;
    case 8:
      // Only moves the cursor; the character there stays until something overwrites it.
      if (screen.column > 1) --screen.column;
      screen.dirty = true;
      break;
    default:
      PutGlyph(byte);
  }
}

}  // namespace

void ConsoleSetColors(uint8_t foreground, uint8_t background) {
  ConsoleSetForeground(foreground);
  ConsoleSetBackground(background);
}

// Replaces the low four bits and the blink bit, and keeps the background in 0x70. A value above 15
// turns blink on: 20 gives colour 4 with 0x80, and a later value up to 15 turns it off again.
void ConsoleSetForeground(uint8_t foreground) {
  uint8_t blink = foreground > 15 ? 0x80 : 0;
  screen.attribute = static_cast<uint8_t>((screen.attribute & 0x70) | (foreground & 0x0F) | blink);
}

// Keeps blink and foreground (0x8F) and uses three bits of the value, so 9 becomes 1, stored as
// 0x10.
void ConsoleSetBackground(uint8_t background) {
  screen.attribute = static_cast<uint8_t>((screen.attribute & 0x8F) | ((background & 0x07) << 4));
}

uint8_t ConsoleAttribute() {
  return screen.attribute;
}

// A range that does not fit the screen changes nothing. A valid one moves the cursor to the
// window's first cell but leaves the text alone.
void ConsoleSetWindow(int topRow, int bottomRow) {
  if (topRow < 1 || bottomRow > kScreenRows || topRow > bottomRow) return;
  screen.windowTop = topRow;
  screen.windowBottom = bottomRow;
  screen.column = 1;
  screen.row = topRow;
  screen.dirty = true;
}

int ConsoleWindowTop() {
  return screen.windowTop;
}
int ConsoleWindowBottom() {
  return screen.windowBottom;
}

// Positions outside the window are ignored, as on the PC console.
void ConsoleGotoXY(int column, int row) {
  // The row counts from the window's top: with the window at row 2, row 12 is screen row 2 + 12 -
  // 1 = 13.
  int absoluteRow = screen.windowTop + row - 1;
  if (column < 1 || column > kScreenColumns || row < 1 || absoluteRow > screen.windowBottom) return;
  screen.column = column;
  screen.row = absoluteRow;
  screen.dirty = true;
}

int ConsoleWhereX() {
  return screen.column;
}
int ConsoleWhereY() {
  return screen.row - screen.windowTop + 1;
}

void ConsoleClearWindow() {
  for (int r = screen.windowTop; r <= screen.windowBottom; ++r) BlankRow(r, 1, kScreenColumns);
  screen.column = 1;
  screen.row = screen.windowTop;
  ConsoleFlush();
}

void ConsoleClearToLineEnd() {
  BlankRow(screen.row, screen.column, kScreenColumns);
  ConsoleFlush();
}

void ConsoleWrite(std::string_view bytes) {
  for (unsigned char b : bytes) PutByte(b);
  ConsoleFlush();
}

void ConsoleWriteChar(uint8_t byte) {
  PutByte(byte);
  ConsoleFlush();
}

void ConsoleWriteLine(std::string_view bytes) {
  // No flush is needed here, since ConsoleNewLine ends with one. Exactly 80 glyphs from column 1
  // have already wrapped, so the new line then leaves an empty row below them.
  for (unsigned char b : bytes) PutByte(b);
  ConsoleNewLine();
}

void ConsoleNewLine() {
  screen.column = 1;
  LineFeed();
  ConsoleFlush();
}

void ConsoleWriteGlyphs(std::string_view bytes) {
  for (unsigned char b : bytes) PutGlyph(b);
  ConsoleFlush();
}

uint8_t ConsoleCharAt(int column, int row) {
  return ConsoleCellAt(column, row).character;
}

// Takes screen rows, not window rows; a position outside the screen reads as a blank with
// attribute 0.
Cell ConsoleCellAt(int column, int row) {
  if (column < 1 || column > kScreenColumns || row < 1 || row > kScreenRows) return Cell{' ', 0};
  return screen.cells[row - 1][column - 1];
}

void ConsoleSetCursorShape(uint8_t startLine, uint8_t endLine) {
  screen.cursorStart = startLine;
  screen.cursorEnd = endLine;
  screen.dirty = true;
  ConsoleFlush();
}

void ConsoleCursorShape(uint8_t& startLine, uint8_t& endLine) {
  startLine = screen.cursorStart;
  endLine = screen.cursorEnd;
}

int ConsoleVideoMode() {
  return 3;
}

}  // namespace platform
