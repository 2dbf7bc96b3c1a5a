// Reading KARDUN.CFG by line number and the value kinds of its lines.
#include "settings.h"

#include "console.h"
#include "frame.h"
#include "input_file.h"
#include "textfile.h"

namespace quorin {

void ReadSettingsFile(std::string_view programName, SettingsHandler handler, void* context) {
  RequireFile(kSettingsFileName, programName);
  // A FIFO or a device in its place would hang the run before its first
  // screen: opened without waiting and refused unless a regular file.
  InputFile settings = OpenFoundInput(kSettingsFileName, programName);
  TextReader reader;
  OpenTextReaderOn(reader, settings.fd, kSettingsFileName);
  Text line;
  int lineNumber = 0;
  while (ReadTextLine(reader, line)) {
    ++lineNumber;
    if (handler(lineNumber, line, context)) break;
  }
  CloseTextReader(reader);
}

// A result of 0 can mean a real 0 or an unreadable line: "14 " gives 0 because of its trailing
// blank.
uint8_t SettingsNumber(std::string_view line) {
  int64_t value = 0;
  if (!ParseWholeNumber(line, value)) return 0;
  // The mask wraps instead of limiting: 300 gives 44 and -1 gives 255.
  return static_cast<uint8_t>(static_cast<uint64_t>(value) & 0xFF);
}

Text SettingsText(std::string_view line, size_t n) {
  return Cut(line, n);
}

bool SettingsLetter(std::string_view line, char letter) {
  return !line.empty() && line.front() == letter;
}

bool HandleCommonSettingsLine(int lineNumber, const Text& line, CommonSettings& settings,
                              std::string_view titleName) {
  switch (lineNumber) {
    case kNormalForegroundLine:
      settings.normalForeground = SettingsNumber(line);
      return true;
    case kNormalBackgroundLine:
      settings.normalBackground = SettingsNumber(line);
      SetColors(settings.normalForeground, settings.normalBackground);
      platform::ConsoleClearWindow();
      return true;
    case kCursorStartLine:
      settings.cursorStart = SettingsNumber(line);
      return true;
    case kCursorEndLine:
      settings.cursorEnd = SettingsNumber(line);
      return true;
    case kTitleBackgroundLine:
      settings.labelBackground = SettingsNumber(line);
      return true;
    case kTitleColourLine:
      settings.barColour = SettingsNumber(line);
      // The title bar leaves its own colours selected.
      ShowTitleBar(titleName, settings.labelBackground, settings.barColour);
      SetColors(settings.normalForeground, settings.normalBackground);
      return true;
    default:
      return false;
  }
}

}  // namespace quorin
