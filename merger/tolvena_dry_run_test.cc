// TOLVENA --dry-run on a copy of the sample host, with the stand-ins of the
// outside programs: nothing of the host changes (bytes and times to the
// nanosecond), no outside program runs, and the lines it would merge are
// those the real run then brings into the listing.
#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "host_fixture.h"
#include "host_snapshot.h"
#include "odd_inputs.h"

namespace {

using quorin_test::ReadFile;
using quorin_test::RunOptions;
using quorin_test::RunResult;
using quorin_test::ScratchDir;

RunResult Tolvena(const std::string& host, const std::vector<std::string>& args,
                  const std::string& outside) {
  RunOptions options;
  options.directory = host;
  options.env["PATH"] = outside + ":/usr/bin:/bin";
  options.fakeTime = "1993-12-01 07:30:00";  // the merge date, the same in both runs
  options.timeoutSeconds = 60;
  return quorin_test::Run(quorin_test::StagePath("bin/tolvena"), args, options);
}

TEST(TolvenaDryRun, ForetellsTheMergedLinesAndChangesNothing) {
  const std::string outside = quorin_test::StagePath("libexec/quorin");
  if (!quorin_test::Exists(outside + "/GOLMIRA2.COM")) GTEST_SKIP() << "no stand-ins installed";
  ScratchDir dir;
  const std::string host = dir / "HOST";
  quorin_test::CopySampleHost(host);
  const std::vector<std::string> listing = quorin_test::SplitCrLf(ReadFile(host + "/DIR"));
  const auto before = quorin_test::SnapshotHost(host, quorin_test::UnchangedHostOptions());
  RunResult dry = Tolvena(host, {"--dry-run"}, outside);
  ASSERT_EQ(dry.exitCode, 0) << dry.err;
  EXPECT_EQ(quorin_test::SnapshotHost(host, quorin_test::UnchangedHostOptions()), before);

  std::vector<std::string> told;
  for (size_t at = 0, end; at < dry.out.size(); at = end + 1) {
    end = dry.out.find('\n', at);
    if (end == std::string::npos) end = dry.out.size();
    told.push_back(dry.out.substr(at, end - at));
  }
  ASSERT_GE(told.size(), 2u) << dry.out;
  std::vector<std::string> merged;
  for (const std::string& line : told) {
    if (line.rfind("+ ", 0) == 0) merged.push_back(line.substr(2));
  }
  ASSERT_FALSE(merged.empty()) << dry.out;
  EXPECT_EQ(told.front().rfind("would merge ", 0), 0u) << told.front();

  RunResult real = Tolvena(host, {}, outside);
  ASSERT_EQ(real.exitCode, 0) << real.err;
  // The backup is the old listing with the merged lines appended, before
  // the sorter took it.
  std::vector<std::string> expected = listing;
  expected.insert(expected.end(), merged.begin(), merged.end());
  EXPECT_EQ(quorin_test::SplitCrLf(ReadFile(host + "/DIR.BAK")), expected);
  // And every merged line is in the sorted listing.
  const std::vector<std::string> sorted = quorin_test::SplitCrLf(ReadFile(host + "/DIR"));
  for (const std::string& line : merged) {
    EXPECT_NE(std::find(sorted.begin(), sorted.end(), line), sorted.end()) << line;
  }
}

}  // namespace
