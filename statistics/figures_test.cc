#include "figures.h"

#include <gtest/gtest.h>

#include <string>

#include "caller_lines_for_test.h"
#include "report.h"

namespace quorin {
namespace {

using namespace quorin_test_lines;

CallerTallies Tallies(Count callers, Count callSeconds, Count spanSeconds) {
  CallerTallies t;
  t.totalCallers = callers;
  t.totalCallSeconds = callSeconds;
  t.spanSeconds = spanSeconds;
  return t;
}

// The averages of the summary page at the edges of their rounding: exact
// halves go up, a hair below stays, below 0.1 shows "<0.1".
TEST(SummaryFigures, AveragesRoundTheExactValue) {
  struct Row {
    const char* name;
    Quotient (*figure)(const CallerTallies&);
    CallerTallies tallies;
    int width;
    const char* text;
  };
  const Row rows[] = {
      {"callers/week 0.25", CallersPerWeek, Tallies(1, 0, 2419200), 5, "  0.3"},
      {"callers/week below 0.25", CallersPerWeek, Tallies(1, 0, 2419201), 5, "  0.2"},
      {"callers/week no period", CallersPerWeek, Tallies(5, 0, 0), 5, "  0.0"},
      {"callers/week, none counted", CallersPerWeek, Tallies(0, 0, 604800), 5, "  1.0"},
      {"callers/day 1.5", CallersPerDay, Tallies(3, 0, 172800), 5, "  1.5"},
      {"callers/day 0.05", CallersPerDay, Tallies(1, 0, 1728000), 5, " <0.1"},
      {"callers/day 0.1", CallersPerDay, Tallies(1, 0, 864000), 5, "  0.1"},
      {"call length 0.15", AverageCallLength, Tallies(1, 9, 0), 4, " 0.2"},
      {"call length 0.125", AverageCallLength, Tallies(2, 15, 0), 4, " 0.1"},
      {"call length 12.25", AverageCallLength, Tallies(4, 2940, 0), 4, "12.3"},
      {"downloads/call", DownloadsPerCall, Tallies(0, 0, 0), 5, "  0.0"},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(AverageField(row.figure(row.tallies), row.width), row.text) << row.name;
  }
}

// Messaging times are summed as written: 192 times of 0.3 minutes over 384
// callers average exactly 0.15, which rounds up; summed in binary they fall
// just below it.
TEST(SummaryFigures, MessagingTimesSumExactly) {
  CallerTallies t;
  for (int i = 0; i < 192; ++i) {
    TallyCallerLine(t, Event(0xE7, " Opened DOOR     #1 Messaging: 0.3"));
  }
  t.totalCallers = 384;
  t.totalCallSeconds = 384 * 60;  // a minute a call
  EXPECT_EQ(AverageField(AverageMessagingTime(t), 4), " 0.2");
  EXPECT_EQ(PercentField(MessagingShare(t)), "  15.0%");
  // 1 minute of messaging in 48,000 and 16,000 seconds of calls: 0.125% and
  // 0.375%.
  t.messagingMinutes = kMessagingUnitsPerMinute;
  t.totalCallSeconds = 48000;
  EXPECT_EQ(PercentField(MessagingShare(t)), "   0.1%");
  t.totalCallSeconds = 16000;
  EXPECT_EQ(PercentField(MessagingShare(t)), "   0.4%");
  t.totalCallSeconds = 0;
  EXPECT_EQ(PercentField(MessagingShare(t)), "   0.0%");
}

// The utilisation on the page (tenths of a percent) and in STATGRAF.DAT
// (thousandths, rounded) are the same rounding of the exact quotient.
TEST(SummaryFigures, UtilisationOnThePageAndInTheGraphLine) {
  struct Row {
    Count callSeconds, spanSeconds;
    const char* percent;
    const char* graph;
  };
  const Row rows[] = {
      {2346, 10000, "  23.5%", "235"},
      {2345, 10000, "  23.5%", "235"},  // a half: up
      {4689999, 20000000, "  23.4%", "234"},
      {1, 2000, "  <0.1%", "1"},
      {1, 2001, "  <0.1%", "0"},
      {0, 0, "   0.0%", "0"},
      {86400, 86400, " 100.0%", "1000"},
  };
  for (const Row& row : rows) {
    CallerTallies t = Tallies(1, row.callSeconds, row.spanSeconds);
    EXPECT_EQ(PercentField(Utilisation(t)), row.percent) << row.callSeconds;
    Text line = GraphLine(t);
    EXPECT_EQ(line.substr(line.find(", ") + 2), row.graph) << row.callSeconds;
  }
}

TEST(SummaryFigures, SharesOfCallersAndDownloads) {
  CallerTallies t = Tallies(2000, 0, 0);
  EXPECT_EQ(PercentField(CallerShare(t, 3)), "   0.2%");  // 0.15%: a half
  EXPECT_EQ(PercentField(CallerShare(t, 1)), "  <0.1%");
  EXPECT_EQ(PercentField(CallerShare(t, 0)), "   0.0%");
  EXPECT_EQ(PercentField(CallerShare(Tallies(0, 0, 0), 1)), " 100.0%");
  EXPECT_EQ(PercentField(DownloadShare(t, 0)), "   0.0%");  // no downloads
  t.downloads = 8;
  EXPECT_EQ(PercentField(DownloadShare(t, 1)), "  12.5%");
}

TEST(SummaryFigures, PeriodInDaysAndWeeks) {
  CallerTallies t = Tallies(1, 0, 4320);  // 0.05 days
  EXPECT_EQ(OneDecimal(SpanDays(t)), "0.1");
  t.spanSeconds = 4319;
  EXPECT_EQ(OneDecimal(SpanDays(t)), "0.0");
  t.spanSeconds = 30240 * 3;  // 0.15 weeks
  EXPECT_EQ(OneDecimal(SpanWeeks(t)), "0.2");
}

}  // namespace
}  // namespace quorin
