// The terminal bell, at most a few rings a second, and waits that only a
// terminal gets.
#include "speaker.h"

#include <unistd.h>

#include <cerrno>
#include <ctime>

#include "console_internal.h"

namespace platform {
namespace {

constexpr long kBellGapNs = 250'000'000;  // four rings a second at most
long long lastBell = 0;
bool rang = false;

}  // namespace

void Bell() {
  if (!ConsoleIsTerminal()) return;
  long long now = detail::MonotonicNanoseconds();
  if (rang && now - lastBell < kBellGapNs) return;
  rang = true;
  lastBell = now;
  // A single byte to a terminal; the bell never waits for the tone.
  ssize_t ignored = write(STDOUT_FILENO, "\a", 1);
  (void)ignored;
}

void Delay(int milliseconds) {
  if (!ConsoleIsTerminal() || milliseconds <= 0) return;
  ConsoleFlush(true);
  timespec wait{milliseconds / 1000, (milliseconds % 1000) * 1'000'000L};
  while (nanosleep(&wait, &wait) != 0 && errno == EINTR) {
  }
}

}  // namespace platform
