// The update pass: the sorted listing copied to a new file with the merge
// date in the date line and the self entry and archive entry brought up to
// date with their sizes.
#pragma once

#include <cstdint>
#include <string_view>

#include "leased_file.h"
#include "progress.h"
#include "text.h"

namespace quorin {

struct UpdateKeys {
  Text dateLine;  // code 1 and 11 blanks
  Text self;      // the listing name in 12 columns
  Text archive;   // its first 9 columns and the archive kind
};

UpdateKeys MakeUpdateKeys(std::string_view listingName, std::string_view archiveKind);

struct UpdateResult {
  bool written = false;        // the new listing replaced the listing
  int error = 0;               // the errno of a failed write or rename
  bool renameFailed = false;   // written, but it could not take the name
  bool writerCame = false;     // a node opened the listing for writing meanwhile
  bool archivePassed = false;  // a greater key came before the archive entry
  uint64_t lines = 0;
  uint64_t bytes = 0;
};

// Copies the listing to newPath line by line (lines whole), refreshing the
// special lines that stand before the archive entry, and renames newPath
// over the listing with the listing's owner and mode once it is complete.
// The bar (when given) grows every 50 lines against sortedSize. A failed
// write or rename leaves no new file and the listing as it was, and is
// reported in the result. With the listing held (when given), a node that
// opened it for writing during the pass keeps the listing from being
// replaced: what it writes would go with the old file. beforeRename (when
// given) is called with newPath and context once the new listing is
// complete and checked, just before it takes the listing's name.
using BeforeRename = void (*)(std::string_view newPath, void* context);
UpdateResult UpdateListing(std::string_view listingPath, std::string_view newPath,
                           const UpdateKeys& keys, std::string_view mergeDate, uint64_t sortedSize,
                           uint64_t archiveSize, ProgressBar* bar,
                           const platform::LeasedFile* held = nullptr,
                           BeforeRename beforeRename = nullptr, void* context = nullptr);

}  // namespace quorin
