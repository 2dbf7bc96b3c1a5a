// KELDROVA --dry-run on a copy of the sample host: nothing of the host
// changes (bytes and times to the nanosecond), and what it tells is what the
// real run then appends to STATGRAF.DAT and KV_UNK.LST, and the files it
// writes.
#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "caller_lines_for_test.h"
#include "host_fixture.h"
#include "host_snapshot.h"
#include "odd_inputs.h"

namespace {

using quorin_test::ReadFile;
using quorin_test::RunOptions;
using quorin_test::RunResult;
using quorin_test::ScratchDir;

constexpr const char* kOldGraph = "11-30-1993, 120\r\n";
constexpr const char* kOldUnknown = "an older unknown line\r\n";

RunResult Keldrova(const std::string& host, const std::vector<std::string>& args) {
  RunOptions options;
  options.directory = host;
  options.fakeTime = "1993-12-01 07:30:00";  // the graph line's date, the same in both runs
  options.timeoutSeconds = 60;
  return quorin_test::Run(quorin_test::StagePath("bin/keldrova"), args, options);
}

// The sample host with a graph file and an unknown list to append to, and
// two lines in its log that KELDROVA doesn't know.
std::string SampleHost(const ScratchDir& dir) {
  const std::string host = dir / "HOST";
  quorin_test::CopySampleHost(host);
  quorin_test::WriteFile(host + "/STATGRAF.DAT", kOldGraph);
  quorin_test::WriteFile(host + "/KV_UNK.LST", kOldUnknown);
  quorin_test::WriteFile(host + "/CALLERS", quorin_test::ReadFile(host + "/CALLERS") +
                                                quorin_test_lines::Event('?', " strange") + "\r\n" +
                                                std::string("  \x01\xFF\x00 binary", 12) + "\r\n");
  return host;
}

// "+ " and each line the file holds after old.
std::string Appended(const std::string& now, const std::string& old) {
  EXPECT_EQ(now.substr(0, old.size()), old);
  std::string told;
  for (const std::string& line : quorin_test::SplitCrLf(now.substr(old.size()))) {
    told += "+ " + line + "\n";
  }
  return told;
}

TEST(KeldrovaDryRun, ForetellsTheRealRunAndChangesNothing) {
  struct Case {
    std::vector<std::string> args;
    std::string written;  // the account's lines after the appended ones
  };
  const Case cases[] = {
      {{}, ""},
      {{"report.txt"}, "would write the report to REPORT.TXT\n"},
      {{"-"}, "would write the report to standard output\n"},
      {{"--html", "page.html", "--json", "-"},
       "would write page.html\nwould write the JSON to standard output\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    ScratchDir dir;
    const std::string host = SampleHost(dir);
    const auto before = quorin_test::SnapshotHost(host, quorin_test::UnchangedHostOptions());
    std::vector<std::string> dryArgs = c.args;
    dryArgs.insert(dryArgs.begin(), "--dry-run");
    RunResult dry = Keldrova(host, dryArgs);
    ASSERT_EQ(dry.exitCode, 0) << dry.err;
    EXPECT_EQ(quorin_test::SnapshotHost(host, quorin_test::UnchangedHostOptions()), before);

    RunResult real = Keldrova(host, c.args);
    ASSERT_EQ(real.exitCode, 0) << real.err;
    const std::string graph = Appended(ReadFile(host + "/STATGRAF.DAT"), kOldGraph);
    const std::string unknown = Appended(ReadFile(host + "/KV_UNK.LST"), kOldUnknown);
    EXPECT_EQ(graph, "+ 12-01-1993, " + graph.substr(14)) << "one line of today's date";
    const std::string added = "+ " + quorin_test_lines::Event('?', " strange") + "\n+ " +
                              std::string("  \x01\xFF\x00 binary", 12) + "\n";
    EXPECT_EQ(unknown.substr(unknown.size() - std::min(unknown.size(), added.size())), added);
    EXPECT_EQ(dry.out, "would append to STATGRAF.DAT:\n" + graph + "would append to KV_UNK.LST:\n" +
                           unknown + c.written);
  }
}

// The checks still run and still stop, with nothing changed and nothing
// foretold: a missing log, a report over one of the run's own files, an
// archive (which a run would write).
TEST(KeldrovaDryRun, ChecksStillStop) {
  struct Case {
    std::vector<std::string> args;
    bool removeLog;
    std::string message;
  };
  const Case cases[] = {
      {{"--dry-run"}, true, "File CALLERS wasn't found!"},
      {{"--dry-run", "callers"}, false, "I can't use output file \"CALLERS\"!"},
      {{"--dry-run", "--archive", "calls.db"}, false, "--dry-run can't be used with --archive"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    ScratchDir dir;
    const std::string host = SampleHost(dir);
    if (c.removeLog) std::filesystem::remove(host + "/CALLERS");
    const auto before = quorin_test::SnapshotHost(host, quorin_test::UnchangedHostOptions());
    RunResult r = Keldrova(host, c.args);
    EXPECT_NE(r.exitCode, 0);
    EXPECT_EQ(r.out.find("would"), std::string::npos) << r.out;
    EXPECT_NE((r.out + r.err).find(c.message), std::string::npos) << r.out << r.err;
    EXPECT_EQ(quorin_test::SnapshotHost(host, quorin_test::UnchangedHostOptions()), before);
  }
}

}  // namespace
