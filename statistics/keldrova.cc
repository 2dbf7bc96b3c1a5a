// KELDROVA, the caller-log statistics: settings, one pass over CALLERS, the
// report pages, the graph line and the closing summary.
#include "frame.h"
#include "keldrova_run.h"
#include "keldrova_usage.h"
#include "report.h"
#include "tallies.h"

namespace {

constexpr quorin::ProgramInfo kKeldrova{
    quorin::kProgramName, quorin::kKeldrovaUsage, {}, quorin::ReportToStandardOutput};

}  // namespace

int main(int argc, char** argv) {
  quorin::FrameStart(kKeldrova, argc, argv);
  static quorin::KeldrovaRun run;
  quorin::StartRun(run);
  quorin::ScanCallerLog(run);
  quorin::FinishTallies(run.tallies);
  quorin::ShowReport(run.tallies, quorin::ReportTargetOf(run), run.logDirectory);
  quorin::DrawClosingSummary(run.tallies, run.linesRead, run.settings);
  quorin::EndRun(run);
}
