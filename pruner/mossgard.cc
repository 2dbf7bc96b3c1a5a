// MOSSGARD, the caller-log pruner: backs up CALLERS and the logs of the
// further nodes, then rebuilds each without its remark lines and, with an
// age window in days as the last parameter, without the calls that are older.
#include <cstdio>
#include <string>

#include "console.h"
#include "frame.h"
#include "mossgard_usage.h"
#include "prune.h"
#include "prune_run.h"
#include "run_lock.h"
#include "settings.h"
#include "system.h"

namespace {

struct MossgardSettings {
  quorin::CommonSettings common;
  quorin::Text backupPrefix;  // line 30
  int nodeLogs = 0;           // line 70
};

bool HandleSetting(int number, const quorin::Text& line, void* context) {
  auto& settings = *static_cast<MossgardSettings*>(context);
  quorin::HandleCommonSettingsLine(number, line, settings.common, "MOSSGARD");
  if (number == 30) settings.backupPrefix = quorin::SettingsText(line, quorin::kMaxPath);
  if (number == 70) settings.nodeLogs = quorin::SettingsNumber(line);
  return number >= 117;
}

}  // namespace

int main(int argc, char** argv) {
  quorin::FrameStart({"MOSSGARD", quorin::kMossgardUsage}, argc, argv);
  const double startTime = quorin::TimeOfDay();
  quorin::SaveCursorShape();
  quorin::ShowCursor(false, 0, 0);
  quorin::TakeRunLock("MOSSGARD");

  MossgardSettings settings;
  quorin::ReadSettingsFile("MOSSGARD", HandleSetting, &settings);

  const int parameters = platform::ParamCount();
  const quorin::WindowLimit window = parameters > 0
                                         ? quorin::ReadWindowLimit(platform::ParamStr(parameters))
                                         : quorin::WindowLimit();

  platform::ConsoleGotoXY(1, 3);
  for (int node = 0; node <= settings.nodeLogs; ++node) {
    quorin::PruneJob job;
    job.log = quorin::NodeLogName(node);
    job.backup = quorin::NodeBackupName(settings.backupPrefix, node);
    job.window = window;
    job.cursorStart = settings.common.cursorStart;
    job.cursorEnd = settings.common.cursorEnd;
    job.startTime = startTime;
    quorin::PruneLog(job);
  }
  quorin::ProgramEnd(0);
}
