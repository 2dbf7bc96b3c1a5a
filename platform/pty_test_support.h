// Test helpers: a child process on a pseudo-terminal of 80x25 that the test
// types into, reading everything the child draws.
#pragma once

#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>

#include <gtest/gtest.h>

namespace platform::test {

inline void WriteAll(int fd, const std::string& text) {
  size_t done = 0;
  while (done < text.size()) {
    ssize_t n = write(fd, text.data() + done, text.size() - done);
    if (n <= 0) return;
    done += static_cast<size_t>(n);
  }
}

// Reads what is there until the descriptor ends or stays quiet for quietMs.
inline void Drain(int fd, std::string& into, int quietMs) {
  pollfd p{fd, POLLIN, 0};
  char buffer[4096];
  while (poll(&p, 1, quietMs) > 0) {
    ssize_t n = read(fd, buffer, sizeof buffer);
    if (n <= 0) return;
    into.append(buffer, static_cast<size_t>(n));
  }
}

// A child on a pseudo-terminal of 80x25; the parent types and reads the screen.
struct PtyRun {
  int master = -1;
  pid_t pid = -1;
  int report = -1;
  std::string screen;

  void Start(const std::function<void(int)>& body) {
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
      _exit(0);
    }
    close(res[1]);
    report = res[0];
  }
  void Drain(int quietMs) { test::Drain(master, screen, quietMs); }
  void Type(const std::string& keys, int pauseMs) {
    WriteAll(master, keys);
    Drain(pauseMs);
  }
  // Waits for the child's "ready" line, then takes what it drew so far.
  void WaitReady() {
    char c;
    while (read(report, &c, 1) == 1 && c != '\n') {
    }
    Drain(100);
  }
  std::string WaitReport() {
    std::string text;
    test::Drain(report, text, 5000);
    return text;
  }
  int Finish() {
    int status = 0;
    for (int i = 0; i < 500 && waitpid(pid, &status, WNOHANG) == 0; ++i) {
      Drain(10);
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    Drain(100);  // what the child drew before it ended
    return status;
  }
  ~PtyRun() {
    if (master >= 0) close(master);
    if (report >= 0) close(report);
  }
};

}  // namespace platform::test
