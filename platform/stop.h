// Stop signals: SIGINT, SIGTERM, SIGHUP and SIGQUIT ask a run to stop. The
// handler only notes the signal, passes it on to a running outside program
// and wakes the waits; the run then stops at its next safe point
// (CheckStop), or, when none comes within a moment (a call that blocks),
// from a watcher thread.
#pragma once

#include <signal.h>
#include <sys/types.h>

namespace platform {

// Installs the handlers (a signal ignored at start, as under nohup, stays
// ignored) and starts the watcher. Called by ConsoleStart; once.
void StopSignalsStart();

// The first stop signal that came; 0 while none has.
int StopSignal();
// "SIGINT", "SIGTERM", "SIGHUP", "SIGQUIT"; "signal" for any other.
const char* StopSignalName(int signalNumber);

// A safe point: once a stop signal has come, the run stops here and this
// does not return. Elsewhere than on the main thread, and while the stop is
// already under way, it returns at once.
void CheckStop();

// What a stop does. atSafePoint runs on the main thread at a safe point and
// does not return. whenBlocked runs on the watcher thread when the main
// thread has reached no safe point within a moment; the process then ends
// with exit code 128 + the signal number. Without them a safe point
// finishes the console and lets the signal's default action end the
// process, and the watcher ends it with 128 + the signal number.
struct StopActions {
  void (*atSafePoint)(int signalNumber) = nullptr;
  void (*whenBlocked)(int signalNumber) = nullptr;
};
void SetStopActions(const StopActions& actions);

// Readable from the first stop signal on (it is never read), for the waits
// that poll.
int StopWakeDescriptor();

// The outside program running now, to which the stop signals are passed
// on: to its process group when it leads one of its own (ownGroup), else to
// it alone; a signal that the terminal sent to the whole foreground group
// has reached it already and is not sent again. 0: none runs.
void SetStopChild(pid_t child, bool ownGroup);
// True once a stop signal has been passed on to the child set now.
bool StopPassedOn();
// While the main thread waits for a child the watcher leaves it alone: the
// wait ends the child itself (SIGTERM, then SIGKILL) when it outlives a
// signal passed on.
void SetWaitingForChild(bool waiting);

// The stop signals blocked in the calling thread for the guard's life.
struct StopSignalsBlocked {
  sigset_t previous;
  StopSignalsBlocked();
  ~StopSignalsBlocked();
  StopSignalsBlocked(const StopSignalsBlocked&) = delete;
  StopSignalsBlocked& operator=(const StopSignalsBlocked&) = delete;
};

}  // namespace platform
