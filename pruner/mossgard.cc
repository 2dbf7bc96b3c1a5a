// MOSSGARD, the caller-log pruner: backs up CALLERS and the logs of the
// further nodes, then rebuilds each without its remark lines and, with an
// age window in days as the last parameter, without the calls that are older.
#include <cstdio>
#include <string>
#include <vector>

#include "console.h"
#include "dry_run.h"
#include "frame.h"
#include "mossgard_usage.h"
#include "prune.h"
#include "prune_dry_run.h"
#include "prune_journal.h"
#include "prune_run.h"
#include "run_lock.h"
#include "settings.h"
#include "system.h"

namespace {

constexpr quorin::ProgramOption kMossgardOptions[] = {quorin::kDryRunOption};

bool DryRun(const quorin::CommandLine& line) {
  return quorin::DryRunAsked(line, kMossgardOptions);
}

struct MossgardSettings {
  quorin::CommonSettings common;
  quorin::Text logPrefix;     // line 28: where the host writes its logs
  quorin::Text backupPrefix;  // line 30
  int nodeLogs = 0;           // line 70
};

bool HandleSetting(int number, const quorin::Text& line, void* context) {
  auto& settings = *static_cast<MossgardSettings*>(context);
  quorin::HandleCommonSettingsLine(number, line, settings.common, "MOSSGARD");
  if (number == quorin::kLogDirectoryLine)
    settings.logPrefix = quorin::SettingsText(line, quorin::kMaxPath);
  if (number == quorin::kBackupDirectoryLine)
    settings.backupPrefix = quorin::SettingsText(line, quorin::kMaxPath);
  if (number == quorin::kNodeLogsLine) settings.nodeLogs = quorin::SettingsNumber(line);
  return number >= quorin::kTitleColourLine;
}

// The main log missing means the run would prune nothing, night after
// night: most likely the log directory is not where the host writes. The
// stop says where it looked, before anything changes.
void RequireMainLog(const quorin::Text& log, const quorin::Text& logPrefix) {
  if (quorin::FileExists(log)) return;
  const std::string directory = platform::FullPath(logPrefix.empty() ? "." : logPrefix);
  quorin::FatalStopAt(12, {"File " + log + " wasn't found!  MOSSGARD terminated.",
                           "It was looked for in " + directory + " (settings line 28)."});
}

}  // namespace

int main(int argc, char** argv) {
  const quorin::CommandLine line = quorin::FrameStart(
      {"MOSSGARD", quorin::kMossgardUsage, kMossgardOptions, DryRun}, argc, argv);
  const bool dryRun = DryRun(line);
  const double startTime = quorin::TimeOfDay();
  quorin::SaveCursorShape();
  quorin::ShowCursor(false, 0, 0);

  MossgardSettings settings;
  quorin::ReadSettingsFile("MOSSGARD", HandleSetting, &settings);

  const int parameters = platform::ParamCount();
  const quorin::WindowLimit window = parameters > 0
                                         ? quorin::ReadWindowLimit(platform::ParamStr(parameters))
                                         : quorin::WindowLimit();
  // The run goes on as the command line says, but not silently.
  if (parameters > 0) {
    const std::string last = quorin::Quoted(platform::ParamStr(parameters));
    for (int i = 1; i < parameters; ++i) {
      quorin::WarnAboutArgument(quorin::Quoted(platform::ParamStr(i)) +
                                " is ignored: the age window is the last argument, " + last);
    }
    if (!window.number) quorin::WarnAboutArgument(last + " is not a number of days: no age window");
    if (window.number && !window.active) {
      quorin::WarnAboutArgument(last + " is not above 0 days: no age window");
    }
  }

  platform::ConsoleGotoXY(1, 3);
  std::vector<quorin::PruneJob> jobs(static_cast<size_t>(settings.nodeLogs) + 1);
  for (int node = 0; node <= settings.nodeLogs; ++node) {
    quorin::PruneJob& job = jobs[static_cast<size_t>(node)];
    job.log = settings.logPrefix + quorin::NodeLogName(node);
    job.backup = quorin::NodeBackupName(settings.backupPrefix, node);
    job.window = window;
    job.cursorStart = settings.common.cursorStart;
    job.cursorEnd = settings.common.cursorEnd;
    job.startTime = startTime;
    job.index = static_cast<size_t>(node);
  }
  RequireMainLog(jobs[0].log, settings.logPrefix);
  quorin::OpenLogs(jobs);
  quorin::PruneJournal journal{quorin::JournalName("MOSSGARD"), jobs.size(), {}, {}, false};
  if (dryRun) {
    quorin::ReadPruneJournal(jobs, journal);
    quorin::ForetellPrune(jobs);
    quorin::DryRunFlush();
    quorin::ProgramEnd(0);
  }
  // After the checks, which change nothing; before the first change.
  quorin::TakeRunLock("MOSSGARD");
  quorin::ResumeInterruptedPrune(jobs, journal);
  for (quorin::PruneJob& job : jobs) quorin::PruneLog(job, journal);
  quorin::ProgramEnd(0);
}
