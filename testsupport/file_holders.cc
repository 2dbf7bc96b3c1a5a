/*
 * Forks children that open, lease or append to a file while the test runs in the parent, and polls
 * for what happens meanwhile. After the fork the two sides share no memory, so they talk through
 * pipes: closing the parent's write end tells a child to finish, and an int sent back carries its
 * answer. The children leave through _exit, so the test's destructors and buffered output don't
 * run a second time. Reaping a child resets its pid to -1, which lets a destructor follow an
 * explicit Release, Wait or Stop.
 */
#include "file_holders.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <stdexcept>
#include <thread>

namespace quorin_test {

namespace {

// In the child: the two pipe ends become its standard input and output and
// every other descriptor is closed, so the child holds no pipe of a program
// that a test runs meanwhile.
void KeepOnly(int input, int output) {
  // Both copies come before close_range, which closes the originals too. Standard error (2) stays
  // open.
  dup2(input, 0);
  dup2(output, 1);
  close_range(3, ~0U, 0);
}

// Reaps the child and resets the caller's pid, so a second call returns -1 at once. A death by
// signal becomes 128 plus its number: SIGKILL (9) gives 137.
int WaitForChild(pid_t& pid) {
  if (pid <= 0) return -1;
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  pid = -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

}  // namespace

// Returns only after the child has answered, so by then the file is open and leased, or error says
// why not.
OpenHolder::OpenHolder(const std::string& path, int flags, int lease) {
  int down[2], up[2];
  if (pipe(down) != 0 || pipe(up) != 0) throw std::runtime_error("pipe failed");
  pid = fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    KeepOnly(down[0], up[1]);
    int fd = open(path.c_str(), flags | O_CLOEXEC, 0644);
    int answer = fd >= 0 ? 0 : errno;
    // F_RDLCK is 0 on Linux, so 0 counts as a lease type and -1 stands for none.
    if (fd >= 0 && lease >= 0) {
      // The default action of SIGIO would end the child as soon as another open breaks the lease.
      signal(SIGIO, SIG_IGN);
      if (fcntl(fd, F_SETLEASE, lease) != 0) answer = errno;
    }
    if (write(1, &answer, sizeof answer) != sizeof answer) _exit(3);
    char ignored;
    // Nothing is ever written to this pipe; read returns 0 once the parent's end closes.
    while (read(0, &ignored, 1) > 0) {
    }
    // The status covers the open and the close; a refused lease shows in error alone.
    _exit(fd >= 0 && close(fd) == 0 ? 0 : 1);
  }
  // With its copy of up[1] closed, the parent reads end of file, not a hang, if the child dies
  // before answering.
  close(down[0]);
  close(up[1]);
  toChild_ = down[1];
  int answer = -1;
  if (read(up[0], &answer, sizeof answer) != sizeof answer) answer = -1;
  close(up[0]);
  opened = answer == 0;
  error = answer;
}

// The pipe closes before the wait, since the child ends only on end of file.
int OpenHolder::Release() {
  if (toChild_ >= 0) {
    close(toChild_);
    toChild_ = -1;
  }
  return WaitForChild(pid);
}

OpenHolder::~OpenHolder() {
  Release();
}

// Doesn't wait for the child's open, which may block on a lease the test has yet to give up. The
// exit status names the failed step: 1 open, 2 write, 3 close.
AppendingWriter::AppendingWriter(const std::string& path, const std::vector<std::string>& lines) {
  pid = fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    close_range(3, ~0U, 0);
    int fd = open(path.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
    if (fd < 0) _exit(1);
    for (const std::string& line : lines) {
      std::string bytes = line + "\r\n";
      // A line and its CR LF go out in one write, so no other appender's text lands between them.
      if (write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) _exit(2);
    }
    _exit(close(fd) == 0 ? 0 : 3);
  }
}

int AppendingWriter::Wait() {
  return WaitForChild(pid);
}

AppendingWriter::~AppendingWriter() {
  if (pid > 0) {
    kill(pid, SIGKILL);
    WaitForChild(pid);
  }
}

RepeatingAppender::RepeatingAppender(const std::string& path, const std::string& prefix) {
  int down[2], up[2];
  if (pipe(down) != 0 || pipe(up) != 0) throw std::runtime_error("pipe failed");
  pid = fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    KeepOnly(down[0], up[1]);
    // Makes the read below a poll: EAGAIN while the parent's end is open, 0 once Stop closes it.
    fcntl(0, F_SETFL, O_NONBLOCK);
    int written = 0;
    char ignored;
    while (read(0, &ignored, 1) < 0 && errno == EAGAIN) {
      int fd = open(path.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
      std::string line = prefix + std::to_string(written + 1) + "\r\n";
      if (fd < 0 || write(fd, line.data(), line.size()) != static_cast<ssize_t>(line.size()) ||
          close(fd) != 0) {
        written = -1;
        break;
      }
      ++written;
      usleep(1000);
    }
    if (write(1, &written, sizeof written) != sizeof written) _exit(3);
    _exit(0);
  }
  close(down[0]);
  close(up[1]);
  toChild_ = down[1];
  fromChild_ = up[0];
}

// Closes the pipe, reads the final count, then reaps. A second call, such as the destructor's,
// returns -1.
int RepeatingAppender::Stop() {
  if (toChild_ < 0) return -1;
  close(toChild_);
  toChild_ = -1;
  int written = -1;
  if (read(fromChild_, &written, sizeof written) != sizeof written) written = -1;
  close(fromChild_);
  fromChild_ = -1;
  WaitForChild(pid);
  return written;
}

RepeatingAppender::~RepeatingAppender() {
  Stop();
}

std::map<std::string, std::string> ShimHold::Env(const std::string& call, const std::string& name,
                                                 int nth) const {
  // Gives "rename:a.txt:1", say. The shim splits at colons, so the name must hold none.
  return {{"QUORIN_FAULT_HOLD", call + ":" + name + ":" + std::to_string(nth)},
          {"QUORIN_FAULT_HOLD_DIR", dir.path}};
}

bool ShimHold::WaitHeld(int timeoutMs) const {
  return WaitUntil([&] { return Exists(dir / "held"); }, timeoutMs);
}

// Both files stay in dir, so a later run needs a fresh ShimHold or it would not really be held.
void ShimHold::Go() const {
  WriteFile(dir / "go", "");
}

bool LeaseBreaking(const std::string& path) {
  struct stat info;
  if (stat(path.c_str(), &info) != 0) return false;
  // A line of /proc/locks: "1: LEASE  BREAKING  READ  1234 08:01:5678 0 EOF",
  // the file named by its device (major:minor in hex) and inode.
  char file[64];
  // The colons and the closing space delimit the inode: 5678 matches neither 15678 nor 56789.
  std::snprintf(file, sizeof file, " %02x:%02x:%lu ", major(info.st_dev), minor(info.st_dev),
                static_cast<unsigned long>(info.st_ino));
  std::ifstream locks("/proc/locks");
  std::string line;
  while (std::getline(locks, line)) {
    if (line.find("LEASE") != std::string::npos && line.find("BREAKING") != std::string::npos &&
        (line + " ").find(file) != std::string::npos) {
      return true;
    }
  }
  return false;
}

// The condition is asked before the clock, so it runs at least once even with a timeout of 0.
bool WaitUntil(const std::function<bool()>& condition, int timeoutMs) {
  auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (!condition()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

}  // namespace quorin_test
