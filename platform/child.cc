// Starting a child program and waiting for it: posix_spawn, never a shell,
// so the argument text cannot change what is run. A stop signal that comes
// meanwhile is passed on to the child, which is waited for before the run
// stops.
#include "child.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "console.h"
#include "stop.h"
#include "system.h"

extern char** environ;

namespace platform {

namespace {

// A child told to stop has this long to end, then gets SIGTERM, and as long
// again, then SIGKILL.
constexpr int kPassedOnGraceMs = 2000;
constexpr int kPollMs = 20;

std::vector<std::string> SplitAtBlanks(std::string_view text) {
  std::vector<std::string> words;
  size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
    size_t start = i;
    while (i < text.size() && text[i] != ' ' && text[i] != '\t') ++i;
    if (i > start) words.emplace_back(text.substr(start, i - start));
  }
  return words;
}

// With a controlling terminal the child stays in the program's process
// group: the terminal's signals (Ctrl-C reaches the whole foreground group)
// and its job control reach it as they reach the program. Without one it
// leads a group of its own, so a signal passed on reaches whatever it starts
// in turn.
bool HasControllingTerminal() {
  int fd = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return false;
  close(fd);
  return true;
}

// The child starts with the default signal handling and no blocked signals,
// whatever this program ignores or blocks.
int SetUpChild(posix_spawnattr_t& attributes, posix_spawn_file_actions_t& actions, bool ownGroup) {
  sigset_t defaults, none;
  sigemptyset(&defaults);
  for (int signalNumber : {SIGINT, SIGQUIT, SIGPIPE, SIGXFSZ}) sigaddset(&defaults, signalNumber);
  sigemptyset(&none);
  int error = posix_spawnattr_setsigdefault(&attributes, &defaults);
  if (error == 0) error = posix_spawnattr_setsigmask(&attributes, &none);
  short flags = POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK;
  if (error == 0 && ownGroup) {
    error = posix_spawnattr_setpgroup(&attributes, 0);
    flags |= POSIX_SPAWN_SETPGROUP;
  }
  if (error == 0) error = posix_spawnattr_setflags(&attributes, flags);
  // In plain mode standard output carries the screen snapshots; what the
  // child prints goes to standard error instead.
  if (error == 0 && !ConsoleIsTerminal()) {
    error = posix_spawn_file_actions_adddup2(&actions, STDERR_FILENO, STDOUT_FILENO);
  }
  return error;
}

long long NowMs() {
  timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return now.tv_sec * 1000LL + now.tv_nsec / 1'000'000;
}

// True once the child has ended (it is not reaped yet), or cannot be
// waited for at all.
bool ChildEnded(pid_t child) {
  siginfo_t info{};
  if (waitid(P_PID, static_cast<id_t>(child), &info, WEXITED | WNOHANG | WNOWAIT) != 0) {
    return errno != EINTR;
  }
  return info.si_pid == child;
}

// True while a process of the group still runs (one that has ended but is
// not yet reaped by its new parent does not count).
bool GroupRuns(pid_t group) {
  DIR* processes = opendir("/proc");
  if (processes == nullptr) return kill(-group, 0) == 0;
  bool runs = false;
  while (dirent* entry = readdir(processes)) {
    if (entry->d_name[0] < '1' || entry->d_name[0] > '9') continue;
    char path[300], text[512];
    std::snprintf(path, sizeof path, "/proc/%s/stat", entry->d_name);
    int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) continue;
    ssize_t n = read(fd, text, sizeof text - 1);
    close(fd);
    if (n <= 0) continue;
    text[n] = 0;
    const char* nameEnd = std::strrchr(text, ')');
    char state = 0;
    long parent = 0, processGroup = 0;
    if (nameEnd != nullptr &&
        std::sscanf(nameEnd + 1, " %c %ld %ld", &state, &parent, &processGroup) == 3 &&
        processGroup == group && state != 'Z' && state != 'X') {
      runs = true;
      break;
    }
  }
  closedir(processes);
  return runs;
}

// What the child started in its group and left running when the run is
// told to stop (a shell's background job ignores SIGINT) goes with the
// run: SIGTERM, and SIGKILL after kPassedOnGraceMs. A group keeps its
// number while it has a member, so no other process can get the signals.
void EndTheGroup(pid_t group) {
  if (kill(-group, SIGTERM) != 0) return;  // nobody left
  long long deadline = NowMs() + kPassedOnGraceMs;
  while (GroupRuns(group)) {
    if (NowMs() >= deadline) {
      kill(-group, SIGKILL);
      return;
    }
    poll(nullptr, 0, kPollMs);
  }
}

