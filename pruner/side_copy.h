// The backup copied on a thread of its own while the log is rebuilt from
// itself, under its lease the whole time: writes into one file wait for each
// other (the file's lock), writes into two files run at once, so the copy
// and the rebuild take about as long as the longer of them. What the user,
// a node or the next run sees stays as when the copy came first: the old
// backup is replaced only by the complete copy, after the rebuild and before
// the log; a stop before then leaves the old backup whole and neither
// temporary; and where the copy fails, its error is the stop, whatever the
// rebuild did meanwhile.
#pragma once

#include <sys/statvfs.h>

#include <atomic>
#include <cstdint>
#include <string_view>
#include <thread>

#include "frame.h"
#include "prune_run.h"
#include "watched_log.h"

namespace quorin {

// What a disk keeps free beyond the bytes a step is known to need, before
// that step is let run in the background of another.
constexpr uint64_t kDiskHeadroom = 64u << 20;
// Whether the disk has bytes plus that headroom free.
bool DiskHasRoom(const struct statvfs& disk, uint64_t bytes);

struct SideCopy {
  CopyOver copy;
  platform::LeasedFile* log = nullptr;  // the watched log, the copy's source
  std::thread thread;
  std::atomic<bool> ended{false};  // the thread has left copy as it ended
  bool settled = false;            // joined, and its end dealt with
  SideCopy() = default;
  ~SideCopy();
  SideCopy(const SideCopy&) = delete;
  SideCopy& operator=(const SideCopy&) = delete;
};

// Backs the log up as CopyFileOver does, with its stops, and hands the old
// backup back as it does. Only where the log is leased, the backup a regular
// file or absent, the log of kReadAheadCopyBytes or more, more than one core
// usable, and the disks have room for the copy and the rebuild at once with
// the old backup standing: the copy is begun, its bytes copied on a thread
// of their own, and job.sideCopy is set; the rebuild then reads the log.
void CopyBackup(PruneJob& job, WatchedLog& watched, SideCopy& side, int* oldBackup);

// Asked at every merge of the rebuild: a copy beside it that ended without
// completing is the run's stop now (the busy stop of a writer, a signal's
// stop, an I/O stop).
void StopIfSideCopyFailed(const PruneJob& job);

// The first step of every stop of the rebuild while a copy runs beside it:
// waits for the copy to end; one that did not complete is the stop instead,
// as when the copy came first; a complete one is removed, the old backup
// staying whole. Nothing when no copy runs beside the rebuild.
void SettleSideCopy(const PruneJob& job);

// The I/O stop of the rebuild's source, and the stop for a log that changed
// while it was copied, each with the copy beside the rebuild settled first.
[[noreturn]] void SourceErrorStop(const PruneJob& job, std::string_view operation,
                                  std::string_view path, int error);
[[noreturn]] void ChangedWhileCopiedStop(const PruneJob& job);

// After the rebuild: waits for the copy; one that did not complete is its
// stop, a complete one takes the backup's place (oldBackup as CopyFileOver
// gives it). The stop cleanup is then the rebuild's alone, and
// job.sideCopy is cleared.
void FinishSideCopy(PruneJob& job, int* oldBackup);

// The stop cleanup while the rebuild is open: its temporary, and the copy's
// while a copy runs beside it.
void SetRebuildCleanup(PruneJob& job);

}  // namespace quorin
