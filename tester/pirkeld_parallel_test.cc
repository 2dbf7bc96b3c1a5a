// PIRKELD with its scan on several threads: the error log, the screens and
// the exit code byte for byte those of the one-thread run, whose log is a
// pass from the top's, on the sample host and on listings built to put line
// ends, long lines and byte 26 at chunk ends; and a key pressed on a
// terminal in the middle of a scan, on several threads and on one.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <string>
#include <vector>

#include "check.h"
#include "host_fixture.h"
#include "listing.h"
#include "listing_pass_for_test.h"
#include "pty_run.h"
#include "scan_knobs.h"
#include "textfile.h"

namespace {

using quorin_test::ReadFile;
using quorin_test::RunOptions;
using quorin_test::RunResult;
using quorin_test::ScanKnobs;
using quorin_test::ScratchDir;
using quorin_test::WriteFile;

const std::string kHeader(quorin::kListingHeaderLine);
const std::string kRuler(quorin::kListingRulerLine);
const std::string kArchive = "DIR      ZIP    4567 01-02-93 AB Sysop";

void WriteSettings(const ScratchDir& dir) {
  quorin_test::WriteSettingsFile(
      dir / "KARDUN.CFG",
      {{14, "7"}, {15, "1"}, {46, "6"}, {47, "7"}, {81, "Z"}, {116, "4"}, {117, "14"}, {145, ""}});
}

// Appends a description line whose CR falls on offset cr (when it can).
void LineEndingAt(std::string& listing, size_t cr) {
  size_t length = cr > listing.size() + 9 ? cr - listing.size() : 9;
  listing += "         " + std::string(length - 9, 'd') + "\r\n";
}

// Entries and descriptions with a fault every few lines: blank lines, a tab
// indent, long lines, wrong dashes; CR LF split at the 4096-byte chunk ends,
// lines over 255 characters across them.
std::string Generated(bool dateLine, bool archive, size_t size) {
  std::string listing = kHeader + "\r\n" + kRuler + "\r\n";
  if (dateLine) listing += "\x01           12-24-93\r\n";
  for (int i = 0; listing.size() < size; ++i) {
    size_t chunkEnd = (listing.size() / 4096 + 1) * 4096;
    if (chunkEnd - listing.size() < 120 && i % 3 == 0) {
      LineEndingAt(listing, chunkEnd - 1);  // CR the last byte of a chunk, LF the first of the next
      continue;
    }
    if (chunkEnd - listing.size() < 200 && i % 3 == 1) {
      listing += "LONG     ZIP   12345 01-02-93 AB " + std::string(400, 'u') + "\r\n";
      continue;
    }
    std::string n = std::to_string(i);
    if (i % 37 == 0) listing += "\r\n";
    if (i % 53 == 0) listing += "\ttab indent\r\n";
    if (i % 71 == 0) listing += "         " + std::string(90, 'x') + "\r\n";
    if (i % 97 == 0) listing += "BAD" + n + ".ZIP 123 1/1/93\r\n";
    if (archive && i == 500) listing += kArchive + "\r\n";
    listing += "F" + n + std::string(8 - std::min<size_t>(8, n.size() + 1), ' ') +
               " ZIP   12345 01-02-93 AB Uploader " + n + "\r\n";
    listing += "         Description of file " + n + "\r\n";
  }
  return listing;
}

struct Case {
  const char* name;
  std::string listing;
  std::string smallChunk;
  bool cuttable = true;  // has line ends to cut chunks at
};

std::vector<Case> Cases() {
  std::string later = Generated(true, true, 40000);
  later.insert(30001,
               "\x1a"
               "after the end mark\r\n");
  std::string lfTail = Generated(false, true, 30000);
  for (int i = 0; i < 1000; ++i) lfTail += "         lf only line\n";
  return {
      {"sample host", ReadFile(std::string(QUORIN_SOURCE_DIR) + "/examples/host/DIR"), "256"},
      {"date line, archive entry in a later chunk", Generated(true, true, 60000), "4096"},
      {"no date line, no archive entry", Generated(false, false, 60000), "4096"},
      {"byte 26 in a later chunk", later, "4096"},
      {"LF-only lines after the last CR", lfTail, "4096"},
      {"one line", kHeader + "\r\n", "7"},
      {"no CR at all", kHeader + "\n" + kRuler + "\n" + kArchive + "\n", "7", false},
  };
}

struct Outcome {
  int exitCode = -1;
  std::string screens;
  bool logKept = false;
  std::string log;
};

Outcome RunIn(const ScratchDir& dir, RunOptions options) {
  options.directory = dir.path;
  options.input = "n";
  options.env["PATH"] = dir / "nowhere";
  RunResult r = quorin_test::Run(quorin_test::StagePath("bin/pirkeld"), {}, options);
  Outcome out{r.exitCode, r.out, quorin_test::Exists(dir / "DIR.ERR"), ReadFile(dir / "DIR.ERR")};
  return out;
}

// The error log of a pass from the top over the listing's lines, as the
// text reader gives them: the reference for the one-thread run.
std::string OnePassLog(const std::string& path) {
  std::vector<std::string> lines;
  quorin::TextReader reader;
  EXPECT_TRUE(quorin::OpenTextReader(reader, path));
  std::string line;
  while (quorin::ReadTextLine(reader, line)) lines.push_back(line);
  auto at = [&lines](size_t i) { return i < lines.size() ? lines[i] : std::string(); };
  std::string log;
  if (!quorin::IsListingHeaderLine(at(0))) quorin::AppendHeaderBlock(log, 1, at(0));
  if (!quorin::IsListingRulerLine(at(1))) quorin::AppendHeaderBlock(log, 2, at(1));
  uint32_t headerLines = quorin::IsThirdHeaderLine(at(2)) ? 3 : 2;
  const quorin::Text key = quorin::ArchiveEntryKey("DIR", quorin::ArchiveKind("Z"));
  quorin_test_listing::Pass pass =
      quorin_test_listing::OnePass(lines, lines.size(), headerLines, key);
  log += pass.log;
  if (pass.missing) quorin::AppendMissingArchiveBlock(log, key);
  return log;
}

TEST(PirkeldParallel, SameBytesAsOneThread) {
  for (const Case& c : Cases()) {
    ScratchDir dir;
    WriteSettings(dir);
    WriteFile(dir / "DIR", c.listing);
    RunOptions one;
    quorin_test::SetScanKnobs(one, ScanKnobs{1, ""}, dir / "counts");
    Outcome expected = RunIn(dir, one);
    ASSERT_EQ(expected.exitCode, 0) << c.name;
    EXPECT_TRUE(expected.log == OnePassLog(dir / "DIR")) << c.name;
    // One thread is the same scan, on the calling thread.
    std::vector<quorin_test::ScanCounts> oneScan = quorin_test::ReadScanCounts(dir / "counts");
    ASSERT_EQ(oneScan.size(), 1u) << c.name;
    EXPECT_EQ(oneScan[0].threads, 1u) << c.name;
    for (const ScanKnobs& knobs : quorin_test::ParallelKnobs(c.smallChunk)) {
      std::string label = std::string(c.name) + ", " + quorin_test::Describe(knobs);
      RunOptions options;
      quorin_test::SetScanKnobs(options, knobs, dir / "counts");
      Outcome got = RunIn(dir, options);
      EXPECT_EQ(got.exitCode, expected.exitCode) << label;
      EXPECT_EQ(got.screens, expected.screens) << label;
      EXPECT_EQ(got.logKept, expected.logKept) << label;
      EXPECT_EQ(got.log, expected.log) << label;
      EXPECT_EQ(quorin_test::ScanRanAsAsked(dir / "counts", knobs, c.cuttable, false), "") << label;
    }
  }
}

// The generated listings hold every fault kind, so the comparison above
// compares warning blocks of each kind.
TEST(PirkeldParallel, GeneratedListingsHoldEveryFault) {
  ScratchDir dir;
  WriteSettings(dir);
  WriteFile(dir / "DIR", Cases()[1].listing);
  RunOptions options;
  options.env["QUORIN_THREADS"] = "1";
  Outcome one = RunIn(dir, options);
  for (const char* text : {"is BLANK!", "doesn't begin with 9 SPACES.",
                           "is longer than 79 characters.", "doesn't have a DASH in column #24."})
    EXPECT_NE(one.log.find(text), std::string::npos) << text;
  EXPECT_EQ(one.log.find("entry wasn't found"), std::string::npos);
}

// A listing of little but faults (runs of blank lines, entry lines without
// their blanks and dashes, too long, without indent): each chunk's warning
// blocks pass what a chunk may hold before its merge, so chunks are merged
// in parts, and the error log is still the one-thread run's byte for byte.
TEST(PirkeldParallel, ListingsOfWarningsMergedInParts) {
  ScratchDir dir;
  WriteSettings(dir);
  std::string listing = kHeader + "\r\n" + kRuler + "\r\n";
  for (int i = 0; listing.size() < 900000; ++i) {
    switch (i % 5) {
      case 0:
        listing += std::string(2 * (i % 700), '\r') + "\r\n";  // blank lines, CR alone among them
        break;
      case 1:
        listing += "FAULTY" + std::to_string(i) + std::string(30 + i % 60, 'x') + "\r\n";
        break;
      case 2:
        listing += "  two blanks " + std::to_string(i) + "\r\n";
        break;
      case 3:
        if (i == 2003) listing += kArchive + "\r\n";
        listing += "F" + std::to_string(i % 1000) + "      ZIP   12345 01-02-93 AB x\r\n";
        break;
      default:
        listing += "         " + std::string(80 + i % 200, 'd') + "\r\n";
    }
  }
  WriteFile(dir / "DIR", listing);
  RunOptions one;
  one.env["QUORIN_THREADS"] = "1";
  Outcome expected = RunIn(dir, one);
  ASSERT_EQ(expected.exitCode, 0);
  ASSERT_GT(expected.log.size(), 20 * listing.size());
  ASSERT_EQ(expected.log.find("entry wasn't found"), std::string::npos);
  EXPECT_TRUE(expected.log == OnePassLog(dir / "DIR"));
  for (const ScanKnobs& knobs :
       {ScanKnobs{2, "200000"}, ScanKnobs{3, ""}, ScanKnobs{8, "400000"}}) {
    std::string label = quorin_test::Describe(knobs);
    RunOptions options;
    quorin_test::SetScanKnobs(options, knobs, dir / "counts");
    Outcome got = RunIn(dir, options);
    EXPECT_EQ(got.exitCode, expected.exitCode) << label;
    EXPECT_EQ(got.screens, expected.screens) << label;
    EXPECT_TRUE(got.log == expected.log) << label;
    EXPECT_EQ(quorin_test::ScanRanAsAsked(dir / "counts", knobs, true, false), "") << label;
  }
}

// A key pressed on a terminal while the scan runs, with these knobs and
// every read of the listing slowed by slowMs, ends it: the count shown is
// the lines merged, the error log holds a block for every faulty line up to
// it and none after, the archive entry (the last line) was not reached, and
// the key answers the question.
void KeyEndsTheScan(const char* threads, const char* chunkBytes, const char* slowMs) {
  ScratchDir dir;
  WriteSettings(dir);
  std::string listing = kHeader + "\r\n" + kRuler + "\r\n";
  const int kLines = 20000;
  for (int i = 3; i <= kLines; ++i) listing += i % 100 == 0 ? "\r\n" : "         text\r\n";
  listing += kArchive + "\r\n";
  WriteFile(dir / "DIR", listing);

  quorin_test::PtyRun pty;
  pty.Exec(quorin_test::StagePath("bin/pirkeld"), {}, dir.path,
           {{"PATH", dir / "nowhere"},
            {"QUORIN_THREADS", threads},
            {"QUORIN_CHUNK_BYTES", chunkBytes},
            // Every read of the listing waits, so the scan takes seconds.
            {"LD_PRELOAD", quorin_test::FaultShimPath()},
            {"ASAN_OPTIONS", "verify_asan_link_order=0"},
            {"QUORIN_FAULT_SLOW", "DIR"},
            {"QUORIN_FAULT_SLOW_MS", slowMs}});
  ASSERT_GE(pty.pid, 0);
  // The key comes while the scan runs (it takes seconds; the bar keeps
  // drawing meanwhile): a moment after the scan has begun, however slowly
  // the program started.
  bool scanning = pty.ReadUntil("Scanning", 30000);
  ASSERT_TRUE(scanning) << "the scan never began";
  pty.ReadFor(800);
  ASSERT_EQ(write(pty.master, "n", 1), 1);
  bool timedOut = !pty.ReadToEnd(30000);
  const std::string& output = pty.screen;
  int status = pty.Wait();
  ASSERT_FALSE(timedOut);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);

