#include "run_lock.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

#include "file_holders.h"
#include "host_fixture.h"

extern char** environ;

namespace {

using quorin_test::Exists;
using quorin_test::ScratchDir;
using quorin_test::WriteFile;

// Whether another process holds the lock on the file at path now.
bool Locked(const std::string& path) {
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  bool locked = flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
  close(fd);
  return locked;
}

// A child process that takes the lock in dir, then, with `sleeper`, starts
// "sleep" as a run starts an outside program, tells the test (the pipe) and
// waits to be killed; without, it ends at once through exit.
struct Locker {
  pid_t pid = -1;
  pid_t sleeper = -1;
  Locker(const std::string& dir, bool wait, bool startSleeper) {
    int report[2];
    EXPECT_EQ(pipe(report), 0);
    pid = fork();
    if (pid == 0) {
      close(report[0]);
      if (chdir(dir.c_str()) != 0) _exit(126);
      quorin::TakeRunLock("tester");
      pid_t child = -1;
      if (startSleeper) {
        char sleep[] = "sleep", seconds[] = "30";
        char* argv[] = {sleep, seconds, nullptr};
        if (posix_spawnp(&child, "sleep", nullptr, nullptr, argv, environ) != 0) _exit(125);
      }
      if (write(report[1], &child, sizeof child) != sizeof child) _exit(124);
      if (!wait) std::exit(0);
      for (;;) pause();
    }
    close(report[1]);
    EXPECT_EQ(read(report[0], &sleeper, sizeof sleeper), static_cast<ssize_t>(sizeof sleeper));
    close(report[0]);
  }
  int Kill() {
    kill(pid, SIGKILL);
    int status = 0;
    waitpid(pid, &status, 0);
    return status;
  }
  int Wait() {
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
};

TEST(RunLock, HeldWhileTheRunLastsAndItsFileGoesAtItsEnd) {
  ScratchDir dir;
  WriteFile(dir / "KARDUN.CFG", "0\r\n");
  const std::string lock = dir / quorin::RunLockName("tester");
  EXPECT_EQ(quorin::RunLockName("tester"), "TESTER.LCK");

  Locker ending(dir.path, false, false);
  EXPECT_EQ(ending.Wait(), 0);
  EXPECT_FALSE(Exists(lock));

  // Killed: the kernel gives the lock up; the empty file stays.
  Locker killed(dir.path, true, false);
  EXPECT_TRUE(Locked(lock));
  killed.Kill();
  EXPECT_FALSE(Locked(lock));
  EXPECT_TRUE(Exists(lock));

  // The next run takes the file that was left, and removes it at its end.
  Locker next(dir.path, false, false);
  EXPECT_EQ(next.Wait(), 0);
  EXPECT_FALSE(Exists(lock));
}

// An outside program that the run started holds the host with it, even
// when the run itself is killed.
TEST(RunLock, AnOutsideProgramKeepsTheLockOfAKilledRun) {
  ScratchDir dir;
  WriteFile(dir / "KARDUN.CFG", "0\r\n");
  const std::string lock = dir / quorin::RunLockName("tester");
  Locker run(dir.path, true, true);
  ASSERT_GT(run.sleeper, 0);
  run.Kill();
  EXPECT_TRUE(Locked(lock));
  kill(run.sleeper, SIGKILL);
  // The sleeper is the killed run's child, reaped by whoever adopts it.
  EXPECT_TRUE(quorin_test::WaitUntil([&] { return !Locked(lock); }, 10000));
}

// A file of the host that happens to have the lock's name is never removed.
TEST(RunLock, AFileWithContentIsNotRemoved) {
  ScratchDir dir;
  WriteFile(dir / "KARDUN.CFG", "0\r\n");
  WriteFile(dir / "TESTER.LCK", "the host's own\r\n");
  Locker run(dir.path, false, false);
  EXPECT_EQ(run.Wait(), 0);
  EXPECT_EQ(quorin_test::ReadFile(dir / "TESTER.LCK"), "the host's own\r\n");
}

}  // namespace
