/*
 * Checks the tally functions in two ways: small tables with results worked out by hand, and plain
 * reference rules written out here and run over wide input ranges. SpreadCall, LogTimeSeconds,
 * LogonWeekday and the speed classes are called directly. The later tests build log lines with the
 * helpers of caller_lines_for_test.h, pass them through TallyCallerLine by way of TallyAll, and
 * read the counters. The order of the lines matters there, since an open call and the first and
 * last stamps carry over from one line to the next.
 */
#include "tallies.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "calendar.h"
#include "caller_lines_for_test.h"

namespace quorin {
namespace {

using namespace quorin_test_lines;

// Starts from empty tallies and stops short of FinishTallies, so spanSeconds is still 0 in the
// result; a test of the period has to call that itself.
CallerTallies TallyAll(const std::vector<std::string>& lines) {
  CallerTallies tallies;
  for (const std::string& line : lines) TallyCallerLine(tallies, line);
  return tallies;
}

// The nonzero entries of the hour table.
std::map<int, Count> HourEntries(const CallerTallies& tallies) {
  std::map<int, Count> entries;
  for (int h = 0; h < kHours; ++h) {
    // Hours at zero stay out of the map, so an expected row names just the hours a call touches,
    // and a call of no length compares equal to an empty map.
    if (tallies.hourSeconds[h] != 0) entries[h] = tallies.hourSeconds[h];
  }
  return entries;
}

TEST(SpreadCall, OverTheHoursOfTheDay) {
  struct Row {
    const char* name;
    const char* on;
    const char* off;
    Count length;
    std::map<int, Count> hours;
  };
  // From 10:15:00 to 12:05:00 the call fills 2700 seconds of hour 10, all 3600 of hour 11 and 300
  // of hour 12, 6600 in all. A logoff earlier than its logon means the next day: 10:50:00 to
  // 10:10:00 is 86400 - 2400 = 84000 seconds. "12:60:00" adds up to 46800 seconds, which is
  // 13:00:00, so its half hour lands in hour 13.
  const Row rows[] = {
      {"within one hour", "10:15:00", "10:45:00", 1800, {{10, 1800}}},
      {"over two hours", "10:15:00", "12:05:00", 6600, {{10, 2700}, {11, 3600}, {12, 300}}},
      {"past midnight",
       "22:30:00",
       "01:15:00",
       9900,
       {{22, 1800}, {23, 3600}, {0, 3600}, {1, 900}}},
      {"to the end of the day", "23:10:00", "24:00:00", 3000, {{23, 3000}}},
      {"whole day to 24:00:00",
       "00:00:00",
       "24:00:00",
       86400,
       {{0, 3600},  {1, 3600},  {2, 3600},  {3, 3600},  {4, 3600},  {5, 3600},
        {6, 3600},  {7, 3600},  {8, 3600},  {9, 3600},  {10, 3600}, {11, 3600},
        {12, 3600}, {13, 3600}, {14, 3600}, {15, 3600}, {16, 3600}, {17, 3600},
        {18, 3600}, {19, 3600}, {20, 3600}, {21, 3600}, {22, 3600}, {23, 3600}}},
      {"earlier in the same hour", "10:50:00", "10:10:00", 84000, {{10, 84000}}},
      {"23 to 0 across midnight", "23:59:30", "00:00:30", 60, {{23, 30}, {0, 30}}},
      {"zero length", "05:00:00", "05:00:00", 0, {}},
      {"60 minutes accepted", "12:60:00", "13:30:00", 1800, {{13, 1800}}},
  };
  for (const Row& row : rows) {
    CallerTallies tallies;
    SpreadCall(tallies, row.on, row.off, 3);
    EXPECT_EQ(tallies.totalCallSeconds, row.length) << row.name;
    // The weekday given takes the whole length, also for the rows that run past midnight.
    EXPECT_EQ(tallies.daySeconds[3], row.length) << row.name;
    EXPECT_EQ(HourEntries(tallies), row.hours) << row.name;
  }
}

// Every pair of a grid of times, and of the hours' edges, against the
// overlap of the call with each hour of its day and of the next one; a call
// that runs past midnight back into its first hour counts all of it there.
TEST(SpreadCall, EachHourGetsItsOverlapWithTheCall) {
  // The listed times sit on, just before and just after hour edges. The step of 613 seconds shares
  // no factor with 3600, so the grid falls on changing minutes and seconds.
  std::vector<int32_t> times = {0, 1, 3599, 3600, 3601, 7199, 7200, 82799, 82800, 86399, 86400};
  for (int32_t t = 0; t < kSecondsPerDay; t += 613) times.push_back(t);
  // 86400 comes out as "24:00:00", the one text on the grid that is valid for a logoff but not for
  // a logon.
  auto text = [](int32_t t) {
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "%02d:%02d:%02d", t / 3600, t / 60 % 60, t % 60);
    return std::string(buffer);
  };
  for (int32_t on : times) {
    if (on == kSecondsPerDay) continue;  // "24:00:00" ends a call only
    for (int32_t off : times) {
      // Equal times give a call of length 0, not one of a full day; just a smaller logoff time
      // moves to the next day.
      const int32_t end = off >= on ? off : off + kSecondsPerDay;
      Count expected[kHours] = {};
      // Plain overlap would give 10:50:00 to 10:10:00 two pieces of 600 seconds in hour 10 and
      // 3600 in each of the other 23 hours. The expected table puts all 84000 in hour 10 instead.
      if (off < on && on / 3600 == off / 3600) {
        expected[on / 3600] = end - on;
      } else {
        // Hours 24 to 47 are those of the next day, folded back by the remainder. For 22:30:00 to
        // 01:15:00, end is 90900, so h = 25 adds 90900 - 90000 = 900 seconds to hour 1.
        for (int32_t h = 0; h < 2 * kHours; ++h) {
          const int32_t from = std::max(on, h * 3600), to = std::min(end, (h + 1) * 3600);
          if (to > from) expected[h % kHours] += to - from;
        }
      }
      CallerTallies tallies;
      SpreadCall(tallies, text(on), text(off), 4);
      ASSERT_EQ(tallies.totalCallSeconds, end - on) << text(on) << " " << text(off);
      for (int h = 0; h < kHours; ++h)
        ASSERT_EQ(tallies.hourSeconds[h], expected[h]) << text(on) << " " << text(off) << " " << h;
    }
  }
}

TEST(SpreadCall, TimesThatAreNoTimeOfDayCountNothing) {
  // Either time being bad is enough to drop the call. "24:00:00" fails here as a logon, and
  // "24:00:01" is one second past what a logoff may be.
  const char* const rows[][2] = {
      {"25:00:00", "10:00:00"}, {"10:00:00", "25:00:00"}, {"24:00:00", "10:00:00"},
      {"10:00:00", "24:00:01"}, {"1x:00:00", "10:00:00"}, {"10:00:00", "10:0"},
      {"", "10:00:00"},         {"-1:00:00", "10:00:00"}, {"99:99:99", "99:99:99"},
  };
  for (const auto& row : rows) {
    CallerTallies tallies;
    SpreadCall(tallies, row[0], row[1], 2);
    EXPECT_EQ(tallies.totalCallSeconds, 0) << row[0] << " " << row[1];
    EXPECT_EQ(tallies.daySeconds[2], 0) << row[0] << " " << row[1];
    EXPECT_TRUE(HourEntries(tallies).empty()) << row[0] << " " << row[1];
  }
}

TEST(LogonWeekday, FromTheLogonDate) {
  struct Row {
    const char* date;
    int weekday;
  };
  // A date that does not read gives the same 6 as a real Saturday, so callers cannot tell the two
  // apart by the result.
  const Row rows[] = {
      {"01-01-92", 3},  // a Wednesday
      {"12-20-92", 0},  // Sunday
      {"12-21-92", 1},  // Monday
      {"12-26-92", 6},  // Saturday
      {"13-01-92", 6},  // no date: Saturday
      {"12-  -92", 6},
  };
  for (const Row& row : rows) EXPECT_EQ(LogonWeekday(row.date), row.weekday) << row.date;
}

TEST(SpeedClasses, LogonAndRejection) {
  EXPECT_EQ(SpeedClassOfLogon(300), Bps300);
  EXPECT_EQ(SpeedClassOfLogon(7200), Bps4800to7200);
  // Speeds above 32767 do not fit int16_t and arrive as negative numbers: 38400 becomes -27136.
  // 115200 loses its upper bits as well and arrives as the pattern of 49664.
  EXPECT_EQ(SpeedClassOfLogon(static_cast<int16_t>(38400)), Bps14400Plus);
  EXPECT_EQ(SpeedClassOfLogon(0), Bps14400Plus);
  EXPECT_EQ(SpeedClassOfLogon(static_cast<int16_t>(57600)), -1);
  EXPECT_EQ(SpeedClassOfLogon(static_cast<int16_t>(115200)), -1);
  EXPECT_EQ(SpeedClassOfLogon(2401), -1);
  EXPECT_EQ(SpeedClassOfRejection(4800), Bps4800to7200);
  // 7200 shares a logon class with 4800, yet its rejection takes nothing off that class.
  EXPECT_EQ(SpeedClassOfRejection(7200), -1);
  EXPECT_EQ(SpeedClassOfRejection(9600), -1);
}

// The classes by the plain rule, for every 16-bit pattern.
TEST(SpeedClasses, EveryLogonPatternAsTheList) {
  for (int value = 0; value < 65536; ++value) {
    int expected = -1;
    switch (value) {
      case 300:
        expected = Bps300;
        break;
      case 1200:
        expected = Bps1200;
        break;
      case 2400:
        expected = Bps2400;
        break;
      case 4800:
      case 7200:
        expected = Bps4800to7200;
        break;
      case 9600:
        expected = Bps9600;
        break;
      case 12000:
        expected = Bps12000;
        break;
      case 14400:
      case 19200:
      case 38400:
      case 0:
        expected = Bps14400Plus;
        break;
      default:
        break;
    }
    // Going through uint16_t keeps the bit pattern, so the switch above can list speeds as
    // positive numbers while the function gets the signed form.
    ASSERT_EQ(SpeedClassOfLogon(static_cast<int16_t>(static_cast<uint16_t>(value))), expected)
        << value;
  }
}

// The seconds by the plain rule: each two-column part read as a whole
// number, the sum within the day.
std::optional<int32_t> PlainTimeSeconds(std::string_view time, bool logoff) {
  // Eight characters are needed for both digits of the seconds; the check also keeps substr from
  // throwing on a start past the end.
  if (time.size() < 8) return std::nullopt;
  WholeNumber hours = ReadWholeNumber(time.substr(0, 2));
  WholeNumber minutes = ReadWholeNumber(time.substr(3, 2));
  WholeNumber seconds = ReadWholeNumber(time.substr(6, 2));
  if (!hours.ok || !minutes.ok || !seconds.ok) return std::nullopt;
  int32_t total = hours.value * 3600 + minutes.value * 60 + seconds.value;
  // The limit holds for the sum and not for each part: "23:59:60" adds up to 86400, which passes
  // for a logoff and fails for a logon.
  if (total < 0 || total > (logoff ? 86400 : 86399)) return std::nullopt;
  return total;
}

TEST(LogTimeSeconds, EveryDigitTimeAndEveryOddByteAsThePlainRule) {
  char time[9] = "00:00:00";
  // Every hour, minute and second of two digits, 24:00:00 and past it too.
  for (int h = 0; h < 100; ++h) {
    for (int m = 0; m < 100; ++m) {
      // Each seventh minute value tries all 100 seconds and the others every 13th, which makes 15
      // * 100 + 85 * 8 = 2180 times per hour value instead of 10000.
      for (int sec = 0; sec < 100; sec += (m % 7 == 0 ? 1 : 13)) {
        for (int part : {0, 1, 2}) {
          const int value = part == 0 ? h : part == 1 ? m : sec;
          // Parts 0, 1 and 2 begin at columns 0, 3 and 6, so the colons stay as they are.
          time[3 * part] = static_cast<char>('0' + value / 10);
          time[3 * part + 1] = static_cast<char>('0' + value % 10);
        }
        for (bool logoff : {false, true}) {
          ASSERT_EQ(LogTimeSeconds(time, logoff), PlainTimeSeconds(time, logoff))
              << time << (logoff ? " logoff" : " logon");
        }
      }
    }
  }
  // Every byte in every column of a few times: the separators are never
  // looked at, anything but a digit elsewhere goes by the plain rule.
  for (const char* base : {"23:59:59", "00:00:00", "24:00:00", "09:05:07"}) {
    for (int column = 0; column < 8; ++column) {
      for (int byte = 0; byte < 256; ++byte) {
        std::string odd = base;
        odd[column] = static_cast<char>(byte);
        odd += "xy";  // what follows the field is no part of it
        // Built with an explicit length, the view keeps all eight columns even when the odd byte
        // is zero.
        std::string_view field(odd.data(), 8);
        for (bool logoff : {false, true}) {
          ASSERT_EQ(LogTimeSeconds(field, logoff), PlainTimeSeconds(field, logoff))
              << base << " column " << column << " byte " << byte;
        }
      }
    }
  }
}

TEST(TallyCallerLine, CallsOpenAndClose) {
  // Newest first: Monday 21 Dec 1992 22:30 past midnight, then an older call.
  CallerTallies t = TallyAll({
      Logon("12-21-92", "22:30:00", "  9600", " ANSI "),
      Logoff("01:15:00", " Messaging: 4.5"),
      Logon("12-20-92", "10:15:00"),
      Event(0xDD, " Carrier lost @ 10:45:00"),
  });
  EXPECT_EQ(t.totalCallers, 2);
  EXPECT_EQ(t.ansiCallers, 1);
  EXPECT_EQ(t.speedCount[Bps9600], 1);
  EXPECT_EQ(t.speedCount[Bps2400], 1);
  EXPECT_EQ(t.carrierLosses, 1);
  // The call from 22:30:00 to 01:15:00 counts whole for Monday, its logon day, though 4500 of its
  // 9900 seconds fall on Tuesday.
  EXPECT_EQ(t.daySeconds[1], 9900);
  EXPECT_EQ(t.daySeconds[0], 1800);
  EXPECT_EQ(t.totalCallSeconds, 11700);
  EXPECT_EQ(t.hourSeconds[10], 1800);
  EXPECT_EQ(t.hourSeconds[22], 1800);
  EXPECT_EQ(t.messagers, 1);
  EXPECT_EQ(static_cast<int64_t>(t.messagingMinutes), 45000000);  // 4.5 minutes
  EXPECT_EQ(t.firstLogonDate, "12-21-92");
  EXPECT_EQ(t.firstLogonTime, "22:30:00");
  // The log runs newest first, so the last logon date is the older one. The last logoff time comes
  // from the carrier loss, which closes a call just as a logoff does.
  EXPECT_EQ(t.lastLogonDate, "12-20-92");
  EXPECT_EQ(t.lastLogoffTime, "10:45:00");
  EXPECT_FALSE(t.callOpen);
}

TEST(TallyCallerLine, OpenCallsAndStrayLogoffs) {
  // Two logons in a row: the first call is dropped; a logoff without an open
  // call changes nothing; a carrier loss without one only counts.
  CallerTallies t = TallyAll({
      Logoff("09:00:00", " Messaging: 3"),
      Event(0xDD, " Lost @ 09:00:00"),
      Logon("12-21-92", "10:00:00"),
      Logon("12-21-92", "11:00:00"),
      Logoff("11:30:00"),
  });
  EXPECT_EQ(t.totalCallers, 2);
  EXPECT_EQ(t.carrierLosses, 1);
  EXPECT_EQ(t.messagers, 0);
  // Just the second call is timed, from 11:00:00 to 11:30:00. The dropped call still counts as a
  // caller and still gives the first logon time.
  EXPECT_EQ(t.totalCallSeconds, 1800);
  EXPECT_EQ(t.hourSeconds[11], 1800);
  EXPECT_EQ(t.hourSeconds[10], 0);
  EXPECT_EQ(t.firstLogonTime, "10:00:00");

  // A logoff without " @ " leaves the call open for the next one.
  t = TallyAll({Logon("12-21-92", "10:00:00"), Event(0xE4, " bye"), Logoff("10:20:00")});
  EXPECT_EQ(t.totalCallSeconds, 1200);
}

TEST(TallyCallerLine, LogonWithoutStamp) {
  CallerTallies t = TallyAll({"JOHN DOE line", "JOHN ANSI x"});
  // A logon line without a stamp counts both as a caller and as an unknown entry, and opens no
  // call.
  EXPECT_EQ(t.totalCallers, 2);
  EXPECT_EQ(t.unknownEntries, 2);
  EXPECT_EQ(t.ansiCallers, 1);
  EXPECT_FALSE(t.firstStampTaken);
  EXPECT_FALSE(t.callOpen);
}

TEST(TallyCallerLine, EventCounters) {
  CallerTallies t = TallyAll({
      Event(0x80, " ignored"),
      Event(0x90),
      Event(0x9D, " remark"),
      Event(0x9D),
      Event(0xDB),
      Event(0xDC),
      Event(0xDE, "  FOO.ZIP sending Z"),
      Event(0xDE, "  BAR.ZIP sending q"),
      Event(0xDE, "  NOBLANK"),
      Event(0xDE, "  X ping 1"),
      Event(0xDF),
      Event(0xE0),
      Event(0xE1),
      Event(0xE2, " left"),
      Event(0xE2, " QMU: 12"),
      Event(0xE2, " QMU 12"),
      Event(0xE3),
      Event(0xE5),
      Event(0xF7, "  300 rejected"),
      Event(0xF7, "  9600 rejected"),
      Event('?'),
      " ",
      "",
  });
  EXPECT_EQ(t.errorCorrectedCalls, 1);
  EXPECT_EQ(t.remarks, 2);
  EXPECT_EQ(t.inputTimeouts, 1);
  EXPECT_EQ(t.illegalAttempts, 1);
  EXPECT_EQ(t.downloads, 3);
  EXPECT_EQ(t.protocolCount[ProtocolIndex('Z')], 1);
  EXPECT_EQ(t.protocolCount[ProtocolIndex('1')], 1);
  EXPECT_EQ(t.uploads, 1);
  EXPECT_EQ(t.errors, 1);
  EXPECT_EQ(t.newCallers, 1);
  // Three message lines make 13: one adds the 12 it carries, and the other two add 1 between them.
  EXPECT_EQ(t.messagesLeft, 13);
  EXPECT_EQ(t.beeps, 1);
  EXPECT_EQ(t.missingDownloads, 1);
  EXPECT_EQ(t.totalCallers, 2);
  // The rejected 300 takes one off a class that no logon had added to, so the count goes below
  // zero; the rejected 9600 belongs to no class for rejections.
  EXPECT_EQ(t.speedCount[Bps300], -1);
  EXPECT_EQ(t.unknownEntries, 2);
}

TEST(TallyCallerLine, DoorsAndBulletins) {
  auto door = [](std::string_view field, std::string_view rest = "") {
    std::string line = Event(0xE7, " Opened DOOR     ");  // 20 columns
    return line + std::string(field) + std::string(rest);
  };
  auto bulletin = [](std::string_view field) {
    return Event(0xE8, " Read bulletin") + std::string(field);  // from column 18
  };
  CallerTallies t = TallyAll({
      door("#12", " Messaging: 2"),
      door("300"),
      door("  7"),
      door("#12"),
      Event(0xE8, " Read bull   ") + "5 ",
      bulletin("5"),
      Event(0xE8, " Read bull   ") + "0 ",
  });
  // Door 300 lies past kDoors: it counts in the total but has no table entry and leaves
  // highestDoor at 12.
  EXPECT_EQ(t.doorsOpened, 4);
  EXPECT_EQ(t.doorOpens[12], 2);
  EXPECT_EQ(t.doorOpens[7], 1);
  EXPECT_EQ(t.highestDoor, 12);
  EXPECT_EQ(t.messagers, 1);
  // Of the three bulletin lines just the first adds a read; number 0 is outside the table's 1 to
  // 99.
  EXPECT_EQ(t.bulletinTotal, 1);
  EXPECT_EQ(t.bulletinReads[5], 1);
}

TEST(FinishTallies, PeriodOfTheLog) {
  // Two-digit years 79 and 80 lie a century minus a year apart.
  const Count centuryDays = std::abs(DayNumberOf(1, 1, 79) - DayNumberOf(1, 1, 80));
  struct Row {
    const char* name;
    std::vector<std::string> lines;
    Count spanSeconds;
  };
  // The span runs from the last logoff, set on the last logon date, to the first logon. A logoff
  // at 24:00:00 on the 20th is midnight before the 21st, 6 hours before 06:00:00. A logoff at
  // 01:00:00 is taken on the 20th too, which gives 23 + 6 = 29 hours. With 13-40-92 unreadable,
  // 02:00:00 is placed on the 21st, leaving 4 hours.
  const Row rows[] = {
      {"one week",
       {Logon("12-21-92", "12:00:00"), Logoff("12:30:00"), Logon("12-14-92", "11:00:00"),
        Logoff("12:00:00")},
       7 * 86400},
      {"last logoff at 24:00:00 ends the day",
       {Logon("12-21-92", "06:00:00"), Logoff("06:10:00"), Logon("12-20-92", "23:00:00"),
        Logoff("24:00:00")},
       6 * 3600},
      {"a logoff past midnight stands on the logon date",
       {Logon("12-21-92", "06:00:00"), Logoff("06:10:00"), Logon("12-20-92", "23:00:00"),
        Logoff("01:00:00")},
       29 * 3600},
      {"no closed call: midnight of the last date", {Logon("12-21-92", "06:00:00")}, 6 * 3600},
      {"unreadable oldest date takes the newest's",
       {Logon("12-21-92", "06:00:00"), Logoff("06:10:00"), Logon("13-40-92", "01:00:00"),
        Logoff("02:00:00")},
       4 * 3600},
      {"no stamp at all", {"JOHN", Event(0xE3)}, 0},
      {"across the century of two-digit years",
       {Logon("01-01-79", "00:00:00"), Logon("01-01-80", "00:00:00"), Logoff("00:00:00")},
       centuryDays * 86400},
  };
  for (const Row& row : rows) {
    CallerTallies t = TallyAll(row.lines);
    FinishTallies(t);
    EXPECT_EQ(t.spanSeconds, row.spanSeconds) << row.name;
  }
}

}  // namespace
}  // namespace quorin
