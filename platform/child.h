// Starting a child program and waiting for it. The program is started
// directly (never through a shell); the argument text is split at blanks.
#pragma once

#include <string_view>

namespace platform {

// Runs the program and waits. Returns 0 when it ended with exit code 0; -1
// when it could not be started (startError then holds errno); otherwise the
// termination word: signal number in the high byte, exit code in the low byte.
// The console is suspended while the child runs. A stop signal that comes
// meanwhile is passed on to the child (SIGTERM and SIGKILL follow when it
// outlives it); once the child has ended and the console is back, the run
// stops (CheckStop) instead of returning. A run told to stop before starts
// no child.
int SpawnAndWait(std::string_view programPath, std::string_view argumentText, int& startError);

}  // namespace platform
