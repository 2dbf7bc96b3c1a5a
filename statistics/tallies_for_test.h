// Whether two tallies agree in every field the report and the period depend
// on, for the tests and the fuzz harness of the chunked scan.
#pragma once

#include <cstddef>

#include "tallies.h"

namespace quorin_test_tallies {

using quorin::CallerTallies;
using quorin::Count;

// Both arrays share N, so comparing tables of different lengths, such as hourSeconds with
// daySeconds, does not compile.
template <size_t N>
inline bool SameCounts(const Count (&a)[N], const Count (&b)[N]) {
  for (size_t i = 0; i < N; ++i) {
    if (a[i] != b[i]) return false;
  }
  return true;
}

// Every field the report and the period depend on.
inline bool SameTallies(const CallerTallies& a, const CallerTallies& b) {
  // Text and counter fields must match exactly. weekdayDate and weekdayOfDate stay out, since they
  // only remember the last weekday worked out and change no count. logonTime and logonWeekday
  // matter only for closing an open call, so they are compared only while callOpen is set; that a
  // alone is asked is enough, because the line before has already required both flags to be equal.
  // A field added to CallerTallies has to be added here by hand, or a difference in it goes
  // unnoticed.
  return a.totalCallers == b.totalCallers && SameCounts(a.speedCount, b.speedCount) &&
         a.ansiCallers == b.ansiCallers && a.errorCorrectedCalls == b.errorCorrectedCalls &&
         a.newCallers == b.newCallers && a.messagesLeft == b.messagesLeft &&
         a.messagers == b.messagers && a.messagingMinutes == b.messagingMinutes &&
         a.doorsOpened == b.doorsOpened && a.carrierLosses == b.carrierLosses &&
         a.beeps == b.beeps && a.errors == b.errors && a.unknownEntries == b.unknownEntries &&
         a.illegalAttempts == b.illegalAttempts && a.inputTimeouts == b.inputTimeouts &&
         a.uploads == b.uploads && a.downloads == b.downloads &&
         SameCounts(a.protocolCount, b.protocolCount) && a.missingDownloads == b.missingDownloads &&
         a.remarks == b.remarks && a.totalCallSeconds == b.totalCallSeconds &&
         SameCounts(a.hourSeconds, b.hourSeconds) && SameCounts(a.daySeconds, b.daySeconds) &&
         a.bulletinTotal == b.bulletinTotal && SameCounts(a.bulletinReads, b.bulletinReads) &&
         SameCounts(a.doorOpens, b.doorOpens) && a.highestDoor == b.highestDoor &&
         a.firstLogonDate == b.firstLogonDate && a.firstLogonTime == b.firstLogonTime &&
         a.lastLogonDate == b.lastLogonDate && a.lastLogoffTime == b.lastLogoffTime &&
         a.firstStampTaken == b.firstStampTaken && a.closedCalls == b.closedCalls &&
         a.callOpen == b.callOpen &&
         (!a.callOpen || (a.logonTime == b.logonTime && a.logonWeekday == b.logonWeekday)) &&
         a.spanSeconds == b.spanSeconds;
}

}  // namespace quorin_test_tallies
