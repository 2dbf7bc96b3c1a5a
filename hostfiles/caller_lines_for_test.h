// Caller-log lines built for the tests of the reader, the tallies and the
// program: event lines by their code, logon and logoff lines around " @ ".
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>

namespace quorin_test_lines {

// An event line: a blank, a blank, the event code, then the text.
inline std::string Event(uint8_t code, std::string_view text = "") {
  std::string line = "  ";
  line.push_back(static_cast<char>(code));
  line.append(text);
  return line;
}

// The line with field written from the 1-based column, padded with blanks.
inline std::string At(std::string line, int column, std::string_view field) {
  size_t start = static_cast<size_t>(column - 1);
  if (line.size() < start + field.size()) line.resize(start + field.size(), ' ');
  std::copy(field.begin(), field.end(), line.begin() + static_cast<long>(start));
  return line;
}

// A logon line: a name, the stamp, the speed field and the rest.
inline std::string Logon(std::string_view date, std::string_view time,
                         std::string_view speed = "2400,N", std::string_view rest = "") {
  return "JOHN DOE " + std::string(date) + " @ " + std::string(time) + " " + std::string(speed) +
         std::string(rest);
}

// A Logoff line with its time after " @ ".
inline std::string Logoff(std::string_view time, std::string_view rest = "") {
  return Event(0xE4, " Logoff @ " + std::string(time) + std::string(rest));
}

}  // namespace quorin_test_lines
