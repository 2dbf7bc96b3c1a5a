#include "tally_chunks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "caller_lines_for_test.h"
#include "chunk_cuts.h"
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
  for (const std::string& line : quorin_test::SplitCrLf(chunk.unknownText))
    total.unknown.push_back(line);
}

// The log cut before each index in cuts, each chunk tallied alone, then
// merged in order.
Tallied TallyInChunks(const std::vector<std::string>& log, const quorin_test::Cuts& cuts) {
  Tallied merged;
  quorin_test::MergeInChunks<ChunkTallies>(
      log, cuts, [](ChunkTallies& chunk, const std::string& line) { TallyChunkLine(chunk, line); },
      [&](const ChunkTallies& chunk) { Merge(merged, chunk); });
  FinishTallies(merged.tallies);
  return merged;
}

// What differs between two tallied runs; "" when nothing does.
std::string TallyDiff(const Tallied& merged, const Tallied& one) {
  std::string diff;
  if (!(merged.tallies == one.tallies)) diff += "the tallies differ; ";
  if (merged.unknown != one.unknown) diff += "the unknown lines differ; ";
  if (merged.lines != one.lines)
    diff += std::to_string(merged.lines) + " lines, not " + std::to_string(one.lines);
  return diff;
}

// Cut into three chunks at every pair of places (empty chunks too), the
// merged tallies are the one pass's.
TEST(MergeChunkTallies, EveryCutGivesTheOnePass) {
  const std::vector<std::string> log = Log();
  const Tallied one = OnePass(log);
  ASSERT_EQ(one.unknown.size(), 3u);
  ASSERT_EQ(one.tallies.closedCalls, 3);
  EXPECT_TRUE(quorin_test::EveryCutGives(
      one, quorin_test::EveryPairOfCuts(log.size()),
      [&](const quorin_test::Cuts& cuts) { return TallyInChunks(log, cuts); }, TallyDiff));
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
  EXPECT_TRUE(quorin_test::EveryCutGives(
      one, quorin_test::EverySingleCut(0, log.size()),
      [&](const quorin_test::Cuts& cuts) { return TallyInChunks(log, cuts); }, TallyDiff));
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

// A log of a newer host, its event codes unknown, between calls: a chunk
// asks for its merge once its unknown lines pass kChunkUnknownBytes, and the
// scan merges it in parts there, on one thread or several: the tallies and
// the unknown lines are the one pass's.
TEST(MergeChunkTallies, ChunksOfUnknownLinesMergedInParts) {
  std::vector<std::string> log;
  for (int call = 0; call < 1400; ++call) {
    log.push_back(Logon("12-21-92", call % 2 ? "10:15:00" : "23:10:00", "9600"));
    for (int i = 0; i < 60; ++i)
      log.push_back(Event(static_cast<uint8_t>(0xE9 + i % 7), " new event " + std::to_string(i)));
    log.push_back(Logoff(call % 2 ? "10:45:00" : "00:20:00", " Messaging: 0.5"));
  }
  const Tallied one = OnePass(log);
  ASSERT_GT(one.unknown.size() * 20, 2 * kChunkUnknownBytes);
  quorin_test::ScratchDir dir;
  const std::string path = dir / "CALLERS";
  const std::string text = quorin_test::CrLf(log);
  quorin_test::WriteFile(path, text);
  for (unsigned threads : {1u, 3u, 8u}) {
    for (uint64_t chunkBytes : {uint64_t{0}, uint64_t{1} << 20}) {
      SCOPED_TRACE(testing::Message() << "threads " << threads << ", chunk " << chunkBytes);
      TextReader reader;
      ASSERT_TRUE(OpenTextReader(reader, path));
      Tallied merged;
      size_t merges = 0, most = 0;
      ScanTextLines<ChunkTallies>(
          reader, PlanScan(ScanSettings{threads, chunkBytes}, text.size(), 8), 0,
          [](ChunkTallies& chunk, std::string_view line) { return TallyChunkLine(chunk, line); },
          [&](ChunkTallies& chunk) {
            ++merges;
            most = std::max(most, chunk.unknownText.size());
            Merge(merged, chunk);
          },
          [](uint64_t) {});
      FinishTallies(merged.tallies);
      EXPECT_TRUE(merged.tallies == one.tallies);
      EXPECT_EQ(merged.unknown, one.unknown);
      EXPECT_EQ(merged.lines, one.lines);
      EXPECT_LT(most, kChunkUnknownBytes + 300);
      EXPECT_GT(merges, text.size() / kChunkUnknownBytes);
    }
  }
}

// The densest unknown lines there are, a character and its CR each, over
// the whole of a chunk of kChunkLogBytes, and a last line that starts at its
// last byte and runs past it: the chunk never asks for a merge of a part.
TEST(MergeChunkTallies, AChunkOfLogBytesNeverCutsItsUnknownLines) {
  ChunkTallies chunk;
  const std::string shortest = " ";  // an event line without its code
  uint64_t at = 0;
  for (; at + 2 < kChunkLogBytes; at += 2) ASSERT_FALSE(TallyChunkLine(chunk, shortest)) << at;
  EXPECT_FALSE(TallyChunkLine(chunk, Event(0xE9, std::string(kMaxText - 3, '.'))));
  EXPECT_EQ(chunk.unknownText.size(), at / 2 * 3 + kMaxText + 2);
  EXPECT_GT(chunk.unknownText.size() + 8, kChunkUnknownBytes);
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
