// The start of a TOLVENA run after one that was interrupted: the journal it
// left tells the step it reached, the files tell what has become of them,
// and the run finishes that run or takes it back before its own work.
#include <string>

#include "frame.h"
#include "listing.h"
#include "tolvena_run.h"

namespace quorin {

namespace {

constexpr std::string_view kTakenBack =
    "TOLVENA's last run was interrupted in its merge: it is taken back.";
constexpr std::string_view kFinished =
    "TOLVENA's last run was interrupted after its merge: it is finished now.";

bool KnownStep(std::string_view step) {
  return step == kStepBegun || step == kStepMerged || step == kStepSorted || step == kStepRefreshed;
}

[[noreturn]] void ChangedStop(const MergerRun& run) {
  FatalStopAt(12, {"TOLVENA's last run was interrupted, and " + run.listing + " has changed since!",
                   "Check " + run.listing + ", " + run.backup + " and " + kUploadBackupName +
                       ", then delete " + run.journal + "."});
}

}  // namespace

void FinishInterruptedRun(MergerRun& run) {
  Journal journal;
  JournalRead read = ReadJournal(run.journal, journal);
  if (read == JournalRead::None) return;
  uint64_t entries = 0;
  const Text date = JournalValue(journal, "date");
  if (read == JournalRead::Unreadable || !KnownStep(journal.step) ||
      !JournalNumber(journal, "entries", entries) || date.size() != kEntryDateWidth) {
    UnreadableJournalStop(run.journal);
  }
  const MergerFiles recorded{
      ParseStamp(JournalValue(journal, "old")), ParseStamp(JournalValue(journal, "backup")),
      ParseStamp(JournalValue(journal, "sorted")), ParseStamp(JournalValue(journal, "refreshed"))};
  const MergerFiles now{StampOf(run.listing), StampOf(run.backup), StampOf(kSortedListingName),
                        StampOf(kNewListingName)};
  // A journal of another listing names none of this one's files.
  const Resume resume = JournalValue(journal, "listing") == run.listing
                            ? ResumeFrom(journal.step, recorded, now)
                            : Resume::Changed;
  if (resume == Resume::Changed) ChangedStop(run);
  const FileStamp uploads = ParseStamp(JournalValue(journal, "uploads"));
  if (resume == Resume::TakeBack) {
    TakeBack(run, uploads);
    run.interruptedNote = Text(kTakenBack);
    TellOfInterruptedRun(kTakenBack);
    return;
  }

  // On from the step reached, with what the interrupted run knew.
  run.interruptedNote = Text(kFinished);
  TellOfInterruptedRun(kFinished);
  run.finishedInterrupted = true;
  run.entries = entries;
  run.mergeDate = date;
  run.uploads = uploads;
  run.written = recorded;
  run.identity = platform::IdentityOf(run.listing);
  if (resume == Resume::Sort || resume == Resume::Rename) {
    ShowMerged(run);
    if (resume == Resume::Sort) {
      SortListing(run);
    } else {
      SortedListingTakesTheName(run);
    }
  } else if (resume == Resume::Compress) {
    ClearForStep(run);
    run.sortedSize = FileSizeOf(run.listing);
  }
  if (resume != Resume::Done) {
    CompressListing(run);
    RefreshListing(run);
  } else {
    RemoveJournal(run.journal);
  }
}

}  // namespace quorin
