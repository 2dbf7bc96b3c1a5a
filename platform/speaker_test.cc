/*
 * Counts bell bytes on a pseudo-terminal's screen while the child reports its elapsed time
 * separately, then expects neither output nor waiting in plain mode.
 */
#include "speaker.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>

#include "console.h"
#include "pty_run.h"

namespace platform {
namespace {

using quorin_test::PtyRun;
using quorin_test::WriteAll;

size_t Bells(const std::string& text) {
  return std::count(text.begin(), text.end(), '\a');
}

TEST(Speaker, BellIsRateLimitedOnATerminal) {
  PtyRun run;
  run.Start([](int report) {
    ConsoleStart();
    auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < 50; ++i) ConsoleWrite("\a");  // a flood of alerts
    // 300 ms outlasts the 250 ms bell gap, so the Bell below rings again instead of being dropped.
    Delay(300);                                       // waits on a terminal
    Bell();
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                  std::chrono::steady_clock::now() - start)
                  .count();
    WriteAll(report, std::to_string(ms));
    ConsoleFinish();
  });
  std::string elapsed = run.WaitReport();
  run.Finish();
  // One ring from the flood of 50, one from the Bell after the delay.
  EXPECT_EQ(Bells(run.screen), 2u);
  EXPECT_GE(std::stol(elapsed), 300);
}

TEST(Speaker, SilentAndNoWaitsInPlainMode) {
  auto start = std::chrono::steady_clock::now();
  testing::internal::CaptureStdout();
  Bell();
  // Really waiting 2000 ms would break the 1000 ms bound below.
  Delay(2000);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(1000));
  EXPECT_FALSE(ConsoleIsTerminal());
}

}  // namespace
}  // namespace platform
