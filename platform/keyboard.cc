// Keys: from a terminal in raw mode (no echo, signals kept), escape sequences
// translated to 0 and a scan code; from a pipe or file one byte a key, with
// Enter at the end of input. A wait for a key is a safe point of the stop
// signals.
#include "keyboard.h"

#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "console_internal.h"
#include "key_sequences.h"
#include "stop.h"

namespace platform {
namespace {

constexpr int kEscapeWaitMs = 50;  // a sequence's bytes arrive closer than this
constexpr int kEnter = 13;
constexpr int kEndOfInput = -2;
constexpr int kTimeout = -1;

bool fromTerminal = false;
bool rawActive = false;
termios savedModes{};

int pendingScan = -1;  // second half of an extended key
std::string unread;    // bytes read from the terminal, not yet turned into keys

// Waits until standard input is readable or the time runs out (-1: forever).
// A stop signal ends the run here (CheckStop); another signal (a resize)
// redraws the screen and goes on waiting.
bool WaitReadable(int timeoutMs) {
  pollfd fds[2] = {{STDIN_FILENO, POLLIN, 0}, {StopWakeDescriptor(), POLLIN, 0}};
  for (;;) {
    CheckStop();
    if (StopSignal() != 0) fds[1].fd = -1;  // a stop already under way
    int n = poll(fds, 2, timeoutMs);
    if (n > 0 && (fds[0].revents != 0 || fds[1].fd < 0)) return true;
    if (n > 0) continue;  // the stop's descriptor: CheckStop above
    if (n == 0) return false;
    if (errno != EINTR) return true;  // let read report the problem
    ConsoleFlush(true);
  }
}

// One byte from standard input; kTimeout or kEndOfInput.
int NextByte(int timeoutMs) {
  if (!unread.empty()) {
    int byte = static_cast<unsigned char>(unread[0]);
    unread.erase(0, 1);
    return byte;
  }
  if (!WaitReadable(timeoutMs)) return kTimeout;
  unsigned char buffer[64];
  ssize_t n;
  for (;;) {
    n = read(STDIN_FILENO, buffer, fromTerminal ? sizeof buffer : 1);
    if (n >= 0 || errno != EINTR) break;
    CheckStop();
  }
  if (n <= 0) return kEndOfInput;
  unread.append(reinterpret_cast<char*>(buffer + 1), static_cast<size_t>(n - 1));
  return buffer[0];
}

// A key from the terminal: escape sequences become 0 plus a scan code, a lone
// Esc (nothing follows within the wait) stays 27, Backspace's DEL becomes 8.
int TerminalKey() {
  for (;;) {
    int byte = NextByte(-1);
    if (byte == kEndOfInput) return kEnter;
    if (byte == 127) return 8;
    if (byte != 27) return byte;
    std::string sequence;
    int next = NextByte(kEscapeWaitMs);
    if (next < 0) return 27;
    if (next != '[' && next != 'O') {
      unread.insert(unread.begin(), static_cast<char>(next));  // Esc, then that key
      return 27;
    }
    sequence += static_cast<char>(next);
    while (!detail::SequenceComplete(sequence) && sequence.size() < 16) {
      next = NextByte(kEscapeWaitMs);
      if (next < 0) break;
      sequence += static_cast<char>(next);
    }
    int scan = detail::ScanCodeOfSequence(sequence);
    if (scan != 0) {
      pendingScan = scan;
      return 0;
    }
    // A sequence for a key the PC does not have is dropped.
  }
}

void SetRawMode() {
  termios raw = savedModes;
  raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | IEXTEN);
  raw.c_iflag &= ~static_cast<tcflag_t>(ICRNL | INLCR | IGNCR | IXON);
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  if (tcsetattr(STDIN_FILENO, TCSADRAIN, &raw) == 0) rawActive = true;
}

}  // namespace

namespace detail {

void KeyboardStart() {
  fromTerminal = isatty(STDIN_FILENO) == 1;
  if (fromTerminal && tcgetattr(STDIN_FILENO, &savedModes) == 0) SetRawMode();
}

void KeyboardSuspend() {
  if (rawActive) tcsetattr(STDIN_FILENO, TCSADRAIN, &savedModes);
  rawActive = false;
}

void KeyboardResume() {
  if (fromTerminal && !rawActive) SetRawMode();
}

void KeyboardRestoreSignalSafe() {
  if (rawActive) tcsetattr(STDIN_FILENO, TCSANOW, &savedModes);
}

}  // namespace detail

bool KeyPressed() {
  CheckStop();  // asked between lines of a scan: a safe point
  if (!fromTerminal) return false;
  if (pendingScan >= 0 || !unread.empty()) return true;
  pollfd fd{STDIN_FILENO, POLLIN, 0};
  return poll(&fd, 1, 0) > 0;
}

int ReadKey() {
  if (pendingScan >= 0) {
    int scan = pendingScan;
    pendingScan = -1;
    return scan;
  }
  ConsoleBeforeWait();
  if (fromTerminal) return TerminalKey();
  int byte = NextByte(-1);
  return byte < 0 ? kEnter : byte;
}

}  // namespace platform
