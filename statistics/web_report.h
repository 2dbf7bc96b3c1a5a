// The forms of KELDROVA's report for the web and for scripts: a JSON
// document of every tally and figure, and a self-contained HTML page with
// charts. Both are built in memory from the same figures as the text pages
// (figures.h).
#pragma once

#include <cstdint>
#include <string>

#include "archive_trends.h"
#include "calendar.h"
#include "graph_history.h"
#include "tallies.h"
#include "text.h"

namespace quorin {

constexpr int kJsonSchemaVersion = 1;

struct WebReportInput {
  const CallerTallies& tallies;
  const GraphHistory& history;  // STATGRAF.DAT with this run's line
  int64_t linesRead;
  DayNumber today;
  Text boardName = "";  // settings line 1
  // With --archive: its name and trends; for a report of a period of it,
  // the period's ends (yyyy-mm-dd, "" for an open end).
  std::string archiveName = "";
  const ArchiveTrends* trends = nullptr;
  bool period = false;
  std::string periodFrom = "", periodTo = "";
};

// The board's name, settings line 1 (at most 80 characters).
Text ReadBoardName();

// "yyyy-mm-dd" and "yyyy-mm-ddThh:mm:ss".
Text IsoDate(DayNumber day);
Text IsoDateTime(DateTime stamp);

std::string ReportJson(const WebReportInput& input);
std::string ReportHtml(const WebReportInput& input);

}  // namespace quorin
