#include "tallies.h"

#include <bit>
#include <cstring>

#include "calendar.h"
#include "format.h"

namespace quorin {

namespace {

constexpr size_t kStampTextLength = 10;
constexpr int32_t kSecondsPerHour = 3600;

// A stamp of another length, kept out of line, away from the usual stamp.
[[gnu::noinline]] void KeepOddStamp(Text& kept, std::string_view stamp) {
  kept.assign(stamp.substr(0, kStampTextLength));
}

// Keeps a stamp text; the stamps of a log have one length, so the text is
// usually overwritten in place.
inline void KeepStamp(Text& kept, std::string_view stamp) {
  constexpr size_t kUsual = 8;  // "mm-dd-yy", "hh:mm:ss"
  if (stamp.size() == kUsual && kept.size() == kUsual) {
    std::memcpy(kept.data(), stamp.data(), kUsual);
  } else {
    KeepOddStamp(kept, stamp);
  }
}

// Equal texts; the usual stamps of 8 characters compared at once.
inline bool SameText(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  if (a.size() == 8) return std::memcmp(a.data(), b.data(), 8) == 0;
  return a == b;
}

void TakeMessagingTime(CallerTallies& tallies, std::string_view line) {
  if (auto minutes = ReadMessagingMinutes(line)) {
    tallies.messagingMinutes += *minutes;
    ++tallies.messagers;
  }
}

}  // namespace

void TallyLogonLine(CallerTallies& tallies, std::string_view line) {
  // A call still open had no logoff: it is dropped from the time tables.
  tallies.callOpen = false;
  ++tallies.totalCallers;
  auto fields = ParseLogonLine(line);
  if (fields ? fields->ansi : HasAnsiMarker(line)) ++tallies.ansiCallers;
  if (!fields) {
    ++tallies.unknownEntries;
    return;
  }
  KeepStamp(tallies.lastLogonDate, fields->logonDate);
  KeepStamp(tallies.logonTime, fields->logonTime);
  if (!SameText(fields->logonDate, tallies.weekdayDate) || tallies.weekdayDate.empty()) {
    tallies.weekdayDate.assign(fields->logonDate);
    tallies.weekdayOfDate = LogonWeekday(fields->logonDate);
  }
  tallies.logonWeekday = tallies.weekdayOfDate;
  if (!tallies.firstStampTaken) {
    tallies.firstStampTaken = true;
    tallies.firstLogonDate = tallies.lastLogonDate;
    tallies.firstLogonTime = tallies.logonTime;
  }
  tallies.callOpen = true;
  int speedClass = SpeedClassOfLogon(fields->speed);
  if (speedClass >= 0) ++tallies.speedCount[speedClass];
}

void TallyLogoffLine(CallerTallies& tallies, std::string_view line) {
  auto logoff = ParseLogoffTime(line);
  if (!logoff) return;  // the call stays open
  tallies.callOpen = false;
  ++tallies.closedCalls;
  KeepStamp(tallies.lastLogoffTime, *logoff);
  TakeMessagingTime(tallies, line);
  SpreadCall(tallies, tallies.logonTime, *logoff, tallies.logonWeekday);
}

void TallyDownloadLine(CallerTallies& tallies, std::string_view line) {
  if (ReadDownloadFileName(line)) ++tallies.downloads;
  if (auto letter = ReadProtocolLetter(line)) {
    int protocol = ProtocolIndex(*letter);
    if (protocol >= 0) ++tallies.protocolCount[protocol];
  }
}

void TallyDoorLine(CallerTallies& tallies, std::string_view line) {
  ++tallies.doorsOpened;
  TakeMessagingTime(tallies, line);
  if (auto door = ReadDoorNumber(line)) {
    ++tallies.doorOpens[*door];
    if (*door > tallies.highestDoor) tallies.highestDoor = *door;
  }
}

namespace {

bool IsDigit(char c) {
  return static_cast<unsigned char>(c - '0') <= 9;
}

// A two-column field of a time: two digits directly, anything else by the
// general rule (a leading blank, a sign).
WholeNumber ReadTwoColumns(std::string_view field) {
  if (IsDigit(field[0]) && IsDigit(field[1]))
    return {(field[0] - '0') * 10 + (field[1] - '0'), true};
  return ReadWholeNumber(field);
}

// The seconds of a time whose parts are not all plain digits, by the
// general rule for each part; kept out of line, away from the usual stamp.
[[gnu::noinline]] std::optional<int32_t> ReadOddTime(std::string_view time) {
  WholeNumber hours = ReadTwoColumns(time.substr(0, 2));
  WholeNumber minutes = ReadTwoColumns(time.substr(3, 2));
  WholeNumber seconds = ReadTwoColumns(time.substr(6, 2));
  if (!hours.ok || !minutes.ok || !seconds.ok) return std::nullopt;
  return hours.value * kSecondsPerHour + minutes.value * 60 + seconds.value;
}

// The logon speeds that count, by their 16-bit patterns, and their classes.
struct LogonSpeed {
  uint16_t pattern;
  int8_t speedClass;
};
constexpr LogonSpeed kLogonSpeeds[] = {
    {300, Bps300},         {1200, Bps1200},       {2400, Bps2400},   {4800, Bps4800to7200},
    {7200, Bps4800to7200}, {9600, Bps9600},       {12000, Bps12000}, {14400, Bps14400Plus},
    {19200, Bps14400Plus}, {38400, Bps14400Plus}, {0, Bps14400Plus},
};
// The speeds by their pattern's remainder: no two share a slot, so a slot
// holds the one speed that may land there.
constexpr unsigned kLogonSpeedSlots = 17;
struct LogonSpeedSlot {
  uint16_t pattern = 0;
  int8_t speedClass = -1;  // an empty slot counts no speed
};
struct LogonSpeedTable {
  LogonSpeedSlot slots[kLogonSpeedSlots];
  bool distinct = true;
  constexpr LogonSpeedTable() {
    for (const LogonSpeed& speed : kLogonSpeeds) {
      LogonSpeedSlot& slot = slots[speed.pattern % kLogonSpeedSlots];
      if (slot.speedClass >= 0) distinct = false;
      slot = {speed.pattern, speed.speedClass};
    }
  }
};
constexpr LogonSpeedTable kLogonSpeedTable;
static_assert(kLogonSpeedTable.distinct, "two logon speeds share a slot");

// A period stamp from a date and a time text.
struct Stamp {
  DayNumber day;
  DaySeconds seconds;
};

Stamp StampOf(std::string_view date, std::string_view time) {
  Stamp stamp{ParseDate(kLogDatePicture, date), ParseTime(kLogTimePicture, time)};
  if (stamp.seconds == NoTime) {
    auto seconds = LogTimeSeconds(time, true);
    stamp.seconds = 0;
    if (seconds && *seconds == kSecondsPerDay && stamp.day != NoDate) ++stamp.day;
  }
  return stamp;
}

}  // namespace

int SpeedClassOfLogon(int16_t speed) {
  // Looked up without a branch: the speeds of the callers come in any
  // order, so a chain of compares would guess wrong on most logons.
  const uint16_t pattern = static_cast<uint16_t>(speed);
  const LogonSpeedSlot& slot = kLogonSpeedTable.slots[pattern % kLogonSpeedSlots];
  return slot.pattern == pattern ? slot.speedClass : -1;
}

int SpeedClassOfRejection(int32_t speed) {
  switch (speed) {
    case 300:
      return Bps300;
    case 1200:
      return Bps1200;
    case 2400:
      return Bps2400;
    case 4800:
      return Bps4800to7200;
    default:
      return -1;
  }
}

int LogonWeekday(std::string_view logonDate) {
  // Day 0 is a Saturday; the remainder keeps the sign of the day number, so
  // NoDate gives -2 and so Saturday.
  int index = ParseDate(kLogDatePicture, logonDate) % 7 - 1;
  return index < 0 ? 6 : index;
}

std::optional<int32_t> LogTimeSeconds(std::string_view time, bool logoff) {
  if (time.size() < 8) return std::nullopt;
  // Six plain digits, the usual stamp, are tested and read as one word,
  // first character in the low byte: with the bits of '0' flipped off, a
  // digit is at most 9 (a byte with its top bit set, or one that reaches
  // it when 0x76 is added, is none); then each pair of digits is put
  // together in its first byte.
  constexpr uint64_t kDigitBytes = 0xFFFF00FFFF00FFFF;  // hh:mm:ss without the colons
  constexpr uint64_t kZeros = 0x3030303030303030 & kDigitBytes;
  constexpr uint64_t kPastNine = 0x7676767676767676 & kDigitBytes;
  constexpr uint64_t kHighBits = 0x8080808080808080 & kDigitBytes;
  uint64_t word;
  std::memcpy(&word, time.data(), 8);
  if constexpr (std::endian::native == std::endian::big) word = __builtin_bswap64(word);
  const uint64_t digits = (word & kDigitBytes) ^ kZeros;
  int32_t total;
  if (((digits | (digits + kPastNine)) & kHighBits) == 0) {
    const uint64_t pairs = digits * 10 + (digits >> 8);
    total = static_cast<int32_t>(pairs & 0xFF) * kSecondsPerHour +
            static_cast<int32_t>((pairs >> 24) & 0xFF) * 60 +
            static_cast<int32_t>((pairs >> 48) & 0xFF);
  } else {
    std::optional<int32_t> read = ReadOddTime(time);
    if (!read) return std::nullopt;
    total = *read;
  }
  int32_t last = logoff ? kSecondsPerDay : kSecondsPerDay - 1;
  if (total < 0 || total > last) return std::nullopt;
  return total;
}

void SpreadCall(CallerTallies& tallies, std::string_view logonTime, std::string_view logoffTime,
                int weekday) {
  auto on = LogTimeSeconds(logonTime, false);
  auto off = LogTimeSeconds(logoffTime, true);
  if (!on || !off || weekday < 0 || weekday >= kWeekdays) return;
  int32_t length = *off - *on;
  if (*off < *on) length += kSecondsPerDay;  // past midnight
  tallies.daySeconds[weekday] += length;
  tallies.totalCallSeconds += length;
  int h1 = *on / kSecondsPerHour;  // 0..23
  // Most calls end in the hour they began in or the next one: the part up
  // to the end of the first hour, and the rest, added to the next hour (0
  // after 23) even when it is 0. Calls of either kind come in any order, so
  // that choice takes no branch: the rest, the part past the first hour's
  // end or 0, is taken with a mask (the compiler makes a branch of a max).
  const int32_t past = length - (kSecondsPerHour * (h1 + 1) - *on);
  const int32_t rest = past & ~(past >> 31);
  const int32_t first = length - rest;
  if (rest <= kSecondsPerHour) {
    tallies.hourSeconds[h1] += first;
    tallies.hourSeconds[h1 == kHours - 1 ? 0 : h1 + 1] += rest;
    return;
  }
  int h2 = *off / kSecondsPerHour;  // 0..24; 24 only for "24:00:00"
  if (h1 == h2) {                   // past midnight back into the same hour: all of it there
    tallies.hourSeconds[h1] += length;
    return;
  }
  // The part hours at both ends, and the whole hours between them, which
  // run on past midnight into the early hours when the call ends there.
  tallies.hourSeconds[h1] += kSecondsPerHour * (h1 + 1) - *on;
  if (h2 < kHours) tallies.hourSeconds[h2] += *off - kSecondsPerHour * h2;
  if (h2 > h1) {
    for (int h = h1 + 1; h < h2; ++h) tallies.hourSeconds[h] += kSecondsPerHour;
  } else {
    for (int h = h1 + 1; h < kHours; ++h) tallies.hourSeconds[h] += kSecondsPerHour;
    for (int h = 0; h < h2; ++h) tallies.hourSeconds[h] += kSecondsPerHour;
  }
}

void TallyMessageLine(CallerTallies& tallies, std::string_view line) {
  if (auto count = ReadMessageCount(line)) tallies.messagesLeft += *count;
}

void TallyBulletinLine(CallerTallies& tallies, std::string_view line) {
  if (auto bulletin = ReadBulletinNumber(line)) {
    ++tallies.bulletinTotal;
    ++tallies.bulletinReads[*bulletin];
  }
}

void TallyRejectedSpeedLine(CallerTallies& tallies, std::string_view line) {
  ++tallies.totalCallers;
  int speedClass = SpeedClassOfRejection(ReadRejectedSpeed(line).value);
  if (speedClass >= 0) --tallies.speedCount[speedClass];
}

PeriodEnds PeriodOf(const CallerTallies& tallies) {
  Stamp oldest = StampOf(tallies.lastLogonDate, tallies.lastLogoffTime);
  Stamp newest = StampOf(tallies.firstLogonDate, tallies.firstLogonTime);
  if (oldest.day == NoDate) oldest.day = newest.day;
  if (newest.day == NoDate) newest.day = oldest.day;
  return {{oldest.day, oldest.seconds}, {newest.day, newest.seconds}, oldest.day != NoDate};
}

void FinishTallies(CallerTallies& tallies) {
  PeriodEnds period = PeriodOf(tallies);
  tallies.spanSeconds = 0;
  if (period.valid) {
    // The distance of the two stamps in 64-bit seconds: the library's span
    // keeps its days in 16 bits and stops at 32767 days, which two-digit
    // years a century apart exceed.
    Count a = Count(period.oldest.day) * kSecondsPerDay + period.oldest.seconds;
    Count b = Count(period.newest.day) * kSecondsPerDay + period.newest.seconds;
    tallies.spanSeconds = a > b ? a - b : b - a;
  }
}

}  // namespace quorin
