// The summary page and the line it adds to the graph data file.
#include <cmath>
#include <string>

#include "console.h"
#include "format.h"
#include "report.h"
#include "report_format.h"

namespace quorin {

namespace {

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
  if (!date.empty() && date.front() == '0') date.remove_prefix(1);
  return date;
}

void CountAndShare(int row, int countColumn, Count count, double divisor) {
  PutAt(countColumn, row, CountField(count));
  PutAt(countColumn + kShareAfterCount, row,
        PercentField(Ratio(static_cast<double>(count), divisor)));
}

void LeftColumn(const CallerTallies& t, double callers) {
  PutAt(kLeftCount, 3, CountField(static_cast<Count>(callers)));
  for (int speed = 0; speed < kSpeedClassCount; ++speed) {
    int row = 4 + speed;
    Count count = t.speedCount[speed];
    if (row <= 7 && count < 0) {
      PutAt(17, row, "Rejected");
      count = -count;
    }
    CountAndShare(row, kLeftCount, count, callers);
  }
  CountAndShare(11, kLeftCount, t.ansiCallers, callers);
  CountAndShare(12, kLeftCount, t.errorCorrectedCalls, callers);
  CountAndShare(13, kLeftCount, t.newCallers, callers);
  PutAt(25, 14, AverageField(Ratio(callers, t.spanWeeks), 5));
  PutAt(25, 15, AverageField(Ratio(callers, t.spanDays), 5));
  double callLength = Ratio(static_cast<double>(t.totalCallSeconds) / 60, callers);
  PutAt(kLeftCount, 16, AverageField(callLength, 4));
  double messaging = Ratio(t.messagingMinutes, callers);
  PutAt(kLeftCount, 17, AverageField(messaging, 4));
  PutAt(kLeftCount + kShareAfterCount, 17, PercentField(Ratio(messaging, callLength)));
  PutAt(kLeftCount, 18, CountField(t.messagesLeft));
  CountAndShare(19, kLeftCount, t.messagers, callers);
  CountAndShare(20, kLeftCount, t.doorsOpened, callers);
  CountAndShare(21, kLeftCount, t.carrierLosses, callers);
  PutAt(kLeftCount, 22, CountField(t.beeps));
  PutAt(kLeftCount, 23, CountField(t.errors));
}

void RightColumn(const CallerTallies& t, double callers) {
  PutAt(kRightCount, 3, CountField(t.unknownEntries));
  PutAt(kRightCount, 4, CountField(t.illegalAttempts));
  CountAndShare(5, kRightCount, t.inputTimeouts, callers);
  PutAt(kRightCount, 6, CountField(t.uploads));
  PutAt(kRightCount, 7, CountField(t.downloads));
  // Without downloads the protocol shares are taken of 1, so they show 0.0.
  double downloads = t.downloads == 0 ? 1 : static_cast<double>(t.downloads);
  for (int protocol = 0; protocol < kProtocolCount; ++protocol) {
    CountAndShare(8 + protocol, kRightCount, t.protocolCount[protocol], downloads);
  }
  PutAt(66, 21, AverageField(Ratio(static_cast<double>(t.downloads), callers), 5));
  PutAt(kRightCount, 22, CountField(t.missingDownloads));
  PutAt(kRightCount, 23, PercentField(Utilisation(t)));
}

}  // namespace

double Utilisation(const CallerTallies& tallies) {
  return Ratio(static_cast<double>(tallies.totalCallSeconds),
               static_cast<double>(tallies.spanSeconds));
}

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
  std::string period(WithoutLeadingZero(tallies.lastLogonDate));
  period += " to ";
  period += WithoutLeadingZero(tallies.firstLogonDate);
  PutAt(53, 1, period);
  // An empty log still shows one caller, and every share is taken of it.
  double callers = tallies.totalCallers == 0 ? 1 : static_cast<double>(tallies.totalCallers);
  LeftColumn(tallies, callers);
  RightColumn(tallies, callers);
}

Text GraphLine(const CallerTallies& tallies) {
  Text line = FormatToday("mm-dd-yyyy");
  line += ", ";
  line += std::to_string(std::llround(Utilisation(tallies) * 1000));
  return line;
}

void AppendGraphLine(std::string_view logDirectory, const CallerTallies& tallies) {
  std::string path(logDirectory);
  path += kGraphFileName;
  AppendTextLine(path, GraphLine(tallies));
}

}  // namespace quorin
