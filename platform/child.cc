// Starting a child program and waiting for it: posix_spawn, never a shell,
// so the argument text cannot change what is run.
#include "child.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <string>
#include <vector>

#include "console.h"
#include "system.h"

extern char** environ;

namespace platform {

namespace {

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

// Ctrl-C and Ctrl-\ belong to the child while it runs: it ends, and the
// caller sees the termination word instead of being ended itself.
struct IgnoreBreaks {
  struct sigaction oldInterrupt {
  }, oldQuit{};
  IgnoreBreaks() {
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGINT, &ignore, &oldInterrupt);
    sigaction(SIGQUIT, &ignore, &oldQuit);
  }
  ~IgnoreBreaks() {
    sigaction(SIGINT, &oldInterrupt, nullptr);
    sigaction(SIGQUIT, &oldQuit, nullptr);
  }
  IgnoreBreaks(const IgnoreBreaks&) = delete;
  IgnoreBreaks& operator=(const IgnoreBreaks&) = delete;
};

// The child starts with the default signal handling and no blocked signals,
// whatever this program ignores or blocks.
int SetUpChild(posix_spawnattr_t& attributes, posix_spawn_file_actions_t& actions) {
  sigset_t defaults, none;
  sigemptyset(&defaults);
  for (int signalNumber : {SIGINT, SIGQUIT, SIGPIPE, SIGXFSZ}) sigaddset(&defaults, signalNumber);
  sigemptyset(&none);
  int error = posix_spawnattr_setsigdefault(&attributes, &defaults);
  if (error == 0) error = posix_spawnattr_setsigmask(&attributes, &none);
  if (error == 0) {
    error = posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
  }
  // In plain mode standard output carries the screen snapshots; what the
  // child prints goes to standard error instead.
  if (error == 0 && !ConsoleIsTerminal()) {
    error = posix_spawn_file_actions_adddup2(&actions, STDERR_FILENO, STDOUT_FILENO);
  }
  return error;
}

int StartAndWait(const std::string& path, std::vector<std::string>& words, int& startError) {
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(path.c_str()));
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);

  posix_spawnattr_t attributes;
  posix_spawn_file_actions_t actions;
  posix_spawnattr_init(&attributes);
  posix_spawn_file_actions_init(&actions);
  int error = SetUpChild(attributes, actions);
  pid_t child = 0;
  // posix_spawn reports a failed exec (missing file, no permission, not a
  // program) as its result.
  if (error == 0)
    error = posix_spawn(&child, path.c_str(), &actions, &attributes, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  if (error != 0) {
    startError = error;
    return -1;
  }

  int status = 0;
  while (waitpid(child, &status, 0) < 0) {
    if (errno != EINTR) {
      startError = errno;
      return -1;
    }
  }
  if (WIFSIGNALED(status)) return (WTERMSIG(status) & 0xFF) << 8;
  return WIFEXITED(status) ? WEXITSTATUS(status) : 0;
}

}  // namespace

int SpawnAndWait(std::string_view programPath, std::string_view argumentText, int& startError) {
  std::string path = HostPath(programPath);
  std::vector<std::string> words = SplitAtBlanks(argumentText);
  std::fflush(nullptr);
  ConsoleSuspend();
  int result;
  {
    IgnoreBreaks breaks;
    result = StartAndWait(path, words, startError);
  }
  ConsoleResume(result == 0);
  return result;
}

}  // namespace platform
