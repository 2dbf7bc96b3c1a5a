// SOLBRANE run in a scratch host directory: the settings, a transfer log, a
// DIR.IND and a free-file list written by the test, the outputs compared
// byte for byte and line by line.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "host_fixture.h"

namespace {

using quorin_test::CrLf;
using quorin_test::Exists;
using quorin_test::LastScreen;
using quorin_test::ReadFile;
using quorin_test::RunOptions;
using quorin_test::RunResult;
using quorin_test::ScratchDir;
using quorin_test::SplitCrLf;
using quorin_test::WriteFile;

// The same text as kUsageLine in solbrane.cc, written out again here so that a change to the
// program's message shows up as a failed test.
const std::string kUsage =
    "Command-line parameters incorrect.  Must be run from Quorin or with VOQ.EXE.";
// These two lines close every SOLBRANE.TXT, even one that lists no file; kFreeLine follows them
// only when at least one listed file is free.
const std::string kUseTopTen =
    "   Use the TOPTEN(TT) command to view the descriptions of these files.";
const std::string kUseReverse = "   Use TT- to view the descriptions in REVERSE order.";
const std::string kFreeLine = "   * = FREE from Download Connect-Time Charges!";

// A DIR.IND record: the 12-column key, two 16-bit values, two unread bytes.
std::string IndexRecord(const std::string& key, uint16_t first, uint16_t second) {
  // The key must come already split, the name padded to 9 columns and the extension after it;
  // resize only fills up on the right, as for "README", and would cut a key longer than 12. The
  // record comes to 18 bytes.
  std::string record = key;
  record.resize(12, ' ');
  // Both values go low byte first: 0x1234 is stored as 34 12.
  record += static_cast<char>(first & 0xFF);
  record += static_cast<char>(first >> 8);
  record += static_cast<char>(second & 0xFF);
  record += static_cast<char>(second >> 8);
  // Filler that differs from the "**" at the same place in a TOPTEN.IND record, so copying these
  // bytes through would fail the comparison.
  record += "\x7F\x7F";
  return record;
}

// A TOPTEN.IND record as the host reads it.
std::string TopTenRecord(const std::string& key, uint16_t first, uint16_t second, int count,
                         uint8_t year, uint8_t month, uint8_t day) {
  // 12 key bytes, two values of 2, "**", a count of 2 and 3 date bytes make 23 bytes. The year is
  // passed as 93 for 1993.
  std::string record = key;
  record.resize(12, ' ');
  record += static_cast<char>(first & 0xFF);
  record += static_cast<char>(first >> 8);
  record += static_cast<char>(second & 0xFF);
  record += static_cast<char>(second >> 8);
  record += "**";
  // Low byte first as well: the capped count 32767 becomes FF 7F.
  record += static_cast<char>(count & 0xFF);
  record += static_cast<char>((count >> 8) & 0xFF);
  record += static_cast<char>(year);
  record += static_cast<char>(month);
  record += static_cast<char>(day);
  return record;
}

// The records of the standard host's files downloaded twice, in list order
// (ties by name): the start of every TOPTEN.IND the standard host gives.
std::string TwiceDownloadedRecords() {
  // Every record carries the same date, 1-5-93, which is that of the log's first download and not
  // of the file's own: ALPHA.ARC was first fetched on 01-08. The values 0xBEEF and 0x1234 show
  // that high bits and byte order survive the copy from DIR.IND.
  return TopTenRecord("ALPHA    ARC", 1, 101, 2, 93, 1, 5) +
         TopTenRecord("BETA     ARC", 2, 102, 2, 93, 1, 5) +
         TopTenRecord("CHI      LZH", 3, 103, 2, 93, 1, 5) +
         TopTenRecord("DELTA    ZIP", 4, 0xBEEF, 2, 93, 1, 5) +
         TopTenRecord("GAME     ZIP", 5, 105, 2, 93, 1, 5) +
         TopTenRecord("README      ", 7, 107, 2, 93, 1, 5) +
         TopTenRecord("ZETA     TXT", 0x1234, 108, 2, 93, 1, 5);
}

struct Host {
  ScratchDir dir;
  std::string indexPrefix = "IDX\\";

