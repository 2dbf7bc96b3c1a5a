#include "prune_run.h"

#include <cerrno>
#include <cstdio>
#include <string>

#include "console.h"
#include "frame.h"
#include "prune.h"
#include "system.h"
#include "textfile.h"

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

}  // namespace

void PruneLog(const PruneJob& job) {
  if (!FileExists(job.log)) {
    platform::ConsoleWriteLine(job.log + " wasn't found.");
    return;
  }
  platform::ConsoleWrite("Backing " + job.log + " ...");
  DeleteIfExists(job.backup);
  ShowCursor(true, job.cursorStart, job.cursorEnd);
  CopyFileOver(job.log, job.backup);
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

  const platform::FileIdentity identity = platform::IdentityOf(job.log);
  if (int error = platform::RenameFile(temporary, job.log)) StopRebuild(job, "replace", error);
  SetStopCleanup(nullptr, nullptr);
  if (identity.valid) platform::ApplyOwnerAndMode(job.log, identity);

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
