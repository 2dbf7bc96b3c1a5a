// PIRKELD run as installed, in a scratch host directory: the error log block
// by block, the console in plain mode and the offer to start LIST.COM.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "host_fixture.h"
#include "listing.h"
#include "pty_run.h"

namespace {

using quorin_test::CrLf;
using quorin_test::Exists;
using quorin_test::LastScreen;
using quorin_test::ReadFile;
using quorin_test::RunOptions;
using quorin_test::RunResult;
using quorin_test::ScratchDir;
using quorin_test::Snapshots;
using quorin_test::WriteFile;

// Header and ruler come from listing.h, so a correct listing here follows the constants there. The
// wrong-header case below is made from these two strings by adding or dropping one character.
const std::string kHeader(quorin::kListingHeaderLine);
const std::string kRuler(quorin::kListingRulerLine);
// The columns the checks look at, counted from 1: name in 1 to 8, space in 9, ZIP in 10 to 12,
// space in 13, size ending in 20, space in 21, date in 22 to 29 with dashes in 24 and 27, space in
// 30, two letters in 31 and 32, space in 33. Moving one character here shifts the columns and
// breaks the expected logs.
const std::string kArchive = "DIR      ZIP    4567 01-02-93 AB Sysop";
const std::string kEntry = "GAME     ZIP  123456 12-24-92 XY Some Caller";
// Nine leading spaces are the least a description line may have; eight are logged as a fault.
const std::string kDescription = "         A game of skill.";

// KARDUN.CFG of 145 lines with the values PIRKELD reads.
void WriteSettings(const ScratchDir& dir, const std::string& archiveLetter = "Z",
                   const std::string& listingName = "") {
  quorin_test::WriteSettingsFile(dir / "KARDUN.CFG", {{14, "7"},
                                                      {15, "1"},
                                                      {46, "6"},
                                                      {47, "7"},
                                                      {81, archiveLetter},
                                                      {111, "C:\\SWAP"},
                                                      {116, "4"},
                                                      {117, "14"},
                                                      {145, listingName}});
}

std::vector<std::string> Listing(const std::vector<std::string>& body) {
  std::vector<std::string> lines = {kHeader, kRuler};
  lines.insert(lines.end(), body.begin(), body.end());
  return lines;
}

// Runs the installed program to its end inside the scratch directory, with the answer to its
// question already waiting as input. The default "n" declines the viewer, so tests of the log
// alone need none.
RunResult RunPirkeld(const ScratchDir& dir, const std::string& input = "n",
                     const std::string& path = "") {
  RunOptions options;
  options.directory = dir.path;
  options.input = input;
  // An empty path means a directory that does not exist, which keeps a LIST.COM installed on the
  // test machine from being found.
  options.env["PATH"] = path.empty() ? dir / "nowhere" : path;
  return quorin_test::Run(quorin_test::StagePath("bin/pirkeld"), {}, options);
}

// The screen rows from the first one that starts with the text.
std::vector<std::string> RowsFrom(const std::vector<std::string>& screen, const std::string& text,
                                  size_t count) {
  // The rfind from position 0 is a prefix test. The end is clamped to the screen's height, and a
  // text that is not found gives an empty vector, so the caller's comparison fails instead of
  // reading past the rows.
  for (size_t i = 0; i < screen.size(); ++i) {
    if (screen[i].rfind(text, 0) == 0) {
      return std::vector<std::string>(screen.begin() + i,
                                      screen.begin() + std::min(screen.size(), i + count));
    }
  }
  return {};
}

// The newline after each row keeps a search from matching text that runs over from one row to the
// next.
std::string ScreenText(const std::vector<std::string>& screen) {
  std::string text;
  for (const std::string& row : screen) text += row + "\n";
  return text;
}

// A shell script standing in for the viewer; it notes its arguments.
std::string MakeViewer(const ScratchDir& dir, int exitCode) {
  std::string bin = dir / "bin";
  mkdir(bin.c_str(), 0755);
  std::string script = bin + "/LIST.COM";
  // The shell's printf repeats its format for each argument, so one argument DIR.ERR leaves
  // "DIR.ERR|" and a second would show as another field. The file name is relative and so lands in
  // the directory the viewer was started in. The exit comes last, so the arguments are noted even
  // when the viewer is to fail.
  WriteFile(script, "#!/bin/sh\nprintf '%s|' \"$@\" > viewer-args.txt\nexit " +
                        std::to_string(exitCode) + "\n");
  chmod(script.c_str(), 0755);
  return bin;
}

TEST(PirkeldErrorLog, BlockByBlock) {
  struct Row {
    const char* name;
    std::string settingsLetter;
    std::vector<std::string> listing;
    std::vector<std::string> log;  // "" when no log is left
  };
  // 9 spaces and 71 letters make 80 characters, one more than the 79 allowed, with a correct
  // indent, so length is the one fault.
  const std::string longDescription = "         " + std::string(71, 'x');
  // 80 letters without a space or dash: three alphabets of 26 and two letters more. The line
  // therefore fails each column check and the length check, eight blocks in all.
  const std::string allWrong =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZABCDEFGHIJKLMNOPQRSTUVWXYZABCDEFGHIJKLMNOPQRSTUVWXYZAB";
  // Blocks for one line come in the order of the checks: spaces in 9, 13, 21 and 30, dashes in 24
  // and 27, space in 33, then the length. Column 33 counts only when the line reaches it: "X" gets
  // six blocks and an entry of 32 characters gets none. A block ends with an empty line, except
  // the one for the missing archive entry, which closes the log.
  const Row rows[] = {
      {"clean listing", "Z", Listing({kEntry, kDescription, kArchive, kDescription}), {}},
      {"each fault kind",
       "Z",
       Listing({kArchive, "", "GAME    \tZIP  123456 12-24-92 XY", "        short indent",
                longDescription, "GAME     ZIP  123456 12/24-92 XY"}),
       {"WARNING!  Line #4 is BLANK!", "",                             //
        "WARNING!  Line #5 ...", "GAME    \tZIP  123456 12-24-92 XY",  //
        "... doesn't have a SPACE in column #9.", "",                  //
        "WARNING!  Line #6...", "        short indent",                //
        "... doesn't begin with 9 SPACES.", "",                        //
        "WARNING!  Line #7 ...", longDescription,                      //
        "... is longer than 79 characters.", "",                       //
        "WARNING!  Line #8 ...", "GAME     ZIP  123456 12/24-92 XY",   //
        "... doesn't have a DASH in column #24.", ""}},
      {"several faults in one line, in column order",
       "Z",
       Listing({kArchive, allWrong}),
       {"WARNING!  Line #4 ...", allWrong, "... doesn't have a SPACE in column #9.",  "",
        "WARNING!  Line #4 ...", allWrong, "... doesn't have a SPACE in column #13.", "",
        "WARNING!  Line #4 ...", allWrong, "... doesn't have a SPACE in column #21.", "",
        "WARNING!  Line #4 ...", allWrong, "... doesn't have a SPACE in column #30.", "",
        "WARNING!  Line #4 ...", allWrong, "... doesn't have a DASH in column #24.",  "",
        "WARNING!  Line #4 ...", allWrong, "... doesn't have a DASH in column #27.",  "",
        "WARNING!  Line #4 ...", allWrong, "... doesn't have a SPACE in column #33.", "",
        "WARNING!  Line #4 ...", allWrong, "... is longer than 79 characters.",       ""}},
      {"short entry line lacks the columns it does not reach",
       "Z",
       Listing({kArchive, "GAME     ZIP  123456 12"}),
       {"WARNING!  Line #4 ...", "GAME     ZIP  123456 12",
        "... doesn't have a SPACE in column #30.", "",  //
        "WARNING!  Line #4 ...", "GAME     ZIP  123456 12",
        "... doesn't have a DASH in column #24.", "",  //
        "WARNING!  Line #4 ...", "GAME     ZIP  123456 12",
        "... doesn't have a DASH in column #27.", ""}},
      {"entry of 32 characters is complete", "Z", Listing({kArchive.substr(0, 32)}), {}},
      {"date line is not checked, even for its length",
       "Z",
       Listing({"\x01           " + std::string(60, ' ') + "01-02-93ZZZZ", kArchive}),
       {}},
      {"printable third line is an entry",
       "Z",
       Listing({"X", kArchive}),
       {"WARNING!  Line #3 ...", "X", "... doesn't have a SPACE in column #9.",  "",
        "WARNING!  Line #3 ...", "X", "... doesn't have a SPACE in column #13.", "",
        "WARNING!  Line #3 ...", "X", "... doesn't have a SPACE in column #21.", "",
        "WARNING!  Line #3 ...", "X", "... doesn't have a SPACE in column #30.", "",
        "WARNING!  Line #3 ...", "X", "... doesn't have a DASH in column #24.",  "",
        "WARNING!  Line #3 ...", "X", "... doesn't have a DASH in column #27.",  ""}},
      {"empty third line", "Z", Listing({"", kArchive}), {"WARNING!  Line #3 is BLANK!", ""}},
      {"only the header lines",
       "Z",
       Listing({}),
       {"WARNING!  Your \"DIR      ZIP\" entry wasn't found."}},
      {"missing archive entry",
       "Z",
       Listing({kEntry, "DIR      LZH    4567 01-02-93 AB"}),
       {"WARNING!  Your \"DIR      ZIP\" entry wasn't found."}},
      {"LZH archive", "L", Listing({"DIR      LZH    4567 01-02-93 AB"}), {}},
      {"line 81 neither Z nor L",
       "z",
       Listing({kArchive}),
       {"WARNING!  Your \"DIR      \" entry wasn't found."}},
      {"wrong header and ruler lines",
       "Z",
       {kHeader + " ", kRuler.substr(1), kArchive},
       {"WARNING!  Line #1 isn't ...", kHeader + " ", "",  //
        "WARNING!  Line #2 isn't ...", kRuler.substr(1), ""}},
      {"empty listing",
       "Z",
       {},
       {"WARNING!  Line #1 isn't ...", "", "", "WARNING!  Line #2 isn't ...", "", "",
        "WARNING!  Your \"DIR      ZIP\" entry wasn't found."}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    ScratchDir dir;
    WriteSettings(dir, row.settingsLetter);
    WriteFile(dir / "DIR", row.listing.empty() ? "" : CrLf(row.listing));
    RunResult result = RunPirkeld(dir);
    // Faults in the listing are a result and not a failure, so the exit code is 0 with or without
    // a log.
    EXPECT_EQ(result.exitCode, 0) << result.err;
    if (row.log.empty()) {
      EXPECT_FALSE(Exists(dir / "DIR.ERR"));
    } else {
      EXPECT_EQ(ReadFile(dir / "DIR.ERR"), CrLf(row.log));
    }
  }
}

TEST(PirkeldErrorLog, ListingNameFromSettings) {
  ScratchDir dir;
  WriteSettings(dir, "Z", "FILESLONGER");  // kept to 8 characters
  // "FILESLONGER" is cut to "FILESLON", which names the listing, the log and the archive entry
  // looked for. The first line has an X in column 9 and is logged for it; the second is the proper
  // archive entry, so no block about a missing one follows.
  WriteFile(
      dir / "FILESLON",
      CrLf(Listing({"FILESLONXZIP   12345 01-02-93 AB", "FILESLON ZIP   12345 01-02-93 AB"})));
  RunResult result = RunPirkeld(dir);
  EXPECT_EQ(result.exitCode, 0) << result.err;
  EXPECT_EQ(ReadFile(dir / "FILESLON.ERR"),
            CrLf({"WARNING!  Line #3 ...", "FILESLONXZIP   12345 01-02-93 AB",
                  "... doesn't have a SPACE in column #9.", ""}));
}

TEST(PirkeldErrorLog, AnyBytesGiveWarnings) {
  ScratchDir dir;
  WriteSettings(dir);
  std::string body;
  for (int c = 0; c < 256; ++c) {
    if (c == 26 || c == '\r') continue;  // 26 ends the file, CR ends a line
    body.append(1 + c % 300, static_cast<char>(c));
    body += "\r\n";
  }
  WriteFile(dir / "DIR", CrLf({kHeader, kRuler}) + body + std::string(1000, '\xFF'));
  RunResult result = RunPirkeld(dir);
  EXPECT_EQ(result.exitCode, 0) << result.err;
  std::string log = ReadFile(dir / "DIR.ERR");
  EXPECT_EQ(log.find("Line #3 "), std::string::npos);  // NUL makes line 3 the date line
  EXPECT_NE(log.find("WARNING!  Line #4...\r\n\x01\x01\r\n"), std::string::npos);
  EXPECT_NE(log.find("WARNING!  Line #257 ..."), std::string::npos);  // the last line
  EXPECT_NE(ScreenText(LastScreen(result.out)).find("257 lines were tested."), std::string::npos);
}

TEST(PirkeldConsole, CleanRun) {
  ScratchDir dir;
  WriteSettings(dir);
  WriteFile(dir / "DIR", CrLf(Listing({kArchive, kDescription})));
  RunResult result = RunPirkeld(dir);
  ASSERT_EQ(result.exitCode, 0) << result.err;
  std::vector<std::string> screen = LastScreen(result.out);
  EXPECT_NE(screen[0].find("PIRKELD"), std::string::npos) << screen[0];
  std::string bar;
  // The bar fills columns 10 to 80, right after the 9 characters of "Scanning ". That is 71
  // blocks, each of three bytes in UTF-8.
  for (int i = 10; i <= 80; ++i) bar += "\u2588";
  EXPECT_EQ(screen[6], "Scanning " + bar);
  EXPECT_EQ(RowsFrom(screen, "4 lines", 3),
            (std::vector<std::string>{"4 lines were tested.", "", "No errors were found."}));
  EXPECT_FALSE(Exists(dir / "DIR.ERR"));
  // The run waits for no key.
  EXPECT_EQ(Snapshots(result.out).size(), 1u);
}

TEST(PirkeldConsole, QuestionAndAnswerNo) {
  ScratchDir dir;
  WriteSettings(dir);
  WriteFile(dir / "DIR", CrLf(Listing({kArchive, ""})));
  // A working viewer is on PATH, so a missing viewer-args.txt shows that the answer kept it from
  // starting, not that it could not be found.
  std::string bin = MakeViewer(dir, 0);
  RunResult result = RunPirkeld(dir, "n", bin);
  ASSERT_EQ(result.exitCode, 0) << result.err;
  auto snapshots = Snapshots(result.out);
  ASSERT_EQ(snapshots.size(), 2u);  // the question, then the end
  EXPECT_EQ(RowsFrom(snapshots[0], "4 lines", 4),
            (std::vector<std::string>{
                "4 lines were tested.", "",
                "Errors were found and have been logged in a text file called DIR.ERR.",
                "Would you like to LIST it (Y/n)?"}));
  EXPECT_FALSE(Exists(dir / "viewer-args.txt"));
  EXPECT_EQ(ReadFile(dir / "DIR.ERR"), CrLf({"WARNING!  Line #4 is BLANK!", ""}));
}

TEST(PirkeldViewer, StartedWithTheErrorLog) {
  // An unrelated key and Enter start the viewer just as y does; the answer that declines is "n",
  // tested above.
  const char* answers[] = {"y", "Y", "x", ""};  // "" reads as Enter
  for (const char* answer : answers) {
    SCOPED_TRACE(std::string("answer '") + answer + "'");
    ScratchDir dir;
    WriteSettings(dir);
    // The listing lacks its archive entry, which is enough of a fault to have a log written and
    // the question asked.
    WriteFile(dir / "DIR", CrLf(Listing({kEntry})));
    std::string bin = MakeViewer(dir, 0);
    RunResult result = RunPirkeld(dir, answer, bin + ":/usr/bin:/bin");
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(ReadFile(dir / "viewer-args.txt"), "DIR.ERR|");
    EXPECT_TRUE(Exists(dir / "DIR.ERR"));
  }
}

TEST(PirkeldViewer, FoundInTheCurrentDirectoryFirst) {
  ScratchDir dir;
  WriteSettings(dir);
  WriteFile(dir / "DIR", CrLf(Listing({kEntry})));
  // Exit code 3 makes the viewer on PATH a trap: if it were started in place of the one in the
  // current directory, the run would end with 1.
  std::string onPath = MakeViewer(dir, 3);  // would fail the run
  WriteFile(dir / "LIST.COM", "#!/bin/sh\nprintf 'here %s|' \"$@\" > viewer-args.txt\n");
  chmod((dir / "LIST.COM").c_str(), 0755);
  RunResult result = RunPirkeld(dir, "y", onPath + ":/usr/bin:/bin");
  EXPECT_EQ(result.exitCode, 0) << result.err;
  EXPECT_EQ(ReadFile(dir / "viewer-args.txt"), "here DIR.ERR|");
}

TEST(PirkeldViewer, TheStandInShowsTheLog) {
  ScratchDir dir;
  WriteSettings(dir);
  // The line begins with a tab, so it is tested as a description and not as an entry. Byte B0 is a
  // shade character in code page 437 and must come out as U+2591.
  WriteFile(dir / "DIR", CrLf(Listing({kArchive, "\t\xB0 no indent"})));
  RunResult result = RunPirkeld(dir, "y", quorin_test::StagePath("libexec/quorin"));
  EXPECT_EQ(result.exitCode, 0) << result.err;
  // Without a terminal LIST.COM writes the log to its standard output, in
  // UTF-8; PIRKELD hands it standard error then, as its own output carries
  // the screen.
  EXPECT_NE(result.err.find("WARNING!  Line #4...\n\t\u2591 no indent\n"
                            "... doesn't begin with 9 SPACES.\n"),
            std::string::npos)
      << result.err;
}

TEST(PirkeldViewer, NotFound) {
  ScratchDir dir;
  WriteSettings(dir);
  WriteFile(dir / "DIR", CrLf(Listing({kEntry})));
  // The directory "empty" is not created. A viewer that cannot be found is reported on the screen,
  // but the run still ends with 0 and keeps the log.
  RunResult result = RunPirkeld(dir, "y", dir / "empty");
  EXPECT_EQ(result.exitCode, 0) << result.err;
  std::vector<std::string> screen = LastScreen(result.out);
  EXPECT_EQ(RowsFrom(screen, "Would you", 3),
            (std::vector<std::string>{"Would you like to LIST it (Y/n)?", "",
                                      "I can't find LIST.COM in your PATH!"}));
  EXPECT_TRUE(Exists(dir / "DIR.ERR"));
}

TEST(PirkeldViewer, FailingViewerStopsTheRun) {
  ScratchDir dir;
  WriteSettings(dir);
  WriteFile(dir / "DIR", CrLf(Listing({kEntry})));
  std::string bin = MakeViewer(dir, 3);
  RunResult result = RunPirkeld(dir, "y", bin + ":/usr/bin:/bin");
  // The viewer's own code 3 is not passed on; a failed viewer ends the run with 1.
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_EQ(ReadFile(dir / "viewer-args.txt"), "DIR.ERR|");
  // The message follows the question on its line and wraps at column 80.
  std::string rows;
  // The rows are joined without newlines because the path of the scratch directory can push the
  // message over the row's end, where a search in separate rows would miss it.
  for (const std::string& row : LastScreen(result.out)) rows += row;
  EXPECT_NE(rows.find("(Y/n)? Error 0 while spawning " + bin + "/LIST.COM!"), std::string::npos)
      << ScreenText(LastScreen(result.out));
  EXPECT_TRUE(Exists(dir / "DIR.ERR"));
}

// On a terminal a key waiting before the scan stops it at once; the same key
// then answers the question.
TEST(PirkeldTerminal, KeyStopsTheScanAndAnswers) {
  ScratchDir dir;
  WriteSettings(dir);
  WriteFile(dir / "DIR", CrLf(Listing({"", kEntry, kArchive})));
  std::string bin = MakeViewer(dir, 0);
  quorin_test::PtyRun pty;
  pty.Exec(quorin_test::StagePath("bin/pirkeld"), {}, dir.path, {{"PATH", bin}});
  ASSERT_GE(pty.pid, 0);
  ASSERT_EQ(write(pty.master, "n", 1), 1);
  // A run that missed the key would wait at the question: give up then.
  bool timedOut = !pty.ReadToEnd(20000);
  const std::string& output = pty.screen;
  // The wait comes before the first ASSERT on the outcome, because a failed ASSERT leaves the test
  // at once.
  int status = pty.Wait();
  ASSERT_FALSE(timedOut) << output;
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_NE(output.find("2 lines were tested."), std::string::npos);
  EXPECT_EQ(ReadFile(dir / "DIR.ERR"),
            CrLf({"WARNING!  Your \"DIR      ZIP\" entry wasn't found."}));
  EXPECT_FALSE(Exists(dir / "viewer-args.txt"));
}

TEST(PirkeldFiles, MissingFiles) {
  {
    ScratchDir dir;
    RunResult result = RunPirkeld(dir);
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(LastScreen(result.out)[11], "File KARDUN.CFG wasn't found!  PIRKELD terminated.");
  }
  {
    ScratchDir dir;
    WriteSettings(dir);
    // The run must find the listing missing before it touches the log, so the old log has to
    // survive byte for byte.
    WriteFile(dir / "DIR.ERR", "old log\r\n");
    RunResult result = RunPirkeld(dir);
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(LastScreen(result.out)[11], "File DIR wasn't found!  PIRKELD terminated.");
    EXPECT_EQ(ReadFile(dir / "DIR.ERR"), "old log\r\n");
  }
}

TEST(PirkeldFiles, OldErrorLogReplaced) {
  ScratchDir dir;
  WriteSettings(dir);
  WriteFile(dir / "DIR.ERR", "old log\r\n");
  // A listing without faults must also clear away the log of an earlier run, or its old warnings
  // would seem to belong to this one.
  WriteFile(dir / "DIR", CrLf(Listing({kArchive})));
  RunResult result = RunPirkeld(dir);
  EXPECT_EQ(result.exitCode, 0) << result.err;
  EXPECT_FALSE(Exists(dir / "DIR.ERR"));
}

// The viewer may show the old log while the run writes the new one: a
// reader that opened it before the run reads it whole, and the new log
// takes its place with its mode.
TEST(PirkeldFiles, AReaderOfTheOldErrorLogReadsItWhole) {
  ScratchDir dir;
  WriteSettings(dir);
  WriteFile(dir / "DIR.ERR", "old log\r\n");
  // Mode 0640 differs from the 0644 a new file usually gets, so the check at the end shows that
  // the mode was carried over from the old log.
  ASSERT_EQ(chmod((dir / "DIR.ERR").c_str(), 0640), 0);
  WriteFile(dir / "DIR", CrLf(Listing({kArchive, ""})));
  // An open descriptor stays with the old file when another is renamed over its name. If the run
  // truncated and rewrote the log in place, the read below would no longer get the old text.
  int reader = open((dir / "DIR.ERR").c_str(), O_RDONLY);
  ASSERT_GE(reader, 0);
  RunResult result = RunPirkeld(dir);
  EXPECT_EQ(result.exitCode, 0) << result.err;
  char bytes[64];
  ssize_t got = read(reader, bytes, sizeof bytes);
  close(reader);
  // A failed read returns -1, which must not become a huge string length; it counts as no bytes
  // and fails the comparison.
  EXPECT_EQ(std::string(bytes, got > 0 ? static_cast<size_t>(got) : 0), "old log\r\n");
  EXPECT_NE(ReadFile(dir / "DIR.ERR").find(" is BLANK!"), std::string::npos);
  struct stat status;
  ASSERT_EQ(stat((dir / "DIR.ERR").c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 0777, 0640u);
  EXPECT_FALSE(Exists(dir / "DIR.ERR.$$$"));
}

// A listing with faults on every line takes about as long as a clean one.
TEST(PirkeldSpeed, FaultyLinesCostLittleMore) {
  const int kLines = 100000;
  // Returns the seconds of one run and hands back the log's size through logSize. The clock starts
  // after the listing is written, so building the big file is not measured.
  auto timeRun = [&](const std::string& line, uint64_t& logSize) {
    ScratchDir dir;
    WriteSettings(dir);
    std::string listing = CrLf(Listing({kArchive}));
    listing.reserve(listing.size() + kLines * (line.size() + 2));
    for (int i = 0; i < kLines; ++i) listing += line + "\r\n";
    WriteFile(dir / "DIR", listing);
    auto start = std::chrono::steady_clock::now();
    RunResult result = RunPirkeld(dir);
    double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_EQ(result.exitCode, 0) << result.err;
    // 100,003 is the 100,000 repeated lines and the header, ruler and archive entry before them.
    // The count proves that the scan went through to the end.
    EXPECT_NE(ScreenText(LastScreen(result.out)).find("100,003 lines were tested."),
              std::string::npos);
    logSize = ReadFile(dir / "DIR.ERR").size();
    return seconds;
  };
  uint64_t cleanLog = 0, faultyLog = 0;
  double clean = timeRun(kEntry, cleanLog);
  // 20 characters with "P" in column 9 and "3" in column 13, ending before 21, 24, 27 and 30: six
  // faults. Column 33 is not reached and adds none.
  double faulty = timeRun("ENTRY.ZIP 123 1/1/93", faultyLog);
  EXPECT_EQ(cleanLog, 0u);
  // 40 bytes a block is a low floor, 24,000,000 in total; a block with its three lines of text and
  // the empty one takes over 80. It makes sure the slow case really wrote its log.
  EXPECT_GT(faultyLog, 100000u * 6 * 40);  // six blocks a line
  std::printf("clean %.2f s, faulty %.2f s\n", clean, faulty);
  // The factor allows for the far larger output, and the fixed 5 seconds keep a very short clean
  // run from making the limit too tight: 0.1 s clean allows 7 s.
  EXPECT_LT(faulty, clean * 20 + 5.0);
}

}  // namespace
