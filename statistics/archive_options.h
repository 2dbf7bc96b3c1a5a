// KELDROVA's archive options: --archive FILE adds the calls of CALLERS to
// the archive; --from DATE and --to DATE (yyyy-mm-dd, either may be left
// out) make the report of the archive's calls of that period instead of
// CALLERS.
#pragma once

#include <string>

#include "archive.h"
#include "archive_trends.h"

namespace quorin {

struct ArchiveOptions {
  std::string name;  // as typed; empty without --archive
  // The period, yyyy-mm-dd; empty for an open end. A period report when
  // either is given.
  std::string from, to;
  bool Wanted() const { return !name.empty(); }
  bool Period() const { return !from.empty() || !to.empty(); }
};

// What a run does with its archive.
struct ArchiveRun {
  ArchiveOptions options;
  Archive archive;
  int64_t callsAdded = 0, callsChanged = 0, calls = 0;
  ArchiveTrends trends;
};

// A date as the options take it: "yyyy-mm-dd", a valid date; the same text
// back, or "" when it is not one.
std::string IsoDateArgument(std::string_view text);

// Takes the options as typed. --from or --to without --archive, a date that
// is not yyyy-mm-dd, a period that ends before it begins, or "-" as the
// archive is a usage error: the message on standard error, exit code 1,
// before anything is touched. Help, version and the other usage errors are
// left to the frame.
void TakeArchiveOptions(ArchiveOptions& options, int argc, char** argv);

}  // namespace quorin
