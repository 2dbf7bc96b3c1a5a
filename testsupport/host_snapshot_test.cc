/*
 * Tests the filling, reading and comparing of host directories. The first and last tests work on a
 * real scratch directory, changing it step by step and reading it again after the changes; the
 * middle one compares tables in memory. Later steps build on the files and modes that earlier ones
 * left.
 */
#include "host_snapshot.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "host_fixture.h"

namespace quorin_test {
namespace {

namespace fs = std::filesystem;

// What is filled is read back, every kind of entry told apart, and a FIFO
// is never opened.
TEST(HostSnapshot, ReadsBackWhatWasFilled) {
  ScratchDir dir;
  // The three bytes of TEXT/DIR need their explicit length, as the leading NUL would otherwise end
  // the string at once.
  const HostFiles files = {{"KARDUN.CFG", "1\r\n2\r\n"},
                           {"EMPTY", ""},
                           {"BAK", kDirectoryEntry},
                           {"TEXT/DIR", std::string("\0\x1A\xFF", 3)}};
  FillHost(dir.path, files);
  HostFiles expected = files;
  // The table does not list TEXT; FillHost makes it as the parent of TEXT/DIR, so it is read back
  // too.
  expected["TEXT"] = kDirectoryEntry;
  EXPECT_EQ(ReadHost(dir.path), expected);

  fs::create_symlink("KARDUN.CFG", dir / "LINK");
  // Opening a FIFO for reading blocks until a writer comes, so an open in ReadHost would hang
  // here.
  ASSERT_EQ(mkfifo((dir / "FIFO").c_str(), 0644), 0);
  HostFiles all = ReadHost(dir.path);
  EXPECT_EQ(all["LINK"], "<link to KARDUN.CFG>");
  EXPECT_EQ(all["FIFO"], "<special>");

  // Each option removes something: filesOnly drops BAK, TEXT and FIFO, skip drops EMPTY, and
  // without recursion TEXT/DIR is not reached. LINK, being followed, shows the bytes of its
  // target.
  SnapshotOptions top;
  top.recursive = false;
  top.filesOnly = true;
  top.followLinks = true;
  top.skip = {"EMPTY"};
  EXPECT_EQ(ReadHost(dir.path, top),
            (HostFiles{{"KARDUN.CFG", "1\r\n2\r\n"}, {"LINK", "1\r\n2\r\n"}}));

  SnapshotOptions small;
  small.bytesUpTo = 4;
  // Only the prefix is compared, because the value of the digest depends on the library.
  EXPECT_EQ(ReadHost(dir.path, small)["KARDUN.CFG"].rfind("<6 bytes, digest ", 0), 0u);
  small.digestLarge = false;
  EXPECT_EQ(ReadHost(dir.path, small)["KARDUN.CFG"], "<6 bytes>");
}

TEST(HostSnapshot, DiffNamesEachEntryThatDiffers) {
  struct Row {
    const char* name;
    HostFiles actual;
    std::string diff;
  };
  const HostFiles expected = {{"A", "abcd"}, {"B", "x"}};
  const Row rows[] = {
      {"the same", expected, ""},
      {"missing", {{"A", "abcd"}}, "B is missing\n"},
      {"left over", {{"A", "abcd"}, {"B", "x"}, {"C", "12"}}, "C is left over (2 bytes)\n"},
      {"another size", {{"A", "abc"}, {"B", "x"}}, "A holds 3 bytes, not the 4 expected\n"},
      {"another byte",
       {{"A", "abXd"}, {"B", "y"}},
       "A differs from byte 2 on (4 bytes)\nB differs from byte 0 on (1 bytes)\n"},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(HostDiff(row.actual, expected), row.diff) << row.name;
    // SameHost must succeed exactly for the rows whose expected diff is empty.
    EXPECT_EQ(static_cast<bool>(SameHost(row.actual, expected)), row.diff.empty()) << row.name;
  }
}

TEST(HostSnapshot, TimesAndModesWhenAsked) {
  ScratchDir dir;
  FillHost(dir.path, {{"A", "a"}});
  // Sets the mode outright, so the umask has no say in the 0644 expected below.
  ASSERT_EQ(chmod((dir / "A").c_str(), 0644), 0);
  SnapshotOptions both;
  both.times = true;
  both.modes = true;
  both.withRoot = true;
  const HostSnapshot before = SnapshotHost(dir.path, both);
  ASSERT_EQ(before.count("."), 1u);
  ASSERT_EQ(chmod((dir / "A").c_str(), 0600), 0);
  // chmod leaves the time of last change of contents alone, so the mode line is the whole diff.
  EXPECT_EQ(HostDiff(SnapshotHost(dir.path, both), before), "A has mode 0600, not 0644\n");
  timespec times[2] = {{0, UTIME_OMIT}, {12345, 678}};
  ASSERT_EQ(utimensat(AT_FDCWD, (dir / "A").c_str(), times, 0), 0);
  // The mode still differs from the first snapshot, so the diff has more than the time line and is
  // searched, not compared whole.
  EXPECT_NE(
      HostDiff(SnapshotHost(dir.path, both), before).find("A: its time of last change differs\n"),
      std::string::npos);
  // Without them asked, only the bytes count.
  EXPECT_TRUE(SameHost(SnapshotHost(dir.path), HostSnapshot{{"A", {"a"}}}));
}

}  // namespace
}  // namespace quorin_test
