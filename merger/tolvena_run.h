// One run of TOLVENA: what it knows step by step, and the steps it takes
// after its checks, each recorded in its journal before it changes what it
// cannot undo, so the next run can finish or undo one that was interrupted.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "leased_file.h"
#include "resume.h"
#include "run_journal.h"
#include "settings.h"
#include "system.h"
#include "text.h"
#include "update.h"

namespace quorin {

inline constexpr const char* kSorterName = "GOLMIRA2.COM";
// The sorter writes here, so the listing keeps its name and its entries
// until the sorted listing is complete.
inline constexpr const char* kSortedListingName = "DIRSORT.TMP";

// The old archive while the archiver makes the new one (an archiver adds to
// an archive it finds, so the name must be free): it takes its name back
// when the archiver fails.
inline Text KeptArchiveName(std::string_view archive) {
  return Text(archive) + ".OLD";
}

struct MergerSettings {
  CommonSettings common;
  Text kind;            // "ZIP" or "LZH" from line 81
  Text swapLocation;    // line 111
  Text listingSetting;  // line 145
};

struct MergerRun {
  double startTime = 0;
  bool stamping = true;
  Text mergeDate;
  MergerSettings settings;
  Text sorter, compressor;  // full paths
  Text listing, backup, archive, compressArguments;
  Text backupTemporary;                      // where the backup is written until it is complete
  std::string journal;                       // TOLVENA.JNL
  platform::FileIdentity identity{};         // the listing's owner and mode
  uint64_t uploadSize = 0, listingSize = 0;  // as the check opened them
  uint64_t entries = 0, sortedSize = 0, archiveSize = 0;
  UpdateKeys keys;
  bool archivePassed = false;
  bool launcherReady = false;
  // What the run told of an interrupted run; shown again when the window
  // is cleared for the merge.
  Text interruptedNote;
  bool finishedInterrupted = false;
  // The leftover backups as the check saw them: only these are replaced.
  FileStamp oldUploadBackup, oldBackup;
  FileStamp uploads;    // UPLOAD.DIR as the run took it
  MergerFiles written;  // the listing as copied and the files the run made
  // UPLOAD.DIR and the listing from the check before anything changes until
  // the run has taken what the nodes wrote into them.
  platform::LeasedFile heldUploads, heldListing;
};

// The report names both files: either may be the one in the way.
[[noreturn]] void RenameStop(std::string_view from, std::string_view to, int error);
// A count as the messages show it: "1,234,567".
Text CountText(uint64_t value);
Text Plural(uint64_t count, std::string_view one, std::string_view many);

// Clears the window for the next step's lines; the note of an interrupted
// run stays on its first row.
void ClearForStep(const MergerRun& run);
// Clears the window and tells the merged entries, at the sort's start.
void ShowMerged(const MergerRun& run);

// Writes the journal: the step and everything the run knows of its files.
void RecordStep(const MergerRun& run, std::string_view step);

// The uploads are taken under UPLOAD.BAK and merged into a new backup: a
// copy of the listing with the entries appended, which replaces the old
// backup when complete. The listing itself stays as it is.
void TakeUploadsAndMerge(MergerRun& run);
// The sorter writes the sorted listing from the backup; complete and
// checked, it takes the listing's name, unless a node has written the
// listing meanwhile: then the run is taken back and stops.
void SortListing(MergerRun& run);
// The sorted listing takes the listing's name (the sorter has made it).
void SortedListingTakesTheName(MergerRun& run);
void CompressListing(MergerRun& run);
// The update pass; the refreshed listing replaces the sorted one.
void RefreshListing(MergerRun& run);

// Undoes a run that has not replaced the listing: the uploads at UPLOAD.BAK
// (when it is the file of that stamp) get their name back, the run's own
// unfinished files go, and so does the journal.
void TakeBack(const MergerRun& run, const FileStamp& uploads);

// Finishes or undoes the run that left a journal, and says so.
void FinishInterruptedRun(MergerRun& run);

}  // namespace quorin
