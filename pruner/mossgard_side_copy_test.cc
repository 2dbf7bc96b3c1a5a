// MOSSGARD on a log large enough for its backup to be copied beside the
// rebuild: a fault that comes while both run (a stop signal, a node that
// opens the log, a disk that fills under the copy, under the rebuild, or a
// size limit that both reach) leaves the log as the node left it, the old
// backup whole and neither temporary, and the stop is the copy's whenever
// the copy failed, as when the copy came first. The shim holds the copy in
// one of its writes until the test has seen both temporaries open at once
// and acted, and slows the reads of the log so that the rebuild still runs.

#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "file_holders.h"
#include "host_fixture.h"
#include "host_snapshot.h"
#include "mossgard_host.h"

namespace {

namespace fs = std::filesystem;
using mossgard_test::Logon;
using mossgard_test::Settings;
using quorin_test::CrLf;
using quorin_test::ReadFile;
using quorin_test::RunOptions;
using quorin_test::ScratchDir;

// Calls with a remark each, repeated to somewhat over 16 MiB, where the
// backup is copied beside the rebuild.
std::string LargeLog() {
  std::string block;
  for (int call = 0; call < 1500; ++call) {
    block += CrLf({Logon("06-30-92", "12:00:00"), "  \xDE FILE.ZIP with Zmodem", "  \x9D a remark",
                   "  \xE4 Logoff @ 12:10:00"});
  }
  std::string log;
  while (log.size() < (17u << 20)) log += block;
  return log;
}

// True when the process holds a file of that name (the last component) open.
bool HoldsOpen(pid_t pid, const std::string& name) {
  std::error_code error;
  for (const auto& fd : fs::directory_iterator("/proc/" + std::to_string(pid) + "/fd", error)) {
    const fs::path target = fs::read_symlink(fd.path(), error);
    if (!error && target.filename() == name) return true;
  }
  return false;
}

enum class Act { Nothing, Signal, Writer };

struct Case {
  const char* name;
  std::map<std::string, std::string> shim;
  int limitFileSize;  // -1 for none
  Act act;
  // Go on only once the rebuild holds this many bytes (0: at once): the
  // rebuild has met its fault while the copy is still held.
  uintmax_t rebuildFailsAt;
  int exitCode;
  const char* lastLine;  // on standard error
};

TEST(MossgardSideCopy, FaultWhileCopyAndRebuildRunLeavesLogAndOldBackup) {
  const std::string log = LargeLog();
  const int limit = static_cast<int>(log.size() / 2);
  const std::vector<std::string> nodeLines = {Logon("07-01-92", "08:00:00"),
                                              "  \xE4 Logoff @ 08:10:00"};
  const Case cases[] = {
      {"stop signal", {}, -1, Act::Signal, 0, 143, "mossgard: stopped by SIGTERM"},
      {"node opens the log",
       {},
       -1,
       Act::Writer,
       0,
       2,
       "mossgard: I can't update CALLERS! Shut down all nodes and try it again."},
      // The held write is the copy's second: the disk is full from there.
      {"copy's disk fills",
       {{"QUORIN_FAULT_FULL", "CALLERS.BAK.$$$"}, {"QUORIN_FAULT_FULL_AT", "1048576"}},
       -1,
       Act::Nothing,
       0,
       28,
       "mossgard: Error 28 writing CALLERS.BAK: No space left on device"},
      {"rebuild's disk fills",
       {{"QUORIN_FAULT_FULL", "CALLERS.$$$"}, {"QUORIN_FAULT_FULL_AT", "65536"}},
       -1,
       Act::Nothing,
       65536,
       1,
       "mossgard: I can't rebuild CALLERS: No space left on device CALLERS is unchanged; its "
       "backup is CALLERS.BAK."},
      // The rebuild reaches the limit first; the copy's error is the stop.
      {"both reach a size limit",
       {},
       limit,
       Act::Nothing,
       static_cast<uintmax_t>(limit),
       27,
       "mossgard: Error 27 writing CALLERS.BAK: File too large"},
  };
  const std::vector<std::map<std::string, std::string>> scans = {
      {{"QUORIN_THREADS", "1"}}, {{"QUORIN_THREADS", "3"}, {"QUORIN_CHUNK_BYTES", "65536"}}};
  const std::string oldBackup = CrLf({"the backup of the last run"});
  for (const auto& scan : scans)
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.name) + ", QUORIN_THREADS=" + scan.at("QUORIN_THREADS"));
      ScratchDir dir, outputDir;
      const quorin_test::HostFiles before = {{"HOST", quorin_test::kDirectoryEntry},
                                             {"HOST/KARDUN.CFG", Settings("", 0)},
                                             {"HOST/CALLERS", log},
                                             {"HOST/CALLERS.BAK", oldBackup}};
      quorin_test::FillHost(dir.path, before);
      const std::string host = dir / "HOST";
      quorin_test::ShimHold hold;
      RunOptions options;
      options.directory = host;
      options.preload = quorin_test::FaultShimPath();
      options.env = hold.Env("write", "CALLERS.BAK.$$$", 2);
      options.env.insert(c.shim.begin(), c.shim.end());
      options.env.insert(scan.begin(), scan.end());
      options.env["QUORIN_FAULT_SLOW"] = "CALLERS";
      options.env["QUORIN_FAULT_SLOW_MS"] = "10";
      const pid_t pid = quorin_test::StartProgram(quorin_test::StagePath("bin/mossgard"), {},
                                                  options, outputDir / "output");
      // Long before the run writes that many bytes into a file.
      if (c.limitFileSize >= 0) {
        struct rlimit size;
        size.rlim_cur = size.rlim_max = static_cast<rlim_t>(c.limitFileSize);
        EXPECT_EQ(prlimit(pid, RLIMIT_FSIZE, &size, nullptr), 0);
      }
      int status = 0;
      bool reaped = false;
      auto ended = [&] { return reaped = reaped || waitpid(pid, &status, WNOHANG) == pid; };
      // The copy held in a write while the rebuild is open beside it.
      const bool sideBySide =
          hold.WaitHeld() && quorin_test::WaitUntil([&] {
            return HoldsOpen(pid, "CALLERS.BAK.$$$") && HoldsOpen(pid, "CALLERS.$$$");
          });
      EXPECT_TRUE(sideBySide) << ReadFile(outputDir / "output");
      std::unique_ptr<quorin_test::AppendingWriter> node;
      if (c.act == Act::Signal) kill(pid, SIGTERM);
      if (c.act == Act::Writer) {
        node = std::make_unique<quorin_test::AppendingWriter>(host + "/CALLERS", nodeLines);
        EXPECT_TRUE(
            quorin_test::WaitUntil([&] { return quorin_test::LeaseBreaking(host + "/CALLERS"); }));
      }
      if (c.rebuildFailsAt > 0) {
        EXPECT_TRUE(quorin_test::WaitUntil([&] {
          std::error_code error;
          return fs::file_size(host + "/CALLERS.$$$", error) >= c.rebuildFailsAt;
        }));
      }
      // A stop signal ends the run without waiting for the held copy.
      if (c.act == Act::Signal) {
        EXPECT_TRUE(quorin_test::WaitUntil(ended, 30000));
      }
      hold.Go();
      if (!quorin_test::WaitUntil(ended, 60000)) {
        kill(-pid, SIGKILL);
        waitpid(pid, &status, 0);
        ADD_FAILURE() << "the run did not end";
      }
      const int exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      const std::string output = ReadFile(outputDir / "output");
      EXPECT_EQ(exitCode, c.exitCode) << output;
      const std::string lastLine = std::string(c.lastLine) + "\n";
      EXPECT_TRUE(output.size() >= lastLine.size() &&
                  output.compare(output.size() - lastLine.size(), lastLine.size(), lastLine) == 0)
          << output.substr(output.size() > 400 ? output.size() - 400 : 0);
      quorin_test::HostFiles expected = before;
      if (node) {
        EXPECT_EQ(node->Wait(), 0);
        expected["HOST/CALLERS"] = log + CrLf(nodeLines);
      }
      EXPECT_TRUE(quorin_test::SameHost(quorin_test::ReadHost(dir.path), expected));
    }
}

}  // namespace
