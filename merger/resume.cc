// What a run does with the journal of an interrupted one.
#include "resume.h"

namespace quorin {

Resume ResumeFrom(std::string_view step, const MergerFiles& recorded, const MergerFiles& now) {
  if (step.empty()) return Resume::Nothing;
  if (step == kStepBegun) return Resume::TakeBack;
  const bool old = SameFileStamp(recorded.listing, now.listing);
  const bool untouched = UnchangedStamp(recorded.listing, now.listing);
  const bool sortedIn = SameFileStamp(recorded.sorted, now.listing);
  if (step == kStepMerged || step == kStepSorted) {
    // The rename may have happened before the run was cut off, so the listing itself is asked
    // first.
    if (step == kStepSorted && sortedIn) return Resume::Compress;
    // Renaming would replace the listing, so it must be untouched as well as the sorted file
    // intact.
    if (untouched && step == kStepSorted && SameFileStamp(recorded.sorted, now.sorted)) {
      return Resume::Rename;
    }
    // A sorted step whose sorted file no longer matches also falls back to here.
    if (untouched && SameFileStamp(recorded.backup, now.backup)) return Resume::Sort;
    return old ? Resume::TakeBack : Resume::Changed;
  }
  if (step == kStepRefreshed) {
    // Otherwise the refreshed listing never took the name, and the sorted one may still have it.
    if (SameFileStamp(recorded.refreshed, now.listing)) return Resume::Done;
    if (sortedIn) return Resume::Compress;
  }
  return Resume::Changed;
}

}  // namespace quorin
