// MOSSGARD with its rebuild on several threads: every file it leaves (the
// logs and their backups), the screen (the elapsed seconds masked) and the
// exit code byte for byte those of the one-thread run, on the sample host
// and on logs built to put remark lines, line ends, long lines, byte 26 and
// calls older and newer than the newest so far at chunk ends.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <map>
#include <string>
#include <vector>

#include "host_fixture.h"
#include "host_snapshot.h"
#include "mossgard_host.h"
#include "scan_knobs.h"

namespace {

using mossgard_test::Logon;
using quorin_test::ReadFile;
using quorin_test::RunOptions;
using quorin_test::ScanKnobs;
using quorin_test::ScratchDir;
using quorin_test::WriteFile;

constexpr size_t kSmallChunk = 4096;

std::string TwoDigits(int n) {
  return std::string(1, static_cast<char>('0' + n / 10)) + static_cast<char>('0' + n % 10);
}

// A logon line of day `day` of 1992 (from 0, 30-day months for the text) at
// a time given in seconds.
std::string LogonOnDay(int day, int seconds) {
  std::string date = TwoDigits(day / 28 % 12 + 1) + "-" + TwoDigits(day % 28 + 1) + "-92";
  std::string time = TwoDigits(seconds / 3600 % 24) + ":" + TwoDigits(seconds / 60 % 60) + ":" +
                     TwoDigits(seconds % 60);
  return Logon(date, time);
}

// Appends an event line whose CR falls on offset cr (when it can).
void LineEndingAt(std::string& log, size_t cr) {
  size_t length = cr > log.size() + 4 ? cr - log.size() : 4;
  log += "  \xE4" + std::string(length - 3, 'e') + "\r\n";
}

// Calls whose days jump back and forth by up to two months (so calls older
// and newer than the newest so far fall in every chunk), with remark
// lines, CR LF split and long lines at the 4096-byte chunk ends.
std::string Generated(size_t size) {
  std::string log;
  for (int i = 0; log.size() < size; ++i) {
    size_t chunkEnd = (log.size() / kSmallChunk + 1) * kSmallChunk;
    size_t room = chunkEnd - log.size();
    if (room < 90 && i % 4 == 0) {
      LineEndingAt(log, chunkEnd - 1);  // CR the last byte of a chunk, LF the first of the next
      continue;
    }
    if (room < 90 && i % 4 == 1) {
      // A remark line ending just before the chunk end, or across it.
      log +=
          "  \x9D remark at a chunk end " + std::string(room > 40 ? room - 30 : 10, 'r') + "\r\n";
      continue;
    }
    if (room < 300 && i % 4 == 2) {
      log += "  \xDE" + std::string(400, 'l') + "\r\n";  // over 255 across the chunk end
      continue;
    }
    // Up to a month back and forth around a slow drift forwards.
    const int day = 200 + i / 20 + (i * 7919) % 61 - 30;
    log += LogonOnDay(day, (i * 4001) % 86400) + "\r\n";
    if (i % 5 == 0) log += "  \x9D a remark in call " + std::to_string(i) + "\r\n";
    if (i % 9 == 0) log += "JOHN WITHOUT STAMP\r\n";  // a logon line that sets no stamp
    log += "  \xDE FILE" + std::to_string(i) + ".ZIP with Zmodem\r\n";
    log += "  \xE4 Logoff @ 12:10:00\r\n";
  }
  return log;
}

// Calls without remark lines for about 150 KB at a time (runs of kept lines
// longer than a chunk holds itself), each stretch ended by a remark line,
// every fourth stretch 40 days older than the one before (gone with a
// window).
std::string LongRuns(size_t size) {
  std::string log;
  for (int i = 0; log.size() < size; ++i) {
    const size_t stretch = log.size() / 150000;
    const int day = 100 + static_cast<int>(stretch) * 3 - (stretch % 4 == 3 ? 40 : 0);
    log += LogonOnDay(day, (i * 37) % 86400) + "\r\n";
    log += "  \xDE FILE" + std::to_string(i) + ".ZIP with Zmodem\r\n";
    if (log.size() / 150000 != stretch) log += "  \x9D the end of a stretch\r\n";
  }
  return log;
}

struct Case {
  const char* name;
  std::map<std::string, std::string> files;  // the host's files before the run
  std::string smallChunk;
  bool cuttable = true;  // has line ends to cut chunks at
};

std::map<std::string, std::string> SampleHost() {
  const std::string host = std::string(QUORIN_SOURCE_DIR) + "/examples/host/";
  return {{"KARDUN.CFG", ReadFile(host + "KARDUN.CFG")},
          {"CALLERS", ReadFile(host + "CALLERS")},
          {"CALLERS.1", ReadFile(host + "CALLERS.1")},
          {"BACKUP/CALLERS.BAK", ReadFile(host + "BACKUP/CALLERS.BAK")}};
}

std::map<std::string, std::string> LogHost(const std::string& log) {
  return {{"KARDUN.CFG", mossgard_test::Settings("", 0)}, {"CALLERS", log}};
}

std::vector<Case> Cases() {
  std::string later = Generated(40000);
  later.insert(30001, "\x1a after the end mark\r\n");
  std::string lfTail = Generated(30000);
  for (int i = 0; i < 1000; ++i) lfTail += "  \x9D lf only\n";
  std::string head = Generated(20000);
  head.insert(0, "  \xDE a line before any stamp\r\n  \x9D and a remark\r\n");
  return {
      {"sample host", SampleHost(), "512"},
      {"generated", LogHost(Generated(60000)), "4096"},
      {"lines before the first stamp", LogHost(head), "4096"},
      {"byte 26 in a later chunk", LogHost(later), "4096"},
      {"LF-only lines after the last CR", LogHost(lfTail), "4096"},
      {"one line", LogHost(LogonOnDay(3, 100) + "\r\n"), "7"},
      {"no CR at all", LogHost(LogonOnDay(3, 100) + "\n  \x9D remark\n"), "7", false},
      {"long runs of kept lines", LogHost(LongRuns(700000)), "262144"},
  };
}

struct Outcome {
  int exitCode = -1;
  std::string screen;
  std::map<std::string, std::string> files;  // everything the host holds afterwards
};

// The elapsed seconds of every count line as "#".
std::string MaskSeconds(std::string screen) {
  const std::string before = " lines in ", after = " seconds.";
  for (size_t at = screen.find(before); at != std::string::npos; at = screen.find(before, at + 1)) {
    size_t from = at + before.size();
    size_t to = screen.find_first_not_of("0123456789.", from);
    if (to != std::string::npos && to > from && screen.compare(to, after.size(), after) == 0)
      screen.replace(from, to - from, "#");
  }
  return screen;
}

Outcome RunIn(const Case& c, const std::vector<std::string>& args, RunOptions options,
              const ScratchDir& dir) {
  mkdir((dir / "BACKUP").c_str(), 0755);
  for (const auto& [name, bytes] : c.files) WriteFile(dir / name, bytes);
  options.directory = dir.path;
  quorin_test::RunResult r =
      quorin_test::Run(quorin_test::StagePath("bin/mossgard"), args, options);
  Outcome out;
  out.exitCode = r.exitCode;
  out.screen = MaskSeconds(r.out);
  quorin_test::SnapshotOptions files;
  files.filesOnly = true;
  files.followLinks = true;
  files.skip = {"counts"};
  out.files = quorin_test::ReadHost(dir.path, files);
  return out;
}

TEST(MossgardParallel, SameBytesAsOneThread) {
  for (const Case& c : Cases()) {
    for (const std::vector<std::string>& args :
         std::vector<std::vector<std::string>>{{}, {"30"}, {"7.5"}}) {
      const std::string window = args.empty() ? "no window" : "window " + args[0];
      ScratchDir reference;
      RunOptions one;
      one.env["QUORIN_THREADS"] = "1";
      const Outcome expected = RunIn(c, args, one, reference);
      ASSERT_EQ(expected.exitCode, 0) << c.name;
      for (const ScanKnobs& knobs : quorin_test::ParallelKnobs(c.smallChunk)) {
        const std::string label =
            std::string(c.name) + ", " + window + ", " + quorin_test::Describe(knobs);
        ScratchDir dir;
        RunOptions options;
        quorin_test::SetScanKnobs(options, knobs, dir / "counts");
        const Outcome got = RunIn(c, args, options, dir);
        EXPECT_EQ(got.exitCode, expected.exitCode) << label;
        EXPECT_EQ(got.screen, expected.screen) << label;
        EXPECT_TRUE(quorin_test::SameHost(got.files, expected.files)) << label;
        // One scan per log, each on several chunks and threads.
        const std::vector<quorin_test::ScanCounts> counts =
            quorin_test::ReadScanCounts(dir / "counts");
        ASSERT_EQ(counts.size(), c.files.count("CALLERS.1") ? 2u : 1u) << label;
        for (const quorin_test::ScanCounts& scan : counts) {
          if (c.cuttable) {
            EXPECT_GE(scan.chunks, 2u) << label;
            EXPECT_EQ(scan.threads, std::min<uint64_t>(knobs.threads, scan.chunks)) << label;
          } else {
            EXPECT_EQ(scan.threads, 1u) << label;  // nothing to cut: the calling thread
          }
        }
      }
    }
  }
}

// The generated logs hold what the comparison is about: remark lines and,
// with the window, whole calls removed, and lines kept.
TEST(MossgardParallel, GeneratedLogsPruneBothWays) {
  for (const char* window : {"30", "7.5"}) {
    ScratchDir dir;
    RunOptions one;
    one.env["QUORIN_THREADS"] = "1";
    const Case c = Cases()[1];
    const Outcome out = RunIn(c, {window}, one, dir);
    const std::string& before = c.files.at("CALLERS");
    const std::string& after = out.files.at("CALLERS");
    EXPECT_EQ(after.find("\x9D"), std::string::npos) << window;
    EXPECT_LT(after.size(), before.size() * 9 / 10) << window;  // calls went, not only remarks
    EXPECT_GT(after.size(), before.size() / 20) << window;
    EXPECT_EQ(out.files.at("CALLERS.BAK"), before) << window;
  }
}

// Where the kernel cannot copy from the backup into the rebuild, the long
// runs of kept lines are read and written by the program: the same bytes.
TEST(MossgardParallel, LongRunsWithoutTheKernelsCopy) {
  const Case c{"long runs of kept lines", LogHost(LongRuns(700000)), "262144"};
  for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{{}, {"30"}}) {
    ScratchDir reference;
    RunOptions one;
    one.env["QUORIN_THREADS"] = "1";
    const Outcome expected = RunIn(c, args, one, reference);
    ASSERT_EQ(expected.exitCode, 0);
    ScratchDir dir;
    RunOptions options;
    options.preload = quorin_test::FaultShimPath();
    options.env = {{"QUORIN_THREADS", "3"},
                   {"QUORIN_CHUNK_BYTES", c.smallChunk},
                   {"QUORIN_FAULT_COPY", std::to_string(EXDEV)}};
    const Outcome got = RunIn(c, args, options, dir);
    EXPECT_EQ(got.exitCode, 0);
    EXPECT_EQ(got.screen, expected.screen);
    EXPECT_TRUE(quorin_test::SameHost(got.files, expected.files));
  }
}

}  // namespace
