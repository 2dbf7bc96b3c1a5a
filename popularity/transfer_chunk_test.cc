#include "transfer_chunk.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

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
  std::vector<TransferChunk> chunks(cuts.size() + 1);
  chunks[0].keepOrder = false;  // the first chunk never needs its order
  size_t chunk = 0;
  for (size_t i = 0; i < lines.size(); ++i) {
    while (chunk < cuts.size() && cuts[chunk] <= i) ++chunk;
    ScanTransferChunkLine(chunks[chunk], lines[i]);
  }
  DownloadTable table;
  ReserveDownloadTable(table);
  TransferScanState state;
  for (const TransferChunk& c : chunks) {
    if (!MergeTransferChunk(state, table, c)) break;
  }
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
    std::vector<std::vector<size_t>> cutsList;
    for (size_t size : {1u, 2u, 3u, 64u, 999u, 4600u, 4601u}) {
      std::vector<size_t> cuts;
      for (size_t at = size; at < lines.size(); at += size) cuts.push_back(at);
      cutsList.push_back(cuts);
    }
    for (int round = 0; round < 40; ++round) {
      std::vector<size_t> cuts(1 + random() % 8);
      for (size_t& cut : cuts) cut = random() % (lines.size() + 1);
      std::sort(cuts.begin(), cuts.end());
      cutsList.push_back(cuts);
    }
    for (const std::vector<size_t>& cuts : cutsList) {
      Pass chunked = CountChunked(lines, cuts);
      ASSERT_TRUE(chunked == whole)
          << cuts.size() << " cuts, first at " << (cuts.empty() ? 0 : cuts[0]) << ": "
          << chunked.lines << " lines, " << chunked.names.size() << " names";
    }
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
