// The console's shared state and the hooks between its pieces: the screen
// buffer (screen.cc), plain-mode snapshots (plain.cc), the terminal renderer
// (terminal.cc) and the keyboard (keyboard.cc). Not for use outside platform/.
#pragma once

#include <string_view>

#include "console.h"

namespace platform::detail {

struct ScreenState {
  Cell cells[kScreenRows][kScreenColumns];
  bool rowDirty[kScreenRows];  // rows written since the last flush
  bool dirty;                  // any cell, the cursor or its shape changed
  uint8_t attribute;
  int windowTop, windowBottom;  // absolute rows, inclusive
  int column, row;              // absolute cursor, 1-based
  uint8_t cursorStart, cursorEnd;
  unsigned scrolls;  // window scrolls so far
};

extern ScreenState screen;

// Blank screen in light grey on black, whole-screen window, cursor at 1,1.
void ScreenReset();
bool CursorHidden();

// Length of an absolute row's text without trailing blanks (byte 0 shows
// as a blank too).
int RowTextLength(int row);

// CLOCK_MONOTONIC in nanoseconds, for the flush and bell rates.
long long MonotonicNanoseconds();

// Standard output, written in full (retrying after interrupts); false on error.
bool WriteOut(std::string_view bytes);

// Terminal side (terminal.cc).
void TerminalStart();
void TerminalFinish();
void TerminalRestoreSignalSafe();

// Keyboard side (keyboard.cc): raw mode on a terminal's standard input.
void KeyboardStart();
void KeyboardSuspend();
void KeyboardResume();
void KeyboardRestoreSignalSafe();

}  // namespace platform::detail
