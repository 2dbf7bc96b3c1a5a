// The rebuild of a log from its backup, kept lines byte for byte.
#include "log_rebuild.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string>

#include "console.h"
#include "frame.h"
#include "parallel_scan.h"
#include "prune_chunk.h"
#include "side_copy.h"
#include "system.h"
#include "taken_blocks.h"

namespace quorin {

namespace {

constexpr unsigned kProgressEvery = 100;  // lines between progress texts

// The merge writes every kept line on the calling thread, about as fast as
// four threads sort them out: more do not pay (measured on a 200 MB log).
constexpr unsigned kPruneDefaultThreads = 4;

// With several threads a chunk's text waits for its merge, so the chunks are
// kept small (a bounded number of them wait at once, a few per thread).
constexpr uint64_t kPruneChunkBytes = 1u << 20;

// With several threads a run of kept lines longer than this is copied from
// the backup by the kernel in the merge, not through the chunk: text that a
// worker writes and the merging thread reads for the rebuild's write moves
// between the cores' caches, which cost the threads a third more CPU than
// one thread (measured on a 200 MB log). One thread keeps every run in its
// chunk: its text is still in the core's cache when written, cheaper than
// the kernel's copy.
constexpr uint64_t kFileRunBytes = 16u << 10;

// Writes a run of kept lines (with their line ends); a long one goes past
// the buffer, straight to the file.
void WriteKeptText(const PruneJob& job, TextWriter& rebuilt, std::string_view text) {
  if (rebuilt.filled + text.size() > rebuilt.buffer.size()) {
    if (!FlushTextWriter(rebuilt)) StopRebuild(job, "rebuild", errno);
    if (text.size() >= rebuilt.buffer.size()) {
      if (!WriteAll(rebuilt.fd, text.data(), text.size())) StopRebuild(job, "rebuild", errno);
      WroteBehind(rebuilt, text.size());
      return;
    }
  }
  WriteText(rebuilt, text);
}

// Writes the source's bytes from offset on into the rebuild, in the kernel
// (copy_file_range); where it cannot copy them, or fails, they are read and
// written here, which tells a read error from a write error.
void CopyKeptBytes(const PruneJob& job, const TextReader& source, TextWriter& rebuilt,
                   uint64_t offset, uint64_t size) {
  const int backup = source.fd;
  if (!FlushTextWriter(rebuilt)) StopRebuild(job, "rebuild", errno);
  off_t at = static_cast<off_t>(offset);
  while (size > 0) {
    const ssize_t copied = copy_file_range(backup, &at, rebuilt.fd, nullptr, size, 0);
    if (copied <= 0) break;
    size -= static_cast<uint64_t>(copied);
    WroteBehind(rebuilt, static_cast<size_t>(copied));
  }
  while (size > 0) {
    const size_t piece = static_cast<size_t>(std::min<uint64_t>(size, rebuilt.buffer.size()));
    const ssize_t got = ReadFullyAt(backup, rebuilt.buffer.data(), piece, at);
    if (got < 0) SourceErrorStop(job, "reading", source.path, errno);
    if (static_cast<size_t>(got) < piece) ChangedWhileCopiedStop(job);
    if (!WriteAll(rebuilt.fd, rebuilt.buffer.data(), piece)) StopRebuild(job, "rebuild", errno);
    WroteBehind(rebuilt, piece);
    at += got;
    size -= piece;
  }
}

}  // namespace

void WriteProgress(int column, int row, const PruneCounts& counts) {
  platform::ConsoleGotoXY(column, row);
  platform::ConsoleWriteLine("Saved: " + std::to_string(counts.saved) +
                             "  Purged: " + std::to_string(counts.purged));
}

void OpenRebuild(PruneJob& job, TextWriter& rebuilt, uint64_t logBytes) {
  if (!OpenTextWriter(rebuilt, job.rebuild, WriteMode::Create)) StopRebuild(job, "rebuild", errno);
  rebuilt.writeBehind = true;  // synced before it replaces the log
  SetRebuildCleanup(job);
  TakeBlocksAhead(rebuilt.fd, 0, logBytes);
}

void FinishRebuild(const PruneJob& job, TextWriter& rebuilt) {
  struct stat written;
  if (!FlushTextWriter(rebuilt) || fstat(rebuilt.fd, &written) != 0 ||
      !GiveUpBlocksPast(rebuilt.fd, static_cast<uint64_t>(written.st_size)) ||
      !SyncTextWriter(rebuilt) || !TryCloseTextWriter(rebuilt)) {
    StopRebuild(job, "rebuild", errno);
  }
}

void StopRebuild(const PruneJob& job, std::string_view what, int error) {
  SettleSideCopy(job);
  FatalStop({"", Text("I can't ") + Text(what) + " " + job.log + ": " + platform::ErrorText(error),
             job.log + " is unchanged; its backup is " + job.backup + "."});
}

PruneCounts RebuildLog(const PruneJob& job, WatchedLog& watched, TextReader& backup,
                       TextWriter& rebuilt, int column, int row) {
  struct stat info;
  if (fstat(backup.fd, &info) != 0) SourceErrorStop(job, "reading", backup.path, errno);
  const ScanSettings settings = ScanSettingsFromEnvironment();
  ScanPlan plan = PlanScan(settings, static_cast<uint64_t>(info.st_size),
                           std::min(UsableCores(), kPruneDefaultThreads));
  CapChunkBytes(plan, settings, kPruneChunkBytes);
  const uint64_t fileRunBytes = plan.threads > 1 ? kFileRunBytes : 0;
  // Room for a chunk's lines at once (its short runs, as many as usual).
  const size_t reserve = static_cast<size_t>(
      std::min<uint64_t>(plan.chunkBytes, fileRunBytes > 0 ? fileRunBytes : kPruneChunkBytes));
  PruneMerge merge;
  merge.window.limit = job.window;
  ScanRawLines<PruneChunk>(
      backup, plan, 0,
      [&job, reserve, fileRunBytes](PruneChunk& chunk, std::string_view line) {
        if (chunk.lines == 0) chunk.fileRunBytes = fileRunBytes;
        AddChunkLine(chunk, job.window, line, reserve);
      },
      [&](PruneChunk& chunk) {
        StopIfWriterCame(job, watched);
        StopIfSideCopyFailed(job);
        MergePruneChunk(
            merge, chunk, kProgressEvery,
            [&](std::string_view text) { WriteKeptText(job, rebuilt, text); },
            [&](uint64_t offset, uint64_t size) {
              CopyKeptBytes(job, backup, rebuilt, offset, size);
            },
            [&](const PruneCounts& shown) {
              if (job.sideCopy == nullptr) WriteProgress(column, row, shown);
            });
      },
      [](uint64_t) {});
  return merge.counts;
}

}  // namespace quorin
