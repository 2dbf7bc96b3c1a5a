/*
 * Builds SVG markup for bar, line, column and stacked charts by appending elements to one string,
 * from the opening tag to the closing one. The bar, line and column charts first find their
 * largest value, let NiceScale choose the axis top and step from it, and map values to view box
 * coordinates with small local functions; the stacked chart has a fixed axis from 0 to 100
 * percent. SVG paints in document order, so grid and axes go in before the data that must lie over
 * them. Text from the caller passes through HtmlEscape and coordinates through At as they are
 * written. The functions keep no state between calls.
 */
#include "html_charts.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "calendar.h"
#include "html_text.h"

namespace quorin {

namespace {

// Coordinates in the view box, with at most one decimal.
std::string At(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f", value);
  std::string s = text;
  // 84.0 prints as "84.0" and is cut to "84", while 12.34 stays "12.3". The cut looks for a point,
  // as does SVG, so the process must keep a numeric locale that prints one.
  if (s.size() > 2 && s.compare(s.size() - 2, 2, ".0") == 0) s.resize(s.size() - 2);
  return s;
}

std::string TickText(double value, bool percent) {
  // Whole ticks get thousands separators, 12000 as "12,000". One decimal is enough for the others,
  // since the only fractional steps NiceScale can return are 0.2 and 0.5.
  std::string text =
      value == std::floor(value) ? FullCount(static_cast<int64_t>(value)) : At(value);
  return percent ? text + "%" : text;
}

std::string SvgStart(double width, double height, const std::string& title) {
  std::string svg = "<svg viewBox=\"0 0 " + At(width) + " " + At(height) +
                    "\" role=\"img\" class=\"chart\"><title>" + HtmlEscape(title) + "</title>\n";
  return svg;
}

std::string Line(double x1, double y1, double x2, double y2, const char* cssClass) {
  return "<line class=\"" + std::string(cssClass) + "\" x1=\"" + At(x1) + "\" y1=\"" + At(y1) +
         "\" x2=\"" + At(x2) + "\" y2=\"" + At(y2) + "\"/>\n";
}

std::string Label(double x, double y, const char* anchor, const std::string& text,
                  const char* cssClass = "label") {
  return "<text class=\"" + std::string(cssClass) + "\" x=\"" + At(x) + "\" y=\"" + At(y) +
         "\" text-anchor=\"" + anchor + "\">" + HtmlEscape(text) + "</text>\n";
}

}  // namespace

AxisScale NiceScale(double largest, bool wholeSteps) {
  constexpr double kMostSteps = 6;
  // Written as a negation so that a NaN also becomes 1; zero and negative values do too, which
  // keeps the logarithm and the later division by the top defined.
  if (!(largest > 1)) largest = 1;
  // The step must be at least a sixth of the largest value, so the search starts at the power of
  // ten at or below that sixth. For 101 the sixth is 16.8 and the search starts at 10.
  double power = std::pow(10, std::floor(std::log10(largest / kMostSteps)));
  for (;; power *= 10) {
    for (double factor : {1.0, 2.0, 5.0}) {
      double step = factor * power;
      if (wholeSteps && step < 1) continue;
      // With 101, a step of 10 needs 11 steps and is refused; 20 needs 5.05, rounded up to 6, so
      // the top is 120. The small subtraction stops a quotient a rounding error above a whole
      // number from adding an empty step.
      double steps = std::ceil(largest / step - 1e-9);
      if (steps <= kMostSteps) return {steps * step, step};
    }
  }
}

std::vector<ChartTick> CalendarTicks(int32_t firstDay, int32_t lastDay) {
  static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                        "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  std::vector<ChartTick> ticks;
  // Both end days are included, so a span of 10 covers 11 days and can give 11 marks. A last day
  // before the first gives no marks.
  int32_t span = lastDay - firstDay;
  for (int32_t day = firstDay; day <= lastDay; ++day) {
    DateParts date = SplitDayNumber(day);
    // Turns month 1 into index 0 and month 12 into index 11, as (12 + 11) % 12 is 11.
    std::string month = kMonths[(date.month + 11) % 12];
    bool mark;
    std::string text;
    if (span <= 10 || (span <= 70 && WeekdayOf(day) == 2)) {
      mark = true;
      text = std::to_string(date.day) + " " + month;
    } else if (span <= 70) {
      mark = false;
    } else if (span <= 250) {
      mark = date.day == 1;
      text = month + " " + std::to_string(date.year);
    } else if (span <= 1000) {
      // A remainder of 1 picks January, April, July and October.
      mark = date.day == 1 && date.month % 3 == 1;
      text = month + " " + std::to_string(date.year);
    } else {
      // Up to 3660 days each January 1 is marked, up to 9150 those of years divisible by 5, beyond
      // that by 10. The test is on the year itself, so marks fall on round years such as 1990 and
      // 1995 wherever the span starts.
      int every = span <= 366 * 10 ? 1 : span <= 366 * 25 ? 5 : 10;
      mark = date.day == 1 && date.month == 1 && date.year % every == 0;
      text = std::to_string(date.year);
    }
    // The mark's x is the day number, which suits a line chart whose points use day numbers; a
    // column chart expects slot indexes and needs them converted first.
    if (mark) ticks.push_back({static_cast<double>(day), text});
  }
  return ticks;
}

std::string BarChartSvg(const BarChart& chart) {
  constexpr double kWidth = 420, kLabelWidth = 84, kValueWidth = 60, kRow = 22, kBar = 14;
  constexpr double kTop = 26, kBottom = 40;
  // The bars have x from 84 to 360; the 60 units right of that hold the value of a bar that
  // reaches the top of the scale.
  const double left = kLabelWidth, right = kWidth - kValueWidth;
  const double height = kTop + kRow * static_cast<double>(chart.bars.size()) + kBottom;
  double largest = 0;
  for (const ChartBar& bar : chart.bars) largest = std::max(largest, bar.value);
  // Counts get whole steps, so no tick stands at half a call; percents may have fractional ones.
  AxisScale scale = NiceScale(largest, !chart.percent);
  auto x = [&](double value) { return left + (right - left) * value / scale.top; };

  std::string svg = SvgStart(kWidth, height, chart.title);
  const double axisBottom = kTop + kRow * static_cast<double>(chart.bars.size());
  // The tick is a running sum and can end slightly above the top. Half a step of slack still draws
  // the last tick without letting in one more.
  for (double tick = 0; tick <= scale.top + scale.step / 2; tick += scale.step) {
    svg += Line(x(tick), kTop - 4, x(tick), axisBottom, tick == 0 ? "axis" : "grid");
    svg += Label(x(tick), kTop - 9, "middle", TickText(tick, chart.percent), "tick");
  }
  double y = kTop;
  for (const ChartBar& bar : chart.bars) {
    // SVG does not allow a negative width, so a value below zero is drawn as an empty bar.
    double length = std::max(0.0, x(bar.value) - left);
    svg += Label(left - 8, y + kRow / 2 + 4, "end", bar.label);
    svg += "<rect class=\"bar\" x=\"" + At(left) + "\" y=\"" + At(y + (kRow - kBar) / 2) +
           "\" width=\"" + At(length) + "\" height=\"" + At(kBar) + "\"><title>" +
           HtmlEscape(bar.label + ": " + bar.valueText) + "</title></rect>\n";
    svg += Label(left + length + 6, y + kRow / 2 + 4, "start", bar.valueText, "value");
    y += kRow;
  }
  svg += Label((left + right) / 2, height - 12, "middle", chart.axisTitle, "axis-title");
  svg += "</svg>\n";
  return svg;
}

namespace {

// The wide charts: the page's full width.
constexpr double kWideWidth = 960, kWideHeight = 300, kWideLeft = 70, kWideRight = 30,
                 kWideTop = 20, kWideBottom = 64;

std::string WideStart(const std::string& title) {
  return "<svg viewBox=\"0 0 " + At(kWideWidth) + " " + At(kWideHeight) +
         "\" role=\"img\" class=\"chart wide\"><title>" + HtmlEscape(title) + "</title>\n";
}

// The y axis with its grid from 0 to the scale's top, and the axis titles.
std::string WideFrame(const AxisScale& scale, bool percent, const std::string& xTitle,
                      const std::string& yTitle) {
  const double plotRight = kWideWidth - kWideRight, plotBottom = kWideHeight - kWideBottom;
  // SVG's y grows downwards: 0 maps to the plot's bottom at 236 and the scale's top to 20. The
  // chart functions repeat this mapping for their data, and the two must agree or the data leaves
  // its grid.
  auto y = [&](double value) { return plotBottom - (plotBottom - kWideTop) * value / scale.top; };
  std::string svg;
  for (double tick = 0; tick <= scale.top + scale.step / 2; tick += scale.step) {
    svg += Line(kWideLeft, y(tick), plotRight, y(tick), tick == 0 ? "axis" : "grid");
    svg += Label(kWideLeft - 8, y(tick) + 4, "end", TickText(tick, percent), "tick");
  }
  svg += Line(kWideLeft, kWideTop, kWideLeft, plotBottom, "axis");
  svg += Label((kWideLeft + plotRight) / 2, kWideHeight - 16, "middle", xTitle, "axis-title");
  // The text has no x or y: it is moved to its place first and then turned about that point, so it
  // reads upwards, centred on the plot's height.
  svg += "<text class=\"axis-title\" transform=\"translate(18 " + At((kWideTop + plotBottom) / 2) +
         ") rotate(-90)\" text-anchor=\"middle\">" + HtmlEscape(yTitle) + "</text>\n";
  return svg;
}

// A mark under the axis; its text kept inside the chart at both ends.
std::string XTick(double x, const std::string& text) {
  const double plotBottom = kWideHeight - kWideBottom;
  const char* anchor = x < kWideLeft + 40                 ? "start"
                       : x > kWideWidth - kWideRight - 40 ? "end"
                                                          : "middle";
  return Line(x, plotBottom, x, plotBottom + 5, "axis") +
         Label(x, plotBottom + 22, anchor, text, "tick");
}

}  // namespace

std::string LineChartSvg(const LineChart& chart) {
  constexpr size_t kMostMarked = 120, kMostXLabels = 6;
  const double plotRight = kWideWidth - kWideRight, plotBottom = kWideHeight - kWideBottom;
  double largest = 0, first = 0, last = 0;
  if (!chart.points.empty()) {
    first = chart.points.front().x;
    last = chart.points.back().x;
  }
  for (const ChartPoint& point : chart.points) largest = std::max(largest, point.y);
  AxisScale scale = NiceScale(largest, false);
  auto x = [&](double value) {
    // A single point, or none, leaves no range to divide by; the x is then the middle of the plot,
    // 500.
    if (last == first) return (kWideLeft + plotRight) / 2;
    return kWideLeft + (plotRight - kWideLeft) * (value - first) / (last - first);
  };
  auto y = [&](double value) { return plotBottom - (plotBottom - kWideTop) * value / scale.top; };

  std::string svg = WideStart(chart.title);
  svg += WideFrame(scale, true, chart.xAxisTitle, chart.yAxisTitle);
  if (!chart.xTicks.empty()) {
    // Ticks are not clipped, so one outside the range of the points would be drawn outside the
    // plot.
    for (const ChartTick& tick : chart.xTicks) svg += XTick(x(tick.x), tick.text);
  } else {
    size_t labels = std::min(kMostXLabels, chart.points.size());
    size_t previous = chart.points.size();
    for (size_t i = 0; i < labels; ++i) {
      // The whole-number division spreads the labels from the first point to the last: 8 points
      // give indexes 0, 1, 2, 4, 5 and 7. A single label is taken apart, as the divisor would be
      // zero.
      size_t index = labels == 1 ? 0 : i * (chart.points.size() - 1) / (labels - 1);
      if (index == previous) continue;
      previous = index;
      svg += XTick(x(chart.points[index].x), chart.points[index].xText);
    }
  }
  if (!chart.points.empty()) {
    std::string points;
    for (const ChartPoint& point : chart.points) {
      points += At(x(point.x)) + "," + At(y(point.y)) + " ";
    }
    // Drops the space after the last pair; the check for points above guarantees there is one.
    points.pop_back();
    if (chart.area && chart.points.size() > 1) {
      // The polygon runs from the axis under the first point along the line and back down under
      // the last. It comes before the polyline so the fill does not cover the line.
      svg += "<polygon class=\"area\" points=\"" + At(x(first)) + "," + At(plotBottom) + " " +
             points + " " + At(x(last)) + "," + At(plotBottom) + "\"/>\n";
    }
    svg += "<polyline class=\"trend\" points=\"" + points + "\"/>\n";
  }
  // The circles also carry the hover titles, so a chart of more than 120 points shows neither.
  if (chart.points.size() <= kMostMarked) {
    for (const ChartPoint& point : chart.points) {
      svg += "<circle class=\"dot\" cx=\"" + At(x(point.x)) + "\" cy=\"" + At(y(point.y)) +
             "\" r=\"3.5\"><title>" + HtmlEscape(point.xText + ": " + point.yText) +
             "</title></circle>\n";
    }
  }
  svg += "</svg>\n";
  return svg;
}

std::string ColumnChartSvg(const ColumnChart& chart) {
  const double plotRight = kWideWidth - kWideRight, plotBottom = kWideHeight - kWideBottom;
  double largest = 0;
  for (const auto& values : chart.values) {
    for (double value : values) largest = std::max(largest, value);
  }
  AxisScale scale = NiceScale(largest, !chart.percent);
  auto y = [&](double value) { return plotBottom - (plotBottom - kWideTop) * value / scale.top; };
  // At least one slot and one series are assumed, so that an empty chart still gets its frame
  // without a division by zero.
  const size_t slots = std::max<size_t>(1, chart.slots.size());
  const double slot = (plotRight - kWideLeft) / static_cast<double>(slots);
  // The gap is 4 units, or a fifth of a narrow slot: 30 slots are 28.7 wide and keep 4, 365 slots
  // are 2.4 wide and keep 0.5.
  const double gap = std::min(4.0, slot * 0.2);
  const double series = static_cast<double>(std::max<size_t>(1, chart.series.size()));
  // Few slots get columns of a readable width, centred in their slot.
  const double column = std::min((slot - gap) / series, 48.0);
  // With the limit of 48 in force the rest is shared by both sides: 2 slots of 430 with one series
  // leave 191 on each.
  const double inset = (slot - column * series) / 2;
  auto center = [&](double index) { return kWideLeft + slot * (index + 0.5); };

  std::string svg = WideStart(chart.title);
  svg += WideFrame(scale, chart.percent, chart.xAxisTitle, chart.yAxisTitle);
  for (const ChartTick& tick : chart.xTicks) svg += XTick(center(tick.x), tick.text);
  for (size_t s = 0; s < chart.values.size(); ++s) {
    for (size_t i = 0; i < chart.values[s].size() && i < chart.slots.size(); ++i) {
      double value = chart.values[s][i];
      double left =
          kWideLeft + slot * static_cast<double>(i) + inset + column * static_cast<double>(s);
      std::string text = chart.percent ? At(value) + "%" : FullCount(static_cast<int64_t>(value));
      // The name is looked up by the row's index, so with several series values must have no more
      // rows than there are names.
      std::string name = chart.series.size() > 1 ? chart.series[s] + ", " : "";
      svg += "<rect class=\"col s" + std::to_string(s) + "\" x=\"" + At(left) + "\" y=\"" +
             At(y(value)) + "\" width=\"" + At(std::max(column, 0.5)) + "\" height=\"" +
             At(plotBottom - y(value)) + "\"><title>" +
             HtmlEscape(chart.slots[i] + ": " + name + text) + "</title></rect>\n";
    }
  }
  svg += "</svg>\n";
  return svg;
}

std::string StackedChartSvg(const StackedChart& chart) {
  constexpr double kWidth = 960, kLabelWidth = 150, kRight = 30, kRow = 36, kBar = 24, kTop = 34;
  const double left = kLabelWidth, right = kWidth - kRight;
  const double height = kTop + kRow * static_cast<double>(chart.rows.size()) + 12;
  std::string svg = "<svg viewBox=\"0 0 " + At(kWidth) + " " + At(height) +
                    "\" role=\"img\" class=\"chart wide\"><title>" + HtmlEscape(chart.title) +
                    "</title>\n";
  for (int percent = 0; percent <= 100; percent += 25) {
    double x = left + (right - left) * percent / 100;
    svg += Line(x, kTop - 4, x, height - 12, percent == 0 ? "axis" : "grid");
    svg += Label(x, kTop - 9, "middle", std::to_string(percent) + "%", "tick");
  }
  double y = kTop;
  for (size_t r = 0; r < chart.rows.size(); ++r) {
    svg += Label(left - 8, y + kRow / 2 + 5, "end", chart.rows[r]);
    double x = left;
    for (size_t s = 0; s < chart.series.size() && s < chart.shares[r].size(); ++s) {
      double share = chart.shares[r][s];
      // Skipping a share leaves s counting on, so the later series keep their own colour classes.
      if (share <= 0) continue;
      double width = (right - left) * share;
      char text[32];
      // Unlike At this keeps the ".0", so a share of 0.25 reads "25.0%".
      std::snprintf(text, sizeof text, "%.1f%%", 100 * share);
      svg += "<rect class=\"col s" + std::to_string(s) + "\" x=\"" + At(x) + "\" y=\"" +
             At(y + (kRow - kBar) / 2) + "\" width=\"" + At(width) + "\" height=\"" + At(kBar) +
             "\"><title>" + HtmlEscape(chart.rows[r] + ": " + chart.series[s] + " " + text) +
             "</title></rect>\n";
      // The unrounded width is added, so rounding in At does not pile up, and shares summing to 1
      // end at the right edge, 930.
      x += width;
    }
    y += kRow;
  }
  svg += "</svg>\n";
  return svg;
}

std::string ChartLegendHtml(const std::vector<std::string>& series) {
  std::string html = "<ul class=\"legend\">";
  for (size_t s = 0; s < series.size(); ++s) {
    // The class "s" with the index is the one the column and stacked charts give their rectangles;
    // the names must come in the chart's own order for the colours to match.
    html += "<li><span class=\"swatch s" + std::to_string(s) + "\"></span>" +
            HtmlEscape(series[s]) + "</li>";
  }
  return html + "</ul>\n";
}

}  // namespace quorin
