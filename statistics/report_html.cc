// The HTML form of the report: one file with its style sheet and charts
// inline, no script and nothing loaded from outside (the page's content
// security policy forbids it), readable on a phone, a wide screen and paper,
// in light and dark schemes.
#include <algorithm>
#include <string>
#include <vector>

#include "figures.h"
#include "format.h"

#include "html_charts.h"
#include "html_text.h"
#include "report_trends.h"
#include "web_report.h"

namespace quorin {

namespace {

// The colours are custom properties: :root sets the light set, the dark media query replaces it,
// and the print block puts back light values for the ones it names. That block stays last, since
// rules of equal weight are settled by order and a dark screen scheme can also match when
// printing. The classes s0 to s11 set both fill and background, so one class colours an SVG shape
// and an HTML swatch alike. Head places this text between its style tags unescaped.
constexpr const char* kStyle = R"(
:root{--bg:#fff;--fg:#1b1f24;--muted:#59636e;--card:#f6f8fa;--line:#d1d9e0;--accent:#2563eb;--accent2:#c2410c;
--s0:#2563eb;--s1:#ea580c;--s2:#16a34a;--s3:#9333ea;--s4:#dc2626;--s5:#0891b2;--s6:#ca8a04;--s7:#db2777;--s8:#65a30d;--s9:#64748b;--s10:#a16207;--s11:#0f766e;color-scheme:light dark}
@media (prefers-color-scheme:dark){:root{--bg:#0d1117;--fg:#e6edf3;--muted:#9aa4af;--card:#161b22;--line:#3d444d;--accent:#5b9cf8;--accent2:#f0a040;
--s0:#5b9cf8;--s1:#fb923c;--s2:#4ade80;--s3:#c084fc;--s4:#f87171;--s5:#22d3ee;--s6:#facc15;--s7:#f472b6;--s8:#a3e635;--s9:#94a3b8;--s10:#d6a45c;--s11:#2dd4bf}}
*{box-sizing:border-box}
body{margin:0;background:var(--bg);color:var(--fg);font:16px/1.45 system-ui,-apple-system,"Segoe UI",Roboto,"Helvetica Neue",Arial,sans-serif}
header,main,footer{max-width:1180px;margin:0 auto;padding:0 16px}
h1{font-size:1.7rem;margin:24px 0 4px}
h2{font-size:1.25rem;margin:32px 0 8px;padding-bottom:4px;border-bottom:1px solid var(--line)}
h3{font-size:1.05rem;margin:16px 0 6px}
p{margin:6px 0}
.lead{font-size:1.1rem}
.muted,figcaption,.note{color:var(--muted)}
figcaption,.note{font-size:.9rem}
figure{margin:0 0 12px}
.cards{display:grid;grid-template-columns:repeat(auto-fit,minmax(150px,1fr));gap:12px;margin-top:16px}
.card{background:var(--card);border:1px solid var(--line);border-radius:8px;padding:10px 14px}
.card .v{display:block;font-size:1.6rem;font-weight:600;font-variant-numeric:tabular-nums}
.two{display:grid;grid-template-columns:repeat(auto-fit,minmax(min(100%,460px),1fr));gap:8px 32px}
.scroll{overflow-x:auto}
.scroll td,.scroll th{white-space:nowrap}
table{border-collapse:collapse;width:100%}
th,td{padding:4px 8px;border-bottom:1px solid var(--line);text-align:left;vertical-align:top}
th{font-weight:600}
td.n,th.n{text-align:right;font-variant-numeric:tabular-nums;white-space:nowrap}
svg.chart{display:block;width:100%;height:auto;max-width:560px}
svg.chart.wide{max-width:none}
svg text{fill:var(--fg);font-size:13px}
svg .tick{fill:var(--muted);font-size:12px}
svg .axis-title{fill:var(--muted);font-size:13px}
svg.wide text{font-size:15px}
svg.wide .tick{font-size:14px}
@media (max-width:640px){svg.chart text{font-size:15px}svg.chart .tick{font-size:14px}svg.wide text,svg.wide .axis-title{font-size:30px}svg.wide .tick{font-size:28px}}
svg .grid{stroke:var(--line);stroke-width:1}
svg .axis{stroke:var(--muted);stroke-width:1}
svg .bar{fill:var(--accent)}
svg .trend{fill:none;stroke:var(--accent);stroke-width:2;stroke-linejoin:round}
svg .area{fill:var(--accent);fill-opacity:.22}
svg .dot{fill:var(--accent2)}
.s0{fill:var(--s0);background:var(--s0)}.s1{fill:var(--s1);background:var(--s1)}.s2{fill:var(--s2);background:var(--s2)}
.s3{fill:var(--s3);background:var(--s3)}.s4{fill:var(--s4);background:var(--s4)}.s5{fill:var(--s5);background:var(--s5)}
.s6{fill:var(--s6);background:var(--s6)}.s7{fill:var(--s7);background:var(--s7)}.s8{fill:var(--s8);background:var(--s8)}
.s9{fill:var(--s9);background:var(--s9)}.s10{fill:var(--s10);background:var(--s10)}.s11{fill:var(--s11);background:var(--s11)}
.legend{list-style:none;padding:0;margin:4px 0 8px;display:flex;flex-wrap:wrap;gap:2px 16px;font-size:.9rem}
.swatch{display:inline-block;width:.85em;height:.85em;margin-right:.35em;border-radius:2px;vertical-align:-.1em}
footer{margin-top:32px;padding-bottom:32px}
footer p{border-top:1px solid var(--line);padding-top:8px}
@media print{:root{--bg:#fff;--fg:#000;--muted:#333;--card:#fff;--line:#aaa;--accent:#1d4ed8;--accent2:#b45309;color-scheme:light}
body{font-size:10.5pt}header,main,footer{max-width:none}.two{display:block}
figure,.cards,.card,tr,.legend{break-inside:avoid}h2,h3{break-after:avoid}}
)";

// The content and the class go in as they stand, so the caller escapes plain text first. Tag("td",
// "5", "n") gives <td class="n">5</td>; without a class the attribute is left out.
std::string Tag(const char* name, const std::string& html, const char* cssClass = nullptr) {
  std::string open = std::string("<") + name;
  if (cssClass != nullptr) open += std::string(" class=\"") + cssClass + "\"";
  return open + ">" + html + "</" + name + ">";
}

// A table row: a label, a count and, when given, its share.
std::string Row(const std::string& label, const std::string& count, const std::string& share = "") {
  // Takes plain text and escapes it here, so callers must not escape it first. The share cell is
  // written even when empty, which keeps three cells in each row under the three heads that Table
  // writes.
  return "<tr><td>" + HtmlEscape(label) + "</td>" + Tag("td", HtmlEscape(count), "n") +
         Tag("td", HtmlEscape(share), "n") + "</tr>\n";
}

// The caption and heads are plain text and are escaped; rows is HTML already, put together by
// calls of Row, and goes in unchanged.
std::string Table(const std::string& caption, const std::string& countHead,
                  const std::string& shareHead, const std::string& rows) {
  return "<h3>" + HtmlEscape(caption) + "</h3>\n<table><thead><tr><th>What</th>" +
         Tag("th", HtmlEscape(countHead), "n") + Tag("th", HtmlEscape(shareHead), "n") +
         "</tr></thead><tbody>\n" + rows + "</tbody></table>\n";
}

std::string Card(const std::string& label, const std::string& value) {
  // The value comes before its label because the style makes the span a block: the figure stands
  // on a line of its own with the label below it.
  return "<div class=\"card\"><span class=\"v\">" + HtmlEscape(value) + "</span>" +
         HtmlEscape(label) + "</div>\n";
}

// "1993-11-01 to 1993-11-21", the days of the period; "" without one.
std::string PeriodDays(const CallerTallies& t) {
  PeriodEnds ends = PeriodOf(t);
  // Both tests are needed before the ends are used, and Header makes the same two, so the title
  // and the lead line leave the dates out together.
  if (!ends.valid || !t.firstStampTaken) return "";
  return std::string(IsoDate(ends.oldest.day)) + " to " + std::string(IsoDate(ends.newest.day));
}

// "1 run" and "2 runs".
std::string Counted(int64_t count, const char* one, const char* more) {
  // Just the count 1 takes the first form; 0 takes the plural, as in "0 runs". The forms may be
  // whole phrases, which is how Lists gets the verb to agree as well.
  return FullCount(count) + " " + (count == 1 ? one : more);
}

std::string Head(const WebReportInput& in) {
  // The board name comes back from HostTextHtml as HTML and must not be escaped again, while the
  // fixed words and the days are joined to it as text that is ready for the title.
  std::string period = in.boardName.empty() ? "Caller statistics"
                                            : HostTextHtml(in.boardName) + ": caller statistics";
  std::string days = PeriodDays(in.tallies);
  if (!days.empty()) period += " " + HtmlEscape(days);
  // The policy starts from nothing allowed, so the inline style sheet needs its own
  // 'unsafe-inline' entry; without it the page would show unstyled. An image, font or script added
  // to the page would need an entry too. The base-uri and form-action entries are spelled out
  // because default-src does not cover them.
  return "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
         "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; "
         "style-src 'unsafe-inline'; base-uri 'none'; form-action 'none'\">\n"
         "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
         "<meta name=\"color-scheme\" content=\"light dark\">\n"
         "<title>" +
         period + "</title>\n<style>" + kStyle + "</style>\n</head>\n<body>\n";
}

// An ISO date and time with a blank for the "T".
std::string Readable(std::string stamp) {
  // Only the first "T" is replaced, and a text without one comes back unchanged:
  // "1993-11-01T08:15" becomes "1993-11-01 08:15".
  size_t t = stamp.find('T');
  if (t != std::string::npos) stamp[t] = ' ';
  return stamp;
}

std::string Header(const WebReportInput& in) {
  const CallerTallies& t = in.tallies;
  PeriodEnds ends = PeriodOf(t);
  std::string html =
      "<header>\n<h1>" +
      (in.boardName.empty() ? std::string("Caller statistics") : HostTextHtml(in.boardName)) +
      "</h1>\n<p class=\"lead\">Caller statistics";
  // Without a known period the dates are left out but the sentence still closes: the length in
  // seconds, days and weeks follows either way. A span of 1814400 seconds is 21 days or 3 weeks.
  if (ends.valid && t.firstStampTaken) {
    html += " from " + HtmlEscape(Readable(IsoDateTime(ends.oldest))) + " to " +
            HtmlEscape(Readable(IsoDateTime(ends.newest)));
  }
  html += ": " +
          HtmlEscape(FullCount(t.spanSeconds) + " seconds, " + OneDecimalText(SpanDays(t)) +
                     " days or " + OneDecimalText(SpanWeeks(t)) + " weeks") +
          "</p>\n";
  std::string source = "the caller log CALLERS";
  // The source names the log unless the report covers a chosen period of an archive. An empty
  // periodFrom picks "up to" without a look at periodTo, so at least one end has to be given when
  // period is set; with both given the text reads "of ... to ...".
  if (in.period) {
    source = "the calls ";
    source += in.periodFrom.empty() ? "up to " + in.periodTo
              : in.periodTo.empty() ? "from " + in.periodFrom
                                    : "of " + in.periodFrom + " to " + in.periodTo;
    source += " in the archive " + in.archiveName;
  }
  // The source sentence may hold the archive's name, so all of it goes through HostTextHtml rather
  // than HtmlEscape. One of the two is enough; using both would escape the text twice.
  html += "<p class=\"muted\">Made " + HtmlEscape(IsoDate(in.today)) + " by KELDROVA from " +
          HostTextHtml(source) + ".</p>\n";
  html += "<div class=\"cards\">\n";
  html += Card("callers", FullCount(t.totalCallers));
  html += Card("BBS utilisation", PercentText(Utilisation(t)));
  html += Card("average minutes per call", OneDecimalText(AverageCallLength(t)));
  html += Card("downloads", FullCount(t.downloads));
  html += Card("uploads", FullCount(t.uploads));
  html += Card("messages left", FullCount(t.messagesLeft));
  html += "</div>\n</header>\n";
  return html;
}

// A count and its share of the callers.
std::string CallerRow(const CallerTallies& t, const std::string& label, Count count) {
  return Row(label, FullCount(count), PercentText(CallerShare(t, count)));
}

std::string CallerTable(const CallerTallies& t) {
  // Rows made with Row and no third argument leave the share blank: the total is itself the base
  // of the shares, and averages are no part of the callers.
  std::string rows = Row("Total callers", FullCount(t.totalCallers));
  for (int speed = 0; speed < kSpeedClassCount; ++speed) {
    // The count shown for a speed can be one of rejected calls; the flag that comes with it adds
    // words to the label so that the figure is not read as connections.
    ShownSpeed shown = ShownSpeedCount(t, speed);
    std::string label = std::string("At ") + kSpeedClassNames[speed];
    if (shown.rejected) label += ", rejected more often than connected";
    rows += CallerRow(t, label, shown.count);
  }
  rows += CallerRow(t, "With ANSI", t.ansiCallers);
  rows += CallerRow(t, "With error correction", t.errorCorrectedCalls);
  rows += CallerRow(t, "New callers", t.newCallers);
  rows += Row("Callers per week", OneDecimalText(CallersPerWeek(t)));
  rows += Row("Callers per day", OneDecimalText(CallersPerDay(t)));
  rows += Row("Average call length, minutes", OneDecimalText(AverageCallLength(t)));
  // The share cell here holds a part of the call length, not of the callers as the column head
  // says, so the label has to state it.
  rows += Row("Average messaging time, minutes (share of the call)",
              OneDecimalText(AverageMessagingTime(t)), PercentText(MessagingShare(t)));
  rows += Row("Messages left", FullCount(t.messagesLeft));
  rows += CallerRow(t, "Callers who left messages", t.messagers);
  // The same count serves as the total of the door chart in Lists: it stands for doors opened, not
  // for callers who opened one.
  rows += CallerRow(t, "Doors opened", t.doorsOpened);
  rows += CallerRow(t, "Carrier losses", t.carrierLosses);
  rows += Row("Beeps", FullCount(t.beeps));
  rows += Row("Errors", FullCount(t.errors));
  return Table("Callers", "Count", "Of callers", rows);
}

std::string EventTable(const CallerTallies& t) {
  std::string rows = Row("Unknown entries", FullCount(t.unknownEntries));
  rows += Row("Illegal attempts", FullCount(t.illegalAttempts));
  rows += CallerRow(t, "Input timeouts", t.inputTimeouts);
  rows += Row("Uploads", FullCount(t.uploads));
  rows += Row("Downloads", FullCount(t.downloads));
  rows += Row("Downloads per call", OneDecimalText(DownloadsPerCall(t)));
  rows += Row("Missing download files", FullCount(t.missingDownloads));
  // The percent stands in the count column because it is a share of time; the "Of callers" cell
  // stays blank.
  rows += Row("BBS utilisation (time with a call in progress)", PercentText(Utilisation(t)));
  std::string protocols;
  for (int protocol = 0; protocol < kProtocolCount; ++protocol) {
    // The name and the count are matched by index alone, so kProtocolNames and protocolCount must
    // keep the same order.
    protocols += Row(kProtocolNames[protocol], FullCount(t.protocolCount[protocol]),
                     PercentText(DownloadShare(t, t.protocolCount[protocol])));
  }
  // The protocols get a table of their own because their shares are of the downloads, while the
  // first table's are of the callers.
  return Table("Events and transfers", "Count", "Of callers", rows) +
         Table("Downloads by protocol", "Count", "Of downloads", protocols);
}

std::string Summary(const WebReportInput& in) {
  // The "two" grid sets the tables side by side where two columns of 460 pixels fit and one below
  // the other where they don't.
  return "<section id=\"summary\">\n<h2>Summary</h2>\n<div class=\"two\">\n<div>\n" +
         CallerTable(in.tallies) + "</div>\n<div>\n" + EventTable(in.tallies) +
         "</div>\n</div>\n</section>\n";
}

// The heading is escaped here, but the id and the body go in unchanged. An id has to be unique in
// the page; this file uses summary, hours, days, bulletins, doors and history.
std::string ChartSection(const char* id, const std::string& heading, const std::string& body) {
  return std::string("<section id=\"") + id + "\">\n<h2>" + HtmlEscape(heading) + "</h2>\n" + body +
         "</section>\n";
}

// The drawing is finished markup and goes in unchanged, while the caption is plain text and is
// escaped here.
std::string Figure(const std::string& svg, const std::string& caption) {
  return "<figure>\n" + svg + "<figcaption>" + HtmlEscape(caption) + "</figcaption>\n</figure>\n";
}

// The hour or day table as bars of its entries' shares.
template <int N>
BarChart TableChart(const std::string& title, const std::string& axisTitle,
                    const Count (&seconds)[N], Count spanSeconds, auto label) {
  // The third field is true here, where the bars hold percents, and false in ListChart, where they
  // hold counts.
  BarChart chart{title, axisTitle, true, {}};
  for (int i = 0; i < N; ++i) {
    // N comes from the array's own length, so each entry is measured against its even part of the
    // period. An hour with 1250000 seconds in use over a period of 3000000000 gives 24 * 1250000 /
    // 3000000000 = 0.01.
    Quotient share = TableShare(seconds[i], spanSeconds, N);
    // The floating-point value only sets the bar's size, 1 for a share of 0.01; the text beside it
    // is made from the exact quotient.
    chart.bars.push_back({label(i), 100 * ValueOf(share), PercentText(share)});
  }
  return chart;
}

std::string TimeCharts(const CallerTallies& t) {
  BarChart hours =
      TableChart("Utilisation by hour of the day", "Share of the hour in use over the period",
                 t.hourSeconds, t.spanSeconds, [](int hour) {
                   // The label names both ends of the hour, so hour 0 reads 00–01 and hour 23
                   // reads 23–24 rather than going back to 00.
                   return TwoDigits(static_cast<unsigned>(hour)) + "\u2013" +
                          TwoDigits(static_cast<unsigned>(hour + 1));
                 });
  BarChart days =
      TableChart("Utilisation by day of the week", "Share of the day in use over the period",
                 t.daySeconds, t.spanSeconds, [](int day) { return std::string(kDayNames[day]); });
  // The closing note is there because the two reports differ for the same data: a share of 0.12 is
  // 12 percent here and 13 in the text report's table, and an unused hour shows there as 1.
  return "<div class=\"two\">\n" +
         ChartSection("hours", "Utilisation by hour",
                      Figure(BarChartSvg(hours),
                             "The share of each hour of the day that a call was in progress, "
                             "over the whole period.")) +
         ChartSection("days", "Utilisation by weekday",
                      Figure(BarChartSvg(days),
                             "The share of each day of the week that a call was in progress, "
                             "over the whole period.")) +
         "</div>\n" +
         Tag("p",
             HtmlEscape("The text report's tables show these shares as the whole percent plus 1."),
             "note") +
         "\n";
}

// The bulletin or door list as bars of the entries with a count above 0.
struct ListOf {
  // Written into the section's id attribute unescaped, so it must be a plain word.
  const char* id;
  const char* heading;
  // Must begin with a lower-case ASCII letter, since ListChart turns the first letter into a
  // capital by arithmetic.
  const char* item;  // "bulletin"
  // A past participle, because it has to fit both "Times read" on the axis and "was read" in the
  // caption.
  const char* verb;  // "read"
  // Goes into its paragraph without escaping, unlike the headline, so it must be valid HTML as it
  // stands.
  const char* noneText;
  std::string headline;
};

// The counts are indexed by item number from 1, so the array needs last + 1 entries and entry 0 is
// not looked at. The total is passed in, not added up here.
std::string ListChart(const ListOf& list, const Count* counts, int last, Count total) {
  // With nothing counted the section still appears with its heading and id, holding one sentence
  // in place of a chart.
  if (total <= 0) return ChartSection(list.id, list.heading, Tag("p", list.noneText) + "\n");
  BarChart chart{list.heading, std::string("Times ") + list.verb, false, {}};
  for (int item = 1; item <= last; ++item) {
    if (counts[item] > 0) {
      std::string label = std::string(list.item) + " " + std::to_string(item);
      // Moves the letter from the lower-case to the upper-case range: 'b' is 98, less 97 plus 65
      // gives 66, 'B'.
      label[0] = static_cast<char>(label[0] - 'a' + 'A');
      chart.bars.push_back({label, static_cast<double>(counts[item]), FullCount(counts[item])});
    }
  }
  std::string body = Tag("p", HtmlEscape(list.headline)) + "\n";
  // The total and the counts are separate figures, so a total above 0 does not prove that a bar
  // exists; without bars the headline stands alone.
  if (!chart.bars.empty()) {
    body += Figure(BarChartSvg(chart), std::string("Each bar counts the times one ") + list.item +
                                           " was " + list.verb + "; those never " + list.verb +
                                           " are left out.");
  }
  return ChartSection(list.id, list.heading, body);
}

std::string Lists(const CallerTallies& t) {
  ListOf bulletins{"bulletins",
                   "Bulletins read",
                   "bulletin",
                   "read",
                   "No bulletins were read.",
                   Counted(t.bulletinTotal, "bulletin was read.", "bulletins were read.")};
  ListOf doors{"doors",
               "Doors opened",
               "door",
               "opened",
               "No doors were opened.",
               Counted(t.doorsOpened, "door was opened.", "doors were opened.")};
  // The bulletin scan has the fixed end kBulletins, while the door scan stops at the highest door
  // number the tallies hold.
  return "<div class=\"two\">\n" +
         ListChart(bulletins, t.bulletinReads, kBulletins, t.bulletinTotal) +
         ListChart(doors, t.doorOpens, t.highestDoor, t.doorsOpened) + "</div>\n";
}

std::string History(const GraphHistory& history) {
  LineChart chart{
      "BBS utilisation over the runs of KELDROVA", "Date of the run", "BBS utilisation", {}};
  // Sorted in a copy, since the history belongs to the input and is read-only here.
  std::vector<GraphPoint> points = history.points;
  // The line needs its points in order of date. The stable sort keeps runs of the same day in the
  // order in which the history holds them.
  std::stable_sort(points.begin(), points.end(),
                   [](const GraphPoint& a, const GraphPoint& b) { return a.day < b.day; });
  // Relies on the sort above: the first and last points are then the earliest and latest days. The
  // test is needed because front and back must not be called on an empty vector.
  if (!points.empty()) chart.xTicks = CalendarTicks(points.front().day, points.back().day);
  for (const GraphPoint& point : points) {
    Quotient ratio = GraphUtilisation(point);
    chart.points.push_back({static_cast<double>(point.day), 100 * ValueOf(ratio),
                            IsoDate(point.day), PercentText(ratio)});
  }
  std::string caption =
      "The utilisation each run of KELDROVA found, from its graph data file "
      "STATGRAF.DAT (" +
      Counted(static_cast<int64_t>(points.size()), "run", "runs") + ").";
  std::string body = Figure(LineChartSvg(chart), caption);
  // Lines that could not be read are reported below the chart, so that a gap in the curve is not
  // taken for a time without runs.
  if (history.unreadableLines > 0) {
    body += Tag("p",
                HtmlEscape(history.unreadableLines == 1
                               ? std::string("1 line of STATGRAF.DAT did not read and is left out.")
                               : FullCount(history.unreadableLines) +
                                     " lines of STATGRAF.DAT did not read and are left out."),
                "note") +
            "\n";
  }
  return ChartSection("history", "Utilisation over time", body);
}

std::string Footer(const WebReportInput& in) {
  // Each opening carries its own verb, "have" for the calls and "has" for the log, so both can be
  // followed by the line count.
  std::string text = (in.period ? "The calls of the period have " : "The caller log CALLERS has ") +
                     Counted(in.linesRead, "line", "lines");
  // The share is taken of the lines read, not of the callers. The text stays plain until the end,
  // where the full stop is added and the whole is escaped once.
  if (in.tallies.remarks > 0) {
    text += "; " + FullCount(in.tallies.remarks) + " of them (" +
            PercentText(RemarkShare(in.tallies, in.linesRead)) +
            ") are remark lines that MOSSGARD can prune";
  }
  return "<footer>\n" + Tag("p", HtmlEscape(text + "."), "muted") + "\n</footer>\n";
}

}  // namespace

// The parts depend on this order: Head leaves the body element open, the sections must fall
// between the main tags, and the body and html elements are closed here after the footer.
std::string ReportHtml(const WebReportInput& input) {
  return Head(input) + Header(input) + "<main>\n" + Summary(input) + TimeCharts(input.tallies) +
         Lists(input.tallies) + History(input.history) + TrendsHtml(input) + "</main>\n" +
         Footer(input) + "</body>\n</html>\n";
}

}  // namespace quorin
