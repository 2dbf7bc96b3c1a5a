// MOSSGARD on a copy of the sample host as a sysop sets it up: the logs in
// the log directory of settings line 28, a main log that is not there, a
// backup directory that is not there, and dry runs that change nothing and
// foretell what the real run then does.
#include <sys/stat.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "host_fixture.h"
#include "host_snapshot.h"
#include "odd_inputs.h"

namespace {

using quorin_test::CrLf;
using quorin_test::ReadFile;
using quorin_test::RunOptions;
using quorin_test::RunResult;
using quorin_test::ScratchDir;
using quorin_test::SplitCrLf;
using quorin_test::WriteFile;

// The sample host's settings with the given lines replaced.
void SetSettingsLines(const std::string& host, const std::map<int, std::string>& lines) {
  std::vector<std::string> settings = SplitCrLf(ReadFile(host + "/KARDUN.CFG"));
  for (const auto& [number, text] : lines) {
    ASSERT_LE(static_cast<size_t>(number), settings.size());
    settings[static_cast<size_t>(number) - 1] = text;
  }
  WriteFile(host + "/KARDUN.CFG", CrLf(settings));
}

RunResult Mossgard(const std::string& host, const std::vector<std::string>& args) {
  RunOptions options;
  options.directory = host;
  options.timeoutSeconds = 60;
  return quorin_test::Run(quorin_test::StagePath("bin/mossgard"), args, options);
}

std::string Host(const ScratchDir& dir) {
  const std::string host = dir / "HOST";
  quorin_test::CopySampleHost(host);
  return host;
}

// The logs move to LOGS\ (line 28): they are pruned there, the backups go
// where line 30 says, and nothing is looked for in the current directory.
TEST(MossgardLogDirectory, LogsAreTakenFromLine28) {
  ScratchDir dir;
  const std::string host = Host(dir);
  const std::string callers = ReadFile(host + "/CALLERS"), node = ReadFile(host + "/CALLERS.1");
  ASSERT_EQ(rename((host + "/CALLERS").c_str(), (host + "/LOGS/CALLERS").c_str()), 0);
  ASSERT_EQ(rename((host + "/CALLERS.1").c_str(), (host + "/LOGS/CALLERS.1").c_str()), 0);
  SetSettingsLines(host, {{28, "LOGS\\"}});
  RunResult r = Mossgard(host, {});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(ReadFile(host + "/BACKUP/CALLERS.BAK"), callers);
  EXPECT_EQ(ReadFile(host + "/BACKUP/CALLERS.B1"), node);
  const std::string pruned = ReadFile(host + "/LOGS/CALLERS");
  EXPECT_LT(pruned.size(), callers.size());
  EXPECT_EQ(pruned.find("\r\n  \x9D"), std::string::npos);
  EXPECT_FALSE(quorin_test::Exists(host + "/CALLERS"));
  auto screen = quorin_test::LastScreen(r.out);
  EXPECT_EQ(screen[2].substr(0, 30), "Backing LOGS\\CALLERS ... done.");
}

// A main log that is not in the log directory is no success: the stop says
// where it was looked for, and nothing changes, not even a node's log.
TEST(MossgardLogDirectory, MissingMainLogStopsNamingThePlace) {
  for (const std::string& prefix : {std::string(), std::string("LOGS\\")}) {
    SCOPED_TRACE(prefix);
    ScratchDir dir;
    const std::string host = Host(dir);
    ASSERT_EQ(unlink((host + "/CALLERS").c_str()), 0);
    if (!prefix.empty()) {
      ASSERT_EQ(rename((host + "/CALLERS.1").c_str(), (host + "/LOGS/CALLERS.1").c_str()), 0);
    }
    SetSettingsLines(host, {{28, prefix}});
    const auto before = quorin_test::SnapshotHost(host, quorin_test::UnchangedHostOptions());
    RunResult r = Mossgard(host, {});
    EXPECT_EQ(r.exitCode, 1);
    const std::string where = prefix.empty() ? host + "/" : host + "/LOGS/";
    const std::string shown = prefix + "CALLERS";
    EXPECT_EQ(r.err, "mossgard: File " + shown + " wasn't found!  MOSSGARD terminated. " +
                         "It was looked for in " + where + " (settings line 28).\n");
    auto screen = quorin_test::LastScreen(r.out);
    EXPECT_EQ(screen[11], "File " + shown + " wasn't found!  MOSSGARD terminated.");
    EXPECT_EQ(screen[12], "It was looked for in " + where + " (settings line 28).");
    EXPECT_EQ(quorin_test::SnapshotHost(host, quorin_test::UnchangedHostOptions()), before);
  }
}

// The backup directory of line 30 not there: the stop names the missing
// directory and does not send the operator to shut down nodes that hold
// nothing; every file of the host stays as it was.
TEST(MossgardDiagnoses, MissingBackupDirectoryHasItsOwnWords) {
  ScratchDir dir;
  const std::string host = Host(dir);
  std::filesystem::remove_all(host + "/BACKUP");
  // Every file and its time; the directory's own time not, since the run
  // took its lock (MOSSGARD.LCK, made and removed) before it met the stop.
  quorin_test::SnapshotOptions files;
  files.times = true;
  const auto before = quorin_test::SnapshotHost(host, files);
  RunResult r = Mossgard(host, {});
  EXPECT_EQ(r.exitCode, 2);
  EXPECT_EQ(r.err,
            "mossgard: I can't update BACKUP\\CALLERS.BAK! The directory BACKUP\\ does not "
            "exist.\n");
  const auto screen = quorin_test::LastScreen(r.out);
  EXPECT_EQ(screen[3], "I can't update BACKUP\\CALLERS.BAK!");
  EXPECT_EQ(screen[4], "The directory BACKUP\\ does not exist.");
  EXPECT_EQ(r.out.find("Shut down all nodes"), std::string::npos);
  EXPECT_EQ(quorin_test::SnapshotHost(host, files), before);
}

// The log's lines without their ends, split at CR LF as the sample's are.
std::vector<std::string> Lines(const std::string& bytes) {
  return SplitCrLf(bytes);
}

// The lines of before that after lacks, in order: what a run removed.
std::vector<std::string> RemovedLines(const std::vector<std::string>& before,
                                      const std::vector<std::string>& after) {
  std::vector<std::string> removed;
  size_t kept = 0;
  for (const std::string& line : before) {
    if (kept < after.size() && after[kept] == line) {
      ++kept;
    } else {
      removed.push_back(line);
    }
  }
  EXPECT_EQ(kept, after.size()) << "the run added or reordered lines";
  return removed;
}

// A dry run, with and without an age window and with the logs in a log
// directory, changes nothing in the host (bytes and times to the
// nanosecond); the real run that follows keeps and removes exactly what it
// foretold, and backs up where it said.
TEST(MossgardDryRun, ForetellsTheRealRunAndChangesNothing) {
  struct Case {
    const char* title;
    std::string logPrefix;
    std::vector<std::string> args;
  };
  const Case cases[] = {
      {"remarks only", "", {}},
      {"30-day window", "", {"30"}},
      {"in LOGS\\, 2-day window", "LOGS\\", {"2"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    ScratchDir dir;
    const std::string host = Host(dir);
    const std::string logs = c.logPrefix.empty() ? host + "/" : host + "/LOGS/";
    if (!c.logPrefix.empty()) {
      ASSERT_EQ(rename((host + "/CALLERS").c_str(), (logs + "CALLERS").c_str()), 0);
      ASSERT_EQ(rename((host + "/CALLERS.1").c_str(), (logs + "CALLERS.1").c_str()), 0);
    }
    SetSettingsLines(host, {{28, c.logPrefix}, {70, "2"}});
    const std::map<std::string, std::string> logBytes = {
        {"CALLERS", ReadFile(logs + "CALLERS")}, {"CALLERS.1", ReadFile(logs + "CALLERS.1")}};
    const auto before = quorin_test::SnapshotHost(host, quorin_test::UnchangedHostOptions());

    std::vector<std::string> args = c.args;
    args.insert(args.begin(), "--dry-run");
    RunResult dry = Mossgard(host, args);
    ASSERT_EQ(dry.exitCode, 0) << dry.err;
    EXPECT_EQ(quorin_test::SnapshotHost(host, quorin_test::UnchangedHostOptions()), before);

    RunResult real = Mossgard(host, c.args);
    ASSERT_EQ(real.exitCode, 0) << real.err;
    std::string expected;
    for (const auto& [name, bytes] : logBytes) {
      const std::string log = c.logPrefix + name;
      const std::string backup = name == "CALLERS" ? "CALLERS.BAK" : "CALLERS.B1";
      EXPECT_EQ(ReadFile(host + "/BACKUP/" + backup), bytes);
      const std::vector<std::string> after = Lines(ReadFile(logs + name));
      const std::vector<std::string> removed = RemovedLines(Lines(bytes), after);
      expected += "would back up " + log + " to BACKUP\\" + backup + "\n";
      expected += "would keep " + std::to_string(after.size()) + " lines of " + log +
                  " and remove " + std::to_string(removed.size()) + "\n";
      for (const std::string& line : removed) expected += "- " + line + "\n";
    }
    expected += c.logPrefix + "CALLERS.2 wasn't found.\n";
    EXPECT_EQ(dry.out, expected);
    EXPECT_NE(expected.find("\n- "), std::string::npos) << "the sample removes nothing";
  }
}

// The checks still run and still stop in a dry run: a missing main log.
TEST(MossgardDryRun, ChecksStillStop) {
  ScratchDir dir;
  const std::string host = Host(dir);
  ASSERT_EQ(unlink((host + "/CALLERS").c_str()), 0);
  const auto before = quorin_test::SnapshotHost(host, quorin_test::UnchangedHostOptions());
  RunResult r = Mossgard(host, {"--dry-run"});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_NE(r.err.find("File CALLERS wasn't found!"), std::string::npos) << r.err;
  EXPECT_EQ(quorin_test::SnapshotHost(host, quorin_test::UnchangedHostOptions()), before);
}

}  // namespace
