// Stop signals: a handler that only notes, passes on and wakes; the safe
// points that act on it; and a watcher thread for a main thread that blocks
// in a call and reaches no safe point.
#include "stop.h"

#include <fcntl.h>
#include <pthread.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <system_error>
#include <thread>

#include "console.h"

namespace platform {
namespace {

constexpr int kStopSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};
// After a stop signal the main thread has this long to reach a safe point
// before the watcher ends the run; one that is computing rather than
// waiting in a call gets up to kComputingLimitMs.
constexpr int kBlockedGraceMs = 1000;
constexpr int kComputingLimitMs = 10000;
// The stop itself (its cleanup, the last picture) may take this long; then
// the watcher ends the process, as the output that blocks it goes nowhere.
constexpr int kStopPathLimitMs = 5000;
constexpr int kWatchStepMs = 50;

enum Stopping { kNotStopping, kMainStopping, kWatcherStopping };

// Shared with the handler and the watcher: lock-free atomics only.
std::atomic<int> stopSignal{0};
std::atomic<int> stopping{kNotStopping};
std::atomic<pid_t> stopChild{0};
std::atomic<bool> childOwnGroup{false};
std::atomic<bool> passedOn{false};
std::atomic<bool> waitingForChild{false};
std::atomic<void (*)(int)> atSafePoint{nullptr};
std::atomic<void (*)(int)> whenBlocked{nullptr};
int wakePipe[2] = {-1, -1};   // readable once a stop came
int watchPipe[2] = {-1, -1};  // read by the watcher
pthread_t mainThread;
bool started = false;

void OnStopSignal(int signalNumber, siginfo_t* info, void*) {
  int savedErrno = errno;
  int none = 0;
  bool first = stopSignal.compare_exchange_strong(none, signalNumber);
  pid_t child = stopChild.load();
  if (child > 0) {
    bool ownGroup = childOwnGroup.load();
    // Ctrl-C and the like reach the whole foreground group, the child too.
    bool fromTerminal = info != nullptr && info->si_code == SI_KERNEL;
    if (ownGroup || !fromTerminal) {
      kill(ownGroup ? -child : child, signalNumber);
      passedOn.store(true);
    }
  }
  if (first) {
    char byte = 1;
    ssize_t ignored = write(wakePipe[1], &byte, 1);
    ignored = write(watchPipe[1], &byte, 1);
    (void)ignored;
  }
  errno = savedErrno;
}

void SleepMs(int ms) {
  timespec left{ms / 1000, (ms % 1000) * 1'000'000L};
  while (nanosleep(&left, &left) != 0 && errno == EINTR) {
  }
}

// The main thread's state letter from /proc: 'R' while it computes, 'S' or
// 'D' while it waits in a call; '?' when unreadable.
char MainThreadState() {
  char path[64];
  std::snprintf(path, sizeof path, "/proc/self/task/%d/stat", static_cast<int>(getpid()));
  int fd = open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return '?';
  char text[512];
  ssize_t n = read(fd, text, sizeof text - 1);
  close(fd);
  if (n <= 0) return '?';
  text[n] = 0;
  const char* nameEnd = std::strrchr(text, ')');
  if (nameEnd == nullptr || nameEnd[1] != ' ') return '?';
  return nameEnd[2];
}

[[noreturn]] void EndFromWatcher(int signalNumber, bool runStop) {
  void (*blocked)(int) = whenBlocked.load();
  if (runStop && blocked != nullptr) {
    blocked(signalNumber);
  } else if (runStop) {
    ConsoleEmergencyRestore();
  }
  _exit(128 + signalNumber);
}

// Waits for the first stop signal, then gives the main thread its moment
// to reach a safe point and ends the run itself when it does not.
void Watch() {
  char byte;
  for (;;) {
    ssize_t n = read(watchPipe[0], &byte, 1);
    if (n == 1 && stopSignal.load() != 0) break;
    if (n == 0 || (n < 0 && errno != EINTR)) return;
  }
  const int signalNumber = stopSignal.load();
  int waited = 0;
  for (;;) {
    SleepMs(kWatchStepMs);
    if (waitingForChild.load() && stopping.load() == kNotStopping) {
      waited = 0;
      continue;
    }
    waited += kWatchStepMs;
    if (stopping.load() == kMainStopping) {
      if (waited >= kStopPathLimitMs) EndFromWatcher(signalNumber, false);
      continue;
    }
    if (waited < kBlockedGraceMs) continue;
    if (waited < kComputingLimitMs && MainThreadState() == 'R') continue;
    int expected = kNotStopping;
    if (stopping.compare_exchange_strong(expected, kWatcherStopping)) {
      EndFromWatcher(signalNumber, true);
    }
    waited = 0;  // the main thread began its stop just now
  }
}

// The watcher takes no signal: they all go to the main thread, whose calls
// they interrupt.
void StartWatcher() {
  sigset_t all, previous;
  sigfillset(&all);
  for (int fault : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP, SIGSYS}) sigdelset(&all, fault);
  pthread_sigmask(SIG_BLOCK, &all, &previous);
  try {
    std::thread(Watch).detach();
  } catch (const std::system_error&) {
    // Without it the safe points still stop the run.
  }
  pthread_sigmask(SIG_SETMASK, &previous, nullptr);
}

