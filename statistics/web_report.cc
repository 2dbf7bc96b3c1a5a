/*
 * Formats calendar values as ISO text, IsoDateTime adding the time of day to IsoDate's form.
 */
#include "web_report.h"

#include "format.h"

namespace quorin {

Text IsoDate(DayNumber day) {
  return FormatDate("yyyy-mm-dd", day);
}

Text IsoDateTime(DateTime stamp) {
  DaySeconds s = stamp.seconds;
  Text text = IsoDate(stamp.day);
  text += "T";
  // 3725 seconds give 01:02:05.
  text += TwoDigits(static_cast<unsigned>(s / 3600)) + ":";
  text += TwoDigits(static_cast<unsigned>(s / 60 % 60)) + ":";
  text += TwoDigits(static_cast<unsigned>(s % 60));
  return text;
}

}  // namespace quorin
