/*
 * Joins separately counted chunks into one total equal to a single pass over the lines.
 * TakeLeadingLine sets aside a chunk's first timed closing line before any logon, and
 * MergeChunkTallies uses it if total has a call open. Chunks must be merged in file order, because
 * the open call and the stamps pass from one to the next.
 */
#include "tally_chunks.h"

#include "tally_fields.h"

namespace quorin {

namespace {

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
  if (chunk.leadingClose || (kind != CallerLineKind::Logoff && kind != CallerLineKind::CarrierLost))
    return false;
  auto logoff = ParseLogoffTime(line);
  if (!logoff) return false;  // closes nothing: counted as usual
  chunk.leadingClose = true;
  chunk.leadingLogoffTime.assign(*logoff);
  chunk.leadingMessaging = ReadMessagingMinutes(line).value_or(0);
  // A true return keeps the line from TallyCallerLine, so its carrier loss is counted here.
  if (kind == CallerLineKind::CarrierLost) ++chunk.tallies.carrierLosses;
  return true;
}

void MergeChunkTallies(CallerTallies& total, const ChunkTallies& chunk) {
  // Must come before the stamps below, which overwrite the open call's logon time and weekday.
  if (chunk.leadingClose && total.callOpen) CloseOpenCall(total, chunk);
  const CallerTallies& part = chunk.tallies;
  ForEachSummedField(
      [&](const auto& field) { AddSummed(total.*field.member, part.*field.member); });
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
    // The last logon with a stamp, as one pass leaves it, open or not.
    total.logonTime = part.logonTime;
    total.logonWeekday = part.logonWeekday;
  }
  // A chunk that closed no call of its own must not blank the time already held.
  if (part.closedCalls > 0) total.lastLogoffTime = part.lastLogoffTime;
  total.closedCalls += part.closedCalls;
  // Without a logon line the chunk opened nothing, so total's own state stands.
  if (chunk.sawLogon) total.callOpen = part.callOpen;
}

}  // namespace quorin
