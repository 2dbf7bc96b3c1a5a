// What KELDROVA leaves on a copy of the sample host when things go wrong on
// a sysop's first week: a run that stops keeps last night's report and
// graph file, a run as root leaves files the host's own user can go on
// writing, and --utf8 gives a report that mail and terminals can show.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "host_fixture.h"

namespace {

using namespace quorin_test;

constexpr const char* kToday = "1993-11-22 09:00:00";
constexpr uid_t kHostUser = 65534;
constexpr gid_t kHostGroup = 65534;
const char kSolbraneParameter[] = "1/LOGS\\TRANSFER.LOG/TEXT\\/Quorin\u2588Demo\u2588BBS/11/1/2";

// A fresh copy of the sample host in the scratch directory.
std::string CopyHost(const ScratchDir& scratch) {
  std::string host = scratch / "host";
  std::filesystem::copy(std::string(QUORIN_SOURCE_DIR) + "/examples/host", host,
                        std::filesystem::copy_options::recursive);
  return host;
}

RunResult Program(const std::string& host, const std::string& program,
                  const std::vector<std::string>& args, const std::string& input = "") {
  RunOptions options;
  options.directory = host;
  options.fakeTime = kToday;
  options.input = input;
  options.timeoutSeconds = 60;
  return Run(StagePath("bin/" + program), args, options);
}

RunResult Keldrova(const std::string& host, const std::vector<std::string>& args) {
  return Program(host, "keldrova", args);
}

TEST(KeldrovaOutputs, AStoppedRunKeepsLastNightsReportAndGraphFile) {
  ScratchDir scratch;
  const std::string host = CopyHost(scratch);
  RunResult night = Keldrova(host, {"report.txt"});
  ASSERT_EQ(night.exitCode, 0) << night.err;
  const std::string report = ReadFile(host + "/REPORT.TXT");
  const std::string graph = ReadFile(host + "/STATGRAF.DAT");
  ASSERT_GT(report.size(), 1000u);
  ASSERT_EQ(graph, "11-22-1993, " + graph.substr(12));

  // The next night CALLERS is missing: the run stops, and what the last
  // one left is still there, byte for byte.
  std::filesystem::rename(host + "/CALLERS", host + "/CALLERS.SAVED");
  RunResult stopped = Keldrova(host, {"report.txt"});
  EXPECT_EQ(stopped.exitCode, 1);
  EXPECT_EQ(LastScreen(stopped.out)[11], "File CALLERS wasn't found!  KELDROVA terminated.");
  EXPECT_EQ(ReadFile(host + "/REPORT.TXT"), report);
  EXPECT_EQ(ReadFile(host + "/STATGRAF.DAT"), graph);
  EXPECT_FALSE(Exists(host + "/REPORT.TXT.$$$"));
  EXPECT_FALSE(Exists(host + "/STATGRAF.DAT.$$$"));

  // On a host without the two files, a stopped run makes neither.
  std::filesystem::remove(host + "/REPORT.TXT");
  std::filesystem::remove(host + "/STATGRAF.DAT");
  EXPECT_EQ(Keldrova(host, {"report.txt"}).exitCode, 1);
  EXPECT_FALSE(Exists(host + "/REPORT.TXT"));
  EXPECT_FALSE(Exists(host + "/STATGRAF.DAT"));

  // Back again, the run appends its line to the old ones.
  std::filesystem::rename(host + "/CALLERS.SAVED", host + "/CALLERS");
  ASSERT_EQ(Keldrova(host, {"report.txt"}).exitCode, 0);
  EXPECT_EQ(ReadFile(host + "/REPORT.TXT"), report);
  EXPECT_EQ(ReadFile(host + "/STATGRAF.DAT"), graph);
}

TEST(KeldrovaOutputs, EscapeAtThePromptKeepsTheGraphLine) {
  ScratchDir scratch;
  const std::string host = CopyHost(scratch);
  RunResult run = Program(host, "keldrova", {}, "\x1b");
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(ReadFile(host + "/STATGRAF.DAT").substr(0, 12), "11-22-1993, ");
  EXPECT_FALSE(Exists(host + "/STATGRAF.DAT.$$$"));
}

// Every file and directory below path, with its owner and group.
struct Owned {
  std::string path;
  uid_t owner;
  gid_t group;
};
std::vector<Owned> OwnersBelow(const std::string& path) {
  std::vector<Owned> found;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(path)) {
    struct stat info;
    if (lstat(entry.path().c_str(), &info) == 0) {
      found.push_back({entry.path().string(), info.st_uid, info.st_gid});
    }
  }
  return found;
}

