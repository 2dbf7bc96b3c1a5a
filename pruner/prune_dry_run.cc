/*
 * Passes each present log through the rebuild's line verdicts, counting kept lines and collecting
 * removed ones, then reports the backup, the counts and the removed lines.
 */
#include "prune_dry_run.h"

#include <unistd.h>

#include <cstdint>
#include <string>

#include "dry_run.h"
#include "prune.h"
#include "textfile.h"

namespace quorin {

namespace {

// The line without its own end, as it stands in the log.
std::string_view WithoutLineEnd(std::string_view line) {
  // "a\r\n" and "a\r" both give "a", but "a\n" stays whole: a \n ends a line only after a \r.
  if (!line.empty() && line.back() == '\n' && line.size() >= 2 && line[line.size() - 2] == '\r') {
    line.remove_suffix(2);
  } else if (!line.empty() && line.back() == '\r') {
    line.remove_suffix(1);
  }
  return line;
}

void ForetellLog(PruneJob& job) {
  TextReader log;
  OpenTextReaderOn(log, job.fd, job.log);
  job.fd = -1;  // the reader's now
  AgeWindow window;
  window.limit = job.window;
  uint64_t kept = 0;
  // Held back because their number is printed before the first of them.
  std::vector<std::string> removed;
  ForEachRawLineBefore(log, UINT64_MAX, [&](std::string_view line) {
    // The window carries the stamps on, so each line must pass here once, in file order.
    if (RemoveLine(window, VerdictView(line))) {
      removed.emplace_back(WithoutLineEnd(line));
    } else {
      ++kept;
    }
  });
  CloseTextReader(log);
  // ReadPruneJournal sets this, so it has to run first.
  if (job.keepBackup) {
    DryRunLine("would keep " + job.backup + ", the backup of an interrupted run");
  } else {
    DryRunLine("would back up " + job.log + " to " + job.backup);
  }
  DryRunLine("would keep " + std::to_string(kept) + " lines of " + job.log + " and remove " +
             std::to_string(removed.size()));
  for (const std::string& line : removed) DryRunRemoved(line);
}

}  // namespace

void ForetellPrune(std::vector<PruneJob>& jobs) {
  for (PruneJob& job : jobs) {
    if (!job.present) {
      DryRunLine(job.log + " wasn't found.");
      continue;
    }
    ForetellLog(job);
  }
}

}  // namespace quorin
