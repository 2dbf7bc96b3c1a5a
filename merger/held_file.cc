// Files a node may write while the run takes them.
#include "held_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>
#include <string>
#include <vector>

#include "system.h"
#include "textfile.h"

namespace quorin {

namespace {

// The waiting loops add this per pause, so their limits count pauses, not time by the clock.
constexpr int kPollMs = 5;

void Sleep(int ms) {
  // tv_nsec has to stay below one second, so ms must be under 1000; 5 gives 5,000,000 ns. A signal
  // can cut the pause short, and the rest is not slept.
  timespec pause{0, static_cast<long>(ms) * 1000000L};
  nanosleep(&pause, nullptr);
}

}  // namespace

HeldFile::~HeldFile() {
  ReleaseHeldFile(*this);
}

platform::Writers HoldFile(HeldFile& file, std::string_view path) {
  ReleaseHeldFile(file);
  // A write lease another program holds answers at once.
  int fd = platform::OpenWithoutWaiting(path);
  if (fd < 0) return errno == EWOULDBLOCK ? platform::Writers::Some : platform::Writers::Unknown;
  return HoldOpenFile(file, fd);
}

platform::Writers HoldOpenFile(HeldFile& file, int fd) {
  ReleaseHeldFile(file);
  // Kept whatever the answer is, so CopyHeldFile can read the file even when no lease was given.
  file.fd = fd;
  platform::Writers answer = platform::TakeReadLease(file.lease, file.fd);
  file.leased = answer == platform::Writers::None;
  return answer;
}

bool WriterCame(const HeldFile& file) {
  // The kernel's word, not only the signal's flag: the signal of a writer
  // that came just now may not have arrived yet.
  return file.leased && !platform::LeaseIntact(file.lease);
}

bool WaitOutWriters(HeldFile& file, int waitMs) {
  if (!file.leased || platform::LeaseIntact(file.lease)) return true;
  platform::ReleaseReadLease(file.lease);
  file.leased = false;
  // The lease is asked for before the limit is checked, so waitMs 0 still gets one try. With 12
  // the tries come at 0, 5, 10 and 15, and the last one gives up.
  for (int waited = 0;; waited += kPollMs) {
    platform::Writers answer = platform::TakeReadLease(file.lease, file.fd);
    if (answer == platform::Writers::None) {
      file.leased = true;
      return true;
    }
    // The file system stopped answering: as without the check.
    if (answer == platform::Writers::Unknown) return true;
    if (waited >= waitMs) return false;
    Sleep(kPollMs);
  }
}

bool WaitUntilNoWriter(std::string_view path, int waitMs) {
  for (int waited = 0; platform::WritersOf(path) == platform::Writers::Some; waited += kPollMs) {
    if (waited >= waitMs) return false;
    Sleep(kPollMs);
  }
  return true;
}

bool CopyHeldFile(const HeldFile& file, std::string_view target) {
  const std::string path = platform::HostPath(target);
  int out = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (out < 0) return false;
  std::vector<char> buffer(kTextBufferSize);
  off_t offset = 0;
  bool copied = true;
  for (;;) {
    // Reading by offset starts at byte 0 and leaves the descriptor's own position alone.
    ssize_t got = pread(file.fd, buffer.data(), buffer.size(), offset);
    if (got < 0 && errno == EINTR) continue;
    if (got == 0) break;
    if (got < 0 || !WriteAll(out, buffer.data(), static_cast<size_t>(got))) {
      copied = false;
      break;
    }
    offset += got;
  }
  // close and unlink may overwrite errno, so the code of a failed read or write is kept here.
  int error = errno;
  // A late write error may show up only at close; it counts when nothing failed before.
  if (close(out) != 0 && copied) {
    copied = false;
    error = errno;
  }
  if (!copied) {
    unlink(path.c_str());
    errno = error;
  }
  return copied;
}

// Clearing both fields makes a second call do nothing, as when HoldFile releases and HoldOpenFile
// then releases again.
void ReleaseHeldFile(HeldFile& file) {
  if (file.leased) platform::ReleaseReadLease(file.lease);
  file.leased = false;
  if (file.fd >= 0) close(file.fd);
  file.fd = -1;
}

}  // namespace quorin
