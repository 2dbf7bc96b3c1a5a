// The counts KELDROVA gathers in its one pass over the caller log: callers by
// speed, transfers by protocol, events, bulletins, doors, and the length of
// every call spread over the hours of the day and the days of the week.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "calendar.h"
#include "caller_log.h"
#include "text.h"

namespace quorin {

// Counters are 64 bits wide so that no log, however large or strange, makes
// one wrap; the report fields show their last characters.
using Count = int64_t;

enum SpeedClass {
  Bps300,
  Bps1200,
  Bps2400,
  Bps4800to7200,
  Bps9600,
  Bps12000,
  Bps14400Plus,
  kSpeedClassCount
};

// The class a logon speed (its 16-bit pattern) counts in; -1 for none.
int SpeedClassOfLogon(int16_t speed);
// The class a rejected speed takes one off; -1 for none.
int SpeedClassOfRejection(int32_t speed);

constexpr int kHours = 24;
constexpr int kWeekdays = 7;  // 0 Sunday .. 6 Saturday
constexpr int kBulletins = 99;
constexpr int kDoors = 255;

struct CallerTallies {
  Count totalCallers = 0;
  Count speedCount[kSpeedClassCount] = {};
  Count ansiCallers = 0;
  Count errorCorrectedCalls = 0;
  Count newCallers = 0;
  Count messagesLeft = 0;
  Count messagers = 0;
  // In ten-millionths of a minute (kMessagingUnitsPerMinute), exact; wide
  // enough for the sum of any number of lines.
  __int128 messagingMinutes = 0;
  Count doorsOpened = 0;
  Count carrierLosses = 0;
  Count beeps = 0;
  Count errors = 0;
  Count unknownEntries = 0;
  Count illegalAttempts = 0;
  Count inputTimeouts = 0;
  Count uploads = 0;
  Count downloads = 0;
  Count protocolCount[kProtocolCount] = {};
  Count missingDownloads = 0;
  Count remarks = 0;
  Count totalCallSeconds = 0;
  Count hourSeconds[kHours] = {};
  Count daySeconds[kWeekdays] = {};
  Count bulletinTotal = 0;
  Count bulletinReads[kBulletins + 1] = {};  // index 1..99
  Count doorOpens[kDoors + 1] = {};          // index 1..255
  int highestDoor = 0;
  Text firstLogonDate, firstLogonTime;
  Text lastLogonDate;
  Text lastLogoffTime;
  bool firstStampTaken = false;
  Count closedCalls = 0;  // calls closed by a logoff line
  bool callOpen = false;
  Text logonTime;  // of the open call
  int logonWeekday = 6;
  // The last logon date whose weekday was worked out: the calls of a day
  // follow one another, so most logons reuse it.
  Text weekdayDate;
  int weekdayOfDate = 6;
  // The period the log covers, worked out by FinishTallies; the report takes
  // its days and weeks from it exactly (SpanDays, SpanWeeks).
  Count spanSeconds = 0;

  // Every field, so that a field added here is compared too.
  bool operator==(const CallerTallies&) const = default;
};

// Weekday index of a logon date text: 0 Sunday .. 6 Saturday; a date that
// does not read counts as Saturday.
int LogonWeekday(std::string_view logonDate);

// Seconds of the day of a log time "hh:mm:ss", as hours * 3600 + minutes *
// 60 + seconds of columns 1-2, 4-5 and 7-8. Nothing when a part does not
// read or the result lies outside the day (0 to 86399, or up to 86400 for a
// logoff, where "24:00:00" is the end of the day).
std::optional<int32_t> LogTimeSeconds(std::string_view time, bool logoff);

// Adds a call from the logon time to the logoff time to the totals, the hour
// table and the weekday's entry. A call past midnight runs on into the next
// day's early hours; a logoff of "24:00:00" ends it at the end of the day. A
// call whose times do not read as times of day is left out of the time
// tables altogether, so no made-up length is counted.
void SpreadCall(CallerTallies& tallies, std::string_view logonTime, std::string_view logoffTime,
                int weekday);

// The lines of the kinds with fields, each added by its own function
// (TallyCallerLine picks them; Logoff and CarrierLost lines go to
// TallyLogoffLine only while a call is open).
void TallyLogonLine(CallerTallies& tallies, std::string_view line);
void TallyLogoffLine(CallerTallies& tallies, std::string_view line);
void TallyDownloadLine(CallerTallies& tallies, std::string_view line);
void TallyMessageLine(CallerTallies& tallies, std::string_view line);
void TallyDoorLine(CallerTallies& tallies, std::string_view line);
void TallyBulletinLine(CallerTallies& tallies, std::string_view line);
void TallyRejectedSpeedLine(CallerTallies& tallies, std::string_view line);

// Adds one line of the log; gives its kind (the caller writes Unknown lines
// to the unknown-entries list). Inline: it runs for every line, and most
// kinds are only counted.
inline CallerLineKind TallyCallerLine(CallerTallies& tallies, std::string_view line) {
  CallerLineKind kind = ClassifyCallerLine(line);
  switch (kind) {
    case CallerLineKind::Empty:
    case CallerLineKind::Ignored:
      break;
    case CallerLineKind::Logon:
      TallyLogonLine(tallies, line);
      break;
    case CallerLineKind::Logoff:
      if (tallies.callOpen) TallyLogoffLine(tallies, line);
      break;
    case CallerLineKind::CarrierLost:
      ++tallies.carrierLosses;
      if (tallies.callOpen) TallyLogoffLine(tallies, line);
      break;
    case CallerLineKind::Download:
      TallyDownloadLine(tallies, line);
      break;
    case CallerLineKind::MessageLeft:
      TallyMessageLine(tallies, line);
      break;
    case CallerLineKind::DoorOpened:
      TallyDoorLine(tallies, line);
      break;
    case CallerLineKind::BulletinRead:
      TallyBulletinLine(tallies, line);
      break;
    case CallerLineKind::RejectedSpeed:
      TallyRejectedSpeedLine(tallies, line);
      break;
    case CallerLineKind::Remark:
      ++tallies.remarks;
      break;
    case CallerLineKind::ErrorCorrected:
      ++tallies.errorCorrectedCalls;
      break;
    case CallerLineKind::NewCaller:
      ++tallies.newCallers;
      break;
    case CallerLineKind::Beeped:
      ++tallies.beeps;
      break;
    case CallerLineKind::ErrorLogged:
      ++tallies.errors;
      break;
    case CallerLineKind::IllegalAttempt:
      ++tallies.illegalAttempts;
      break;
    case CallerLineKind::InputTimeout:
      ++tallies.inputTimeouts;
      break;
    case CallerLineKind::Upload:
      ++tallies.uploads;
      break;
    case CallerLineKind::MissingDownload:
      ++tallies.missingDownloads;
      break;
    case CallerLineKind::Unknown:
      ++tallies.unknownEntries;
      break;
  }
  return kind;
}

// The two ends of the period: the oldest call's logoff (last logon date,
// last logoff time) and the newest call's logon (first logon date and time).
// A last logoff of "24:00:00" stands for midnight at the end of its day; any
// other time that does not read counts as midnight at its start. A date that
// does not read takes the other stamp's date; when neither reads there is no
// period (valid false).
struct PeriodEnds {
  DateTime oldest, newest;
  bool valid;
};
PeriodEnds PeriodOf(const CallerTallies& tallies);

// Works out the period between the ends of PeriodOf; 0 when there is none.
void FinishTallies(CallerTallies& tallies);

}  // namespace quorin
