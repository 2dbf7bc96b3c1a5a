// The host's settings file KARDUN.CFG, read by line number: every line goes
// to the program's handler, which acts on the numbers it knows.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "settings_lines.h"
#include "text.h"

namespace quorin {

constexpr const char* kSettingsFileName = "KARDUN.CFG";

// Gets each line's number (from 1) and text (at most 255 characters); returns
// true when it has handled the program's last line, which ends the reading.
using SettingsHandler = bool (*)(int lineNumber, const Text& line, void* context);

// Requires KARDUN.CFG in the current directory (a fatal stop naming the
// program when missing) and hands its lines to the handler.
void ReadSettingsFile(std::string_view programName, SettingsHandler handler, void* context);

// A Number line: its low 8 bits, 0 when the line is not a whole number.
uint8_t SettingsNumber(std::string_view line);
// A Text(n) line: the line cut to n characters.
Text SettingsText(std::string_view line, size_t n);
// A Letter line: true when the line's first character is the letter.
bool SettingsLetter(std::string_view line, char letter);

// The lines four programs share: colours (14, 15, 116, 117) and the cursor
// (46, 47). HandleCommonSettingsLine stores them; at line 15 it sets the
// normal colours and clears the screen, at line 117 it draws the title bar
// with the given name and sets the normal colours again. True when the line
// was one of these.
struct CommonSettings {
  uint8_t normalForeground = 0;  // 14
  uint8_t normalBackground = 0;  // 15
  uint8_t cursorStart = 0;       // 46
  uint8_t cursorEnd = 0;         // 47
  uint8_t labelBackground = 0;   // 116
  uint8_t barColour = 0;         // 117
};
bool HandleCommonSettingsLine(int lineNumber, const Text& line, CommonSettings& settings,
                              std::string_view titleName);

}  // namespace quorin
