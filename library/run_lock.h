// One run of a program at a time in a host directory: an advisory lock
// (flock) on a file named after the program beside KARDUN.CFG, which the
// kernel gives up however the run ends, even when it is killed.
#pragma once

#include <string>
#include <string_view>

namespace quorin {

// The exit code of a run that found another run of its program at work.
constexpr int kRunBusyExitCode = 75;
// How long a run waits for another run of its program to end.
constexpr int kRunLockWaitMs = 3000;

// The lock file of a program: its name upper-cased and ".LCK".
std::string RunLockName(std::string_view program);

// Requires KARDUN.CFG in the current directory (RequireFile), then takes the
// program's lock there, waiting up to kRunLockWaitMs for another run that
// holds it. A program takes it once its settings and the inputs it checks
// first have passed and before it changes anything, so a run refused for
// them leaves the directory untouched. One that still holds it then stops this run before it has
// changed anything: "<PROGRAM> is already running in this directory!",
// "Wait until it has ended and try it again.", exit code 75. The lock is
// kept to the end of the process, and the outside programs it starts keep
// it too, so a run killed while one of them works holds the host until that
// has ended. A complete or stopped run removes the lock file; a killed one
// leaves it, empty and unlocked. On a read-only file system there is
// nothing to guard, and the run goes on without the lock.
void TakeRunLock(std::string_view program);

}  // namespace quorin
