// The rebuild of a log from its backup, kept lines byte for byte.
#include "log_rebuild.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <string>

#include "console.h"
#include "frame.h"
#include "parallel_scan.h"
#include "prune_chunk.h"
#include "system.h"

namespace quorin {

namespace {

constexpr unsigned kProgressEvery = 100;  // lines between progress texts

// The merge writes every kept line on the calling thread, about as fast as
// four threads sort them out: more do not pay (measured on a 200 MB log).
constexpr unsigned kPruneDefaultThreads = 4;

// With several threads a chunk's text waits for its merge, so the chunks are
// kept small (a bounded number of them wait at once, a few per thread).
constexpr uint64_t kPruneChunkBytes = 1u << 20;

void DeleteRebuild(void* temporary) {
  platform::DeleteFile(*static_cast<const std::string*>(temporary));
}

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

}  // namespace

void WriteProgress(int column, int row, const PruneCounts& counts) {
  platform::ConsoleGotoXY(column, row);
  platform::ConsoleWriteLine("Saved: " + std::to_string(counts.saved) +
                             "  Purged: " + std::to_string(counts.purged));
}

void OpenRebuild(PruneJob& job, TextWriter& rebuilt) {
  if (!OpenTextWriter(rebuilt, job.rebuild, WriteMode::Create)) StopRebuild(job, "rebuild", errno);
  rebuilt.writeBehind = true;  // synced before it replaces the log
  SetStopCleanup(DeleteRebuild, &job.rebuild);
}

void StopRebuild(const PruneJob& job, std::string_view what, int error) {
  FatalStop({"", Text("I can't ") + Text(what) + " " + job.log + ": " + platform::ErrorText(error),
             job.log + " is unchanged; its backup is " + job.backup + "."});
}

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

}  // namespace quorin
