/*
 * These tests pin the column arithmetic of the date and size stamps, and then the whole merge on
 * real files. The stamp tests run tables of rows through pure text functions. The merge tests
 * write a listing backup and an upload listing into a scratch directory, read the uploads into
 * lines, merge them and compare the backup byte for byte. One test holds the byte count made
 * beforehand against the growth of the file, and the last one checks that reading stops at the
 * size given.
 */
#include "merge.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "host_fixture.h"

namespace quorin {
namespace {

using quorin_test::CrLf;
using quorin_test::ReadFile;
using quorin_test::ScratchDir;
using quorin_test::WriteFile;

// The rows cover a leading zero turned blank, months that keep both digits, and a nine-character
// date that is padded before it is cut.
TEST(MergeDate, TodayBecomesEightColumns) {
  struct Row {
    const char* today;
    const char* expected;
  } rows[] = {
      {"01-05-1993", " 1-05-93"},
      {"12-21-2026", "12-21-26"},
      {"10-01-2000", "10-01-00"},
      {"1-05-1993", " 1-05-93"},  // a short text gets a blank in front
  };
  for (const Row& row : rows) EXPECT_EQ(MergeDate(row.today), row.expected) << row.today;
}

// The line's length must never change. In the 25-character row only columns 22 to 25 exist, so
// "12-2" is all of the date that lands.
TEST(StampDate, ReplacesColumns22To29WithinTheLine) {
  struct Row {
    const char* name;
    std::string line;
    std::string expected;
  } rows[] = {
      {"full line", "FOO      ZIP   12345 01-01-90 AB Me", "FOO      ZIP   12345 12-21-26 AB Me"},
      {"25 characters get 4", "FOO      ZIP   12345 01-0", "FOO      ZIP   12345 12-2"},
      {"shorter than column 22", "FOO      ZIP", "FOO      ZIP"},
      {"ends at 29", "FOO      ZIP   12345 01-01-90", "FOO      ZIP   12345 12-21-26"},
  };
  for (const Row& row : rows) {
    std::string line = row.line;
    StampDate(line, "12-21-26");
    EXPECT_EQ(line, row.expected) << row.name;
  }
}

// The field is laid from its left end, so a 16-character line gets just its first three
// characters: "999" of 9999999, but three blanks of "   4321", which also wipe out the old "1".
TEST(StampDateAndSize, SizeRightAlignedInColumns14To20) {
  struct Row {
    const char* name;
    std::string line;
    uint64_t size;
    std::string expected;
  } rows[] = {
      {"small", "DIR      ZIP       1 01-01-90 AB", 4321, "DIR      ZIP    4321 12-21-26 AB"},
      {"seven digits", "DIR      ZIP       1 01-01-90 AB", 9999999,
       "DIR      ZIP 9999999 12-21-26 AB"},
      {"short line", "DIR      ZIP   1", 9999999, "DIR      ZIP 999"},
      {"short line, small size", "DIR      ZIP   1", 4321, "DIR      ZIP    "},
      {"line ends at 13", "DIR      ZIP ", 4321, "DIR      ZIP "},
  };
  for (const Row& row : rows) {
    std::string line = row.line;
    StampDateAndSize(line, "12-21-26", row.size);
    EXPECT_EQ(line, row.expected) << row.name;
  }
}

// The rows sit on both sides of each switch. 1024 * 999999 is exactly 999999K; one byte more
// rounds up to 1000000K, which is over the limit, and becomes 977M. 5 << 40 is 5242880M, still too
// long, so it ends as 5120G.
TEST(SizeColumns, LargeSizesKeepToSevenColumns) {
  struct Row {
    uint64_t size;
    const char* expected;
  } rows[] = {
      {0, "      0"},
      {9999999, "9999999"},
      {10000000, "  9766K"},  // 9765.625 rounded up
      {1024ull * 999999, "999999K"},
      {1024ull * 999999 + 1, "   977M"},
      {5ull << 40, "  5120G"},
  };
  for (const Row& row : rows) EXPECT_EQ(SizeColumns(row.size), row.expected) << row.size;
}

TEST(MergeUploads, AppendsTidiedEntriesAfterTheOldListing) {
  ScratchDir dir;
  std::string old =
      CrLf({"Filespec Ext # Bytes Upl Date CA Uploader", "OLD      TXT     100 01-01-90 AB"});
  // The 0x1A byte at the end is absent from the expected text: new entries must take its place,
  // not follow it.
  WriteFile(dir / "DIR.BAK", old + "\x1a");
  WriteFile(
      dir / "UPLOAD.BAK",
      CrLf({"         orphan description", "", "NEW      ZIP    2000 02-02-91 CD Ann",
            "         Great!!! Try it.", " \tTabbed", "TWO      ARC     300 03-03-92 EF Bob"}));
  MergeResult result =
      MergeUploads(ReadUploadLines(dir / "UPLOAD.BAK"), dir / "DIR.BAK", true, "12-21-26");
  // The orphan description and the empty line before NEW add nothing to the count.
  EXPECT_EQ(result.entries, 2u);
  EXPECT_EQ(ReadFile(dir / "DIR.BAK"),
            old + CrLf({"NEW      ZIP    2000 12-21-26 CD Ann", "         Great!  Try it.",
                        // " \tTabbed" expands to 9 blanks + text.
                        "         Tabbed", "TWO      ARC     300 12-21-26 EF Bob"}));
}

// The same merge date is passed as with stamping on, so only the flag can keep 02-02-91.
TEST(MergeUploads, StampingOffKeepsTheUploadDates) {
  ScratchDir dir;
  WriteFile(dir / "DIR.BAK", "");
  WriteFile(dir / "UPLOAD.BAK", CrLf({"NEW      ZIP    2000 02-02-91 CD Ann"}));
  EXPECT_EQ(
      MergeUploads(ReadUploadLines(dir / "UPLOAD.BAK"), dir / "DIR.BAK", false, "12-21-26").entries,
      1u);
  EXPECT_EQ(ReadFile(dir / "DIR.BAK"), CrLf({"NEW      ZIP    2000 02-02-91 CD Ann"}));
}

// The final flush runs with no entry started and must write nothing, leaving the old listing as it
// was.
TEST(MergeUploads, NoEntriesAppendsNothing) {
  ScratchDir dir;
  WriteFile(dir / "DIR.BAK", CrLf({"OLD"}));
  WriteFile(dir / "UPLOAD.BAK", CrLf({"", "         only a description"}));
  EXPECT_EQ(
      MergeUploads(ReadUploadLines(dir / "UPLOAD.BAK"), dir / "DIR.BAK", true, "12-21-26").entries,
      0u);
  EXPECT_EQ(ReadFile(dir / "DIR.BAK"), CrLf({"OLD"}));
}

// The count has to include what tidying adds, so a sum over the raw upload lines would not do for
// the rows with tabs, sentences and a wrap.
TEST(MergedBytes, WhatTheMergeAppends) {
  // Tidying grows descriptions: tabs, a second blank after a sentence, a
  // wrap that carries words to a line of their own.
  const std::string kNine(9, ' ');
  struct Row {
    const char* name;
    std::vector<std::string> uploads;
  } rows[] = {
      {"none", {}},
      {"only a description", {kNine + "orphan"}},
      {"plain", {"NEW      ZIP    2000 02-02-91 CD Ann", kNine + "Text", ""}},
      {"tabs", {"TAB      TXT      10 03-03-92 EF Bob", kNine + "\tw\tw\tw\tw\tw\tw\tw\tw\tw"}},
      {"sentences and a wrap",
       {"LONG     TXT      10 03-03-92 EF Bob",
        kNine + "One. Two. " + std::string(70, 'x') + " carried words"}},
  };
  for (const Row& row : rows) {
    ScratchDir dir;
    std::string old = CrLf({"OLD      TXT     100 01-01-90 AB"});
    WriteFile(dir / "DIR.BAK", old);
    WriteFile(dir / "UPLOAD.BAK", CrLf(row.uploads));
    std::vector<Text> lines = ReadUploadLines(dir / "UPLOAD.BAK");
    // Counting comes first and the same lines are merged after it, so this also relies on the
    // count leaving them unchanged.
    uint64_t counted = MergedBytes(lines, true, "12-21-26");
    MergeUploads(lines, dir / "DIR.BAK", true, "12-21-26");
    // The old listing has no 0x1A at its end here, so the file's growth is exactly the bytes
    // appended.
    EXPECT_EQ(counted, ReadFile(dir / "DIR.BAK").size() - old.size()) << row.name;
  }
}

TEST(ReadUploadLines, ReadsNoFurtherThanTheSizeGiven) {
  ScratchDir dir;
  WriteFile(dir / "UPLOAD.BAK", CrLf({"ONE", "TWO", "THREE"}));
  int fd = open((dir / "UPLOAD.BAK").c_str(), O_RDONLY);
  ASSERT_GE(fd, 0);
  // What was there when its size was taken; bytes added since are not read.
  EXPECT_EQ(ReadUploadLines(fd, "UPLOAD.BAK", 12), (std::vector<Text>{"ONE", "TWO", "TH"}));
  close(fd);
  // An endless stream ends there too.
  fd = open("/dev/zero", O_RDONLY);
  ASSERT_GE(fd, 0);
  // 300 zero bytes hold no line end, so they make one line, cut to the reader's 255 characters;
  // the other 45 don't become a second line.
  EXPECT_EQ(ReadUploadLines(fd, "/dev/zero", 300), (std::vector<Text>{std::string(255, '\0')}));
  close(fd);
}

}  // namespace
}  // namespace quorin
