// The update pass over the sorted listing.
#include "update.h"

#include <cerrno>

#include "frame.h"
#include "listing.h"
#include "merge.h"
#include "textfile.h"

namespace quorin {

namespace {

// Copies the sorted listing line by line into a new file, restamping the date line, the listing's
// own entry and the archive's entry, then renames the copy over the listing. The keys are built
// beforehand and passed in; the result's flags tell the caller how the pass ended, so it can
// choose its message.
constexpr uint64_t kProgressEvery = 50;
// The header line and the ruler line are copied as they are.
constexpr uint64_t kHeadLines = 2;

}  // namespace

UpdateKeys MakeUpdateKeys(std::string_view listingName, std::string_view archiveKind) {
  return UpdateKeys{DateLineKey(), SelfEntryKey(listingName),
                    ArchiveEntryKey(listingName, archiveKind)};
}

UpdateResult UpdateListing(std::string_view listingPath, std::string_view newPath,
                           const UpdateKeys& keys, std::string_view mergeDate, uint64_t sortedSize,
                           uint64_t archiveSize, ProgressBar* bar, const platform::LeasedFile* held,
                           BeforeRename beforeRename, void* context) {
  UpdateResult result;
  TextReader listing;
  OpenTextReaderOrStop(listing, listingPath);
  TextWriter fresh;
  OpenTextReplacementOrStop(fresh, listingPath, newPath);
  SetStopCleanup(DiscardTextWriterAtStop, &fresh);

  bool comparing = true;
  Text line;
  while (ReadWholeTextLine(listing, line)) {
    ++result.lines;
    if (result.lines > kHeadLines && comparing) {
      if (LineHasEntryKey(line, keys.dateLine)) {
        StampDate(line, mergeDate);
      } else if (LineHasEntryKey(line, keys.self)) {
        StampDateAndSize(line, mergeDate, sortedSize);
      } else if (LineHasEntryKey(line, keys.archive)) {
        StampDateAndSize(line, mergeDate, archiveSize);
        comparing = false;
      } else if (CompareEntryKeys(EntryKey(line), keys.archive) > 0) {
        // Entries come in sorted order, so a key beyond the archive's means the archive has no
        // entry. From here on lines are copied unchanged.
        comparing = false;
        result.archivePassed = true;
      }
    }
    WriteTextLine(fresh, line);
    result.bytes += line.size() + kListingLineEndBytes;
    if (bar != nullptr && result.lines % kProgressEvery == 0) {
      AdvanceProgressBar(*bar, result.bytes, sortedSize);
    }
  }
  CloseTextReader(listing);
  // The last look for a node's writer comes after the new listing is
  // written out, just before the rename.
  if (!FinishTextReplacement(fresh)) {
    // With only the error set, the caller reports a failed write rather than a failed rename.
    result.error = errno;
  } else if (held != nullptr && platform::LeaseBroken(*held)) {
    DiscardTextWriter(fresh);
    result.writerCame = true;
  } else {
    // The hook sees a finished file still under its temporary name. If it stops the run, the
    // cleanup set above still discards that file.
    if (beforeRename != nullptr) beforeRename(newPath, context);
    if (!CommitTextReplacement(fresh)) {
      result.error = errno;
      result.renameFailed = true;
    } else {
      result.written = true;
    }
  }
  // The cleanup points at the local writer, so it must be cleared before returning.
  SetStopCleanup(nullptr, nullptr);
  return result;
}

}  // namespace quorin
