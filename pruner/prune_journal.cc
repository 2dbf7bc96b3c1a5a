// MOSSGARD's journal: a record per log, named by the log's position in the
// run (0: CALLERS, n: the log of node n).
#include "prune_journal.h"

#include <cstdint>
#include <string>
#include <string_view>

#include "frame.h"

namespace quorin {

namespace {

constexpr std::string_view kStep = "pruning";
constexpr std::string_view kBackedUp = "backed";
constexpr std::string_view kPruned = "pruned";

std::string Key(std::string_view name, size_t index) {
  return std::string(name) + std::to_string(index);
}

void Record(PruneJournal& journal, size_t index, const PruneJob& job, std::string_view state,
            const FileStamp& copied, const FileStamp& backup) {
  Journal& j = journal.journal;
  j.step = std::string(kStep);
  SetJournalValue(j, "logs", std::to_string(journal.logs));
  SetJournalValue(j, Key("log", index), job.log);
  SetJournalValue(j, Key("state", index), state);
  SetJournalValue(j, Key("copied", index), StampText(copied));
  SetJournalValue(j, Key("backup", index), StampText(backup));
  WriteJournal(journal.path, j);
  BeginJournal(journal.path);
}

}  // namespace

void ReadPruneJournal(std::vector<PruneJob>& jobs, PruneJournal& journal) {
  Journal& last = journal.interrupted;
  last = Journal();
  const JournalRead read = ReadJournal(journal.path, last);
  journal.found = read != JournalRead::None;
  if (!journal.found) return;
  if (read == JournalRead::Unreadable || last.step != kStep) UnreadableJournalStop(journal.path);
  // Every record whole before anything is decided.
  uint64_t records = 0;
  if (!JournalNumber(last, "logs", records) || records == 0) {
    UnreadableJournalStop(journal.path);
  }
  for (size_t index = 0; index < records; ++index) {
    if (JournalValue(last, Key("log", index)).empty()) continue;
    const std::string state = JournalValue(last, Key("state", index));
    if ((state != kBackedUp && state != kPruned) ||
        !ParseStamp(JournalValue(last, Key("copied", index))).exists ||
        !ParseStamp(JournalValue(last, Key("backup", index))).exists) {
      UnreadableJournalStop(journal.path);
    }
  }

  for (size_t index = 0; index < records && index < jobs.size(); ++index) {
    PruneJob& job = jobs[index];
    if (!job.present || JournalValue(last, Key("log", index)) != job.log) continue;
    const FileStamp copied = ParseStamp(JournalValue(last, Key("copied", index)));
    const FileStamp backup = ParseStamp(JournalValue(last, Key("backup", index)));
    // Replaced: recorded so, or the log is no longer the file that was
    // copied (the run ended between the exchange and its record). A backup
    // changed since is no longer the run's: the log is backed up anew.
    const bool replaced = JournalValue(last, Key("state", index)) == kPruned ||
                          !SameFileStamp(copied, StampOf(job.log));
    job.keepBackup = replaced && UnchangedStamp(backup, StampOf(job.backup));
  }
}

void ResumeInterruptedPrune(std::vector<PruneJob>& jobs, PruneJournal& journal) {
  ReadPruneJournal(jobs, journal);
  journal.journal = Journal();
  if (!journal.found) return;
  BeginJournal(journal.path);
  bool kept = false;
  for (size_t index = 0; index < jobs.size(); ++index) {
    const PruneJob& job = jobs[index];
    if (!job.keepBackup) continue;
    // Carried on, so that this run, interrupted in turn, keeps it too.
    const Journal& last = journal.interrupted;
    Record(journal, index, job, kPruned, ParseStamp(JournalValue(last, Key("copied", index))),
           ParseStamp(JournalValue(last, Key("backup", index))));
    kept = true;
    TellOfInterruptedRun("MOSSGARD's last run was interrupted: " + job.log + " keeps its backup.");
  }
  if (!kept) TellOfInterruptedRun("MOSSGARD's last run was interrupted: it is run again.");
}

void RecordBackedUp(PruneJournal& journal, const PruneJob& job, int logFd) {
  Record(journal, job.index, job, kBackedUp, StampOfFd(logFd), StampOf(job.backup));
}

void RecordPruned(PruneJournal& journal, const PruneJob& job) {
  SetJournalValue(journal.journal, Key("state", job.index), kPruned);
  WriteJournal(journal.path, journal.journal);
  BeginJournal(journal.path);
}

}  // namespace quorin
