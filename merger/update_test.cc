/*
 * Checks the update pass on small listings in scratch directories. Each UpdateListing test writes
 * a listing, runs the pass with no progress bar and no held file, then compares both the result
 * fields and the file left on disk, byte for byte.
 */
#include "update.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>

#include <string>
#include <vector>

#include "host_fixture.h"
#include "listing.h"

namespace quorin {
namespace {

using quorin_test::CrLf;
using quorin_test::Exists;
using quorin_test::ReadFile;
using quorin_test::ScratchDir;
using quorin_test::WriteFile;

const std::string kHeader(kListingHeaderLine);
const std::string kRuler(kListingRulerLine);
// The date starts after 21 characters, the same column as in the file entries, and the first 12
// characters are the date line's key.
const std::string kDateLine = std::string(1, '\x01') + std::string(20, ' ') + "01-01-90";

// Keys are 12 columns wide: DIR is padded with 9 blanks for the self entry, and with 6 before ZIP
// for the archive entry. Blanks sort before letters, so the self entry comes ahead of the archive
// entry.
TEST(UpdateKeys, FromTheListingNameAndKind) {
  UpdateKeys keys = MakeUpdateKeys("DIR", "ZIP");
  EXPECT_EQ(keys.dateLine, std::string(1, '\x01') + std::string(11, ' '));
  EXPECT_EQ(keys.self, "DIR         ");
  EXPECT_EQ(keys.archive, "DIR      ZIP");
  EXPECT_EQ(MakeUpdateKeys("FILES", "LZH").archive, "FILES    LZH");
}

struct UpdateRow {
  const char* name;
  std::vector<std::string> listing;
  std::vector<std::string> expected;
  // The expected archivePassed: true only when a greater key turns up before the archive entry.
  bool passed;
};

TEST(UpdateListing, RefreshesTheSpecialLinesBeforeTheArchiveEntry) {
  // In the second row EEE sorts after the archive key, so comparing stops there and the later DIR
  // ZIP line keeps its size of 2. In the third row the listing simply ends, which does not count
  // as passing. The description line in the first row must not stop the search either, or the
  // archive entry below it would stay old.
  const UpdateRow rows[] = {
      {"all three",
       {kHeader, kRuler, kDateLine, "AAA      TXT      10 01-01-90 AB",
        "DIR                1 01-01-90 AB", "         self description",
        "DIR      ZIP       2 01-01-90 AB", "ZZZ      TXT       3 01-01-90"},
       {kHeader, kRuler, std::string(1, '\x01') + std::string(20, ' ') + "12-21-26",
        "AAA      TXT      10 01-01-90 AB", "DIR             5000 12-21-26 AB",
        "         self description", "DIR      ZIP     700 12-21-26 AB",
        "ZZZ      TXT       3 01-01-90"},
       false},
      {"archive entry passed",
       {kHeader, kRuler, "DIR                1 01-01-90 AB", "EEE      TXT       3 01-01-90",
        "DIR      ZIP       2 01-01-90 AB"},
       {kHeader, kRuler, "DIR             5000 12-21-26 AB", "EEE      TXT       3 01-01-90",
        "DIR      ZIP       2 01-01-90 AB"},
       true},
      {"ends before the archive key",
       {kHeader, kRuler, "AAA      TXT       3 01-01-90"},
       {kHeader, kRuler, "AAA      TXT       3 01-01-90"},
       false},
      {"first two lines copied unchanged",
       {"DIR      ZIP       2 01-01-90 AB", "DIR                1 01-01-90 AB"},
       {"DIR      ZIP       2 01-01-90 AB", "DIR                1 01-01-90 AB"},
       false},
      {"only the first archive entry",
       {kHeader, kRuler, "DIR      ZIP       2 01-01-90 AB", "DIR      ZIP       2 01-01-90 AB"},
       {kHeader, kRuler, "DIR      ZIP     700 12-21-26 AB", "DIR      ZIP       2 01-01-90 AB"},
       false},
  };
  for (const UpdateRow& row : rows) {
    // A fresh directory for each row, so no file carries over from the row before.
    ScratchDir dir;
    WriteFile(dir / "DIR", CrLf(row.listing));
    UpdateResult result =
        UpdateListing(dir / "DIR", dir / "DIRTEMP.TMP", MakeUpdateKeys("DIR", "ZIP"), "12-21-26",
                      5000, 700, nullptr);
    EXPECT_TRUE(result.written) << row.name;
    EXPECT_EQ(result.archivePassed, row.passed) << row.name;
    EXPECT_EQ(ReadFile(dir / "DIR"), CrLf(row.expected)) << row.name;
    EXPECT_FALSE(Exists(dir / "DIRTEMP.TMP")) << row.name;
  }
}

TEST(UpdateListing, LongLinesAreCopiedWhole) {
  ScratchDir dir;
  // 9 blanks and 400 letters make a line of 409 characters, which has to come through as one line
  // and not in pieces.
  std::string longLine = "         " + std::string(400, 'x');
  WriteFile(dir / "DIR", CrLf({kHeader, kRuler, longLine}));
  UpdateResult result = UpdateListing(dir / "DIR", dir / "DIRTEMP.TMP",
                                      MakeUpdateKeys("DIR", "ZIP"), "12-21-26", 1, 1, nullptr);
  EXPECT_TRUE(result.written);
  EXPECT_EQ(result.lines, 3u);
  // The 6 is three line ends of two bytes each, CR and LF.
  EXPECT_EQ(result.bytes, kHeader.size() + kRuler.size() + longLine.size() + 6);
  EXPECT_EQ(ReadFile(dir / "DIR"), CrLf({kHeader, kRuler, longLine}));
}

TEST(UpdateListing, AFailedWriteLeavesNoNewFile) {
  ScratchDir dir;
  WriteFile(dir / "DIR", CrLf({kHeader, kRuler}));
  // Writing to /dev/full fails with ENOSPC, so the pass, writing through this link, meets a full
  // disk without needing one.
  ASSERT_EQ(symlink("/dev/full", (dir / "DIRTEMP.TMP").c_str()), 0);
  UpdateResult result = UpdateListing(dir / "DIR", dir / "DIRTEMP.TMP",
                                      MakeUpdateKeys("DIR", "ZIP"), "12-21-26", 1, 1, nullptr);
  EXPECT_FALSE(result.written);
  EXPECT_EQ(result.error, ENOSPC);
  // The link has to be gone as well, while the listing, never renamed over, keeps its contents.
  EXPECT_FALSE(Exists(dir / "DIRTEMP.TMP"));
  EXPECT_EQ(ReadFile(dir / "DIR"), CrLf({kHeader, kRuler}));
}

}  // namespace
}  // namespace quorin
