/*
 * Reserves and trims a file's blocks, one system call each.
 */
#include "taken_blocks.h"

#include <fcntl.h>
#include <unistd.h>

namespace quorin {

bool TakeBlocksAhead(int fd, uint64_t from, uint64_t bytes) {
  // fallocate rejects a zero length with EINVAL.
  return bytes > 0 && fallocate(fd, FALLOC_FL_KEEP_SIZE, static_cast<off_t>(from),
                                static_cast<off_t>(bytes)) == 0;
}

bool GiveUpBlocksPast(int fd, uint64_t size) {
  // A size below the file's end would cut off data.
  return ftruncate(fd, static_cast<off_t>(size)) == 0;
}

}  // namespace quorin
