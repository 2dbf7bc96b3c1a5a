// PIRKELD --dry-run on a copy of the sample host: nothing of the host
// changes (bytes and times to the nanosecond), no viewer is offered, and
// the error log it tells is the one the real run then writes.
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

RunResult Pirkeld(const std::string& host, const std::vector<std::string>& args) {
  RunOptions options;
  options.directory = host;
  options.input = "n";  // the viewer declined
  options.env["PATH"] = host + "/nowhere";
  options.timeoutSeconds = 60;
  return quorin_test::Run(quorin_test::StagePath("bin/pirkeld"), args, options);
}

TEST(PirkeldDryRun, ForetellsTheErrorLogAndChangesNothing) {
  ScratchDir dir;
  const std::string host = dir / "HOST";
  quorin_test::CopySampleHost(host);
  const auto before = quorin_test::SnapshotHost(host, quorin_test::UnchangedHostOptions());
  RunResult dry = Pirkeld(host, {"--dry-run"});
  ASSERT_EQ(dry.exitCode, 0) << dry.err;
  EXPECT_EQ(quorin_test::SnapshotHost(host, quorin_test::UnchangedHostOptions()), before);

  RunResult real = Pirkeld(host, {});
  ASSERT_EQ(real.exitCode, 0) << real.err;
  const std::vector<std::string> logged = quorin_test::SplitCrLf(ReadFile(host + "/DIR.ERR"));
  ASSERT_FALSE(logged.empty()) << "the sample listing has faults";
  std::string expected = "would write DIR.ERR: ";
  size_t warnings = 0;
  for (const std::string& line : logged) warnings += line.rfind("WARNING!", 0) == 0 ? 1 : 0;
  expected += std::to_string(warnings) + " warnings\n";
  for (const std::string& line : logged) expected += "+ " + line + "\n";
  EXPECT_EQ(dry.out, expected);
}

// A listing without faults: the real run leaves no error log and removes
// the one an earlier run left; the dry run says so and removes nothing.
TEST(PirkeldDryRun, CleanListingTellsTheOldLogWouldGo) {
  ScratchDir dir;
  const std::string host = dir / "HOST";
  quorin_test::CopySampleHost(host);
  const std::vector<std::string> listing = quorin_test::SplitCrLf(ReadFile(host + "/DIR"));
  quorin_test::WriteFile(host + "/DIR", quorin_test::CrLf({listing[0], listing[1], listing[2],
                                                           listing[13]}));  // the archive entry
  quorin_test::WriteFile(host + "/DIR.ERR", "an earlier run's log\r\n");
  const auto before = quorin_test::SnapshotHost(host, quorin_test::UnchangedHostOptions());
  RunResult dry = Pirkeld(host, {"--dry-run"});
  ASSERT_EQ(dry.exitCode, 0) << dry.err;
  EXPECT_EQ(dry.out, "no errors were found: would remove DIR.ERR\n");
  EXPECT_EQ(quorin_test::SnapshotHost(host, quorin_test::UnchangedHostOptions()), before);

  RunResult real = Pirkeld(host, {});
  ASSERT_EQ(real.exitCode, 0) << real.err;
  EXPECT_FALSE(quorin_test::Exists(host + "/DIR.ERR"));
  dry = Pirkeld(host, {"--dry-run"});
  EXPECT_EQ(dry.out, "no errors were found: would write no DIR.ERR\n");
}

}  // namespace
