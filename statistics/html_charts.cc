/*
 * Builds each chart as one SVG string, appended in drawing order, so later elements lie over
 * earlier ones. Both charts first find their largest value, pass it to NiceScale for the axis top
 * and tick step, and then map values to view box coordinates with local functions x and y. The
 * small helpers format the elements; Label, SvgStart and the tooltips escape their texts, while
 * class names and anchors go in as they are.
 */
#include "html_charts.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "html_text.h"

namespace quorin {

namespace {

// Coordinates in the view box, with at most one decimal.
std::string At(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f", value);
  std::string s = text;
  // Drops a trailing ".0", so 22.0 is written "22" while 3.5 keeps its decimal.
  if (s.size() > 2 && s.compare(s.size() - 2, 2, ".0") == 0) s.resize(s.size() - 2);
  return s;
}

// Whole values go through FullCount for their thousands separators, so 1000 reads "1,000"; a step
// such as 0.2 keeps one decimal.
std::string TickText(double value, bool percent) {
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
  // Written as a negated comparison so that NaN also becomes 1, as do zero and negative values;
  // the logarithm below then gets a number of at least 1.
  if (!(largest > 1)) largest = 1;
  // The power of ten at or below the value. For 36.3 it is 10, and since 36.3 lies above 20 but
  // within 50, the scale becomes a top of 50 with steps of 10.
  double magnitude = std::pow(10, std::floor(std::log10(largest)));
  AxisScale scale{10 * magnitude, 2 * magnitude};
  if (largest <= magnitude) {
    scale = {magnitude, magnitude / 5};
  } else if (largest <= 2 * magnitude) {
    scale = {2 * magnitude, magnitude / 2};
  } else if (largest <= 5 * magnitude) {
    scale = {5 * magnitude, magnitude};
  }
  // Counts have no fractional ticks: a top of 1 would otherwise step by 0.2, and a top of 2 by
  // 0.5.
  if (wholeSteps && scale.step < 1) scale.step = 1;
  return scale;
}

std::string BarChartSvg(const BarChart& chart) {
  constexpr double kWidth = 560, kLabelWidth = 76, kValueWidth = 72, kRow = 22, kBar = 14;
  constexpr double kTop = 26, kBottom = 40;
  const double left = kLabelWidth, right = kWidth - kValueWidth;
  const double height = kTop + kRow * static_cast<double>(chart.bars.size()) + kBottom;
  double largest = 0;
  for (const ChartBar& bar : chart.bars) largest = std::max(largest, bar.value);
  AxisScale scale = NiceScale(largest, !chart.percent);
  // The plot runs from 76 to 488, so a value of 25 under a top of 50 lands at 282, halfway along.
  auto x = [&](double value) { return left + (right - left) * value / scale.top; };

  std::string svg = SvgStart(kWidth, height, chart.title);
  const double axisBottom = kTop + kRow * static_cast<double>(chart.bars.size());
  // The extra half step keeps the last tick when repeated addition of a step like 0.2 drifts
  // slightly past the top.
  for (double tick = 0; tick <= scale.top + scale.step / 2; tick += scale.step) {
    svg += Line(x(tick), kTop - 4, x(tick), axisBottom, tick == 0 ? "axis" : "grid");
    svg += Label(x(tick), kTop - 9, "middle", TickText(tick, chart.percent), "tick");
  }
  double y = kTop;
  for (const ChartBar& bar : chart.bars) {
    // An SVG width must not be negative, so a value below zero gets an empty bar.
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

std::string LineChartSvg(const LineChart& chart) {
  constexpr double kWidth = 720, kHeight = 320, kLeft = 64, kRight = 44, kTop = 20, kBottom = 64;
  constexpr size_t kMostMarked = 200, kMostXLabels = 6;
  const double plotRight = kWidth - kRight, plotBottom = kHeight - kBottom;
  double largest = 0, first = 0, last = 0;
  // Takes the x range from the two ends without searching, which is why the points must be in
  // order of x.
  if (!chart.points.empty()) {
    first = chart.points.front().x;
    last = chart.points.back().x;
  }
  for (const ChartPoint& point : chart.points) largest = std::max(largest, point.y);
  AxisScale scale = NiceScale(largest, false);
  auto x = [&](double value) {
    // A single point, or points sharing one x, would divide by zero below; they are placed in the
    // middle of the plot.
    if (last == first) return (kLeft + plotRight) / 2;
    return kLeft + (plotRight - kLeft) * (value - first) / (last - first);
  };
  // SVG's y grows downwards, so heights are subtracted from the bottom edge: 25 under a top of 50
  // gives 256 - 118 = 138.
  auto y = [&](double value) { return plotBottom - (plotBottom - kTop) * value / scale.top; };

  std::string svg = SvgStart(kWidth, kHeight, chart.title);
  for (double tick = 0; tick <= scale.top + scale.step / 2; tick += scale.step) {
    svg += Line(kLeft, y(tick), plotRight, y(tick), tick == 0 ? "axis" : "grid");
    svg += Label(kLeft - 8, y(tick) + 4, "end", TickText(tick, true), "tick");
  }
  svg += Line(kLeft, kTop, kLeft, plotBottom, "axis");
  // Labels under the axis at points spread evenly over the run of points.
  size_t labels = std::min(kMostXLabels, chart.points.size());
  // Starts as an index that no point has, so the first label is not taken for a repeat.
  size_t previous = chart.points.size();
  for (size_t i = 0; i < labels; ++i) {
    // Integer division spreads the labels from the first point to the last: 11 points give indexes
    // 0, 2, 4, 6, 8 and 10. A lone label is handled apart because labels - 1 would be 0.
    size_t index = labels == 1 ? 0 : i * (chart.points.size() - 1) / (labels - 1);
    if (index == previous) continue;
    previous = index;
    const ChartPoint& point = chart.points[index];
    svg += Line(x(point.x), plotBottom, x(point.x), plotBottom + 5, "axis");
    svg += Label(x(point.x), plotBottom + 20, "middle", point.xText, "tick");
  }
  if (!chart.points.empty()) {
    svg += "<polyline class=\"trend\" points=\"";
    for (const ChartPoint& point : chart.points) {
      svg += At(x(point.x)) + "," + At(y(point.y)) + " ";
    }
    // Overwrites the space after the last coordinate pair with the attribute's closing quote; the
    // loop has run at least once, so that space exists.
    svg.back() = '"';
    svg += "/>\n";
  }
  // Beyond 200 points the circles are left out, and the tooltips they carry go with them.
  if (chart.points.size() <= kMostMarked) {
    for (const ChartPoint& point : chart.points) {
      svg += "<circle class=\"dot\" cx=\"" + At(x(point.x)) + "\" cy=\"" + At(y(point.y)) +
             "\" r=\"3.5\"><title>" + HtmlEscape(point.xText + ": " + point.yText) +
             "</title></circle>\n";
    }
  }
  svg += Label((kLeft + plotRight) / 2, kHeight - 16, "middle", chart.xAxisTitle, "axis-title");
  svg += "<text class=\"axis-title\" transform=\"translate(16 " + At((kTop + plotBottom) / 2) +
         ") rotate(-90)\" text-anchor=\"middle\">" + HtmlEscape(chart.yAxisTitle) + "</text>\n";
  svg += "</svg>\n";
  return svg;
}

}  // namespace quorin
