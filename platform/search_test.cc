/*
 * Checks the directory search against a real scratch directory and the pattern matcher on plain
 * strings. Both tests run a table of rows and print the row's pattern on failure, so one bad row
 * does not hide the others. The files have different sizes, which lets the returned size show
 * which entry was chosen.
 */
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "host_fixture.h"
#include "system.h"

namespace {

using quorin_test::ScratchDir;
using quorin_test::WriteFile;

TEST(FindFirst, WildcardsLetterCaseAndDirectories) {
  ScratchDir dir;
  WriteFile(dir / "ALPHA.TXT", "12345");
  WriteFile(dir / "beta.txt", "123");
  WriteFile(dir / "README", "1234567");
  std::filesystem::create_directories(dir / "Sub");
  struct Row {
    const char* pattern;
    bool found;
    uint64_t size;
  } rows[] = {
      {"README", true, 7}, {"readme", true, 7},   {"*.TXT", true, 5},
      {"b*.TXT", true, 3}, {"?ETA.txt", true, 3}, {"ALPHA.TX?", true, 5},
      {"A*A*T", true, 5},  {"*.*", true, 5},      {"READ*.*", true, 7},
      {"SUB", true, 0},    {"s*", true, 0},       {"*X", false, 0},
      {"*.DAT", false, 0}, {"NONE", false, 0},    {"NODIR\\*.TXT", false, 0},
      {"??????", true, 7}, {"?????", false, 0},
  };
  for (const Row& row : rows) {
    // No entry is 99 bytes long, so a find that leaves size unset fails the check below.
    uint64_t size = 99;
    // "*.*" expects 5 bytes: "ALPHA.TXT" comes first because capitals sort before small letters in
    // byte order, and "A" before "R" and "S".
    EXPECT_EQ(platform::FindFirst(dir.path + "/" + row.pattern, size), row.found) << row.pattern;
    if (row.found) {
      EXPECT_EQ(size, row.size) << row.pattern;
    }
  }
}

TEST(WildcardMatch, Patterns) {
  struct Row {
    const char* pattern;
    const char* name;
    bool match;
  } rows[] = {
      {"*", "", true},
      {"*", "A.B", true},
      {"?", "", false},
      {"*.*", "NODOT", true},
      {"*.*", "A.B", true},
      {"*.B", "A.BB", false},
      {"A?C", "abc", true},
      {"A?C", "ac", false},
      {"*AB*AB", "XABYAB", true},
      {"*AB*AB", "XABYA", false},
      {"a*", "Abc", true},
      {"ABC.*", "ABCD", false},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(platform::WildcardMatch(row.pattern, row.name), row.match)
        << row.pattern << " " << row.name;
  }
}

}  // namespace