// Waits until the child ends and reaps it. A stop signal passed on to a
// child that outlives it by kPassedOnGraceMs is followed by SIGTERM, and
// after as long again by SIGKILL. 0, or the errno of a failed wait.
int WaitForChild(pid_t child, bool ownGroup, int& status) {
  // The child's process descriptor wakes the wait when it ends; without one
  // (an old kernel) the child is looked at every kPollMs.
  int processFd = static_cast<int>(syscall(SYS_pidfd_open, child, 0));
  int sent = 0;  // SIGTERM and SIGKILL sent so far
  long long deadline = -1;
  while (!ChildEnded(child)) {
    if (deadline < 0 && StopPassedOn()) deadline = NowMs() + kPassedOnGraceMs;
    if (deadline >= 0 && sent < 2 && NowMs() >= deadline) {
      kill(ownGroup ? -child : child, sent == 0 ? SIGTERM : SIGKILL);
      ++sent;
      deadline = NowMs() + kPassedOnGraceMs;
    }
    int timeout = processFd >= 0 ? -1 : kPollMs;
    if (deadline >= 0 && sent < 2) {
      int left = static_cast<int>(std::max<long long>(deadline - NowMs(), 0));
      timeout = timeout < 0 ? left : std::min(timeout, left);
    }
    // Once a stop has come its descriptor stays readable: the wait then
    // goes by the child and the deadline alone.
    pollfd fds[2] = {{processFd, POLLIN, 0},
                     {StopSignal() == 0 ? StopWakeDescriptor() : -1, POLLIN, 0}};
    poll(fds, 2, timeout);  // a signal (EINTR) looks again
  }
  // No signal may reach a process that takes the child's number later.
  SetStopChild(0, false);
  if (processFd >= 0) close(processFd);
  while (waitpid(child, &status, 0) < 0) {
    if (errno != EINTR) return errno;
  }
  if (ownGroup && StopSignal() != 0) EndTheGroup(child);
  return 0;
}

int StartAndWait(const std::string& path, std::vector<std::string>& words, int& startError) {
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(path.c_str()));
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);

  const bool ownGroup = !HasControllingTerminal();
  posix_spawnattr_t attributes;
  posix_spawn_file_actions_t actions;
  posix_spawnattr_init(&attributes);
  posix_spawn_file_actions_init(&actions);
  int error = SetUpChild(attributes, actions, ownGroup);
  pid_t child = 0;
  {
    // A stop signal from here on is passed on to the child once it is
    // known; one that came before starts no child.
    StopSignalsBlocked blocked;
    if (error == 0 && StopSignal() != 0) error = EINTR;
    // posix_spawn reports a failed exec (missing file, no permission, not a
    // program) as its result.
    if (error == 0)
      error = posix_spawn(&child, path.c_str(), &actions, &attributes, argv.data(), environ);
    if (error == 0) {
      SetStopChild(child, ownGroup);
      SetWaitingForChild(true);
    }
  }
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  if (error != 0) {
    startError = error;
    return -1;
  }

  int status = 0;
  error = WaitForChild(child, ownGroup, status);
  SetWaitingForChild(false);
  if (error != 0) {
    startError = error;
    return -1;
  }
  if (WIFSIGNALED(status)) return (WTERMSIG(status) & 0xFF) << 8;
  return WIFEXITED(status) ? WEXITSTATUS(status) : 0;
}

}  // namespace

int SpawnAndWait(std::string_view programPath, std::string_view argumentText, int& startError) {
  CheckStop();  // a run told to stop starts nothing more
  std::string path = HostPath(programPath);
  std::vector<std::string> words = SplitAtBlanks(argumentText);
  std::fflush(nullptr);
  ConsoleSuspend();
  int result = StartAndWait(path, words, startError);
  if (result > 0xFF || StopSignal() != 0) ConsoleLeaveChildModes();
  ConsoleResume(result == 0);
  // A stop signal that came while the child ran ends the run here, with
  // the terminal the program's again.
  CheckStop();
  return result;
}

}  // namespace platform
