// KELDROVA run as installed, in a scratch host directory: the report file
// page by page, STATGRAF.DAT, KV_UNK.LST, the screens of plain mode and the
// exit codes.
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <string>
#include <vector>

#include "caller_lines_for_test.h"
#include "host_fixture.h"

namespace {

using namespace quorin_test;
using namespace quorin_test_lines;

// KARDUN.CFG with the colours at 14, 15, 116, 117 and the log directory at 28.
std::string Settings(const std::string& logDirectory = "") {
  // The number is the line of KARDUN.CFG that a value stands on, counted from 1. The program finds
  // a setting by that position, so a number changed here moves the setting.
  const std::pair<int, std::string> values[] = {
      {14, "7"}, {15, "1"}, {28, logDirectory}, {116, "4"}, {117, "15"}};
  std::string text;
  // The lines not named above come out empty but still end in CR LF, so the ones after them keep
  // their numbers.
  for (int line = 1; line <= 130; ++line) {
    for (const auto& [number, value] : values) {
      if (number == line) text += value;
    }
    text += "\r\n";
  }
  return text;
}

// One scratch directory with the settings and a log in it, ready for KELDROVA to run there. The
// directory belongs to the Host, so each test that makes one starts without a report, graph file
// or unknown list, and files from one run are still there for the next run on the same Host.
struct Host {
  ScratchDir dir;
  explicit Host(const std::vector<std::string>& callers, const std::string& logDirectory = "") {
    WriteFile(dir / "KARDUN.CFG", Settings(logDirectory));
    // Only one level is made, and it has to exist before the log is written into it. The name is
    // put straight before "CALLERS" below, so logDirectory must end in a slash, as in "logs/".
    if (!logDirectory.empty()) std::filesystem::create_directory(dir / logDirectory);
    WriteFile(dir / (logDirectory + "CALLERS"), CrLf(callers));
  }
  // Runs the program with the scratch directory as its working directory; input is what it reads
  // as key presses. A test that compares the whole line in STATGRAF.DAT must pass fakeTime,
  // because the line starts with the date of the run.
  RunResult Keldrova(const std::vector<std::string>& args, const std::string& input = "",
                     const std::string& fakeTime = "") const {
    RunOptions options;
    options.directory = dir.path;
    options.input = input;
    options.fakeTime = fakeTime;
    return Run(StagePath("bin/keldrova"), args, options);
  }
};

// The text with each {column, field} written over it, padded with blanks.
std::string Row(std::string text, std::initializer_list<std::pair<int, std::string>> fields) {
  // Columns count from 1: a field at 26 starts at index 25 of the string. Each field is laid over
  // the result of the one before, so their order matters only where they overlap.
  for (const auto& [column, field] : fields) text = At(text, column, field);
  return text;
}

// A log of two calls on Monday 21 December 1992 that covers 10000 seconds
// (from the older call's logoff at 00:16:40 to the newer logon at 03:03:20)
// with 2346 seconds of calls: a utilisation of 0.2346.
std::vector<std::string> TwoCallLog() {
  // The log runs from the newest call to the oldest, with each call's own lines in order of time.
  // Anna's call lasts from 03:03:20 to 03:25:46, 1346 seconds, and Bob's from 00:00:00 to
  // 00:16:40, 1000 seconds. Many figures in the tests below rest on these times and on the 15
  // lines, so a line added or changed here changes them too.
  return {
      "ANNA SMITH 12-21-92 @ 03:03:20 14400,N ANSI here",
      Event(0xE1, " New caller"),
      Event(0xDE, "  FOO.ZIP Downloading Z"),
      Event(0xDE, "  BAR.ZIP Downloading Z"),
      Event(0xDE, "  BAZ.ZIP Downloading X"),
      Event(0xE2, " QMU messages: 3"),
      Event(0xE4, " Logoff @ 03:25:46 Messaging: 10"),
      "BOB JONES 12-21-92 @ 00:00:00   300",
      Event(0xF7, "  300 rejected"),
      Event(0xF7, "  300 rejected"),
      Event(0xF7, "  300 rejected"),
      Event(0xE8, " Read bull   5 "),
      Event(0xE7, " Opened DOOR     #12"),
      Event(0x9D, " a remark"),
      Event(0xDD, " Carrier lost @ 00:16:40"),
  };
}

// The 24 lines from index first on. There is no range check, so a test must assert the number of
// lines before it calls this.
std::vector<std::string> Page(const std::vector<std::string>& lines, size_t first) {
  return std::vector<std::string>(lines.begin() + static_cast<long>(first),
                                  lines.begin() + static_cast<long>(first + 24));
}

// Checks the first page row by row against figures worked out by hand from TwoCallLog. Percentages
// in the left half are shares of the 5 callers, so 1 is 20.0% and 2 are 40.0%; those of the
// protocols on the right are shares of the 3 downloads.
TEST(KeldrovaFile, SummaryPageFigures) {
  Host host(TwoCallLog());
  RunResult run = host.Keldrova({"report.txt"});
  ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
  auto lines = SplitCrLf(ReadFile(host.dir / "REPORT.TXT"));
  // Five pages of 24 lines, and two heading lines that the file has before the hour table. The
  // pages therefore start at 0, 26, 50, 74 and 98. ASSERT rather than EXPECT, because the indexing
  // below would run past the end of a shorter report.
  ASSERT_EQ(lines.size(), 5u * 24 + 2);
  auto page = Page(lines, 0);
  const std::string blank;
  EXPECT_EQ(page[0], "    Quorin's Analysis of Callers File:  Summary for 12-21-92 to 12-21-92");
  EXPECT_EQ(page[1], "");
  EXPECT_EQ(page[2],
            Row("    Total callers", {{26, "   5"}, {42, "Unknown Entries"}, {65, "   0"}}));
  EXPECT_EQ(page[3], Row("    -   300 BPS", {{17, "Rejected"},
                                             {26, "   2"},
                                             {32, "  40.0%"},
                                             {42, "Illegal Attempts"},
                                             {65, "   0"}}));
  EXPECT_EQ(
      page[4],
      Row("    -  1200 BPS",
          {{26, "   0"}, {32, "   0.0%"}, {42, "Input Timeouts"}, {65, "   0"}, {71, "   0.0%"}}));
  EXPECT_EQ(page[6], Row("    -  4800-7200 BPS",
                         {{26, "   0"}, {32, "   0.0%"}, {42, "Downloads"}, {65, "   3"}}));
  EXPECT_EQ(
      page[7],
      Row("    -  9600 BPS",
          {{26, "   0"}, {32, "   0.0%"}, {42, "- 1K Xmodem"}, {65, "   0"}, {71, "   0.0%"}}));
  EXPECT_EQ(page[9], Row("    - 14400 BPS+", {{26, "   1"},
                                              {32, "  20.0%"},
                                              {42, "- Batch (True) Ymodem"},
                                              {65, "   0"},
                                              {71, "   0.0%"}}));
  EXPECT_EQ(page[10],
            Row("    - ANSI",
                {{26, "   1"}, {32, "  20.0%"}, {42, "- CRC"}, {65, "   0"}, {71, "   0.0%"}}));
  EXPECT_EQ(page[12],
            Row("    - New Callers",
                {{26, "   1"}, {32, "  20.0%"}, {42, "- HS/Link"}, {65, "   0"}, {71, "   0.0%"}}));
  // 5 callers in 10000 seconds: 302.4 a week, 43.2 a day.
  EXPECT_EQ(page[13], Row("    Avg. Callers/Week",
                          {{25, "302.4"}, {42, "- Jmodem"}, {65, "   0"}, {71, "   0.0%"}}));
  EXPECT_EQ(page[14], Row("    Avg. Callers/Day",
                          {{25, " 43.2"}, {42, "- Kermit"}, {65, "   0"}, {71, "   0.0%"}}));
  // 2346 seconds over 5 callers: 7.82 minutes; 10 minutes of messaging.
  EXPECT_EQ(page[15],
            Row("    Avg. Call Length",
                {{26, " 7.8"}, {32, "minutes"}, {42, "- MPT"}, {65, "   0"}, {71, "   0.0%"}}));
  // 10 minutes over 5 callers are 2.0, and the percentage is the share of the average call: 2.0 of
  // 7.82 minutes is 25.6%.
  EXPECT_EQ(page[16],
            Row("    Avg. Messaging Time",
                {{26, " 2.0"}, {32, "  25.6%"}, {42, "- Xmodem"}, {65, "   1"}, {71, "  33.3%"}}));
  EXPECT_EQ(page[17], Row("    Messages Left",
                          {{26, "   3"}, {42, "- Ymodem"}, {65, "   0"}, {71, "   0.0%"}}));
  // One caller left messages, however many they were: the 3 messages are counted in the row above.
  EXPECT_EQ(page[18],
            Row("    Messagers",
                {{26, "   1"}, {32, "  20.0%"}, {42, "- Zmodem"}, {65, "   2"}, {71, "  66.7%"}}));
  EXPECT_EQ(page[19], Row("    DOORs Opened", {{26, "   1"}, {32, "  20.0%"}}));
  // 3 downloads over 5 callers are 0.6.
  EXPECT_EQ(page[20],
            Row("    Carrier Losses",
                {{26, "   1"}, {32, "  20.0%"}, {42, "Avg. Downloads/Call"}, {66, "  0.6"}}));
  EXPECT_EQ(page[21],
            Row("    Beeps", {{26, "   0"}, {42, "Missing Download Files"}, {65, "   0"}}));
  // 2346 of 10000 seconds are 23.46%, rounded to 23.5%.
  EXPECT_EQ(page[22], Row("    Errors", {{26, "   0"}, {42, "BBS Utilization"}, {65, "  23.5%"}}));
  EXPECT_EQ(page[23], blank);
}

TEST(KeldrovaFile, HourDayBulletinAndDoorPages) {
  Host host(TwoCallLog());
  ASSERT_EQ(host.Keldrova({"report.txt"}).exitCode, 0);
  auto lines = SplitCrLf(ReadFile(host.dir / "REPORT.TXT"));
  ASSERT_EQ(lines.size(), 5u * 24 + 2);
  // The report file holds a bar as one raw byte for each step, so these strings are compared byte
  // for byte.
  auto bars = [](int n) {
    std::string text;
    for (int i = 0; i < n; ++i) text += '\xDC';
    return text;
  };
  // The hour table: its file heading, then hour 0 with 1000 of 416.7 seconds
  // (a share of 2.4) and hour 3 with 1346 (3.2304, the scale).
  EXPECT_EQ(lines[24], "");
  EXPECT_EQ(lines[25], "Hour     % Utilization");
  auto hours = Page(lines, 26);
  // The figure is one above the whole percentage: 1000 of 416.7 seconds is 240%, shown as 241%,
  // and an hour without calls shows 1% and no bar. The busiest hour gets 68 steps, and the others
  // their share of that: 2.4 / 3.2304 * 68 is 50.5, cut to 50.
  EXPECT_EQ(hours[0], "00-01:241% " + bars(50));
  EXPECT_EQ(hours[1], "01-02:  1%");
  EXPECT_EQ(hours[3], "03-04:324% " + bars(68));
  EXPECT_EQ(hours[23], "23-24:  1%");
  // The day table: Monday holds all 2346 seconds of 1428.6.
  auto days = Page(lines, 50);
  EXPECT_EQ(days[0], "");
  EXPECT_EQ(days[1], "System Utilization by Day");
  EXPECT_EQ(days[3], "Day    % Utilization");
  EXPECT_EQ(days[4], "Sun:  1%");
  // 10000 seconds over seven days are 1428.6 each, and 2346 of them are 164%, again shown one
  // higher. The longest bar here is 70 steps, not the 68 of the hour table.
  EXPECT_EQ(days[5], "Mon:165% " + bars(70));
  EXPECT_EQ(days[10], "Sat:  1%");
  EXPECT_EQ(days[11], "");
  auto bulletins = Page(lines, 74);
  EXPECT_EQ(bulletins[2], "1 Bulletins were read.");
  // The number of the bulletin, then how often it was read. The door list below has the same form.
  EXPECT_EQ(bulletins[4], "5  =  1");
  EXPECT_EQ(bulletins[5], "");
  auto doors = Page(lines, 98);
  EXPECT_EQ(doors[2], "1 DOORs were opened.");
  EXPECT_EQ(doors[4], "12 =  1");
  EXPECT_EQ(doors[23], "");
}

TEST(KeldrovaFile, GraphLineAndUnknownList) {
  std::vector<std::string> log = TwoCallLog();
  log.push_back(Event('?', " strange"));
  log.push_back("NOBODY WITHOUT STAMP");
  // The length is given because the text holds a zero byte, at which a plain literal would end.
  // The line must come out in KV_UNK.LST with that byte kept.
  log.push_back(std::string("  \x01\xFF\x00 binary", 12));
  Host host(log);
  RunResult run = host.Keldrova({"report.txt"}, "", "1992-12-21 10:00:00");
  ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
  // The utilisation is written in tenths of a percent: 0.2346 becomes 235. The three odd lines
  // added to the log leave it as it was.
  EXPECT_EQ(ReadFile(host.dir / "STATGRAF.DAT"), "12-21-1992, 235\r\n");
  // The logon without a stamp isn't in this list, though the summary counts it as unknown.
  const std::string unknown =
      CrLf({Event('?', " strange"), std::string("  \x01\xFF\x00 binary", 12)});
  EXPECT_EQ(ReadFile(host.dir / "KV_UNK.LST"), unknown);
  // A second run appends to both files.
  ASSERT_EQ(host.Keldrova({"report.txt"}, "", "1992-12-22 10:00:00").exitCode, 0);
  EXPECT_EQ(ReadFile(host.dir / "STATGRAF.DAT"), "12-21-1992, 235\r\n12-22-1992, 235\r\n");
  EXPECT_EQ(ReadFile(host.dir / "KV_UNK.LST"), unknown + unknown);
  // The summary counts the unknown line and the logon without a stamp.
  auto lines = SplitCrLf(ReadFile(host.dir / "REPORT.TXT"));
  ASSERT_GE(lines.size(), 3u);
  // Three unknown entries: the two lines listed in KV_UNK.LST and the logon without a stamp. That
  // logon also raises the callers from 5 to 6.
  EXPECT_EQ(lines[2].substr(64), "   3");
  EXPECT_EQ(lines[2].substr(25, 4), "   6");
}

TEST(KeldrovaFile, LogDirectoryFromTheSettings) {
  Host host(TwoCallLog(), "logs/");
  ASSERT_EQ(host.Keldrova({"report.txt"}, "", "1992-12-21 10:00:00").exitCode, 0);
  EXPECT_EQ(ReadFile(host.dir / "logs/STATGRAF.DAT"), "12-21-1992, 235\r\n");
  // The graph file goes beside the log, not into the directory the program runs in.
  EXPECT_FALSE(Exists(host.dir / "STATGRAF.DAT"));
}

TEST(KeldrovaFile, OnlyTheLastComponentIsUpperCased) {
  Host host(TwoCallLog());
  std::filesystem::create_directory(host.dir / "out");
  // The directory "out" keeps its small letters while the file becomes REPORT.TXT. On a file
  // system that tells case apart, upper-casing the whole path would miss the directory.
  ASSERT_EQ(host.Keldrova({"out/report.txt"}).exitCode, 0);
  EXPECT_EQ(SplitCrLf(ReadFile(host.dir / "out/REPORT.TXT")).size(), 5u * 24 + 2);
}

TEST(KeldrovaFile, EmptyLogShowsOneCaller) {
  Host host({});
  // Written over what the constructor left, so that the log is exactly zero bytes long.
  WriteFile(host.dir / "CALLERS", "");
  RunResult run = host.Keldrova({"r"}, "", "1992-12-21 10:00:00");
  ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
  auto lines = SplitCrLf(ReadFile(host.dir / "R"));
  ASSERT_EQ(lines.size(), 5u * 24 + 2);
  EXPECT_EQ(lines[2].substr(0, 29), "    Total callers           1");
  // The log covers 0 seconds, so there is nothing to divide the callers by; the average has to
  // come out as 0.0.
  EXPECT_EQ(lines[13].substr(24, 5), "  0.0");
  EXPECT_EQ(lines[22].substr(64), "   0.0%");
  EXPECT_EQ(lines[24 + 2 + 0], "00-01:  1%");
  EXPECT_EQ(lines[74 + 2], "No Bulletins were read.");
  EXPECT_EQ(lines[98 + 2], "No DOORs were opened.");
  // A graph line is appended even when there was nothing to measure.
  EXPECT_EQ(ReadFile(host.dir / "STATGRAF.DAT"), "12-21-1992, 0\r\n");
  auto screen = LastScreen(run.out);
  EXPECT_EQ(screen[11], "This KELDROVA report covers 0 seconds, 0.0 days or 0.0 weeks.");
  EXPECT_EQ(screen[13], "Your CALLERS file contains 0 lines.");
}

TEST(KeldrovaFile, ListsRunDownColumnsAndDoorsGoOnToAFurtherPage) {
  std::vector<std::string> log = {"ANNA 12-21-92 @ 10:00:00 2400"};
  for (int bulletin = 1; bulletin <= 40; ++bulletin) {
    std::string number = std::to_string(bulletin);
    log.push_back(At(Event(0xE8, " Read bulletin"), 17, number));
  }
  // Bulletin 7 is read three more times, which makes 43 reads of 40 different bulletins and the
  // count of 4 checked below.
  for (int i = 0; i < 3; ++i) log.push_back(At(Event(0xE8, " Read bulletin"), 17, "7"));
  for (int door = 1; door <= 130; ++door) {
    log.push_back(At(Event(0xE7, " Opened DOOR"), 21, std::to_string(door)));
  }
  Host host(log);
  ASSERT_EQ(host.Keldrova({"r"}).exitCode, 0);
  auto lines = SplitCrLf(ReadFile(host.dir / "R"));
  ASSERT_EQ(lines.size(), 6u * 24 + 2);
  auto bulletins = Page(lines, 74);
  EXPECT_EQ(bulletins[2], "43 Bulletins were read.");
  // A list fills rows 4 to 20, 17 entries, before it goes on in the next column, 11 characters to
  // the right. Bulletin 23 is the sixth entry of the second column, so it stands in row 9 beside 6
  // and 40.
  EXPECT_EQ(bulletins[4], Row("1  =  1", {{12, "18 =  1"}, {23, "35 =  1"}}));
  EXPECT_EQ(bulletins[9], Row("6  =  1", {{12, "23 =  1"}, {23, "40 =  1"}}));
  EXPECT_EQ(bulletins[10], Row("7  =  4", {{12, "24 =  1"}}));
  EXPECT_EQ(bulletins[20], Row("17 =  1", {{12, "34 =  1"}}));
  EXPECT_EQ(bulletins[21], "");
  auto doors = Page(lines, 98);
  EXPECT_EQ(doors[2], "130 DOORs were opened.");
  // Seven columns of 17 hold 119 doors, so door 120 is the first on the further page. A
  // three-digit number takes the place of the blank before the equals sign.
  EXPECT_EQ(doors[4], Row("1  =  1", {{12, "18 =  1"},
                                      {23, "35 =  1"},
                                      {34, "52 =  1"},
                                      {45, "69 =  1"},
                                      {56, "86 =  1"},
                                      {67, "103=  1"}}));
  EXPECT_EQ(doors[20], Row("17 =  1", {{12, "34 =  1"},
                                       {23, "51 =  1"},
                                       {34, "68 =  1"},
                                       {45, "85 =  1"},
                                       {56, "102=  1"},
                                       {67, "119=  1"}}));
  auto more = Page(lines, 122);
  // The heading repeats the total of 130, not the 11 doors on this page.
  EXPECT_EQ(more[2], "130 DOORs were opened.");
  EXPECT_EQ(more[4], "120=  1");
  EXPECT_EQ(more[14], "130=  1");
  EXPECT_EQ(more[15], "");
}

TEST(KeldrovaFile, BadBytesGiveAReport) {
  // Empty lines, lines too short to hold an event, and one far longer than any real line.
  std::string garbage = "\r\n\r\nX\r\n \r\n  \r\n" + std::string(600, '\xDE') + "\r\n";
  // 37 has no factor in common with 256, so i * 37 runs through all byte values. Byte 26 ends the
  // log, so it is replaced by 0 here and placed on purpose further down; otherwise most of the
  // garbage would never be read.
  for (int i = 0; i < 2000; ++i)
    garbage.push_back(static_cast<char>((i * 37) % 256 == 26 ? 0 : (i * 37) % 256));
  garbage += "\nno carriage return at all \x1A after the end\r\nJOHN 12-21-92 @ 10:00:00\r\n";
  Host host({});
  WriteFile(host.dir / "CALLERS", garbage);
  RunResult run = host.Keldrova({"r"});
  ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
  EXPECT_EQ(SplitCrLf(ReadFile(host.dir / "R")).size(), 5u * 24 + 2);
  auto screen = LastScreen(run.out);
  // The lines up to the byte 26; what follows it is not read.
  EXPECT_NE(screen[13].find("Your CALLERS file contains "), std::string::npos);
  // This run has no fixed time, so the ten characters of the date are skipped.
  EXPECT_EQ(ReadFile(host.dir / "STATGRAF.DAT").substr(10), ", 0\r\n");
}

// With no input at all the run still passes the five prompts and comes to an end, so there are
// five pages and the closing summary.
TEST(KeldrovaScreen, PagesWaitAtMoreAndEndWithTheSummary) {
  Host host(TwoCallLog());
  RunResult run = host.Keldrova({});
  ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
  auto screens = Snapshots(run.out);
  ASSERT_EQ(screens.size(), 6u);
  const std::string prompt = std::string(69, ' ') + " More \u25C4\u2500\u2518";
  for (size_t i = 0; i < 5; ++i) EXPECT_EQ(screens[i][24], prompt) << "page " << i + 1;
  EXPECT_EQ(screens[0][0],
            "    Quorin's Analysis of Callers File:  Summary for 12-21-92 to 12-21-92");
  // Hour 3 is in row 3 because the screen page starts with hour 0; the two heading lines before
  // the table are in the file only.
  EXPECT_EQ(screens[1][3].substr(0, 11), "03-04:324% ");
  auto last = screens[5];
  EXPECT_EQ(last[0], std::string(35, ' ') + "KELDROVA");
  // 10,000 seconds are 0.116 days and 0.017 weeks, each rounded to one decimal.
  EXPECT_EQ(last[11], "This KELDROVA report covers 10,000 seconds, 0.1 days or 0.0 weeks.");
  EXPECT_EQ(last[12], "");
  EXPECT_EQ(last[13], "Your CALLERS file contains 15 lines.");
  // The log has one line with the remark byte 0x9D, and 1 of 15 is 6.7%. The screen is compared as
  // text, so the byte appears here as the yen sign.
  EXPECT_EQ(last[15], "1 of these lines, 6.7%, are \"\u00A5\" remarks which may be deleted.");
  EXPECT_EQ(last[17],
            "You may run MOSSGARD.EXE to prune the CALLERS file of these unnecessary lines.");
  EXPECT_FALSE(Exists(host.dir / "R"));
}

TEST(KeldrovaScreen, EscapeEndsTheRunAfterTheGraphLine) {
  Host host(TwoCallLog());
  RunResult run = host.Keldrova({}, "\x1b", "1992-12-21 10:00:00");
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(Snapshots(run.out).size(), 2u);
  // The graph line is already written when the first page waits for a key, so leaving early
  // doesn't lose it.
  EXPECT_EQ(ReadFile(host.dir / "STATGRAF.DAT"), "12-21-1992, 235\r\n");
}

// The input is built with a length of 2, since a literal starting with a zero byte would otherwise
// be empty and the test would press no key.
TEST(KeldrovaScreen, AnExtendedKeyTurnsOnePage) {
  Host host(TwoCallLog());
  // 0 and the scan code 27 are one key press that turns the first page; the
  // scan code is no Esc, so the run goes on to the closing summary.
  RunResult run = host.Keldrova({}, std::string("\0\x1b", 2));
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(LastScreen(run.out)[11].substr(0, 27), "This KELDROVA report covers");
}

TEST(KeldrovaStops, MissingFilesAtRow12) {
  Host host(TwoCallLog());
  std::filesystem::remove(host.dir / "CALLERS");
  RunResult run = host.Keldrova({"report.txt"});
  EXPECT_EQ(run.exitCode, 1);
  // Index 11 is row 12 of the screen.
  EXPECT_EQ(LastScreen(run.out)[11], "File CALLERS wasn't found!  KELDROVA terminated.");
  // The stop leaves no empty report and no empty STATGRAF.DAT behind.
  EXPECT_FALSE(Exists(host.dir / "REPORT.TXT"));
  // The name with .$$$ added is checked as well, so that a report begun under it can't stay behind
  // unnoticed.
  EXPECT_FALSE(Exists(host.dir / "REPORT.TXT.$$$"));
  EXPECT_FALSE(Exists(host.dir / "STATGRAF.DAT"));

  // CALLERS is still missing at this point, so the message also shows that the settings are looked
  // for first. They have to be, because they name the directory of the log.
  std::filesystem::remove(host.dir / "KARDUN.CFG");
  run = host.Keldrova({});
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_EQ(LastScreen(run.out)[11], "File KARDUN.CFG wasn't found!  KELDROVA terminated.");
}

TEST(KeldrovaStops, OutputFileThatCannotBeCreated) {
  Host host(TwoCallLog());
  RunResult run = host.Keldrova({"nodir/report.txt"});
  EXPECT_EQ(run.exitCode, 1);
  auto screen = LastScreen(run.out);
  bool found = false;
  // The message isn't tied to a row, so the whole screen is searched. The directory is shown as
  // typed and only the file name in capitals.
  for (const std::string& row : screen)
    found |= row == "I can't open output file \"nodir/REPORT.TXT\"!";
  EXPECT_TRUE(found) << run.out;
  // The output file is tried before the graph line is appended, so a run that stops here records
  // nothing.
  EXPECT_FALSE(Exists(host.dir / "STATGRAF.DAT"));
}

TEST(KeldrovaStops, OutputFileThatIsOneOfTheRunsOwnFiles) {
  struct Row {
    const char* argument;
    const char* own;
  };
  // Each argument differs from the file's real name in case, and one also in its path, so
  // comparing the strings as typed would miss them. The graph file and the unknown list don't
  // exist yet in a fresh Host, and their names must be refused all the same.
  const Row rows[] = {
      {"callers", "CALLERS"},
      {"./Kardun.cfg", "KARDUN.CFG"},
      {"statgraf.dat", "STATGRAF.DAT"},
      {"kv_unk.lst", "KV_UNK.LST"},
  };
  for (const Row& row : rows) {
    Host host(TwoCallLog());
    const std::string callers = ReadFile(host.dir / "CALLERS");
    RunResult run = host.Keldrova({row.argument});
    EXPECT_EQ(run.exitCode, 1) << row.argument;
    std::string upper = row.argument;
    // The whole argument can be upper-cased here because "./" has no letters. The cast to unsigned
    // char is needed because toupper isn't defined for negative values.
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    const std::string message =
        "I can't use output file \"" + upper + "\"!  It is the same file as " + row.own + ".";
    bool found = false;
    for (const std::string& line : LastScreen(run.out)) found |= line == message;
    EXPECT_TRUE(found) << row.argument << "\n" << run.out;
    // The stop must come before anything is opened for writing: a report begun over CALLERS would
    // already have destroyed the log.
    EXPECT_EQ(ReadFile(host.dir / "CALLERS"), callers) << row.argument;
    EXPECT_FALSE(Exists(host.dir / "STATGRAF.DAT")) << row.argument;
    EXPECT_FALSE(Exists(host.dir / "KV_UNK.LST")) << row.argument;
  }
}

}  // namespace