bool OpenPipe(int ends[2]) {
  if (pipe2(ends, O_CLOEXEC) != 0) return false;
  fcntl(ends[1], F_SETFL, O_NONBLOCK);  // the handler never waits
  return true;
}

}  // namespace

void StopSignalsStart() {
  if (started) return;
  started = true;
  mainThread = pthread_self();
  OpenPipe(wakePipe);
  if (OpenPipe(watchPipe)) StartWatcher();
  for (int signalNumber : kStopSignals) {
    struct sigaction old {};
    sigaction(signalNumber, nullptr, &old);
    if (old.sa_handler == SIG_IGN) continue;  // e.g. started under nohup
    struct sigaction action {};
    action.sa_sigaction = OnStopSignal;
    // No SA_RESTART: a call that waits comes back with EINTR, so the run
    // sees the stop instead of waiting on.
    action.sa_flags = SA_SIGINFO;
    sigemptyset(&action.sa_mask);
    for (int other : kStopSignals) sigaddset(&action.sa_mask, other);
    sigaction(signalNumber, &action, nullptr);
  }
}

int StopSignal() {
  return stopSignal.load(std::memory_order_relaxed);
}

const char* StopSignalName(int signalNumber) {
  switch (signalNumber) {
    case SIGINT:
      return "SIGINT";
    case SIGTERM:
      return "SIGTERM";
    case SIGHUP:
      return "SIGHUP";
    case SIGQUIT:
      return "SIGQUIT";
    default:
      return "signal";
  }
}

void CheckStop() {
  const int signalNumber = StopSignal();
  if (signalNumber == 0) return;
  if (!started || !pthread_equal(pthread_self(), mainThread)) return;
  int expected = kNotStopping;
  if (!stopping.compare_exchange_strong(expected, kMainStopping)) {
    if (expected == kWatcherStopping) {
      for (;;) pause();  // the watcher ends the process
    }
    return;  // the stop is under way on this thread
  }
  if (void (*action)(int) = atSafePoint.load()) action(signalNumber);
  // No stop of the program's own: the terminal as it was, then the
  // signal's default end.
  ConsoleFinish();
  struct sigaction defaults {};
  defaults.sa_handler = SIG_DFL;
  sigemptyset(&defaults.sa_mask);
  sigaction(signalNumber, &defaults, nullptr);
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, signalNumber);
  pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
  raise(signalNumber);
  _exit(128 + signalNumber);
}

void SetStopActions(const StopActions& actions) {
  atSafePoint.store(actions.atSafePoint);
  whenBlocked.store(actions.whenBlocked);
}

int StopWakeDescriptor() {
  return wakePipe[0];
}

void SetStopChild(pid_t child, bool ownGroup) {
  if (child > 0) {
    passedOn.store(false);
    childOwnGroup.store(ownGroup);
  }
  stopChild.store(child);
}

bool StopPassedOn() {
  return passedOn.load();
}

void SetWaitingForChild(bool waiting) {
  waitingForChild.store(waiting);
}

StopSignalsBlocked::StopSignalsBlocked() {
  sigset_t set;
  sigemptyset(&set);
  for (int signalNumber : kStopSignals) sigaddset(&set, signalNumber);
  pthread_sigmask(SIG_BLOCK, &set, &previous);
}

StopSignalsBlocked::~StopSignalsBlocked() {
  pthread_sigmask(SIG_SETMASK, &previous, nullptr);
}

}  // namespace platform
