#include "parallel_scan.h"

#include <dirent.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "host_fixture.h"
#include "writers.h"

namespace quorin {
namespace {

using Lines = std::vector<std::string>;

// The one-thread reader's lines: what every scan must give.
Lines ReadLines(const std::string& path) {
  TextReader reader;
  EXPECT_TRUE(OpenTextReader(reader, path));
  Lines lines;
  std::string line;
  while (ReadTextLine(reader, line)) lines.push_back(line);
  return lines;
}

struct Collected {
  Lines lines;
};

struct ScanResult {
  Lines lines;
  std::vector<uint64_t> progress;
  ScanCounters counters;
};

// Scans path with the plan; onMerge runs after each merge (to grow the file).
template <typename OnMerge>
ScanResult Scan(const std::string& path, const ScanPlan& plan, OnMerge&& onMerge) {
  TextReader reader;
  EXPECT_TRUE(OpenTextReader(reader, path));
  ScanResult result;
  result.counters = ScanTextLines<Collected>(
      reader, plan, 7,
      [](Collected& chunk, std::string_view line) { chunk.lines.emplace_back(line); },
      [&](Collected& chunk) {
        for (std::string& line : chunk.lines) result.lines.push_back(std::move(line));
        onMerge();
      },
      [&](uint64_t done) { result.progress.push_back(done); });
  return result;
}

ScanResult Scan(const std::string& path, const ScanPlan& plan) {
  return Scan(path, plan, [] {});
}

ScanPlan Plan(uint64_t size, unsigned threads, uint64_t chunkBytes) {
  return PlanScan(ScanSettings{threads, chunkBytes}, size, 15);
}

// Bytes from a small alphabet, rich in line ends, byte 26 and long lines.
std::string RandomBytes(std::mt19937& random, size_t size, bool withEndMark) {
  static const char kAlphabet[] = {'a', 'b', ' ', '\r', '\n', '\r', 'z'};
  std::string bytes;
  while (bytes.size() < size) {
    unsigned pick = random() % 40;
    if (pick == 0) {
      bytes.append(random() % 600, 'L');  // a line over 255 characters, often
    } else if (pick == 1 && withEndMark) {
      bytes += '\x1a';
    } else {
      bytes += kAlphabet[random() % sizeof kAlphabet];
    }
  }
  bytes.resize(size);
  return bytes;
}

struct InputCase {
  const char* name;
  std::string bytes;
};

std::vector<InputCase> Inputs() {
  std::mt19937 random(16);
  std::string lines;
  for (int i = 0; i < 300; ++i) lines += "line " + std::to_string(i) + "\r\n";
  std::string longLines;
  for (int i = 0; i < 20; ++i) longLines += std::string(200 + 37 * i, 'x') + "\r\n";
  std::string laterMark = lines;
  laterMark.insert(laterMark.size() * 3 / 4, "\x1a");
  return {
      {"plain CR LF lines", lines},
      {"lines over 255 characters", longLines},
      {"byte 26 in a later chunk", laterMark},
      {"no CR at all", std::string(3000, 'n') + "\n\n"},
      {"one line", "only line\r\n"},
      {"one line without its end", "only line"},
      {"CR only and LF only", "a\rb\r\rc\n\nd\r\n\r\ne\r"},
      {"empty", ""},
      {"random", RandomBytes(random, 20000, false)},
      {"random with end marks", RandomBytes(random, 20000, true)},
  };
}

// Every input, cut into chunks of many sizes over several threads, gives the
// one-thread reader's lines; progress only grows.
TEST(ParallelScan, SameLinesAsTheOneThreadReader) {
  quorin_test::ScratchDir dir;
  std::string path = dir / "input";
  for (const InputCase& input : Inputs()) {
    quorin_test::WriteFile(path, input.bytes);
    Lines expected = ReadLines(path);
    for (unsigned threads : {1u, 2u, 3u, 8u}) {
      for (uint64_t chunkBytes : {1ull, 2ull, 3ull, 5ull, 17ull, 64ull, 4096ull, 0ull}) {
        ScanPlan plan = Plan(input.bytes.size(), threads, chunkBytes);
        ScanResult got = Scan(path, plan);
        std::string label = std::string(input.name) + ", threads " + std::to_string(threads) +
                            ", chunk " + std::to_string(chunkBytes);
        EXPECT_EQ(got.lines, expected) << label;
        for (size_t i = 1; i < got.progress.size(); ++i)
          EXPECT_LE(got.progress[i - 1], got.progress[i]) << label;
        EXPECT_FALSE(got.counters.grown) << label;
        // Chunks are planned up to the last CR; the line after it is read on
        // the calling thread.
        size_t lastCr = input.bytes.rfind('\r');
        if (threads > 1 && chunkBytes > 0 && chunkBytes < 64 && lastCr != std::string::npos &&
            lastCr > 1000) {
          EXPECT_GT(got.counters.chunks, 10u) << label;
          EXPECT_EQ(got.counters.threads, threads) << label;
        }
      }
    }
  }
}

using quorin_test::RawLines;

// Scans path for raw lines with the plan; onMerge runs after each merge.
template <typename OnMerge>
ScanResult ScanRaw(const std::string& path, const ScanPlan& plan, OnMerge&& onMerge) {
  TextReader reader;
  EXPECT_TRUE(OpenTextReader(reader, path));
  ScanResult result;
  result.counters = ScanRawLines<Collected>(
      reader, plan, 7,
      [](Collected& chunk, std::string_view line) { chunk.lines.emplace_back(line); },
      [&](Collected& chunk) {
        for (std::string& line : chunk.lines) result.lines.push_back(std::move(line));
        onMerge();
      },
      [&](uint64_t done) { result.progress.push_back(done); });
  return result;
}

// Raw lines, cut into chunks at the places text lines are cut, over several
// threads: each line whole with its own end, byte 26 an ordinary byte, and
// all of them together the file.
TEST(ParallelScan, RawLinesAreTheFileByteForByte) {
  quorin_test::ScratchDir dir;
  std::string path = dir / "input";
  for (const InputCase& input : Inputs()) {
    quorin_test::WriteFile(path, input.bytes);
    const Lines expected = RawLines(input.bytes);
    for (unsigned threads : {1u, 2u, 3u, 8u}) {
      for (uint64_t chunkBytes : {1ull, 2ull, 3ull, 5ull, 17ull, 64ull, 4096ull, 0ull}) {
        ScanResult got = ScanRaw(path, Plan(input.bytes.size(), threads, chunkBytes), [] {});
        std::string label = std::string(input.name) + ", threads " + std::to_string(threads) +
                            ", chunk " + std::to_string(chunkBytes);
        EXPECT_EQ(got.lines, expected) << label;
        for (size_t i = 1; i < got.progress.size(); ++i)
          EXPECT_LE(got.progress[i - 1], got.progress[i]) << label;
        size_t lastCr = input.bytes.rfind('\r');
        if (threads > 1 && chunkBytes > 0 && chunkBytes < 64 && lastCr != std::string::npos &&
            lastCr > 1000) {
          EXPECT_GT(got.counters.chunks, 10u) << label;
        }
      }
    }
  }
}

// A file whose last byte is a CR when the scan starts, and whose LF comes
// while it runs: that line is read with its LF, as one line, after the
// chunks.
TEST(ParallelScan, RawLineWhoseLfComesDuringTheScan) {
  quorin_test::ScratchDir dir;
  std::string path = dir / "growing";
  std::string start;
  for (int i = 0; i < 40; ++i) start += "line " + std::to_string(i) + "\r\n";
  start += "last\r";
  const std::string growth = "\nafter\r\n";
  for (unsigned threads : {1u, 2u, 8u}) {
    for (uint64_t chunkBytes : {1ull, 16ull, 100ull}) {
      quorin_test::WriteFile(path, start);
      bool grown = false;
      ScanResult got = ScanRaw(path, Plan(start.size(), threads, chunkBytes), [&] {
        if (grown) return;
        grown = true;
        std::ofstream(path, std::ios::binary | std::ios::app) << growth;
      });
      std::string label =
          "threads " + std::to_string(threads) + ", chunk " + std::to_string(chunkBytes);
      EXPECT_EQ(got.lines, RawLines(start + growth)) << label;
    }
  }
}

// Lines appended while the scan runs are read after the planned chunks, as
// the one-thread reader reads on to the end; a last line that had no end
// yet is read whole.
TEST(ParallelScan, ReadsWhatTheFileGrowsBy) {
  quorin_test::ScratchDir dir;
  std::string path = dir / "growing";
  const std::string start = "first\r\nsecond\r\nthird without end";
  const std::string growth = " yet\r\nfourth\r\n\x1a not read\r\n";
  for (unsigned threads : {1u, 2u, 8u}) {
    // Chunks smaller than the file: the growth comes before the reading ends.
    for (uint64_t chunkBytes : {1ull, 4ull, 11ull}) {
      quorin_test::WriteFile(path, start);
      bool grown = false;
      ScanResult got = Scan(path, Plan(start.size(), threads, chunkBytes), [&] {
        if (grown) return;
        grown = true;
        std::ofstream(path, std::ios::binary | std::ios::app) << growth;
      });
      std::string label =
          "threads " + std::to_string(threads) + ", chunk " + std::to_string(chunkBytes);
      EXPECT_EQ(got.lines, ReadLines(path)) << label;
      if (threads > 1) {
        EXPECT_TRUE(got.counters.grown) << label;
        EXPECT_GT(got.counters.threads, 1u) << label;
      }
    }
  }
}

// A merge that takes its chunk's span: the chunk's lines read again from the
// file there, through a reader of their own, are the lines the chunk got;
// and the spans follow one another.
struct SpanScan {
  Lines lines, again;
  std::vector<ScanSpan> spans;
};
template <typename OnMerge>
SpanScan ScanWithSpans(const std::string& path, const ScanPlan& plan, OnMerge&& onMerge) {
  TextReader reader;
  EXPECT_TRUE(OpenTextReader(reader, path));
  SpanScan result;
  ScanTextLines<Collected>(
      reader, plan, 0,
      [](Collected& chunk, std::string_view line) { chunk.lines.emplace_back(line); },
      [&](Collected& chunk, const ScanSpan& span) {
        result.spans.push_back(span);
        TextReader again;
        OpenSharedTextReader(again, reader.fd, path, span.start, UINT64_MAX, 64);
        again.skipLf = span.skipLf;
        size_t before = result.again.size();
        ForEachTextLineViewBefore(again, span.end,
                                  [&](std::string_view line) { result.again.emplace_back(line); });
        EXPECT_EQ(result.again.size() - before, chunk.lines.size());
        for (std::string& line : chunk.lines) result.lines.push_back(std::move(line));
        onMerge();
      },
      [](uint64_t) {});
  return result;
}

TEST(ParallelScan, AMergeReadsItsChunkAgainFromItsSpan) {
  quorin_test::ScratchDir dir;
  std::string path = dir / "input";
  auto check = [](const SpanScan& got, const Lines& expected, const std::string& label) {
    EXPECT_EQ(got.lines, expected) << label;
    EXPECT_EQ(got.again, expected) << label;
    // Empty chunks (no line starts in them) lie where they were planned.
    const ScanSpan* last = nullptr;
    for (const ScanSpan& span : got.spans) {
      if (span.start == span.end) continue;
      if (last != nullptr) {
        EXPECT_EQ(span.start, last->end) << label;
      }
      last = &span;
    }
  };
  for (const InputCase& input : Inputs()) {
    quorin_test::WriteFile(path, input.bytes);
    Lines expected = ReadLines(path);
    for (unsigned threads : {1u, 3u}) {
      for (uint64_t chunkBytes : {1ull, 5ull, 64ull, 0ull}) {
        check(ScanWithSpans(path, Plan(input.bytes.size(), threads, chunkBytes), [] {}), expected,
              std::string(input.name) + ", threads " + std::to_string(threads) + ", chunk " +
                  std::to_string(chunkBytes));
      }
    }
  }
  // A file that ends in a CR when the scan starts and gets its LF meanwhile:
  // the span after the chunks starts at that LF, which belongs to the line
  // before.
  for (unsigned threads : {1u, 3u}) {
    const std::string start = "one\r\ntwo\rthree\r";
    quorin_test::WriteFile(path, start);
    bool grown = false;
    SpanScan got = ScanWithSpans(path, Plan(start.size(), threads, 4), [&] {
      if (grown) return;
      grown = true;
      std::ofstream(path, std::ios::binary | std::ios::app) << "\nfour\r\n";
    });
    check(got, ReadLines(path), "growth, threads " + std::to_string(threads));
    if (threads > 1) {
      EXPECT_TRUE(std::any_of(got.spans.begin(), got.spans.end(),
                              [](const ScanSpan& span) { return span.skipLf; }));
    }
  }
}

// A merge that returns false ends the scan: no chunk after it is merged and
// the file's growth is not read, on one thread or several.
TEST(ParallelScan, AMergeEndsTheScan) {
  quorin_test::ScratchDir dir;
  std::string path = dir / "input";
  const std::string bytes = Inputs()[0].bytes;  // 300 lines
  quorin_test::WriteFile(path, bytes);
  for (unsigned threads : {1u, 2u, 8u}) {
    for (uint64_t chunkBytes : {1ull, 100ull, 1000ull}) {
      TextReader reader;
      ASSERT_TRUE(OpenTextReader(reader, path));
      size_t lines = 0, last = 0;
      ScanTextLines<Collected>(
          reader, Plan(bytes.size(), threads, chunkBytes), 0,
          [](Collected& chunk, std::string_view line) { chunk.lines.emplace_back(line); },
          [&](Collected& chunk) {
            last = chunk.lines.size();
            lines += last;
            if (lines < 100) return true;
            quorin_test::WriteFile(path, bytes + "grown\r\n");  // never read
            return false;
          },
          [](uint64_t) {});
      std::string label =
          "threads " + std::to_string(threads) + ", chunk " + std::to_string(chunkBytes);
      EXPECT_GE(lines, 100u) << label;
      EXPECT_LT(lines - last, 100u) << label;  // nothing merged after the stop
      EXPECT_LT(lines, 300u) << label;
    }
  }
}

// A chunk that asks for its merge every `limit` lines (its line() returns
// true): the lines come merged in file order, never more than limit of
// them in one merge, however big the chunks are; on one thread too.
struct Capped {
  Lines lines;
};
template <typename OnMerge>
ScanResult ScanCapped(const std::string& path, const ScanPlan& plan, size_t limit,
                      OnMerge&& onMerge) {
  TextReader reader;
  EXPECT_TRUE(OpenTextReader(reader, path));
  ScanResult result;
  result.counters = ScanTextLines<Capped>(
      reader, plan, 7,
      [limit](Capped& chunk, std::string_view line) {
        chunk.lines.emplace_back(line);
        return chunk.lines.size() >= limit;
      },
      [&](Capped& chunk) {
        for (std::string& line : chunk.lines) result.lines.push_back(std::move(line));
        return onMerge(chunk.lines.size());
      },
      [&](uint64_t done) { result.progress.push_back(done); });
  return result;
}

TEST(ParallelScan, ChunksCutShortAreMergedInParts) {
  quorin_test::ScratchDir dir;
  std::string path = dir / "input";
  for (const InputCase& input : Inputs()) {
    quorin_test::WriteFile(path, input.bytes);
    Lines expected = ReadLines(path);
    for (unsigned threads : {1u, 2u, 3u, 8u}) {
      for (uint64_t chunkBytes : {3ull, 64ull, 4096ull, 0ull}) {
        for (size_t limit : {1u, 7u}) {
          std::string label = std::string(input.name) + ", threads " + std::to_string(threads) +
                              ", chunk " + std::to_string(chunkBytes) + ", limit " +
                              std::to_string(limit);
          size_t most = 0;
          ScanResult got =
              ScanCapped(path, Plan(input.bytes.size(), threads, chunkBytes), limit, [&](size_t n) {
                most = std::max(most, n);
                return true;
              });
          EXPECT_EQ(got.lines, expected) << label;
          EXPECT_LE(most, limit) << label;
          for (size_t i = 1; i < got.progress.size(); ++i)
            EXPECT_LE(got.progress[i - 1], got.progress[i]) << label;
        }
      }
    }
  }
}

// A merge of a part that returns false ends the scan there: nothing after
// it is merged, though its chunk and the chunks after it were begun.
TEST(ParallelScan, AMergeOfAPartEndsTheScan) {
  quorin_test::ScratchDir dir;
  std::string path = dir / "input";
  const std::string bytes = Inputs()[0].bytes;  // 300 lines
  quorin_test::WriteFile(path, bytes);
  const Lines all = ReadLines(path);
  for (unsigned threads : {1u, 2u, 8u}) {
    for (uint64_t chunkBytes : {100ull, 1000ull, 0ull}) {
      std::string label =
          "threads " + std::to_string(threads) + ", chunk " + std::to_string(chunkBytes);
      size_t merged = 0;
      ScanResult got = ScanCapped(path, Plan(bytes.size(), threads, chunkBytes), 5, [&](size_t n) {
        merged += n;
        return merged < 102;
      });
      EXPECT_GE(got.lines.size(), 102u) << label;
      EXPECT_LE(got.lines.size(), 106u) << label;  // the part that ended it, no more
      EXPECT_EQ(got.lines, Lines(all.begin(), all.begin() + got.lines.size())) << label;
    }
  }
}

// A stop before a line ends a one-thread scan at that very line: the lines
// before it are merged, with their cuts as they come, that line is left
// unread in the reader, and the stop is asked once a line (and at most once
// more at the end). On several threads it is never asked: only merges end
// the scan there.
TEST(ParallelScan, AStopBeforeALineEndsAOneThreadScanThere) {
  quorin_test::ScratchDir dir;
  std::string path = dir / "input";
  for (const InputCase& input : Inputs()) {
    quorin_test::WriteFile(path, input.bytes);
    const Lines all = ReadLines(path);
    for (uint64_t chunkBytes : {1ull, 64ull, 4096ull, 0ull}) {
      for (size_t stopAt : {size_t{0}, size_t{1}, all.size() / 2, all.size(), all.size() + 1}) {
        for (bool cuts : {false, true}) {
          std::string label = std::string(input.name) + ", chunk " + std::to_string(chunkBytes) +
                              ", stop before line " + std::to_string(stopAt) +
                              (cuts ? ", cut every 3 lines" : "");
          TextReader reader;
          ASSERT_TRUE(OpenTextReader(reader, path));
          Lines merged;
          size_t asked = 0;
          size_t mergesAfterStop = 0;  // the stop's own merge of the lines so far
          bool stopped = false;
          ScanTextLines<Capped>(
              reader, Plan(input.bytes.size(), 1, chunkBytes), 0,
              [cuts](Capped& chunk, std::string_view line) {
                chunk.lines.emplace_back(line);
                return cuts && chunk.lines.size() >= 3;
              },
              [&](Capped& chunk) {
                if (stopped) ++mergesAfterStop;
                for (std::string& line : chunk.lines) merged.push_back(std::move(line));
                return true;
              },
              [](uint64_t) {},
              [&](const Capped& chunk) {
                ++asked;
                // The lines of the chunk so far follow the ones merged.
                stopped = merged.size() + chunk.lines.size() == stopAt;
                return stopped;
              });
          size_t expected = std::min(stopAt, all.size());
          EXPECT_EQ(merged, Lines(all.begin(), all.begin() + expected)) << label;
          EXPECT_LE(mergesAfterStop, 1u) << label;
          EXPECT_GE(asked, expected) << label;
          EXPECT_LE(asked, expected + 1) << label;
          EXPECT_EQ(reader.lines, expected) << label;
          std::string next;
          if (stopAt < all.size()) {
            ASSERT_TRUE(ReadTextLine(reader, next)) << label;
            EXPECT_EQ(next, all[stopAt]) << label;
          }
        }
      }
    }
  }
  quorin_test::WriteFile(path, Inputs()[0].bytes);
  TextReader reader;
  ASSERT_TRUE(OpenTextReader(reader, path));
  size_t lines = 0;
  bool asked = false;
  ScanCounters counters = ScanTextLines<Collected>(
      reader, Plan(Inputs()[0].bytes.size(), 3, 64), 0,
      [](Collected& chunk, std::string_view line) { chunk.lines.emplace_back(line); },
      [&](Collected& chunk) { lines += chunk.lines.size(); }, [](uint64_t) {},
      [&](const Collected&) {
        asked = true;
        return true;
      });
  EXPECT_EQ(counters.threads, 3u);
  EXPECT_FALSE(asked);
  EXPECT_EQ(lines, 300u);
}

// The process's open descriptors other than pipes: the sanitizers' runtime
// opens and closes short-lived pipes on any thread to probe memory, which
// says nothing about what the scan opens.
int OpenDescriptors() {
  int count = 0;
  DIR* fds = opendir("/proc/self/fd");
  while (dirent* entry = readdir(fds)) {
    char target[64] = {};
    std::string link = std::string("/proc/self/fd/") + entry->d_name;
    // One that is gone by now (a probe's pipe just closed) is not held.
    if (readlink(link.c_str(), target, sizeof target - 1) <= 0) continue;
    if (std::string_view(target).starts_with("pipe:")) continue;
    ++count;
  }
  closedir(fds);
  return count;
}

// The workers read the caller's descriptor and open nothing, and they block
// the asynchronous signals (a lease break reaches the calling thread).
TEST(ParallelScan, WorkersShareTheDescriptorAndBlockSignals) {
  quorin_test::ScratchDir dir;
  std::string path = dir / "input";
  const std::string bytes = Inputs()[0].bytes;
  quorin_test::WriteFile(path, bytes);
  TextReader reader;
  ASSERT_TRUE(OpenTextReader(reader, path));
  int before = OpenDescriptors();
  struct Seen {
    bool blocked = true;
    int lines = 0;
  };
  int mostOpen = 0;
  bool allBlocked = true;
  ScanCounters counters = ScanTextLines<Seen>(
      reader, Plan(bytes.size(), 4, 100), 0,
      [](Seen& seen, std::string_view) {
        sigset_t mask;
        pthread_sigmask(SIG_BLOCK, nullptr, &mask);
        seen.blocked = seen.blocked && sigismember(&mask, platform::LeaseSignal()) &&
                       sigismember(&mask, SIGIO) && sigismember(&mask, SIGUSR1) &&
                       sigismember(&mask, SIGINT);
        ++seen.lines;
      },
      [&](Seen& seen) {
        if (seen.lines > 0) allBlocked = allBlocked && seen.blocked;
        mostOpen = std::max(mostOpen, OpenDescriptors());
      },
      [](uint64_t) {});
  EXPECT_GT(counters.threads, 1u);
  EXPECT_TRUE(allBlocked);
  EXPECT_EQ(mostOpen, before);
  sigset_t mask;
  pthread_sigmask(SIG_BLOCK, nullptr, &mask);
  EXPECT_FALSE(sigismember(&mask, SIGIO)) << "the calling thread's mask is restored";
}

// A failed read stops with the I/O report, on the calling thread.
TEST(ParallelScanDeathTest, ReadErrorStops) {
  quorin_test::ScratchDir dir;  // a directory: it opens, and every read fails
  EXPECT_EXIT(Scan(dir.path, Plan(100000, 4, 1000)), testing::ExitedWithCode(21), "reading");
}

// The knobs: a whole number from 1 up sets one; anything else is no setting.
TEST(ScanSettings, ReadsWholeNumbersFromOne) {
  const struct {
    const char* text;
    uint64_t value;
  } cases[] = {{"4", 4},
               {" 12 ", 12},
               {"0", 0},
               {"", 0},
               {"-3", 0},
               {"2x", 0},
               {"1.5", 0},
               {"x", 0},
               {"257", 0},
               {"256", 256},
               {"99999999999999999999999", 0}};
  for (const auto& c : cases) EXPECT_EQ(ReadScanSetting(c.text, 256), c.value) << c.text;
  setenv("QUORIN_THREADS", "0", 1);
  setenv("QUORIN_CHUNK_BYTES", "lots", 1);
  ScanSettings unset = ScanSettingsFromEnvironment();
  EXPECT_EQ(unset.threads, 0u);
  EXPECT_EQ(unset.chunkBytes, 0u);
  setenv("QUORIN_THREADS", "3", 1);
  setenv("QUORIN_CHUNK_BYTES", "4096", 1);
  ScanSettings set = ScanSettingsFromEnvironment();
  EXPECT_EQ(set.threads, 3u);
  EXPECT_EQ(set.chunkBytes, 4096u);
  unsetenv("QUORIN_THREADS");
  unsetenv("QUORIN_CHUNK_BYTES");
}

// Without knobs small files stay on one thread and big ones use the cores up
// to the cap; a knob set bypasses the threshold and the cap.
TEST(PlanScan, ThresholdsAndKnobs) {
  constexpr uint64_t MiB = 1 << 20;
  const struct {
    const char* name;
    ScanSettings settings;
    uint64_t size;
    unsigned cores;
    unsigned threads;
    uint64_t chunkBytes;
  } cases[] = {
      {"small file, defaults", {}, 1 * MiB, 15, 1, 1 * MiB},
      {"big file, defaults", {}, 200 * MiB, 15, 15, 3495254},
      {"big file, more cores than pay", {}, 200 * MiB, 64, kDefaultScanThreadCap, 3495254},
      {"big file, two cores", {}, 200 * MiB, 2, 2, 16 * MiB},
      {"huge file, chunks stay bounded", {}, 8000 * MiB, 8, 8, 16 * MiB},
      {"small file, threads set", {8, 0}, 4096, 15, 8, 128},
      {"small file, chunk set", {0, 100}, 4096, 15, 15, 100},
      {"threads over the cores", {40, 10}, 4096, 2, 40, 10},
      {"no more threads than chunks", {8, 2000}, 4096, 15, 3, 2000},
      {"one thread set", {1, 0}, 200 * MiB, 15, 1, 16 * MiB},
      {"empty file", {8, 16}, 0, 15, 1, 16},
  };
  for (const auto& c : cases) {
    ScanPlan plan = PlanScan(c.settings, c.size, c.cores);
    EXPECT_EQ(plan.threads, c.threads) << c.name;
    EXPECT_EQ(plan.chunkBytes, c.chunkBytes) << c.name;
    EXPECT_EQ(plan.chunks, c.size == 0 ? 1 : (c.size + c.chunkBytes - 1) / c.chunkBytes) << c.name;
  }
}

}  // namespace
}  // namespace quorin