  // Both directories must exist before a run, since the program stops with ENOENT when an output's
  // directory is missing. indexPrefix already has its value here, because member initializers run
  // before the constructor's body.
  Host() {
    mkdir((dir / "IDX").c_str(), 0755);
    mkdir((dir / "OUT").c_str(), 0755);
    WriteSettings();
  }

  void WriteSettings() {
    std::vector<std::string> lines(130, "0");
    lines[32 - 1] = indexPrefix;
    lines[112 - 1] = "FREE.LST";
    lines[116 - 1] = "1";
    lines[117 - 1] = "14";
    WriteFile(dir / "KARDUN.CFG", CrLf(lines));
  }

  // Runs in the scratch directory, so the relative paths in the settings and the parameter resolve
  // there. The fixed clock gives the "Compiled on" part of kTitle.
  RunResult Solbrane(const std::vector<std::string>& args) {
    RunOptions options;
    options.directory = dir.path;
    options.fakeTime = "1993-02-14 07:30:00";
    return quorin_test::Run(quorin_test::StagePath("bin/solbrane"), args, options);
  }
};

// The standard host: uploads before the first download, record types that
// count and that do not, a name ending in "*", ties, a counted file DIR.IND
// does not know, and free masks.
struct StandardHost : Host {
  // Host's constructor has already run, so IDX is there for DIR.IND. GAME.ZIP stands in five log
  // lines of differing type or spelling, of which two must count. GONE.ZIP has three downloads,
  // the highest count, and would lead the list if DIR.IND knew it.
  StandardHost() {
    WriteFile(
        dir / "XFER.LOG",
        CrLf({
            "UU,2400,01-02-1993,10:00,UPLOAD.ZIP,Ann", "UD,2400,01-05-1993,10:01,GAME.ZIP,Bob",
            "xD,2400,01-06-1993,10:02,GAME.ZIP,Bob",   "DL,2400,01-07-1993,10:03,GAME.ZIP,Bob",
            "D,2400,01-07-1993,10:03,GAME.ZIP,Bob",    "UD,2400,01-07-1993,10:04,GAME.ZIP*,Bob",
            "UD,2400,01-08-1993,10:05,ALPHA.ARC,Cy",   "UD,2400,01-08-1993,10:05,ALPHA.ARC,Cy",
            "UD,2400,01-09-1993,10:06,ZETA.TXT,Cy",    "UD,2400,01-09-1993,10:06,ZETA.TXT,Cy",
            "UD,2400,01-10-1993,10:07,GONE.ZIP,Di",    "UD,2400,01-10-1993,10:07,GONE.ZIP,Di",
            "UD,2400,01-10-1993,10:07,GONE.ZIP,Di",    "UD,2400,01-11-1993,10:08,README,Ed",
            "UD,2400,01-11-1993,10:08,README,Ed",      "UD,2400,01-11-1993,10:08,BETA.ARC,Ed",
            "UD,2400,01-11-1993,10:08,BETA.ARC,Ed",    "UD,2400,01-12-1993,10:09,CHI.LZH,Fy",
            "UD,2400,01-12-1993,10:09,CHI.LZH,Fy",     "UD,2400,01-12-1993,10:09,DELTA.ZIP,Fy",
            "UD,2400,01-12-1993,10:09,DELTA.ZIP,Fy",   "UD,2400,01-12-1993,10:09,ONCE.ZIP,Fy",
        }));
    // ONCE.ZIP has a record, so a list without it shows the threshold at work and not a failed
    // lookup.
    WriteFile(dir / "IDX/DIR.IND",
              IndexRecord("ALPHA    ARC", 1, 101) + IndexRecord("BETA     ARC", 2, 102) +
                  IndexRecord("CHI      LZH", 3, 103) + IndexRecord("DELTA    ZIP", 4, 0xBEEF) +
                  IndexRecord("GAME     ZIP", 5, 105) + IndexRecord("ONCE     ZIP", 6, 106) +
                  IndexRecord("README      ", 7, 107) + IndexRecord("ZETA     TXT", 0x1234, 108));
    // Leading blanks and lower case must not hinder a match, and the empty line must match
    // nothing: DELTA.ZIP, GAME.ZIP and README are expected with a star, ALPHA.ARC without.
    WriteFile(dir / "FREE.LST", CrLf({"  *.zip", "", "readme"}));
  }
};

// Full blocks as the screen snapshot shows them.
std::string Blocks(int n) {
  // The block is several bytes in UTF-8, so it is appended as a string; a fill constructor with
  // one char could not produce it.
  std::string blocks;
  for (int i = 0; i < n; ++i) blocks += "\u2588";
  return blocks;
}

// The since date is that of the first counted download, written without leading zeros. A test that
// compares the list through Expected therefore needs a log whose first download is on 01-05-1993.
const std::string kTitle = "Solbrane Since 1-5-1993.  Compiled on 2-14-1993 @ 07:30";

// Builds the whole of SOLBRANE.TXT around the given rows. The rule starts one column before the
// title and is two longer, so it overhangs by one on each side: 57 dashes for the 55 characters of
// kTitle.
std::vector<std::string> Expected(const std::vector<std::string>& items, bool anyFree) {
  std::vector<std::string> lines = {"", std::string(11, ' ') + kTitle,
                                    std::string(10, ' ') + std::string(kTitle.size() + 2, '-'), ""};
  lines.insert(lines.end(), items.begin(), items.end());
  lines.insert(lines.end(), {"", kUseTopTen, kUseReverse});
  if (anyFree) lines.push_back(kFreeLine);
  lines.push_back("");
  return lines;
}

// The full run: two different TOPTEN.IND with equal contents, the list in field 3's directory, and
// the screen. The block in field 4 must appear as a blank in the title bar.
TEST(Solbrane, ListsTheCountedFiles) {
  StandardHost host;
  RunResult r = host.Solbrane({"1/XFER.LOG/OUT\\/My\u2588BBS/7/0/2"});
  ASSERT_EQ(r.exitCode, 0) << r.out << r.err;

  // Counts 2 and up, ties by name; GONE.ZIP has no DIR.IND record; ONCE.ZIP
  // is below the threshold.
  std::string expected = TwiceDownloadedRecords();
  EXPECT_EQ(ReadFile(host.dir / "IDX/TOPTEN.IND"), expected);
  EXPECT_EQ(ReadFile(host.dir / "OUT/TOPTEN.IND"), expected);

  // Four files fill a row, so the seven files take two.
  EXPECT_EQ(
      SplitCrLf(ReadFile(host.dir / "OUT/SOLBRANE.TXT")),
      Expected({"   ALPHA.ARC     2    BETA.ARC      2    CHI.LZH       2   *DELTA.ZIP     2   ",
                "  *GAME.ZIP      2   *README        2    ZETA.TXT      2   "},
               true));
  EXPECT_FALSE(Exists(host.dir / "SOLBRANE.TXT"));

  // Screen rows are counted from 0 here and from 1 in the program: screen[3] is kScanRow 4,
  // screen[5] kSortRow 6 and screen[7] kListingRow 8. "Scanning " takes 9 columns, so the bar
  // starts at column 10 and has 81 - 10 = 71 blocks.
  std::vector<std::string> screen = LastScreen(r.out);
  EXPECT_EQ(screen[0], std::string(26, ' ') + "My BBS is Running SOLBRANE");
  EXPECT_EQ(screen[3], "Scanning " + Blocks(71));
  // Nine names: the gaps 4, 2, 1, 0.
  EXPECT_EQ(screen[5], "Sorting  " + Blocks(4));
  EXPECT_EQ(screen[7], "Updating " + Blocks(71));
}

// The threshold of 50 is above every count. The mask frees any file, yet the line about free files
// must stay away, because it depends on the listed files that are free and not on the masks.
TEST(Solbrane, NoListedFile) {
  StandardHost host;
  WriteFile(host.dir / "FREE.LST", CrLf({"*.*"}));
  RunResult r = host.Solbrane({"1/XFER.LOG/OUT\\/BBS/7/0/50"});
  ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
  EXPECT_EQ(ReadFile(host.dir / "IDX/TOPTEN.IND"), "");
  EXPECT_EQ(ReadFile(host.dir / "OUT/TOPTEN.IND"), "");
  EXPECT_EQ(SplitCrLf(ReadFile(host.dir / "OUT/SOLBRANE.TXT")), Expected({}, false));
}

// GONE.ZIP stays out even at threshold 0, since a file without a DIR.IND record is never listed.
TEST(Solbrane, FewerFieldsListEverythingFoundWithoutMasks) {
  StandardHost host;
  std::remove((host.dir / "FREE.LST").c_str());
  RunResult r = host.Solbrane({"1/XFER.LOG"});
  ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
  // Threshold 0 lists ONCE.ZIP too; no mask list, so nothing is free; the
  // empty field 3 puts SOLBRANE.TXT and the second TOPTEN.IND here.
  std::string expected =
      TwiceDownloadedRecords() + TopTenRecord("ONCE     ZIP", 6, 106, 1, 93, 1, 5);
  EXPECT_EQ(ReadFile(host.dir / "IDX/TOPTEN.IND"), expected);
  EXPECT_EQ(ReadFile(host.dir / "TOPTEN.IND"), expected);
  EXPECT_EQ(
      SplitCrLf(ReadFile(host.dir / "SOLBRANE.TXT")),
      Expected({"   ALPHA.ARC     2    BETA.ARC      2    CHI.LZH       2    DELTA.ZIP     2   ",
                "   GAME.ZIP      2    README        2    ZETA.TXT      2    ONCE.ZIP      1   "},
               false));
}

// The first row is settled by comparing the prefixes as text; the other two differ as text and
// depend on SameHostFile finding one file behind both paths.
TEST(Solbrane, OutputDirectoryIsTheIndexDirectory) {
  struct Row {
    const char* name;
    const char* prefix;
  } rows[] = {
      {"same text", "IDX\\"},
      {"other letter case", "idx\\"},
      {"other spelling", ".\\IDX\\"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // A fresh host for each row, so that no outputs of the previous spelling can satisfy the
    // checks.
    StandardHost host;
    // Masks for GAME.ZIP and README only, threshold 2 with two names.
    WriteFile(host.dir / "FREE.LST", CrLf({"GAME.ZIP", "README"}));
    // Only the type, the date and the name are filled in; the speed, the time and the user are not
    // needed for counting.
    WriteFile(host.dir / "XFER.LOG", CrLf({"UD,,01-05-1993,,GAME.ZIP", "UD,,01-06-1993,,README",
                                           "UD,,01-07-1993,,GAME.ZIP", "UD,,01-08-1993,,README"}));
    RunResult r = host.Solbrane({std::string("1/XFER.LOG/") + row.prefix + "/BBS/7/0/2"});
    ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
    EXPECT_EQ(ReadFile(host.dir / "IDX/TOPTEN.IND"),
              TopTenRecord("GAME     ZIP", 5, 105, 2, 93, 1, 5) +
                  TopTenRecord("README      ", 7, 107, 2, 93, 1, 5));
    EXPECT_EQ(SplitCrLf(ReadFile(host.dir / "IDX/SOLBRANE.TXT")),
              Expected({"  *GAME.ZIP      2   *README        2   "}, true));
    EXPECT_FALSE(Exists(host.dir / "OUT/TOPTEN.IND"));
    // The lower-case prefix must lead to the existing IDX, not create a second directory beside
    // it.
    EXPECT_FALSE(Exists(host.dir / "idx"));
  }
}

// Field 3's TOPTEN.IND a link to line 32's: one file, written once, and the
// link stays.
TEST(Solbrane, SecondTopTenLinkedToTheFirstIsOneFile) {
  StandardHost host;
  // The link's target has to exist, or the link would dangle when the program compares the two
  // paths.
  WriteFile(host.dir / "IDX/TOPTEN.IND", "old index");
  // A relative target is resolved from the link's own directory, OUT, hence the "../".
  ASSERT_EQ(symlink("../IDX/TOPTEN.IND", (host.dir / "OUT/TOPTEN.IND").c_str()), 0);
  RunResult r = host.Solbrane({"1/XFER.LOG/OUT\\/BBS/7/0/2"});
  ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
  EXPECT_EQ(ReadFile(host.dir / "IDX/TOPTEN.IND"), TwiceDownloadedRecords());
  struct stat status;
  // lstat looks at the link itself; stat would follow it and report a regular file either way.
  ASSERT_EQ(lstat((host.dir / "OUT/TOPTEN.IND").c_str(), &status), 0);
  EXPECT_TRUE(S_ISLNK(status.st_mode));
  EXPECT_FALSE(Exists(host.dir / "IDX/TOPTEN.IND.$$$"));
}

// One parameter with only two fields is accepted elsewhere, so it is the number of parameters that
// counts. The stop comes before the settings are read, which is why no title bar is on the screen.
TEST(Solbrane, UsageUnlessExactlyOneParameter) {
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{}, std::vector<std::string>{"1/XFER.LOG", "2"}}) {
    SCOPED_TRACE(args.size());
    StandardHost host;
    RunResult r = host.Solbrane(args);
    EXPECT_EQ(r.exitCode, 1);
    std::vector<std::string> screen = LastScreen(r.out);
    EXPECT_EQ(screen[11], kUsage);
    EXPECT_EQ(screen[0], "");  // no title bar
    EXPECT_FALSE(Exists(host.dir / "IDX/TOPTEN.IND"));
    EXPECT_FALSE(Exists(host.dir / "SOLBRANE.TXT"));
  }
}

