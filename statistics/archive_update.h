// A run's calls into the archive: CALLERS read once by the parallel scan to
// find the segments of calls (archive_calls.h) the archive does not hold as
// they stand, then, only when there are any, read again to compare and add
// their calls one by one, all in the run's one transaction.
#pragma once

#include "keldrova_run.h"

namespace quorin {

// Opens the archive named by --archive and takes its lock, before anything
// else of the run is written (see OpenArchive); nothing without the option.
void OpenRunArchive(KeldrovaRun& run);

// Adds the calls of CALLERS to the archive and commits; then reads the
// trends for the web files. Nothing without --archive.
void ArchiveCallerLog(KeldrovaRun& run);

// Two lines under the closing summary: what the run added to the archive,
// and the period of a report from it.
void DrawArchiveSummary(const KeldrovaRun& run);

// True when the report is of a period of the archive instead of CALLERS.
inline bool PeriodReport(const KeldrovaRun& run) {
  return run.archive.options.Wanted() && run.archive.options.Period();
}

}  // namespace quorin
