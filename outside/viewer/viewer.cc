// LIST.COM, the stand-in for the host's text viewer: shows the file it is
// given with the user's pager ($PAGER, else less), the host's code page 437
// text converted to UTF-8 with plain line ends, and ends with the pager's
// exit code. Without a terminal on standard output it writes the converted
// text there instead. Told to end (SIGTERM, SIGHUP, or SIGINT sent by a
// process), it ends its pager first.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "end_signals.h"
#include "host_text.h"

namespace {

constexpr size_t kChunk = 65536;

int Fail(const std::string& what, int errorNumber) {
  std::fprintf(stderr, "LIST.COM: %s: %s\n", what.c_str(), std::strerror(errorNumber));
  return 1;
}

// Writes all of text; false with errno set when the reader went away or
// the write failed.
bool WriteAll(int fd, const std::string& text) {
  size_t done = 0;
  while (done < text.size()) {
    ssize_t n = write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

// The pager's words: $PAGER split at blanks, else less.
std::vector<std::string> PagerCommand() {
  const char* value = std::getenv("PAGER");
  std::vector<std::string> words;
  std::string word;
  for (const char* p = value ? value : ""; *p; ++p) {
    if (*p == ' ' || *p == '\t') {
      if (!word.empty()) words.push_back(word);
      word.clear();
    } else {
      word += *p;
    }
  }
  if (!word.empty()) words.push_back(word);
  if (words.empty()) words.push_back("less");
  return words;
}

// Copies the file, converted, to fd. A reader that went away (the pager
// quit early) is not an error.
int Copy(int input, int output, const char* name, bool toPager) {
  list_viewer::HostTextConverter converter;
  std::vector<char> buffer(kChunk);
  std::string text;
  for (;;) {
    ssize_t n = read(input, buffer.data(), buffer.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return Fail(std::string("reading ") + name, errno);
    if (n == 0 || converter.ended) return 0;
    text.clear();
    list_viewer::ConvertHostText(converter, std::string_view(buffer.data(), size_t(n)), text);
    if (!WriteAll(output, text)) {
      if (toPager && errno == EPIPE) return 0;
      return Fail("writing", errno);
    }
  }
}

int WaitFor(pid_t child) {
  int status = 0;
  while (waitpid(child, &status, 0) < 0) {
    if (errno != EINTR) return Fail("waiting for the pager", errno);
  }
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return 1;
}

volatile sig_atomic_t pagerPid = 0;
volatile sig_atomic_t endSignal = 0;

// Told to end while the pager shows the file: the pager ends too, then the
// viewer. Ctrl-C and Ctrl-\ typed on the terminal reach the pager by
// themselves, and a pager only breaks off its work on them; the same
// signals sent by a process (the program that started the viewer) ask for
// the end, which a pager takes as SIGTERM.
void OnEndSignal(int signalNumber, siginfo_t* info, void*) {
  bool breakKey = signalNumber == SIGINT || signalNumber == SIGQUIT;
  if (breakKey && info != nullptr && info->si_code == SI_KERNEL) return;
  endSignal = signalNumber;
  if (pagerPid > 0) kill(pagerPid, breakKey ? SIGTERM : signalNumber);
}

void PassEndSignalsToPager(pid_t pager) {
  pagerPid = pager;
  HandleEndSignals(OnEndSignal);
}

// Ends as the signal that ended the pager asked.
void EndBySignal(int signalNumber) {
  signal(signalNumber, SIG_DFL);
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, signalNumber);
  sigprocmask(SIG_UNBLOCK, &set, nullptr);
  raise(signalNumber);
}

int ShowWithPager(int input, const char* name) {
  std::vector<std::string> words = PagerCommand();
  std::vector<char*> argv;
  for (std::string& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);

  int pipeFds[2];
  if (pipe2(pipeFds, O_CLOEXEC) != 0) return Fail("pipe", errno);
  // The start failure comes back through a pipe that exec closes.
  int statusFds[2];
  if (pipe2(statusFds, O_CLOEXEC) != 0) return Fail("pipe", errno);
  // An end signal in this moment waits until the pager is known.
  sigset_t ends, previous;
  sigemptyset(&ends);
  for (int signalNumber : {SIGINT, SIGQUIT, SIGTERM, SIGHUP}) sigaddset(&ends, signalNumber);
  sigprocmask(SIG_BLOCK, &ends, &previous);
  pid_t child = fork();
  if (child < 0) return Fail("fork", errno);
  if (child == 0) {
    sigprocmask(SIG_SETMASK, &previous, nullptr);
    dup2(pipeFds[0], STDIN_FILENO);
    execvp(argv[0], argv.data());
    int error = errno;
    ssize_t ignored = write(statusFds[1], &error, sizeof error);
    (void)ignored;
    _exit(127);
  }
  PassEndSignalsToPager(child);
  sigprocmask(SIG_SETMASK, &previous, nullptr);
  close(pipeFds[0]);
  close(statusFds[1]);
  int startError = 0;
  ssize_t got;
  do {
    got = read(statusFds[0], &startError, sizeof startError);
  } while (got < 0 && errno == EINTR);
  close(statusFds[0]);
  if (got == static_cast<ssize_t>(sizeof startError)) {
    close(pipeFds[1]);
    WaitFor(child);
    return Fail("starting " + words[0], startError);
  }
  int copied = Copy(input, pipeFds[1], name, true);
  close(pipeFds[1]);
  int pagerCode = WaitFor(child);
  if (endSignal != 0) EndBySignal(endSignal);
  return copied != 0 ? copied : pagerCode;
}

}  // namespace

int main(int argc, char** argv) {
  signal(SIGPIPE, SIG_IGN);
  if (argc < 2) {
    std::fprintf(stderr, "Usage: LIST.COM file\n");
    return 1;
  }
  const char* name = argv[1];
  int input = open(name, O_RDONLY | O_CLOEXEC);
  if (input < 0) return Fail(name, errno);
  int code =
      isatty(STDOUT_FILENO) ? ShowWithPager(input, name) : Copy(input, STDOUT_FILENO, name, false);
  close(input);
  return code;
}
