#include "html_text.h"

#include <gtest/gtest.h>

#include <string>

#include "html_charts.h"

namespace quorin {
namespace {

TEST(HtmlText, EscapesMarkupAndShowsTheHostsGlyphs) {
  EXPECT_EQ(HtmlEscape("a<b>&\"c\"'d'"), "a&lt;b&gt;&amp;&quot;c&quot;&#39;d&#39;");
  EXPECT_EQ(HtmlEscape("\u00E9 plain"), "\u00E9 plain");
  // Control codes as the PC shows them, bytes above 127 by the code page.
  EXPECT_EQ(HostTextHtml(std::string("\x01\x1F<\x9D\xDB&", 6)),
            "\u263A\u25BC&lt;\u00A5\u2588&amp;");
  // The explicit length keeps the leading zero byte, which would otherwise end the string; it is
  // shown as a space.
  EXPECT_EQ(HostTextHtml(std::string("\0x", 2)), " x");
}

TEST(HtmlText, NumbersAsAReaderExpectsThem) {
  EXPECT_EQ(FullCount(12345), "12,345");
  EXPECT_EQ(FullCount(0), "0");
  EXPECT_EQ(PercentText({2346, 10000}), "23.5%");
  EXPECT_EQ(PercentText({1, 100000}), "<0.1%");
  // A zero denominator must still print as a plain zero.
  EXPECT_EQ(PercentText({0, 0}), "0.0%");
  EXPECT_EQ(OneDecimalText({782, 100}), "7.8");
}

TEST(HtmlCharts, RoundAxisTops) {
  struct Row {
    double largest;
    bool whole;
    double top, step;
  };
  // One rule: the smallest step of 1, 2 or 5 times a power of ten that
  // reaches the largest value in at most six steps; the top is the first
  // tick at or above it.
  const Row rows[] = {
      {0, false, 1, 0.2},     {0.4, false, 1, 0.2},  {1, true, 1, 1},       {3, true, 3, 1},
      {11, true, 12, 2},      {36.3, false, 40, 10}, {100, false, 100, 20}, {101, false, 120, 20},
      {640, false, 800, 200}, {68.2, false, 80, 20}, {7, true, 8, 2},       {13, true, 15, 5},
  };
  for (const Row& row : rows) {
    AxisScale scale = NiceScale(row.largest, row.whole);
    EXPECT_DOUBLE_EQ(scale.top, row.top) << row.largest;
    EXPECT_DOUBLE_EQ(scale.step, row.step) << row.largest;
  }
}

TEST(HtmlCharts, ChartTextsAreEscaped) {
  BarChart bars{"A <title>", "x & y", false, {{"<b>", 3, "3 & more"}}};
  std::string svg = BarChartSvg(bars);
  EXPECT_NE(svg.find("<title>A &lt;title&gt;</title>"), std::string::npos);
  EXPECT_NE(svg.find("&lt;b&gt;: 3 &amp; more"), std::string::npos);
  // The chart itself writes no b element, so finding one would mean that a label went in
  // unescaped.
  EXPECT_EQ(svg.find("<b>"), std::string::npos);
  // With a single point this also runs the branches for equal first and last x and for a lone
  // label.
  LineChart line{"t", "x", "y", {{1, 5, "<d>", "5%"}}};
  EXPECT_NE(LineChartSvg(line).find("&lt;d&gt;: 5%"), std::string::npos);
}

}  // namespace
}  // namespace quorin
