// The run lock of a program in its host directory.
#include "run_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <thread>

#include "dry_run.h"
#include "frame.h"
#include "settings.h"
#include "system.h"
#include "text.h"

namespace quorin {

namespace {

constexpr auto kRetryPause = std::chrono::milliseconds(20);

// The lock this process holds: the descriptor (never closed before the end,
// so the lock lasts as long as the run) and the file's path.
int lockFd = -1;
std::string lockPath;

bool SameInode(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// At the end of the process the lock file goes, while it is still the one
// locked: a run that waits for it then finds the name gone and makes a new
// one, so no two runs ever lock two different files of the name. Only an
// empty one: a file of the host that happens to have the name stays.
void RemoveLockFile() {
  if (lockFd < 0) return;
  struct stat locked, named;
  if (fstat(lockFd, &locked) == 0 && stat(lockPath.c_str(), &named) == 0 &&
      SameInode(locked, named) && locked.st_size == 0) {
    unlink(lockPath.c_str());
  }
  close(lockFd);
  lockFd = -1;
}

[[noreturn]] void BusyStop(std::string_view program) {
  const Text name = UpperCase(program);
  FatalStopAt(12,
              {name + " is already running in this directory!",
               "Wait until it has ended and try it again."},
              kRunBusyExitCode);
}

}  // namespace

std::string RunLockName(std::string_view program) {
  return UpperCase(program) + ".LCK";
}

void TakeRunLock(std::string_view program) {
  RequireFile(kSettingsFileName, program);
  // A dry run creates nothing, not even the lock's file, and may read while
  // a real run works.
  if (lockFd >= 0 || InDryRun()) return;
  const std::string name = RunLockName(program);
  const std::string path = platform::HostPath(name);
  const auto deadline =
      std::chrono::steady_clock::now() + std::chrono::milliseconds(kRunLockWaitMs);
  for (;;) {
    // Not closed at exec: the outside programs hold the lock with the run.
    int fd = platform::OpenCreatingHostFile(path, O_RDWR | O_NOCTTY);
    if (fd < 0 && errno == EROFS) return;
    if (fd < 0) IoErrorStop("creating", name, errno);
    for (;;) {
      if (flock(fd, LOCK_EX | LOCK_NB) == 0) break;
      if (errno == EINTR) continue;
      if (errno != EWOULDBLOCK) {
        int error = errno;
        close(fd);
        IoErrorStop("locking", name, error);
      }
      if (std::chrono::steady_clock::now() >= deadline) {
        close(fd);
        BusyStop(program);
      }
      std::this_thread::sleep_for(kRetryPause);
    }
    // The run before may have removed the file just before it ended: the
    // lock is only good on the file that still has the name.
    struct stat locked, named;
    if (fstat(fd, &locked) == 0 && stat(path.c_str(), &named) == 0 && SameInode(locked, named)) {
      lockFd = fd;
      lockPath = path;
      std::atexit(RemoveLockFile);
      return;
    }
    close(fd);
  }
}

}  // namespace quorin
