// SOLBRANE with its scan on several threads: TOPTEN.IND, SOLBRANE.TXT, the
// screens and the exit code byte for byte those of the one-thread run, on
// the sample host and on transfer logs built to put a 4601st name, line
// ends, long lines and byte 26 in later chunks, and on a log that grows
// while the run reads it.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "frame.h"
#include "host_fixture.h"
#include "scan_knobs.h"

namespace {

using quorin_test::ReadFile;
using quorin_test::RunOptions;
using quorin_test::RunResult;
using quorin_test::ScanKnobs;
using quorin_test::ScratchDir;
using quorin_test::WriteFile;

const char kParameter[] = "1/XFER.LOG/OUT\\/Test/7/0/1";

std::string Name(int n) {
  std::string name = "F";
  name += std::to_string(n);
  name += n % 3 == 0 ? ".ARC" : ".ZIP";
  return name;
}

std::string Download(const char* type, int day, const std::string& name) {
  std::string line = type;
  line += ",28800,";
  line += day < 9 ? "02-0" : "02-";
  line += std::to_string(day + 1);
  line += "-1993,10:00,";
  line += name;
  line += ",Caller,Somewhere\r\n";
  return line;
}

// DIR.IND for the names F0 .. F(names-1), keys in ascending order.
std::string Index(int names) {
  std::vector<std::string> keys;
  for (int n = 0; n < names; ++n) keys.push_back(quorin::FixedFileName(Name(n)));
  std::sort(keys.begin(), keys.end());
  std::string index;
  for (size_t i = 0; i < keys.size(); ++i) {
    index += keys[i];
    index += static_cast<char>(i & 0xFF);
    index += static_cast<char>((i >> 8) & 0xFF);
    index += "\x01\x02\x7F\x7F";
  }
  return index;
}

// Uploads first (the since-date comes later), then downloads of names in
// order, each name downloaded a few times, names held coming back, a long
// line across the ends of 4096-byte chunks, CR LF split there.
std::string Log(int distinct) {
  std::string log;
  for (int i = 0; i < 30; ++i) log += Download("UU", i % 28, Name(i));
  for (int n = 0; n < distinct; ++n) {
    size_t chunkEnd = (log.size() / 4096 + 1) * 4096;
    if (chunkEnd - log.size() < 300 && n % 5 == 0) {
      // The line's CR is a chunk's last byte, its LF the next one's first.
      std::string line = "UD,1,02-11-1993,x,F7.ZIP,";
      line += std::string(chunkEnd - 1 - log.size() - line.size(), 'p');
      log += line + "\r\n";
    } else if (chunkEnd - log.size() < 300 && n % 5 == 1) {
      log += "ND,1,02-12-1993,x," + Name(n / 2) + "," + std::string(400, 'q') + "\r\n";
    }
    log += Download("UD", n % 28, Name(n));
    if (n % 2 == 0) log += Download("xD", n % 28, Name(n / 3));
    if (n % 11 == 0) log += Download("ND", n % 28, Name(n) + "*");
  }
  // After the table is full, downloads of names it holds (not counted).
  for (int i = 0; i < 200; ++i) log += Download("UD", 3, Name(i % 5));
  return log;
}

struct Case {
  const char* name;
  std::string log;
  std::string smallChunk;
  bool cuttable = true;
  std::string growth;  // appended at the run's first read of the log
};

std::vector<Case> Cases() {
  std::string sample =
      ReadFile(std::string(QUORIN_SOURCE_DIR) + "/examples/host/LOGS/TRANSFER.LOG");
  std::string endMark = Log(800);
  endMark.insert(endMark.size() * 3 / 4,
                 "\x1a"
                 "UD,1,02-02-1993,x,LATE.ZIP\r\n");
  std::string lfTail = Log(600);
  for (int i = 0; i < 300; ++i) lfTail += "UD,1,02-02-1993,x,LF.ZIP\n";
  std::string growth;
  for (int i = 0; i < 300; ++i) growth += Download("UD", 5, "F1.ZIP");
  // Every third line ended by a CR alone: the lines before the chunk the
  // table runs full in are passed by their CRs.
  std::string crOnly = Log(4700);
  size_t ends = 0;
  for (size_t at = crOnly.find("\r\n"); at != std::string::npos; at = crOnly.find("\r\n", at + 1)) {
    if (ends++ % 3 == 0) crOnly.erase(at + 1, 1);
  }
  return {
      {"sample host", sample, "256", true, ""},
      {"a 4601st name in a later chunk", Log(4700), "4096", true, ""},
      {"exactly 4600 names", Log(4600), "4096", true, ""},
      {"byte 26 in a later chunk", endMark, "4096", true, ""},
      {"LF-only lines after the last CR", lfTail, "4096", true, ""},
      {"one line", Download("UD", 1, "F1.ZIP"), "7", true, ""},
      {"no CR at all", "UD,1,02-02-1993,x,F1.ZIP\nUD,1,02-02-1993,x,F2.ZIP\n", "7", false, ""},
      {"a 4601st name after lines ended by CR alone", crOnly, "4096", true, ""},
      {"the log grows during the run", Log(2000), "4096", true, growth},
  };
}

struct Outcome {
  int exitCode = -1;
  std::string screens, topTen, secondTopTen, list;
  bool operator==(const Outcome&) const = default;
};

Outcome RunIn(const ScratchDir& dir, const Case& c, RunOptions options) {
  WriteFile(dir / "XFER.LOG", c.log);
  if (!c.growth.empty()) {
    options.preload = quorin_test::FaultShimPath();
    options.env["QUORIN_FAULT_GROW"] = "XFER.LOG";
    options.env["QUORIN_FAULT_GROW_TEXT"] = c.growth;
  }
  options.directory = dir.path;
  options.fakeTime = "1993-02-14 07:30:00";
  RunResult r = quorin_test::Run(quorin_test::StagePath("bin/solbrane"), {kParameter}, options);
  return {r.exitCode, r.out, ReadFile(dir / "IDX/TOPTEN.IND"), ReadFile(dir / "OUT/TOPTEN.IND"),
          ReadFile(dir / "OUT/SOLBRANE.TXT")};
}

void WriteHost(const ScratchDir& dir) {
  mkdir((dir / "IDX").c_str(), 0755);
  mkdir((dir / "OUT").c_str(), 0755);
  quorin_test::WriteSettingsFile(dir / "KARDUN.CFG",
                                 {{32, "IDX\\"}, {112, "FREE.LST"}, {116, "1"}, {117, "14"}}, 130);
  std::string index = Index(4700);
  // The sample host's names too.
  WriteFile(dir / "IDX/DIR.IND", index);
  WriteFile(dir / "FREE.LST", "*.ARC\r\nF1.ZIP\r\n");
}

TEST(SolbraneParallel, SameBytesAsOneThread) {
  for (const Case& c : Cases()) {
    ScratchDir dir;
    WriteHost(dir);
    if (std::string(c.name) == "sample host")
      WriteFile(dir / "IDX/DIR.IND",
                ReadFile(std::string(QUORIN_SOURCE_DIR) + "/examples/host/INDEX/DIR.IND"));
    RunOptions one;
    quorin_test::SetScanKnobs(one, ScanKnobs{1, ""}, dir / "counts");
    Outcome expected = RunIn(dir, c, one);
    ASSERT_EQ(expected.exitCode, 0) << c.name << expected.screens;
    // One thread is the same scan, on the calling thread.
    std::vector<quorin_test::ScanCounts> oneScan = quorin_test::ReadScanCounts(dir / "counts");
    ASSERT_EQ(oneScan.size(), 1u) << c.name;
    EXPECT_EQ(oneScan[0].threads, 1u) << c.name;
    EXPECT_GT(expected.topTen.size(), 0u) << c.name;
    for (const ScanKnobs& knobs : quorin_test::ParallelKnobs(c.smallChunk)) {
      std::string label = std::string(c.name) + ", " + quorin_test::Describe(knobs);
      RunOptions options;
      quorin_test::SetScanKnobs(options, knobs, dir / "counts");
      Outcome got = RunIn(dir, c, options);
      EXPECT_EQ(got.exitCode, expected.exitCode) << label;
      EXPECT_EQ(got.screens, expected.screens) << label;
      EXPECT_TRUE(got.topTen == expected.topTen) << label;
      EXPECT_EQ(got.secondTopTen, expected.secondTopTen) << label;
      EXPECT_EQ(got.list, expected.list) << label;
      EXPECT_EQ(quorin_test::ScanRanAsAsked(dir / "counts", knobs, c.cuttable, !c.growth.empty()),
                "")
          << label;
    }
  }
}

// What the comparison above rests on: the 4601st name ends the count (the
// downloads of F0 .. F4 after it do not count), and the growth is counted.
TEST(SolbraneParallel, TheCasesShowTheirPoint) {
  std::vector<Case> cases = Cases();
  auto countOf = [](const std::string& topTen, const std::string& key) {
    for (size_t at = 0; at + 23 <= topTen.size(); at += 23) {
      if (topTen.compare(at, 12, key) == 0)
        return static_cast<int>(static_cast<uint8_t>(topTen[at + 18]) |
                                (static_cast<uint8_t>(topTen[at + 19]) << 8));
    }
    return 0;
  };
  ScratchDir dir;
  WriteHost(dir);
  RunOptions one;
  one.env["QUORIN_THREADS"] = "1";
  Outcome full = RunIn(dir, cases[1], one);
  Outcome held = RunIn(dir, cases[2], one);
  EXPECT_EQ(countOf(full.topTen, "F1       ZIP"), 2);   // not the 40 more at the end
  EXPECT_EQ(countOf(held.topTen, "F1       ZIP"), 42);  // all 4600 held: they count
  Outcome grown = RunIn(dir, cases.back(), one);
  EXPECT_EQ(countOf(grown.topTen, "F1       ZIP"), 342);
}

}  // namespace
