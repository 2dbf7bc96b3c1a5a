// An old log left under the rebuild's name by an interrupted run, taken in.
#include "left_over_log.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string>

#include "frame.h"
#include "system.h"
#include "textfile.h"
#include "watched_log.h"
#include "writers.h"

namespace quorin {

namespace {

// Late lines of more than this are taken as not begun: the log's end is not
// searched for them.
constexpr size_t kSearched = 4u << 20;

// Reads exactly size bytes at offset into out; false at a read error or a
// file that ends before.
bool ReadAt(int fd, off_t offset, size_t size, std::string& out) {
  out.resize(size);
  return ReadFullyAt(fd, out.data(), size, offset) == static_cast<ssize_t>(size);
}

// True when the file at fd begins with the whole of the file at other.
bool BeginsWith(int fd, int other, off_t otherSize, const PruneJob& job, const std::string& name) {
  constexpr size_t kBlock = 1u << 16;
  std::string mine, theirs;
  for (off_t at = 0; at < otherSize; at += kBlock) {
    const size_t size = static_cast<size_t>(std::min<off_t>(kBlock, otherSize - at));
    if (!ReadAt(fd, at, size, mine)) IoErrorStop("reading", name, errno);
    if (!ReadAt(other, at, size, theirs)) IoErrorStop("reading", job.backup, errno);
    if (mine != theirs) return false;
  }
  return true;
}

// LateLinesTakenIn on the log as it stands.
size_t LateLinesInLog(const PruneJob& job, const std::string& late) {
  if (late.size() > kSearched) return 0;
  int log = open(job.file.c_str(), O_RDONLY | O_CLOEXEC);
  if (log < 0) IoErrorStop("opening", job.log, errno);
  struct stat info;
  if (fstat(log, &info) != 0) IoErrorStop("reading", job.log, errno);
  const size_t tailSize = static_cast<size_t>(std::min<off_t>(info.st_size, late.size()));
  std::string tail;
  if (!ReadAt(log, info.st_size - static_cast<off_t>(tailSize), tailSize, tail)) {
    IoErrorStop("reading", job.log, errno);
  }
  close(log);
  return LateLinesTakenIn(tail, late);
}

}  // namespace

size_t LateLinesTakenIn(std::string_view logTail, std::string_view late) {
  const size_t tailSize = std::min(logTail.size(), late.size());
  logTail = logTail.substr(logTail.size() - tailSize);
  for (size_t k = tailSize; k > 0; --k) {
    const bool lineEnd = k == late.size() || late[k - 1] == '\r' || late[k - 1] == '\n';
    if (lineEnd && logTail.compare(tailSize - k, k, late, 0, k) == 0) return k;
  }
  return 0;
}

void TakeInLeftOverLog(const PruneJob& job) {
  const std::string& oldName = job.rebuild;
  int old = open(oldName.c_str(), O_RDONLY | O_CLOEXEC);
  if (old < 0) return;
  int backup = open(platform::HostPath(job.backup).c_str(), O_RDONLY | O_CLOEXEC);
  struct stat oldInfo, backupInfo;
  const bool leftOver = backup >= 0 && fstat(old, &oldInfo) == 0 &&
                        fstat(backup, &backupInfo) == 0 && S_ISREG(oldInfo.st_mode) &&
                        S_ISREG(backupInfo.st_mode) && oldInfo.st_size > backupInfo.st_size &&
                        BeginsWith(old, backup, backupInfo.st_size, job, oldName);
  if (backup >= 0) close(backup);
  if (!leftOver) {
    close(old);
    return;
  }
  // A node that still writes into the old log would add lines after these.
  if (platform::WritersOf(oldName) == platform::Writers::Some) BusyFileStop(oldName);
  std::string late;
  if (!ReadAt(old, backupInfo.st_size, static_cast<size_t>(oldInfo.st_size - backupInfo.st_size),
              late)) {
    IoErrorStop("reading", oldName, errno);
  }
  const size_t taken = LateLinesInLog(job, late);
  AppendLateBytes(job, old, backupInfo.st_size + static_cast<off_t>(taken));
  close(old);
  platform::DeleteFile(oldName);
}

}  // namespace quorin
