/*
 * Checks how paths with backslashes and the wrong letter case are mapped to real directory
 * entries, first as absolute paths and then relative to the working directory. Both tests build
 * the same small tree, and the second makes it the current directory until its checks are done.
 */
#include <unistd.h>

#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "host_fixture.h"
#include "system.h"

namespace {

using quorin_test::ScratchDir;
using quorin_test::WriteFile;

// The two files in Data differ only in letter case, so the tree needs a file system that tells
// them apart.
struct HostTree {
  ScratchDir dir;
  HostTree() {
    std::filesystem::create_directories(dir / "Logs");
    std::filesystem::create_directories(dir / "Data");
    WriteFile(dir / "Logs/Callers", "x");
    WriteFile(dir / "Data/a.txt", "1");
    WriteFile(dir / "Data/A.TXT", "2");
  }
};

TEST(HostPath, BackslashesAndLetterCase) {
  HostTree tree;
  struct Row {
    const char* given;
    const char* expected;
  } rows[] = {
      {"Logs/Callers", "Logs/Callers"},
      {"LOGS\\CALLERS", "Logs/Callers"},
      {"logs/callers", "Logs/Callers"},
      {"LOGS\\", "Logs/"},
      {"LOGS\\NEWFILE", "Logs/NEWFILE"},  // a file to be created keeps its spelling
      {"DATA\\A.TXT", "Data/A.TXT"},      // the exact spelling wins
      {"data/a.Txt", "Data/a.Txt"},       // two matches: none is taken
      {"NOPE\\CALLERS", "NOPE/CALLERS"},  // nothing to match below a missing directory
      {"./logs/../LOGS//callers", "./Logs/../Logs//Callers"},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(platform::HostPath(tree.dir.path + "/" + row.given),
              tree.dir.path + "/" + row.expected)
        << row.given;
  }
}

TEST(HostPath, RelativePathsAndDriveLetters) {
  HostTree tree;
  std::filesystem::path before = std::filesystem::current_path();
  ASSERT_EQ(chdir(tree.dir.path.c_str()), 0);
  EXPECT_EQ(platform::HostPath("LOGS\\CALLERS"), "Logs/Callers");
  // The tree has no entry "C:", so matching stops there and just the separators change.
  EXPECT_EQ(platform::HostPath("C:\\UTIL\\PKZIP.EXE"), "C:/UTIL/PKZIP.EXE");
  EXPECT_EQ(platform::HostPath(""), "");
  std::string here = std::filesystem::current_path().string();
  EXPECT_EQ(platform::FullPath("logs\\callers"), here + "/Logs/Callers");
  // The missing X is removed together with ".." before the lookup. HostPath alone would stop
  // matching at X and leave CALLERS as typed.
  EXPECT_EQ(platform::FullPath("LOGS\\.\\X\\..\\CALLERS"), here + "/Logs/Callers");
  EXPECT_EQ(platform::FullPath("LOGS\\"), here + "/Logs/");
  EXPECT_EQ(platform::FullPath("/usr/../bin"), "/bin");
  ASSERT_EQ(chdir(before.c_str()), 0);
}

}  // namespace
