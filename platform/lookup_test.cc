/*
 * Builds a scratch tree of programs, directories and files without execute permission, then checks
 * which path FindProgram returns for each name. The results depend on both the working directory
 * and PATH, so the test saves the two, points them into the tree, and puts them back after the
 * last row.
 */
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "host_fixture.h"
#include "system.h"

namespace {

using quorin_test::ScratchDir;
using quorin_test::WriteFile;

void WriteProgram(const std::string& path, mode_t mode) {
  WriteFile(path, "#!/bin/sh\n");
  chmod(path.c_str(), mode);
}

TEST(FindProgram, CurrentDirectoryThenPath) {
  ScratchDir dir;
  for (const char* sub : {"work", "bin1", "bin2", "bin1/dirprog", "bin1/onlydir"}) {
    std::filesystem::create_directories(dir / sub);
  }
  WriteProgram(dir / "work/prog", 0755);
  WriteProgram(dir / "bin1/prog", 0755);
  WriteProgram(dir / "bin1/tool", 0644);  // not executable
  WriteProgram(dir / "bin2/tool", 0755);
  WriteProgram(dir / "bin2/dirprog", 0755);
  WriteProgram(dir / "bin2/noexec", 0600);
  WriteProgram(dir / "bin2/LIST.COM", 0755);

  std::string savedPath = platform::GetEnv("PATH");
  std::filesystem::path before = std::filesystem::current_path();
  // The double colon makes an empty entry, which the search skips. The last entry already ends in
  // a slash, so none is added and the result reads bin2/tool, not bin2//tool.
  setenv("PATH", (dir.path + "/nothing::" + dir.path + "/bin1:" + dir.path + "/bin2/").c_str(), 1);
  // A program found here comes back as the bare name, without a directory.
  ASSERT_EQ(chdir((dir / "work").c_str()), 0);
  struct Row {
    const char* name;
    std::string expected;
  } rows[] = {
      {"prog", "prog"},                   // the current directory first
      {"tool", dir / "bin2/tool"},        // bin1's copy cannot run
      {"dirprog", dir / "bin2/dirprog"},  // bin1's entry is a directory
      {"onlydir", ""},
      {"noexec", ""},
      {"list.com", dir / "bin2/LIST.COM"},  // letter case ignored
      {"missing", ""},
      {"", ""},
      {"../bin2/tool", "../bin2/tool"},  // a path is looked for where it says
      {"..\\bin1\\tool", ""},
  };
  for (const Row& row : rows) EXPECT_EQ(platform::FindProgram(row.name), row.expected) << row.name;
  ASSERT_EQ(chdir(before.c_str()), 0);
  setenv("PATH", savedPath.c_str(), 1);
}

}  // namespace
