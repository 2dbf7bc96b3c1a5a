/*
 * Runs the file calls on real files in a scratch directory and checks both the result code and
 * what is left on disk. Names are often passed in another case than the one on disk, so matching a
 * path to an existing file is covered too. The last test turns to environment lookups and error
 * texts.
 */
#include <cerrno>
#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

#include "host_fixture.h"
#include "system.h"

namespace {

using quorin_test::Exists;
using quorin_test::ReadFile;
using quorin_test::ScratchDir;
using quorin_test::WriteFile;

TEST(Files, FreeSpaceOfTheCurrentFileSystem) {
  // FreeSpace gives 0 when statvfs fails, so this also shows that the call worked.
  EXPECT_GT(platform::FreeSpace(), 0u);
}

TEST(Files, RenameAndDelete) {
  ScratchDir dir;
  WriteFile(dir / "DIRTEMP.TMP", "new");
  WriteFile(dir / "dir", "old");
  // The target's other spelling is the file that gets replaced.
  EXPECT_EQ(platform::RenameFile(dir / "dirtemp.tmp", dir / "DIR"), 0);
  EXPECT_EQ(ReadFile(dir / "dir"), "new");
  EXPECT_FALSE(Exists(dir / "DIRTEMP.TMP"));
  // The target keeps its spelling on disk; no second file may appear under the requested one.
  EXPECT_FALSE(Exists(dir / "DIR"));
  EXPECT_EQ(platform::RenameFile(dir / "MISSING", dir / "OTHER"), ENOENT);

  EXPECT_EQ(platform::DeleteFile(dir / "DIR"), 0);
  EXPECT_FALSE(Exists(dir / "dir"));
  EXPECT_EQ(platform::DeleteFile(dir / "DIR"), ENOENT);
}

// A name given back never takes the place of a file made meanwhile, in any
// spelling.
TEST(Files, RenameNoReplaceKeepsAnExistingTarget) {
  ScratchDir dir;
  WriteFile(dir / "UPLOAD.BAK", "taken");
  WriteFile(dir / "upload.dir", "begun meanwhile");
  EXPECT_EQ(platform::RenameFileNoReplace(dir / "UPLOAD.BAK", dir / "UPLOAD.DIR"), EEXIST);
  EXPECT_EQ(ReadFile(dir / "UPLOAD.BAK"), "taken");
  EXPECT_EQ(ReadFile(dir / "upload.dir"), "begun meanwhile");
  // With the lower-case target gone the same call must succeed, so only that file caused the
  // refusal.
  ASSERT_EQ(platform::DeleteFile(dir / "upload.dir"), 0);
  EXPECT_EQ(platform::RenameFileNoReplace(dir / "UPLOAD.BAK", dir / "UPLOAD.DIR"), 0);
  EXPECT_EQ(ReadFile(dir / "UPLOAD.DIR"), "taken");
  EXPECT_FALSE(Exists(dir / "UPLOAD.BAK"));
}

TEST(Environment, VariablesAndErrorTexts) {
  setenv("QUORIN_TEST_VALUE", "C:\\UTIL", 1);
  EXPECT_EQ(platform::GetEnv("QUORIN_TEST_VALUE"), "C:\\UTIL");
  unsetenv("QUORIN_TEST_VALUE");
  EXPECT_EQ(platform::GetEnv("QUORIN_TEST_VALUE"), "");
  EXPECT_FALSE(platform::ErrorText(ENOENT).empty());
  // Compared only with each other, since the wording depends on the C library and locale.
  EXPECT_NE(platform::ErrorText(ENOENT), platform::ErrorText(EACCES));
}

}  // namespace
