#include "transfer_chunk.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "chunk_cuts.h"
#include "popularity_files.h"
#include "transfer_pass_for_test.h"

namespace quorin {
namespace {

using quorin_test_transfer::Pass;

Pass CountWhole(const std::vector<std::string>& lines) {
  return quorin_test_transfer::OnePass(lines);
}

// The lines cut before each index in cuts (ascending), every chunk counted
// alone, then merged in order until the scan ends.
Pass CountChunked(const std::vector<std::string>& lines, const std::vector<size_t>& cuts) {
  DownloadTable table;
  ReserveDownloadTable(table);
  TransferScanState state;
  quorin_test::MergeInChunks<TransferChunk>(
      lines, cuts, [](size_t) { return TransferChunk{}; },
      [](TransferChunk& chunk, const std::string& line) { ScanTransferChunkLine(chunk, line); },
      [&](const TransferChunk& chunk) {
        if (MergeTransferChunk(state, table, chunk)) return true;
        if (!state.recount) return false;
        // The chunk's lines again, from its first.
        for (size_t i = state.result.lines;
             i < lines.size() && RecountTransferLine(state, table, lines[i]); ++i) {
        }
        return FinishTransferRecount(state);
      });
  return {table.names, table.counts, state.result.sinceDate, state.result.lines,
          state.result.tableFull};
}

std::string Record(const char* type, int day, const std::string& name) {
  std::string line = type;
  line += ",1,01-";
  line += std::to_string(10 + day % 18);
  line += "-1993,x,";
  line += name;
  return line;
}

std::string Name(int n) {
  std::string name = "F";
  name += std::to_string(n);
  name += ".ZIP";
  return name;
}

// Uploads and uncounted names first (the since-date comes later), then
// names up to and beyond the table's limit, mixed with downloads of names
// held and of names long enough to be cut.
std::vector<std::string> LongLog(int distinct) {
  std::vector<std::string> lines = {Record("UU", 0, "UP.ZIP"), Record("UD", 1, "STAR.ZIP*"),
                                    Record("DL", 2, "DL.ZIP"), "no fields at all"};
  std::mt19937 random(11);
  for (int n = 0; n < distinct; ++n) {
    lines.push_back(Record("UD", n, Name(n)));
    if (n % 7 == 0) lines.push_back(Record("xD", n, Name(static_cast<int>(random() % (n + 1)))));
    if (n % 500 == 0) lines.push_back(Record("UD", n, "ABCDEFGHIJKLM" + std::to_string(n)));
    if (n % 300 == 0) lines.push_back(Record("UU", n, Name(n + 1)));
  }
  for (int n = 0; n < 50; ++n) lines.push_back(Record("UD", n, Name(n)));
  return lines;
}

TEST(TransferChunks, EveryCutGivesTheOnePassResult) {
  std::mt19937 random(5);
  for (int distinct : {20, 4590, 4600, 4700}) {
    std::vector<std::string> lines = LongLog(distinct);
    Pass whole = CountWhole(lines);
    SCOPED_TRACE(distinct);
    EXPECT_EQ(whole.full, distinct > 4599);  // the long names add one
    EXPECT_EQ(whole.since, "01-10-1993");
    std::vector<quorin_test::Cuts> cutsList;
    for (size_t size : {1u, 2u, 3u, 64u, 999u, 4600u, 4601u})
      cutsList.push_back(quorin_test::EvenCuts(lines.size(), size));
    for (const quorin_test::Cuts& cuts : quorin_test::RandomCuts(lines.size(), 40, 1, 8, random))
      cutsList.push_back(cuts);
    ASSERT_TRUE(quorin_test::EveryCutGives(
        whole, cutsList, [&](const quorin_test::Cuts& cuts) { return CountChunked(lines, cuts); },
        [](const Pass& chunked, const Pass& one) {
          if (chunked == one) return std::string();
          return std::to_string(chunked.lines) + " lines, " + std::to_string(chunked.names.size()) +
                 " names";
        }));
  }
}

// The since-date: the first counted download's date wherever it stands, or
// the last line's date when nothing is counted.
TEST(TransferChunks, SinceDate) {
  struct Row {
    std::vector<std::string> lines;
    const char* since;
  };
  const Row rows[] = {
      {{Record("UU", 1, "A"), Record("UU", 2, "B"), Record("UD", 3, "C*")}, "01-13-1993"},
      {{Record("UU", 1, "A"), Record("UU", 2, "B"), Record("UD", 3, "C"), Record("UD", 4, "D")},
       "01-13-1993"},
      {{Record("UD", 5, "A"), Record("UU", 2, "B")}, "01-15-1993"},
  };
  for (const Row& row : rows) {
    for (size_t cut = 0; cut <= row.lines.size(); ++cut) {
      Pass chunked = CountChunked(row.lines, {cut});
      EXPECT_EQ(chunked, CountWhole(row.lines)) << cut;
      EXPECT_EQ(chunked.since, row.since) << cut;
    }
  }
}

}  // namespace
}  // namespace quorin