// The program run as the host's user, as the nightly timer runs it.
RunResult AsHostUser(const std::string& host, const std::string& program,
                     const std::vector<std::string>& args) {
  std::vector<std::string> all = {"--reuid=" + std::to_string(kHostUser),
                                  "--regid=" + std::to_string(kHostGroup), "--clear-groups",
                                  StagePath("bin/" + program)};
  all.insert(all.end(), args.begin(), args.end());
  RunOptions options;
  options.directory = host;  // no faketime: its shared memory is root's
  options.timeoutSeconds = 60;
  return Run("/usr/bin/setpriv", all, options);
}

TEST(KeldrovaOutputs, ARunAsRootLeavesFilesTheHostsUserCanWrite) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to give the host to another user";
  if (access("/usr/bin/setpriv", X_OK) != 0) GTEST_SKIP() << "setpriv is missing";
  ScratchDir scratch;
  ASSERT_EQ(chmod(scratch.path.c_str(), 0755), 0);
  const std::string host = CopyHost(scratch);
  // One unknown line, so that KV_UNK.LST is made.
  WriteFile(host + "/CALLERS", ReadFile(host + "/CALLERS") + "  ? an unknown event\r\n");
  for (const Owned& file : OwnersBelow(host)) {
    ASSERT_EQ(lchown(file.path.c_str(), kHostUser, kHostGroup), 0) << file.path;
  }
  ASSERT_EQ(chown(host.c_str(), kHostUser, kHostGroup), 0);
  ASSERT_FALSE(Exists(host + "/KV_UNK.LST"));
  ASSERT_FALSE(Exists(host + "/STATGRAF.DAT"));

  // The sysop runs the programs by hand as root.
  RunResult keldrova = Keldrova(host, {"report.txt"});
  ASSERT_EQ(keldrova.exitCode, 0) << keldrova.err;
  ASSERT_TRUE(Exists(host + "/KV_UNK.LST"));
  for (const RunResult& run : {Program(host, "mossgard", {"14"}), Program(host, "pirkeld", {}, "n"),
                               Program(host, "solbrane", {kSolbraneParameter})}) {
    EXPECT_EQ(run.exitCode, 0) << run.err << run.out;
  }
  ASSERT_TRUE(Exists(host + "/BACKUP/CALLERS.B1"));  // made by this run
  for (const Owned& file : OwnersBelow(host)) {
    EXPECT_EQ(file.owner, kHostUser) << file.path;
    EXPECT_EQ(file.group, kHostGroup) << file.path;
  }

  // The nightly runs as the host's user go on as before.
  RunResult nightly = AsHostUser(host, "keldrova", {"report.txt"});
  EXPECT_EQ(nightly.exitCode, 0) << nightly.err;
  EXPECT_EQ(SplitCrLf(ReadFile(host + "/STATGRAF.DAT")).size(), 2u);
  RunResult pruned = AsHostUser(host, "mossgard", {"14"});
  EXPECT_EQ(pruned.exitCode, 0) << pruned.err;
  RunResult popular = AsHostUser(host, "solbrane", {kSolbraneParameter});
  EXPECT_EQ(popular.exitCode, 0) << popular.err;
}

TEST(KeldrovaOutputs, Utf8ReportForMailAndTerminals) {
  ScratchDir scratch;
  const std::string host = CopyHost(scratch);
  RunResult hostBytes = Keldrova(host, {"-"});
  RunResult utf8 = Keldrova(host, {"--utf8", "-"});
  ASSERT_EQ(hostBytes.exitCode, 0) << hostBytes.err;
  ASSERT_EQ(utf8.exitCode, 0) << utf8.err;
  // The host's bytes: CR LF, and the bars as byte 0xDC, the only byte of
  // the report above 0x7F.
  std::string expected;
  bool bars = false;
  for (size_t i = 0; i < hostBytes.out.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(hostBytes.out[i]);
    if (c == '\r' && i + 1 < hostBytes.out.size() && hostBytes.out[i + 1] == '\n') continue;
    if (c == 0xDC) {
      expected += "\u2584";
      bars = true;
    } else {
      ASSERT_LT(c, 0x80) << "byte " << i;
      expected += static_cast<char>(c);
    }
  }
  ASSERT_TRUE(bars);
  EXPECT_EQ(utf8.out, expected);
  EXPECT_EQ(utf8.out.find('\r'), std::string::npos);

  // The same bytes in a file; a run without a file says --utf8 does nothing.
  ASSERT_EQ(Keldrova(host, {"--utf8", "report.txt"}).exitCode, 0);
  EXPECT_EQ(ReadFile(host + "/REPORT.TXT"), expected);
  RunResult screen = Program(host, "keldrova", {"--utf8"});
  EXPECT_EQ(screen.exitCode, 0);
  EXPECT_NE(screen.err.find("keldrova: --utf8 is ignored"), std::string::npos) << screen.err;
}

}  // namespace
