/*
 * Reads the board's name from the settings file through a callback, and turns day numbers and time
 * stamps into ISO text.
 */
#include "web_report.h"

#include "format.h"
#include "report.h"
#include "settings.h"

namespace quorin {

namespace {

bool TakeBoardName(int lineNumber, const Text& line, void* context) {
  if (lineNumber == 1) *static_cast<Text*>(context) = SettingsText(line, 80);
  return true;
}

}  // namespace

Text ReadBoardName() {
  Text name;
  ReadSettingsFile(kProgramName, TakeBoardName, &name);
  return name;
}

Text IsoDate(DayNumber day) {
  return FormatDate("yyyy-mm-dd", day);
}

Text IsoDateTime(DateTime stamp) {
  // 3725 seconds give hour 1, minute 62 % 60 = 2 and second 5, so the time reads 01:02:05.
  DaySeconds s = stamp.seconds;
  Text text = IsoDate(stamp.day);
  text += "T";
  text += TwoDigits(static_cast<unsigned>(s / 3600)) + ":";
  text += TwoDigits(static_cast<unsigned>(s / 60 % 60)) + ":";
  text += TwoDigits(static_cast<unsigned>(s % 60));
  return text;
}

}  // namespace quorin
