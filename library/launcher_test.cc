#include "launcher.h"

#include <gtest/gtest.h>

#include <cerrno>

namespace quorin {
namespace {

TEST(LauncherRun, ResultsAndTheErrorNumber) {
  LauncherSetup("C:\\SWAP", 255, 20, 0);
  EXPECT_EQ(LauncherErrorNumber(), 0);
  EXPECT_EQ(LauncherRun("/bin/true", "", 0), 0);
  EXPECT_EQ(LauncherErrorNumber(), 0);
  // A child that ends with exit code 1: the termination word, no number.
  EXPECT_EQ(LauncherRun("/bin/false", "", 0), 1);
  EXPECT_EQ(LauncherErrorNumber(), 0);
  // A child that cannot start sets the number ...
  EXPECT_EQ(LauncherRun("/no/such/LIST.COM", "ERRORS.LOG", 0), -1);
  EXPECT_EQ(LauncherErrorNumber(), ENOENT);
  // ... and it stays through later runs that start.
  EXPECT_EQ(LauncherRun("/bin/true", "", 0), 0);
  EXPECT_EQ(LauncherErrorNumber(), ENOENT);
}

}  // namespace
}  // namespace quorin
