// The host's caller log CALLERS: what kind each line is, and the fields the
// statistics and the pruner take from it. One definition for both programs;
// no counting happens here.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "text.h"

namespace quorin {

constexpr const char* kCallerLogName = "CALLERS";
// KELDROVA's files beside the log: the graph data in the log's directory,
// the unknown lines in the current one.
constexpr const char* kGraphFileName = "STATGRAF.DAT";
constexpr const char* kUnknownListName = "KV_UNK.LST";

// "CALLERS" for node 0, "CALLERS.<i>" for the further nodes.
Text NodeLogName(int node);
// The backup prefix, "CALLERS" and ".BAK" for node 0 or ".B<i>" for node i.
// Nodes from 100 on keep all their digits, so no two logs share a backup.
Text NodeBackupName(std::string_view prefix, int node);
constexpr const char* kLogDatePicture = "mm-dd-yy";
constexpr const char* kLogTimePicture = "hh:mm:ss";
// The event code of a remark line, the third character.
constexpr uint8_t kRemarkCode = 0x9D;

enum class CallerLineKind {
  Empty,
  Logon,
  Ignored,
  ErrorCorrected,
  Remark,
  InputTimeout,
  IllegalAttempt,
  CarrierLost,
  Download,
  Upload,
  ErrorLogged,
  NewCaller,
  MessageLeft,
  Beeped,
  Logoff,
  MissingDownload,
  DoorOpened,
  BulletinRead,
  RejectedSpeed,
  Unknown,
};

// The event codes of the third column and the kinds they stand for.
struct EventCode {
  uint8_t code;
  CallerLineKind kind;
};
inline constexpr EventCode kEventCodes[] = {
    {0x80, CallerLineKind::Ignored},        {0x90, CallerLineKind::ErrorCorrected},
    {kRemarkCode, CallerLineKind::Remark},  {0xDB, CallerLineKind::InputTimeout},
    {0xDC, CallerLineKind::IllegalAttempt}, {0xDD, CallerLineKind::CarrierLost},
    {0xDE, CallerLineKind::Download},       {0xDF, CallerLineKind::Upload},
    {0xE0, CallerLineKind::ErrorLogged},    {0xE1, CallerLineKind::NewCaller},
    {0xE2, CallerLineKind::MessageLeft},    {0xE3, CallerLineKind::Beeped},
    {0xE4, CallerLineKind::Logoff},         {0xE5, CallerLineKind::MissingDownload},
    {0xE7, CallerLineKind::DoorOpened},     {0xE8, CallerLineKind::BulletinRead},
    {0xF7, CallerLineKind::RejectedSpeed},
};

// The kind of every byte in the third column, built once.
struct EventTable {
  CallerLineKind kinds[256];
  constexpr EventTable() : kinds() {
    for (auto& kind : kinds) kind = CallerLineKind::Unknown;
    for (const auto& event : kEventCodes) kinds[event.code] = event.kind;
  }
};
inline constexpr EventTable kEventTable;

// Empty; Logon when the first character is above a blank; otherwise an event
// line decided by its third character. An event line of one or two
// characters has no event code and is Unknown. Inline: it runs for every
// line of the log.
inline CallerLineKind ClassifyCallerLine(std::string_view line) {
  if (line.empty()) return CallerLineKind::Empty;
  if (static_cast<uint8_t>(line[0]) > 0x20) return CallerLineKind::Logon;
  if (line.size() < 3) return CallerLineKind::Unknown;
  return kEventTable.kinds[static_cast<uint8_t>(line[2])];
}

// A whole number read like a settings Number line (leading blanks, optional
// sign, digits running to the end of the text); 0 and not ok otherwise, also
// for a number beyond 32 bits.
struct WholeNumber {
  int32_t value;
  bool ok;
};
WholeNumber ReadWholeNumber(std::string_view text);

// The same for a decimal number: optional sign, digits with an optional
// fraction ("12", "12.5", ".5", "5."), at least one digit, no exponent.
struct RealNumber {
  double value;
  bool ok;
};
RealNumber ReadRealNumber(std::string_view text);

// True when the line holds " ANSI " (blank, ANSI, blank) anywhere.
bool HasAnsiMarker(std::string_view line);

// Column of the first blank of the first " @ " in the line; 0 when absent.
int LogonStampColumn(std::string_view line);

// The texts are views into the line (or a constant), valid as long as it is.
struct LogonFields {
  std::string_view logonDate;  // "mm-dd-yy", the 8 columns before " @ "
  std::string_view logonTime;  // "hh:mm:ss" after it; "24:00:00" becomes "00:00:00"
  // The connection speed as the 16-bit pattern the speed classes compare:
  // 38400 keeps its pattern, 0 stands for an unreadable or missing speed.
  int16_t speed;
  bool ansi;  // the line holds " ANSI "
};
// The fields of a logon line; nothing when it has no " @ ".
std::optional<LogonFields> ParseLogonLine(std::string_view line);

// The 8 characters after the first " @ " of a Logoff or CarrierLost line,
// unchanged ("24:00:00" stays), a view into the line; nothing without " @ ".
std::optional<std::string_view> ParseLogoffTime(std::string_view line);

// Messaging times are kept as whole ten-millionths of a minute: the eight
// characters of the field hold at most seven decimals, so every time the log
// writes is exact, and so is any sum of them, in whatever order it is taken.
constexpr int kMessagingDecimals = 7;
constexpr int64_t kMessagingUnitsPerMinute = 10'000'000;

// Minutes of messaging, in ten-millionths: the 8 characters after the first
// "ging:" without blanks and letters; nothing when absent, unreadable or not
// above 0.
// Inline over MessagingUnits (0 for none): a plain number comes back from
// the call, and the option is taken apart where it is used.
int64_t MessagingUnits(std::string_view line);
inline std::optional<int64_t> ReadMessagingMinutes(std::string_view line) {
  int64_t units = MessagingUnits(line);
  if (units == 0) return std::nullopt;
  return units;
}

// A Download line's file name: column 6 up to the first blank at or after
// column 6, at most 12 characters, a view into the line; nothing without
// such a blank.
std::optional<std::string_view> ReadDownloadFileName(std::string_view line);

// The character right after the first "g " of the line; nothing when there
// is no "g " or nothing follows it.
std::optional<char> ReadProtocolLetter(std::string_view line);

// The twelve protocols in report order, by their letters.
constexpr int kProtocolCount = 12;
constexpr char kProtocolLetters[kProtocolCount + 1] = "1ABCGHJKMXYZ";
// Index 0-11 of the protocol a letter stands for; -1 for no protocol.
int ProtocolIndex(char letter);

// A MessageLeft line's count: 1 without "QMU"; with "QMU" the number after
// the first ":" to the end of the line (0 when unreadable); nothing with
// "QMU" and no ":".
std::optional<int32_t> ReadMessageCount(std::string_view line);

// A DoorOpened line's door: columns 21-23 without blanks, punctuation and
// letters; nothing unless it reads as 1 to 255.
std::optional<int> ReadDoorNumber(std::string_view line);

// A BulletinRead line's bulletin: columns 17-18 without trailing blanks, read
// as a real and truncated; nothing unless it is 1 to 99.
std::optional<int> ReadBulletinNumber(std::string_view line);

// A RejectedSpeed line's speed: columns 6-9 without trailing blanks.
WholeNumber ReadRejectedSpeed(std::string_view line);

}  // namespace quorin
