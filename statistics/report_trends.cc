/*
 * Turns the archive's trend figures into an HTML section with SVG charts and a table, and into a
 * JSON object. Both outputs get utilisation from TrendUtilisation, given the number of days the
 * figures cover, and take shares through one helper that accepts a total of 0. The HTML path first
 * settles the cases of no archive and no months. The daily charts after that read the first and
 * last day without a check, so they need a non-empty list of days.
 */
#include "report_trends.h"

#include <algorithm>
#include <cstdio>

#include "calendar.h"
#include "figures.h"
#include "html_charts.h"
#include "html_text.h"

namespace quorin {

namespace {

using json = nlohmann::ordered_json;

// The fraction is kept: 90 seconds give 1.5. MonthTable divides in whole numbers instead and would
// show 1.
double Minutes(const TrendFigures& figures) {
  return static_cast<double>(figures.callSeconds) / 60;
}

// A whole of 0 gives 0, so a month without a counted logon or download yields zero shares and not
// a NaN.
double Share(int64_t part, int64_t whole) {
  return whole > 0 ? static_cast<double>(part) / static_cast<double>(whole) : 0;
}

// days is the length of the period the figures cover: 1 for a day, the month's own count for a
// month. Only the utilisation depends on it. The keys come out in the order written here, because
// ordered_json keeps it.
json Figures(const TrendFigures& f, int days) {
  return {{"calls", f.calls},
          {"newCallers", f.newCallers},
          {"minutesOnline", Minutes(f)},
          {"utilisation", TrendUtilisation(f, days)},
          {"downloads", f.downloads},
          {"uploads", f.uploads},
          {"messages", f.messages}};
}

// Taking the array by reference lets N be deduced, so the sum follows the array's size when a
// class is added.
template <size_t N>
int64_t Sum(const int64_t (&counts)[N]) {
  int64_t total = 0;
  for (int64_t count : counts) total += count;
  return total;
}

// Reads fixed places of yyyy-mm-dd and passes them on as day, month, year: "2024-03-05" gives 5,
// 3, 2024. Month and day need their leading zeros, and std::stoi throws on a part without a
// number.
DayNumber DayOf(const std::string& iso) {
  return DayNumberOf(std::stoi(iso.substr(8, 2)), std::stoi(iso.substr(5, 2)),
                     std::stoi(iso.substr(0, 4)));
}

// Takes a ratio, not a percentage: 0.1234 gives "12.3%".
std::string Percent(double ratio) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f%%", 100 * ratio);
  return text;
}

// Only the caption is escaped. svg and legend go in as they are, so callers must pass finished
// markup.
std::string Figure(const std::string& svg, const std::string& caption,
                   const std::string& legend = "") {
  return "<figure>\n" + svg + legend + "<figcaption>" + HtmlEscape(caption) +
         "</figcaption>\n</figure>\n";
}

// The calendar marks of the days as slot indexes.
std::vector<ChartTick> DayTicks(const std::vector<TrendDay>& days) {
  // CalendarTicks is asked in day numbers, while the column charts count slots from 0, so the
  // first day's number is taken off: with a first day of 1000, a mark at 1014 moves to 14. This
  // fits the slots only if the days run in order with none left out.
  DayNumber first = DayOf(days.front().date);
  std::vector<ChartTick> ticks = CalendarTicks(first, DayOf(days.back().date));
  for (ChartTick& tick : ticks) tick.x -= first;
  return ticks;
}

std::string DailyCharts(const ArchiveTrends& trends) {
  const std::vector<TrendDay>& days = trends.days;
  // The values start with one empty list per series, because the loop below appends to values[0]
  // and values[1] by index. A further series needs its own list here.
  ColumnChart calls{"Calls a day", "Day of the logon", "Calls", {"Calls"}, {},
                    {{}},          DayTicks(days)};
  ColumnChart transfers{"Downloads and uploads a day",
                        "Day of the logon",
                        "Files",
                        {"Downloads", "Uploads"},
                        {},
                        {{}, {}},
                        DayTicks(days)};
  LineChart utilisation{"BBS utilisation a day", "Day of the logon", "BBS utilisation", {}};
  utilisation.area = true;
  // The points of this chart are placed by day number, so its marks stay unshifted, unlike those
  // from DayTicks.
  utilisation.xTicks = CalendarTicks(DayOf(days.front().date), DayOf(days.back().date));
  for (const TrendDay& day : days) {
    calls.slots.push_back(day.date);
    calls.values[0].push_back(static_cast<double>(day.figures.calls));
    transfers.slots.push_back(day.date);
    transfers.values[0].push_back(static_cast<double>(day.figures.downloads));
    transfers.values[1].push_back(static_cast<double>(day.figures.uploads));
    double ratio = TrendUtilisation(day.figures, 1);
    utilisation.points.push_back(
        {static_cast<double>(DayOf(day.date)), 100 * ratio, day.date, Percent(ratio)});
  }
  std::string span = days.front().date + " to " + days.back().date;
  return "<h3>By day, " + HtmlEscape(span) + "</h3>\n" +
         Figure(ColumnChartSvg(calls), "The calls that logged on each day.") +
         Figure(LineChartSvg(utilisation),
                "The time the calls of each day were online, against the day's 24 hours.") +
         Figure(ColumnChartSvg(transfers),
                "The files the calls of each day downloaded and uploaded.",
                ChartLegendHtml(transfers.series));
}

std::string Cell(const std::string& text) {
  return "<td class=\"n\">" + HtmlEscape(text) + "</td>";
}

std::string MonthTable(const std::vector<TrendMonth>& months) {
  std::string html =
      "<div class=\"scroll\"><table><thead><tr><th>Month</th><th class=\"n\">Calls</th>"
      "<th class=\"n\">New callers</th><th class=\"n\">Minutes online</th>"
      "<th class=\"n\">Utilisation</th><th class=\"n\">Downloads</th><th class=\"n\">Uploads</th>"
      "<th class=\"n\">Messages</th></tr></thead><tbody>\n";
  // Walks from the back, so the last month in the list becomes the top row.
  for (auto month = months.rbegin(); month != months.rend(); ++month) {
    const TrendFigures& f = month->figures;
    html += "<tr><td>" + HtmlEscape(month->month) + "</td>" + Cell(FullCount(f.calls)) +
            Cell(FullCount(f.newCallers)) + Cell(FullCount(f.callSeconds / 60)) +
            Cell(Percent(TrendUtilisation(f, month->days))) + Cell(FullCount(f.downloads)) +
            Cell(FullCount(f.uploads)) + Cell(FullCount(f.messages)) + "</tr>\n";
  }
  return html + "</tbody></table></div>\n";
}

std::string MonthlyCharts(const ArchiveTrends& trends) {
  const std::vector<TrendMonth>& months = trends.months;
  ColumnChart calls{"Calls and new callers by month",
                    "Month",
                    "Callers",
                    {"Calls", "New callers"},
                    {},
                    {{}, {}},
                    {}};
  StackedChart speeds{"Speed mix by month", {}, {}, {}};
  StackedChart protocols{"Protocols by month", {}, {}, {}};
  // Names are copied in array order and shares are pushed in the order of the counts, so a name
  // and its count must have the same index.
  speeds.series.assign(std::begin(kSpeedClassNames), std::end(kSpeedClassNames));
  protocols.series.assign(std::begin(kProtocolNames), std::end(kProtocolNames));
  // Rounded up so that at most 12 months get a label: 12 months give 1, and 30 give 41 / 12 = 3
  // and so 10 labels. No months give 0, but then the loop that takes the remainder does not run.
  size_t every = (months.size() + 11) / 12;
  for (size_t i = 0; i < months.size(); ++i) {
    const TrendFigures& f = months[i].figures;
    calls.slots.push_back(months[i].month);
    calls.values[0].push_back(static_cast<double>(f.calls));
    calls.values[1].push_back(static_cast<double>(f.newCallers));
    if (i % every == 0) calls.xTicks.push_back({static_cast<double>(i), months[i].month});
  }
  for (auto month = months.rbegin(); month != months.rend(); ++month) {
    const TrendFigures& f = month->figures;
    std::vector<double> speed, protocol;
    // The share is against the counts in this array, not f.calls: counts of 30 and 10 give 0.75
    // and 0.25 even in a month of 50 calls.
    for (int64_t count : f.speedCalls) speed.push_back(Share(count, Sum(f.speedCalls)));
    for (int64_t count : f.protocolDownloads) {
      protocol.push_back(Share(count, Sum(f.protocolDownloads)));
    }
    speeds.rows.push_back(month->month);
    speeds.shares.push_back(speed);
    protocols.rows.push_back(month->month);
    protocols.shares.push_back(protocol);
  }
  return "<h3>By month</h3>\n" + MonthTable(months) +
         Figure(ColumnChartSvg(calls),
                "The calls that logged on in each month, and the new "
                "callers among them.",
                ChartLegendHtml(calls.series)) +
         Figure(StackedChartSvg(speeds), "The share of each speed class among the month's logons.",
                ChartLegendHtml(speeds.series)) +
         Figure(StackedChartSvg(protocols),
                "The share of each protocol among the month's downloads with a protocol letter.",
                ChartLegendHtml(protocols.series));
}

}  // namespace

