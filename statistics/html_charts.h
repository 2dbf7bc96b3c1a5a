// The charts of the HTML report as inline SVG, drawn to a fixed view box
// that the page scales to its width; colours come from the page's style
// sheet, so they follow the light and dark schemes and print.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace quorin {

// Texts are plain UTF-8; the charts escape them.
struct ChartBar {
  std::string label;      // left of the bar
  double value;           // the bar's length against the largest
  std::string valueText;  // right of the bar
};

struct BarChart {
  std::string title;      // read out by screen readers
  std::string axisTitle;  // under the axis
  bool percent = false;   // tick labels with "%"
  std::vector<ChartBar> bars;
};

// One row a bar, the axis with its ticks across the top and its title below.
std::string BarChartSvg(const BarChart& chart);

// A mark on the x axis of a line or column chart.
struct ChartTick {
  double x;
  std::string text;
};

struct ChartPoint {
  double x;           // e.g. a day number
  double y;           // a percent
  std::string xText;  // e.g. the date
  std::string yText;  // e.g. "12.5%"
};

struct LineChart {
  std::string title;
  std::string xAxisTitle, yAxisTitle;
  std::vector<ChartPoint> points;  // in order of x
  // The x axis's marks; without them up to six points are marked, spread
  // evenly over the run of points.
  std::vector<ChartTick> xTicks = {};
  bool area = false;  // the area under the line filled
};

// The points joined by a line, each marked (when there are not too many to
// tell apart), across the page's full width.
std::string LineChartSvg(const LineChart& chart);

// Columns side by side, one slot for each x (a day, a month), with one
// column in each slot for every series.
struct ColumnChart {
  std::string title;
  std::string xAxisTitle, yAxisTitle;
  std::vector<std::string> series;          // names, in the legend; one: no legend
  std::vector<std::string> slots;           // each slot's name, in the column's title
  std::vector<std::vector<double>> values;  // [series][slot]
  std::vector<ChartTick> xTicks;            // x: the slot's index
  bool percent = false;
};
std::string ColumnChartSvg(const ColumnChart& chart);

// One bar a row, 100 percent wide, cut into the shares of the series.
struct StackedChart {
  std::string title;
  std::vector<std::string> series;
  std::vector<std::string> rows;
  std::vector<std::vector<double>> shares;  // [row][series], each row summing to 1 or 0
};
std::string StackedChartSvg(const StackedChart& chart);
// The legend of a chart's series as HTML, each name after its colour.
std::string ChartLegendHtml(const std::vector<std::string>& series);

// The marks of an axis of days: every day, every Monday, the first of each
// month, or of every quarter or year, whichever gives at most about eight.
std::vector<ChartTick> CalendarTicks(int32_t firstDay, int32_t lastDay);

// The top of an axis and the step between its ticks: the step the smallest
// of 1, 2 or 5 times a power of ten that makes at most six steps up to the
// largest value (at least 1, and for counts a whole step), the top the
// first tick at or above that value.
struct AxisScale {
  double top;
  double step;
};
AxisScale NiceScale(double largest, bool wholeSteps);

}  // namespace quorin
