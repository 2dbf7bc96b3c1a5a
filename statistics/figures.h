// The report's figures as exact quotients of the tallies' whole numbers, for
// every page or file that shows them. The guards of the summary page apply:
// with no callers the figures are taken of 1 caller, with no downloads the
// protocol shares of 1 download.
#pragma once

#include "report_format.h"
#include "tallies.h"

namespace quorin {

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

}  // namespace quorin
