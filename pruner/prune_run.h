// The logs through the pruner on the console: every log checked and the
// names of the run compared before anything changes, then each backed up,
// rebuilt beside itself and put in its place only when complete, with the
// progress and the counts.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "prune.h"
#include "text.h"

namespace quorin {

struct SideCopy;

struct PruneJob {
  Text log;
  Text backup;
  WindowLimit window;
  uint8_t cursorStart = 0, cursorEnd = 0;  // the visible cursor while copying
  double startTime = 0;                    // TimeOfDay at the program's start
  // Set by OpenLogs:
  bool present = false;  // the log exists
  int fd = -1;           // the log open for reading, a regular file
  std::string file;      // the file the log names (a symbolic link's target)
  std::string rebuild;   // the rebuild's temporary beside it: file + ".$$$"
  size_t index = 0;      // its place in the run: 0 the main log, n node n's
  // Set by ResumeInterruptedPrune: an interrupted run pruned the log, and
  // the backup is still the copy it made before; the log is pruned again
  // from itself and that backup kept.
  bool keepBackup = false;
  // While the backup is copied beside the rebuild (side_copy.h): that copy.
  SideCopy* sideCopy = nullptr;
};

struct PruneJournal;

// Before anything changes: every log that exists is opened for reading and
// must be a regular file (else a stop naming it: a FIFO, a device, a
// directory, a file that cannot be read); another program's lease on it is
// the busy stop. Then the names the run creates, renames or deletes (each
// log and its rebuild's temporary, each backup and its copy's temporary)
// must all be different files, or the run stops naming two that are one.
void OpenLogs(std::vector<PruneJob>& jobs);

// A missing log is reported and skipped. A failure stops the program; the
// log is then either untouched or, once replaced, complete, and the backup
// is the old one or the complete copy. The journal records the complete
// backup just before the replacement, and the replaced log.
void PruneLog(PruneJob& job, PruneJournal& journal);

}  // namespace quorin
