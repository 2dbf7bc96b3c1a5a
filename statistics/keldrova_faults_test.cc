// KELDROVA under faults of the machine: a file-size limit, a full disk, a
// file replaced by a directory, a read-only disk and a file that vanishes
// between its check and its open. Every run must stop with a message that
// names the file and a non-zero exit code, and leave the host's files as the
// run's stage promises: STATGRAF.DAT and KV_UNK.LST are only appended to, so
// their earlier lines stay byte for byte, and STATGRAF.DAT gets its line
// only from a complete run; CALLERS and KARDUN.CFG are never changed; the
// report file is the old one (here: none) or a complete one, never a part.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "caller_lines_for_test.h"
#include "host_fixture.h"

namespace {

using namespace quorin_test;
using namespace quorin_test_lines;

constexpr const char* kToday = "1992-12-21 10:00:00";
constexpr const char* kReport = "REPORT.TXT";
constexpr int kNone = -1;   // a file that is not there before the run
constexpr int kSmall = 34;  // two earlier lines

// Two calls of 2346 seconds within 10000 (a utilisation of 0.2346), an
// unknown event line and a remark.
std::vector<std::string> CallerLog() {
  return {
      "ANNA SMITH 12-21-92 @ 03:03:20 14400,N ANSI here",
      Event(0xE4, " Logoff @ 03:25:46 Messaging: 10"),
      "BOB JONES 12-21-92 @ 00:00:00   300",
      Event('?', " strange"),
      Event(0x9D, " a remark"),
      Event(0xDD, " Carrier lost @ 00:16:40"),
  };
}
const std::string kGraphLine = "12-21-1992, 235\r\n";
const std::string kUnknownLines = CrLf({Event('?', " strange")});

// Earlier lines of an append-only file, exactly bytes long (at least 17):
// lines of 17 bytes, the last one longer to take up the rest.
std::string EarlierLines(const std::string& start, int bytes) {
  std::string text;
  if (bytes < 0) return text;
  size_t total = static_cast<size_t>(bytes);
  while (total - text.size() >= 34) text += start + "235\r\n";
  text += start + std::string(total - text.size() - start.size() - 2, '7') + "\r\n";
  return text;
}
std::string EarlierGraph(int bytes) {
  return EarlierLines("12-20-1992, ", bytes);
}
std::string EarlierUnknown(int bytes) {
  return EarlierLines(Event('?', " older "), bytes);
}

// The host: KARDUN.CFG and KV_UNK.LST in the current directory, CALLERS and
// STATGRAF.DAT in the log directory "logs/" of settings line 28.
void Populate(const std::string& root, int graphBytes, int unknownBytes) {
  WriteSettingsFile(root + "/KARDUN.CFG",
                    {{14, "7"}, {15, "1"}, {28, "logs/"}, {116, "4"}, {117, "15"}}, 130);
  std::filesystem::create_directories(root + "/logs");
  WriteFile(root + "/logs/CALLERS", CrLf(CallerLog()));
  if (graphBytes != kNone) WriteFile(root + "/logs/STATGRAF.DAT", EarlierGraph(graphBytes));
  if (unknownBytes != kNone) WriteFile(root + "/KV_UNK.LST", EarlierUnknown(unknownBytes));
}

RunResult Keldrova(const std::string& root, const char* output, RunOptions options = {}) {
  options.directory = root;
  options.fakeTime = kToday;
  options.timeoutSeconds = 60;
  std::vector<std::string> args;
  if (output != nullptr) args.push_back(output);
  return Run(StagePath("bin/keldrova"), args, options);
}

// The report of a complete run on the same log.
const std::string& CompleteReport() {
  static const std::string report = [] {
    ScratchDir dir;
    Populate(dir.path, kSmall, kSmall);
    RunResult run = Keldrova(dir.path, "report.txt");
    EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
    return ReadFile(dir / kReport);
  }();
  return report;
}

// Fills what is left of a small disk with a file of its own, but for room
// bytes (whole pages).
void FillDisk(const std::string& root, int room) {
  int fd = open((root + "/FILLER").c_str(), O_RDWR | O_CREAT | O_TRUNC, 0644);
  ASSERT_GE(fd, 0);
  const std::string block(4096, 'f');
  while (write(fd, block.data(), block.size()) > 0) {
  }
  int error = errno;
  off_t size = lseek(fd, 0, SEEK_END);
  EXPECT_EQ(ftruncate(fd, size > room ? size - room : 0), 0);
  close(fd);
  ASSERT_EQ(error, ENOSPC);
}

bool IsDirectory(const std::string& path) {
  struct stat info;
  return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

enum class Fault { SizeLimit, FullDisk, Directory, ReadOnly, Vanish };

// What a file holds after the run.
enum class Left {
  AsBefore,    // byte for byte what it held (or its absence)
  AsComplete,  // what a complete run leaves: the earlier lines and the new ones
  Missing,     // never created
  Directory,   // the directory the fault put there, still one
};

struct FaultCase {
  const char* title;
  Fault fault;
  // The file the fault hits, from the host's current directory: the one
  // replaced by a directory, the one that vanishes, the read-only mount
  // point ("." for the whole host).
  const char* target;
  int graphBytes, unknownBytes;  // STATGRAF.DAT and KV_UNK.LST before the run
  const char* output;            // the command-line argument, or none
  int limit;                     // SizeLimit: bytes; FullDisk: bytes left free; Vanish: which open
  int exitCode;
  const char* message;  // the start of the screen line that reports the stop
  bool ioReport;        // the I/O error report, also on standard error
  Left graph, unknown, report;
};

using L = Left;
using F = Fault;

const FaultCase kCases[] = {
    // A file-size limit: the write that reaches it fails with EFBIG (27).
    // STATGRAF.DAT is copied with its new line to STATGRAF.DAT.$$$, which
    // takes its place only when the run completes.
    {"graph file at the limit", F::SizeLimit, "logs/STATGRAF.DAT", 16384, kSmall, "report.txt",
     16384, 27, "Error 27 writing logs/STATGRAF.DAT.$$$: ", true, L::AsBefore, L::AsComplete,
     L::Missing},
    {"graph line across the limit", F::SizeLimit, "logs/STATGRAF.DAT", 16384, kSmall, "report.txt",
     16384 + 5, 27, "Error 27 writing logs/STATGRAF.DAT.$$$: ", true, L::AsBefore, L::AsComplete,
     L::Missing},
    {"unknown list at the limit", F::SizeLimit, "KV_UNK.LST", kSmall, 16384, "report.txt", 16384,
     27, "Error 27 writing KV_UNK.LST: ", true, L::AsBefore, L::AsBefore, L::Missing},
    {"unknown line across the limit", F::SizeLimit, "KV_UNK.LST", kSmall, 16384, "report.txt",
     16384 + 3, 27, "Error 27 writing KV_UNK.LST: ", true, L::AsBefore, L::AsBefore, L::Missing},
    {"report file over the limit", F::SizeLimit, kReport, kSmall, kSmall, "report.txt", 1000, 27,
     "Error 27 writing REPORT.TXT.$$$: ", true, L::AsBefore, L::AsComplete, L::Missing},

    // A full disk: the files fill their last pages exactly, so the next
    // byte needs a page the disk has not got (ENOSPC, 28). The copy of
    // STATGRAF.DAT needs one page and so does the run's journal
    // KELDROVA.JNL; with two pages left they get them, and the next file to
    // grow finds none.
    {"graph file on a full disk", F::FullDisk, "logs/STATGRAF.DAT", 4096, kSmall, "report.txt", 0,
     28, "Error 28 writing logs/STATGRAF.DAT.$$$: ", true, L::AsBefore, L::AsBefore, L::Missing},
    {"unknown list on a full disk", F::FullDisk, "KV_UNK.LST", kSmall, 4096, "report.txt", 8192, 28,
     "Error 28 writing KV_UNK.LST: ", true, L::AsBefore, L::AsBefore, L::Missing},
    {"report file on a full disk", F::FullDisk, kReport, kSmall, kSmall, "report.txt", 8192, 28,
     "Error 28 writing REPORT.TXT.$$$: ", true, L::AsBefore, L::AsComplete, L::Missing},

    // A directory where a file is expected (EISDIR, 21).
    {"settings file a directory", F::Directory, "KARDUN.CFG", kSmall, kSmall, "report.txt", 0, 21,
     "Error 21 reading KARDUN.CFG: ", true, L::AsBefore, L::AsBefore, L::Missing},
    // CALLERS is opened and checked before the report file is created.
    {"caller log a directory", F::Directory, "logs/CALLERS", kSmall, kSmall, "report.txt", 0, 21,
     "Error 21 reading logs/CALLERS: ", true, L::AsBefore, L::AsBefore, L::Missing},
    // STATGRAF.DAT is opened for its copy before the scan.
    {"graph file a directory", F::Directory, "logs/STATGRAF.DAT", kSmall, kSmall, "report.txt", 0,
     21, "Error 21 opening logs/STATGRAF.DAT: ", true, L::Directory, L::AsBefore, L::Missing},
    {"unknown list a directory", F::Directory, "KV_UNK.LST", kSmall, kSmall, "report.txt", 0, 21,
     "Error 21 opening KV_UNK.LST: ", true, L::AsBefore, L::Directory, L::Missing},
    {"report file a directory", F::Directory, kReport, kSmall, kSmall, "report.txt", 0, 1,
     "I can't open output file \"REPORT.TXT\"!", false, L::AsBefore, L::AsBefore, L::Directory},

    // A read-only disk (EROFS, 30): the log directory alone, or the host.
    {"log directory read-only", F::ReadOnly, "logs", kSmall, kSmall, "report.txt", 0, 30,
     "Error 30 creating logs/STATGRAF.DAT.$$$: ", true, L::AsBefore, L::AsBefore, L::Missing},
    {"log directory read-only, no graph file", F::ReadOnly, "logs", kNone, kSmall, "report.txt", 0,
     30, "Error 30 creating logs/STATGRAF.DAT.$$$: ", true, L::Missing, L::AsBefore, L::Missing},
    {"host read-only", F::ReadOnly, ".", kSmall, kSmall, nullptr, 0, 30,
     "Error 30 creating logs/STATGRAF.DAT.$$$: ", true, L::AsBefore, L::AsBefore, L::Missing},
    {"host read-only, report file", F::ReadOnly, ".", kSmall, kSmall, "report.txt", 0, 1,
     "I can't open output file \"REPORT.TXT\"!", false, L::AsBefore, L::AsBefore, L::Missing},

    // A file deleted by someone else between the check and the open (ENOENT, 2).
    {"caller log vanishes", F::Vanish, "logs/CALLERS", kSmall, kSmall, "report.txt", 1, 2,
     "Error 2 opening logs/CALLERS: ", true, L::AsBefore, L::AsBefore, L::Missing},
    {"settings vanish before the report file", F::Vanish, "KARDUN.CFG", kSmall, kSmall,
     "report.txt", 1, 2, "Error 2 opening KARDUN.CFG: ", true, L::AsBefore, L::AsBefore,
     L::Missing},
    // The report's temporary is begun by then, and removed.
    {"settings vanish after the report file", F::Vanish, "KARDUN.CFG", kSmall, kSmall, "report.txt",
     2, 2, "Error 2 opening KARDUN.CFG: ", true, L::AsBefore, L::AsBefore, L::Missing},
};

// Equal files, and where not, their sizes and the bytes where they part.
::testing::AssertionResult SameBytes(const std::string& now, const std::string& expected) {
  if (now == expected) return ::testing::AssertionSuccess();
  size_t at = 0;
  while (at < now.size() && at < expected.size() && now[at] == expected[at]) ++at;
  return ::testing::AssertionFailure()
         << now.size() << " bytes where " << expected.size() << " were expected; from byte " << at
         << " it holds \"" << now.substr(at, 40) << "\" instead of \"" << expected.substr(at, 40)
         << "\"";
}

void ExpectLeft(const std::string& path, Left left, const std::string& before, bool existed,
                const std::string& complete, const char* what) {
  const std::string now = ReadFile(path);
  switch (left) {
    case Left::AsBefore:
      EXPECT_EQ(Exists(path), existed) << what;
      EXPECT_TRUE(SameBytes(now, before)) << what;
      break;
    case Left::AsComplete:
      EXPECT_TRUE(SameBytes(now, complete)) << what;
      break;
    case Left::Missing:
      EXPECT_FALSE(Exists(path)) << what;
      break;
    case Left::Directory:
      EXPECT_TRUE(IsDirectory(path)) << what;
      break;
  }
}

bool ScreenShows(const std::string& out, const std::string& start) {
  for (const std::string& row : LastScreen(out)) {
    if (row.compare(0, start.size(), start) == 0) return true;
  }
  return false;
}

// Sets the fault up in a fresh host, runs KELDROVA and checks what it
// shows and leaves.
void RunCase(const FaultCase& c) {
  SCOPED_TRACE(c.title);
  ScratchDir scratch;
  std::string root = scratch.path;
  std::unique_ptr<TmpfsMount> mount;
  if (c.fault == Fault::FullDisk || (c.fault == Fault::ReadOnly && std::string(c.target) == ".")) {
    root = scratch / "disk";
    mount = std::make_unique<TmpfsMount>(root, 128 * 1024);
  } else if (c.fault == Fault::ReadOnly) {
    mount = std::make_unique<TmpfsMount>(scratch / c.target, 128 * 1024);
  }
  if (mount && !mount->mounted) GTEST_SKIP() << mount->error;
  Populate(root, c.graphBytes, c.unknownBytes);
  const std::string target = root + "/" + c.target;
  const std::string callers = ReadFile(root + "/logs/CALLERS");
  const std::string settings = ReadFile(root + "/KARDUN.CFG");

  RunOptions options;
  switch (c.fault) {
    case Fault::SizeLimit:
      options.limitFileSize = c.limit;
      break;
    case Fault::FullDisk:
      FillDisk(root, c.limit);
      break;
    case Fault::Directory:
      std::filesystem::remove(target);
      std::filesystem::create_directory(target);
      break;
    case Fault::ReadOnly:
      ASSERT_TRUE(mount->MakeReadOnly()) << mount->error;
      break;
    case Fault::Vanish:
      options.preload = FaultShimPath();
      options.env = {{"QUORIN_FAULT_VANISH", std::filesystem::path(c.target).filename().string()},
                     {"QUORIN_FAULT_VANISH_AT", std::to_string(c.limit)}};
      break;
  }
  if (::testing::Test::HasFatalFailure()) return;
  RunResult run = Keldrova(root, c.output, options);

  EXPECT_FALSE(run.timedOut);
  EXPECT_EQ(run.exitCode, c.exitCode) << run.out << run.err;
  EXPECT_TRUE(ScreenShows(run.out, c.message)) << run.out;
  if (c.ioReport) {
    EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
  }

  // The files the fault itself took away or put a directory in place of.
  for (const auto& [name, before] :
       {std::pair{"logs/CALLERS", callers}, {"KARDUN.CFG", settings}}) {
    const std::string path = root + "/" + name;
    if (std::string(c.target) != name) {
      EXPECT_EQ(ReadFile(path), before) << name;
    } else if (c.fault == Fault::Directory) {
      EXPECT_TRUE(IsDirectory(path)) << name;
    } else if (c.fault == Fault::Vanish) {
      EXPECT_FALSE(Exists(path)) << name;
    }
  }
  const std::string graph = EarlierGraph(c.graphBytes);
  const std::string unknown = EarlierUnknown(c.unknownBytes);
  ExpectLeft(root + "/logs/STATGRAF.DAT", c.graph, graph, c.graphBytes != kNone, graph + kGraphLine,
             "STATGRAF.DAT");
  ExpectLeft(root + "/KV_UNK.LST", c.unknown, unknown, c.unknownBytes != kNone,
             unknown + kUnknownLines, "KV_UNK.LST");
  ExpectLeft(root + "/" + kReport, c.report, "", false, CompleteReport(), kReport);
  for (const char* temporary : {"logs/STATGRAF.DAT.$$$", "REPORT.TXT.$$$"}) {
    EXPECT_FALSE(Exists(root + "/" + temporary)) << temporary;
  }

  if (c.fault == Fault::FullDisk) {
    // With room again, the next run is a complete one.
    std::filesystem::remove(root + "/FILLER");
    RunResult again = Keldrova(root, c.output);
    EXPECT_EQ(again.exitCode, 0) << again.out << again.err;
    EXPECT_EQ(ReadFile(root + "/" + kReport), CompleteReport());
  }
}

void RunCases(Fault fault) {
  for (const FaultCase& c : kCases) {
    if (c.fault == fault) RunCase(c);
    if (::testing::Test::IsSkipped()) return;
  }
}

// A log of unknown lines only, of many lengths: far more unknown lines than
// the append's buffer holds and than a chunk keeps before its merge.
std::vector<std::string> UnknownLog() {
  std::vector<std::string> log;
  for (int i = 0; i < 40000; ++i)
    log.push_back(Event(static_cast<uint8_t>(0xE9 + i % 7),
                        " event " + std::to_string(i) + std::string(i % 23, '-')));
  return log;
}

// KV_UNK.LST after a run whose appends stop at limit bytes: its earlier
// lines and as many of the run's lines as end within the limit, as one
// append per line would leave it.
std::string UnknownListCutAt(const std::string& earlier, const std::vector<std::string>& log,
                             size_t limit) {
  std::string kept = earlier;
  for (const std::string& line : log) {
    if (kept.size() + line.size() + 2 > limit) break;
    kept += line + "\r\n";
  }
  return kept;
}

// The disk fills up, or the size limit is reached, in the middle of the
// unknown lines: at the first byte, inside a line, at a line end, past the
// append's first buffer, past a chunk's merge, in the last line. The run
// stops with the report and KV_UNK.LST keeps its earlier lines and the run's
// whole lines before the fault, never a part of one, on one thread and on
// several (chunks merged in parts); STATGRAF.DAT and CALLERS are untouched.
TEST(KeldrovaFaults, UnknownListFullInTheMiddleOfItsLines) {
  const std::vector<std::string> log = UnknownLog();
  const std::string earlier = EarlierUnknown(kSmall);
  const std::string complete = UnknownListCutAt(earlier, log, SIZE_MAX);
  const size_t firstLine = log[0].size() + 2;
  const size_t at[] = {earlier.size(),
                       earlier.size() + 5,
                       earlier.size() + firstLine,
                       earlier.size() + 65536 + 7,
                       earlier.size() + 400000,
                       earlier.size() + 700000,
                       complete.size() - 3};
  struct Knobs {
    const char* threads;
    const char* chunkBytes;
  } knobs[] = {{"1", "300000"}, {"4", "100000"}, {"3", "600000"}};
  for (bool sizeLimit : {false, true}) {
    for (const Knobs& k : knobs) {
      for (size_t limit : at) {
        std::string label = std::string(sizeLimit ? "size limit" : "full disk") + " at " +
                            std::to_string(limit) + ", threads " + k.threads;
        SCOPED_TRACE(label);
        ScratchDir dir;
        Populate(dir.path, kSmall, kSmall);
        const std::string callers = CrLf(log);
        WriteFile(dir / "logs/CALLERS", callers);
        RunOptions options;
        options.env = {{"QUORIN_THREADS", k.threads}, {"QUORIN_CHUNK_BYTES", k.chunkBytes}};
        if (sizeLimit) {
          options.limitFileSize = static_cast<int>(limit);
        } else {
          options.preload = FaultShimPath();
          options.env["QUORIN_FAULT_FULL"] = "KV_UNK.LST";
          options.env["QUORIN_FAULT_FULL_AT"] = std::to_string(limit);
        }
        RunResult run = Keldrova(dir.path, "report.txt", options);
        EXPECT_FALSE(run.timedOut);
        const std::string message =
            sizeLimit ? "Error 27 writing KV_UNK.LST: " : "Error 28 writing KV_UNK.LST: ";
        EXPECT_EQ(run.exitCode, sizeLimit ? 27 : 28) << run.out << run.err;
        EXPECT_NE(run.err.find(message), std::string::npos) << run.err;
        EXPECT_TRUE(SameBytes(ReadFile(dir / "KV_UNK.LST"), UnknownListCutAt(earlier, log, limit)));
        EXPECT_EQ(ReadFile(dir / "logs/STATGRAF.DAT"), EarlierGraph(kSmall));
        EXPECT_EQ(ReadFile(dir / "logs/CALLERS"), callers);
      }
    }
  }
}

TEST(KeldrovaFaults, FileSizeLimit) {
  RunCases(Fault::SizeLimit);
}
TEST(KeldrovaFaults, FullDisk) {
  RunCases(Fault::FullDisk);
}
TEST(KeldrovaFaults, FileReplacedByADirectory) {
  RunCases(Fault::Directory);
}
TEST(KeldrovaFaults, ReadOnlyDisk) {
  RunCases(Fault::ReadOnly);
}
TEST(KeldrovaFaults, FileVanishesBeforeItsOpen) {
  RunCases(Fault::Vanish);
}

}  // namespace
