// KELDROVA, the caller-log statistics: settings, one pass over CALLERS, the
// report pages, the graph line and the closing summary.
#include "archive_report.h"
#include "archive_update.h"
#include "frame.h"
#include "keldrova_run.h"
#include "keldrova_usage.h"
#include "report.h"
#include "tallies.h"

namespace {

constexpr quorin::ProgramInfo kKeldrova{quorin::kProgramName, quorin::kKeldrovaUsage,
                                        quorin::kKeldrovaOptions, quorin::DataOnStandardOutput};

}  // namespace

int main(int argc, char** argv) {
  static quorin::KeldrovaRun run;
  // The web files' names as typed, before the frame converts them.
  quorin::TakeWebFileNames(run.web, argc, argv);
  quorin::TakeArchiveOptions(run.archive.options, argc, argv);
  quorin::CommandLine line = quorin::FrameStart(kKeldrova, argc, argv);
  run.utf8 = line.options[quorin::kUtf8Option].given;
  quorin::StartRun(run);
  quorin::ArchiveCallerLog(run);
  if (quorin::PeriodReport(run)) {
    quorin::ScanArchivePeriod(run);
  } else {
    quorin::ScanCallerLog(run);
  }
  quorin::FinishTallies(run.tallies);
  quorin::ShowReport(run.tallies, quorin::ReportTargetOf(run));
  quorin::DrawClosingSummary(run.tallies, run.linesRead, run.settings);
  quorin::DrawArchiveSummary(run);
  quorin::WriteWebFiles(run);
  quorin::EndRun(run);
}
