// SOLBRANE --dry-run on a copy of the sample host: nothing of the host
// changes (bytes and times to the nanosecond), and what it tells is what the
// real run then writes: SOLBRANE.TXT line for line, TOPTEN.IND's records.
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

RunResult Solbrane(const std::string& host, const std::vector<std::string>& args) {
  RunOptions options;
  options.directory = host;
  options.fakeTime = "1993-12-01 07:30:00";  // the list's compile time, the same in both runs
  options.timeoutSeconds = 60;
  return quorin_test::Run(quorin_test::StagePath("bin/solbrane"), args, options);
}

TEST(SolbraneDryRun, ForetellsTheRealRunAndChangesNothing) {
  // Field 3 beside line 32 (two TOPTEN.IND) and equal to it (one).
  for (const std::string& outputs : {std::string("TEXT\\"), std::string("INDEX\\")}) {
    SCOPED_TRACE(outputs);
    ScratchDir dir;
    const std::string host = dir / "HOST";
    quorin_test::CopySampleHost(host);
    const std::string parameter = "1/LOGS\\TRANSFER.LOG/" + outputs +
                                  "/Quorin\xDB"
                                  "Demo/11/1/2";
    const auto before = quorin_test::SnapshotHost(host, quorin_test::UnchangedHostOptions());
    RunResult dry = Solbrane(host, {"--dry-run", parameter});
    ASSERT_EQ(dry.exitCode, 0) << dry.err;
    EXPECT_EQ(quorin_test::SnapshotHost(host, quorin_test::UnchangedHostOptions()), before);

    RunResult real = Solbrane(host, {parameter});
    ASSERT_EQ(real.exitCode, 0) << real.err;
    std::string expected;
    auto records = [&](const std::string& shown, const std::string& file) {
      const std::string bytes = ReadFile(host + "/" + file);
      EXPECT_EQ(bytes.size() % 23, 0u);
      expected += "would write " + shown + ": " + std::to_string(bytes.size() / 23) + " records\n";
    };
    records("INDEX\\TOPTEN.IND", "INDEX/TOPTEN.IND");
    if (outputs == "TEXT\\") records("TEXT\\TOPTEN.IND", "TEXT/TOPTEN.IND");
    const std::string listDir = outputs == "TEXT\\" ? "TEXT/" : "INDEX/";
    expected += "would write " + outputs + "SOLBRANE.TXT:\n";
    for (const std::string& line :
         quorin_test::SplitCrLf(ReadFile(host + "/" + listDir + "SOLBRANE.TXT"))) {
      expected += "+ " + line + "\n";
    }
    EXPECT_EQ(dry.out, expected);
    EXPECT_EQ(expected.find(" 0 records"), std::string::npos) << "the sample lists no file";
  }
}

// The checks still run and still stop: a transfer log that is not there.
TEST(SolbraneDryRun, ChecksStillStop) {
  ScratchDir dir;
  const std::string host = dir / "HOST";
  quorin_test::CopySampleHost(host);
  const auto before = quorin_test::SnapshotHost(host, quorin_test::UnchangedHostOptions());
  RunResult r = Solbrane(host, {"--dry-run", "1/LOGS\\NONE.LOG/TEXT\\/x/11/1/2"});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_NE(r.err.find("File LOGS\\NONE.LOG wasn't found!"), std::string::npos) << r.err;
  EXPECT_EQ(quorin_test::SnapshotHost(host, quorin_test::UnchangedHostOptions()), before);
}

}  // namespace
