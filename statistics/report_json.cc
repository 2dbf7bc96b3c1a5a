// The JSON form of the report. Every text from the host's files is turned
// from code page 437 into UTF-8 before it reaches the JSON library, which
// accepts nothing else.
#include <nlohmann/json.hpp>

#include "cp437.h"
#include "figures.h"
#include "format.h"
#include "report_trends.h"
#include "web_report.h"

namespace quorin {

namespace {

using json = nlohmann::ordered_json;

// The library throws when it writes a string that is not valid UTF-8, and a code page 437 byte
// above 127 seldom is. An empty text gives "", not null.
json HostText(std::string_view bytes) {
  std::string utf8;
  platform::Cp437ToUtf8(bytes, utf8);
  return utf8;
}

// Writes each entry from index 0, zeros included, so a reader can rely on the position; Used
// leaves zeros out and therefore gives each number.
template <int N>
json Array(const Count (&values)[N]) {
  return json(std::vector<Count>(std::begin(values), std::end(values)));
}

// {number, count} for each entry first..last with a count above 0.
json Used(const Count* counts, int first, int last) {
  // Starting from an explicit array makes an empty result "[]"; a default json value would be
  // written as null.
  json list = json::array();
  for (int item = first; item <= last; ++item) {
    if (counts[item] > 0) list.push_back({{"number", item}, {"count", counts[item]}});
  }
  return list;
}

// An object keyed by the protocols' report names; value(index) gives each.
template <typename Value>
json ByProtocol(Value value) {
  // The keys keep the order of the protocol indexes, because this json type preserves the order of
  // insertion.
  json object = json::object();
  for (int protocol = 0; protocol < kProtocolCount; ++protocol) {
    object[kProtocolNames[protocol]] = value(protocol);
  }
  return object;
}

json Tallies(const CallerTallies& t) {
  // The library turns a braced list into an object only if each element is a pair that starts with
  // a string; one element of another shape would make the whole an array. The entries of
  // speedCount and speedClassNames belong together by index.
  return {
      {"totalCallers", t.totalCallers},
      {"speedCount", Array(t.speedCount)},
      {"speedClassNames", kSpeedClassNames},
      {"ansiCallers", t.ansiCallers},
      {"errorCorrectedCalls", t.errorCorrectedCalls},
      {"newCallers", t.newCallers},
      {"messagesLeft", t.messagesLeft},
      {"messagers", t.messagers},
      {"messagingMinutes", ValueOf(MessagingMinutes(t))},
      {"doorsOpened", t.doorsOpened},
      {"carrierLosses", t.carrierLosses},
      {"beeps", t.beeps},
      {"errors", t.errors},
      {"unknownEntries", t.unknownEntries},
      {"illegalAttempts", t.illegalAttempts},
      {"inputTimeouts", t.inputTimeouts},
      {"uploads", t.uploads},
      {"downloads", t.downloads},
      {"protocolCount", ByProtocol([&](int p) { return t.protocolCount[p]; })},
      {"missingDownloads", t.missingDownloads},
      {"remarks", t.remarks},
      {"totalCallSeconds", t.totalCallSeconds},
      {"hourSeconds", Array(t.hourSeconds)},
      {"daySeconds", Array(t.daySeconds)},
      {"bulletinTotal", t.bulletinTotal},
      {"bulletinReads", Used(t.bulletinReads, 1, kBulletins)},
      {"doorOpens", Used(t.doorOpens, 1, t.highestDoor)},
      {"highestDoor", t.highestDoor},
      {"firstLogonDate", HostText(t.firstLogonDate)},
      {"firstLogonTime", HostText(t.firstLogonTime)},
      {"lastLogonDate", HostText(t.lastLogonDate)},
      {"lastLogoffTime", HostText(t.lastLogoffTime)},
  };
}

json Period(const CallerTallies& t) {
  PeriodEnds ends = PeriodOf(t);
  // Without a known period both ends are null, so a reader can tell it from a real date; the span
  // figures are still written.
  bool known = ends.valid && t.firstStampTaken;
  return {
      {"start", known ? json(IsoDateTime(ends.oldest)) : json(nullptr)},
      {"end", known ? json(IsoDateTime(ends.newest)) : json(nullptr)},
      {"spanSeconds", t.spanSeconds},
      {"spanDays", ValueOf(SpanDays(t))},
      {"spanWeeks", ValueOf(SpanWeeks(t))},
  };
}

// A table's entries against an even spread of the period over them.
template <int N>
json TableRatios(const Count (&seconds)[N], Count spanSeconds) {
  json list = json::array();
  // These are ratios, not percents: a share written here as 0.01 is drawn as 1 in the HTML charts.
  for (Count entry : seconds) list.push_back(ValueOf(TableShare(entry, spanSeconds, N)));
  return list;
}

json Summary(const CallerTallies& t, int64_t linesRead) {
  auto ofCallers = [&](Count count) { return ValueOf(CallerShare(t, count)); };
  // The three lists are filled in step, one entry for each speed class, in the index order of
  // speedClassNames in the tallies.
  json shown = json::array(), rejected = json::array(), ratio = json::array();
  for (int speed = 0; speed < kSpeedClassCount; ++speed) {
    ShownSpeed s = ShownSpeedCount(t, speed);
    shown.push_back(s.count);
    rejected.push_back(s.rejected);
    ratio.push_back(ofCallers(s.count));
  }
  // Names with Ratio hold fractions of 1, and utilisationTenthsOfPercent holds a whole number: a
  // utilisation of a quarter is 0.25 in the one and 250 in the other.
  return {
      {"totalCallersShown", ShownCallers(t)},
      {"speedShown", shown},
      {"speedRejected", rejected},
      {"speedRatio", ratio},
      {"ansiCallersRatio", ofCallers(t.ansiCallers)},
      {"errorCorrectedCallsRatio", ofCallers(t.errorCorrectedCalls)},
      {"newCallersRatio", ofCallers(t.newCallers)},
      {"callersPerWeek", ValueOf(CallersPerWeek(t))},
      {"callersPerDay", ValueOf(CallersPerDay(t))},
      {"callLengthMinutes", ValueOf(AverageCallLength(t))},
      {"messagingMinutesPerCall", ValueOf(AverageMessagingTime(t))},
      {"messagingRatioOfCallLength", ValueOf(MessagingShare(t))},
      {"messagersRatio", ofCallers(t.messagers)},
      {"doorsOpenedRatio", ofCallers(t.doorsOpened)},
      {"carrierLossesRatio", ofCallers(t.carrierLosses)},
      {"inputTimeoutsRatio", ofCallers(t.inputTimeouts)},
      {"protocolRatio",
       ByProtocol([&](int p) { return ValueOf(DownloadShare(t, t.protocolCount[p])); })},
      {"downloadsPerCall", ValueOf(DownloadsPerCall(t))},
      {"utilisationRatio", ValueOf(Utilisation(t))},
      {"utilisationTenthsOfPercent", static_cast<int64_t>(GraphValue(t))},
      {"hourRatio", TableRatios(t.hourSeconds, t.spanSeconds)},
      {"dayRatio", TableRatios(t.daySeconds, t.spanSeconds)},
      {"remarkRatioOfLines", ValueOf(RemarkShare(t, linesRead))},
  };
}

json History(const GraphHistory& history) {
  // The points keep the order of the history and are not sorted by day as for the HTML chart;
  // several runs on one day each get an entry.
  json list = json::array();
  for (const GraphPoint& point : history.points) {
    list.push_back(
        {{"date", IsoDate(point.day)}, {"utilisation", ValueOf(GraphUtilisation(point))}});
  }
  return list;
}

}  // namespace

std::string ReportJson(const WebReportInput& input) {
  json document = {
      {"schemaVersion", kJsonSchemaVersion},
      {"program", "keldrova"},
      {"runDate", IsoDate(input.today)},
      {"linesRead", input.linesRead},
      {"remarkLines", input.tallies.remarks},
      {"tallies", Tallies(input.tallies)},
      {"period", Period(input.tallies)},
      {"summary", Summary(input.tallies, input.linesRead)},
      {"history", History(input.history)},
      {"historyUnreadableLines", input.history.unreadableLines},
      {"boardName", HostText(input.boardName)},
  };
  // The key is missing, not null, when there are no trends, and the test also guards the
  // dereference. Added here, it comes after the keys above.
  if (input.trends != nullptr) document["trends"] = TrendsJson(*input.trends);
  // The key exists only for a report on a chosen period; within it, an open end is null.
  if (input.period) {
    document["archivePeriod"] = {
        {"from", input.periodFrom.empty() ? json(nullptr) : json(input.periodFrom)},
        {"to", input.periodTo.empty() ? json(nullptr) : json(input.periodTo)}};
  }
  // Indents by 2 blanks and throws if a string is not UTF-8, so a new text field from the host's
  // files must pass through HostText first.
  return document.dump(2) + "\n";
}

}  // namespace quorin