  // The count before " lines were tested.", its thousands separated by ",".
  size_t end = output.find(" lines were tested.");
  ASSERT_NE(end, std::string::npos);
  size_t start = end;
  while (start > 0 &&
         (std::isdigit(static_cast<unsigned char>(output[start - 1])) || output[start - 1] == ','))
    --start;
  std::string digits = output.substr(start, end - start);
  digits.erase(std::remove(digits.begin(), digits.end(), ','), digits.end());
  ASSERT_FALSE(digits.empty());
  int tested = std::stoi(digits);
  EXPECT_GT(tested, 2);
  EXPECT_LT(tested, kLines) << "the key ended the scan early";

  std::string expected;
  for (int i = 100; i <= tested; i += 100)
    expected += "WARNING!  Line #" + std::to_string(i) + " is BLANK!\r\n\r\n";
  expected += "WARNING!  Your \"DIR      ZIP\" entry wasn't found.\r\n";
  std::string log = ReadFile(dir / "DIR.ERR");
  EXPECT_TRUE(log == expected) << "log of " << log.size() << " bytes, expected " << expected.size();
}

TEST(PirkeldParallel, KeyEndsAParallelScan) {
  KeyEndsTheScan("4", "4096", "100");
}

// On one thread the key is tested before every line: the scan ends at the
// line the key came before, within the one chunk of the whole listing (read
// in a few slow fills).
TEST(PirkeldParallel, KeyEndsAOneThreadScanAtItsLine) {
  KeyEndsTheScan("1", "1000000000", "400");
}

}  // namespace
