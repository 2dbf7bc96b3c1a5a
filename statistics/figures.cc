/*
 * Turns the tallies into figures held as numerator and denominator, so nothing is lost to rounding
 * until a figure is printed or converted. Unit factors are multiplied into one side instead of
 * being divided out. Per-caller figures take their count from ShownCallers; the period has no such
 * guard, so a span of 0 leaves a zero denominator, which ValueOf turns into 0.
 */
#include "figures.h"

namespace quorin {

namespace {

constexpr Wide kSecondsPerMinute = 60;
constexpr Wide kSecondsPerDayWide = 86400;
constexpr Wide kSecondsPerWeek = 7 * kSecondsPerDayWide;

}  // namespace

double ValueOf(Quotient value) {
  if (value.denominator == 0) return 0;
  return static_cast<double>(value.numerator) / static_cast<double>(value.denominator);
}

ShownSpeed ShownSpeedCount(const CallerTallies& t, int speedClass) {
  Count count = t.speedCount[speedClass];
  // Relies on the rejecting classes having the lowest indexes. A count of -3 there returns {3,
  // true}; in a faster class it would pass through negative.
  if (speedClass <= Bps4800to7200 && count < 0) return {-count, true};
  return {count, false};
}

Count ShownCallers(const CallerTallies& t) {
  return t.totalCallers == 0 ? 1 : t.totalCallers;
}

Quotient CallerShare(const CallerTallies& t, Count count) {
  return {count, ShownCallers(t)};
}

Quotient DownloadShare(const CallerTallies& t, Count count) {
  return {count, t.downloads == 0 ? 1 : t.downloads};
}

Quotient CallersPerWeek(const CallerTallies& t) {
  // Widened first, so the product is formed in Wide. One caller in 2,419,200 seconds gives 604,800
  // / 2,419,200, or 0.25.
  return {Wide(ShownCallers(t)) * kSecondsPerWeek, t.spanSeconds};
}

Quotient CallersPerDay(const CallerTallies& t) {
  return {Wide(ShownCallers(t)) * kSecondsPerDayWide, t.spanSeconds};
}

Quotient AverageCallLength(const CallerTallies& t) {
  return {t.totalCallSeconds, kSecondsPerMinute * ShownCallers(t)};
}

Quotient AverageMessagingTime(const CallerTallies& t) {
  return {t.messagingMinutes, Wide(kMessagingUnitsPerMinute) * ShownCallers(t)};
}

Quotient MessagingShare(const CallerTallies& t) {
  // (messaging / callers) / (seconds / 60 / callers): the callers cancel.
  return {t.messagingMinutes * kSecondsPerMinute,
          Wide(kMessagingUnitsPerMinute) * t.totalCallSeconds};
}

Quotient DownloadsPerCall(const CallerTallies& t) {
  return {t.downloads, ShownCallers(t)};
}

Quotient Utilisation(const CallerTallies& t) {
  return {t.totalCallSeconds, t.spanSeconds};
}

Quotient SpanDays(const CallerTallies& t) {
  return {t.spanSeconds, kSecondsPerDayWide};
}

Quotient SpanWeeks(const CallerTallies& t) {
  return {t.spanSeconds, kSecondsPerWeek};
}

Quotient TableShare(Count seconds, Count spanSeconds, int entries) {
  // Multiplying by entries equals dividing by an even share: 3,600 seconds in one of 24 entries
  // over 86,400 gives 1.
  return {Wide(seconds) * entries, spanSeconds};
}

Quotient RemarkShare(const CallerTallies& t, int64_t linesRead) {
  return {t.remarks, linesRead};
}

Wide GraphValue(const CallerTallies& t) {
  return Rounded(Times(Utilisation(t), 1000));
}

Quotient MessagingMinutes(const CallerTallies& t) {
  return {t.messagingMinutes, kMessagingUnitsPerMinute};
}

}  // namespace quorin