// The settings file is required before the parameters are looked at. The message stands on row 12,
// index 11.
TEST(Solbrane, MissingSettings) {
  StandardHost host;
  std::remove((host.dir / "KARDUN.CFG").c_str());
  RunResult r = host.Solbrane({"1/XFER.LOG/OUT\\/BBS/7/0/2"});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(LastScreen(r.out)[11], "File KARDUN.CFG wasn't found!  SOLBRANE terminated.");
}

// Outputs of an earlier run, which a stop must leave as the text says.
void WriteOldOutputs(Host& host) {
  // Three different texts, so that an output put in another's place is noticed too.
  WriteFile(host.dir / "IDX/TOPTEN.IND", "old index");
  WriteFile(host.dir / "OUT/TOPTEN.IND", "old second index");
  WriteFile(host.dir / "OUT/SOLBRANE.TXT", "old list\r\n");
}

TEST(Solbrane, MissingTransferLogWritesNothing) {
  StandardHost host;
  WriteOldOutputs(host);
  RunResult r = host.Solbrane({"1/LOGS\\NOLOG/OUT\\/BBS/7/0/2"});
  EXPECT_EQ(r.exitCode, 1);
  // The message gives the path as typed, with its backslash, not the form used to open it.
  EXPECT_EQ(LastScreen(r.out)[11], "File LOGS\\NOLOG wasn't found!  SOLBRANE terminated.");
  EXPECT_EQ(ReadFile(host.dir / "IDX/TOPTEN.IND"), "old index");
  EXPECT_EQ(ReadFile(host.dir / "OUT/TOPTEN.IND"), "old second index");
  EXPECT_EQ(ReadFile(host.dir / "OUT/SOLBRANE.TXT"), "old list\r\n");
}

