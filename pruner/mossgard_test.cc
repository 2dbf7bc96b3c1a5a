// MOSSGARD run in a scratch host directory, as a sysop's cron would run it.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "host_fixture.h"
#include "mossgard_host.h"

namespace {

using mossgard_test::Logon;
using mossgard_test::Settings;
using quorin_test::CrLf;
using quorin_test::ReadFile;
using quorin_test::Run;
using quorin_test::RunOptions;
using quorin_test::RunResult;
using quorin_test::ScratchDir;
using quorin_test::WriteFile;

RunResult Mossgard(const ScratchDir& dir, const std::vector<std::string>& args,
                   int limitFileSize = -1) {
  RunOptions options;
  options.directory = dir.path;
  options.limitFileSize = limitFileSize;
  return Run(quorin_test::StagePath("bin/mossgard"), args, options);
}

// The tests pick these lines by index, so adding or moving one changes what they expect. From
// 05-31 to 06-30 at noon is 30 days, 2,592,000 seconds, which is not more than a 30-day limit, so
// the call at index 4 stays. The call at index 6 is 2,592,001 seconds older than the newest and
// goes.
const std::vector<std::string> kLog =
    {
        Logon("06-30-92", "12:00:00"),  "  \xDE FILE.ZIP with Zmodem",
        "  \x9D a remark of the sysop", "  \xE4 Logoff @ 12:10:00",
        Logon("05-31-92", "12:00:00"),  // exactly 30 days before the newest call
        "  \xE4 Logoff @ 12:10:00",     Logon("05-31-92", "11:59:59"),  // a second older
        "  \x9D another remark",        "  \xE4 Logoff @ 12:20:00",
};

// The pair 30 and -5 shows that a last argument giving no window is not replaced by the usable one
// before it: the call a second too old stays.
TEST(Mossgard, WithoutWindowRemovesOnlyRemarks) {
  // A last argument of -5 is no window either (and no option).
  for (const std::vector<std::string>& args : {std::vector<std::string>{}, {"30", "-5"}}) {
    ScratchDir dir;
    WriteFile(dir / "KARDUN.CFG", Settings("", 0));
    WriteFile(dir / "CALLERS", CrLf(kLog));
    RunResult r = Mossgard(dir, args);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    std::vector<std::string> expected = kLog;
    // Index 7 is erased first, since erasing 2 would move the later lines down by one.
    expected.erase(expected.begin() + 7);
    expected.erase(expected.begin() + 2);
    EXPECT_EQ(ReadFile(dir / "CALLERS"), CrLf(expected));
    EXPECT_EQ(ReadFile(dir / "CALLERS.BAK"), CrLf(kLog));
  }
}

TEST(Mossgard, ScreenOfARun) {
  ScratchDir dir;
  WriteFile(dir / "KARDUN.CFG", Settings("", 0));
  WriteFile(dir / "CALLERS", CrLf(kLog));
  RunResult r = Mossgard(dir, {});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  auto screen = quorin_test::LastScreen(r.out);
  EXPECT_EQ(screen[0], std::string(34, ' ') + " MOSSGARD");  // label from column 35
  EXPECT_EQ(screen[2], "Backing CALLERS ... done.  Saved: 7  Purged: 2");
  EXPECT_EQ(screen[3], "");
  EXPECT_EQ(screen[4], "2 lines were deleted.");
  EXPECT_EQ(screen[5], "");
  // The time taken differs from run to run, so only the text around the number is compared.
  EXPECT_EQ(screen[6].rfind("MOSSGARD processed 9 lines in ", 0), 0u) << screen[6];
  EXPECT_EQ(screen[6].substr(screen[6].size() - 9), " seconds.");
}

TEST(Mossgard, WindowKeepsExactlyWDaysAndRemovesWholeOlderCalls) {
  ScratchDir dir;
  WriteFile(dir / "KARDUN.CFG", Settings("", 0));
  // This line is judged while newest and current are both still 0, so their difference is 0 and
  // the window keeps it. It also shifts the indexes: log[n + 1] is kLog[n].
  std::vector<std::string> log = {"  \xE4 a line before the first stamp"};
  log.insert(log.end(), kLog.begin(), kLog.end());
  WriteFile(dir / "CALLERS", CrLf(log));
  // Only the last parameter counts.
  RunResult r = Mossgard(dir, {"3", "30"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  // Gone are the remark log[3] and the whole call log[7] to log[9], four lines. Were 3 taken as
  // the window, the call at log[5], 30 days old, would go as well.
  EXPECT_EQ(ReadFile(dir / "CALLERS"), CrLf({log[0], log[1], log[2], log[4], log[5], log[6]}));
  EXPECT_EQ(quorin_test::LastScreen(r.out)[4], "4 lines were deleted.");
}

TEST(Mossgard, NodeLogsWithOneMissing) {
  ScratchDir dir;
  ASSERT_EQ(mkdir((dir / "OLD").c_str(), 0755), 0);
  // With two further nodes both CALLERS.1 and CALLERS.2 are tried; the absent one is reported on
  // the screen but neither ends the run nor changes its exit code.
  WriteFile(dir / "KARDUN.CFG", Settings("OLD\\", 2));
  WriteFile(dir / "CALLERS", CrLf({"  \x9D remark", "KEPT  05-31-92 @ 12:00:00"}));
  WriteFile(dir / "CALLERS.2", CrLf({"two"}));
  RunResult r = Mossgard(dir, {});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(ReadFile(dir / "OLD/CALLERS.BAK"),
            CrLf({"  \x9D remark", "KEPT  05-31-92 @ 12:00:00"}));
  EXPECT_EQ(ReadFile(dir / "OLD/CALLERS.B2"), CrLf({"two"}));
  EXPECT_EQ(ReadFile(dir / "CALLERS"), CrLf({"KEPT  05-31-92 @ 12:00:00"}));
  auto screen = quorin_test::LastScreen(r.out);
  EXPECT_EQ(screen[2], "Backing CALLERS ... done.  Saved: 1  Purged: 1");
  EXPECT_EQ(screen[7], "CALLERS.1 wasn't found.");
  EXPECT_EQ(screen[8], "Backing CALLERS.2 ... done.  Saved: 1  Purged: 0");
  EXPECT_EQ(screen[10], "0 lines were deleted.");
}

// Lines that remove nothing are written back as they were, byte for byte:
// long lines whole, any byte, byte 26 and what follows it.
TEST(Mossgard, BadBytesLongLinesAndEndOfFileMark) {
  ScratchDir dir;
  WriteFile(dir / "KARDUN.CFG", Settings("", 0));
  std::string garbage;
  for (int i = 0; i < 256; ++i) {
    // The line feed stays in: with no CR before it, it ends no line, so the log counts four lines.
    // The third character is byte 2, not 157, so this is no remark.
    if (i != '\r' && i != 26) garbage.push_back(static_cast<char>(i));
  }
  // Longer than the 255 characters a verdict is taken from: a rebuild that wrote back only those
  // would lose 45.
  const std::string longLine(300, 'L');
  const std::string log = longLine + "\r\n" + garbage + "\r\nab\r\nx\x1Alost after the mark\r\n";
  WriteFile(dir / "CALLERS", log);
  RunResult r = Mossgard(dir, {"30"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(ReadFile(dir / "CALLERS"), log);
  EXPECT_EQ(quorin_test::LastScreen(r.out)[2], "Backing CALLERS ... done.  Saved: 4  Purged: 0");
}

TEST(Mossgard, LogWithoutAnyCarriageReturnIsOneLine) {
  ScratchDir dir;
  WriteFile(dir / "KARDUN.CFG", Settings("", 0));
  WriteFile(dir / "CALLERS", "one\ntwo\nthree");
  RunResult r = Mossgard(dir, {});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(ReadFile(dir / "CALLERS"), "one\ntwo\nthree");
  EXPECT_EQ(quorin_test::LastScreen(r.out)[2], "Backing CALLERS ... done.  Saved: 1  Purged: 0");
}

TEST(Mossgard, BusyBackupStopsWithLogUnchanged) {
  ScratchDir dir;
  WriteFile(dir / "KARDUN.CFG", Settings("", 0));
  WriteFile(dir / "CALLERS", CrLf(kLog));
  ASSERT_EQ(mkdir((dir / "CALLERS.BAK").c_str(), 0755), 0);  // cannot be created as a file
  RunResult r = Mossgard(dir, {});
  // The backup comes before any change to the log, so a run that stops here must leave the remarks
  // in place.
  EXPECT_EQ(r.exitCode, 2);
  EXPECT_EQ(ReadFile(dir / "CALLERS"), CrLf(kLog));
  auto screen = quorin_test::LastScreen(r.out);
  EXPECT_EQ(screen[2], "Backing CALLERS ...");
  EXPECT_EQ(screen[3], "I can't update CALLERS.BAK!");
  // No node holds it: the cause, and not the call to shut the nodes down.
  EXPECT_EQ(screen[4], "CALLERS.BAK is a directory.");
}

TEST(Mossgard, ShortWriteDuringTheCopyLeavesTheLog) {
  ScratchDir dir;
  WriteFile(dir / "KARDUN.CFG", Settings("", 0));
  std::vector<std::string> big(2000, Logon("06-30-92", "12:00:00"));
  WriteFile(dir / "CALLERS", CrLf(big));
  // The 2000 logon lines are well over 10000 bytes, so the copy breaks off partway. By the usage
  // text an output error exits with the system's error number, and 2 means a backup that is not
  // writable.
  RunResult r = Mossgard(dir, {}, 10000);
  EXPECT_NE(r.exitCode, 0);
  EXPECT_NE(r.exitCode, 2);
  EXPECT_FALSE(r.err.empty());
  EXPECT_EQ(ReadFile(dir / "CALLERS"), CrLf(big));
}

TEST(Mossgard, FailedRebuildLosesNothingAndTheNextRunCompletes) {
  ScratchDir dir;
  WriteFile(dir / "KARDUN.CFG", Settings("", 0));
  WriteFile(dir / "CALLERS", CrLf(kLog));
  // The rebuilt log cannot be written beside the log.
  ASSERT_EQ(mkdir((dir / "CALLERS.$$$").c_str(), 0755), 0);
  // The backup is complete before the rebuild starts, so when the rebuild fails both names hold
  // the whole log.
  RunResult failed = Mossgard(dir, {});
  EXPECT_EQ(failed.exitCode, 1);
  EXPECT_EQ(ReadFile(dir / "CALLERS"), CrLf(kLog));
  EXPECT_EQ(ReadFile(dir / "CALLERS.BAK"), CrLf(kLog));

  ASSERT_EQ(rmdir((dir / "CALLERS.$$$").c_str()), 0);
  RunResult next = Mossgard(dir, {"30"});
  ASSERT_EQ(next.exitCode, 0) << next.err;
  EXPECT_EQ(ReadFile(dir / "CALLERS.BAK"), CrLf(kLog));
  EXPECT_EQ(ReadFile(dir / "CALLERS"), CrLf({kLog[0], kLog[1], kLog[3], kLog[4], kLog[5]}));
}

// A run that ended while it waited for a late writer left the old log under
// CALLERS.$$$: the backup's bytes and the lines a node wrote after the copy.
// The next run adds those not yet in the log before it rebuilds; a cut
// rebuild under that name is dropped as before.
TEST(Mossgard, LinesLeftInTheOldLogAreTakenInByTheNextRun) {
  const std::vector<std::string> pruned = {kLog[0], kLog[1], kLog[3], kLog[4],
                                           kLog[5], kLog[6], kLog[8]};
  const std::string late =
      CrLf({Logon("07-01-92", "09:00:00"), "  \x9D a late remark", "  \xE4 Logoff @ 09:05:00"});
  // The first three leftovers begin with all the bytes of CALLERS.BAK, followed by the late lines;
  // the last is shorter than the backup. In the second case the log already ends with the first
  // late line, which must not be added twice.
  const struct {
    const char* name;
    std::string log, leftOver;
  } cases[] = {
      {"none taken in yet", CrLf(pruned), CrLf(kLog) + late},
      {"a part taken in", CrLf(pruned) + late.substr(0, late.find('\n') + 1), CrLf(kLog) + late},
      {"all taken in", CrLf(pruned) + late, CrLf(kLog) + late},
      {"a cut rebuild", CrLf(pruned) + late, CrLf({kLog[0], kLog[1]})},
  };
  // The cases all end alike: the late logon and logoff stand once each, and the late remark is
  // pruned by the same run.
  const std::string expected =
      CrLf(pruned) + CrLf({Logon("07-01-92", "09:00:00"), "  \xE4 Logoff @ 09:05:00"});
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchDir dir;
    WriteFile(dir / "KARDUN.CFG", Settings("", 0));
    WriteFile(dir / "CALLERS", c.log);
    WriteFile(dir / "CALLERS.BAK", CrLf(kLog));
    WriteFile(dir / "CALLERS.$$$", c.leftOver);
    RunResult r = Mossgard(dir, {});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(ReadFile(dir / "CALLERS"), expected);
    // The leftover lines are added before the backup is made, so the new backup holds the late
    // remark that the log no longer has.
    EXPECT_EQ(ReadFile(dir / "CALLERS.BAK"), CrLf(pruned) + late);
    EXPECT_NE(access((dir / "CALLERS.$$$").c_str(), F_OK), 0);
  }
}

TEST(Mossgard, RebuiltLogKeepsNoBlocksPastItsEnd) {
  // The rebuild takes blocks for the whole log first; a log of remarks
  // shrinks to a fraction, and the blocks past its end are given up.
  ScratchDir dir;
  WriteFile(dir / "KARDUN.CFG", Settings("", 0));
  std::vector<std::string> log;
  for (int call = 0; call < 400; ++call) {
    log.push_back(Logon("06-30-92", "12:00:00"));
    for (int remark = 0; remark < 50; ++remark)
      log.push_back("  \x9D a remark of the sysop " + std::string(100, 'r'));
    log.push_back("  \xE4 Logoff @ 12:10:00");
  }
  WriteFile(dir / "CALLERS", CrLf(log));
  RunResult r = Mossgard(dir, {});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  struct stat rebuilt;
  ASSERT_EQ(stat((dir / "CALLERS").c_str(), &rebuilt), 0);
  EXPECT_EQ(rebuilt.st_size, 400 * static_cast<off_t>(CrLf({log[0], log.back()}).size()));
  // st_blocks counts units of 512 bytes; the 4096 allows for a last block that is only partly
  // filled.
  EXPECT_LE(rebuilt.st_blocks * 512, rebuilt.st_size + 4096);
}

TEST(Mossgard, RebuiltLogKeepsItsMode) {
  ScratchDir dir;
  WriteFile(dir / "KARDUN.CFG", Settings("", 0));
  WriteFile(dir / "CALLERS", CrLf(kLog));
  // 0640 differs from the 0644 a new file usually gets under a umask of 022, so a mode that was
  // not carried over shows.
  ASSERT_EQ(chmod((dir / "CALLERS").c_str(), 0640), 0);
  ASSERT_EQ(Mossgard(dir, {}).exitCode, 0);
  struct stat st;
  ASSERT_EQ(stat((dir / "CALLERS").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);
}

// The directory is empty, so CALLERS is absent too; the stop must name the settings file, which is
// needed first.
TEST(Mossgard, MissingSettingsStop) {
  ScratchDir dir;
  RunResult r = Mossgard(dir, {});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(quorin_test::LastScreen(r.out)[11],
            "File KARDUN.CFG wasn't found!  MOSSGARD terminated.");
}

}  // namespace
