#include "prune.h"

#include <gtest/gtest.h>

namespace {

using quorin::AgeWindow;

// A logon line of the host: name, then the stamp with " @ " after column 12.
std::string Logon(const std::string& date, const std::string& time) {
  // The name is padded to 20 characters, so the date fills columns 21 to 28 and " @ " begins at
  // column 29.
  return "JOHN DOE, TOWN      " + date + " @ " + time + "   9600 ANSI";
}

// The prefix goes only in front of the backup's name and brings its own backslash. Node 0 has no
// number in either name.
TEST(PruneNames, LogsAndBackups) {
  struct Case {
    std::string prefix;
    int node;
    std::string log, backup;
  } cases[] = {
      {"", 0, "CALLERS", "CALLERS.BAK"},
      {"BAK\\", 1, "CALLERS.1", "BAK\\CALLERS.B1"},
      {"", 12, "CALLERS.12", "CALLERS.B12"},
      // From 100 on every digit stays, so node 100 never shares node 10's backup.
      {"", 100, "CALLERS.100", "CALLERS.B100"},
      {"", 255, "CALLERS.255", "CALLERS.B255"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(quorin::NodeLogName(c.node), c.log);
    EXPECT_EQ(quorin::NodeBackupName(c.prefix, c.node), c.backup);
  }
}

// The seconds are the exact product, cut and not rounded: 0.99999999999999999999 gives 86399,
// where a double would already have become one full day. Being active is separate from the
// seconds: 0.00001 is an active window of 0 seconds, while 0 is no window.
TEST(PruneWindow, ReadsTheLastParameterAsWholeSecondsOfDays) {
  constexpr int64_t kDay = 86400;
  struct Case {
    const char* text;
    bool active;
    int64_t seconds;
  } cases[] = {
      {"30", true, 30 * kDay},
      {"7.5", true, 648000},
      {"  30", true, 30 * kDay},
      {"+2", true, 2 * kDay},
      {"1e1", true, 10 * kDay},
      {".5", true, kDay / 2},
      {"5.", true, 5 * kDay},
      {"0.7", true, 60480},  // 0.7 * 86400 exactly
      {"2.3", true, 198720},
      {"25E-1", true, 216000},
      {"0.00001", true, 0},  // 0.864 s
      // The whole part of the exact value, however many digits are written.
      {"0.99999999999999999999", true, kDay - 1},
      {"1.00000000000000000001", true, kDay},
      {"1e400", true, quorin::kNoLimit},
      {"-5", false, 0},
      {"0", false, 0},
      {"0.000", false, 0},
      {"-0.5", false, 0},
      {"abc", false, 0},
      {"30 ", false, 0},
      {"", false, 0},
      {"inf", false, 0},
      {"nan", false, 0},
      {"0x10", false, 0},
      {"3,5", false, 0},
      {"-", false, 0},
      {".", false, 0},
      {"1e", false, 0},
      {"1e+", false, 0},
      {"1.2.3", false, 0},
  };
  for (const auto& c : cases) {
    quorin::WindowLimit limit = quorin::ReadWindowLimit(c.text);
    EXPECT_EQ(limit.active, c.active) << c.text;
    EXPECT_EQ(limit.seconds, c.seconds) << c.text;
  }
}

TEST(PruneStamp, LogonLinesGiveSecondsOthersNone) {
  int64_t stamp = 0;
  ASSERT_TRUE(quorin::ReadLogonStamp(Logon("06-30-92", "23:30:00"), stamp));
  int64_t evening = stamp;
  ASSERT_TRUE(quorin::ReadLogonStamp(Logon("06-30-92", "18:00:00"), stamp));
  // Only the distance is fixed, 19800 seconds, so the stamps may count from any starting day.
  EXPECT_EQ(evening - stamp, 5 * 3600 + 1800);

  for (std::string line : {
           std::string("  \xE4 Logoff @ 10:00:00"),            // an event line
           std::string("JOHN DOE, TOWN      06-30-92 10:00"),  // no " @ "
           std::string("AB 06-30-92 @ 10:00:00"),              // " @ " at column 12
           Logon("13-30-92", "10:00:00"),                      // no such date
           Logon("06-30-92", "24:00:00"),                      // no time of day
       }) {
    EXPECT_FALSE(quorin::ReadLogonStamp(line, stamp)) << line;
  }
}

TEST(PruneVerdict, WindowBoundaryAndCallsGoWithTheirLogon) {
  struct Line {
    std::string text;
    bool removed;
  };
  // Ages count from 06-30-92 12:00:00, the first stamp in the list, which puts the limit at
  // 05-31-92 12:00:00. Even the one-character line follows the verdict above it.
  const Line lines[] = {
      {"  \xE4 a line before the first stamp", false},
      {Logon("06-30-92", "12:00:00"), false},
      {"  \xE4 Logoff @ 12:10:00", false},
      {Logon("05-31-92", "12:00:00"), false},  // exactly 30 days older: kept
      {"  \xDE FILE.ZIP with Zmodem", false},
      {Logon("05-31-92", "11:59:59"), true},  // one second more: removed
      {"  \xE4 Logoff @ 12:10:00", true},     // with its call's lines
      {"AB 05-01-92 @ 10:00:00", true},       // no stamp: the verdict above
      {"  \x9D a remark", true},
      {"x", true},
  };
  // One window for the whole list: a new one per line would forget the first stamp and the last
  // verdict.
  AgeWindow window;
  window.limit = quorin::ReadWindowLimit("30");
  for (const auto& line : lines)
    EXPECT_EQ(quorin::RemoveLine(window, line.text), line.removed) << line.text;
}

// 0.7 days is 60480 seconds exactly, which 0.7 * 86400 in binary floating
// point falls just short of.
TEST(PruneVerdict, FractionalWindowBoundaryIsExact) {
  // 0.7 days is 16 hours 48 minutes, from 12:00:00 back to 19:12:00 the day before. A limit of
  // 60479 seconds would remove the second line.
  const struct {
    std::string text;
    bool removed;
  } lines[] = {
      {Logon("06-30-92", "12:00:00"), false},
      {Logon("06-29-92", "19:12:00"), false},  // exactly 0.7 days older: kept
      {Logon("06-29-92", "19:11:59"), true},
  };
  AgeWindow window;
  window.limit = quorin::ReadWindowLimit("0.7");
  for (const auto& line : lines)
    EXPECT_EQ(quorin::RemoveLine(window, line.text), line.removed) << line.text;
}

TEST(PruneVerdict, WithoutWindowOnlyRemarksGo) {
  struct Case {
    std::string text;
    bool removed;
  } cases[] = {
      {"  \x9D a remark", true},
      {"AB\x9D third character decides, not the first", true},
      {Logon("01-01-80", "00:00:00"), false},
      {"ab", false},
      {"", false},
  };
  // Left as constructed: without a limit read into it, no line may go for its age.
  AgeWindow window;
  for (const auto& c : cases) EXPECT_EQ(quorin::RemoveLine(window, c.text), c.removed) << c.text;
}

// A raw line is judged by its text without its end, the first 255
// characters of it, as the text reader gives the line.
TEST(PruneVerdict, ViewOfARawLine) {
  const std::string stamp = Logon("06-30-92", "12:00:00");
  const struct {
    std::string line, view;
  } cases[] = {
      {"abc\r\n", "abc"},
      {"abc\r", "abc"},
      {"abc", "abc"},      // a last line without an end
      {"abc\n", "abc\n"},  // a lone LF is a character of the line
      {"\n\r\n", "\n"},
      {"\r\n", ""},
      {"\r", ""},
      {"a\x1A"
       "b\r\n",
       "a\x1A"
       "b"},  // byte 26 is a character too
      {std::string(300, 'L') + "\r\n", std::string(255, 'L')},
      {std::string(255, 'L') + "\r\n", std::string(255, 'L')},
      {stamp + "\r\n", stamp},
  };
  for (const auto& c : cases) EXPECT_EQ(quorin::VerdictView(c.line), c.view) << c.line;
  // A stamp beyond column 255 is not seen, as before.
  int64_t seconds = 0;
  EXPECT_TRUE(quorin::ReadLogonStamp(quorin::VerdictView(stamp + "\r\n"), seconds));
  EXPECT_FALSE(
      quorin::ReadLogonStamp(quorin::VerdictView(std::string(250, 'A') + stamp + "\r\n"), seconds));
}

}  // namespace
