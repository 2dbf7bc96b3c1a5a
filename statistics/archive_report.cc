/*
 * Reads a period's calls from the archive row by row and passes their lines to a function, which
 * for the report counts them and feeds the tallies.
 */
#include "archive_report.h"

#include "archive.h"
#include "archive_calls.h"
#include "console.h"
#include "frame.h"
#include "tallies.h"

namespace quorin {

void ForEachPeriodLine(Archive& archive, std::string_view from, std::string_view to,
                       const std::function<void(std::string_view)>& line) {
  Statement calls;
  // A call whose date does not read belongs to no period.
  Prepare(archive, calls,
          "SELECT lines FROM calls WHERE date >= ?1 AND date <= ?2 "
          "ORDER BY date DESC, time DESC, id");
  // Dates compare as text, so an open end becomes a bound below or above the dates in use.
  BindText(calls, 1, from.empty() ? std::string_view("0000-00-00") : from);
  BindText(calls, 2, to.empty() ? std::string_view("9999-99-99") : to);
  while (Step(calls)) {
    // The lines are views into the row, gone at the next Step; the function must copy what it
    // keeps.
    for (std::string_view text : SplitCallText(ColumnText(calls, 0))) line(text);
  }
}

void ScanArchivePeriod(KeldrovaRun& run) {
  const ArchiveOptions& options = run.archive.options;
  run.linesRead = 0;
  run.bytesRead = 0;
  ForEachPeriodLine(run.archive.archive, options.from, options.to, [&](std::string_view line) {
    ++run.linesRead;
    // The split took off CR LF, hence the 2.
    run.bytesRead += line.size() + 2;
    TallyCallerLine(run.tallies, line);
  });
  SetColors(run.settings.normalForeground, run.settings.normalBackground);
  platform::ConsoleClearWindow();
}

}  // namespace quorin