// Count 1 at threshold 1 is listed, so the threshold is inclusive. The date 03-04 gives month 3
// and day 4, which tells the two apart.
TEST(Solbrane, TransferLogPathWithBackslashes) {
  StandardHost host;
  mkdir((host.dir / "LOGS").c_str(), 0755);
  WriteFile(host.dir / "LOGS/XFER.LOG", CrLf({"UD,,03-04-1993,,GAME.ZIP"}));
  RunResult r = host.Solbrane({"1/LOGS\\XFER.LOG/OUT\\/BBS/7/0/1"});
  ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
  EXPECT_EQ(ReadFile(host.dir / "OUT/TOPTEN.IND"),
            TopTenRecord("GAME     ZIP", 5, 105, 1, 93, 3, 4));
}

// This stop comes later than that for a missing log: the scan and the sort are already done when
// DIR.IND is required.
TEST(Solbrane, MissingIndexKeepsTheOldTopTen) {
  StandardHost host;
  WriteOldOutputs(host);
  std::remove((host.dir / "IDX/DIR.IND").c_str());
  RunResult r = host.Solbrane({"1/XFER.LOG/OUT\\/BBS/7/0/2"});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(LastScreen(r.out)[11], "File IDX\\DIR.IND wasn't found!  SOLBRANE terminated.");
  // DIR.IND is required before any output is begun.
  EXPECT_EQ(ReadFile(host.dir / "IDX/TOPTEN.IND"), "old index");
  EXPECT_FALSE(Exists(host.dir / "IDX/TOPTEN.IND.$$$"));
  EXPECT_EQ(ReadFile(host.dir / "OUT/TOPTEN.IND"), "old second index");
  EXPECT_EQ(ReadFile(host.dir / "OUT/SOLBRANE.TXT"), "old list\r\n");
}

