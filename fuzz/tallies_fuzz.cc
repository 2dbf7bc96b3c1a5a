// KELDROVA's tallies over a fuzzed caller log, line by line as its scan
// feeds them, then the period worked out.
#include <cstdint>
#include <string_view>

#include "figures.h"
#include "fuzz_input.h"
#include "report_format.h"
#include "tallies.h"

using namespace quorin;
using quorin::fuzz::Require;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  // One object serves all inputs, and assigning a fresh CallerTallies clears it, so counts do not
  // add up across runs. Being static, it needs no capture in the lambda below.
  static CallerTallies* tallies = new CallerTallies;
  *tallies = CallerTallies();
  quorin::fuzz::ForEachLine(bytes, [](std::string_view line) {
    if (!line.empty()) TallyCallerLine(*tallies, line);
  });
  // Runs once, after the last line and before the checks and figures below read the tallies.
  FinishTallies(*tallies);
  Require(tallies->highestDoor >= 0 && tallies->highestDoor <= kDoors);
  Require(tallies->totalCallSeconds >= 0);
  for (Count seconds : tallies->hourSeconds) Require(seconds >= 0);
  for (Count seconds : tallies->daySeconds) Require(seconds >= 0);
  // The report's fields of what was counted.
  const CallerTallies& t = *tallies;
  // An input without lines still gets here, so the shares and averages also run on tallies that
  // counted no line.
  for (Count count : {t.totalCallers, t.messagesLeft, t.remarks, t.downloads, t.unknownEntries}) {
    CountField(count);
    PercentField(CallerShare(t, count));
    AverageField(Quotient{count, t.spanSeconds}, 5);
    TablePercentField(TableShare(count, t.spanSeconds, kHours));
    TableBarCells(68, count, t.totalCallSeconds, t.spanSeconds);
    ListEntry(t.highestDoor, count);
  }
  AverageField(AverageMessagingTime(t), 4);
  PercentField(MessagingShare(t));
  AverageField(CallersPerWeek(t), 5);
  OneDecimal(SpanWeeks(t));
  return 0;
}
