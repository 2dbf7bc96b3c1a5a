// The charts of the HTML report as inline SVG, drawn to a fixed view box
// that the page scales to its width; colours come from the page's style
// sheet, so they follow the light and dark schemes and print.
#pragma once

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
};

// The points joined by a line, each marked (when there are not too many to
// tell apart), with up to six labels along the x axis.
std::string LineChartSvg(const LineChart& chart);

// A round top for an axis: 1, 2 or 5 times a power of ten, at least the
// value (and at least 1), with the step between its ticks; with wholeSteps
// the step is at least 1 (for counts).
struct AxisScale {
  double top;
  double step;
};
AxisScale NiceScale(double largest, bool wholeSteps);

}  // namespace quorin
