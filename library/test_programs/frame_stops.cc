// Drives the library's stops for the tests: each mode runs one operation
// that may end the program, then ends normally with "done".
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "console.h"
#include "frame.h"
#include "keyboard.h"
#include "launcher.h"
#include "progress.h"
#include "settings.h"
#include "system.h"
#include "textfile.h"

namespace {

bool StopAtTitle(int lineNumber, const quorin::Text& line, void* context) {
  auto* settings = static_cast<quorin::CommonSettings*>(context);
  quorin::HandleCommonSettingsLine(lineNumber, line, *settings, "KELDROVA");
  return lineNumber == quorin::kTitleColourLine;
}

// An option of its own that takes a value, shown by the mode "value".
constexpr quorin::ProgramOption kOptions[] = {{"--with", true}};
constexpr quorin::ProgramInfo kProgram{"KELDROVA", "Usage: library_frame_stops MODE [ARGUMENTS]\n",
                                       kOptions};

// With QUORIN_TEST_CLEANUP set, a stop removes the file it names.
void RemoveNamedFile(void* path) {
  unlink(static_cast<const char*>(path));
}

// With QUORIN_TEST_READY set, the file it names is made when a mode reaches
// the moment a test sends its signal at.
void Ready() {
  if (const char* path = std::getenv("QUORIN_TEST_READY")) {
    int fd = open(path, O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    if (fd >= 0) close(fd);
  }
}

}  // namespace

int main(int argc, char** argv) {
  quorin::CommandLine line = quorin::FrameStart(kProgram, argc, argv);
  if (const char* path = std::getenv("QUORIN_TEST_CLEANUP")) {
    quorin::SetStopCleanup(RemoveNamedFile, const_cast<char*>(path));
  }
  std::string mode = platform::ParamStr(1);
  std::string first = platform::ParamStr(2);
  std::string second = platform::ParamStr(3);
  if (mode == "require") {
    quorin::RequireFile(first, second);
  } else if (mode == "settings") {
    quorin::CommonSettings settings;
    quorin::ReadSettingsFile("KELDROVA", StopAtTitle, &settings);
  } else if (mode == "copy") {
    quorin::CopyFileOver(first, second);
  } else if (mode == "append") {
    quorin::AppendTextLine(first, second);
  } else if (mode == "run") {
    quorin::RunProgram(first, second);
  } else if (mode == "warn") {
    // The warning, then a stop when a second argument names its message.
    quorin::WarnAboutArgument(first);
    platform::ConsoleWriteLine("warned");
    if (!second.empty()) quorin::FatalStop({second});
  } else if (mode == "wait") {
    Ready();
    platform::ReadKey();
  } else if (mode == "progress") {
    // A stage that goes on until a stop signal ends it at a progress update.
    quorin::ProgressBar bar;
    quorin::StartProgressBar(bar, 70, 15, 4, 7, 0);
    Ready();
    for (uint64_t done = 0;; ++done) {
      quorin::AdvanceProgressBar(bar, done % 1000, 1000);
      usleep(1000);
    }
  } else if (mode == "blocked") {
    // A call that waits and is taken up again after every interruption,
    // with no safe point: standard input held open with nothing on it.
    Ready();
    char byte;
    while (read(STDIN_FILENO, &byte, 1) != 0) {
    }
  } else if (mode == "end") {
    // A signal that comes when no safe point is left before the end.
    kill(getpid(), std::atoi(first.c_str()));
  } else if (mode == "value") {
    platform::ConsoleWriteLine(line.options[0].given ? "with " + line.options[0].value : "without");
  } else {
    quorin::FatalStop({"unknown mode"});
  }
  platform::ConsoleWriteLine("done");
  quorin::ProgramEnd(0);
}
