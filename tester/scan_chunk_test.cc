#include "scan_chunk.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "check.h"
#include "chunk_cuts.h"
#include "listing.h"
#include "listing_pass_for_test.h"

namespace quorin {
namespace {

const std::string kKey = "DIR      ZIP";
const std::string kArchive = "DIR      ZIP   12345 01-02-93 AB Uploader";

using quorin_test_listing::Pass;

// One pass from the top over every line.
Pass ScanWhole(const std::vector<std::string>& lines, uint32_t headerLines) {
  return quorin_test_listing::OnePass(lines, lines.size(), headerLines, kKey);
}

// The lines cut before each index in cuts (ascending), every chunk checked
// alone, then merged in order.
Pass ScanChunked(const std::vector<std::string>& lines, uint32_t headerLines,
                 const std::vector<size_t>& cuts) {
  ListingScanState state;
  state.headerLines = headerLines;
  Pass out;
  quorin_test::MergeInChunks<ListingChunk>(
      lines, cuts,
      [](ListingChunk& chunk, const std::string& line) { CheckChunkLine(chunk, line, kKey); },
      [&](const ListingChunk& chunk) { out.blocks += MergeListingChunk(state, chunk, out.log); });
  out.lines = state.linesRead;
  out.bytes = state.bytesRead;
  out.missing = state.archiveEntryMissing;
  return out;
}

// Header lines that are entry lines holding the archive key (counted, never
// checked, never the entry found), faults of every kind, an archive entry
// later on, long lines.
std::vector<std::string> Listing(bool archiveLater) {
  std::vector<std::string> lines = {kArchive,
                                    kArchive,
                                    "\x01           x",
                                    "",
                                    "  tab\tdesc",
                                    std::string(300, 'L'),
                                    "BAD.ZIP",
                                    "         a description line",
                                    kArchive + std::string(60, 'x')};
  if (!archiveLater) lines.back() = "OTHER    ZIP   12345 01-02-93 AB";
  lines.push_back("");
  return lines;
}

TEST(ListingChunks, EveryCutGivesTheOnePassResult) {
  std::mt19937 random(7);
  for (bool archiveLater : {false, true}) {
    std::vector<std::string> lines = Listing(archiveLater);
    for (uint32_t headerLines : {2u, 3u}) {
      SCOPED_TRACE(testing::Message() << archiveLater << " " << headerLines);
      Pass whole = ScanWhole(lines, headerLines);
      ASSERT_NE(whole.log.find("WARNING!  Line #4 is BLANK!"), std::string::npos);
      EXPECT_EQ(whole.missing, !archiveLater);
      // Chunks of every even size, and random cuts (empty chunks among them).
      std::vector<quorin_test::Cuts> cutsList = quorin_test::EverySize(lines.size());
      for (const quorin_test::Cuts& cuts : quorin_test::RandomCuts(lines.size(), 200, 0, 5, random))
        cutsList.push_back(cuts);
      EXPECT_TRUE(quorin_test::EveryCutGives(whole, cutsList, [&](const quorin_test::Cuts& cuts) {
        return ScanChunked(lines, headerLines, cuts);
      }));
    }
  }
}

// A merge that stops early (a key pressed) takes the chunk's first lines
// only: their count, bytes and blocks, and the archive entry only among
// them.
TEST(ListingChunks, PartMergeCoversOnlyItsLines) {
  std::vector<std::string> lines = {"", "", kArchive, "", "x"};
  ListingChunk chunk;
  for (const std::string& line : lines) CheckChunkLine(chunk, line, kKey);
  struct Row {
    uint32_t take;
    uint32_t lines;
    uint64_t bytes;
    bool missing;
    uint32_t blocks;
  };
  // With 2 header lines: line 3 is the archive entry, 4 is blank, 5 is a
  // short entry line (6 column faults).
  const Row rows[] = {{0, 0, 0, true, 0},
                      {2, 2, 4, true, 0},
                      {3, 3, 4 + kArchive.size() + 2, false, 0},
                      {99, 5, 4 + kArchive.size() + 2 + 2 + 3, false, 7}};
  for (const Row& row : rows) {
    ListingScanState state;
    std::string out;
    EXPECT_EQ(MergeListingChunk(state, chunk, out, row.take), row.blocks) << row.take;
    EXPECT_EQ(state.linesRead, row.lines);
    EXPECT_EQ(state.bytesRead, row.bytes);
    EXPECT_EQ(state.archiveEntryMissing, row.missing);
  }
  // A later chunk numbers its lines on from the earlier ones.
  ListingScanState state;
  state.linesRead = 41;
  std::string out;
  MergeListingChunk(state, chunk, out);
  EXPECT_EQ(out.substr(0, 30), "WARNING!  Line #42 is BLANK!\r\n");
  EXPECT_NE(out.find("WARNING!  Line #46 ...\r\nx\r\n"), std::string::npos);
}

// A chunk asks for its merge as soon as its blocks pass kChunkWarningBytes,
// never for lines without faults; merged there and begun afresh, the
// chunks give the one pass's log, each holding at most the limit and one
// line's blocks.
TEST(ListingChunks, ChunkFullOfWarningsAsksForItsMerge) {
  std::vector<std::string> lines(3, "         fine");
  for (int i = 0; i < 30000; ++i) {
    lines.push_back(i % 3 == 0 ? "" : i % 3 == 1 ? std::string(120, 'F') : "  two blanks");
    lines.push_back(kArchive);
  }
  Pass whole = ScanWhole(lines, 2);
  ListingChunk good;
  for (int i = 0; i < 50000; ++i) EXPECT_FALSE(CheckChunkLine(good, kArchive, kKey));

  ListingScanState state;
  Pass parts;
  ListingChunk chunk;
  int asked = 0;
  size_t most = 0;
  auto merge = [&] {
    most = std::max(most, chunk.rests.size() + chunk.blocks.size() * sizeof(ListingChunk::Block));
    parts.blocks += MergeListingChunk(state, chunk, parts.log);
    chunk = ListingChunk{};
  };
  for (const std::string& line : lines) {
    if (!CheckChunkLine(chunk, line, kKey)) continue;
    ++asked;
    merge();
  }
  merge();
  parts.lines = state.linesRead;
  parts.bytes = state.bytesRead;
  parts.missing = state.archiveEntryMissing;
  EXPECT_EQ(parts, whole);
  EXPECT_GE(asked, 10);
  EXPECT_GE(most, kChunkWarningBytes);
  EXPECT_LT(most, kChunkWarningBytes + 8 * (300 + sizeof(ListingChunk::Block)));
}

}  // namespace
}  // namespace quorin
