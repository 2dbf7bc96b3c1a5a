/*
 * Runs a child on a pseudo-terminal, types into it and gathers its output in one growing string.
 * Start forks and sets up the terminal and a report pipe; Exec builds on it to replace the child
 * with a program. The reading methods then append to the same screen text and differ in what ends
 * them: silence, a deadline, a given text or the terminal's end. Finish or Wait comes last and
 * collects the child's wait status.
 */
#include "pty_run.h"

#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <thread>

namespace quorin_test {

void WriteAll(int fd, const std::string& text) {
  size_t done = 0;
  while (done < text.size()) {
    ssize_t n = write(fd, text.data() + done, text.size() - done);
    if (n <= 0) return;
    done += static_cast<size_t>(n);
  }
}

void Drain(int fd, std::string& into, int quietMs) {
  pollfd p{fd, POLLIN, 0};
  char buffer[4096];
  // The quiet time starts anew after each read, so a child that keeps drawing holds the loop;
  // ReadFor has a fixed deadline instead.
  while (poll(&p, 1, quietMs) > 0) {
    ssize_t n = read(fd, buffer, sizeof buffer);
    // On Linux a master whose child side has closed fails with EIO instead of returning 0, so an
    // error counts as the end too.
    if (n <= 0) return;
    into.append(buffer, static_cast<size_t>(n));
  }
}

void PtyRun::Start(const std::function<void(int)>& body) {
  int res[2];
  ASSERT_EQ(pipe(res), 0);
  winsize size{25, 80, 0, 0};
  pid = forkpty(&master, nullptr, nullptr, &size);
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    // Bytes as the program sends them: no CR added before LF.
    termios modes{};
    tcgetattr(0, &modes);
    modes.c_oflag &= ~static_cast<tcflag_t>(ONLCR);
    tcsetattr(0, TCSANOW, &modes);
    close(res[0]);
    body(res[1]);
    // _exit skips the exit handlers and stdio buffers inherited from the test process.
    _exit(0);
  }
  // While the parent held this end open, reads of the report would not see end of file when the
  // child ends.
  close(res[1]);
  report = res[0];
}

void PtyRun::Exec(const std::string& program, const std::vector<std::string>& args,
                  const std::string& directory, const std::map<std::string, std::string>& env) {
  // The argument vector is made before the fork: the child only calls what
  // is safe there.
  std::vector<std::string> words = {program};
  words.insert(words.end(), args.begin(), args.end());
  std::vector<char*> argv;
  // These pointers go into the strings of words, which must not change or move before execv.
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  Start([&](int reportEnd) {
    close(reportEnd);
    if (chdir(directory.c_str()) != 0) _exit(126);
    for (const auto& [name, value] : env) setenv(name.c_str(), value.c_str(), 1);
    execv(program.c_str(), argv.data());
    _exit(127);
  });
}

void PtyRun::Drain(int quietMs) {
  quorin_test::Drain(master, screen, quietMs);
}

void PtyRun::Type(const std::string& keys, int pauseMs) {
  WriteAll(master, keys);
  Drain(pauseMs);
}

void PtyRun::ReadFor(int ms) {
  auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  pollfd p{master, POLLIN, 0};
  char buffer[4096];
  while (std::chrono::steady_clock::now() < until) {
    if (poll(&p, 1, 20) <= 0) continue;
    ssize_t n = read(master, buffer, sizeof buffer);
    if (n <= 0) return;
    screen.append(buffer, static_cast<size_t>(n));
  }
}

bool PtyRun::ReadUntil(const std::string& text, int timeoutMs) {
  auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  pollfd p{master, POLLIN, 0};
  char buffer[4096];
  // Searches the whole screen so far, so text drawn before the call matches at once.
  while (screen.find(text) == std::string::npos) {
    if (std::chrono::steady_clock::now() >= until) return false;
    if (poll(&p, 1, 20) <= 0) continue;
    ssize_t n = read(master, buffer, sizeof buffer);
    if (n <= 0) return screen.find(text) != std::string::npos;
    screen.append(buffer, static_cast<size_t>(n));
  }
  return true;
}

bool PtyRun::ReadToEnd(int quietMs) {
  pollfd p{master, POLLIN, 0};
  char buffer[4096];
  for (;;) {
    if (poll(&p, 1, quietMs) <= 0) {
      kill(pid, SIGKILL);
      return false;
    }
    ssize_t n = read(master, buffer, sizeof buffer);
    if (n <= 0) return true;
    screen.append(buffer, static_cast<size_t>(n));
  }
}

void PtyRun::WaitReady() {
  char c;
  // Reading single bytes leaves whatever follows the newline in the pipe for WaitReport.
  while (read(report, &c, 1) == 1 && c != '\n') {
  }
  Drain(100);
}

std::string PtyRun::WaitReport() {
  std::string text;
  quorin_test::Drain(report, text, 5000);
  return text;
}

int PtyRun::Finish() {
  int status = 0;
  for (int i = 0; i < 500 && waitpid(pid, &status, WNOHANG) == 0; ++i) {
    // Reading between checks keeps the child from blocking on a full terminal before it can exit.
    Drain(10);
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  Drain(100);  // what the child drew before it ended
  return status;
}

int PtyRun::Wait() {
  int status = 0;
  waitpid(pid, &status, 0);
  return status;
}

PtyRun::~PtyRun() {
  if (master >= 0) close(master);
  if (report >= 0) close(report);
}

}  // namespace quorin_test
