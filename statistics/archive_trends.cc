/*
 * Keeps the figures of each day in the archive and turns them into the series of the trends.
 * Writing goes from calls to days: the calls of a date are tallied afresh and replace that date's
 * rows in three tables. Reading uses those day rows for the figures, not the calls, so the days
 * must be recomputed after their calls change and before the trends are read. Days and months
 * without calls are filled in, which leaves no gaps in either series.
 */
#include "archive_trends.h"

#include <cstring>
#include <map>

#include "archive.h"
#include "archive_calls.h"
#include "calendar.h"
#include "figures.h"
#include "format.h"

namespace quorin {

namespace {

// The match is exact; -1 means a name this program does not list, and ReadDays passes over such
// rows.
template <size_t N>
int IndexOf(const char* const (&names)[N], std::string_view name) {
  for (size_t i = 0; i < N; ++i) {
    if (name == names[i]) return static_cast<int>(i);
  }
  return -1;
}

// Expects yyyy-mm-dd and picks the numbers by position: "1993-11-21" gives day 21, month 11, year
// 1993. Text of another length is NoDate.
DayNumber DayOf(std::string_view iso) {
  if (iso.size() != 10) return NoDate;
  auto number = [&](size_t at, size_t length) {
    int value = 0;
    for (char c : iso.substr(at, length)) value = value * 10 + (c - '0');
    return value;
  };
  return DayNumberOf(number(8, 2), number(5, 2), number(0, 4));
}

std::string IsoOf(DayNumber day) {
  return std::string(FormatDate("yyyy-mm-dd", day));
}

// The figures of one date's calls, newest first, as the tallies count them.
TrendFigures DayFigures(Statement& calls, std::string_view date) {
  TrendFigures figures;
  CallerTallies tallies;
  BindText(calls, 1, date);
  while (Step(calls)) {
    ++figures.calls;
    // A speed without a class is still counted in calls, so the classes may add up to less than
    // the calls.
    int speedClass = SpeedClassOfLogon(static_cast<int16_t>(ColumnInt(calls, 0)));
    if (speedClass >= 0) ++figures.speedCalls[speedClass];
    for (std::string_view line : SplitCallText(ColumnText(calls, 1))) {
      TallyCallerLine(tallies, line);
    }
  }
  // SQLite refuses to bind a statement that has been stepped and not reset, so this must come
  // before the next date is bound.
  Reset(calls);
  figures.newCallers = tallies.newCallers;
  figures.callSeconds = tallies.totalCallSeconds;
  figures.downloads = tallies.downloads;
  figures.uploads = tallies.uploads;
  figures.messages = tallies.messagesLeft;
  // The size is that of the tallies' array, so both arrays need the same element type and length.
  std::memcpy(figures.protocolDownloads, tallies.protocolCount, sizeof tallies.protocolCount);
  return figures;
}

void AddFigures(TrendFigures& total, const TrendFigures& part) {
  total.calls += part.calls;
  total.newCallers += part.newCallers;
  total.callSeconds += part.callSeconds;
  total.downloads += part.downloads;
  total.uploads += part.uploads;
  total.messages += part.messages;
  for (int i = 0; i < kSpeedClassCount; ++i) total.speedCalls[i] += part.speedCalls[i];
  for (int i = 0; i < kProtocolCount; ++i) total.protocolDownloads[i] += part.protocolDownloads[i];
}

// Every day of the archive from `first` on, with its figures.
std::map<std::string, TrendFigures> ReadDays(Archive& archive, const std::string& first) {
  std::map<std::string, TrendFigures> days;
  Statement figures, speeds, protocols;
  Prepare(archive, figures,
          "SELECT date, calls, new_callers, call_seconds, downloads, uploads, messages "
          "FROM days WHERE date >= ?1");
  BindText(figures, 1, first);
  while (Step(figures)) {
    // Looking a date up creates its entry; the two loops below then fill in the same entry by
    // date.
    TrendFigures& day = days[std::string(ColumnText(figures, 0))];
    day.calls = ColumnInt(figures, 1);
    day.newCallers = ColumnInt(figures, 2);
    day.callSeconds = ColumnInt(figures, 3);
    day.downloads = ColumnInt(figures, 4);
    day.uploads = ColumnInt(figures, 5);
    day.messages = ColumnInt(figures, 6);
  }
  Prepare(archive, speeds, "SELECT date, speed_class, calls FROM day_speeds WHERE date >= ?1");
  BindText(speeds, 1, first);
  while (Step(speeds)) {
    int index = IndexOf(kSpeedClassNames, ColumnText(speeds, 1));
    if (index >= 0)
      days[std::string(ColumnText(speeds, 0))].speedCalls[index] = ColumnInt(speeds, 2);
  }
  Prepare(archive, protocols,
          "SELECT date, protocol, downloads FROM day_protocols WHERE date >= ?1");
  BindText(protocols, 1, first);
  while (Step(protocols)) {
    int index = IndexOf(kProtocolNames, ColumnText(protocols, 1));
    if (index >= 0)
      days[std::string(ColumnText(protocols, 0))].protocolDownloads[index] =
          ColumnInt(protocols, 2);
  }
  return days;
}

}  // namespace

// The share of the period spent in calls: 12 hours of calls give 0.5 over one day and 0.25 over
// two. No days gives 0 instead of a division by zero.
double TrendUtilisation(const TrendFigures& figures, int days) {
  if (days <= 0) return 0;
  return static_cast<double>(figures.callSeconds) / (static_cast<double>(days) * kSecondsPerDay);
}

// Each date is rebuilt from its calls rather than adjusted, so a merged call is not counted twice
// and a second run over the same dates gives the same rows.
void RecomputeDays(Archive& archive, const std::set<std::string>& dates) {
  Statement calls, day, clearSpeeds, speed, clearProtocols, protocol, drop;
  // Within a date this is the order the period report reads in, so the tallies meet the lines in
  // the same sequence.
  Prepare(archive, calls, "SELECT speed, lines FROM calls WHERE date = ?1 ORDER BY time DESC, id");
  Prepare(archive, day,
          "INSERT OR REPLACE INTO days (date, calls, new_callers, call_seconds, downloads, "
          "uploads, messages) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7)");
  Prepare(archive, drop, "DELETE FROM days WHERE date = ?1");
  Prepare(archive, clearSpeeds, "DELETE FROM day_speeds WHERE date = ?1");
  Prepare(archive, speed, "INSERT INTO day_speeds (date, speed_class, calls) VALUES (?1, ?2, ?3)");
  Prepare(archive, clearProtocols, "DELETE FROM day_protocols WHERE date = ?1");
  Prepare(archive, protocol,
          "INSERT INTO day_protocols (date, protocol, downloads) VALUES (?1, ?2, ?3)");
  for (const std::string& date : dates) {
    TrendFigures figures = DayFigures(calls, date);
    // The old rows go first: a class or protocol that no longer occurs would otherwise keep its
    // row, and the inserts below only add.
    for (Statement* clear : {&clearSpeeds, &clearProtocols, &drop}) {
      BindText(*clear, 1, date);
      Execute(*clear);
    }
    // A date without calls ends up with no row at all, so it can't widen the range ReadTrends
    // takes from days.
    if (figures.calls == 0) continue;
    BindText(day, 1, date);
    const int64_t values[] = {figures.calls,     figures.newCallers, figures.callSeconds,
                              figures.downloads, figures.uploads,    figures.messages};
    // The values stand in the order of the columns after date: calls goes to ?2, messages to ?7.
    for (size_t i = 0; i < std::size(values); ++i) BindInt(day, static_cast<int>(i) + 2, values[i]);
    Execute(day);
    for (int i = 0; i < kSpeedClassCount; ++i) {
      // Zero counts get no row; when read back, a missing row leaves the entry as it started.
      if (figures.speedCalls[i] == 0) continue;
      BindText(speed, 1, date);
      BindText(speed, 2, kSpeedClassNames[i]);
      BindInt(speed, 3, figures.speedCalls[i]);
      Execute(speed);
    }
    for (int i = 0; i < kProtocolCount; ++i) {
      if (figures.protocolDownloads[i] == 0) continue;
      BindText(protocol, 1, date);
      BindText(protocol, 2, kProtocolNames[i]);
      BindInt(protocol, 3, figures.protocolDownloads[i]);
      Execute(protocol);
    }
  }
}

ArchiveTrends ReadTrends(Archive& archive) {
  ArchiveTrends trends;
  trends.present = true;
  Statement count, range;
  Prepare(archive, count, "SELECT coalesce(max(id), 0) FROM calls");  // no call is ever deleted
  if (Step(count)) trends.calls = ColumnInt(count, 0);
  Prepare(archive, range, "SELECT min(date), max(date) FROM days");
  // An aggregate over an empty table still gives one row, with nulls. The trends then go back with
  // the number of calls but no dates.
  if (!Step(range) || ColumnIsNull(range, 0)) return trends;
  DayNumber first = DayOf(ColumnText(range, 0)), last = DayOf(ColumnText(range, 1));
  if (first == NoDate || last == NoDate) return trends;
  trends.firstDate = IsoOf(first);

  std::map<std::string, TrendFigures> days = ReadDays(archive, IsoOf(first));
  // Both ends count, hence the 1: with kTrendDays at 30 and a last day numbered 100, the series
  // would begin at 71. A younger archive begins at its first day.
  for (DayNumber day = std::max(first, last - (kTrendDays - 1)); day <= last; ++day) {
    std::string date = IsoOf(day);
    auto found = days.find(date);
    trends.days.push_back({date, found == days.end() ? TrendFigures{} : found->second});
  }
  DateParts from = SplitDayNumber(first), to = SplitDayNumber(last);
  // Both end months are included: 1993-11 to 1994-02 gives four entries, the month going from 12
  // to 1 as the year steps up.
  for (int year = from.year, month = from.month;
       year < to.year || (year == to.year && month <= to.month);) {
    TrendMonth entry;
    entry.month = std::string(FormatDateParts("yyyy-mm", 1, month, year));
    // The full length of the month, also for the first and last one, which the archive may cover
    // in part.
    entry.days = MonthLength(month, year);
    trends.months.push_back(entry);
    if (++month > 12) {
      month = 1;
      ++year;
    }
  }
  std::map<std::string, size_t> monthIndex;
  for (size_t i = 0; i < trends.months.size(); ++i) monthIndex[trends.months[i].month] = i;
  for (const auto& [date, figures] : days) {
    // The first seven characters of a date are its month's key: "1993-11-21" is added to
    // "1993-11". All days read count here, not just those of the daily series.
    auto month = monthIndex.find(date.substr(0, 7));
    if (month != monthIndex.end()) AddFigures(trends.months[month->second].figures, figures);
  }
  return trends;
}

}  // namespace quorin
