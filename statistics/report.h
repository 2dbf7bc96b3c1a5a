// KELDROVA's report: the summary page, the hour and day tables, the bulletin
// and door pages, each closed by a page end that either waits for a key or
// copies the page from the screen into the output file; the line appended to
// STATGRAF.DAT and the closing summary.
#pragma once

#include <cstdint>
#include <string_view>

#include "settings.h"
#include "tallies.h"
#include "text.h"
#include "textfile.h"

namespace quorin {

constexpr const char* kProgramName = "KELDROVA";

struct ReportTarget {
  TextWriter* file = nullptr;  // the output file; nothing: pages wait for a key
  bool unattended = false;     // without an output file: no key awaited
  // The file's pages in UTF-8 with LF line ends instead of the host's
  // bytes (code page 437, CR LF).
  bool utf8 = false;
  TextWriter* graph = nullptr;  // STATGRAF.DAT, written as the summary page ends
  // Called when the operator leaves with Esc, before the run ends with exit
  // code 0: the outputs written by then take their places.
  void (*leave)(void* context) = nullptr;
  void* leaveContext = nullptr;
  uint8_t normalForeground = 0, normalBackground = 0;
  Text barString;  // 70 lower half blocks, the utilisation bars
};

ReportTarget MakeReportTarget(TextWriter* file, uint8_t normalForeground, uint8_t normalBackground);

// Screen: " More " on row 25, one key (an extended key is one press), Esc
// ends the run with exit code 0 (after the target's leave). File: rows 1-24,
// columns 1-79 written without trailing blanks; the hour table gets its
// heading in front. Then the screen is cleared.
void EndPage(const ReportTarget& target, bool hourTable = false);

// Writes the text at the column and row in the current colours.
void PutAt(int column, int row, std::string_view text);

void DrawSummaryPage(const CallerTallies& tallies);
void DrawHourTable(const CallerTallies& tallies, const ReportTarget& target);
void DrawDayTable(const CallerTallies& tallies, const ReportTarget& target);
void DrawBulletinPage(const CallerTallies& tallies);
// A list of more than 119 doors continues on further door pages, each after
// a page end, so no entry runs off the page.
void DrawDoorPage(const CallerTallies& tallies, const ReportTarget& target);

// "mm-dd-yyyy, " and the utilisation in tenths of a percent.
Text GraphLine(const CallerTallies& tallies);
void AppendGraphLine(TextWriter& graph, const CallerTallies& tallies);

// After the title bar again: the period, the lines read and, when there are
// remark lines, how many and that MOSSGARD can prune them.
void DrawClosingSummary(const CallerTallies& tallies, int64_t linesRead,
                        const CommonSettings& settings);

// The whole report, page by page, and the graph line to target.graph.
void ShowReport(const CallerTallies& tallies, const ReportTarget& target);

}  // namespace quorin
