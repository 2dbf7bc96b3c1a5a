// The summary page and the line it adds to the graph data file.
#include <string>

#include "console.h"
#include "figures.h"
#include "format.h"
#include "graph_history.h"
#include "report.h"
#include "report_format.h"

namespace quorin {

namespace {

// Entry i of this list lands on screen row i + 1, and the figures are then written over it at
// fixed places. Moving or adding a label means changing the row numbers in LeftColumn and
// RightColumn too. The first row ends at column 51, which leaves one blank before the period at
// column 53.
constexpr const char* kSummaryRows[] = {
    "    Quorin's Analysis of Callers File:  Summary for",
    "",
    "    Total callers                        Unknown Entries",
    "    -   300 BPS                          Illegal Attempts",
    "    -  1200 BPS                          Input Timeouts",
    "    -  2400 BPS                          Uploads",
    "    -  4800-7200 BPS                     Downloads",
    "    -  9600 BPS                          - 1K Xmodem",
    "    - 12000 BPS                          - ASCII",
    "    - 14400 BPS+                         - Batch (True) Ymodem",
    "    - ANSI                               - CRC",
    "    - Error Correcting                   - Ymodem-G",
    "    - New Callers                        - HS/Link",
    "    Avg. Callers/Week                    - Jmodem",
    "    Avg. Callers/Day                     - Kermit",
    "    Avg. Call Length           minutes   - MPT",
    "    Avg. Messaging Time                  - Xmodem",
    "    Messages Left                        - Ymodem",
    "    Messagers                            - Zmodem",
    "    DOORs Opened",
    "    Carrier Losses                       Avg. Downloads/Call",
    "    Beeps                                Missing Download Files",
    "    Errors                               BBS Utilization",
};

// Counts of the left column at 26, of the right at 65; a share stands 6
// columns after its count.
constexpr int kLeftCount = 26, kRightCount = 65, kShareAfterCount = 6;

// A log date without its leading "0".
std::string_view WithoutLeadingZero(std::string_view date) {
  // Drops a single zero, so "03-09-24" becomes "3-09-24". The result still points into the
  // caller's text, which must outlive it.
  if (!date.empty() && date.front() == '0') date.remove_prefix(1);
  return date;
}

// With the count at column 26 the share starts at 32, with 65 at 71.
void CountAndShare(int row, int countColumn, Count count, Quotient share) {
  PutAt(countColumn, row, CountField(count));
  PutAt(countColumn + kShareAfterCount, row, PercentField(share));
}

void CallerCountAndShare(const CallerTallies& t, int row, int countColumn, Count count) {
  CountAndShare(row, countColumn, count, CallerShare(t, count));
}

void LeftColumn(const CallerTallies& t) {
  PutAt(kLeftCount, 3, CountField(ShownCallers(t)));
  // The classes fill rows 4 to 10 and must keep the order of the labels there, as ANSI follows on
  // row 11.
  for (int speed = 0; speed < kSpeedClassCount; ++speed) {
    int row = 4 + speed;
    // TallyRejectedSpeedLine lowers speedCount, so the number to show and the rejected mark come
    // from ShownSpeedCount and not from the raw tally. The mark covers columns 17 to 24 and so
    // ends before the count at 26.
    ShownSpeed shown = ShownSpeedCount(t, speed);
    if (shown.rejected) PutAt(17, row, "Rejected");
    CallerCountAndShare(t, row, kLeftCount, shown.count);
  }
  CallerCountAndShare(t, 11, kLeftCount, t.ansiCallers);
  CallerCountAndShare(t, 12, kLeftCount, t.errorCorrectedCalls);
  CallerCountAndShare(t, 13, kLeftCount, t.newCallers);
  PutAt(25, 14, AverageField(CallersPerWeek(t), 5));
  PutAt(25, 15, AverageField(CallersPerDay(t), 5));
  PutAt(kLeftCount, 16, AverageField(AverageCallLength(t), 4));
  PutAt(kLeftCount, 17, AverageField(AverageMessagingTime(t), 4));
  PutAt(kLeftCount + kShareAfterCount, 17, PercentField(MessagingShare(t)));
  PutAt(kLeftCount, 18, CountField(t.messagesLeft));
  CallerCountAndShare(t, 19, kLeftCount, t.messagers);
  CallerCountAndShare(t, 20, kLeftCount, t.doorsOpened);
  CallerCountAndShare(t, 21, kLeftCount, t.carrierLosses);
  PutAt(kLeftCount, 22, CountField(t.beeps));
  PutAt(kLeftCount, 23, CountField(t.errors));
}

void RightColumn(const CallerTallies& t) {
  PutAt(kRightCount, 3, CountField(t.unknownEntries));
  PutAt(kRightCount, 4, CountField(t.illegalAttempts));
  CallerCountAndShare(t, 5, kRightCount, t.inputTimeouts);
  PutAt(kRightCount, 6, CountField(t.uploads));
  PutAt(kRightCount, 7, CountField(t.downloads));
  // Protocol 0 belongs to the label on row 8 and the last one to row 19, so the index order must
  // match the labels. These shares are taken through DownloadShare, not against the callers as
  // elsewhere on the page.
  for (int protocol = 0; protocol < kProtocolCount; ++protocol) {
    Count count = t.protocolCount[protocol];
    CountAndShare(8 + protocol, kRightCount, count, DownloadShare(t, count));
  }
  PutAt(66, 21, AverageField(DownloadsPerCall(t), 5));
  PutAt(kRightCount, 22, CountField(t.missingDownloads));
  PutAt(kRightCount, 23, PercentField(Utilisation(t)));
}

}  // namespace

// The labels must be written before the figures, or they would cover them. They are written in
// sequence, not placed by row, so they rely on starting from a cleared window.
void DrawSummaryPage(const CallerTallies& tallies) {
  platform::ConsoleClearWindow();
  constexpr int rows = static_cast<int>(std::size(kSummaryRows));
  for (int row = 0; row < rows; ++row) {
    if (row + 1 < rows) {
      platform::ConsoleWriteLine(kSummaryRows[row]);
    } else {
      platform::ConsoleWrite(kSummaryRows[row]);
    }
  }
  // The last logon read is the oldest, as PeriodOf also takes it, so it opens the period: a log
  // read from 03-09-24 down to 03-02-24 shows "3-02-24 to 3-09-24". Without a readable logon both
  // dates are empty and only " to " is left.
  std::string period(WithoutLeadingZero(tallies.lastLogonDate));
  period += " to ";
  period += WithoutLeadingZero(tallies.firstLogonDate);
  PutAt(53, 1, period);
  LeftColumn(tallies);
  RightColumn(tallies);
}

// The line carries the date of the run, not a date from the log, so the same tallies give another
// line on another day.
Text GraphLine(const CallerTallies& tallies) {
  Text line = FormatToday(kGraphDatePicture);
  line += kGraphSeparator;
  line += WideText(GraphValue(tallies));
  return line;
}

// The caller owns the writer and decides where it stands in the file; nothing here opens,
// positions or closes it.
void AppendGraphLine(TextWriter& graph, const CallerTallies& tallies) {
  WriteTextLine(graph, GraphLine(tallies));
}

}  // namespace quorin
