// The log under its lease from the copy to the replacement, and the lines
// that nodes append to the old file after the names are exchanged.
#include "watched_log.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "frame.h"
#include "log_rebuild.h"
#include "side_copy.h"
#include "system.h"
#include "textfile.h"

namespace quorin {

namespace {

// How long the old file is watched after the exchange for an opener that
// looked its name up just before: the lookup and the open follow each other
// at once unless the opener is kept off the processor.
constexpr auto kLateOpenerGrace = std::chrono::milliseconds(20);

// Returns when the lease on the old file is held again and no opener came for
// the grace period; until then every writer is let go on and waited for.
// Returns too when the lease cannot be taken again: there is nothing left to
// wait with.
void WaitOutLateOpeners(WatchedLog& watched) {
  platform::LeasedFile& old = watched.file;
  for (;;) {
    if (!platform::LeaseBroken(old)) {
      auto end = std::chrono::steady_clock::now() + kLateOpenerGrace;
      while (!platform::WriterCame(old.lease) && std::chrono::steady_clock::now() < end) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
      if (!platform::WriterCame(old.lease)) return;
    }
    platform::WaitWhileWriterHolds(old, platform::kNoLimit);
    if (!old.leased) return;
  }
}

// After the exchange the old log lies under the rebuild's name: the lines
// that nodes appended to it meanwhile go onto the new log, then it goes.
void TakeInLateLines(const PruneJob& job, WatchedLog& watched) {
  const std::string& oldName = job.rebuild;
  off_t merged = watched.copied.st_size;
  bool removed = false;
  for (;;) {
    WaitOutLateOpeners(watched);
    struct stat old;
    if (fstat(watched.file.fd, &old) == 0 && old.st_size > merged) {
      merged = AppendLateBytes(job, watched.file.fd, merged);
    }
    if (platform::WriterCame(watched.file.lease)) continue;
    if (!removed) {
      // Only the old file itself, should anyone have put another there.
      struct stat named;
      if (stat(oldName.c_str(), &named) == 0 && named.st_dev == old.st_dev &&
          named.st_ino == old.st_ino) {
        platform::DeleteFile(oldName);
      }
      removed = true;
      if (platform::WriterCame(watched.file.lease)) continue;
    }
    break;
  }
}

}  // namespace

void WatchLog(PruneJob& job, WatchedLog& watched) {
  const int fd = job.fd;
  job.fd = -1;
  if (platform::LeaseOpenFile(watched.file, fd) == platform::Writers::Some) {
    BusyFileStop(job.log);
  }
  if (fstat(watched.file.fd, &watched.copied) != 0) IoErrorStop("reading", job.log, errno);
}

void StopIfWriterCame(const PruneJob& job, WatchedLog& watched) {
  if (!platform::WriterCame(watched.file.lease)) return;
  // A copy beside the rebuild sees the break too and ends; one that failed
  // before is the stop.
  SettleSideCopy(job);
  platform::ReleaseLease(watched.file);
  BusyFileStop(job.log);
}

void CheckBeforeReplacing(const PruneJob& job, WatchedLog& watched) {
  StopIfWriterCame(job, watched);
  if (platform::LeaseBroken(watched.file)) {
    platform::ReleaseLease(watched.file);
    BusyFileStop(job.log);
  }
  struct stat now;
  const struct stat& was = watched.copied;
  if (stat(job.file.c_str(), &now) != 0 || now.st_dev != was.st_dev || now.st_ino != was.st_ino ||
      now.st_size != was.st_size || now.st_mtim.tv_sec != was.st_mtim.tv_sec ||
      now.st_mtim.tv_nsec != was.st_mtim.tv_nsec) {
    BusyFileStop(job.log, kChangedWhileCopied);
  }
}

off_t AppendLateBytes(const PruneJob& job, int old, off_t from) {
  int log = open(job.file.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
  if (log < 0) IoErrorStop("opening", job.log, errno);
  std::vector<char> buffer(kTextBufferSize);
  for (;;) {
    ssize_t got = ReadFullyAt(old, buffer.data(), buffer.size(), from);
    if (got < 0) IoErrorStop("reading", job.rebuild, errno);
    if (got == 0) break;
    if (!WriteAll(log, buffer.data(), static_cast<size_t>(got))) {
      IoErrorStop("writing", job.log, errno);
    }
    from += got;
  }
  if (close(log) != 0) IoErrorStop("closing", job.log, errno);
  return from;
}

void ReplaceLog(const PruneJob& job, WatchedLog& watched) {
  const std::string& temporary = job.rebuild;
  // The rebuild takes the log's owner and mode before it takes its name, so
  // no node ever meets the log with ours.
  const platform::FileIdentity identity = platform::IdentityOf(job.file);
  if (identity.valid) platform::ApplyOwnerAndMode(temporary, identity);
  if (!watched.file.leased) {
    if (int error = platform::RenameFile(temporary, job.file)) StopRebuild(job, "replace", error);
    SetStopCleanup(nullptr, nullptr);
  } else {
    if (renameat2(AT_FDCWD, temporary.c_str(), AT_FDCWD, job.file.c_str(), RENAME_EXCHANGE) != 0) {
      // A file system that cannot exchange names: the rebuild is renamed
      // over the log, as where the check has no answer.
      if (errno != EINVAL) StopRebuild(job, "replace", errno);
      if (int error = platform::RenameFile(temporary, job.file)) StopRebuild(job, "replace", error);
      platform::ReleaseLease(watched.file);
    }
    // The rebuild's name now holds the old log: no stop may delete it.
    SetStopCleanup(nullptr, nullptr);
  }
  if (watched.file.leased) TakeInLateLines(job, watched);
  platform::CloseLeasedFile(watched.file);
}

}  // namespace quorin
