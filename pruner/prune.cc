#include "prune.h"

#include <cctype>
#include <charconv>
#include <string>

#include "caller_log.h"
#include "format.h"

namespace quorin {

Text NodeLogName(int node) {
  Text name = kCallerLogName;
  if (node > 0) {
    name += '.';
    name += std::to_string(node);
  }
  return name;
}

Text NodeBackupName(std::string_view prefix, int node) {
  Text name(prefix);
  name += kCallerLogName;
  if (node == 0) {
    name += ".BAK";
  } else {
    name += ".B";
    name += std::to_string(node);
  }
  return name;
}

double ReadWindowDays(std::string_view parameter) {
  size_t i = parameter.find_first_not_of(' ');
  if (i == std::string_view::npos) return 0;
  std::string_view text = parameter.substr(i);
  bool negative = false;
  if (text[0] == '+' || text[0] == '-') {
    negative = text[0] == '-';
    text.remove_prefix(1);
  }
  // Only digits or a point may start the number: no "inf", "nan" or hex.
  if (text.empty() || !(std::isdigit(static_cast<unsigned char>(text[0])) || text[0] == '.')) {
    return 0;
  }
  double value = 0;
  auto [end, error] =
      std::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::general);
  if (error != std::errc() || end != text.data() + text.size()) return 0;
  return negative ? -value : value;
}

bool ReadLogonStamp(std::string_view line, int64_t& stamp) {
  if (line.empty() || static_cast<unsigned char>(line[0]) <= ' ') return false;
  int p = LogonStampColumn(line);
  if (p < 13) return false;
  // The date stands in the 8 columns before " @ ", the time after it.
  DayNumber day = ParseDate(kLogDatePicture, line.substr(static_cast<size_t>(p - 9), 8));
  std::string_view time = line.size() >= static_cast<size_t>(p + 2)
                              ? line.substr(static_cast<size_t>(p + 2), 8)
                              : std::string_view();
  DaySeconds seconds = ParseTime(kLogTimePicture, time);
  if (day == NoDate || seconds == NoTime) return false;
  stamp = static_cast<int64_t>(day) * kSecondsPerDay + seconds;
  return true;
}

bool RemoveLine(AgeWindow& window, std::string_view line) {
  bool marked = false;
  if (window.days > 0) {
    int64_t stamp;
    if (ReadLogonStamp(line, stamp)) {
      window.current = stamp;
      if (stamp > window.newest) window.newest = stamp;
    }
    marked = static_cast<double>(window.newest - window.current) > window.days * kSecondsPerDay;
  }
  bool remark = line.size() >= 3 && static_cast<uint8_t>(line[2]) == kRemarkCode;
  return marked || remark;
}

}  // namespace quorin
