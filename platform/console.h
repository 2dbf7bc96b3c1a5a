// The 80x25 text console of the PC, kept as a screen buffer of cells (a code
// page 437 byte and a colour attribute). The buffer is the one truth: on a
// terminal it is drawn with ANSI sequences (only changed cells, at a bounded
// rate); without a terminal ("plain mode") a snapshot of the whole screen is
// written to standard output whenever the program waits for a key and at exit.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace platform {

constexpr int kScreenColumns = 80;
constexpr int kScreenRows = 25;

struct Cell {
  uint8_t character;  // code page 437 byte
  uint8_t attribute;  // low nibble foreground, bits 4-6 background, bit 7 blink
};

// Starts the console: decides terminal or plain mode from standard output,
// clears the terminal and takes it into raw mode, and starts the stop
// signals (stop.h). Called once by PlatformStart.
// Hidden: the screen is kept but never shown, and the terminal and the
// keyboard stay as they are (standard output carries the program's data).
void ConsoleStart(bool hidden = false);
// Ends the console: a final flush (terminal) or the final snapshot (plain),
// then the terminal as it was. Safe to call more than once.
void ConsoleFinish();
bool ConsoleIsTerminal();
// True when standard output is a terminal smaller than the 80x25 screen,
// whose size it then gives; one that reports no size (0x0) counts as
// fitting. Asked before the console starts, so such a run can be refused
// with nothing drawn.
bool TerminalTooSmall(int& columns, int& rows);
// True once writing to standard output failed (a snapshot or drawing lost);
// ConsoleFinish then says so on standard error.
bool ConsoleOutputFailed();
// Puts the terminal back as it was, with async-signal-safe calls only: for
// a stop that ends the run while the main thread is stuck in a call.
void ConsoleEmergencyRestore();

// Current colours: foreground 0-15, a value above 15 is its low 4 bits
// blinking; background 0-7 (low 3 bits).
void ConsoleSetColors(uint8_t foreground, uint8_t background);
void ConsoleSetForeground(uint8_t foreground);
void ConsoleSetBackground(uint8_t background);
uint8_t ConsoleAttribute();

// The text window: rows top..bottom of the screen (1-based, inclusive).
// Cursor positions, clearing and scrolling are relative to it.
void ConsoleSetWindow(int topRow, int bottomRow);
int ConsoleWindowTop();
int ConsoleWindowBottom();

// Cursor, relative to the window: column 1-80, row 1..window height.
void ConsoleGotoXY(int column, int row);
int ConsoleWhereX();
int ConsoleWhereY();

void ConsoleClearWindow();     // blanks in the current colours, cursor to 1,1
void ConsoleClearToLineEnd();  // from the cursor to column 80

// Writes bytes as the PC console does: CR returns to column 1, LF moves down
// (scrolling at the window's bottom), BEL rings, BS moves left; every other
// byte is a glyph. A glyph in column 80 moves the cursor to column 1 of the
// next row at once, scrolling on the window's last row.
void ConsoleWrite(std::string_view bytes);
void ConsoleWriteChar(uint8_t byte);
void ConsoleWriteLine(std::string_view bytes);  // bytes, then CR LF
void ConsoleNewLine();                          // CR LF

// Writes bytes as glyphs only (no control interpretation) at the cursor.
void ConsoleWriteGlyphs(std::string_view bytes);

// Reads back a cell of the screen (absolute 1-based column and row).
uint8_t ConsoleCharAt(int column, int row);
Cell ConsoleCellAt(int column, int row);

// Cursor shape by scan lines; a start line with bit 5 set (32) hides it.
void ConsoleSetCursorShape(uint8_t startLine, uint8_t endLine);
void ConsoleCursorShape(uint8_t& startLine, uint8_t& endLine);
// Always 3, the colour text mode.
int ConsoleVideoMode();

// Terminal: draws what changed when the last flush is older than about 1/30 s
// (force: now). Plain mode: nothing.
void ConsoleFlush(bool force = false);
// Plain mode: writes the snapshot of the whole screen to standard output.
// Terminal: a forced flush. Called before every wait for a key.
void ConsoleBeforeWait();
// The snapshot text: 25 lines of UTF-8 without trailing blanks, then a line
// holding a form feed.
void ConsoleSnapshotText(std::string& out);

// Around a child program: hand the terminal back in its normal mode, and take
// it again afterwards (repaint everything unless the child failed, in which
// case what it printed stays readable).
void ConsoleSuspend();
void ConsoleResume(bool childSucceeded);
// A child that ended without tidying up (killed, or told to stop) may have
// left the terminal in its alternate screen or keypad mode: both off.
void ConsoleLeaveChildModes();

}  // namespace platform
