// Summary, the blinking question and the start of the viewer.
#include "offer.h"

#include <cctype>
#include <string>

#include "console.h"
#include "format.h"
#include "frame.h"
#include "keyboard.h"
#include "launcher.h"
#include "listing.h"
#include "system.h"
#include "text.h"

namespace quorin {

namespace {

// Bit 7 lies above the colour values 0 to 15, so it can be or-ed onto a foreground without
// changing the colour: 7 becomes 135.
constexpr uint8_t kBlink = 128;

void WriteLine(std::string_view text) {
  platform::ConsoleWriteLine(text);
}

// Needs the log closed, since the viewer opens it by name. A viewer that isn't found is no
// failure: the function returns, the log stays and the run ends as usual.
void StartViewer(const TesterSettings& settings, const ErrorLog& log) {
  std::string found = platform::FindProgram(kViewerProgram);
  if (found.empty()) {
    Beep();
    platform::ConsoleNewLine();
    platform::ConsoleNewLine();
    WriteLine(std::string("I can't find ") + kViewerProgram + " in your PATH!");
    return;
  }
  LauncherSetup(settings.swapLocation, 255, 20, 0);
  // A viewer that ends with an error stops the run in here, so the title bar and colours below are
  // put back only after a good return.
  RunProgram(platform::FullPath(found), log.name);
  const CommonSettings& colours = settings.common;
  ShowTitleBar("PIRKELD", colours.labelBackground, colours.barColour);
  SetColors(colours.normalForeground, colours.normalBackground);
}

}  // namespace

void ShowSummaryAndOffer(const TesterSettings& settings, uint32_t linesRead, const ErrorLog& log) {
  const CommonSettings& colours = settings.common;
  platform::ConsoleNewLine();
  WriteLine(TrimLeading(FormatCount(linesRead, 7)) + " lines were tested.");
  platform::ConsoleNewLine();
  ShowCursor(true, colours.cursorStart, colours.cursorEnd);

  // The log file exists even when nothing was written to it, so the clean case has to delete it.
  if (log.warnings == 0) {
    WriteLine("No errors were found.");
    DeleteIfExists(log.name);
    return;
  }
  Beep();
  WriteLine("Errors were found and have been logged in a text file called " + settings.listingName +
            ".ERR.");
  platform::ConsoleWrite("Would you like to LIST it (");
  // Only the Y blinks: the plain colours are set again before the rest of the question.
  SetColors(static_cast<uint8_t>((colours.normalForeground & 0x0F) | kBlink),
            colours.normalBackground);
  platform::ConsoleWrite("Y");
  SetColors(colours.normalForeground, colours.normalBackground);
  platform::ConsoleWrite("/n)? ");
  int key = platform::ReadKey();
  if (std::toupper(key) == 'N') return;
  StartViewer(settings, log);
}

}  // namespace quorin
