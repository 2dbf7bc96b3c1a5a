// The run of MOSSGARD over its logs, in the order of its steps: every log
// opened and checked and the names compared before anything changes; then
// for each log what an interrupted run left taken in, the log leased, backed
// up, rebuilt from the backup (or from itself while the backup is copied
// beside it) and put in its place.
#include "prune_run.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "console.h"
#include "frame.h"
#include "host_names.h"
#include "input_file.h"
#include "left_over_log.h"
#include "log_rebuild.h"
#include "prune_journal.h"
#include "side_copy.h"
#include "system.h"
#include "textfile.h"
#include "watched_log.h"
#include "worker_thread.h"

namespace quorin {

namespace {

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
    constexpr uint64_t kWorthAThread = 8u << 20;
    struct stat old;
    struct statvfs disk;
    if (fstat(fd, &old) != 0 || static_cast<uint64_t>(old.st_size) < kWorthAThread ||
        fstatvfs(fd, &disk) != 0 || !DiskHasRoom(disk, logBytes)) {
      close(fd);
      return;
    }
    try {
      thread = platform::StartWorkerThread([fd] { close(fd); });
    } catch (const std::system_error&) {
      close(fd);
    }
  }
  ~ClosingInBackground() {
    if (thread.joinable()) thread.join();
  }
  ClosingInBackground(const ClosingInBackground&) = delete;
  ClosingInBackground& operator=(const ClosingInBackground&) = delete;
};

// The backup's bytes are brought onto the disk on a thread of its own while
// the log is rebuilt, and waited for before the log is replaced, so that a
// power loss after the replacement leaves the whole backup the journal names.
struct SyncingInBackground {
  // Shared with the thread, which is let go rather than joined: a run that
  // stops meanwhile exits without waiting for it.
  struct State {
    int fd = -1;
    int error = 0;
    std::atomic<bool> done{false};
  };
  std::shared_ptr<State> state = std::make_shared<State>();
  explicit SyncingInBackground(std::string_view path) {
    state->fd =
        open(platform::HostPath(path).c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (state->fd < 0) {
      state->error = errno;
      state->done = true;
      return;
    }
    try {
      platform::StartWorkerThread([shared = state] { Sync(*shared); }).detach();
    } catch (const std::system_error&) {
      Sync(*state);
    }
  }
  static void Sync(State& shared) {
    shared.error = fdatasync(shared.fd) == 0 ? 0 : errno;
    shared.done.store(true, std::memory_order_release);
    shared.done.notify_all();
  }
  // 0, or the error number of the failed sync.
  int Wait() {
    state->done.wait(false, std::memory_order_acquire);
    return state->error;
  }
  ~SyncingInBackground() {
    Wait();
    if (state->fd >= 0) close(state->fd);
  }
  SyncingInBackground(const SyncingInBackground&) = delete;
  SyncingInBackground& operator=(const SyncingInBackground&) = delete;
};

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

void PruneLog(PruneJob& job, PruneJournal& journal) {
  if (!job.present) {
    platform::ConsoleWriteLine(job.log + " wasn't found.");
    return;
  }
  platform::ConsoleWrite((job.keepBackup ? "Pruning " : "Backing ") + job.log + " ...");
  TakeInLeftOverLog(job);
  // Decided before anything changes: a log held open for writing stops the
  // run here, and a backup held so stops the copy before it begins. The old
  // backup is replaced only by the complete copy.
  WatchedLog watched;
  WatchLog(job, watched);
  int oldBackup = -1;
  SideCopy side;
  if (!job.keepBackup) {
    ShowCursor(true, job.cursorStart, job.cursorEnd);
    CopyBackup(job, watched, side, &oldBackup);
    if (job.sideCopy == nullptr) ShowCursor(false, job.cursorStart, job.cursorEnd);
  }
  // Once the copy has taken the backup's place.
  std::optional<ClosingInBackground> freeing;
  std::optional<SyncingInBackground> backupSync;
  auto backedUp = [&] {
    freeing.emplace(oldBackup, static_cast<uint64_t>(watched.copied.st_size));
    if (!job.keepBackup) backupSync.emplace(job.backup);
  };
  if (job.sideCopy == nullptr) backedUp();

  // A kept backup holds the log before the interrupted run pruned it, and a
  // copy beside the rebuild is still being written: in both cases the
  // rebuild reads the log itself, still under its lease.
  const Text& source = job.keepBackup || job.sideCopy != nullptr ? job.log : job.backup;
  TextReader backup;
  if (!OpenTextReader(backup, source)) SourceErrorStop(job, "opening", source, errno);
  // The rebuild reads exactly what was copied; a log that changed during a
  // copy without a lease is the same stop as one that changed later.
  struct stat copy;
  if (fstat(backup.fd, &copy) != 0) SourceErrorStop(job, "reading", source, errno);
  // Read by its name, the log must be the very file under the lease.
  const bool readsTheLog = &source == &job.log;
  if (!S_ISREG(copy.st_mode) || copy.st_size != watched.copied.st_size ||
      (readsTheLog &&
       (copy.st_dev != watched.copied.st_dev || copy.st_ino != watched.copied.st_ino))) {
    ChangedWhileCopiedStop(job);
  }
  TextWriter rebuilt;
  OpenRebuild(job, rebuilt, static_cast<uint64_t>(copy.st_size));

  // " done." follows the backup's copy, and the progress follows it.
  int column = 0, row = 0;
  auto showDone = [&] {
    platform::ConsoleWrite(" done.  ");
    column = platform::ConsoleWhereX();
    row = platform::ConsoleWhereY();
  };
  if (job.sideCopy == nullptr) showDone();

  const PruneCounts counts = RebuildLog(job, watched, backup, rebuilt, column, row);
  CloseTextReader(backup);
  if (job.sideCopy != nullptr) {
    FinishSideCopy(job, &oldBackup);
    ShowCursor(false, job.cursorStart, job.cursorEnd);
    backedUp();
    showDone();
  }
  // The backup and the rebuild are on the disk before the log is replaced,
  // so a power loss after it leaves the whole files the journal names (the
  // rebuild's write-out began as it was written).
  if (int error = backupSync ? backupSync->Wait() : 0) IoErrorStop("writing", job.backup, error);
  FinishRebuild(job, rebuilt);

  CheckBeforeReplacing(job, watched);
  // Recorded before the replacement, so that a stop in the rebuild leaves
  // no journal, and the next run can tell a replaced log by its file.
  if (!job.keepBackup) RecordBackedUp(journal, job, watched.file.fd);
  ReplaceLog(job, watched);
  RecordPruned(journal, job);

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
