// Terminal mode: the screen buffer drawn with ANSI sequences, only what
// changed and at most about 30 times a second; repainted after a resize or
// a child program; the terminal given back as it was at the end. A terminal
// made smaller than the screen shows a notice instead of a cut screen, and
// the whole screen again once it is large enough.
#include <sys/ioctl.h>
#include <unistd.h>

#include <csignal>
#include <string>

#include "ansi.h"
#include "console_internal.h"

namespace platform {
using detail::screen;

namespace {

constexpr long kFlushIntervalNs = 33'000'000;  // about 30 frames a second
constexpr char kReset[] = "\x1b[0m\x1b[?25h";
constexpr char kClear[] = "\x1b[0m\x1b[H\x1b[2J";
// The normal screen (a no-op there; no cursor restored), normal cursor keys
// and the numeric keypad: what a viewer that was killed leaves switched.
constexpr char kAfterChild[] = "\x1b[?1047l\x1b[?1l\x1b>";

Cell shown[kScreenRows][kScreenColumns];
detail::AnsiState ansi;
int terminalColumns = kScreenColumns;
int terminalRows = kScreenRows;
bool repaintAll = true;
bool suspended = false;
volatile sig_atomic_t resized = 0;
long long lastFlush = 0;
std::string frame;

// After a failed child the terminal holds its output: the program's further
// lines are then written below it, row by row, instead of repainting.
bool streaming = false;
int streamRow = 1;
unsigned streamScrolls = 0;

void OnResize(int) {
  resized = 1;
}

void QuerySize() {
  winsize size{};
  if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0 && size.ws_row > 0) {
    terminalColumns = size.ws_col;
    terminalRows = size.ws_row;
  }
}

bool ScreenFits() {
  return terminalColumns >= kScreenColumns && terminalRows >= kScreenRows;
}

// The size the notice was last written for; 0 when none is shown.
int noticeColumns = 0, noticeRows = 0;

// What a terminal too small for the screen shows instead of it, once per size.
void DrawNotice() {
  if (noticeColumns == terminalColumns && noticeRows == terminalRows) return;
  noticeColumns = terminalColumns;
  noticeRows = terminalRows;
  frame += kClear;
  frame += "The screen needs 80x25; this terminal is " + std::to_string(terminalColumns) + "x" +
           std::to_string(terminalRows) + ".\r\nEnlarge it to see the screen again.";
  ansi = detail::AnsiState{};
}

// Writes the rows that the cursor has left since the last call (and, at the
// end, the cursor's own row when it holds text) below the child's output.
void StreamRows(bool final) {
  int first = streamRow - static_cast<int>(screen.scrolls - streamScrolls);
  if (first < 1) first = 1;
  int last = screen.row - 1;
  if (final && detail::RowTextLength(screen.row) > 0) last = screen.row;
  for (int r = first; r <= last; ++r) {
    detail::AnsiCells(screen.cells[r - 1], detail::RowTextLength(r), ansi, frame);
    frame += "\x1b[0m\r\n";
    ansi.attribute = -1;
  }
  if (last >= first) streamRow = last + 1;
  streamScrolls = screen.scrolls;
}

void Draw(bool final) {
  frame.clear();
  if (resized) {
    resized = 0;
    QuerySize();
    if (!streaming) repaintAll = true;
  }
  if (streaming) {
    StreamRows(final);
  } else if (!ScreenFits()) {
    DrawNotice();
    repaintAll = true;  // the whole screen once it fits again
  } else {
    noticeColumns = noticeRows = 0;
    if (repaintAll) {
      frame += kClear;
      ansi = detail::AnsiState{};
    }
    detail::AnsiDrawRows(screen.cells, shown, screen.rowDirty, repaintAll, terminalColumns,
                         terminalRows, ansi, frame);
    detail::AnsiPlaceCursor(screen.column, screen.row, !detail::CursorHidden(), terminalColumns,
                            terminalRows, ansi, frame);
    repaintAll = false;
  }
  for (bool& d : screen.rowDirty) d = false;
  screen.dirty = false;
  lastFlush = detail::MonotonicNanoseconds();
  detail::WriteOut(frame);
}

}  // namespace

bool TerminalTooSmall(int& columns, int& rows) {
  winsize size{};
  if (isatty(STDOUT_FILENO) != 1 || ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) != 0) return false;
  columns = size.ws_col;
  rows = size.ws_row;
  // A terminal that reports no size (0x0) is taken to fit.
  if (columns == 0 || rows == 0) return false;
  return columns < kScreenColumns || rows < kScreenRows;
}

namespace detail {

void TerminalStart() {
  QuerySize();
  struct sigaction action {};
  action.sa_handler = OnResize;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  sigaction(SIGWINCH, &action, nullptr);
  repaintAll = true;
  Draw(false);
}

void TerminalFinish() {
  if (suspended) return;  // the child's terminal stays as it is
  Draw(true);
  frame = kReset;
  // The shell's prompt must not land on text the program left on the row.
  if (!streaming) {
    if (detail::RowTextLength(screen.row) >= screen.column) frame += "\r\n";
  }
  WriteOut(frame);
  signal(SIGWINCH, SIG_DFL);
}

void TerminalRestoreSignalSafe() {
  static constexpr char kText[] = "\x1b[0m\x1b[?25h\r\n";
  ssize_t ignored = write(STDOUT_FILENO, kText, sizeof(kText) - 1);
  (void)ignored;
}

}  // namespace detail

void ConsoleFlush(bool force) {
  if (!ConsoleIsTerminal() || suspended) return;
  if (!screen.dirty && !resized) return;
  if (!force) {
    if (detail::MonotonicNanoseconds() - lastFlush < kFlushIntervalNs) return;
  }
  Draw(false);
}

void ConsoleSuspend() {
  if (ConsoleIsTerminal() && !suspended) {
    ConsoleFlush(true);
    detail::WriteOut(kReset);
    ansi = detail::AnsiState{};
  }
  suspended = true;
  detail::KeyboardSuspend();
}

void ConsoleLeaveChildModes() {
  if (ConsoleIsTerminal()) detail::WriteOut(kAfterChild);
}

void ConsoleResume(bool childSucceeded) {
  detail::KeyboardResume();
  if (!suspended) return;
  suspended = false;
  if (!ConsoleIsTerminal()) return;
  if (childSucceeded) {
    streaming = false;
    repaintAll = true;
    Draw(false);
  } else {
    streaming = true;
    streamRow = screen.row;
    streamScrolls = screen.scrolls;
  }
}

}  // namespace platform
