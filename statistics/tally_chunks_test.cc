#include "tally_chunks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "caller_lines_for_test.h"
#include "host_fixture.h"
#include "parallel_scan.h"
#include "tally_fields.h"

namespace quorin {
namespace {

using namespace quorin_test_lines;

// A log with a call over midnight, calls closed by CarrierLost, a stray
// logoff, a logoff without a time, a logon without a stamp, a call never
// closed, doors and messaging outside calls, unknown lines and remarks.
std::vector<std::string> Log() {
  return {
      Logon("12-21-92", "22:30:00", "9600", " ANSI "),
      Event(0xE7, " Opened DOOR     #12 messaging: 0.3"),
      Event(0xE4, " Logoff without a time"),
      Event(0x9D, " a remark"),
      Logoff("01:15:00", " Messaging: 4.5"),
      Logoff("01:20:00", " a second logoff"),
      Event(0xA9, " first unknown"),
      Logon("12-21-92", "10:15:00"),
      "",
      Event(0xDD, " Carrier lost without a time"),
      Event(0xDD, " Carrier lost @ 10:45:00 messaging: 2.25"),
      Event(0xDD, " Carrier lost @ 10:46:00 again"),
      "LOGON WITHOUT ANY STAMP",
      Event(0xF7, "  300 rejected"),
      Event(0xAA, " second unknown"),
      Logon("12-20-92", "09:00:00", "2400"),
      Event(0xE8, " Read bull   5 "),
      Logon("12-20-92", "08:00:00", "300"),
      Event(0xDE, "  FOO.ZIP Downloading Z"),
      Event(0xE4, " Logoff @ 08:30:10 Messaging: .0000001"),
      Logon("12-19-92", "23:00:00", "14400"),
      Event(0xAB, " third unknown"),
  };
}

struct Tallied {
  CallerTallies tallies;
  std::vector<std::string> unknown;
  int64_t lines = 0;
};

Tallied OnePass(const std::vector<std::string>& lines) {
  Tallied one;
  for (const std::string& line : lines) {
    ++one.lines;
    if (!line.empty() && TallyCallerLine(one.tallies, line) == CallerLineKind::Unknown)
      one.unknown.push_back(line);
  }
  FinishTallies(one.tallies);
  return one;
}

void Merge(Tallied& total, const ChunkTallies& chunk) {
  total.lines += chunk.linesRead;
  MergeChunkTallies(total.tallies, chunk);
  total.unknown.insert(total.unknown.end(), chunk.unknownLines.begin(), chunk.unknownLines.end());
}

// Cut into three chunks at every pair of places (empty chunks too), the
// merged tallies are the one pass's.
TEST(MergeChunkTallies, EveryCutGivesTheOnePass) {
  const std::vector<std::string> log = Log();
  const Tallied one = OnePass(log);
  ASSERT_EQ(one.unknown.size(), 3u);
  ASSERT_EQ(one.tallies.closedCalls, 3);
  for (size_t first = 0; first <= log.size(); ++first) {
    for (size_t second = first; second <= log.size(); ++second) {
      const size_t cuts[] = {0, first, second, log.size()};
      Tallied merged;
      for (int part = 0; part < 3; ++part) {
        ChunkTallies chunk;
        for (size_t i = cuts[part]; i < cuts[part + 1]; ++i) TallyChunkLine(chunk, log[i]);
        Merge(merged, chunk);
      }
      FinishTallies(merged.tallies);
      EXPECT_TRUE(merged.tallies == one.tallies) << "cut at " << first << ", " << second;
      EXPECT_EQ(merged.unknown, one.unknown) << "cut at " << first << ", " << second;
      EXPECT_EQ(merged.lines, one.lines);
    }
  }
}

// A line of every kind, each reported counter and table moved by some line,
// and last a logon without a stamp: cut in two anywhere, the merge is the
// one pass in every field, so a counter that the merge leaves out shows here.
TEST(MergeChunkTallies, EveryKindOfLineAtEveryCut) {
  const std::vector<std::string> log = {
      Logon("12-21-92", "22:30:00", "9600", " ANSI "),
      Event(0x80, " ignored"),
      Event(0x90, " error corrected"),
      Event(0x9D, " a remark"),
      Event(0xDB, " input timeout"),
      Event(0xDC, " illegal attempt"),
      Event(0xDE, "  FOO.ZIP Downloading Z"),
      Event(0xDF, " upload"),
      Event(0xE0, " error"),
      Event(0xE1, " new caller"),
      Event(0xE2, " message left"),
      Event(0xE3, " beeped"),
      Event(0xE5, " missing download"),
      Event(0xE7, " Opened DOOR     #12 messaging: 0.3"),
      Event(0xE8, " Read bull   5 "),
      Logoff("01:15:00", " Messaging: 4.5"),
      "",
      Event(0xA9, " unknown"),
      Logon("12-20-92", "10:00:00", "2400"),
      Event(0xDD, " Carrier lost @ 10:45:00"),
      Event(0xF7, "  300 rejected"),
      Logon("12-19-92", "23:00:00", "14400"),
      "LOGON WITHOUT A STAMP",
  };
  bool seen[static_cast<int>(CallerLineKind::Unknown) + 1] = {};
  for (const std::string& line : log) seen[static_cast<int>(ClassifyCallerLine(line))] = true;
  for (int kind = 0; kind <= static_cast<int>(CallerLineKind::Unknown); ++kind)
    EXPECT_TRUE(seen[kind]) << "no line of kind " << kind;

  const Tallied one = OnePass(log);
  ForEachSummedField([&](const auto& field) {
    const auto& value = one.tallies.*field.member;
    if constexpr (std::is_array_v<std::remove_cvref_t<decltype(value)>>) {
      EXPECT_TRUE(std::any_of(std::begin(value), std::end(value), [](Count c) { return c != 0; }))
          << field.name;
    } else {
      EXPECT_TRUE(value != 0) << field.name;
    }
  });
  for (size_t cut = 0; cut <= log.size(); ++cut) {
    Tallied merged;
    for (auto [from, to] : {std::pair{size_t{0}, cut}, std::pair{cut, log.size()}}) {
      ChunkTallies chunk;
      for (size_t i = from; i < to; ++i) TallyChunkLine(chunk, log[i]);
      Merge(merged, chunk);
    }
    FinishTallies(merged.tallies);
    EXPECT_TRUE(merged.tallies == one.tallies) << "cut at " << cut;
    EXPECT_EQ(merged.unknown, one.unknown) << "cut at " << cut;
  }
}

// Messaging minutes are summed exactly however the lines are grouped: ten
// times 0.1 is 1.
TEST(MergeChunkTallies, MessagingMinutesAreExact) {
  std::vector<std::string> log;
  for (int i = 0; i < 10; ++i) log.push_back(Event(0xE7, " Opened DOOR #1 messaging: 0.1"));
  Tallied merged;
  for (size_t at = 0; at < log.size(); at += 3) {
    ChunkTallies chunk;
    for (size_t i = at; i < log.size() && i < at + 3; ++i) TallyChunkLine(chunk, log[i]);
    Merge(merged, chunk);
  }
  EXPECT_TRUE(merged.tallies.messagingMinutes == kMessagingUnitsPerMinute);
  EXPECT_EQ(merged.tallies.messagers, 10);
}

// A log that grows while the scan runs, with the call open over the point
// where it stood at the start: the growth is tallied after the planned
// chunks, as one pass over the grown file tallies it.
TEST(MergeChunkTallies, ALogThatGrowsDuringTheScan) {
  quorin_test::ScratchDir dir;
  std::string path = dir / "CALLERS";
  const std::string start =
      quorin_test::CrLf(Log()) + Logon("12-18-92", "10:00:00") + "\r\n" + Event(0xE3, " Beeped");
  const std::string growth = " twice\r\n" + Logoff("10:20:00", " Messaging: 1.5") + "\r\n" +
                             Event(0xAC, " unknown of the growth") + "\r\n";
  for (unsigned threads : {1u, 3u, 8u}) {
    quorin_test::WriteFile(path, start);
    TextReader reader;
    ASSERT_TRUE(OpenTextReader(reader, path));
    Tallied merged;
    ScanCounters counters = ScanTextLines<ChunkTallies>(
        reader, PlanScan(ScanSettings{threads, 40}, start.size(), 8), 0,
        [](ChunkTallies& chunk, std::string_view line) { TallyChunkLine(chunk, line); },
        [&](ChunkTallies& chunk) {
          if (merged.lines == 0) std::ofstream(path, std::ios::binary | std::ios::app) << growth;
          Merge(merged, chunk);
        },
        [](uint64_t) {});
    FinishTallies(merged.tallies);
    Tallied one = OnePass(quorin_test::SplitCrLf(start + growth));
    EXPECT_TRUE(merged.tallies == one.tallies) << threads;
    EXPECT_EQ(merged.unknown, one.unknown) << threads;
    EXPECT_EQ(counters.threads, threads);
    EXPECT_TRUE(counters.grown) << threads;
  }
}

}  // namespace
}  // namespace quorin
