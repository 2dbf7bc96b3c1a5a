// The stop signals in the platform, each run in a child process of its own:
// the handler only notes the signal and the next safe point ends the run;
// the watcher ends a run stuck in a call; an outside program gets the
// signal (its whole group when it leads one) and is waited for, and one
// that outlives it is ended; the terminal's own signals are not sent twice.
#include "stop.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <functional>
#include <string>
#include <thread>

#include "child.h"
#include "console.h"
#include "host_fixture.h"
#include "pty_test_support.h"

namespace platform {
namespace {

using quorin_test::Exists;
using quorin_test::ReadFile;
using quorin_test::ScratchDir;
using quorin_test::WriteExecutable;
using test::PtyRun;
using Clock = std::chrono::steady_clock;

int reportFd = -1;  // the child's end of the pipe to the test

void Report(const char* text) {
  test::WriteAll(reportFd, text);
}

// A child process in a session of its own (no controlling terminal), with
// the console started hidden, running body; its report pipe is read by the
// test.
struct Child {
  pid_t pid = -1;
  int report = -1;
  void Start(const std::function<void()>& body) {
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      close(ends[0]);
      reportFd = ends[1];
      setsid();
      rlimit noCore{0, 0};
      setrlimit(RLIMIT_CORE, &noCore);
      ConsoleStart(true);
      body();
      _exit(0);
    }
    close(ends[1]);
    report = ends[0];
  }
  // What the child reported until it closed the pipe or stayed quiet.
  std::string Read(int quietMs = 10000) {
    std::string text;
    test::Drain(report, text, quietMs);
    return text;
  }
  // Reads up to and including the first line end.
  std::string ReadLine() {
    std::string line;
    char c;
    while (read(report, &c, 1) == 1) {
      line += c;
      if (c == '\n') break;
    }
    return line;
  }
  int Wait() {
    int status = 0;
    waitpid(pid, &status, 0);
    return status;
  }
  ~Child() {
    if (report >= 0) close(report);
  }
};

bool EndedBy(int status, int signalNumber) {
  return WIFSIGNALED(status) && WTERMSIG(status) == signalNumber;
}

TEST(StopSignals, TheHandlerNotesAndTheSafePointEndsTheRun) {
  for (int signalNumber : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) {
    SCOPED_TRACE(StopSignalName(signalNumber));
    Child child;
    child.Start([signalNumber] {
      kill(getpid(), signalNumber);
      if (StopSignal() != signalNumber) _exit(10);
      // A second signal does not take the first one's place.
      kill(getpid(), signalNumber == SIGTERM ? SIGHUP : SIGTERM);
      if (StopSignal() != signalNumber) _exit(11);
      // Elsewhere than on the main thread a safe point lets the run go on.
      std::thread([] { CheckStop(); }).join();
      Report("noted\n");
      CheckStop();
      _exit(12);
    });
    EXPECT_EQ(child.Read(), "noted\n");
    int status = child.Wait();
    // Without a stop of the program's own: the signal's default end.
    EXPECT_TRUE(EndedBy(status, signalNumber)) << status;
  }
}

TEST(StopSignals, ASignalIgnoredAtStartStaysIgnored) {
  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    signal(SIGHUP, SIG_IGN);  // as nohup starts a program
    setsid();
    ConsoleStart(true);
    kill(getpid(), SIGHUP);
    CheckStop();
    _exit(StopSignal() == 0 ? 0 : 1);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

void OnSafePoint(int) {
  Report("safe point\n");
  _exit(3);
}

void OnBlocked(int) {
  Report("blocked\n");
}

// A main thread that waits in a call taken up again after every
// interruption reaches no safe point: the watcher ends the run a moment
// later. One that computes is given the time to reach its safe point.
TEST(StopSignals, TheWatcherEndsARunStuckInACall) {
  struct Row {
    const char* name;
    bool computes;
    const char* reported;
    int exitCode;
  } rows[] = {
      {"waiting in a read", false, "blocked\n", 128 + SIGTERM},
      {"computing for 2.5 s", true, "safe point\n", 3},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Child child;
    child.Start([&row] {
      SetStopActions({OnSafePoint, OnBlocked});
      int quiet[2];
      if (pipe(quiet) != 0) _exit(20);
      Report("ready\n");
      if (row.computes) {
        auto end = Clock::now() + std::chrono::milliseconds(2500);
        while (Clock::now() < end) {
        }
        CheckStop();
      }
      char byte;
      while (read(quiet[0], &byte, 1) != 0) {
      }
      _exit(21);
    });
    ASSERT_EQ(child.ReadLine(), "ready\n");
    auto sent = Clock::now();
    kill(child.pid, SIGTERM);
    EXPECT_EQ(child.Read(), row.reported);
    int status = child.Wait();
    double seconds = std::chrono::duration<double>(Clock::now() - sent).count();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == row.exitCode) << status;
    if (!row.computes) {
      EXPECT_GE(seconds, 0.9);
      EXPECT_LT(seconds, 5);
    }
  }
}

// Gone: no such process, or only its exit status left for its parent.
bool Gone(pid_t pid) {
  std::string stat = ReadFile("/proc/" + std::to_string(pid) + "/stat");
  size_t nameEnd = stat.rfind(')');
  return stat.empty() || (nameEnd != std::string::npos && stat.substr(nameEnd + 2, 1) == "Z");
}

bool WaitUntil(const std::function<bool()>& done, int timeoutMs) {
  auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  while (!done()) {
    if (Clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

// Without a terminal the child leads a group of its own, which gets the
// signal; what outlives it gets SIGTERM, then SIGKILL; the caller stops
// once the child has ended.
TEST(SpawnAndWait, AStopSignalEndsTheChildsWholeGroupFirst) {
  struct Row {
    const char* name;
    const char* script;  // writes the pid of its background job to "job"
    int signalNumber;
    double atLeast, below;  // seconds from the signal to the caller's end
  } rows[] = {
      {"the child ends at once", "sleep 30 & echo $! > job; : > ready; wait", SIGTERM, 0, 1.5},
      {"its background job ignores SIGINT (a shell's rule) and gets SIGTERM",
       "sleep 30 & echo $! > job; : > ready; wait", SIGINT, 0, 1.5},
      {"the child and its job ignore the signal: SIGTERM, then SIGKILL",
       "trap '' TERM HUP INT; sleep 30 & echo $! > job; : > ready; while :; do sleep 1; done",
       SIGHUP, 3.5, 8},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    ScratchDir dir;
    std::string script = dir / "OUTSIDE";
    WriteExecutable(script, std::string("#!/bin/sh\ncd '") + dir.path + "'\n" + row.script + "\n");
    Child child;
    child.Start([&] {
      int startError = 0;
      SpawnAndWait(script, "", startError);
      _exit(30);  // never reached: the stop ends the caller
    });
    ASSERT_TRUE(WaitUntil([&] { return Exists(dir / "ready"); }, 10000));
    pid_t job = std::atoi(ReadFile(dir / "job").c_str());
    auto sent = Clock::now();
    kill(child.pid, row.signalNumber);
    int status = child.Wait();
    double seconds = std::chrono::duration<double>(Clock::now() - sent).count();
    EXPECT_TRUE(EndedBy(status, row.signalNumber)) << status;
    EXPECT_GE(seconds, row.atLeast);
    EXPECT_LT(seconds, row.below);
    ASSERT_GT(job, 0);
    EXPECT_TRUE(WaitUntil([&] { return Gone(job); }, 3000)) << "the background job still runs";
  }
}

TEST(SpawnAndWait, TheCallerStopsEvenWhenItsChildSendsTheSignal) {
  ScratchDir dir;
  std::string script = dir / "OUTSIDE";
  WriteExecutable(script, "#!/bin/sh\nkill -INT $PPID\nexit 4\n");
  Child child;
  child.Start([&] {
    int startError = 0;
    SpawnAndWait(script, "", startError);
    _exit(30);
  });
  EXPECT_TRUE(EndedBy(child.Wait(), SIGINT));
}

TEST(SpawnAndWait, ARunToldToStopStartsNoChild) {
  ScratchDir dir;
  std::string marker = dir / "STARTED";
  std::string script = dir / "OUTSIDE";
  WriteExecutable(script, "#!/bin/sh\n: > '" + marker + "'\n");
  Child child;
  child.Start([&] {
    kill(getpid(), SIGTERM);
    int startError = 0;
    SpawnAndWait(script, "", startError);
    _exit(30);
  });
  EXPECT_TRUE(EndedBy(child.Wait(), SIGTERM));
  EXPECT_FALSE(Exists(marker));
}

// With a terminal the child shares the caller's group: Ctrl-C reaches both
// from the terminal and is not sent again; a signal that a process sends
// the caller is passed on to the child.
TEST(SpawnAndWait, OnATerminalTheChildGetsEachSignalOnce) {
  struct Row {
    const char* name;
    bool fromTerminal;
    int signalNumber;
  } rows[] = {{"Ctrl-C typed", true, SIGINT}, {"SIGTERM sent", false, SIGTERM}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    ScratchDir dir;
    std::string script = dir / "OUTSIDE";
    WriteExecutable(script, std::string("#!/bin/sh\ncd '") + dir.path +
                                "'\nn=0\ntrap 'n=$((n+1)); echo $n > got' INT TERM\n"
                                ": > ready\nwhile [ ! -e go ]; do sleep 0.05; done\nexit 0\n");
    PtyRun run;
    pid_t caller = -1;
    run.Start([&](int report) {
      test::WriteAll(report, std::to_string(getpid()) + "\n");
      ConsoleStart(true);
      int startError = 0;
      SpawnAndWait(script, "", startError);
      _exit(30);
    });
    std::string line;
    char c;
    while (read(run.report, &c, 1) == 1 && c != '\n') line += c;
    caller = std::atoi(line.c_str());
    ASSERT_TRUE(WaitUntil([&] { return Exists(dir / "ready"); }, 10000));
    if (row.fromTerminal) {
      run.Type("\x03", 50);
    } else {
      kill(caller, row.signalNumber);
    }
    ASSERT_TRUE(WaitUntil([&] { return Exists(dir / "got"); }, 3000));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    quorin_test::WriteFile(dir / "go", "");
    int status = run.Finish();
    EXPECT_EQ(ReadFile(dir / "got"), "1\n");
    EXPECT_TRUE(EndedBy(status, row.signalNumber)) << status;
  }
}

// A child killed while it had the terminal in its alternate screen and
// keypad mode: both are switched off before the program draws again.
TEST(SpawnAndWait, TheTerminalLeavesAKilledChildsModes) {
  ScratchDir dir;
  std::string script = dir / "VIEWER";
  WriteExecutable(script, "#!/bin/sh\nprintf '\\033[?1049h\\033[?1h\\033=viewer'\nkill -KILL $$\n");
  PtyRun run;
  run.Start([&](int report) {
    ConsoleStart();
    int startError = 0;
    int result = SpawnAndWait(script, "", startError);
    test::WriteAll(report, std::to_string(result) + "\n");
    ConsoleFinish();
  });
  EXPECT_EQ(run.WaitReport(), std::to_string(SIGKILL << 8) + "\n");
  run.Finish();
  size_t child = run.screen.find("viewer");
  ASSERT_NE(child, std::string::npos) << run.screen;
  EXPECT_EQ(run.screen.find("\x1b[?1047l\x1b[?1l\x1b>", child), child + 6) << run.screen;
}

}  // namespace
}  // namespace platform
