/*
 * Lets runs of log lines be tallied apart and then joined in file order. While a chunk is scanned,
 * TakeLeadingLine sets aside the first closing line found before any logon; MergeChunkTallies
 * later uses it to close a call left open by the earlier chunks, then adds the counters and
 * carries the stamps and open call onward. The period is not merged, so FinishTallies belongs
 * after the last merge.
 */
#include "tally_chunks.h"

namespace quorin {

namespace {

template <size_t N>
void AddEach(Count (&total)[N], const Count (&chunk)[N]) {
  for (size_t i = 0; i < N; ++i) total[i] += chunk[i];
}

// Closes the call that was open before the chunk, as its logoff line would.
void CloseOpenCall(CallerTallies& total, const ChunkTallies& chunk) {
  total.callOpen = false;
  ++total.closedCalls;
  total.lastLogoffTime = chunk.leadingLogoffTime;
  if (chunk.leadingMessaging > 0) {
    total.messagingMinutes += chunk.leadingMessaging;
    ++total.messagers;
  }
  SpreadCall(total, total.logonTime, chunk.leadingLogoffTime, total.logonWeekday);
}

}  // namespace

bool TakeLeadingLine(ChunkTallies& chunk, std::string_view line) {
  CallerLineKind kind = ClassifyCallerLine(line);
  if (kind == CallerLineKind::Logon) {
    chunk.sawLogon = true;
    return false;
  }
  // Only the first closing line is kept. Later ones go to the usual tally, where no call is open,
  // so a logoff adds nothing and a carrier loss is just counted.
  if (chunk.leadingClose || (kind != CallerLineKind::Logoff && kind != CallerLineKind::CarrierLost))
    return false;
  auto logoff = ParseLogoffTime(line);
  if (!logoff) return false;  // closes nothing: counted as usual
  chunk.leadingClose = true;
  chunk.leadingLogoffTime.assign(*logoff);
  chunk.leadingMessaging = ReadMessagingMinutes(line).value_or(0);
  // Returning true keeps this line from TallyCallerLine, so the loss is counted here, whether or
  // not the merge finds an open call.
  if (kind == CallerLineKind::CarrierLost) ++chunk.tallies.carrierLosses;
  return true;
}

void MergeChunkTallies(CallerTallies& total, const ChunkTallies& chunk) {
  // Must come first: the close needs total's own logonTime and logonWeekday, which the end of this
  // function may overwrite with the chunk's.
  if (chunk.leadingClose && total.callOpen) CloseOpenCall(total, chunk);
  const CallerTallies& part = chunk.tallies;
  total.totalCallers += part.totalCallers;
  AddEach(total.speedCount, part.speedCount);
  total.ansiCallers += part.ansiCallers;
  total.errorCorrectedCalls += part.errorCorrectedCalls;
  total.newCallers += part.newCallers;
  total.messagesLeft += part.messagesLeft;
  total.messagers += part.messagers;
  total.messagingMinutes += part.messagingMinutes;
  total.doorsOpened += part.doorsOpened;
  total.carrierLosses += part.carrierLosses;
  total.beeps += part.beeps;
  total.errors += part.errors;
  total.unknownEntries += part.unknownEntries;
  total.illegalAttempts += part.illegalAttempts;
  total.inputTimeouts += part.inputTimeouts;
  total.uploads += part.uploads;
  total.downloads += part.downloads;
  AddEach(total.protocolCount, part.protocolCount);
  total.missingDownloads += part.missingDownloads;
  total.remarks += part.remarks;
  total.totalCallSeconds += part.totalCallSeconds;
  AddEach(total.hourSeconds, part.hourSeconds);
  AddEach(total.daySeconds, part.daySeconds);
  total.bulletinTotal += part.bulletinTotal;
  AddEach(total.bulletinReads, part.bulletinReads);
  AddEach(total.doorOpens, part.doorOpens);
  if (part.highestDoor > total.highestDoor) total.highestDoor = part.highestDoor;
  if (part.firstStampTaken) {
    if (!total.firstStampTaken) {
      total.firstStampTaken = true;
      total.firstLogonDate = part.firstLogonDate;
      total.firstLogonTime = part.firstLogonTime;
    }
    total.lastLogonDate = part.lastLogonDate;
    total.weekdayDate = part.weekdayDate;
    total.weekdayOfDate = part.weekdayOfDate;
  }
  // Without a close of its own, the chunk leaves the earlier time standing, including one just set
  // by CloseOpenCall.
  if (part.closedCalls > 0) total.lastLogoffTime = part.lastLogoffTime;
  total.closedCalls += part.closedCalls;
  // A chunk without a logon line leaves total's call state alone, so one call can stay open across
  // several chunks.
  if (chunk.sawLogon) {
    total.callOpen = part.callOpen;
    total.logonTime = part.logonTime;
    total.logonWeekday = part.logonWeekday;
  }
}

}  // namespace quorin
