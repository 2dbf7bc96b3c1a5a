// The PC speaker, as far as a terminal has one: the bell, rate-limited so a
// flood of alerts does not flood the terminal, and silent in plain mode.
#pragma once

namespace platform {

void Bell();
// Waits the given milliseconds; only on a terminal (plain mode never waits).
void Delay(int milliseconds);

}  // namespace platform
