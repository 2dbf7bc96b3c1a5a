// TOLVENA's journal: the steps a run records before it goes on, and what
// the next run does with the journal of a run that was interrupted, told
// from the stamps of the files then and now.
#pragma once

#include <string_view>

#include "run_journal.h"

namespace quorin {

// The steps, in their order. Begun: the uploads are being taken and merged
// into the new backup. Merged: the backup holds the old listing with the
// merged entries. Sorted: the sorted listing is complete under its own
// name; it takes the listing's name, then is archived. Refreshed: the
// refreshed listing is complete; it takes the listing's name.
inline constexpr std::string_view kStepBegun = "begun";
inline constexpr std::string_view kStepMerged = "merged";
inline constexpr std::string_view kStepSorted = "sorted";
inline constexpr std::string_view kStepRefreshed = "refreshed";

// The files a journal names, as it recorded them or as they are now.
struct MergerFiles {
  FileStamp listing;    // the listing (recorded: as it was copied into the backup)
  FileStamp backup;     // the listing's backup
  FileStamp sorted;     // the sorted listing under its own name
  FileStamp refreshed;  // the refreshed listing under DIRTEMP.TMP
};

enum class Resume {
  Nothing,   // no journal
  TakeBack,  // the uploads get their name back; the run starts anew
  Sort,      // sort the backup, then archive and refresh
  Rename,    // the sorted listing takes the listing's name, then on
  Compress,  // archive the sorted listing, then refresh it
  Done,      // the refreshed listing has its name: only the journal is left
  Changed,   // the listing is none the run knows: the operator decides
};

// What to do at step (one of the steps above, or "" for no journal). As
// long as the old listing has its name it decides: untouched, the run goes
// on from the backup; written by a node since, or without a backup to go
// on from, it is taken back (the uploads are merged anew into what the node
// wrote). Once the sorted listing has the name, the run goes on from it,
// archive and update pass made anew, so what a node wrote into it stays.
Resume ResumeFrom(std::string_view step, const MergerFiles& recorded, const MergerFiles& now);

}  // namespace quorin
