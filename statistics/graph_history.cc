/*
 * Reads the graph data file back into points, one line at a time. A line that ParseGraphLine
 * refuses is counted rather than stopping the reading, so a damaged file still yields its good
 * points.
 */
#include "graph_history.h"

#include <charconv>
#include <cstring>
#include <string>

#include "format.h"
#include "frame.h"
#include "textfile.h"

namespace quorin {

std::optional<GraphPoint> ParseGraphLine(std::string_view line) {
  const size_t dateLength = std::strlen(kGraphDatePicture);
  const size_t numberStart = dateLength + std::strlen(kGraphSeparator);
  // The number starts at 12, after 10 characters of date and 2 of separator, so a line needs at
  // least 13; this also keeps the indexing and number.front() below in range.
  if (line.size() <= numberStart ||
      line.substr(dateLength, numberStart - dateLength) != std::string_view(kGraphSeparator)) {
    return std::nullopt;
  }
  // Digits where the picture has a field letter, its own characters elsewhere.
  for (size_t i = 0; i < dateLength; ++i) {
    char want = kGraphDatePicture[i];
    bool field = want >= 'a' && want <= 'z';
    if (field ? !(line[i] >= '0' && line[i] <= '9') : line[i] != want) return std::nullopt;
  }
  // Digits in the right places can still make no date, as in month 13.
  DayNumber day = ParseDate(kGraphDatePicture, line.substr(0, dateLength));
  if (day == NoDate) return std::nullopt;
  std::string_view number = line.substr(numberStart);
  int64_t tenths = 0;
  auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), tenths);
  // The number must fill the rest of the line and fit int64_t; "235" gives 235, while "235 " and
  // "-0" are refused.
  if (error != std::errc() || end != number.data() + number.size() || number.front() == '-') {
    return std::nullopt;
  }
  return GraphPoint{day, tenths};
}

GraphHistory ReadGraphHistory(std::string_view path) {
  if (!FileExists(path)) return {};
  TextReader reader;
  OpenTextReaderOrStop(reader, path);
  return ReadGraphHistory(reader);
}

GraphHistory ReadGraphHistory(TextReader& reader) {
  GraphHistory history;
  std::string line;
  while (ReadTextLine(reader, line)) {
    if (auto point = ParseGraphLine(line)) {
      history.points.push_back(*point);
    } else {
      ++history.unreadableLines;
    }
  }
  CloseTextReader(reader);
  return history;
}

}  // namespace quorin