std::string TrendsHtml(const WebReportInput& input) {
  if (input.trends == nullptr || !input.trends->present) return "";
  const ArchiveTrends& trends = *input.trends;
  // The sentence is left open: an archive without months closes it with a full stop, otherwise the
  // dates follow.
  std::string body = "<p>The archive " + HostTextHtml(input.archiveName) + " holds " +
                     HtmlEscape(FullCount(trends.calls)) + " calls";
  // This return also keeps an empty archive away from days.back() and the charts below. A filled
  // months list must therefore come with a filled days list.
  if (trends.months.empty()) {
    return "<section id=\"trends\">\n<h2>Trends from the archive</h2>\n" + body + ".</p>\n" +
           "</section>\n";
  }
  body +=
      HtmlEscape(" that logged on from " + trends.firstDate + " to " + trends.days.back().date) +
      ".</p>\n";
  return "<section id=\"trends\">\n<h2>Trends from the archive</h2>\n" + body +
         DailyCharts(trends) + MonthlyCharts(trends) + "</section>\n";
}

json TrendsJson(const ArchiveTrends& trends) {
  // Made as arrays so that an archive without days gives [] and not null, which a default json
  // value would be.
  json days = json::array(), months = json::array();
  for (const TrendDay& day : trends.days) {
    json entry = {{"date", day.date}};
    entry.update(Figures(day.figures, 1));
    days.push_back(entry);
  }
  for (const TrendMonth& month : trends.months) {
    const TrendFigures& f = month.figures;
    json entry = {{"month", month.month}, {"days", month.days}};
    entry.update(Figures(f, month.days));
    json speeds = json::object(), protocols = json::object();
    // A class with no calls still gets its key, with a share of 0, so the months all carry the
    // same set.
    for (int i = 0; i < kSpeedClassCount; ++i) {
      speeds[kSpeedClassNames[i]] = Share(f.speedCalls[i], Sum(f.speedCalls));
    }
    for (int i = 0; i < kProtocolCount; ++i) {
      protocols[kProtocolNames[i]] = Share(f.protocolDownloads[i], Sum(f.protocolDownloads));
    }
    entry["speedShare"] = speeds;
    entry["protocolShare"] = protocols;
    months.push_back(entry);
  }
  return {{"archiveCalls", trends.calls},
          {"firstDate", trends.firstDate.empty() ? json(nullptr) : json(trends.firstDate)},
          {"days", days},
          {"months", months}};
}

}  // namespace quorin
