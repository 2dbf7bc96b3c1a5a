// KELDROVA on several threads gives what it gives on one: the report file,
// STATGRAF.DAT, KV_UNK.LST, the screens and the exit code byte for byte, for
// the sample host and for logs made to put chunk ends where they hurt. Each
// run's scan counters show that several chunks and threads really ran.
#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "caller_lines_for_test.h"
#include "host_fixture.h"

namespace {

using namespace quorin_test;
using namespace quorin_test_lines;

constexpr char kFakeTime[] = "2026-12-21 10:00:00";

struct Outcome {
  int exitCode = -1;
  std::string out, err, report, graph, unknown, counters;
};

// One run in a fresh copy of the host: callers as CALLERS, the knobs as given
// (empty for unset).
Outcome RunKeldrova(const std::string& callers, const std::string& threads,
                    const std::string& chunkBytes, bool toFile) {
  ScratchDir dir;
  std::filesystem::copy(std::string(QUORIN_SOURCE_DIR) + "/examples/host", dir.path,
                        std::filesystem::copy_options::recursive);
  WriteFile(dir / "CALLERS", callers);
  WriteFile(dir / "KV_UNK.LST", "an unknown line of an earlier run\r\n");
  RunOptions options;
  options.directory = dir.path;
  options.fakeTime = kFakeTime;
  if (!threads.empty()) options.env["QUORIN_THREADS"] = threads;
  if (!chunkBytes.empty()) options.env["QUORIN_CHUNK_BYTES"] = chunkBytes;
  options.env["QUORIN_SCAN_COUNTS"] = dir / "counters";
  std::vector<std::string> args;
  if (toFile) args.push_back("report.txt");
  RunResult run = Run(StagePath("bin/keldrova"), args, options);
  Outcome outcome;
  outcome.exitCode = run.exitCode;
  outcome.out = run.out;
  outcome.err = run.err;
  outcome.report = ReadFile(dir / "REPORT.TXT");
  outcome.graph = ReadFile(dir / "LOGS/STATGRAF.DAT");
  if (outcome.graph.empty()) outcome.graph = ReadFile(dir / "STATGRAF.DAT");
  outcome.unknown = ReadFile(dir / "KV_UNK.LST");
  outcome.counters = ReadFile(dir / "counters");
  return outcome;
}

// The chunks and threads of the scan's counter line "chunks N threads T".
void Counters(const std::string& line, unsigned& chunks, unsigned& threads) {
  chunks = threads = 0;
  sscanf(line.c_str(), "chunks %u threads %u", &chunks, &threads);
}

// A log of many calls in the host's order, with every kind of line, messaging
// times with decimals, stray logoffs, calls without logoff, unknown lines
// (some over 255 characters), remarks and the odd line ended by a CR alone.
std::string MixedLog(unsigned seed, int calls) {
  std::mt19937 random(seed);
  auto pick = [&](unsigned n) { return static_cast<unsigned>(random() % n); };
  auto two = [](unsigned n) { return (n < 10 ? "0" : "") + std::to_string(n); };
  std::string log;
  auto put = [&](const std::string& line) { log += line + (pick(9) == 0 ? "\r" : "\r\n"); };
  for (int call = 0; call < calls; ++call) {
    int day = 28 - call * 27 / calls;
    unsigned on = pick(86400), off = pick(86400);
    auto time = [&](unsigned s) {
      return two(s / 3600) + ":" + two(s / 60 % 60) + ":" + two(s % 60);
    };
    const char* speeds[] = {"2400,N", "9600", "  300", "14400,N ANSI", "38400", "57600", "x"};
    put("CALLER " + std::to_string(call) + " " + two(11) + "-" + two(day) + "-93 @ " + time(on) +
        " " + speeds[pick(7)]);
    int events = static_cast<int>(pick(8));
    for (int e = 0; e < events; ++e) {
      switch (pick(12)) {
        case 0:
          put(Event(0x9D, " remark " + std::string(pick(40), 'r')));
          break;
        case 1:
          put(Event(0xDE, "  FILE" + std::to_string(pick(50)) + ".ZIP Downloading " +
                              std::string(1, "ZXYAKB"[pick(6)])));
          break;
        case 2:
          put(Event(0xE7, " Opened DOOR     #" + std::to_string(pick(300)) + " messaging: " +
                              std::to_string(pick(30)) + "." + std::to_string(pick(1000))));
          break;
        case 3:
          put(Event(0xE2, " QMU replies uploaded: " + std::to_string(pick(9))));
          break;
        case 4:
          put(Event(0xE8, " Bulletin #" + std::to_string(pick(120)) + " read"));
          break;
        case 5:
          put(Event(0xF7, "  " + std::string(pick(2) ? "300" : "2400") + " rejected"));
          break;
        case 6:
          put(Event(0xA9, " unknown " + std::string(pick(2) ? pick(500) : 5, 'u')));
          break;
        case 7:
          put(Event(0xE4, " Logoff without a time"));
          break;
        case 8:
          put(Event(0xE1, " New caller"));
          break;
        case 9:
          put(Event(0xDD, " Carrier lost without a time"));
          break;
        case 10:
          put(Event(0xE3, " Beeped\nwith a line feed inside"));
          break;
        default:
          put("");
          break;
      }
    }
    switch (pick(5)) {
      case 0:
        break;  // dropped by the next logon
      case 1:
        put(Event(0xDD, " Carrier lost @ " + time(off)));
        break;
      default:
        put(Event(0xE4, " Logged off @ " + time(off) + "  Time messaging: " +
                            std::to_string(pick(20)) + "." + std::to_string(pick(100)) + " min"));
        if (pick(3) == 0) put(Event(0xE4, " Logged off @ " + time(pick(86400)) + " twice"));
    }
  }
  return log;
}

// What the counters must show: several chunks on several threads, one
// thread (no line end before the last line), or either (a short log).
enum class Expect { Several, One, Either };

struct LogCase {
  const char* name;
  std::string callers;
  Expect expect;
};

std::vector<LogCase> Logs() {
  std::string mixed = MixedLog(16, 400);
  std::string marked = mixed;
  marked.insert(marked.size() * 2 / 3, "\x1a");
  std::string remarks;
  for (int i = 0; i < 600; ++i) remarks += Event(0x9D, " remark " + std::to_string(i)) + "\r\n";
  remarks = CrLf({Logon("11-28-93", "10:00:00")}) + remarks +
            CrLf({Logoff("11:30:00", " Messaging: 1.25")});
  std::string noCr = MixedLog(3, 50);
  for (char& c : noCr) {
    if (c == '\r') c = '\n';
  }
  return {
      {"sample host", ReadFile(std::string(QUORIN_SOURCE_DIR) + "/examples/host/CALLERS"),
       Expect::Several},
      {"calls over chunk ends", mixed, Expect::Several},
      {"byte 26 in a later chunk", marked, Expect::Several},
      {"one call open over many remark lines", remarks, Expect::Several},
      {"no CR at all", noCr, Expect::One},
      {"a log of one line", Logon("11-28-93", "10:00:00") + "\r\n", Expect::Either},
  };
}

// Every output the same as one pass on one thread (a small log without
// knobs), for thread counts 1, 2, 3 and 8 and chunk sizes of 4096, a tiny
// 61 bytes and the default.
TEST(KeldrovaParallel, SameOutputsAsOneThread) {
  for (const LogCase& log : Logs()) {
    Outcome one = RunKeldrova(log.callers, "", "", true);
    ASSERT_EQ(one.exitCode, 0) << log.name << one.err;
    unsigned chunks, used;
    Counters(one.counters, chunks, used);
    ASSERT_EQ(chunks, 1u) << log.name << ": " << one.counters;
    ASSERT_EQ(used, 1u) << log.name;
    for (const std::string threads : {"1", "2", "3", "8"}) {
      for (const std::string chunkBytes : {"4096", "61", ""}) {
        std::string label = std::string(log.name) + ", threads " + threads + ", chunk " +
                            (chunkBytes.empty() ? "default" : chunkBytes);
        Outcome many = RunKeldrova(log.callers, threads, chunkBytes, true);
        EXPECT_EQ(many.exitCode, one.exitCode) << label;
        EXPECT_EQ(many.out, one.out) << label;
        EXPECT_EQ(many.err, one.err) << label;
        EXPECT_EQ(many.report, one.report) << label;
        EXPECT_EQ(many.graph, one.graph) << label;
        EXPECT_EQ(many.unknown, one.unknown) << label;
        Counters(many.counters, chunks, used);
        if (threads == "1") {
          EXPECT_EQ(used, 1u) << label;
        } else if (log.expect == Expect::Several &&
                   (chunkBytes != "4096" || log.callers.size() > 2 * 4096)) {
          EXPECT_GE(chunks, 2u) << label << ": " << many.counters;
          EXPECT_EQ(used, std::min<unsigned>(std::stoul(threads), chunks)) << label;
          EXPECT_GE(used, 2u) << label;
        } else if (log.expect == Expect::One) {
          EXPECT_EQ(used, 1u) << label << ": " << many.counters;
        }
      }
    }
  }
}

// A log of a newer host, most of its event codes unknown (lines over 255
// characters and lines ended by a CR alone among them): a chunk's unknown
// lines pass what it may hold before its merge, so chunks are merged in
// parts, and KV_UNK.LST and the report are still the one thread's.
TEST(KeldrovaParallel, LogsOfUnknownLinesMergedInParts) {
  std::string log;
  for (int call = 0; log.size() < 3000000; ++call) {
    log += Logon("11-28-93", call % 3 ? "10:00:00" : "23:30:00", "9600") + "\r\n";
    for (int i = 0; i < 80; ++i) {
      std::string text = " new event " + std::to_string(call) + "." + std::to_string(i);
      if (i == 7) text += std::string(300, 'u');
      log += Event(static_cast<uint8_t>(0xE9 + i % 7), text) + (i % 13 == 0 ? "\r" : "\r\n");
    }
    log += Logoff(call % 3 ? "10:20:00" : "00:10:00", " Messaging: 1.5") + "\r\n";
  }
  Outcome one = RunKeldrova(log, "1", "", true);
  ASSERT_EQ(one.exitCode, 0) << one.err;
  ASSERT_GT(one.unknown.size(), log.size() * 4 / 5);
  for (const auto& [threads, chunkBytes] :
       {std::pair{"2", "700000"}, {"3", ""}, {"8", "1500000"}}) {
    std::string label = std::string("threads ") + threads + ", chunk " + chunkBytes;
    Outcome many = RunKeldrova(log, threads, chunkBytes, true);
    EXPECT_EQ(many.exitCode, one.exitCode) << label;
    EXPECT_EQ(many.out, one.out) << label;
    EXPECT_EQ(many.report, one.report) << label;
    EXPECT_EQ(many.graph, one.graph) << label;
    EXPECT_TRUE(many.unknown == one.unknown) << label;
    unsigned chunks, used;
    Counters(many.counters, chunks, used);
    EXPECT_GE(chunks, 2u) << label << ": " << many.counters;
    EXPECT_EQ(used, std::min<unsigned>(std::stoul(threads), chunks)) << label;
  }
}

// The pages on the screen, waiting for keys, are the same too; with no knob
// a small log is read on one thread.
TEST(KeldrovaParallel, ScreensTheSameAndSmallLogsOnOneThread) {
  std::string log = MixedLog(5, 300);
  Outcome one = RunKeldrova(log, "1", "", false);
  Outcome many = RunKeldrova(log, "8", "512", false);
  EXPECT_EQ(many.exitCode, one.exitCode);
  EXPECT_EQ(many.out, one.out);
  EXPECT_EQ(many.graph, one.graph);
  EXPECT_EQ(many.unknown, one.unknown);
  unsigned chunks, used;
  Counters(many.counters, chunks, used);
  EXPECT_GT(chunks, 8u);
  EXPECT_EQ(used, 8u);
  Outcome plain = RunKeldrova(log, "", "", false);
  EXPECT_EQ(plain.out, one.out);
  Counters(plain.counters, chunks, used);
  EXPECT_EQ(chunks, 1u);
  EXPECT_EQ(used, 1u);
  // A knob of 0 or one that does not read is no knob.
  Outcome zero = RunKeldrova(log, "0", "many", false);
  EXPECT_EQ(zero.out, one.out);
  Counters(zero.counters, chunks, used);
  EXPECT_EQ(used, 1u);
}

}  // namespace
