/*
 * Pins down how the listing's names, line kinds, columns and keys come out for given settings and
 * lines. Apart from the header, ruler and column checks, the tests walk a table of inputs with
 * their expected results. Some feed one function's result into the next, as a run would: the cut
 * listing name goes into the log and backup names, the archive kind into the archive name. The
 * tests share no state, so they can run in any order. Key and line texts are written out blank by
 * blank, because their widths are what is being tested.
 */
#include "listing.h"

#include <gtest/gtest.h>

#include <string>

namespace quorin {
namespace {

// The setting is taken as it stands: case and blanks are kept, and only the length is limited.
// "LONGNAME12" cut to 8 gives "LONGNAME", and the other two names are built from that cut name,
// not from the setting.
TEST(ListingNames, FromTheSettings) {
  struct Row {
    const char* name;
    std::string setting;
    size_t maxLength;
    std::string listing, errorLog, backup;
  };
  const Row rows[] = {
      {"empty means DIR", "", 8, "DIR", "DIR.ERR", "DIR.BAK"},
      {"kept as written", "files", 8, "files", "files.ERR", "files.BAK"},
      {"cut to 8", "LONGNAME12", 8, "LONGNAME", "LONGNAME.ERR", "LONGNAME.BAK"},
      {"cut to 12, backup cut too", "LONGNAME1234X", 12, "LONGNAME1234", "LONGNAME1234.ERR",
       "LONGNAME1234"},
      {"blanks are not trimmed", " A ", 8, " A ", " A .ERR", " A .BAK"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Text listing = ListingName(row.setting, row.maxLength);
    EXPECT_EQ(listing, row.listing);
    EXPECT_EQ(ErrorLogName(listing), row.errorLog);
    EXPECT_EQ(BackupName(listing), row.backup);
  }
}

// Only the first character of the setting counts, so "Zip" still chooses ZIP, while a leading
// blank or a lower-case letter chooses nothing. Without a kind the archive name must be empty
// rather than "DIR.".
TEST(ListingNames, ArchiveKindAndName) {
  struct Row {
    std::string setting, kind, archive;
  };
  const Row rows[] = {
      {"Z", "ZIP", "DIR.ZIP"}, {"L", "LZH", "DIR.LZH"}, {"Zip", "ZIP", "DIR.ZIP"},
      {"z", "", ""},           {"l", "", ""},           {"", "", ""},
      {" Z", "", ""},          {"X", "", ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE("line 81 '" + row.setting + "'");
    Text kind = ArchiveKind(row.setting);
    EXPECT_EQ(kind, row.kind);
    EXPECT_EQ(ArchiveName("DIR", kind), row.archive);
  }
}

TEST(ListingLines, Classification) {
  struct Row {
    const char* name;
    std::string line;
    ListingLineKind kind;
  };
  // The rows lie on both sides of code 32: "!" is 33 and makes an entry, a blank is 32 and does
  // not. The NUL row builds its string by length, since a literal holding only a NUL would become
  // an empty string and test the Empty kind instead.
  const Row rows[] = {
      {"empty", "", ListingLineKind::Empty},
      {"letter", "A", ListingLineKind::Entry},
      {"exclamation mark", "!x", ListingLineKind::Entry},
      {"high byte", "\xB0", ListingLineKind::Entry},
      {"blank", " ", ListingLineKind::Description},
      {"tab", "\tx", ListingLineKind::Description},
      {"code 1", "\x01", ListingLineKind::Description},
      {"NUL", std::string(1, '\0'), ListingLineKind::Description},
      {"description", "         Text", ListingLineKind::Description},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(ClassifyListingLine(row.line), row.kind);
  }
}

TEST(ListingLines, HeaderAndRulerAreExact) {
  EXPECT_EQ(kListingHeaderLine.size(), 41u);
  EXPECT_EQ(kListingRulerLine.size(), 79u);
  // One blank too many or one letter in another case is enough to refuse the header, as nothing is
  // trimmed or folded before the comparison.
  EXPECT_TRUE(IsListingHeaderLine("Filespec Ext # Bytes Upl Date CA Uploader"));
  EXPECT_FALSE(IsListingHeaderLine("Filespec Ext # Bytes Upl Date CA Uploader "));
  EXPECT_FALSE(IsListingHeaderLine("filespec Ext # Bytes Upl Date CA Uploader"));
  EXPECT_FALSE(IsListingHeaderLine(""));
  // The groups up to and including the blank in column 33 take 33 characters, and the 46 dashes
  // bring the ruler to 79, the longest line a listing may have.
  std::string ruler = "-------- --- ------- -------- -- " + std::string(46, '-');
  EXPECT_EQ(ruler, kListingRulerLine);
  EXPECT_TRUE(IsListingRulerLine(ruler));
  EXPECT_FALSE(IsListingRulerLine(ruler + "-"));
  EXPECT_FALSE(IsListingRulerLine(ruler.substr(0, 78)));
  // The ruler's dash groups stand over the entry fields.
  for (int column : {9, 13, 21, 30, 33}) EXPECT_EQ(ruler[column - 1], ' ') << column;
}

// The two checks exclude each other: one needs a first character below code 32, the other a blank
// there. Eight blanks are one short of the indent, and a tab in column 9 does not stand in for the
// ninth blank.
TEST(ListingLines, ThirdHeaderLineAndDescriptionIndent) {
  struct Row {
    std::string line;
    bool third, indent;
  };
  const Row rows[] = {
      {"", false, false},
      {"\x01           ", true, false},
      {"\x1F", true, false},
      {" ", false, false},  // a blank is code 32, not below it
      {"A", false, false},
      {"        ", false, false},
      {"         ", false, true},
      {"         Text", false, true},
      {"        \tText", false, false},
      {"\t        Text", true, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE("'" + row.line + "'");
    EXPECT_EQ(IsThirdHeaderLine(row.line), row.third);
    EXPECT_EQ(HasDescriptionIndent(row.line), row.indent);
  }
}

TEST(ListingColumns, EntryRulesInReportOrder) {
  const int columns[] = {9, 13, 21, 30, 24, 27};
  const char required[] = {' ', ' ', ' ', ' ', '-', '-'};
  // This must stop the test on a mismatch, because the loop below indexes both tables with the
  // same counter.
  ASSERT_EQ(std::size(kEntryColumnRules), std::size(columns));
  for (size_t i = 0; i < std::size(columns); ++i) {
    EXPECT_EQ(kEntryColumnRules[i].column, columns[i]);
    EXPECT_EQ(kEntryColumnRules[i].required, required[i]);
  }
  // A well-formed entry line fits the rules.
  std::string line = "DIR      ZIP   12345 01-02-93 AB Uploader";
  // Columns count from 1 and string positions from 0, hence the minus one: the dash required in
  // column 24 is at line[23].
  for (const EntryColumnRule& rule : kEntryColumnRules)
    EXPECT_EQ(line[rule.column - 1], rule.required) << rule.column;
  // The size field is 7 wide and right-aligned, so a five-digit size comes back with two leading
  // blanks.
  EXPECT_EQ(line.substr(kEntrySizeColumn - 1, kEntrySizeWidth), "  12345");
  EXPECT_EQ(line.substr(kEntryDateColumn - 1, kEntryDateWidth), "01-02-93");
}

// The key keeps the blanks of an entry without an extension, so "README" yields 12 characters. A
// line shorter than that yields itself, with no padding added.
TEST(ListingKeys, EntryKeys) {
  struct Row {
    std::string line, key;
  };
  const Row rows[] = {
      {"DIR      ZIP   12345 01-02-93", "DIR      ZIP"},
      {"README           123 01-02-93", "README      "},
      {"SHORT", "SHORT"},
      {"", ""},
  };
  for (const Row& row : rows) EXPECT_EQ(EntryKey(row.line), row.key) << row.line;
}

// The self key pads the name over all 12 columns, while the archive key gives it 9 and puts the
// kind in the last 3. A nine-character name therefore runs straight into the kind, and a
// twelve-character name loses its last three letters in the archive key but not in the self key.
TEST(ListingKeys, SpecialKeys) {
  struct Row {
    const char* name;
    std::string listing, kind, self, archive;
  };
  const Row rows[] = {
      {"DIR with ZIP", "DIR", "ZIP", "DIR         ", "DIR      ZIP"},
      {"FILES with ZIP", "FILES", "ZIP", "FILES       ", "FILES    ZIP"},
      {"LZH", "DIR", "LZH", "DIR         ", "DIR      LZH"},
      {"no kind", "DIR", "", "DIR         ", "DIR      "},
      {"nine characters", "ABCDEFGHI", "ZIP", "ABCDEFGHI   ", "ABCDEFGHIZIP"},
      {"twelve characters", "ABCDEFGHIJKL", "ZIP", "ABCDEFGHIJKL", "ABCDEFGHIZIP"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(SelfEntryKey(row.listing), row.self);
    EXPECT_EQ(ArchiveEntryKey(row.listing, row.kind), row.archive);
  }
  EXPECT_EQ(DateLineKey(), "\x01           ");
}

// The short line has 11 characters, so its leading part cannot equal a 12-character key. In the
// first row without a kind, line and key are identical, yet the match is refused because the key
// has only 9 characters.
TEST(ListingKeys, LineHasEntryKey) {
  struct Row {
    const char* name;
    std::string line, key;
    bool match;
  };
  const Row rows[] = {
      {"archive entry", "DIR      ZIP   12345 01-02-93", "DIR      ZIP", true},
      {"key alone", "DIR      ZIP", "DIR      ZIP", true},
      {"other kind", "DIR      LZH   12345 01-02-93", "DIR      ZIP", false},
      {"lower case", "dir      zip   12345 01-02-93", "DIR      ZIP", false},
      {"short line", "DIR      ZI", "DIR      ZIP", false},
      {"key without kind", "DIR      ", "DIR      ", false},
      {"key without kind, longer line", "DIR         123", "DIR      ", false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(LineHasEntryKey(row.line, row.key), row.match);
  }
}

// The date line's key starts with code 1 and so sorts before "A". A shorter key goes first only
// when the common part is equal, as with "DIR" and "DIR      ZIP".
TEST(ListingKeys, OrderByCharacterCode) {
  struct Row {
    std::string a, b;
    int sign;
  };
  const Row rows[] = {
      {"A", "B", -1},
      {"B", "A", 1},
      {"DIR      ZIP", "DIR      ZIP", 0},
      {"DIR", "DIR      ZIP", -1},
      {"\x01           ", "A", -1},
      {"\x80", "z", 1},  // bytes above 127 sort after ASCII
      {"", "", 0},
      {"", "A", -1},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE("'" + row.a + "' vs '" + row.b + "'");
    // The result is compared with exactly -1, 0 or 1, which is narrower than the sign the header
    // promises; returning memcmp's own value could fail here.
    EXPECT_EQ(CompareEntryKeys(row.a, row.b), row.sign);
  }
}

}  // namespace
}  // namespace quorin
