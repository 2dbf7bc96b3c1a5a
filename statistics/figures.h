// The report's figures as exact quotients of the tallies' whole numbers, for
// every page or file that shows them. The guards of the summary page apply:
// with no callers the figures are taken of 1 caller, with no downloads the
// protocol shares of 1 download.
#pragma once

#include "report_format.h"
#include "tallies.h"

namespace quorin {

// The names of the speed classes, protocols and weekdays as the report shows
// them, in report order.
constexpr const char* kSpeedClassNames[kSpeedClassCount] = {
    "300 BPS", "1200 BPS", "2400 BPS", "4800-7200 BPS", "9600 BPS", "12000 BPS", "14400 BPS+"};
constexpr const char* kProtocolNames[kProtocolCount] = {
    "1K Xmodem", "ASCII",    "Batch (True) Ymodem",
    "CRC",       "Ymodem-G", "HS/Link",
    "Jmodem",    "Kermit",   "MPT",
    "Xmodem",    "Ymodem",   "Zmodem"};
constexpr const char* kDayNames[kWeekdays] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};

// The value as a floating-point number (0 for a quotient without a value),
// for the forms of the report that carry numbers unrounded.
double ValueOf(Quotient value);

// A speed class as the summary page shows it: one of the four classes that
// take rejections, when its count ended negative, is "Rejected" with the
// count made positive.
struct ShownSpeed {
  Count count;
  bool rejected;
};
ShownSpeed ShownSpeedCount(const CallerTallies& t, int speedClass);

// totalCallers, or 1 when it is 0.
Count ShownCallers(const CallerTallies& t);
// The count as a share of the callers shown.
Quotient CallerShare(const CallerTallies& t, Count count);
// A protocol's count as a share of the downloads (of 1 when there are none).
Quotient DownloadShare(const CallerTallies& t, Count count);
Quotient CallersPerWeek(const CallerTallies& t);
Quotient CallersPerDay(const CallerTallies& t);
// Minutes per caller.
Quotient AverageCallLength(const CallerTallies& t);
// Messaging minutes per caller, and as a share of the average call length.
Quotient AverageMessagingTime(const CallerTallies& t);
Quotient MessagingShare(const CallerTallies& t);
Quotient DownloadsPerCall(const CallerTallies& t);
// totalCallSeconds / spanSeconds.
Quotient Utilisation(const CallerTallies& t);
// The period in days and in weeks.
Quotient SpanDays(const CallerTallies& t);
Quotient SpanWeeks(const CallerTallies& t);
// An entry of the hour or day table against an even spread of the period
// over the entries.
Quotient TableShare(Count seconds, Count spanSeconds, int entries);
// The remark lines among the lines read.
Quotient RemarkShare(const CallerTallies& t, int64_t linesRead);
// The utilisation in tenths of a percent, as STATGRAF.DAT keeps it.
Wide GraphValue(const CallerTallies& t);
// The messaging minutes summed over the log.
Quotient MessagingMinutes(const CallerTallies& t);

}  // namespace quorin
