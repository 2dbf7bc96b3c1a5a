// One log through the pruner on the console: backed up, rebuilt beside itself
// and put in its place only when complete, with the progress and the counts.
#pragma once

#include <cstdint>

#include "prune.h"
#include "text.h"

namespace quorin {

struct PruneJob {
  Text log;
  Text backup;
  WindowLimit window;
  uint8_t cursorStart = 0, cursorEnd = 0;  // the visible cursor while copying
  double startTime = 0;                    // TimeOfDay at the program's start
};

// A missing log is reported and skipped. A failure stops the program; the
// log is then either untouched or, once replaced, complete.
void PruneLog(const PruneJob& job);

}  // namespace quorin
