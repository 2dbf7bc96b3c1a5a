// The hour and day tables and the bulletin and door lists.
#include <string>

#include "console.h"
#include "figures.h"
#include "format.h"
#include "report.h"
#include "report_format.h"

namespace quorin {

namespace {

// The largest of the entries' seconds, the entry whose bar fills the row.
template <int N>
Count Largest(const Count (&seconds)[N]) {
  Count largest = 0;
  for (Count entry : seconds) largest = entry > largest ? entry : largest;
  return largest;
}

// A table row: the label, the table percent, "% " and the bar, kept to the
// row's 80 columns however wide the percent grows. An entry's share is its
// seconds against an even spread of the period over the entries; its bar is
// drawn against the largest share, that is against the largest seconds.
template <int N>
void TableRow(int row, std::string label, const Count (&seconds)[N], int entry, Count spanSeconds,
              int barCells, const Text& barString) {
  label += TablePercentField(TableShare(seconds[entry], spanSeconds, N));
  label += "% ";
  label +=
      LeftStr(barString, TableBarCells(barCells, seconds[entry], Largest(seconds), spanSeconds));
  PutAt(1, row, LeftStr(label, platform::kScreenColumns));
}

constexpr int kListTop = 5, kListBottom = 21, kListColumnStep = 11, kListEntryWidth = 7;

// The entries first..last with a count above 0, down columns of rows 5-21.
// An entry that would no longer fit across the page starts a further page
// with the same headline.
void DrawList(const Count* counts, int first, int last, std::string_view headline,
              const ReportTarget* target) {
  PutAt(1, 3, headline);
  int column = 1, row = kListTop;
  for (int item = first; item <= last; ++item) {
    if (counts[item] <= 0) continue;
    if (column + kListEntryWidth - 1 > platform::kScreenColumns && target != nullptr) {
      EndPage(*target);
      PutAt(1, 3, headline);
      column = 1;
      row = kListTop;
    }
    PutAt(column, row, ListEntry(item, counts[item]));
    if (++row > kListBottom) {
      column += kListColumnStep;
      row = kListTop;
    }
  }
}

}  // namespace

void DrawHourTable(const CallerTallies& tallies, const ReportTarget& target) {
  for (int hour = 0; hour < kHours; ++hour) {
    std::string label = TwoDigits(static_cast<unsigned>(hour));
    label += "-";
    label += TwoDigits(static_cast<unsigned>(hour + 1));
    label += ":";
    TableRow(hour + 1, label, tallies.hourSeconds, hour, tallies.spanSeconds, 68, target.barString);
  }
}

void DrawDayTable(const CallerTallies& tallies, const ReportTarget& target) {
  PutAt(1, 2, "System Utilization by Day");
  PutAt(1, 4, "Day    % Utilization");
  for (int day = 0; day < kWeekdays; ++day) {
    TableRow(day + 5, std::string(kDayNames[day]) + ":", tallies.daySeconds, day,
             tallies.spanSeconds, 70, target.barString);
  }
}

void DrawBulletinPage(const CallerTallies& tallies) {
  if (tallies.bulletinTotal <= 0) {
    PutAt(1, 3, "No Bulletins were read.");
    return;
  }
  // 99 bulletins take six columns at most, so one page holds them all.
  DrawList(tallies.bulletinReads, 1, kBulletins,
           std::to_string(tallies.bulletinTotal) + " Bulletins were read.", nullptr);
}

void DrawDoorPage(const CallerTallies& tallies, const ReportTarget& target) {
  if (tallies.doorsOpened <= 0) {
    PutAt(1, 3, "No DOORs were opened.");
    return;
  }
  DrawList(tallies.doorOpens, 1, tallies.highestDoor,
           std::to_string(tallies.doorsOpened) + " DOORs were opened.", &target);
}

}  // namespace quorin
