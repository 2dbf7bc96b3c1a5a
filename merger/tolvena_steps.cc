// TOLVENA's steps after its checks: the merge into a new backup, the sort,
// the archive and the update pass. The listing keeps its name and its
// entries throughout: it is replaced only by a complete sorted listing and
// then by the complete refreshed one.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

#include "console.h"
#include "format.h"
#include "frame.h"
#include "launcher.h"
#include "listing.h"
#include "merge.h"
#include "progress.h"
#include "system.h"
#include "textfile.h"
#include "tolvena_run.h"

namespace quorin {

namespace {

// How long a node that opened UPLOAD.DIR or the listing just as the run took
// it may take to finish its writing.
constexpr int kWriterWaitMs = 10000;
constexpr uint64_t kSpareBytes = 2048;

// The stop cleanup of a step that leaves a file of an outside program.
Text sortedListingName = kSortedListingName;

// Copies the leased file's bytes from its start into a new file at target
// (as the host writes it; one there is truncated). False with errno set when
// a read or write fails; the target is then removed.
bool CopyLeasedFile(const platform::LeasedFile& file, std::string_view target) {
  const std::string path = platform::HostPath(target);
  int out = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (out < 0) return false;
  std::vector<char> buffer(kTextBufferSize);
  off_t offset = 0;
  bool copied = true;
  for (;;) {
    ssize_t got = ReadFullyAt(file.fd, buffer.data(), buffer.size(), offset);
    if (got == 0) break;
    if (got < 0 || !WriteAll(out, buffer.data(), static_cast<size_t>(got))) {
      copied = false;
      break;
    }
    offset += got;
  }
  int error = errno;
  if (close(out) != 0 && copied) {
    copied = false;
    error = errno;
  }
  if (!copied) {
    unlink(path.c_str());
    errno = error;
  }
  return copied;
}

void RenameOrStop(std::string_view from, std::string_view to) {
  int error = platform::RenameFile(from, to);
  if (error != 0) RenameStop(from, to, error);
}

// The uploads get their name back, if UPLOAD.BAK is still the file the run
// renamed there. A new upload listing that a node has begun meanwhile is
// never replaced: the entries taken are added to it once no node writes
// it, and UPLOAD.BAK goes. Should a node write it all the while, they stay
// in UPLOAD.BAK, which the next run replaces only after it has taken the
// new one.
void GiveUploadsBack(const FileStamp& uploads) {
  if (!SameFileStamp(uploads, StampOf(kUploadBackupName))) return;
  if (platform::RenameFileNoReplace(kUploadBackupName, kUploadListingName) != EEXIST) return;
  if (!platform::WaitForNoWriter(kUploadListingName, kWriterWaitMs)) return;
  const std::vector<Text> entries = ReadUploadLines(kUploadBackupName);
  TextWriter listing;
  if (!OpenTextWriter(listing, kUploadListingName, WriteMode::AppendExisting)) return;
  for (const Text& line : entries) WriteTextLine(listing, line);
  if (TryCloseTextWriter(listing) && SameFileStamp(uploads, StampOf(kUploadBackupName))) {
    platform::DeleteFile(kUploadBackupName);
  }
}

void TakeBackAtStop(void* run) {
  const MergerRun& taken = *static_cast<const MergerRun*>(run);
  TakeBack(taken, taken.uploads);
}

[[noreturn]] void TakeBackAndStop(const MergerRun& run, std::string_view from, std::string_view to,
                                  int error) {
  SetStopCleanup(nullptr, nullptr);
  TakeBack(run, run.uploads);
  RenameStop(from, to, error);
}

// A node that opened a file just as the run took it still writes into it:
// the node looked the name up before, and its open waits for the lease. The
// lease is given up so it can finish, and the run waits for it before it
// reads the file. One that writes on past the wait stops the run, which the
// stop cleanup takes back, so whatever the node writes stays for the next.
void WaitOutWriters(platform::LeasedFile& file, std::string_view from, std::string_view to) {
  if (!platform::WaitWhileWriterHolds(file, kWriterWaitMs)) RenameStop(from, to, EBUSY);
}

// The upload listing, read whole once no node writes it any more: a writer
// that comes while it is read has it read again after it is done.
std::vector<Text> TakeUploads(MergerRun& run) {
  for (;;) {
    WaitOutWriters(run.heldUploads, kUploadListingName, kUploadBackupName);
    std::vector<Text> lines = ReadUploadLines(kUploadBackupName);
    if (!platform::LeaseBroken(run.heldUploads)) {
      platform::CloseLeasedFile(run.heldUploads);
      return lines;
    }
  }
}

// The listing copied into the new backup once no node writes it: a writer
// that comes during the copy has it copied again after it is done. Its
// stamp as copied tells later whether a node has written it since.
void CopyListing(MergerRun& run) {
  for (;;) {
    WaitOutWriters(run.heldListing, run.listing, run.backup);
    if (!CopyLeasedFile(run.heldListing, run.backupTemporary)) {
      IoErrorStop("writing", run.backupTemporary, errno);
    }
    if (!platform::LeaseBroken(run.heldListing)) break;
  }
  run.written.listing = StampOfFd(run.heldListing.fd);
}

// A leftover backup is replaced only while it is the one the check saw (or
// there still is none): another one there is no leftover of an earlier run.
bool StillTheLeftover(const FileStamp& seen, std::string_view path) {
  const FileStamp now = StampOf(path);
  return !now.exists || SameFileStamp(seen, now);
}

// Removes what an outside program left when the run stops while it works.
void RemoveOutput(void* path) {
  DeleteIfExists(*static_cast<const Text*>(path));
}

// A failed archiver's cut archive goes, and the old archive takes its name
// back, so a failed run leaves last night's archive.
void RestoreOldArchive(void* archive) {
  const Text& name = *static_cast<const Text*>(archive);
  DeleteIfExists(name);
  const Text kept = KeptArchiveName(name);
  if (FileExists(kept)) platform::RenameFile(kept, name);
}

// The refreshed listing is complete and checked: on the disk, and in the
// journal, before it takes the listing's name.
void RecordRefreshed(std::string_view path, void* run) {
  MergerRun& refreshed = *static_cast<MergerRun*>(run);
  if (!SyncFile(path)) IoErrorStop("writing", path, errno);
  refreshed.written.refreshed = StampOf(path);
  RecordStep(refreshed, kStepRefreshed);
}

}  // namespace

void RenameStop(std::string_view from, std::string_view to, int error) {
  IoErrorStop("renaming", Text(from) + " to " + Text(to), error);
}

Text CountText(uint64_t value) {
  return TrimLeading(FormatCount(value, 12));
}

Text Plural(uint64_t count, std::string_view one, std::string_view many) {
  return Text(count == 1 ? one : many);
}

void RecordStep(const MergerRun& run, std::string_view step) {
  Journal journal;
  journal.step = std::string(step);
  SetJournalValue(journal, "listing", run.listing);
  SetJournalValue(journal, "date", run.mergeDate);
  SetJournalValue(journal, "entries", std::to_string(run.entries));
  SetJournalValue(journal, "uploads", StampText(run.uploads));
  SetJournalValue(journal, "old", StampText(run.written.listing));
  SetJournalValue(journal, "backup", StampText(run.written.backup));
  SetJournalValue(journal, "sorted", StampText(run.written.sorted));
  SetJournalValue(journal, "refreshed", StampText(run.written.refreshed));
  WriteJournal(run.journal, journal);
}

void TakeBack(const MergerRun& run, const FileStamp& uploads) {
  // The run's own files, which no node writes; the run's own writer may
  // still have one open.
  platform::DeleteFile(run.backupTemporary);
  platform::DeleteFile(kSortedListingName);
  GiveUploadsBack(uploads);
  RemoveJournal(run.journal);
}

void ClearForStep(const MergerRun& run) {
  platform::ConsoleClearWindow();
  if (run.interruptedNote.empty()) {
    platform::ConsoleNewLine();
  } else {
    platform::ConsoleWriteLine(run.interruptedNote);
  }
}

void ShowMerged(const MergerRun& run) {
  ClearForStep(run);
  platform::ConsoleWrite(std::to_string(run.entries) + " file" +
                         Plural(run.entries, " was", "s were") + " added.  Sorting: ");
}

void TakeUploadsAndMerge(MergerRun& run) {
  run.identity = platform::IdentityOf(run.listing);
  run.uploads = StampOfFd(run.heldUploads.fd);
  run.written.listing = StampOfFd(run.heldListing.fd);
  RecordStep(run, kStepBegun);
  // Until the backup holds the merge, any stop takes the run back.
  SetStopCleanup(TakeBackAtStop, &run);
  if (!StillTheLeftover(run.oldUploadBackup, kUploadBackupName)) {
    RenameStop(kUploadListingName, kUploadBackupName, EEXIST);
  }
  DeleteIfExists(kUploadBackupName);
  RenameOrStop(kUploadListingName, kUploadBackupName);
  const std::vector<Text> uploads = TakeUploads(run);
  CopyListing(run);
  run.entries = MergeUploads(uploads, run.backupTemporary, run.stamping, run.mergeDate).entries;
  platform::ApplyOwnerAndMode(run.backupTemporary, run.identity);
  if (!SyncFile(run.backupTemporary)) IoErrorStop("writing", run.backupTemporary, errno);
  // The new backup takes the place of the old one, as the listing took it
  // on the host's own platform.
  if (!StillTheLeftover(run.oldBackup, run.backup)) RenameStop(run.listing, run.backup, EEXIST);
  if (int error = platform::RenameFile(run.backupTemporary, run.backup)) {
    RenameStop(run.listing, run.backup, error);
  }
  run.written.backup = StampOf(run.backup);
  RecordStep(run, kStepMerged);
  SetStopCleanup(nullptr, nullptr);
  platform::CloseLeasedFile(run.heldListing);
  ShowMerged(run);
}

// A sorter that fails may leave a cut listing under its own name; it goes.
void SortListing(MergerRun& run) {
  const CommonSettings& settings = run.settings.common;
  ShowCursor(true, settings.cursorStart, settings.cursorEnd);
  if (!run.launcherReady) LauncherSetup(run.settings.swapLocation, 255, 20, 0);
  run.launcherReady = true;
  DeleteIfExists(kSortedListingName);
  SetStopCleanup(RemoveOutput, &sortedListingName);
  RunProgram(run.sorter, run.backup + " " + kSortedListingName);
  if (!FileExists(kSortedListingName)) {
    FatalStop({"", std::string("Something went wrong during the operation of ") + kSorterName + "!",
               "Check disk free space and available memory."});
  }
  platform::ApplyOwnerAndMode(kSortedListingName, run.identity);
  if (!SyncFile(kSortedListingName)) IoErrorStop("writing", kSortedListingName, errno);
  SetStopCleanup(nullptr, nullptr);
  run.written.sorted = StampOf(kSortedListingName);
  SortedListingTakesTheName(run);
}

// The listing must still be the file the backup was copied from: a node
// that has written it since (or holds it open for writing) would lose its
// lines to the sorted listing. Then the run is taken back and stops, the
// listing as the node left it, and the next run merges the uploads anew.
void SortedListingTakesTheName(MergerRun& run) {
  const platform::Writers writers = platform::OpenLeasedFile(run.heldListing, run.listing);
  const FileStamp now = StampOfFd(run.heldListing.fd);
  if (writers == platform::Writers::Some || !UnchangedStamp(run.written.listing, now)) {
    platform::CloseLeasedFile(run.heldListing);
    TakeBackAndStop(run, kSortedListingName, run.listing, now.exists ? EBUSY : ENOENT);
  }
  RecordStep(run, kStepSorted);
  RenameOrStop(kSortedListingName, run.listing);
  platform::CloseLeasedFile(run.heldListing);
  run.sortedSize = FileSizeOf(run.listing);
}

void CompressListing(MergerRun& run) {
  platform::ConsoleNewLine();
  platform::ConsoleNewLine();
  platform::ConsoleWrite(run.listing + " is now " + CountText(run.sortedSize) +
                         " bytes long.  Compressing:");
  // The old archive waits beside until the new one is there; one a killed
  // run left there is older still and goes.
  const Text kept = KeptArchiveName(run.archive);
  DeleteIfExists(kept);
  struct stat old;
  if (stat(platform::HostPath(run.archive).c_str(), &old) == 0 && S_ISREG(old.st_mode)) {
    RenameOrStop(run.archive, kept);
  }
  // An archiver that fails may leave a cut archive; it goes with the stop,
  // and the old archive comes back.
  SetStopCleanup(RestoreOldArchive, &run.archive);
  RunProgram(run.compressor, run.compressArguments);
  if (!FileExists(run.archive)) {
    FatalStop({"", "Something went wrong during the compression phase!",
               "Check disk free space and available memory."});
  }
  SetStopCleanup(nullptr, nullptr);
  DeleteIfExists(kept);
  platform::ConsoleNewLine();
  run.archiveSize = FileSizeOf(run.archive);
  platform::ConsoleWriteLine(run.archive + " is now " + CountText(run.archiveSize) +
                             " bytes long.");
  platform::ConsoleNewLine();
}

// The refreshed listing is written in full and checked before it takes the
// listing's place; the listing is never without its entries.
void RefreshListing(MergerRun& run) {
  uint64_t needed = run.sortedSize + kSpareBytes;
  if (platform::FreeSpace() < needed) {
    FatalStop({"You don't have enough free space on disk to create the necessary",
               std::string(kNewListingName) + " file!  At least " + CountText(needed) +
                   " bytes are needed."});
  }
  // The sorted listing is replaced at the end of the pass: a node writing it
  // now stops the run as the rename would, before the pass begins, and one
  // that opens it during the pass keeps it from being replaced.
  if (platform::OpenLeasedFile(run.heldListing, run.listing) == platform::Writers::Some) {
    RenameStop(kNewListingName, run.listing, EBUSY);
  }
  const CommonSettings& colours = run.settings.common;
  platform::ConsoleWrite("Updating: ");
  ProgressBar bar;
  int firstColumn = platform::ConsoleWhereX();
  ShowCursor(false, 0, 0);
  StartProgressBar(bar, 81 - firstColumn, colours.barColour, colours.labelBackground,
                   colours.normalForeground, colours.normalBackground);
  UpdateResult updated =
      UpdateListing(run.listing, kNewListingName, run.keys, run.mergeDate, run.sortedSize,
                    run.archiveSize, &bar, &run.heldListing, RecordRefreshed, &run);
  platform::CloseLeasedFile(run.heldListing);
  if (updated.writerCame) RenameStop(kNewListingName, run.listing, EBUSY);
  if (updated.renameFailed) RenameStop(kNewListingName, run.listing, updated.error);
  if (!updated.written) IoErrorStop("writing", kNewListingName, updated.error);
  RemoveJournal(run.journal);
  FinishProgressBar(bar);
  SetColors(colours.normalForeground, colours.normalBackground);
  run.archivePassed = updated.archivePassed;
}

}  // namespace quorin
