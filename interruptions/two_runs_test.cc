// Two runs of one program on one host at once: the second waits a few
// seconds for the first, which the fault shim holds in the middle of its
// work, and then stops with exit code 75, having changed nothing; the
// first then ends as if it had been alone. A first run that ends within
// the wait lets the second go on.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "file_holders.h"
#include "host_fixture.h"
#include "sample_host.h"

namespace {

using namespace interruptions;
using quorin_test::RunResult;
using quorin_test::ScratchDir;
using quorin_test::ShimHold;

constexpr int kBusyExitCode = 75;

// The first run, held by the shim at a call of its work.
struct HeldRun {
  ShimHold hold;
  RunResult run;
  std::thread thread;
  HeldRun(const Program& program, const std::string& host, const std::string& call,
          const std::string& name) {
    thread = std::thread([this, &program, host, call, name] {
      quorin_test::RunOptions options = HostOptions(host);
      options.input = program.input;
      options.env.merge(hold.Env(call, name));
      options.preload = quorin_test::FaultShimPath();
      run = quorin_test::Run(quorin_test::StagePath("bin/" + program.name), program.args, options);
    });
  }
  RunResult Finish() {
    hold.Go();
    thread.join();
    return run;
  }
  ~HeldRun() {
    if (thread.joinable()) Finish();
  }
};

Files CleanRun(const Program& program) {
  ScratchDir scratch;
  const std::string host = scratch / "host";
  MakeHost(host);
  RunResult run = RunOn(program, host);
  EXPECT_EQ(run.exitCode, 0) << program.name << "\n" << run.out << run.err;
  return Snapshot(host);
}

struct Case {
  const Program& program;
  const char* shown;  // the program's name in its messages
  const char* call;   // where the first run is held
  const char* file;
};

void SecondRunStops(const Case& c) {
  SCOPED_TRACE(c.program.name);
  const Files clean = CleanRun(c.program);
  ScratchDir scratch;
  const std::string host = scratch / "host";
  MakeHost(host);
  HeldRun first(c.program, host, c.call, c.file);
  ASSERT_TRUE(first.hold.WaitHeld()) << "the first run never reached its " << c.call;
  const Files before = Snapshot(host);

  const auto start = std::chrono::steady_clock::now();
  RunResult second = RunOn(c.program, host);
  const auto waited = std::chrono::steady_clock::now() - start;
  EXPECT_EQ(second.exitCode, kBusyExitCode) << second.out << second.err;
  const std::string message = std::string(c.shown) + " is already running in this directory!";
  EXPECT_NE(second.err.find(message), std::string::npos) << second.err;
  EXPECT_NE(second.out.find(message), std::string::npos) << second.out;
  EXPECT_GE(waited, std::chrono::milliseconds(2500));
  EXPECT_LT(waited, std::chrono::seconds(20));
  EXPECT_EQ(Differences(Snapshot(host), before), std::vector<std::string>{});

  RunResult firstRun = first.Finish();
  EXPECT_EQ(firstRun.exitCode, 0) << firstRun.out << firstRun.err;
  EXPECT_EQ(Differences(Snapshot(host), clean), std::vector<std::string>{});
}

TEST(TwoRuns, MossgardHeldWhileCopyingALog) {
  SecondRunStops({Mossgard(), "MOSSGARD", "copy", "CALLERS.BAK.$$$"});
}

TEST(TwoRuns, TolvenaHeldWhileTakingTheUploads) {
  SecondRunStops({Tolvena(), "TOLVENA", "rename", "UPLOAD.BAK"});
}

TEST(TwoRuns, SolbraneHeldWhileReplacingTopTen) {
  SecondRunStops({Solbrane(), "SOLBRANE", "rename", "TOPTEN.IND"});
}

TEST(TwoRuns, KeldrovaHeldWhileAppendingItsGraphLine) {
  SecondRunStops({Keldrova(), "KELDROVA", "write", "STATGRAF.DAT.$$$"});
}

// The first run ends a second into the wait: the second takes the lock then
// and makes its own complete run.
TEST(TwoRuns, ASecondRunWaitsForAFirstThatEndsSoon) {
  const Files clean = CleanRun(Solbrane());
  ScratchDir scratch;
  const std::string host = scratch / "host";
  MakeHost(host);
  HeldRun first(Solbrane(), host, "rename", "TOPTEN.IND");
  ASSERT_TRUE(first.hold.WaitHeld());
  RunResult second;
  std::thread waiting([&] { second = RunOn(Solbrane(), host); });
  std::this_thread::sleep_for(std::chrono::seconds(1));
  RunResult firstRun = first.Finish();
  waiting.join();
  EXPECT_EQ(firstRun.exitCode, 0) << firstRun.out << firstRun.err;
  EXPECT_EQ(second.exitCode, 0) << second.out << second.err;
  EXPECT_EQ(Differences(Snapshot(host), clean), std::vector<std::string>{});
}

}  // namespace
