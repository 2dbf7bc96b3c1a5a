#include "prune_run.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "console.h"
#include "frame.h"
#include "prune.h"
#include "system.h"
#include "textfile.h"
#include "writers.h"

namespace quorin {

namespace {

struct Counts {
  uint64_t lines = 0, saved = 0, purged = 0;
};

void WriteProgress(int column, int row, const Counts& counts) {
  platform::ConsoleGotoXY(column, row);
  platform::ConsoleWriteLine("Saved: " + std::to_string(counts.saved) +
                             "  Purged: " + std::to_string(counts.purged));
}

// The rebuilt log is written here first and renamed over the log when it is
// complete, so a failed run never leaves a shortened log behind.
Text RebuildName(std::string_view log) {
  return Text(log) + ".$$$";
}

// Set as the stop cleanup while the rebuild is open: whatever stops the
// program (a write, a read of the backup, the rename) removes it.
void DeleteRebuild(void* temporary) {
  platform::DeleteFile(*static_cast<const Text*>(temporary));
}

[[noreturn]] void StopRebuild(const PruneJob& job, std::string_view what, int error) {
  FatalStop({"", Text("I can't ") + Text(what) + " " + job.log + ": " + platform::ErrorText(error),
             job.log + " is unchanged; its backup is " + job.backup + "."});
}

// Writes a kept line. The buffer is written out here, before it would
// overflow, so a full disk gives the same stop wherever the rebuild meets it
// rather than the writer's own I/O stop.
void WriteKeptLine(const PruneJob& job, TextWriter& rebuilt, std::string_view line) {
  if (rebuilt.filled + line.size() + 2 > rebuilt.buffer.size() && !FlushTextWriter(rebuilt)) {
    StopRebuild(job, "rebuild", errno);
  }
  WriteTextLine(rebuilt, line);
}

// Nodes append to their logs while MOSSGARD runs, and a line a node writes
// must never be lost. Linux refuses nothing a node does, so the log is
// watched through a read lease on the one descriptor it is read through (a
// second descriptor of ours would count as a writer): the lease is refused
// while a node has the log open for writing, and a node that opens it for
// writing later waits in its open while the handler tells us. So:
// - a writer before the copy, or one that comes before the replacement, is
//   the busy stop naming the log: the rebuild is dropped and the log, which
//   nothing has touched, gets the node's lines as soon as we are gone;
// - the replacement is an exchange of the two names (RENAME_EXCHANGE), so the
//   old log stays whole under the rebuild's name. An opener looks the name up
//   before it meets the lease, so a node may have got the old file just as
//   the names changed: it is waited for until no one has the old file open
//   for writing, and whatever it appended goes onto the new log before the
//   old file's name goes;
// - the lease is never held long after a break (the kernel revokes one not
//   given up within lease-break-time): every break is answered at once by a
//   stop or by giving the lease up to wait.
// At every moment the log, or the backup together with the rebuild (or, after
// the exchange, the old file), holds every line. Where the answer is unknown
// (a network file system, another user's log) there is no lease and the log
// is replaced by a rename as it always was; the check that the log is still
// the file that was copied holds either way.
struct WatchedLog {
  int fd = -1;
  platform::ReadLease lease;
  bool leased = false;
  struct stat copied {};  // the log as it was copied
};

// Opens the log and takes its lease before anything changes.
void WatchLog(const PruneJob& job, WatchedLog& watched) {
  watched.fd = open(platform::HostPath(job.log).c_str(), O_RDONLY | O_CLOEXEC);
  if (watched.fd < 0) IoErrorStop("opening", job.log, errno);
  platform::Writers writers = platform::TakeReadLease(watched.lease, watched.fd);
  if (writers == platform::Writers::Some) BusyFileStop(job.log);
  watched.leased = writers == platform::Writers::None;
  if (fstat(watched.fd, &watched.copied) != 0) IoErrorStop("reading", job.log, errno);
}

// A node opened the log for writing: give it up at once, drop the rebuild
// (the stop cleanup) and stop; the node then writes into the untouched log.
void StopIfWriterCame(const PruneJob& job, WatchedLog& watched) {
  if (!platform::WriterCame(watched.lease)) return;
  platform::ReleaseReadLease(watched.lease);
  BusyFileStop(job.log);
}

// The last look before the names change: no break pending, the lease not
// revoked, and the log still the very file that was copied (same file, size
// and modification time), which a node on a file system without leases may
// have changed.
void CheckBeforeReplacing(const PruneJob& job, WatchedLog& watched) {
  StopIfWriterCame(job, watched);
  if (watched.leased && !platform::LeaseIntact(watched.lease)) {
    platform::ReleaseReadLease(watched.lease);
    BusyFileStop(job.log);
  }
  struct stat now;
  const struct stat& was = watched.copied;
  if (stat(platform::HostPath(job.log).c_str(), &now) != 0 || now.st_dev != was.st_dev ||
      now.st_ino != was.st_ino || now.st_size != was.st_size ||
      now.st_mtim.tv_sec != was.st_mtim.tv_sec || now.st_mtim.tv_nsec != was.st_mtim.tv_nsec) {
    BusyFileStop(job.log);
  }
}

// How long the old file is watched after the exchange for an opener that
// looked its name up just before: the lookup and the open follow each other
// at once unless the opener is kept off the processor.
constexpr auto kLateOpenerGrace = std::chrono::milliseconds(20);

// Returns when the lease on the old file is held again and no opener came for
// the grace period; until then every writer is let go on and waited for.
void WaitUntilNoWriter(WatchedLog& watched) {
  for (;;) {
    if (!platform::WriterCame(watched.lease) && platform::LeaseIntact(watched.lease)) {
      auto end = std::chrono::steady_clock::now() + kLateOpenerGrace;
      while (!platform::WriterCame(watched.lease) && std::chrono::steady_clock::now() < end) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
      if (!platform::WriterCame(watched.lease)) return;
    }
    platform::ReleaseReadLease(watched.lease);
    platform::Writers writers;
    while ((writers = platform::TakeReadLease(watched.lease, watched.fd)) ==
           platform::Writers::Some) {
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    if (writers == platform::Writers::Unknown) return;  // no lease to wait with
  }
}

// Appends the old file's bytes from `from` to its end onto the new log; gives
// the new end.
off_t AppendLateBytes(const PruneJob& job, int old, off_t from) {
  int log = open(platform::HostPath(job.log).c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
  if (log < 0) IoErrorStop("opening", job.log, errno);
  std::vector<char> buffer(kTextBufferSize);
  for (;;) {
    ssize_t got = pread(old, buffer.data(), buffer.size(), from);
    if (got < 0) {
      if (errno == EINTR) continue;
      IoErrorStop("reading", RebuildName(job.log), errno);
    }
    if (got == 0) break;
    if (!WriteAll(log, buffer.data(), static_cast<size_t>(got))) {
      IoErrorStop("writing", job.log, errno);
    }
    from += got;
  }
  if (close(log) != 0) IoErrorStop("closing", job.log, errno);
  return from;
}

// After the exchange the old log lies under the rebuild's name: the lines
// that nodes appended to it meanwhile go onto the new log, then it goes.
void TakeInLateLines(const PruneJob& job, WatchedLog& watched) {
  const Text oldName = RebuildName(job.log);
  off_t merged = watched.copied.st_size;
  bool removed = false;
  for (;;) {
    WaitUntilNoWriter(watched);
    struct stat old;
    if (fstat(watched.fd, &old) == 0 && old.st_size > merged) {
      merged = AppendLateBytes(job, watched.fd, merged);
    }
    if (platform::WriterCame(watched.lease)) continue;
    if (!removed) {
      // Only the old file itself, should anyone have put another there.
      struct stat named;
      if (stat(platform::HostPath(oldName).c_str(), &named) == 0 && named.st_dev == old.st_dev &&
          named.st_ino == old.st_ino) {
        platform::DeleteFile(oldName);
      }
      removed = true;
      if (platform::WriterCame(watched.lease)) continue;
    }
    break;
  }
}

// Puts the rebuild in the log's place. With a lease the names are exchanged
// and late lines taken in; without one the rebuild is renamed over the log.
void ReplaceLog(const PruneJob& job, WatchedLog& watched, const Text& temporary) {
  const platform::FileIdentity identity = platform::IdentityOf(job.log);
  if (!watched.leased) {
    if (int error = platform::RenameFile(temporary, job.log)) StopRebuild(job, "replace", error);
    SetStopCleanup(nullptr, nullptr);
  } else {
    if (renameat2(AT_FDCWD, platform::HostPath(temporary).c_str(), AT_FDCWD,
                  platform::HostPath(job.log).c_str(), RENAME_EXCHANGE) != 0) {
      StopRebuild(job, "replace", errno);
    }
    // The rebuild's name now holds the old log: no stop may delete it.
    SetStopCleanup(nullptr, nullptr);
  }
  if (identity.valid) platform::ApplyOwnerAndMode(job.log, identity);
  if (watched.leased) TakeInLateLines(job, watched);
  platform::ReleaseReadLease(watched.lease);
  close(watched.fd);
  watched.fd = -1;
}

}  // namespace

void PruneLog(const PruneJob& job) {
  if (!FileExists(job.log)) {
    platform::ConsoleWriteLine(job.log + " wasn't found.");
    return;
  }
  platform::ConsoleWrite("Backing " + job.log + " ...");
  // Decided before anything changes: a log held open for writing stops the
  // run here, and a backup held so is left by the delete and stops the copy.
  WatchedLog watched;
  WatchLog(job, watched);
  DeleteIfExists(job.backup);
  ShowCursor(true, job.cursorStart, job.cursorEnd);
  CopyFileOver(watched.fd, watched.lease, job.log, job.backup);
  ShowCursor(false, job.cursorStart, job.cursorEnd);

  TextReader backup;
  OpenTextReaderOrStop(backup, job.backup);
  Text temporary = RebuildName(job.log);
  TextWriter rebuilt;
  if (!OpenTextWriter(rebuilt, temporary, WriteMode::Create)) StopRebuild(job, "rebuild", errno);
  SetStopCleanup(DeleteRebuild, &temporary);

  platform::ConsoleWrite(" done.  ");
  const int column = platform::ConsoleWhereX(), row = platform::ConsoleWhereY();

  AgeWindow window;
  window.limit = job.window;
  Counts counts;
  std::string_view line;
  while (ReadTextLineView(backup, line)) {
    StopIfWriterCame(job, watched);
    ++counts.lines;
    if (RemoveLine(window, line)) {
      ++counts.purged;
    } else {
      ++counts.saved;
      WriteKeptLine(job, rebuilt, line);
    }
    if (counts.lines % 100 == 0) WriteProgress(column, row, counts);
  }
  CloseTextReader(backup);
  if (!TryCloseTextWriter(rebuilt)) StopRebuild(job, "rebuild", errno);

  CheckBeforeReplacing(job, watched);
  ReplaceLog(job, watched, temporary);

  WriteProgress(column, row, counts);
  platform::ConsoleNewLine();
  platform::ConsoleWriteLine(std::to_string(counts.purged) + " lines were deleted.");
  platform::ConsoleNewLine();
  char seconds[32];
  std::snprintf(seconds, sizeof seconds, "%.2f", SecondsSince(job.startTime));
  platform::ConsoleWriteLine("MOSSGARD processed " + std::to_string(counts.lines) + " lines in " +
                             seconds + " seconds.");
}

}  // namespace quorin
