// TOLVENA run as installed, in a scratch host directory with outside
// programs of the test's own first on PATH: the merged and refreshed
// listing, the screen, and what every stop leaves behind.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "host_fixture.h"
#include "host_snapshot.h"
#include "tolvena_host.h"

namespace {

using quorin_test::CrLf;
using quorin_test::Exists;
using quorin_test::LastScreen;
using quorin_test::ReadFile;
using quorin_test::RunResult;
using quorin_test::SameHost;
using quorin_test::WriteFile;
using tolvena_test::Fakes;
using tolvena_test::Host;
using tolvena_test::TopFiles;

// The tests find the special lines by position and not by these two heading rows. The refresh is
// expected to leave both as they are.
const std::string kHeader = "Filespec Ext # Bytes Upl Date CA Uploader";
const std::string kRuler =
    "-------- --- ------- -------- -- ----------------------------------------------";
// A description line starts with this indent. It is as wide as the one TidyDescriptionLine drops
// on reading and puts back on writing, so short descriptions come through a merge unchanged.
const std::string kNine(9, ' ');
// The day the merge writes for a run started on 21 December 2026, in the listing's MM-DD-YY form.
// Expected lines use this constant, so a test that sets a clock of its own must stay on that start
// date or stop comparing dates.
const std::string kMergeDate = "12-21-26";

// An entry line: the 12-column key, the size in 7 columns, the date, the rest.
std::string Entry(const std::string& key, const std::string& size, const std::string& date,
                  const std::string& rest = "AB Sysop") {
  // The length is tested first because 7 - size.size() is unsigned and would wrap to a huge count
  // for a longer text. "100" becomes four blanks and "100"; a text of more than 7 characters is
  // kept whole and shifts the columns after it.
  std::string sized = std::string(size.size() < 7 ? 7 - size.size() : 0, ' ') + size;
  return key + " " + sized + " " + date + " " + rest;
}

std::string DateLine(const std::string& date) {
  // The date must be 8 characters wide, so a one-digit month carries a leading blank, as in "
  // 1-01-90". Then replacing one date with another leaves the length of the listing as it was.
  return "\x01" + std::string(20, ' ') + date;
}

// 1,234,567 as FormatCount shows it.
std::string Grouped(uint64_t value) {
  std::string digits = std::to_string(value);
  std::string grouped;
  for (size_t i = 0; i < digits.size(); ++i) {
    // A comma goes in wherever a multiple of three digits is still to come. For 1234567 that is
    // before index 1 (6 left) and index 4 (3 left). The test i > 0 keeps 123456 from starting with
    // a comma.
    if (i > 0 && (digits.size() - i) % 3 == 0) grouped += ',';
    grouped += digits[i];
  }
  return grouped;
}

// The whole screen as one text, rows padded to 80 columns, so a message
// that wraps at column 80 reads as one.
std::string ScreenText(const std::vector<std::string>& screen) {
  // Rows are joined without a separator, so words cut by the right edge meet again. The padding
  // keeps the blanks between a short row and the next, and a row of 80 or more bytes is added as
  // it is.
  std::string text;
  for (const std::string& row : screen)
    text += row + std::string(row.size() < 80 ? 80 - row.size() : 0, ' ');
  return text;
}

// The screen row (1-based) that holds the text, 0 when none does.
int RowWith(const std::vector<std::string>& screen, const std::string& text) {
  // The first match wins. As the result counts from 1 and the vector from 0, screen[row] is the
  // row below the match and screen[row - 2] the one above; callers use both, so they check the
  // result before indexing.
  for (size_t i = 0; i < screen.size(); ++i) {
    if (screen[i].find(text) != std::string::npos) return static_cast<int>(i + 1);
  }
  return 0;
}

// The listing after a complete run is its own size in the self entry; the
// size field is 7 columns wide whatever it holds, so it can be filled in.
std::vector<std::string> WithSelfSize(std::vector<std::string> lines, size_t selfLine) {
  // The size is measured with whatever the field holds at the time, which works because 7 columns
  // are replaced by 7 columns. Offset 13 is the 12-column key and one blank. The text must stay
  // below 10,000,000 bytes: an eighth digit would make 7 - size.size() wrap.
  std::string text = CrLf(lines);
  std::string size = std::to_string(text.size());
  lines[selfLine].replace(13, 7, std::string(7 - size.size(), ' ') + size);
  return lines;
}

// Refreshed relies on these positions: index 2 is the date line, 4 the self entry and 6 the
// archive entry. A line put in before them must move those numbers too. The entries are in key
// order, and merged lines follow from index 8.
const std::vector<std::string> kOldListing = {
    kHeader,
    kRuler,
    DateLine(" 1-01-90"),
    Entry("AAA      TXT", "100", " 1-01-90", "AB Alice"),
    Entry("DIR         ", "0", " 1-01-90"),
    "         The file listing itself",
    Entry("DIR      ZIP", "0", " 1-01-90"),
    Entry("ZZZ      TXT", "300", " 1-01-90", "AB Zed"),
};

// 84 characters of text with blanks: the cut falls after "w17".
std::string Words(int count) {
  std::string text;
  for (int i = 1; i <= count; ++i) {
    if (!text.empty()) text += ' ';
    // The leading zero gives each word three characters up to w99, so the blank after word k is at
    // index 4k - 1. Wrap looks for the last blank at or below index 69, finds the one at 67 (k =
    // 17) and carries w18 onward.
    text += (i < 10 ? "w0" : "w") + std::to_string(i);
  }
  return text;
}

// Each line tries one rule: text before the first entry and empty lines are dropped, repeated
// marks shrink, a long text wraps into the next line, a tab expands behind carried words, an entry
// may have no description, and a text without blanks cannot be wrapped. MergedUploads must change
// along with this list.
const std::vector<std::string> kUploads = {
    "         a description before the first entry",
    "",
    Entry("NEW      ZIP", "2000", "02-02-91", "CD Ann"),
    "         Great!!! Try it. Really??",
    kNine + Words(21),
    kNine + "\tTabbed text",
    Entry("BARE     TXT", "10", "03-03-92", "EF Bob"),
    "",
    Entry("WIDE     TXT", "20", "04-04-93", "GH Cy"),
    kNine + std::string(80, 'z'),
};

// What the merge appends for kUploads, with the entry dates given.
std::vector<std::string> MergedUploads(const std::string& newDate, const std::string& bareDate,
                                       const std::string& wideDate) {
  // In the fourth line the nine blanks are one that joins the carry to the text and eight from the
  // expanded tab. The 80 z stay on one line because Wrap finds no blank to cut at. "Really?" gets
  // no second blank as nothing follows it.
  return {
      Entry("NEW      ZIP", "2000", newDate, "CD Ann"),
      kNine + "Great!  Try it.  Really?",
      kNine + Words(17),
      kNine + "w18 w19 w20 w21         Tabbed text",
      Entry("BARE     TXT", "10", bareDate, "EF Bob"),
      Entry("WIDE     TXT", "20", wideDate, "GH Cy"),
      kNine + std::string(80, 'z'),
  };
}

std::vector<std::string> Concat(std::vector<std::string> a, const std::vector<std::string>& b) {
  // The first list is taken by value, so appending here leaves shared constants such as
  // kOldListing untouched.
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// The old listing refreshed by a complete run: date line, self entry and
// archive entry with the merge date, the self entry with the listing's
// size, the archive entry with the archive's.
std::vector<std::string> Refreshed(const std::vector<std::string>& body, uint64_t archiveSize) {
  // The body must begin with the lines of kOldListing, in their order; a listing that was really
  // sorted needs its own positions. The self entry gets "0" first, and WithSelfSize comes last
  // because it measures the finished text.
  std::vector<std::string> lines = body;
  lines[2] = DateLine(kMergeDate);
  lines[4] = Entry("DIR         ", "0", kMergeDate);
  lines[6] = Entry("DIR      ZIP", std::to_string(archiveSize), kMergeDate);
  return WithSelfSize(lines, 4);
}

// The fake archiver writes its own name and arguments as the archive, so comparing the content
// also checks the command line the run built. The text is 14 bytes long, the number expected on
// the screen and in the archive's entry.
const std::string kZipArchive = "PKZIP DIR DIR\n";

// The complete run, checked from its files to its screen. The merged entries are expected behind
// ZZZ because the fixture's sorter keeps the order of its input, which lets the backup and the
// listing be compared with the same list.
TEST(TolvenaMerge, MergedAndRefreshedListing) {
  Host host{Fakes{}};
  WriteFile(host.Path("DIR"), CrLf(kOldListing));
  WriteFile(host.Path("UPLOAD.DIR"), CrLf(kUploads));
  RunResult run = host.Launch({});
  ASSERT_EQ(run.exitCode, 0) << run.out << run.err;

  std::vector<std::string> merged =
      Concat(kOldListing, MergedUploads(kMergeDate, kMergeDate, kMergeDate));
  EXPECT_EQ(quorin_test::SplitCrLf(ReadFile(host.Path("DIR"))),
            Refreshed(merged, kZipArchive.size()));
  // The backup is the sorter's input: the old listing with the merged entries.
  EXPECT_EQ(ReadFile(host.Path("DIR.BAK")), CrLf(merged));
  // The uploads are kept byte for byte, with the dropped lines and the untidied text, under the
  // backup name. Tidying shows in the listing alone.
  EXPECT_EQ(ReadFile(host.Path("UPLOAD.BAK")), CrLf(kUploads));
  EXPECT_EQ(ReadFile(host.Path("DIR.ZIP")), kZipArchive);
  EXPECT_FALSE(Exists(host.Path("UPLOAD.DIR")));
  EXPECT_FALSE(Exists(host.Path("DIRTEMP.TMP")));

  std::vector<std::string> screen = LastScreen(run.out);
  uint64_t size = ReadFile(host.Path("DIR")).size();
  EXPECT_EQ(screen[2], "3 files were added.  Sorting:");
  EXPECT_EQ(screen[4], "DIR is now " + Grouped(size) + " bytes long.  Compressing:");
  EXPECT_EQ(screen[5], "DIR.ZIP is now 14 bytes long.");
  // The label "Updating: " takes 10 columns and the bar 70, which fills the 80-column row exactly.
  std::string bar;
  for (int i = 0; i < 70; ++i) bar += "\u2588";
  EXPECT_EQ(screen[7], "Updating: " + bar);
  // The elapsed time differs from run to run, so the text before it and the text after it are
  // checked separately.
  EXPECT_EQ(screen[9].rfind("TOLVENA merged 3 files in ", 0), 0u) << screen[9];
  // The full bar moved the cursor to the next row, so a line end leaves one
  // empty.
  EXPECT_EQ(screen[8], "");
  EXPECT_NE(screen[9].find(" seconds.  Now run TORBALIN."), std::string::npos) << screen[9];
  EXPECT_EQ(RowWith(screen, "Warning!"), 0);
}

// DateStampingOn looks for an N of either case anywhere in the first argument. "/NODATE" therefore
// turns stamping off, while "x" followed by "N" leaves it on, because the second argument gets no
// more than a warning.
TEST(TolvenaMerge, ParameterWithNTurnsStampingOff) {
  struct Row {
    std::vector<std::string> args;
    bool stamped;
  } rows[] = {
      {{"N"}, false}, {{"n"}, false},     {{"/NODATE"}, false}, {{"-n"}, false},
      {{"/x"}, true}, {{"x", "N"}, true}, {{}, true},
  };
  for (const Row& row : rows) {
    // Each row needs a host of its own: a run renames the uploads away and leaves a refreshed
    // listing behind.
    Host host{Fakes{}};
    WriteFile(host.Path("DIR"), CrLf(kOldListing));
    WriteFile(host.Path("UPLOAD.DIR"), CrLf(kUploads));
    RunResult run = host.Launch(row.args);
    ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
    std::vector<std::string> merged =
        Concat(kOldListing, row.stamped ? MergedUploads(kMergeDate, kMergeDate, kMergeDate)
                                        : MergedUploads("02-02-91", "03-03-92", "04-04-93"));
    // The special lines get the merge date in any case.
    EXPECT_EQ(quorin_test::SplitCrLf(ReadFile(host.Path("DIR"))),
              Refreshed(merged, kZipArchive.size()))
        << (row.args.empty() ? "none" : row.args[0]);
  }
}

// A description with no entry above it counts as no file, and zero takes the plural just as two
// does. The sorting row and the closing row are both checked, since each forms its own plural.
TEST(TolvenaMerge, CountsInTheMessages) {
  struct Row {
    std::vector<std::string> uploads;
    std::string added;
    std::string merged;
  } rows[] = {
      {{"         only a description"},
       "0 files were added.  Sorting:",
       "TOLVENA merged 0 files in "},
      {{Entry("ONE      TXT", "1", "01-01-01")},
       "1 file was added.  Sorting:",
       "TOLVENA merged 1 file in "},
      {{Entry("ONE      TXT", "1", "01-01-01"), Entry("TWO      TXT", "2", "01-01-01")},
       "2 files were added.  Sorting:",
       "TOLVENA merged 2 files in "},
  };
  for (const Row& row : rows) {
    Host host{Fakes{}};
    WriteFile(host.Path("DIR"), CrLf(kOldListing));
    WriteFile(host.Path("UPLOAD.DIR"), CrLf(row.uploads));
    RunResult run = host.Launch({});
    ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
    std::vector<std::string> screen = LastScreen(run.out);
    EXPECT_EQ(screen[2], row.added);
    EXPECT_EQ(screen[9].rfind(row.merged, 0), 0u) << screen[9];
    // Sorting, compression and the update pass run even for no entries.
    EXPECT_EQ(ReadFile(host.Path("DIR.ZIP")), kZipArchive);
    EXPECT_EQ(quorin_test::SplitCrLf(ReadFile(host.Path("DIR"))).at(2), DateLine(kMergeDate));
  }
}

TEST(TolvenaMerge, SortedListingIsTheOneRefreshed) {
  // The sorter's output, not the merge's, is refreshed: a fake sorter that
  // writes a listing of its own with the entries in key order.
  Host host{Fakes{}};
  WriteFile(host.Path("DIR"), CrLf(kOldListing));
  WriteFile(host.Path("UPLOAD.DIR"), CrLf({Entry("BBB      TXT", "5", "05-05-95", "XY Eve")}));
  std::vector<std::string> sorted = {kHeader,
                                     kRuler,
                                     DateLine(" 1-01-90"),
                                     Entry("AAA      TXT", "100", " 1-01-90", "AB Alice"),
                                     Entry("BBB      TXT", "5", kMergeDate, "XY Eve"),
                                     Entry("DIR         ", "0", " 1-01-90"),
                                     Entry("DIR      ZIP", "0", " 1-01-90"),
                                     Entry("ZZZ      TXT", "300", " 1-01-90", "AB Zed")};
  WriteFile(host.Path("SORTED"), CrLf(sorted));
  // The run gives the sorter its input as the first argument and the name to write as the second.
  // This script ignores the input, so whatever reaches the final listing can only have come from
  // SORTED.
  host.Script("GOLMIRA2.COM", "cp SORTED \"$2\"");
  RunResult run = host.Launch({});
  ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
  std::vector<std::string> expected = sorted;
  // BBB now stands before the self entry and the DIR description is gone, so the special lines are
  // at 2, 5 and 6 and Refreshed does not fit. The 14 is the length of kZipArchive.
  expected[2] = DateLine(kMergeDate);
  expected[5] = Entry("DIR         ", "0", kMergeDate);
  expected[6] = Entry("DIR      ZIP", "14", kMergeDate);
  EXPECT_EQ(quorin_test::SplitCrLf(ReadFile(host.Path("DIR"))), WithSelfSize(expected, 5));
}

TEST(TolvenaMerge, ListingNameAndLzhFromSettings) {
  Host host{Fakes{"L", "FILES"}};
  // There is no date line here, so the self entry is at index 2, and the refresh must manage
  // without one. The keys follow the configured name: "FILES" padded to 12 columns, and "FILES"
  // with the extension LZH.
  std::vector<std::string> listing = {kHeader, kRuler, Entry("FILES       ", "0", " 1-01-90"),
                                      Entry("FILES    LZH", "0", " 1-01-90")};
  WriteFile(host.Path("FILES"), CrLf(listing));
  // An empty upload file is valid input and merges nothing; a missing one would stop the run, as
  // the table in BeforeAnythingChangesNothing shows.
  WriteFile(host.Path("UPLOAD.DIR"), "");
  RunResult run = host.Launch({});
  ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
  // For LZH the arguments start with the command "a ", which ZIP does not get. The resulting text
  // has 18 bytes, the size expected in the archive's entry and on the screen.
  EXPECT_EQ(ReadFile(host.Path("FILES.LZH")), "LHA a FILES FILES\n");
  std::vector<std::string> expected = {kHeader, kRuler, Entry("FILES       ", "0", kMergeDate),
                                       Entry("FILES    LZH", "18", kMergeDate)};
  EXPECT_EQ(quorin_test::SplitCrLf(ReadFile(host.Path("FILES"))), WithSelfSize(expected, 2));
  EXPECT_TRUE(Exists(host.Path("FILES.BAK")));
  EXPECT_EQ(LastScreen(run.out)[5], "FILES.LZH is now 18 bytes long.");
}

TEST(TolvenaMerge, EntriesFollowTheTextBeforeAnEndOfFileMark) {
  Host host{Fakes{}};
  // The mark ends the text of the listing. It must not be copied, or the merged entry would stand
  // behind it and a reader that stops at the mark would miss it.
  WriteFile(host.Path("DIR"), CrLf(kOldListing) + "\x1a");
  WriteFile(host.Path("UPLOAD.DIR"), CrLf({Entry("NEW      ZIP", "1", "02-02-91")}));
  // Leftovers of an earlier run do not block this one.
  WriteFile(host.Path("UPLOAD.BAK"), "old uploads");
  WriteFile(host.Path("DIR.BAK"), "old backup");
  WriteFile(host.Path("DIRTEMP.TMP"), "old temp");
  RunResult run = host.Launch({});
  ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
  EXPECT_EQ(ReadFile(host.Path("DIR.BAK")),
            CrLf(Concat(kOldListing, {Entry("NEW      ZIP", "1", kMergeDate)})));
  EXPECT_FALSE(Exists(host.Path("DIRTEMP.TMP")));
}

// The warning depends on a key beyond the archive's: EEE sorts after "DIR      ZIP", so the update
// pass knows the entry is absent. With no date line, self entry or archive entry to refresh, the
// listing must come out byte for byte as it went in.
TEST(TolvenaMerge, ArchiveEntryPassedGivesTheWarning) {
  Host host{Fakes{}};
  std::vector<std::string> listing = {kHeader, kRuler, Entry("AAA      TXT", "1", " 1-01-90"),
                                      Entry("EEE      TXT", "2", " 1-01-90")};
  WriteFile(host.Path("DIR"), CrLf(listing));
  WriteFile(host.Path("UPLOAD.DIR"), "");
  RunResult run = host.Launch({});
  ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
  std::vector<std::string> screen = LastScreen(run.out);
  EXPECT_EQ(screen[11], "Warning!  Your \"DIR      ZIP\" entry couldn't be found in DIR!");
  EXPECT_EQ(screen[10], "");
  EXPECT_EQ(ReadFile(host.Path("DIR")), CrLf(listing));
}

// AAA sorts before the archive's key and the listing ends there, so the key is not passed and no
// warning comes, although the entry is absent here as well.
TEST(TolvenaMerge, ListingEndingBeforeTheArchiveKeyGivesNoWarning) {
  Host host{Fakes{}};
  std::vector<std::string> listing = {kHeader, kRuler, Entry("AAA      TXT", "1", " 1-01-90")};
  WriteFile(host.Path("DIR"), CrLf(listing));
  WriteFile(host.Path("UPLOAD.DIR"), "");
  RunResult run = host.Launch({});
  ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
  EXPECT_EQ(RowWith(LastScreen(run.out), "Warning!"), 0);
}

TEST(TolvenaMerge, NewListingKeepsOwnerAndMode) {
  Host host{Fakes{}};
  WriteFile(host.Path("DIR"), CrLf(kOldListing));
  WriteFile(host.Path("UPLOAD.DIR"), "");
  ASSERT_EQ(chmod(host.Path("DIR").c_str(), 0640), 0);
  // Only root may give a file to another owner, so other users check the mode alone. The run puts
  // a new file under the listing's name, so owner, group and mode have to be carried over; ids
  // unlike those of the test itself show that they were.
  bool root = geteuid() == 0;
  if (root) {
    ASSERT_EQ(chown(host.Path("DIR").c_str(), 4321, 4322), 0);
  }
  RunResult run = host.Launch({});
  ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
  struct stat info;
  ASSERT_EQ(stat(host.Path("DIR").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0640u);
  if (root) {
    EXPECT_EQ(info.st_uid, 4321u);
    EXPECT_EQ(info.st_gid, 4322u);
  }
}

TEST(TolvenaMerge, ManyLinesFillTheBarAndKeepEveryLine) {
  Host host{Fakes{}};
  std::vector<std::string> listing = {kHeader, kRuler};
  for (int i = 0; i < 3000; ++i) {
    char key[16];
    // "A", seven digits, a blank and "TXT" make the 12 columns of a key, and the leading zeros
    // keep the 3000 keys in sorted order.
    std::snprintf(key, sizeof key, "A%07d TXT", i);
    listing.push_back(Entry(key, "1", " 1-01-90"));
  }
  WriteFile(host.Path("DIR"), CrLf(listing));
  std::vector<std::string> uploads = {Entry("ZZZ      TXT", "9", "01-01-01")};
  for (int i = 0; i < 150; ++i) uploads.push_back(kNine + "line " + std::to_string(i));
  WriteFile(host.Path("UPLOAD.DIR"), CrLf(uploads));
  // With N the entry keeps its date of 01-01-01, so the uploads can be compared as they were
  // written.
  RunResult run = host.Launch({"N"});
  ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
  // An entry of more than 100 lines keeps all of them.
  EXPECT_EQ(ReadFile(host.Path("DIR")), CrLf(Concat(listing, uploads)));
}

TEST(TolvenaMerge, RunPastMidnightShowsTheTimeItTook) {
  Host host{Fakes{}};
  WriteFile(host.Path("DIR"), CrLf(kOldListing));
  WriteFile(host.Path("UPLOAD.DIR"), "");
  // A clock 200 times as fast, one second before midnight: the run ends on
  // the next day.
  tolvena_test::RunSetup fast;
  // At this speed midnight comes after about 5 real milliseconds. A plain difference of times of
  // day would then be negative, near minus 86,400 seconds, which the lower bound catches. The
  // upper bound of 3600 allows 18 real seconds.
  fast.fakeTime = "2026-12-21 23:59:59 x200";
  RunResult run = host.Launch({}, fast);
  ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
  std::string line = LastScreen(run.out)[9];
  const std::string prefix = "TOLVENA merged 0 files in ";
  ASSERT_EQ(line.rfind(prefix, 0), 0u) << line;
  double seconds = std::stod(line.substr(prefix.size()));
  EXPECT_GT(seconds, 0.0) << line;
  EXPECT_LT(seconds, 3600.0) << line;
}

// --- fatal stops: message, exit code and the files left ---

struct Prepared {
  // The constructor's initializer takes the place of this default, so the host is set up once,
  // with the letter given.
  Host host{Fakes{}};
  quorin_test::HostFiles before;
  // The older archive lets a test tell an archive that was kept from one that was replaced. The
  // snapshot comes last, so that it includes all three files.
  Prepared(const std::string& letter = "Z") : host{Fakes{letter, ""}} {
    WriteFile(host.Path("DIR"), CrLf(kOldListing));
    WriteFile(host.Path("UPLOAD.DIR"), CrLf(kUploads));
    WriteFile(host.Path("DIR.ZIP"), "an older archive");
    before = TopFiles(host);
  }
};

// The state after the merge and before the refresh: new entries are stamped, while the date line,
// self entry and archive entry still have their old values. Stops in later phases are compared
// with it.
const std::vector<std::string> kMerged =
    Concat(kOldListing, MergedUploads(kMergeDate, kMergeDate, kMergeDate));

TEST(TolvenaStops, BeforeAnythingChangesNothing) {
  struct Row {
    const char* name;
    void (*prepare)(Host&);
    int row;
    std::vector<std::string> lines;
  } rows[] = {
      {"settings missing",
       [](Host& h) { std::filesystem::remove(h.Path("KARDUN.CFG")); },
       12,
       {"File KARDUN.CFG wasn't found!  TOLVENA terminated."}},
      {"line 81 lower case",
       [](Host& h) { h.Settings("z", ""); },
       10,
       {"Line 81 of KARDUN.CFG is improperly configured for compression type!",
        "L or Z (LZH or ZIP) was expected.",
        "Run CONFIG: Miscellaneous Options, Part #1: \"TOLVENA Uses\"", ""}},
      {"line 81 empty",
       [](Host& h) { h.Settings("", ""); },
       10,
       {"Line 81 of KARDUN.CFG is improperly configured for compression type!"}},
      {"settings too short for line 81",
       [](Host& h) { h.Settings("Z", "", 80); },
       13,
       {"File  wasn't found!  TOLVENA terminated."}},
      {"sorter missing",
       [](Host& h) { std::filesystem::remove(h.bin + "/GOLMIRA2.COM"); },
       13,
       {"File GOLMIRA2.COM wasn't found!  TOLVENA terminated."}},
      {"zip program missing",
       [](Host& h) { std::filesystem::remove(h.bin + "/PKZIP.EXE"); },
       13,
       {"File PKZIP.EXE wasn't found!  TOLVENA terminated."}},
      {"lzh program missing",
       [](Host& h) {
         // The letter has to change as well, because with Z the run would look for PKZIP.EXE and
         // not notice that LHA.EXE is gone.
         h.Settings("L", "");
         std::filesystem::remove(h.bin + "/LHA.EXE");
       },
       13,
       {"File LHA.EXE wasn't found!  TOLVENA terminated."}},
      {"uploads missing",
       [](Host& h) { std::filesystem::remove(h.Path("UPLOAD.DIR")); },
       13,
       {"File UPLOAD.DIR wasn't found!  TOLVENA terminated."}},
      {"listing missing",
       [](Host& h) { std::filesystem::remove(h.Path("DIR")); },
       13,
       {"File DIR wasn't found!  TOLVENA terminated."}},
  };
  for (const Row& row : rows) {
    Prepared p;
    row.prepare(p.host);
    // Taken anew after prepare, which changes the host itself; p.before would report those changes
    // as the run's.
    quorin_test::HostFiles before = TopFiles(p.host);
    RunResult run = p.host.Launch({});
    EXPECT_EQ(run.exitCode, 1) << row.name;
    std::vector<std::string> screen = LastScreen(run.out);
    for (size_t i = 0; i < row.lines.size(); ++i) {
      // Rows count from 1. StartUp moves the window's top to screen row 2 after reading the
      // settings, so a stop placed at row 12 appears on row 12 before that and on row 13
      // afterwards. A row may list just the first lines of a message.
      EXPECT_EQ(screen[row.row - 1 + i], row.lines[i]) << row.name;
    }
    EXPECT_TRUE(SameHost(TopFiles(p.host), before)) << row.name;
  }
}

// StopOnNameClash runs before any file is changed. The lower-case name clashes too, since names
// are compared without regard to case. All four names are longer than 8 characters, which selects
// the wording checked below.
TEST(TolvenaStops, ListingNameThatTheRunNeedsChangesNothing) {
  // A 12-character listing name is its own backup name; the upload names
  // and the new listing's name are taken too.
  for (std::string name : {"FILESABC.BAK", "UPLOAD.DIR", "upload.bak", "DIRTEMP.TMP"}) {
    Host host{Fakes{"Z", name}};
    std::vector<std::string> listing = {kHeader, kRuler, Entry("AAA      TXT", "1", " 1-01-90")};
    WriteFile(host.Path(name), CrLf(listing));
    // For UPLOAD.DIR the listing and the uploads are one file, and writing the uploads would
    // overwrite the listing just made.
    if (name != "UPLOAD.DIR") WriteFile(host.Path("UPLOAD.DIR"), CrLf(kUploads));
    quorin_test::HostFiles before = TopFiles(host);
    RunResult run = host.Launch({});
    EXPECT_EQ(run.exitCode, 1) << name;
    std::vector<std::string> screen = LastScreen(run.out);
    EXPECT_EQ(screen[12], "Line 145 of KARDUN.CFG names the listing " + name + ",") << name;
    // The name that follows is left out of the comparison, because it is a different one for each
    // clash.
    EXPECT_EQ(screen[13].rfind("but TOLVENA needs the name ", 0), 0u) << name << "\n" << run.out;
    EXPECT_EQ(screen[14], "Use a base name of at most 8 characters.") << name;
    EXPECT_TRUE(SameHost(TopFiles(host), before)) << name;
  }
}

TEST(TolvenaStops, TooLittleSpaceBeforeTheMerge) {
  Prepared p;
  // A sparse listing larger than any disk here.
  constexpr uint64_t kHuge = 8ull << 40;
  // Growing the file this way takes up almost no disk, yet the run counts its full length.
  std::filesystem::resize_file(p.host.Path("DIR"), kHuge);
  quorin_test::HostFiles before = TopFiles(p.host);
  RunResult run = p.host.Launch({});
  EXPECT_EQ(run.exitCode, 1);
  std::vector<std::string> screen = LastScreen(run.out);
  // The most the run takes at once, in whole 4 KiB blocks: the new backup,
  // the sorted listing, the archive and DIRTEMP.TMP, each as big as the
  // listing with the merged entries, and the journal with the one it
  // replaces.
  auto blocks = [](uint64_t bytes) { return (bytes + 4095) / 4096 * 4096; };
  uint64_t merged = CrLf(MergedUploads(kMergeDate, kMergeDate, kMergeDate)).size();
  // This mirrors SpaceNeeded: four files of listing size, two blocks for the journals and 2048
  // spare bytes. A change to that formula has to be made here too.
  uint64_t needed = 4 * blocks(kHuge + merged) + 2 * 4096 + 2048;
  EXPECT_EQ(screen[12], "You don't have enough free space on disk to proceed with TOLVENA!");
  EXPECT_EQ(screen[13], "");
  EXPECT_EQ(screen[14], "At least " + Grouped(needed) + " bytes are needed.");
  EXPECT_TRUE(SameHost(TopFiles(p.host), before));
}

// A sorter can fail in two ways: it reports success and leaves no file, or it leaves a full file
// and a nonzero exit code. The second row shows that the exit code decides, since a usable sorted
// listing must still not replace the old one.
TEST(TolvenaStops, SortingFailed) {
  struct Row {
    const char* name;
    std::string sorter;
    std::string message;
  } rows[] = {
      {"no listing left", "exit 0", "Something went wrong during the operation of GOLMIRA2.COM!"},
      {"nonzero exit code", "cp \"$1\" \"$2\"; exit 3", "Error 0 while spawning "},
  };
  for (const Row& row : rows) {
    Prepared p;
    p.host.Script("GOLMIRA2.COM", row.sorter);
    RunResult run = p.host.Launch({});
    EXPECT_EQ(run.exitCode, 1) << row.name;
    std::vector<std::string> screen = LastScreen(run.out);
    EXPECT_NE(RowWith(screen, row.message), 0) << row.name << "\n" << run.out;
    // The listing is as it was, the backup holds it with the merged
    // entries, the uploads are kept.
    EXPECT_EQ(ReadFile(p.host.Path("DIR")), CrLf(kOldListing)) << row.name;
    EXPECT_EQ(ReadFile(p.host.Path("DIR.BAK")), CrLf(kMerged)) << row.name;
    EXPECT_EQ(ReadFile(p.host.Path("UPLOAD.BAK")), CrLf(kUploads)) << row.name;
    EXPECT_FALSE(Exists(p.host.Path("UPLOAD.DIR"))) << row.name;
  }
  Prepared p;
  p.host.Script("GOLMIRA2.COM", "exit 0");
  std::vector<std::string> screen = LastScreen(p.host.Launch({}).out);
  int row = RowWith(screen, "Something went wrong during the operation of GOLMIRA2.COM!");
  // The next line reads the row above the message, so the message must be on row 2 or lower for
  // the index to be valid.
  ASSERT_GT(row, 1);
  EXPECT_EQ(screen[row - 2], "3 files were added.  Sorting:");
  EXPECT_EQ(screen[row], "Check disk free space and available memory.");
  EXPECT_EQ(ReadFile(p.host.Path("DIR")), CrLf(kOldListing));

  Prepared q;
  q.host.Script("GOLMIRA2.COM", "exit 3");
  // The launcher's message follows "Sorting: " on its row.
  EXPECT_NE(ScreenText(LastScreen(q.host.Launch({}).out))
                .find("Sorting: Error 0 while spawning " + q.host.bin + "/GOLMIRA2.COM!"),
            std::string::npos);
}

// At this stage the sorted listing already has the listing's name, so unlike a failed sort the
// stop leaves DIR with the merged entries.
TEST(TolvenaStops, CompressionFailed) {
  struct Row {
    const char* name;
    std::string archiver;
    std::string message;
  } rows[] = {
      {"no archive left", "exit 0", "Something went wrong during the compression phase!"},
      {"nonzero exit code", "exit 2", "Error 0 while spawning "},
  };
  for (const Row& row : rows) {
    Prepared p;
    p.host.Script("PKZIP.EXE", row.archiver);
    RunResult run = p.host.Launch({});
    EXPECT_EQ(run.exitCode, 1) << row.name;
    std::vector<std::string> screen = LastScreen(run.out);
    int at = RowWith(screen, row.message);
    EXPECT_NE(at, 0) << row.name << "\n" << run.out;
    // The listing is sorted and not refreshed; the older archive is kept,
    // and nothing is left beside it.
    EXPECT_EQ(ReadFile(p.host.Path("DIR")), CrLf(kMerged)) << row.name;
    EXPECT_EQ(ReadFile(p.host.Path("DIR.BAK")), CrLf(kMerged)) << row.name;
    EXPECT_EQ(ReadFile(p.host.Path("DIR.ZIP")), "an older archive") << row.name;
    EXPECT_FALSE(Exists(p.host.Path("DIR.ZIP.OLD"))) << row.name;
  }
  Prepared p;
  p.host.Script("PKZIP.EXE", "exit 0");
  std::vector<std::string> screen = LastScreen(p.host.Launch({}).out);
  int row = RowWith(screen, "Something went wrong during the compression phase!");
  ASSERT_GT(row, 0);
  EXPECT_EQ(screen[row], "Check disk free space and available memory.");
}

TEST(TolvenaStops, TooLittleSpaceForTheUpdatePass) {
  Prepared p;
  constexpr uint64_t kHuge = 1ull << 40;
  // The sorter enlarges its output, so the check before the merge still sees a small listing and
  // passes, and the later check for DIRTEMP.TMP meets 1 TiB. The test needs a disk with less than
  // that free.
  p.host.Script("GOLMIRA2.COM",
                "cp \"$1\" \"$2\" && truncate -s " + std::to_string(kHuge) + " \"$2\"");
  RunResult run = p.host.Launch({});
  EXPECT_EQ(run.exitCode, 1);
  std::vector<std::string> screen = LastScreen(run.out);
  int row = RowWith(screen, "You don't have enough free space on disk to create the necessary");
  ASSERT_GT(row, 0) << run.out;
  EXPECT_EQ(screen[row],
            "DIRTEMP.TMP file!  At least " + Grouped(kHuge + 2048) + " bytes are needed.");
  // Sorted, archived, not refreshed.
  EXPECT_EQ(std::filesystem::file_size(p.host.Path("DIR")), kHuge);
  EXPECT_EQ(ReadFile(p.host.Path("DIR.ZIP")), kZipArchive);
  EXPECT_FALSE(Exists(p.host.Path("DIRTEMP.TMP")));
}

TEST(TolvenaStops, FailedUpdateWriteKeepsTheSortedListing) {
  Prepared p;
  // Writing to /dev/full fails with ENOSPC, so the link makes the update pass run out of space
  // without filling a disk. The sorted listing must survive, because the new one takes its name
  // only once it is complete.
  ASSERT_EQ(symlink("/dev/full", p.host.Path("DIRTEMP.TMP").c_str()), 0);
  RunResult run = p.host.Launch({});
  // A failed write ends the run with the system's error number as exit code, unlike the stops
  // above, which end with 1.
  EXPECT_EQ(run.exitCode, ENOSPC);
  EXPECT_NE(run.err.find("DIRTEMP.TMP"), std::string::npos) << run.err;
  EXPECT_EQ(ReadFile(p.host.Path("DIR")), CrLf(kMerged));
  EXPECT_EQ(ReadFile(p.host.Path("DIR.ZIP")), kZipArchive);
  // The link itself is tested, so a cleanup that left it behind would be noticed.
  EXPECT_FALSE(std::filesystem::is_symlink(p.host.Path("DIRTEMP.TMP")));
}

// A merge cut short is taken back: the listing as it was, the uploads with
// their name again, no part of a backup left.
TEST(TolvenaStops, FailedMergeWriteTakesTheRunBack) {
  Prepared p;
  std::string old = CrLf(kOldListing);
  quorin_test::HostFiles before = TopFiles(p.host);
  tolvena_test::RunSetup limited;
  // The backup starts with the old listing, so a limit 10 bytes above its size lets that copy
  // through and cuts the write inside the first merged entry.
  limited.limitFileSize = static_cast<int>(old.size() + 10);
  RunResult run = p.host.Launch({}, limited);
  EXPECT_EQ(run.exitCode, EFBIG) << run.out << run.err;
  // The error names the temporary file in which the backup is built. DIR.BAK gets its name when it
  // is complete, so a cut merge leaves no partial backup under it.
  EXPECT_NE(run.err.find("DIR.BAK.$$$"), std::string::npos) << run.err;
  EXPECT_TRUE(SameHost(TopFiles(p.host), before));
}

// --- with the stand-ins of the outside programs, once installed ---

TEST(TolvenaWithStandIns, SortsCompressesAndRefreshes) {
  std::string outside = quorin_test::StagePath("libexec/quorin");
  if (!Exists(outside + "/GOLMIRA2.COM") || !Exists(outside + "/PKZIP.EXE")) {
    GTEST_SKIP() << "the stand-ins are not installed";
  }
  Host host{Fakes{}};
  WriteFile(host.Path("DIR"), CrLf(kOldListing));
  WriteFile(host.Path("UPLOAD.DIR"),
            CrLf({Entry("BBB      TXT", "5", "05-05-95", "XY Eve"), kNine + "second entry"}));
  tolvena_test::RunSetup standIns;
  standIns.path = outside;
  RunResult run = host.Launch({}, standIns);
  ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
  // Read from the file, because the size of a real archive cannot be written down beforehand as
  // that of the fake one can.
  uint64_t archiveSize = std::filesystem::file_size(host.Path("DIR.ZIP"));
  // The sorter moves BBB ahead of DIR together with its description line, which puts the self
  // entry at index 6. AAA and ZZZ keep their old dates: a run stamps the merged entries and the
  // special lines, not entries that were already listed.
  std::vector<std::string> expected = {
      kHeader,
      kRuler,
      DateLine(kMergeDate),
      Entry("AAA      TXT", "100", " 1-01-90", "AB Alice"),
      Entry("BBB      TXT", "5", kMergeDate, "XY Eve"),
      kNine + "second entry",
      Entry("DIR         ", "0", kMergeDate),
      "         The file listing itself",
      Entry("DIR      ZIP", std::to_string(archiveSize), kMergeDate),
      Entry("ZZZ      TXT", "300", " 1-01-90", "AB Zed")};
  EXPECT_EQ(quorin_test::SplitCrLf(ReadFile(host.Path("DIR"))), WithSelfSize(expected, 6));
}

}  // namespace
