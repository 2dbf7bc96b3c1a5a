// The launcher over the platform's start-and-wait, and RunProgram's stop.
#include "launcher.h"

#include <string>

#include "child.h"
#include "console.h"
#include "frame.h"
#include "system.h"

namespace quorin {

namespace {

// What LauncherSetup was given; a plain start-and-wait has no use for them.
struct LauncherValues {
  Text swapLocation;
  int swapKinds = 0;
  int value20 = 0;
  int value0 = 0;
};
LauncherValues launcherValues;
int launcherErrorNumber = 0;

}  // namespace

void LauncherSetup(std::string_view swapLocation, int swapKinds, int value20, int value0) {
  launcherValues.swapLocation = Cut(swapLocation, 127);
  launcherValues.swapKinds = swapKinds;
  launcherValues.value20 = value20;
  launcherValues.value0 = value0;
}

int LauncherRun(std::string_view programPath, std::string_view argumentText, int /*reserved*/) {
  int startError = 0;
  int result = platform::SpawnAndWait(programPath, argumentText, startError);
  // Only a child that cannot start sets the number; it then stays.
  if (result == -1) launcherErrorNumber = startError;
  return result;
}

int LauncherErrorNumber() {
  return launcherErrorNumber;
}

void RunProgram(std::string_view programPath, std::string_view argumentText) {
  programPath = programPath.substr(0, kMaxText);
  argumentText = argumentText.substr(0, kMaxText);
  if (LauncherRun(programPath, argumentText, 0) == 0) return;
  Beep();
  std::string message = "Error " + std::to_string(LauncherErrorNumber()) + " while spawning ";
  message += programPath;
  message += "!";
  platform::ConsoleWriteGlyphs(message);
  platform::ConsoleNewLine();
  // This stop leaves the cursor as it is.
  StopRun({message}, 1);
}

}  // namespace quorin
