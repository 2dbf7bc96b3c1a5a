// MOSSGARD on a copy of the sample host with a damaged, odd or misplaced
// log: it keeps every byte but the lines it removes, stops before anything
// changes when a log is no regular file it can read or two of its names are
// one file, and prunes a linked log where the link points. Every file of the
// host (and of a directory a link leads to) is compared afterwards.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "host_fixture.h"
#include "host_snapshot.h"

namespace {

namespace fs = std::filesystem;
using quorin_test::ReadFile;
using quorin_test::RunOptions;
using quorin_test::RunResult;
using quorin_test::ScratchDir;
using quorin_test::WriteFile;

// Everything under a directory, by relative path: a regular file's bytes,
// or what another entry is (never opened, so a FIFO cannot hang the test).
using Tree = quorin_test::HostFiles;
using quorin_test::SameHost;

Tree Snapshot(const std::string& root) {
  return quorin_test::ReadHost(root);
}

// The sample host copied to root/HOST.
std::string CopySampleHost(const ScratchDir& dir) {
  const std::string host = dir / "HOST";
  fs::copy(std::string(QUORIN_SOURCE_DIR) + "/examples/host", host, fs::copy_options::recursive);
  return host;
}

using quorin_test::RawLines;

bool IsRemark(const std::string& line) {
  return line.size() >= 3 && static_cast<unsigned char>(line[2]) == 0x9D;
}

std::string WithoutRemarks(const std::string& log) {
  std::string kept;
  for (const std::string& line : RawLines(log)) {
    if (!IsRemark(line)) kept += line;
  }
  return kept;
}

// "Saved: s  Purged: p" as the run shows it for the log.
std::string Counts(const std::string& log) {
  size_t purged = 0, lines = 0;
  for (const std::string& line : RawLines(log)) {
    ++lines;
    if (IsRemark(line)) ++purged;
  }
  return "Saved: " + std::to_string(lines - purged) + "  Purged: " + std::to_string(purged);
}

RunResult Mossgard(const std::string& host, RunOptions options = {},
                   const std::vector<std::string>& wrapper = {}) {
  options.directory = host;
  options.timeoutSeconds = 20;  // a run that hangs fails here
  std::vector<std::string> args(wrapper.begin(), wrapper.end());
  std::string program = quorin_test::StagePath("bin/mossgard");
  if (!args.empty()) {
    args.push_back(program);
    program = args.front();
    args.erase(args.begin());
  }
  return quorin_test::Run(program, args, options);
}

// The line that starts with `start`, and where it begins.
size_t LineStarting(const std::string& log, const std::string& start) {
  size_t at = log.find("\r\n" + start);
  EXPECT_NE(at, std::string::npos) << start;
  return at + 2;
}

// Damage a log may carry: line noise, a crash's leftovers, an editor's
// line ends. Each keeps every byte that is not on a remark line.
struct DamageCase {
  const char* name;
  std::string (*damage)(std::string log);
};

const DamageCase kDamageCases[] = {
    {"byte 26 in a caller's name",
     [](std::string log) {
       log[LineStarting(log, "PAUL ESTRADA") + 2] = '\x1a';
       return log;
     }},
    {"a line of 300 characters",
     [](std::string log) {
       return log.insert(LineStarting(log, "PAUL ESTRADA"),
                         "  \xDE " + std::string(296, 'x') + "\r\n");
     }},
    {"a block of 4 KB of NUL bytes before a logon line",
     [](std::string log) {
       return log.insert(LineStarting(log, "PAUL ESTRADA"), std::string(4096, '\0'));
     }},
    {"lone LFs, a lone CR and a last line without its end",
     [](std::string log) {
       size_t at = LineStarting(log, "PAUL ESTRADA");
       log.erase(log.rfind('\r', at - 1), 1);  // the line before ends with LF alone
       log.erase(log.find('\n', at + 20), 1);  // PAUL's line ends with CR alone
       log.resize(log.size() - 2);             // no end after the last line
       // After a lone LF a remark's text is no line of its own, and stays.
       return log + "\n  \x9D" + " not a remark line";
     }},
};

// The rebuild line by line, and in many chunks on several threads.
const std::vector<std::map<std::string, std::string>> kScans = {
    {{"QUORIN_THREADS", "1"}}, {{"QUORIN_THREADS", "3"}, {"QUORIN_CHUNK_BYTES", "512"}}};

TEST(MossgardHost, KeepsEveryByteButTheRemarkLines) {
  for (const DamageCase& c : kDamageCases) {
    for (const auto& scan : kScans) {
      SCOPED_TRACE(std::string(c.name) + ", QUORIN_THREADS=" + scan.at("QUORIN_THREADS"));
      ScratchDir dir;
      const std::string host = CopySampleHost(dir);
      const std::string log = c.damage(ReadFile(host + "/CALLERS"));
      WriteFile(host + "/CALLERS", log);
      Tree expected = Snapshot(dir.path);
      const std::string node = expected.at("HOST/CALLERS.1");
      expected["HOST/CALLERS"] = WithoutRemarks(log);
      expected["HOST/BACKUP/CALLERS.BAK"] = log;
      expected["HOST/CALLERS.1"] = WithoutRemarks(node);
      expected["HOST/BACKUP/CALLERS.B1"] = node;

      RunOptions options;
      options.env = scan;
      RunResult r = Mossgard(host, options);
      ASSERT_EQ(r.exitCode, 0) << r.err;
      EXPECT_TRUE(SameHost(Snapshot(dir.path), expected));
      // The counts are those of the lines the log really has.
      const auto screen = quorin_test::LastScreen(r.out);
      EXPECT_EQ(screen[2], "Backing CALLERS ... done.  " + Counts(log));
      EXPECT_EQ(screen[4],
                std::to_string(RawLines(log).size() - RawLines(WithoutRemarks(log)).size()) +
                    " lines were deleted.");
      EXPECT_EQ(screen[6].rfind(
                    "MOSSGARD processed " + std::to_string(RawLines(log).size()) + " lines in ", 0),
                0u)
          << screen[6];
    }
  }
}

// Whatever a killed run left under the copy's temporary name is replaced by
// the new copy, never written through (here a link to the settings).
TEST(MossgardHost, LeftOverCopyIsNeverWrittenThrough) {
  ScratchDir dir;
  const std::string host = CopySampleHost(dir);
  fs::create_symlink("../KARDUN.CFG", host + "/BACKUP/CALLERS.BAK.$$$");
  Tree expected = Snapshot(dir.path);
  expected.erase("HOST/BACKUP/CALLERS.BAK.$$$");
  const std::string log = expected.at("HOST/CALLERS"), node = expected.at("HOST/CALLERS.1");
  expected["HOST/CALLERS"] = WithoutRemarks(log);
  expected["HOST/BACKUP/CALLERS.BAK"] = log;
  expected["HOST/CALLERS.1"] = WithoutRemarks(node);
  expected["HOST/BACKUP/CALLERS.B1"] = node;
  RunResult r = Mossgard(host);
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_TRUE(SameHost(Snapshot(dir.path), expected));
}

// A log that is no regular file MOSSGARD can read, or a backup that is a
// device, stops the run at once, naming it, before anything changes: the old
// backup, the other node's log and its backup included.
struct InputCase {
  const char* name;
  const char* log;  // the file put in the wrong shape, as the host writes it
  void (*make)(const std::string& path);
  const char* problem;
};

const InputCase kInputCases[] = {
    {"a FIFO", "CALLERS", [](const std::string& path) { ASSERT_EQ(mkfifo(path.c_str(), 0644), 0); },
     "is a FIFO, not a regular file"},
    {"a link to /dev/zero", "CALLERS",
     [](const std::string& path) { fs::create_symlink("/dev/zero", path); },
     "is a device, not a regular file"},
    {"a directory", "CALLERS", [](const std::string& path) { fs::create_directory(path); },
     "is a directory, not a regular file"},
    // The second log is checked before the first is touched.
    {"the node's log a FIFO", "CALLERS.1",
     [](const std::string& path) { ASSERT_EQ(mkfifo(path.c_str(), 0644), 0); },
     "is a FIFO, not a regular file"},
    // The log is rebuilt from its backup: one that gives nothing back would
    // leave an empty log.
    {"the backup a link to /dev/null", "BACKUP\\CALLERS.BAK",
     [](const std::string& path) { fs::create_symlink("/dev/null", path); },
     "is a device, not a regular file"},
    // Last: where it cannot be made, the test ends here.
    {"unreadable", "CALLERS",
     [](const std::string& path) {
       WriteFile(path, "JOHN DOE  11-21-93 @ 19:47:57\r\n  \x9D remark\r\n");
       ASSERT_EQ(chmod(path.c_str(), 0), 0);
     },
     "can't be read: Permission denied"},
};

// Root reads every file: the run then goes without the capabilities that
// let it, where the system allows that (setpriv).
std::vector<std::string> UnprivilegedWrapper(const std::string& probe, bool& possible) {
  possible = true;
  if (geteuid() != 0) return {};
  const std::vector<std::string> wrapper = {"/usr/bin/setpriv",
                                            "--bounding-set=-dac_override,-dac_read_search"};
  RunOptions options;
  RunResult r = quorin_test::Run(wrapper[0], {wrapper[1], "/bin/cat", probe}, options);
  possible = r.exitCode != 0 && r.out.empty();
  return wrapper;
}

TEST(MossgardHost, LogThatIsNoReadableRegularFileStopsWithTheHostUnchanged) {
  for (const InputCase& c : kInputCases) {
    SCOPED_TRACE(c.name);
    ScratchDir dir;
    const std::string host = CopySampleHost(dir);
    std::string file = c.log;
    std::replace(file.begin(), file.end(), '\\', '/');
    fs::remove(host + "/" + file);
    c.make(host + "/" + file);
    std::vector<std::string> wrapper;
    if (std::string(c.problem).find("Permission") != std::string::npos) {
      bool possible = false;
      wrapper = UnprivilegedWrapper(host + "/" + file, possible);
      if (!possible) GTEST_SKIP() << "the log cannot be made unreadable here";
    }
    const Tree before = Snapshot(dir.path);
    RunResult r = Mossgard(host, {}, wrapper);
    EXPECT_FALSE(r.timedOut);
    EXPECT_EQ(r.exitCode, 1) << r.err;
    const std::string message =
        "File " + std::string(c.log) + " " + c.problem + "!  MOSSGARD terminated.";
    EXPECT_EQ(quorin_test::LastScreen(r.out)[11], message) << r.out;
    EXPECT_EQ(r.err, "mossgard: " + message + "\n");
    EXPECT_TRUE(SameHost(Snapshot(dir.path), before));
  }
}

// Two names of the run that are one file (through a link, a hard link) stop
// it before anything changes.
struct ClashCase {
  const char* name;
  void (*make)(const std::string& host);
  const char* message;
};

const ClashCase kClashCases[] = {
    {"the node's log a link to the first log's backup",
     [](const std::string& host) {
       fs::remove(host + "/CALLERS.1");
       fs::create_symlink("BACKUP/CALLERS.BAK", host + "/CALLERS.1");
     },
     "I can't use CALLERS.1!  It is the same file as BACKUP\\CALLERS.BAK."},
    {"the node's log a hard link to the first log",
     [](const std::string& host) {
       fs::remove(host + "/CALLERS.1");
       fs::create_hard_link(host + "/CALLERS", host + "/CALLERS.1");
     },
     "I can't use CALLERS.1!  It is the same file as CALLERS."},
    {"a backup a link to its own log",
     [](const std::string& host) {
       fs::remove(host + "/BACKUP/CALLERS.BAK");
       fs::create_symlink("../CALLERS", host + "/BACKUP/CALLERS.BAK");
     },
     "I can't use BACKUP\\CALLERS.BAK!  It is the same file as CALLERS."},
};

TEST(MossgardHost, NamesThatAreOneFileStopWithTheHostUnchanged) {
  for (const ClashCase& c : kClashCases) {
    SCOPED_TRACE(c.name);
    ScratchDir dir;
    const std::string host = CopySampleHost(dir);
    c.make(host);
    const Tree before = Snapshot(dir.path);
    RunResult r = Mossgard(host);
    EXPECT_EQ(r.exitCode, 1) << r.err;
    const auto screen = quorin_test::LastScreen(r.out);
    EXPECT_NE(std::find(screen.begin(), screen.end(), c.message), screen.end()) << r.out;
    EXPECT_EQ(r.err, "mossgard: " + std::string(c.message) + "\n");
    EXPECT_TRUE(SameHost(Snapshot(dir.path), before));
  }
}

// A log that is a symbolic link is pruned where it points, within the host
// or on another disk: the link stays as it was, the rebuild leaves no
// temporary beside the target, and the backup is where settings line 30
// puts it.
TEST(MossgardHost, LinkedLogIsPrunedWhereItPoints) {
  for (const char* target : {"LOGS/CALLERS.NOW", "../ELSEWHERE/CALLERS"}) {
    SCOPED_TRACE(target);
    ScratchDir dir;
    const std::string host = CopySampleHost(dir);
    fs::create_directory(dir / "ELSEWHERE");
    fs::rename(host + "/CALLERS", host + "/" + target);
    fs::create_symlink(target, host + "/CALLERS");
    Tree expected = Snapshot(dir.path);
    const std::string linked = (fs::path("HOST") / target).lexically_normal().string();
    const std::string log = expected.at(linked), node = expected.at("HOST/CALLERS.1");
    expected[linked] = WithoutRemarks(log);
    expected["HOST/BACKUP/CALLERS.BAK"] = log;
    expected["HOST/CALLERS.1"] = WithoutRemarks(node);
    expected["HOST/BACKUP/CALLERS.B1"] = node;
    RunResult r = Mossgard(host);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_TRUE(SameHost(Snapshot(dir.path), expected));
    EXPECT_EQ(expected.at("HOST/CALLERS"), "<link to " + std::string(target) + ">");
  }
}

}  // namespace
