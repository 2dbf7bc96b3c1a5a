// Files a node may write while a program reads them, held under a lease.
#include "leased_file.h"

#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <thread>

namespace platform {

namespace {

constexpr auto kPoll = std::chrono::milliseconds(2);

// Polls until answered is true or limitMs milliseconds have passed (never
// with kNoLimit); true when answered.
template <typename Answered>
bool PollUntil(int limitMs, Answered answered) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs);
  for (;;) {
    if (answered()) return true;
    if (limitMs != kNoLimit && std::chrono::steady_clock::now() >= end) return false;
    std::this_thread::sleep_for(kPoll);
  }
}

}  // namespace

LeasedFile::~LeasedFile() {
  CloseLeasedFile(*this);
}

Writers OpenLeasedFile(LeasedFile& file, std::string_view path) {
  CloseLeasedFile(file);
  int fd = OpenWithoutWaiting(path);
  // A write lease another program holds answers at once: it has the file
  // for its writing.
  if (fd < 0) return errno == EWOULDBLOCK ? Writers::Some : Writers::Unknown;
  return LeaseOpenFile(file, fd);
}

Writers LeaseOpenFile(LeasedFile& file, int fd) {
  CloseLeasedFile(file);
  file.fd = fd;
  Writers answer = TakeReadLease(file.lease, file.fd);
  file.leased = answer == Writers::None;
  return answer;
}

bool LeaseBroken(const LeasedFile& file) {
  return file.leased && !LeaseIntact(file.lease);
}

bool WaitWhileWriterHolds(LeasedFile& file, int limitMs) {
  if (!LeaseBroken(file)) return true;
  ReleaseLease(file);
  return PollUntil(limitMs, [&file] {
    Writers answer = TakeReadLease(file.lease, file.fd);
    file.leased = answer == Writers::None;
    // Unknown: the file system stopped answering; as without the check.
    return answer != Writers::Some;
  });
}

void ReleaseLease(LeasedFile& file) {
  if (file.leased) ReleaseReadLease(file.lease);
  file.leased = false;
}

int ReleaseDescriptor(LeasedFile& file) {
  ReleaseLease(file);
  int fd = file.fd;
  file.fd = -1;
  return fd;
}

void CloseLeasedFile(LeasedFile& file) {
  int fd = ReleaseDescriptor(file);
  if (fd >= 0) close(fd);
}

bool WaitForNoWriter(std::string_view path, int limitMs) {
  return PollUntil(limitMs, [path] { return WritersOf(path) != Writers::Some; });
}

}  // namespace platform
