#include <unistd.h>

#include <climits>
#include <ctime>
#include <string>

#include <gtest/gtest.h>

#include "host_fixture.h"
#include "system.h"

namespace {

// The clock agrees with the C library's local time (read on both sides of
// the call, so a second boundary between them does not matter).
TEST(Clock, DateAndTimeOfDayFromTheSystemClock) {
  for (int attempt = 0; attempt < 3; ++attempt) {
    std::time_t before = std::time(nullptr);
    platform::ClockDate date = platform::Today();
    platform::ClockTime time = platform::TimeNow();
    std::time_t after = std::time(nullptr);
    if (before != after) continue;
    std::tm local{};
    localtime_r(&before, &local);
    EXPECT_EQ(date.year, local.tm_year + 1900);
    EXPECT_EQ(date.month, local.tm_mon + 1);
    EXPECT_EQ(date.day, local.tm_mday);
    EXPECT_EQ(date.weekday, local.tm_wday);
    EXPECT_EQ(time.hours, local.tm_hour);
    EXPECT_EQ(time.minutes, local.tm_min);
    EXPECT_EQ(time.seconds, local.tm_sec);
    EXPECT_GE(time.hundredths, 0);
    EXPECT_LE(time.hundredths, 99);
    return;
  }
  ADD_FAILURE() << "the clock never stood still for a moment";
}

// Run only by the next test, inside faketime.
TEST(Clock, DISABLED_FixedByFaketime) {
  platform::ClockDate date = platform::Today();
  platform::ClockTime time = platform::TimeNow();
  EXPECT_EQ(date.year, 2026);
  EXPECT_EQ(date.month, 12);
  EXPECT_EQ(date.day, 21);
  EXPECT_EQ(date.weekday, 1);
  EXPECT_EQ(time.hours, 10);
  EXPECT_EQ(time.minutes, 0);
}

TEST(Clock, LibfaketimeFixesDateAndTime) {
  char self[PATH_MAX] = {};
  ASSERT_GT(readlink("/proc/self/exe", self, sizeof self - 1), 0);
  quorin_test::RunOptions options;
  options.fakeTime = "2026-12-21 10:00:00";
  options.env["TZ"] = "UTC";
  // Under AddressSanitizer the preloaded libfaketime comes before its runtime.
  options.env["ASAN_OPTIONS"] = platform::GetEnv("ASAN_OPTIONS") + ":verify_asan_link_order=0";
  quorin_test::RunResult run = quorin_test::Run(
      self, {"--gtest_also_run_disabled_tests", "--gtest_filter=Clock.DISABLED_FixedByFaketime"},
      options);
  EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
  EXPECT_NE(run.out.find("1 test."), std::string::npos) << run.out;
}

}  // namespace
