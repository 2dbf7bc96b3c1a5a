// The console's start and end: terminal or plain mode, the wait hook, the
// output channel and the stop signals, after which the terminal is given
// back.
#include <unistd.h>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "console_internal.h"
#include "stop.h"

namespace platform {
namespace {

// Stays false in hidden mode even when standard output is a terminal.
bool terminalMode = false;
bool hiddenMode = false;
// Neither this nor finished goes back to false, so a finished console cannot be started again.
bool started = false;
bool finished = false;
bool outputFailed = false;

void WriteSnapshot() {
  if (hiddenMode) return;
  std::string text;
  ConsoleSnapshotText(text);
  detail::WriteOut(text);
}

}  // namespace

namespace detail {

// A write may take only part of the bytes, so the loop goes on with the rest. A result of 0 counts
// as failure, which keeps the loop from spinning.
bool WriteOut(std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t n = write(STDOUT_FILENO, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      outputFailed = true;
      return false;
    }
    bytes.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

long long MonotonicNanoseconds() {
  timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return now.tv_sec * 1'000'000'000LL + now.tv_nsec;
}

}  // namespace detail

void ConsoleStart(bool hidden) {
  if (started) return;
  started = true;
  hiddenMode = hidden;
  terminalMode = !hidden && isatty(STDOUT_FILENO) == 1;
  detail::ScreenReset();
  if (!hidden) detail::KeyboardStart();
  if (terminalMode) detail::TerminalStart();
  StopSignalsStart();
  // Covers a plain exit(); after an explicit ConsoleFinish the finished flag turns this call into
  // a no-op.
  std::atexit(ConsoleFinish);
}

void ConsoleFinish() {
  if (!started || finished) return;
  finished = true;
  if (terminalMode) {
    detail::TerminalFinish();
  } else {
    WriteSnapshot();
  }
  detail::KeyboardSuspend();
  // Goes to standard error because standard output is what failed.
  if (outputFailed) std::fputs("Writing the screen to standard output failed.\n", stderr);
}

bool ConsoleIsTerminal() {
  return terminalMode;
}

bool ConsoleOutputFailed() {
  return outputFailed;
}

void ConsoleEmergencyRestore() {
  if (terminalMode) detail::TerminalRestoreSignalSafe();
  detail::KeyboardRestoreSignalSafe();
}

void ConsoleBeforeWait() {
  if (terminalMode) {
    // Forced, as the rate limit could otherwise leave the last changes undrawn during the wait.
    ConsoleFlush(true);
  } else {
    WriteSnapshot();
  }
}

}  // namespace platform
