// The backup copy beside the rebuild: begun and ended on the main thread,
// its bytes copied on a worker that only records how the copy ended.
#include "side_copy.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <system_error>

#include "parallel_scan.h"
#include "read_ahead_copy.h"
#include "system.h"
#include "textfile.h"
#include "worker_thread.h"

namespace quorin {

namespace {

void DeleteRebuild(void* context) {
  platform::DeleteFile(static_cast<PruneJob*>(context)->rebuild);
}

void DeleteCopy(void* context) {
  unlink(static_cast<SideCopy*>(context)->copy.temporary.c_str());
}

void DeleteCopyAndRebuild(void* context) {
  auto& job = *static_cast<PruneJob*>(context);
  DeleteCopy(job.sideCopy);
  DeleteRebuild(&job);
}

// Room for the copy and the rebuild at once, each as large as the log
// (the blocks of both are taken ahead for the whole log), beside the old
// backup, which stays until the copy takes its place: on one disk twice
// the log, on two disks the log on each. A disk that cannot be asked has
// no room.
bool RoomForCopyAndRebuild(const WatchedLog& watched, const std::string& backupFile) {
  const uint64_t logBytes = static_cast<uint64_t>(watched.copied.st_size);
  const std::string directory = platform::HostDirectoryOf(backupFile);
  struct statvfs logDisk, backupDisk;
  struct stat where;
  if (fstatvfs(watched.file.fd, &logDisk) != 0 || statvfs(directory.c_str(), &backupDisk) != 0 ||
      stat(directory.c_str(), &where) != 0) {
    return false;
  }
  if (where.st_dev == watched.copied.st_dev) return DiskHasRoom(logDisk, 2 * logBytes);
  return DiskHasRoom(logDisk, logBytes) && DiskHasRoom(backupDisk, logBytes);
}

bool CopyBesideWanted(const PruneJob& job, const WatchedLog& watched) {
  if (job.keepBackup || !watched.file.leased || UsableCores() < 2 ||
      static_cast<uint64_t>(watched.copied.st_size) < kReadAheadCopyBytes) {
    return false;
  }
  // A device or a pipe is written into, a directory is the copy's stop:
  // those go as always.
  const std::string backupFile = ReplacedFile(job.backup);
  struct stat backup;
  if (stat(backupFile.c_str(), &backup) == 0 ? !S_ISREG(backup.st_mode) : errno != ENOENT) {
    return false;
  }
  return RoomForCopyAndRebuild(watched, backupFile);
}

void Join(SideCopy& side) {
  if (side.thread.joinable()) side.thread.join();
  side.settled = true;
}

}  // namespace

bool DiskHasRoom(const struct statvfs& disk, uint64_t bytes) {
  return static_cast<uint64_t>(disk.f_bavail) * disk.f_frsize >= bytes + kDiskHeadroom;
}

SideCopy::~SideCopy() {
  if (thread.joinable()) thread.join();
}

void CopyBackup(PruneJob& job, WatchedLog& watched, SideCopy& side, int* oldBackup) {
  if (!CopyBesideWanted(job, watched)) {
    CopyFileOver(watched.file, job.log, job.backup, oldBackup);
    return;
  }
  if (oldBackup) *oldBackup = -1;
  BeginCopyOver(watched.file, job.log, job.backup, side.copy);
  side.log = &watched.file;
  // Its sync no longer runs during the rebuild: the bytes go out as written.
  side.copy.writeBehind = true;
  SetStopCleanup(DeleteCopy, &side);
  try {
    side.thread = platform::StartWorkerThread([&side] {
      CopyOverBytes(side.copy);
      side.ended.store(true, std::memory_order_release);
    });
  } catch (const std::system_error&) {
    SetStopCleanup(nullptr, nullptr);
    CopyOverBytes(side.copy);
    EndCopyOver(watched.file, side.copy, oldBackup);
    return;
  }
  job.sideCopy = &side;
}

void StopIfSideCopyFailed(const PruneJob& job) {
  SideCopy* side = job.sideCopy;
  if (side == nullptr || side->settled || !side->ended.load(std::memory_order_acquire)) return;
  if (side->copy.end == CopyEnd::Complete) return;
  Join(*side);
  EndCopyOver(*side->log, side->copy);
}

void SettleSideCopy(const PruneJob& job) {
  SideCopy* side = job.sideCopy;
  if (side == nullptr || side->settled) return;
  Join(*side);
  if (side->copy.end != CopyEnd::Complete) EndCopyOver(*side->log, side->copy);
  DropCopyOver(side->copy);
}

void SourceErrorStop(const PruneJob& job, std::string_view operation, std::string_view path,
                     int error) {
  SettleSideCopy(job);
  IoErrorStop(operation, path, error);
}

void ChangedWhileCopiedStop(const PruneJob& job) {
  SettleSideCopy(job);
  BusyFileStop(job.log, kChangedWhileCopied);
}

void FinishSideCopy(PruneJob& job, int* oldBackup) {
  SideCopy* side = job.sideCopy;
  if (side == nullptr) return;
  Join(*side);
  EndCopyOver(*side->log, side->copy, oldBackup);
  job.sideCopy = nullptr;
  SetRebuildCleanup(job);
}

void SetRebuildCleanup(PruneJob& job) {
  if (job.sideCopy != nullptr) {
    SetStopCleanup(DeleteCopyAndRebuild, &job);
  } else {
    SetStopCleanup(DeleteRebuild, &job);
  }
}

}  // namespace quorin
