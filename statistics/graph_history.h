// The graph data file STATGRAF.DAT: one line a run, the run's date
// "mm-dd-yyyy", ", " and the utilisation in tenths of a percent. Written a
// line at a time by the report; read back whole for the history chart.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "calendar.h"
#include "report_format.h"
#include "textfile.h"

namespace quorin {

constexpr const char* kGraphDatePicture = "mm-dd-yyyy";
constexpr const char* kGraphSeparator = ", ";

struct GraphPoint {
  DayNumber day;
  int64_t tenths;  // tenths of a percent
};

struct GraphHistory {
  std::vector<GraphPoint> points;  // in the file's order
  int64_t unreadableLines = 0;
};

// The point's utilisation as a ratio.
inline Quotient GraphUtilisation(const GraphPoint& point) {
  return {point.tenths, 1000};
}

// A line as the report writes it: a valid date, ", ", then decimal digits
// to the end of the line. Nothing for any other line.
std::optional<GraphPoint> ParseGraphLine(std::string_view line);

// Every line of the file (text-file rules); a missing file has no lines.
GraphHistory ReadGraphHistory(std::string_view path);
// Every line left to the reader, which is then closed.
GraphHistory ReadGraphHistory(TextReader& reader);

}  // namespace quorin
