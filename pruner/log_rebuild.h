// The rebuild of a log from its backup: every line of the backup read as it
// stands, the kept ones written byte for byte into the rebuild beside the
// log, with the progress on the console. The rebuild is written under
// job.rebuild and put in the log's place only when complete, so a failed run
// never leaves a shortened log behind.
#pragma once

#include <cstdint>
#include <string_view>

#include "prune_chunk.h"
#include "prune_run.h"
#include "textfile.h"
#include "watched_log.h"

namespace quorin {

// The progress text, "Saved: n  Purged: m", at column and row.
void WriteProgress(int column, int row, const PruneCounts& counts);

// Opens the rebuild and sets it as the stop cleanup (with the copy beside
// it, if one runs): whatever stops the run from then on (a write, a read of
// the backup, the rename) removes it. The
// blocks for logBytes, all the rebuild can hold, are taken first.
void OpenRebuild(PruneJob& job, TextWriter& rebuilt, uint64_t logBytes);
// Writes the rebuild out, gives up the blocks taken past its end, and syncs
// and closes it; a failure is the rebuild's stop.
void FinishRebuild(const PruneJob& job, TextWriter& rebuilt);

// The stop for a rebuild that cannot be written or put in place: "I can't
// <what> <log>: <error>", the log unchanged, and where its backup is. A
// copy beside the rebuild that failed is the stop instead.
[[noreturn]] void StopRebuild(const PruneJob& job, std::string_view what, int error);

// Reads the backup (or the log, where its backup is kept or copied beside
// the rebuild), raw lines in chunks (on one thread, or on several merged in
// file order), and writes the kept lines into the rebuild. A writer that
// comes to the log meanwhile, or a copy beside the rebuild that failed,
// stops the run at the next merge. The progress is shown at column and row,
// not while the backup is copied beside the rebuild: the screen then shows
// the copy as it did while the copy came first.
PruneCounts RebuildLog(const PruneJob& job, WatchedLog& watched, TextReader& backup,
                       TextWriter& rebuilt, int column, int row);

}  // namespace quorin
