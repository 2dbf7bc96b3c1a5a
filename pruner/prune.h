// The pruner's rules for one caller log: the names of the logs and their
// backups, the age window read from the command line, and the verdict on
// each line (remark lines always go; with a window, the lines of calls that
// are too old go with their logon line).
#pragma once

#include <climits>
#include <cstdint>
#include <string_view>

#include "caller_log.h"
#include "text.h"

namespace quorin {

// The age window from the last command-line parameter, W days: leading
// blanks, then wholly a decimal number (sign, digits, fraction, exponent).
// The window is active when W is above 0; a call is then too old when it
// began more than W * 86400 seconds before the newest, and as the stamps
// are whole seconds that is more than the whole part of W * 86400, worked
// out exactly from the digits as written (7.5 or 0.7 days are exact).
struct WindowLimit {
  bool active = false;  // W read and above 0
  int64_t seconds = 0;  // the whole part of W * 86400, at most kNoLimit
  bool number = false;  // the parameter read as a number (W may be 0 or less)
};
constexpr int64_t kNoLimit = INT64_MAX;
WindowLimit ReadWindowLimit(std::string_view parameter);

// The stamp of a logon line in seconds (day number * 86400 + seconds; whole
// seconds, so a call exactly the window's days older compares exact): the line
// starts above a blank and its first " @ " starts after column 12. A stamp
// whose date or time does not read is no stamp, so such a line takes the
// verdict of the last stamp above it, as a line without stamp does.
bool ReadLogonStamp(std::string_view line, int64_t& stamp);

struct AgeWindow {
  WindowLimit limit;
  int64_t newest = 0;   // the highest stamp met so far in the log
  int64_t current = 0;  // the stamp of the last stamped line
};

// The characters a line's verdict is taken from: the line (as a raw line
// with its own end, ForEachRawLineBefore) without its CR or CR LF, of which
// the first 255, as the host's text reader gives a line. The verdict
// removes or keeps the whole line: a kept line is written back byte for
// byte, however long it is and whatever it holds (byte 26 included).
inline std::string_view VerdictView(std::string_view line) {
  if (line.size() >= 2 && line.back() == '\n' && line[line.size() - 2] == '\r') {
    line.remove_suffix(2);
  } else if (!line.empty() && line.back() == '\r') {
    line.remove_suffix(1);
  }
  return line.substr(0, kMaxText);
}

// A remark line: its third character is code 157 (the first is not looked
// at).
inline bool IsRemarkLine(std::string_view line) {
  return line.size() >= 3 && static_cast<uint8_t>(line[2]) == kRemarkCode;
}

// True when a line with these stamps goes by the window: its call began more
// than the window's days before the newest call met so far.
inline bool TooOld(const WindowLimit& limit, int64_t newest, int64_t current) {
  return limit.active && newest - current > limit.seconds;
}

// True when the line is to be removed: a remark line (third character code
// 157), or, with an active window, a line whose call began more than the
// window's days before the newest call met so far.
bool RemoveLine(AgeWindow& window, std::string_view line);

}  // namespace quorin
