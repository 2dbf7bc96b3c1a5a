#include "prune_run.h"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "console.h"
#include "frame.h"
#include "host_names.h"
#include "input_file.h"
#include "parallel_scan.h"
#include "prune.h"
#include "prune_chunk.h"
#include "system.h"
#include "textfile.h"
#include "writers.h"

namespace quorin {

namespace {

constexpr unsigned kProgressEvery = 100;  // lines between progress texts

void WriteProgress(int column, int row, const PruneCounts& counts) {
  platform::ConsoleGotoXY(column, row);
  platform::ConsoleWriteLine("Saved: " + std::to_string(counts.saved) +
                             "  Purged: " + std::to_string(counts.purged));
}

// Set as the stop cleanup while the rebuild is open: whatever stops the
// program (a write, a read of the backup, the rename) removes it. The
// rebuilt log is written under job.rebuild first and put in the log's place
// when it is complete, so a failed run never leaves a shortened log behind.
void DeleteRebuild(void* temporary) {
  platform::DeleteFile(*static_cast<const std::string*>(temporary));
}

[[noreturn]] void StopRebuild(const PruneJob& job, std::string_view what, int error) {
  FatalStop({"", Text("I can't ") + Text(what) + " " + job.log + ": " + platform::ErrorText(error),
             job.log + " is unchanged; its backup is " + job.backup + "."});
}

// Writes a run of kept lines (with their line ends); a long one goes past
// the buffer, straight to the file.
void WriteKeptText(const PruneJob& job, TextWriter& rebuilt, std::string_view text) {
  if (rebuilt.filled + text.size() > rebuilt.buffer.size()) {
    if (!FlushTextWriter(rebuilt)) StopRebuild(job, "rebuild", errno);
    if (text.size() >= rebuilt.buffer.size()) {
      if (!WriteAll(rebuilt.fd, text.data(), text.size())) StopRebuild(job, "rebuild", errno);
      return;
    }
  }
  WriteText(rebuilt, text);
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

// Takes the lease on the log, opened by OpenLogs, before anything of it
// changes.
void WatchLog(PruneJob& job, WatchedLog& watched) {
  watched.fd = job.fd;
  job.fd = -1;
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
  if (stat(job.file.c_str(), &now) != 0 || now.st_dev != was.st_dev || now.st_ino != was.st_ino ||
      now.st_size != was.st_size || now.st_mtim.tv_sec != was.st_mtim.tv_sec ||
      now.st_mtim.tv_nsec != was.st_mtim.tv_nsec) {
    BusyFileStop(job.log, kChangedWhileCopied);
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
  int log = open(job.file.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
  if (log < 0) IoErrorStop("opening", job.log, errno);
  std::vector<char> buffer(kTextBufferSize);
  for (;;) {
    ssize_t got = pread(old, buffer.data(), buffer.size(), from);
    if (got < 0) {
      if (errno == EINTR) continue;
      IoErrorStop("reading", job.rebuild, errno);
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
  const std::string& oldName = job.rebuild;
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
      if (stat(oldName.c_str(), &named) == 0 && named.st_dev == old.st_dev &&
          named.st_ino == old.st_ino) {
        platform::DeleteFile(oldName);
      }
      removed = true;
      if (platform::WriterCame(watched.lease)) continue;
    }
    break;
  }
}

// Reads exactly size bytes at offset into out; false at a read error.
bool ReadAt(int fd, off_t offset, size_t size, std::string& out) {
  out.resize(size);
  size_t done = 0;
  while (done < size) {
    ssize_t got = pread(fd, out.data() + done, size - done, offset + static_cast<off_t>(done));
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return false;
    done += static_cast<size_t>(got);
  }
  return true;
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

// How much of the late lines already stands at the log's end: the longest
// start of them, ending at a line end or where they end, that the log ends
// with. Late lines of more than a few MB are taken as not begun.
size_t LateLinesTakenIn(const PruneJob& job, const std::string& late) {
  constexpr size_t kSearched = 4u << 20;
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
  for (size_t k = tailSize; k > 0; --k) {
    const bool lineEnd = k == late.size() || late[k - 1] == '\r' || late[k - 1] == '\n';
    if (lineEnd && tail.compare(tailSize - k, k, late, 0, k) == 0) return k;
  }
  return 0;
}

// A run that ended after the exchange while it waited for a late writer
// (killed, or the machine went down) leaves the old log under the rebuild's
// name: the backup's bytes, then the lines nodes added after the copy, some
// of which may already stand at the log's end. The rest goes onto the log
// before this run does anything, since its rebuild would take that name. A
// rebuild cut short is never taken for the old log: it does not begin with
// all of the backup's bytes and go on past them.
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
  const size_t taken = LateLinesTakenIn(job, late);
  AppendLateBytes(job, old, backupInfo.st_size + static_cast<off_t>(taken));
  close(old);
  platform::DeleteFile(oldName);
}

// Puts the rebuild in the log's place. With a lease the names are exchanged
// and late lines taken in; without one the rebuild is renamed over the log.
void ReplaceLog(const PruneJob& job, WatchedLog& watched) {
  const std::string& temporary = job.rebuild;
  // The rebuild takes the log's owner and mode before it takes its name, so
  // no node ever meets the log with ours.
  const platform::FileIdentity identity = platform::IdentityOf(job.file);
  if (identity.valid) platform::ApplyOwnerAndMode(temporary, identity);
  if (!watched.leased) {
    if (int error = platform::RenameFile(temporary, job.file)) StopRebuild(job, "replace", error);
    SetStopCleanup(nullptr, nullptr);
  } else {
    if (renameat2(AT_FDCWD, temporary.c_str(), AT_FDCWD, job.file.c_str(), RENAME_EXCHANGE) != 0) {
      // A file system that cannot exchange names: the rebuild is renamed
      // over the log, as where the check has no answer.
      if (errno != EINVAL) StopRebuild(job, "replace", errno);
      if (int error = platform::RenameFile(temporary, job.file)) StopRebuild(job, "replace", error);
      watched.leased = false;
    }
    // The rebuild's name now holds the old log: no stop may delete it.
    SetStopCleanup(nullptr, nullptr);
  }
  if (watched.leased) TakeInLateLines(job, watched);
  platform::ReleaseReadLease(watched.lease);
  close(watched.fd);
  watched.fd = -1;
}

// The old backup's storage is freed when its last descriptor is closed,
// which for a big log takes about as long as the copy: the copy hands it
// back open, and it is closed on a thread of its own during the rebuild
// (asynchronous signals blocked there, so a lease break still reaches this
// thread), joined when the log is done. Only where its disk has room for
// the rebuild without it, so that a full disk stops the run exactly as when
// the space was freed first.
struct ClosingInBackground {
  std::thread thread;
  ClosingInBackground(int fd, uint64_t logBytes) {
    if (fd < 0) return;
    constexpr uint64_t kWorthAThread = 8u << 20, kHeadroom = 64u << 20;
    struct stat old;
    struct statvfs disk;
    if (fstat(fd, &old) != 0 || static_cast<uint64_t>(old.st_size) < kWorthAThread ||
        fstatvfs(fd, &disk) != 0 ||
        static_cast<uint64_t>(disk.f_bavail) * disk.f_frsize < logBytes + kHeadroom) {
      close(fd);
      return;
    }
    sigset_t all, previous;
    sigfillset(&all);
    pthread_sigmask(SIG_BLOCK, &all, &previous);
    try {
      thread = std::thread([fd] {
        platform::BlockLeaseSignal();  // already blocked with the rest; the platform's rule
        close(fd);
      });
    } catch (const std::system_error&) {
      close(fd);
    }
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
  }
  ~ClosingInBackground() {
    if (thread.joinable()) thread.join();
  }
  ClosingInBackground(const ClosingInBackground&) = delete;
  ClosingInBackground& operator=(const ClosingInBackground&) = delete;
};

// The merge writes every kept line on the calling thread, about as fast as
// four threads sort them out: more do not pay (measured on a 200 MB log).
constexpr unsigned kPruneDefaultThreads = 4;

// With several threads a chunk's text waits for its merge, so the chunks are
// kept small (a bounded number of them wait at once, a few per thread).
constexpr uint64_t kPruneChunkBytes = 1u << 20;

// Reads the backup, raw lines in chunks (on one thread, or on several merged
// here in file order), and writes the kept lines into the rebuild. A writer
// that comes to the log meanwhile stops the run at the next merge.
PruneCounts RebuildLog(const PruneJob& job, WatchedLog& watched, TextReader& backup,
                       TextWriter& rebuilt, int column, int row) {
  struct stat info;
  if (fstat(backup.fd, &info) != 0) IoErrorStop("reading", job.backup, errno);
  const ScanSettings settings = ScanSettingsFromEnvironment();
  ScanPlan plan = PlanScan(settings, static_cast<uint64_t>(info.st_size),
                           std::min(UsableCores(), kPruneDefaultThreads));
  CapChunkBytes(plan, settings, kPruneChunkBytes);
  // Room for a chunk's lines at once.
  const size_t reserve = static_cast<size_t>(std::min<uint64_t>(plan.chunkBytes, kPruneChunkBytes));
  PruneMerge merge;
  merge.window.limit = job.window;
  ScanRawLines<PruneChunk>(
      backup, plan, 0,
      [&job, reserve](PruneChunk& chunk, std::string_view line) {
        AddChunkLine(chunk, job.window, line, reserve);
      },
      [&](PruneChunk& chunk) {
        StopIfWriterCame(job, watched);
        MergePruneChunk(
            merge, chunk, kProgressEvery,
            [&](std::string_view text) { WriteKeptText(job, rebuilt, text); },
            [&](const PruneCounts& shown) { WriteProgress(column, row, shown); });
      },
      [](uint64_t) {});
  return merge.counts;
}

// A temporary's name as the messages give it: as the host writes the file's
// name when that is the file itself, the temporary's path beside a link's
// target.
std::string TemporaryShown(std::string_view name, const std::string& file,
                           const std::string& temporary) {
  return file == platform::HostPath(name) ? ReplacementName(name) : temporary;
}

}  // namespace

void OpenLogs(std::vector<PruneJob>& jobs) {
  for (PruneJob& job : jobs) {
    if (!FileExists(job.log)) continue;
    InputFile input = OpenInputFile(job.log);
    // Another program's lease: it has the log for its writing.
    if (input.state == InputState::Unreadable && input.error == EWOULDBLOCK) {
      BusyFileStop(job.log);
    }
    if (input.state != InputState::Open) InputFileStop(job.log, input, "MOSSGARD");
    job.present = true;
    job.fd = input.fd;
    job.file = ReplacedFile(job.log);
    job.rebuild = ReplacementName(job.file);
    // The log is rebuilt from its backup, so the backup must be a file that
    // gives back what was copied into it: a device or a FIFO there would
    // give nothing or something else. (A directory is the copy's busy stop.)
    struct stat backup;
    if (stat(ReplacedFile(job.backup).c_str(), &backup) == 0 && !S_ISREG(backup.st_mode) &&
        !S_ISDIR(backup.st_mode)) {
      InputFile notRegular;
      notRegular.state = InputState::NotRegular;
      notRegular.type = backup.st_mode & S_IFMT;
      InputFileStop(job.backup, notRegular, "MOSSGARD");
    }
  }
  std::vector<RunFile> names;
  int group = 0;
  for (const PruneJob& job : jobs) {
    if (!job.present) continue;
    names.push_back({job.log, job.log, group});
    names.push_back({job.rebuild, TemporaryShown(job.log, job.file, job.rebuild), group});
    ++group;
    const std::string copy = CopyTemporary(job.backup);
    names.push_back({job.backup, job.backup, group});
    names.push_back({copy, TemporaryShown(job.backup, ReplacedFile(job.backup), copy), group});
    ++group;
  }
  RefuseNameClashes(names);
}

void PruneLog(PruneJob& job) {
  if (!job.present) {
    platform::ConsoleWriteLine(job.log + " wasn't found.");
    return;
  }
  platform::ConsoleWrite("Backing " + job.log + " ...");
  TakeInLeftOverLog(job);
  // Decided before anything changes: a log held open for writing stops the
  // run here, and a backup held so stops the copy before it begins. The old
  // backup is replaced only by the complete copy.
  WatchedLog watched;
  WatchLog(job, watched);
  ShowCursor(true, job.cursorStart, job.cursorEnd);
  int oldBackup = -1;
  CopyFileOver(watched.fd, watched.lease, job.log, job.backup, &oldBackup);
  ShowCursor(false, job.cursorStart, job.cursorEnd);
  const ClosingInBackground freeing(oldBackup, static_cast<uint64_t>(watched.copied.st_size));

  TextReader backup;
  OpenTextReaderOrStop(backup, job.backup);
  // The rebuild reads exactly what was copied; a log that changed during a
  // copy without a lease is the same stop as one that changed later.
  struct stat copy;
  if (fstat(backup.fd, &copy) != 0) IoErrorStop("reading", job.backup, errno);
  if (!S_ISREG(copy.st_mode) || copy.st_size != watched.copied.st_size) {
    BusyFileStop(job.log, kChangedWhileCopied);
  }
  TextWriter rebuilt;
  if (!OpenTextWriter(rebuilt, job.rebuild, WriteMode::Create)) StopRebuild(job, "rebuild", errno);
  SetStopCleanup(DeleteRebuild, &job.rebuild);

  platform::ConsoleWrite(" done.  ");
  const int column = platform::ConsoleWhereX(), row = platform::ConsoleWhereY();

  const PruneCounts counts = RebuildLog(job, watched, backup, rebuilt, column, row);
  CloseTextReader(backup);
  if (!TryCloseTextWriter(rebuilt)) StopRebuild(job, "rebuild", errno);

  CheckBeforeReplacing(job, watched);
  ReplaceLog(job, watched);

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
