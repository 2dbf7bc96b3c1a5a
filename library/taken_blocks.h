// Blocks of a file taken ahead of its writes. A file that grows by buffered
// writes takes its blocks page by page as it is written out, and one that
// replaces another is written out at the rename; blocks taken first for the
// bytes to come (fallocate, the size kept) spare both, and a large file is
// written about a sixth faster. Blocks taken past the file's end stay taken
// until a cut to its size gives them up.
#pragma once

#include <cstdint>

namespace quorin {

// Takes the blocks for bytes from offset from on; false where they cannot be
// taken (a full disk, a file system without it), and the writes then take
// their own as always.
bool TakeBlocksAhead(int fd, uint64_t from, uint64_t bytes);
// Gives up every block past size, the file's size (a cut to it); false with
// errno set when the cut failed.
bool GiveUpBlocksPast(int fd, uint64_t size);

}  // namespace quorin
