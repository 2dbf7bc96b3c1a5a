// MOSSGARD's journal (MOSSGARD.JNL): for each log of the run, once its
// backup is complete, the log as it was copied and the backup's stamp;
// once the log is replaced, that it is pruned. The next run reads it first:
// a pruned log whose backup is still the recorded file keeps that backup,
// which holds the log as it was before any pruning, and is pruned again
// from the log itself (pruning twice gives what pruning once gives).
#pragma once

#include <string>
#include <vector>

#include "prune_run.h"
#include "run_journal.h"

namespace quorin {

struct PruneJournal {
  std::string path;     // as the host writes it
  size_t logs = 0;      // the run's logs, present or not
  Journal journal;      // what is on the disk, or will be at the next record
  Journal interrupted;  // what an interrupted run left
  bool found = false;   // whether it left a journal
};

// Reads the journal an interrupted run left and marks the jobs whose backup
// is kept (job.keepBackup); changes nothing, so a dry run foretells with it.
// A journal that cannot be read is the stop before anything changes.
void ReadPruneJournal(std::vector<PruneJob>& jobs, PruneJournal& journal);

// ReadPruneJournal, then the kept backups carried into this run's journal
// and said on the console and standard error. The journal is removed at the
// program's end (ProgramEnd).
void ResumeInterruptedPrune(std::vector<PruneJob>& jobs, PruneJournal& journal);

// Records, written and synced, that the job's backup is complete: the log
// as it was copied (open at logFd) and the backup as it now is.
void RecordBackedUp(PruneJournal& journal, const PruneJob& job, int logFd);

// Records, written and synced, that the job's log has been replaced.
void RecordPruned(PruneJournal& journal, const PruneJob& job);

}  // namespace quorin