// The host reads the outputs while SOLBRANE runs: a reader that opened
// the old files before the run reads them whole to their end, and the new
// files take the old ones' modes.
TEST(Solbrane, ReadersOfTheOldOutputsReadThemWhole) {
  StandardHost host;
  WriteOldOutputs(host);
  const char* outputs[] = {"IDX/TOPTEN.IND", "OUT/TOPTEN.IND", "OUT/SOLBRANE.TXT"};
  std::vector<int> readers;
  for (const char* name : outputs) {
    // An unusual mode, so that a new file created with default rights would be noticed.
    ASSERT_EQ(chmod((host.dir / name).c_str(), 0640), 0);
    // Opened before the run and read after it. The rename gives the name to a new file while this
    // descriptor keeps the old one, so writing in place would show here as changed bytes.
    readers.push_back(open((host.dir / name).c_str(), O_RDONLY));
    ASSERT_GE(readers.back(), 0) << name;
  }
  RunResult r = host.Solbrane({"1/XFER.LOG/OUT\\/BBS/7/0/2"});
  ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
  const std::string old[] = {"old index", "old second index", "old list\r\n"};
  for (size_t i = 0; i < readers.size(); ++i) {
    SCOPED_TRACE(outputs[i]);
    char bytes[64];
    ssize_t got = read(readers[i], bytes, sizeof bytes);
    close(readers[i]);
    // A failed read returns -1 and is taken as an empty text, which then fails the comparison.
    EXPECT_EQ(std::string(bytes, got > 0 ? static_cast<size_t>(got) : 0), old[i]);
    struct stat status;
    ASSERT_EQ(stat((host.dir / outputs[i]).c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0640u);
    EXPECT_FALSE(Exists(host.dir / (std::string(outputs[i]) + ".$$$")));
  }
  EXPECT_EQ(ReadFile(host.dir / "IDX/TOPTEN.IND"), TwiceDownloadedRecords());
  EXPECT_EQ(ReadFile(host.dir / "OUT/TOPTEN.IND"), TwiceDownloadedRecords());
}

// The table takes 4600 names. A name already held is still counted when it is full, but the next
// new one ends the scan.
TEST(Solbrane, ScanEndsAtThe4601stName) {
  Host host;
  std::string log;
  for (int i = 0; i < 4600; ++i) {
    // Starting at 10000 keeps every name at five digits: N10000 to N14599.
    std::string name = std::to_string(10000 + i);
    log += "UD,,01-05-1993,,N";
    log += name;
    log += "\r\n";
  }
  log += "UD,,01-05-1993,,N10001\r\n";   // held: now 2
  log += "UD,,01-05-1993,,NEW.ZIP\r\n";  // the 4601st name ends the scan
  // Read, these would raise N10002 to 3 and put it in the list; its absence at threshold 2 proves
  // that the scan had ended.
  log += "UD,,01-05-1993,,N10002\r\nUD,,01-05-1993,,N10002\r\n";
  WriteFile(host.dir / "XFER.LOG", log);
  WriteFile(host.dir / "IDX/DIR.IND", IndexRecord("N10001      ", 1, 1) +
                                          IndexRecord("N10002      ", 2, 2) +
                                          IndexRecord("NEW      ZIP", 3, 3));
  RunResult r = host.Solbrane({"1/XFER.LOG/OUT\\/BBS/7/0/2"});
  ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
  EXPECT_EQ(ReadFile(host.dir / "IDX/TOPTEN.IND"), TopTenRecord("N10001      ", 1, 1, 2, 93, 1, 5));
  // 4600 names: 13 halving gaps.
  EXPECT_EQ(LastScreen(r.out)[5], "Sorting  " + Blocks(13));
}

// 40000 does not fit a signed 16-bit value, while 1234 passes unchanged beside it.
TEST(Solbrane, LargeCounts) {
  Host host;
  std::string log;
  for (int i = 0; i < 40000; ++i) log += "UD,,01-05-1993,,BIG.ZIP\r\n";
  for (int i = 0; i < 1234; ++i) log += "UD,,01-05-1993,,MID.ZIP\r\n";
  WriteFile(host.dir / "XFER.LOG", log);
  WriteFile(host.dir / "IDX/DIR.IND",
            IndexRecord("BIG      ZIP", 1, 1) + IndexRecord("MID      ZIP", 2, 2));
  RunResult r = host.Solbrane({"1/XFER.LOG/OUT\\/BBS/7/0/1"});
  ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
  // The record's 16 bits hold at most 32767; the list shows the whole count.
  EXPECT_EQ(ReadFile(host.dir / "IDX/TOPTEN.IND"),
            TopTenRecord("BIG      ZIP", 1, 1, 32767, 93, 1, 5) +
                TopTenRecord("MID      ZIP", 2, 2, 1234, 93, 1, 5));
  // After two blanks, each file takes a flag column, 12 for the name, 5 for the count and a blank.
  // The count is centred, with an odd blank on the right: 40000 fills its field, 1234 leaves one
  // blank after it, and a single digit has two on either side.
  EXPECT_EQ(SplitCrLf(ReadFile(host.dir / "OUT/SOLBRANE.TXT")),
            Expected({"   BIG.ZIP     40000  MID.ZIP     1234  "}, false));
}

// The exit code is the system's error number, and standard error names the output that failed.
TEST(Solbrane, FailedWritesStopWithTheErrorNumber) {
  {
    SCOPED_TRACE("file size limit");
    StandardHost host;
    // Built here because Host::Solbrane has no way to pass a limit. The clock is not fixed, as no
    // list is compared.
    RunOptions options;
    options.directory = host.dir.path;
    options.limitFileSize = 100;  // the seven records need 161 bytes
    RunResult r = quorin_test::Run(quorin_test::StagePath("bin/solbrane"),
                                   {"1/XFER.LOG/OUT\\/BBS/7/0/2"}, options);
    EXPECT_EQ(r.exitCode, 27) << r.out << r.err;  // EFBIG
    EXPECT_NE(r.err.find("TOPTEN.IND"), std::string::npos) << r.err;
  }
  {
    SCOPED_TRACE("missing output directory");
    StandardHost host;
    // IDX is fine, so the first TOPTEN.IND can be begun; it is the second, in field 3's directory,
    // that fails.
    RunResult r = host.Solbrane({"1/XFER.LOG/NOWHERE\\/BBS/7/0/2"});
    EXPECT_EQ(r.exitCode, 2) << r.out << r.err;  // ENOENT
    EXPECT_NE(r.err.find("NOWHERE\\TOPTEN.IND"), std::string::npos) << r.err;
  }
}

}  // namespace
