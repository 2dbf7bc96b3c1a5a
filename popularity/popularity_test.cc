#include "popularity.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "host_fixture.h"
#include "transfer_pass_for_test.h"

namespace quorin {
namespace {

using quorin_test::ScratchDir;
using quorin_test::WriteFile;

// prefix followed by the number (built by appending, which g++ 12 checks
// without false alarms).
std::string Numbered(std::string prefix, size_t number) {
  prefix += std::to_string(number);
  return prefix;
}

TEST(SolbraneParameter, SevenFields) {
  // The literal is split after \xDB because the B that follows would be read as another hex digit.
  // Backslashes stay in the paths; only "/" separates fields.
  SolbraneParameter p = SplitParameter(
      "3/LOGS\\XFER.LOG/OUT\\/My\xDB"
      "BBS/14/1/5");
  EXPECT_EQ(p.node, 3);
  EXPECT_EQ(p.logPath, "LOGS\\XFER.LOG");
  EXPECT_EQ(p.outputPrefix, "OUT\\");
  EXPECT_EQ(p.systemName, "My BBS");
  EXPECT_EQ(p.foreground, 14);
  EXPECT_EQ(p.background, 1);
  EXPECT_EQ(p.threshold, 5);
  EXPECT_EQ(SolbraneLabel(p), "My BBS is Running SOLBRANE");
}

// A number with a stray character is 0 as a whole. Colours are cut to 4 characters and then to 8
// bits: 00014 becomes 0001, so 1, and 300 becomes 44. The threshold keeps its sign and its full
// width.
TEST(SolbraneParameter, MissingAndMalformedFields) {
  struct Row {
    const char* name;
    const char* text;
    const char* log;
    const char* system;
    uint8_t foreground, background;
    int64_t threshold;
  } rows[] = {
      {"fewer fields", "1/X.LOG", "X.LOG", "", 0, 0, 0},
      {"empty", "", "", "", 0, 0, 0},
      {"malformed numbers", "1/L/O/N/14 /x/5x", "L", "N", 0, 0, 0},
      {"low 8 bits of colours", "1/L/O/N/300/$0F/-2", "L", "N", 44, 15, -2},
      {"threshold wider than 16 bits", "1/L/O/N/7/0/70000", "L", "N", 7, 0, 70000},
      {"colour cut to 4", "1/L/O/N/00014/1/1", "L", "N", 1, 1, 1},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    SolbraneParameter p = SplitParameter(row.text);
    EXPECT_EQ(p.logPath, row.log);
    EXPECT_EQ(p.systemName, row.system);
    EXPECT_EQ(p.foreground, row.foreground);
    EXPECT_EQ(p.background, row.background);
    EXPECT_EQ(p.threshold, row.threshold);
  }
  EXPECT_EQ(SplitParameter(std::string("1/L/O/").append(40, 'N')).systemName, std::string(31, 'N'));
  EXPECT_EQ(SplitParameter(std::string("1/").append(70, 'L')).logPath, std::string(64, 'L'));
}

// A packed name holds the name's first 12 bytes and its length: names of
// every length, any bytes, come back as they went in, and two names pack
// alike only when those bytes are alike.
TEST(PackedNames, HoldTheNameExactly) {
  std::mt19937 random(9);
  for (size_t length = 0; length <= 14; ++length) {
    SCOPED_TRACE(length);
    for (int round = 0; round < 200; ++round) {
      std::string name(length, ' ');
      for (char& c : name) c = static_cast<char>(random() % 4 == 0 ? 0 : random());
      const std::string kept = name.substr(0, kDownloadNameWidth);
      ASSERT_EQ(UnpackName(PackName(name)), kept);
      std::string other = kept;
      if (!other.empty()) {
        other[random() % other.size()] ^= static_cast<char>(1 + random() % 255);
        EXPECT_FALSE(PackName(other) == PackName(name));
      }
      if (kept.size() < kDownloadNameWidth) {
        EXPECT_FALSE(PackName(kept + "X") == PackName(kept)) << "a longer name";
      }
    }
  }
}

// Default chunks of at least 4 MiB, fewer threads when fewer chunks; with a
// knob set the plan is PlanScan's.
TEST(TransferScanPlan, ChunksOfAtLeastTheFloor) {
  struct Row {
    ScanSettings settings;
    uint64_t size;
    unsigned cores;
    uint64_t chunkBytes;
    uint64_t chunks;
    unsigned threads;
  } rows[] = {
      {{}, 60u << 20, 15, kMinTransferChunkBytes, 15, 15},
      {{}, (9u << 20) + 1, 15, kMinTransferChunkBytes, 3, 3},
      {{}, 400u << 20, 15, ((400u << 20) + 59) / 60, 60, 15},
      {{}, 1u << 30, 2, 16u << 20, 64, 2},
      {{}, 5u << 20, 15, kMinTransferChunkBytes, 2, 1},
      {{4, 0}, 60u << 20, 1, (60u << 20) / 16, 16, 4},
      {{4, 1000}, 60u << 20, 15, 1000, (60u << 20) / 1000 + 1, 4},
      {{0, 1u << 20}, 60u << 20, 15, 1u << 20, 60, 15},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::to_string(row.size) + " bytes, " + std::to_string(row.cores) + " cores");
    ScanPlan plan = PlanTransferScan(row.settings, row.size, row.cores);
    EXPECT_EQ(plan.chunkBytes, row.chunkBytes);
    EXPECT_EQ(plan.chunks, row.chunks);
    EXPECT_EQ(plan.threads, row.threads);
    EXPECT_EQ(plan.size, row.size);
  }
}

// CountDownload returns false for a new name in a full table and then leaves the table as it was.
// Names are held in order of first appearance.
TEST(DownloadTable, FirstAppearanceAndLimit) {
  DownloadTable table;
  ReserveDownloadTable(table);
  EXPECT_TRUE(CountDownload(table, "B.ZIP"));
  EXPECT_TRUE(CountDownload(table, "A.ZIP"));
  EXPECT_TRUE(CountDownload(table, "B.ZIP"));
  EXPECT_TRUE(CountDownload(table, "b.zip"));  // case counts
  EXPECT_EQ(table.names, (std::vector<Text>{"B.ZIP", "A.ZIP", "b.zip"}));
  EXPECT_EQ(table.counts, (std::vector<int32_t>{2, 1, 1}));

  for (size_t i = table.names.size(); i < kMaxDownloadNames; ++i) {
    ASSERT_TRUE(CountDownload(table, Numbered("N", i)));
  }
  EXPECT_EQ(table.names.size(), kMaxDownloadNames);
  EXPECT_FALSE(CountDownload(table, "NEW.ZIP"));
  EXPECT_TRUE(CountDownload(table, "A.ZIP"));  // names held still count
  EXPECT_EQ(table.names.size(), kMaxDownloadNames);
  EXPECT_EQ(table.counts[1], 2);
}

// Writes a log and scans it into the table without a progress bar. Each Scan reserves the table
// again, and the case that scans twice relies on it being empty then.
struct ScanFixture {
  ScratchDir dir;
  DownloadTable table;
  ScanResult Scan(const std::string& log) {
    WriteFile(dir / "XFER.LOG", log);
    ReserveDownloadTable(table);
    TextReader reader;
    // EXPECT and not ASSERT, because ASSERT returns without a value and cannot stand in a function
    // that gives a result.
    EXPECT_TRUE(OpenTextReader(reader, dir / "XFER.LOG"));
    return ScanTransferLog(reader, log.size(), table, nullptr);
  }
};

TEST(SolbraneScan, SinceDateFromFirstDownload) {
  ScanFixture f;
  ScanResult r = f.Scan(quorin_test::CrLf({
      "UU,1,01-01-1993,x,UP.ZIP",
      "UD,1,01-02-1993,x,STAR.ZIP*",
      "DL,1,01-03-1993,x,DL.ZIP",
      "UD,1,01-05-1993,x,FIRST.ZIP",
      "xD,1,01-07-1993,x,FIRST.ZIP",
      "UD,1,01-08-1993,x,SECOND.ZIP",
  }));
  EXPECT_EQ(r.sinceDate, "01-05-1993");
  EXPECT_EQ(r.lines, 6u);
  EXPECT_FALSE(r.tableFull);
  EXPECT_EQ(f.table.names, (std::vector<Text>{"FIRST.ZIP", "SECOND.ZIP"}));
  EXPECT_EQ(f.table.counts, (std::vector<int32_t>{2, 1}));

  r = f.Scan(quorin_test::CrLf({"UU,1,01-01-1993,x,A", "UU,1,02-02-1993,x,B"}));
  EXPECT_EQ(r.sinceDate, "02-02-1993");  // no download: the last record's date
  EXPECT_TRUE(f.table.names.empty());
}

// The log parser keeps 13 characters, so a star after a full 12-character name is still seen; the
// table then keeps 12, which makes these three names one.
TEST(SolbraneScan, LongNamesCountTogether) {
  ScanFixture f;
  f.Scan(
      quorin_test::CrLf({"UD,,d,,ABCDEFGHIJKLM", "UD,,d,,ABCDEFGHIJKLMN", "UD,,d,,ABCDEFGHIJKL"}));
  EXPECT_EQ(f.table.names, (std::vector<Text>{"ABCDEFGHIJKL"}));
  EXPECT_EQ(f.table.counts, (std::vector<int32_t>{3}));
}

TEST(SolbraneScan, EndsAtTheFirstNameBeyondTheLimit) {
  ScanFixture f;
  std::string log;
  for (size_t i = 0; i < kMaxDownloadNames; ++i) {
    log += Numbered("UD,,01-01-1993,,F", i);
    log += "\r\n";
  }
  log += "UD,,01-01-1993,,F7\r\n";    // held: counted
  log += "UD,,01-01-1993,,LAST\r\n";  // the 4601st name: the scan ends
  log += "UD,,01-01-1993,,F7\r\n";    // not reached
  ScanResult r = f.Scan(log);
  EXPECT_TRUE(r.tableFull);
  // The line that brings one name too many is itself counted as read. F7 stays at 2; the line
  // after the stop would make it 3.
  EXPECT_EQ(r.lines, kMaxDownloadNames + 2);
  EXPECT_EQ(f.table.names.size(), kMaxDownloadNames);
  EXPECT_EQ(f.table.counts[7], 2);
}

// On one thread, in chunks of every size, the count is a pass from the top:
// the same names, counts, since-date and lines, and at a 4601st name the
// scan ends at its line, the line after it left unread.
TEST(SolbraneScan, OneThreadInChunksIsAPassFromTheTop) {
  ScratchDir dir;
  std::mt19937 random(7);
  for (size_t fullAt : {size_t{0}, size_t{1}, size_t{3000}, size_t{5999}}) {
    std::vector<std::string> lines = {"UU,1,01-01-1993,x,UP.ZIP", "ND,1,01-02-1993,x,STAR.ZIP*"};
    for (size_t i = 0; i < 6000; ++i) {
      if (fullAt > 0 && i == fullAt) {
        // The table fills up here: the next new name has no room.
        for (size_t n = 0; n < kMaxDownloadNames + 1; ++n)
          lines.push_back(Numbered("UD,1,01-09-1993,x,FULL", n));
      }
      size_t pick = random() % 5;
      lines.push_back(Numbered(pick == 0 ? "xD,1,01-03-1993,x,NAME" : "UD,1,01-04-1993,x,NAME",
                               random() % 300) +
                      (pick == 1 ? "-LONGER-THAN-TWELVE" : ""));
    }
    std::string log;
    for (const std::string& line : lines) log += line + "\r\n";
    WriteFile(dir / "XFER.LOG", log);
    const quorin_test_transfer::Pass expected = quorin_test_transfer::OnePass(lines);
    EXPECT_EQ(expected.full, fullAt > 0);
    for (uint64_t chunkBytes : {1ull, 64ull, 4096ull, 100000ull, 0ull}) {
      std::string label =
          "full at " + std::to_string(fullAt) + ", chunk " + std::to_string(chunkBytes);
      DownloadTable table;
      TextReader reader;
      ASSERT_TRUE(OpenTextReader(reader, dir / "XFER.LOG"));
      ScanResult r = ScanTransferLog(reader, log.size(), table, nullptr,
                                     PlanScan(ScanSettings{1, chunkBytes}, log.size(), 1));
      EXPECT_EQ(table.names, expected.names) << label;
      EXPECT_EQ(table.counts, expected.counts) << label;
      EXPECT_EQ(r.sinceDate, expected.since) << label;
      EXPECT_EQ(r.lines, expected.lines) << label;
      EXPECT_EQ(r.tableFull, expected.full) << label;
      EXPECT_EQ(reader.lines, expected.lines) << label;
    }
  }
}

// On several threads, the table running full within a later chunk (whose
// lines are then counted again from the log, those before it passed by
// their CRs, some lines ended by a CR alone): the pass from the top, lines
// read included.
TEST(SolbraneScan, SeveralThreadsGiveThePassFromTheTop) {
  ScratchDir dir;
  std::mt19937 random(8);
  std::vector<std::string> lines = {"UU,1,01-01-1993,x,UP.ZIP"};
  for (size_t i = 0; i < 9000; ++i) {
    if (i == 5000) {
      for (size_t n = 0; n < kMaxDownloadNames; ++n)
        lines.push_back(Numbered("UD,1,01-09-1993,x,FULL", n));
    }
    lines.push_back(Numbered("UD,1,01-04-1993,x,NAME", random() % 300));
  }
  std::string log;
  for (size_t i = 0; i < lines.size(); ++i) log += lines[i] + (i % 3 == 0 ? "\r" : "\r\n");
  WriteFile(dir / "XFER.LOG", log);
  const quorin_test_transfer::Pass expected = quorin_test_transfer::OnePass(lines);
  ASSERT_TRUE(expected.full);
  for (uint64_t chunkBytes : {4096ull, 100000ull, 300000ull}) {
    for (unsigned threads : {2u, 5u}) {
      std::string label = std::to_string(threads) + " threads, chunk " + std::to_string(chunkBytes);
      DownloadTable table;
      TextReader reader;
      ASSERT_TRUE(OpenTextReader(reader, dir / "XFER.LOG"));
      ScanResult r = ScanTransferLog(reader, log.size(), table, nullptr,
                                     PlanScan(ScanSettings{threads, chunkBytes}, log.size(), 8));
      EXPECT_EQ(table.names, expected.names) << label;
      EXPECT_EQ(table.counts, expected.counts) << label;
      EXPECT_EQ(r.sinceDate, expected.since) << label;
      EXPECT_EQ(r.lines, expected.lines) << label;
      EXPECT_EQ(r.tableFull, expected.full) << label;
    }
  }
}

// The halving-gap exchange sort the list order is defined by.
void ReferenceShellSort(std::vector<Text>& names, std::vector<int32_t>& counts) {
  long n = static_cast<long>(names.size());
  long gap = n;
  for (;;) {
    // Halved before the first pass: 9 names use the gaps 4, 2 and 1, and 0 or 1 names make no
    // pass.
    gap /= 2;
    if (gap == 0) break;
    for (long i = 0; i < n - gap; ++i) {
      // j is signed because stepping back by gap must be able to fall below 0 to end the loop.
      for (long j = i; j >= 0; j -= gap) {
        size_t a = static_cast<size_t>(j), b = static_cast<size_t>(j + gap);
        if (counts[a] < counts[b] || (counts[a] == counts[b] && names[a] > names[b])) {
          std::swap(counts[a], counts[b]);
          std::swap(names[a], names[b]);
        } else {
          break;
        }
      }
    }
  }
}

TEST(SolbraneSort, CountsDownThenNames) {
  DownloadTable table;
  ReserveDownloadTable(table);
  for (const char* name : {"C", "B", "A", "\xE1", "D", "B"}) CountDownload(table, name);
  CountDownload(table, "D");
  SortDownloads(table);
  EXPECT_EQ(table.names, (std::vector<Text>{"B", "D", "A", "C", "\xE1"}));
  EXPECT_EQ(table.counts, (std::vector<int32_t>{2, 2, 1, 1, 1}));
}

// The table sorted, against the halving-gap sort of its names and counts.
void ExpectSortedAsTheHalvingSort(DownloadTable& table) {
  std::vector<Text> names = table.names;
  std::vector<int32_t> counts = table.counts;
  ReferenceShellSort(names, counts);
  SortDownloads(table);
  EXPECT_EQ(table.names, names);
  EXPECT_EQ(table.counts, counts);
}

TEST(SolbraneSort, SameOrderAsTheHalvingSort) {
  std::mt19937 random(7);
  for (int size : {0, 1, 2, 3, 17, 400}) {
    SCOPED_TRACE(size);
    DownloadTable table;
    ReserveDownloadTable(table);
    for (int i = 0; i < size * 5; ++i) {
      CountDownload(table, Numbered("N", random() % static_cast<unsigned>(size + 1)));
    }
    ExpectSortedAsTheHalvingSort(table);
  }
}

// Names that tie on their first eight bytes, hold code 0 or codes above 127,
// or are prefixes of each other, in every order of first appearance.
TEST(SolbraneSort, NamesAlikeInTheirFirstBytes) {
  using namespace std::string_literals;
  const std::vector<Text> pool = {"ABCDEFGH"s,     "ABCDEFGH1"s, "ABCDEFGH\0"s, "ABCDEFGHIJKL"s,
                                  "ABCDEFGHIJKK"s, "ABCDEFG"s,   "AB"s,         "AB\0"s,
                                  "AB\0C"s,        "\0"s,        "\xE1"s,       "\xE1\x01"s,
                                  "ABCDEFG\xFF"s,  "ABCDEFGa"s,  "a"s};
  std::mt19937 random(11);
  for (int round = 0; round < 50; ++round) {
    SCOPED_TRACE(round);
    DownloadTable table;
    ReserveDownloadTable(table);
    std::vector<Text> shuffled = pool;
    std::shuffle(shuffled.begin(), shuffled.end(), random);
    for (const Text& name : shuffled) {
      // Counts of 1 to 3, so that some names tie on their counts.
      for (unsigned n = random() % 3 + 1; n > 0; --n) ASSERT_TRUE(CountDownload(table, name));
    }
    // Counts as the table's numbers may hold them, past the sign too.
    if (round % 5 == 4) {
      for (int32_t& count : table.counts) {
        if (random() % 2 == 0) count = -count;
      }
      table.counts[0] = INT32_MIN;
      table.counts[1] = INT32_MAX;
    }
    ExpectSortedAsTheHalvingSort(table);
  }
}

// One block for each gap including the final 0: 7 gives 3, 1, 0, and 4600 gives 2300, 1150 and so
// on down to 1 and 0, 13 in all.
TEST(SolbraneSort, BlocksPerGap) {
  struct Row {
    size_t n;
    int blocks;
  } rows[] = {{0, 1}, {1, 1}, {2, 2}, {3, 2}, {4, 3}, {7, 3}, {8, 4}, {4600, 13}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.n);
    EXPECT_EQ(SortBlockCount(row.n), row.blocks);
  }
}

}  // namespace
}  // namespace quorin
