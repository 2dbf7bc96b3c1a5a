// The start and end of a run.
#include <csignal>
#include <cstdlib>

#include "console.h"
#include "stop.h"
#include "system.h"

namespace platform {

void PlatformStart(int argc, char** argv, ScreenOutput screen) {
  // A write beyond the file-size limit or into a closed pipe then fails with
  // an error the program reports, instead of ending it without a word.
  std::signal(SIGXFSZ, SIG_IGN);
  std::signal(SIGPIPE, SIG_IGN);
  KeepParams(argc, argv);
  ConsoleStart(screen == ScreenOutput::Hidden);
}

void PlatformExit(int code) {
  // A run told to stop never ends as a success: a stop signal that came
  // before the end, up to the last picture, stops it instead.
  if (code == 0) CheckStop();
  ConsoleFinish();
  // A run whose screen could not be written (a closed pipe, a full disk) did
  // not do what its caller asked for: it never ends as a success.
  if (code == 0 && ConsoleOutputFailed()) code = 1;
  if (code == 0) {
    // Stop signals from here on come after the end of the run.
    StopSignalsBlocked blocked;
    if (StopSignal() == 0) std::exit(0);
  }
  if (code == 0) CheckStop();  // one that came during the last picture
  std::exit(code);
}

}  // namespace platform
