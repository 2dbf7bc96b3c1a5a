// A large file copied with its reads on a thread of their own, ahead of the
// writes, into blocks taken for the whole copy first: the kernel's own copy
// reads and writes one piece after the other on one thread, and a new file
// takes its blocks page by page as it grows, so a copy of a 200 MB log took
// about half as long again.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <functional>

namespace quorin {

// Copies below this size gain nothing from a thread of their own.
constexpr uint64_t kReadAheadCopyBytes = 16u << 20;

struct ReadAheadCopy {
  bool started = false;  // false: no thread could be started, nothing copied
  bool ended = false;    // the source's end was reached (a read gave nothing)
  off_t offset = 0;      // bytes copied
  int readError = 0;     // errno of a failed read of the source
  int writeError = 0;    // errno of a failed write of the target
};

// Copies the regular file `from` from its start into `to` (a new, empty
// regular file) until the end of `from` as it stands then, a failed read or
// write, or until interrupted(), asked before each piece is written, says
// so. sizeHint is the source's size at the start: the target's blocks are
// taken for it first (where the file system cannot, the writes take their
// own), and any taken past the copy's end are given up again. With
// writeBehind the target's write-out to the disk is begun every few pieces,
// so that a sync after the copy has little left to wait for.
ReadAheadCopy CopyWithReadAhead(int from, int to, uint64_t sizeHint,
                                const std::function<bool()>& interrupted, bool writeBehind = false);

}  // namespace quorin
