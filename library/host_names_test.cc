/*
 * Compares names on a real scratch directory, since whether two names are one file depends on the
 * links and files there. The first test lays out files, links and a subdirectory and walks a table
 * of pairs. The second edits one list step by step, so each of its checks relies on the edits
 * before it.
 */
#include "host_names.h"

#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "host_fixture.h"

namespace {

using quorin_test::ScratchDir;
using quorin_test::WriteFile;

TEST(HostNames, SameFileAfterCaseDotsAndLinks) {
  ScratchDir dir;
  WriteFile(dir / "DIR", "listing");
  WriteFile(dir / "UPLOAD.DIR", "uploads");
  ASSERT_EQ(mkdir((dir / "TEXT").c_str(), 0755), 0);
  ASSERT_EQ(link((dir / "DIR").c_str(), (dir / "HARD").c_str()), 0);
  ASSERT_EQ(symlink("DIR", (dir / "SOFT").c_str()), 0);
  // A link back to the scratch directory itself, so TEXT/HOST/DIR leads round to DIR.
  ASSERT_EQ(symlink(dir.path.c_str(), (dir / "TEXT/HOST").c_str()), 0);
  // DIR.BAK is never made, so stat fails for both names and only their resolved paths can match.
  ASSERT_EQ(symlink("DIR.BAK", (dir / "LATER").c_str()), 0);
  struct Row {
    const char* a;
    const char* b;
    bool same;
  } rows[] = {
      {"DIR", "DIR", true},
      {"DIR", "dir", true},
      {"DIR", "./TEXT/../DIR", true},
      {"DIR", "TEXT\\..\\DIR", true},
      {"DIR", "HARD", true},
      {"DIR", "SOFT", true},
      {"DIR", "TEXT/HOST/DIR", true},
      {"DIR", "UPLOAD.DIR", false},
      // Names not there yet are one file when they would be created as one.
      {"UPLOAD.BAK", "upload.bak", true},
      {"UPLOAD.BAK", "TEXT/HOST/UPLOAD.BAK", true},
      {"UPLOAD.BAK", "DIR.BAK", false},
      {"DIR", "DIR.BAK", false},
      // A link to a name not there yet: writing through it makes that file.
      {"LATER", "DIR.BAK", true},
      {"LATER", "dir.bak", true},
      {"LATER", "DIR", false},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(quorin::SameHostFile(dir / row.a, dir / row.b), row.same) << row.a << " " << row.b;
  }
}

TEST(HostNames, ClashFoundAcrossGroupsOnly) {
  ScratchDir dir;
  WriteFile(dir / "UPLOAD.DIR", "uploads");
  std::vector<quorin::RunFile> files = {
      {dir / "UPLOAD.DIR", "UPLOAD.DIR", 0},
      {dir / "UPLOAD.BAK", "UPLOAD.BAK", 0},
      {dir / "UPLOAD", "UPLOAD", 1},
      {dir / "UPLOAD.BAK", "the listing's backup UPLOAD.BAK", 1},
  };
  // Neither 9 is a valid index, so the checks below show that both were set.
  size_t first = 9, second = 9;
  ASSERT_TRUE(quorin::FindNameClash(files, first, second));
  // The two UPLOAD.BAK entries clash: index 1 is in group 0, index 3 in group 1.
  EXPECT_EQ(first, 1u);
  EXPECT_EQ(second, 3u);

  files[3].path = dir / "UPLOAD.TMP";
  EXPECT_FALSE(quorin::FindNameClash(files, first, second));
  // Within one group a file and its temporary are never compared.
  files.push_back({dir / "UPLOAD.TMP", "UPLOAD.TMP", 1});
  EXPECT_FALSE(quorin::FindNameClash(files, first, second));
}

}  // namespace
