#include "prune_chunk.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "chunk_cuts.h"
#include "prune_chunk_replay.h"

namespace {

using quorin::PruneCounts;
using quorin::PruneReplay;
using quorin::WindowLimit;
using quorin_test::Cuts;

std::string Logon(const std::string& date, const std::string& time) {
  return "JOHN DOE, TOWN      " + date + " @ " + time + "   9600 ANSI";
}

// Raw lines, each with its own end: calls whose stamps go forwards and
// backwards, a remark in some, lines before the first stamp, a logon line
// without a stamp, a stamp that does not read, one beyond column 255 (not
// seen), lines ended by a CR alone, byte 26 in a line, and a last line
// without an end.
std::vector<std::string> Log() {
  std::vector<std::string> lines = {"  \xDE before any stamp\r\n",
                                    "  \x9D remark before any stamp\r"};
  const char* days[] = {"06-10-92", "06-30-92", "05-31-92", "06-20-92", "05-01-92",
                        "07-15-92", "06-01-92", "07-14-92", "06-16-92", "07-15-92"};
  for (int i = 0; i < 40; ++i) {
    const std::string end = i % 5 == 4 ? "\r" : "\r\n";
    lines.push_back(Logon(days[i % 10], i % 4 ? "12:00:00" : "11:59:59") + end);
    if (i % 3 == 0) lines.push_back("  \x9D remark " + std::to_string(i) + end);
    if (i % 7 == 0) lines.push_back("NO STAMP ON \x1A THIS LOGON" + end);
    if (i % 11 == 0) lines.push_back(Logon("13-45-92", "12:00:00") + end);  // does not read
    if (i % 13 == 0) lines.push_back(std::string(250, 'A') + Logon("07-30-92", "12:00:00") + end);
    lines.push_back("  \xE4 Logoff @ 12:10:00" + end);
  }
  lines.push_back("  \xE4 the last line, without an end");
  return lines;
}

TEST(PruneChunks, EveryCutGivesTheLineByLineResult) {
  const std::vector<std::string> log = Log();
  const std::vector<std::string_view> lines(log.begin(), log.end());
  const WindowLimit windows[] = {{}, {true, 30 * 86400}, {true, 7 * 86400 + 43200}, {true, 0}};
  for (const WindowLimit& limit : windows) {
    for (unsigned every : {1u, 7u, 100u}) {
      const PruneReplay expected = quorin::PruneLineByLine(limit, lines, every);
      // A chunk per line, none but one, and every single cut.
      std::vector<Cuts> cutsList = {quorin_test::EvenCuts(lines.size(), 1), {}};
      for (const Cuts& cuts : quorin_test::EverySingleCut(1, lines.size() - 1))
        cutsList.push_back(cuts);
      // Every run copied by its chunk, every run left in the file, and runs
      // of more than a line or two left there.
      for (uint64_t fileRun : {0u, 1u, 100u}) {
        EXPECT_TRUE(quorin_test::EveryCutGives(expected, cutsList,
                                               [&](const Cuts& cuts) {
                                                 return quorin::PruneInChunks(limit, lines, cuts,
                                                                              every, fileRun);
                                               }))
            << limit.seconds << " every " << every << " file runs over " << fileRun;
      }
    }
  }
}

// The log above holds what the comparison is about.
TEST(PruneChunks, LogPrunesRemarksAndOldCalls) {
  const std::vector<std::string> log = Log();
  const std::vector<std::string_view> lines(log.begin(), log.end());
  const PruneReplay none = quorin::PruneLineByLine({}, lines, 100);
  const PruneReplay month = quorin::PruneLineByLine({true, 30 * 86400}, lines, 100);
  EXPECT_EQ(none.counts.purged, 15u);  // the remark lines
  EXPECT_GT(month.counts.purged, none.counts.purged);
  EXPECT_GT(month.counts.saved, 2u);
  // Without a window the log comes back without its remark lines (each with
  // its own end), every other byte as it was.
  std::string withoutRemarks;
  for (const std::string& line : log) {
    if (line.size() < 3 || static_cast<unsigned char>(line[2]) != 0x9D) withoutRemarks += line;
  }
  EXPECT_EQ(none.kept, withoutRemarks);
}

// A chunk alone drops the text of calls too old by its own stamps, and
// counts its remarks without the lines before it.
TEST(PruneChunks, ChunkKeepsOnlyWhatMayStay) {
  quorin::PruneChunk chunk;
  const WindowLimit limit{true, 86400};
  for (const std::string& line :
       {std::string("  \xDE before\r"), Logon("06-30-92", "12:00:00") + "\r\n",
        std::string("  \x9D r\r\n"), Logon("06-01-92", "12:00:00") + "\r\n",
        std::string("  \xE4 old call's line")}) {
    quorin::AddChunkLine(chunk, limit, line, 0);
  }
  ASSERT_EQ(chunk.groups.size(), 3u);
  EXPECT_FALSE(chunk.groups[0].stamped);
  EXPECT_TRUE(chunk.groups[2].gone);
  EXPECT_EQ(chunk.text, "  \xDE before\r" + Logon("06-30-92", "12:00:00") + "\r\n");
  EXPECT_EQ(chunk.remarkLines, std::vector<uint64_t>{2});
}

}  // namespace
