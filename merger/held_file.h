// A file of the host that a running node may be writing while TOLVENA takes
// it away under another name: UPLOAD.DIR and the listing. Each is opened
// once, read-only, and held under a read lease from before the run changes
// anything until the run has what it needs of it, so the run learns of every
// writer that opens the file meanwhile.
#pragma once

#include <string_view>

#include "writers.h"

namespace quorin {

struct HeldFile {
  int fd = -1;
  platform::ReadLease lease;
  bool leased = false;  // the answer was "no writer": the lease is held
  HeldFile() = default;
  HeldFile(const HeldFile&) = delete;
  HeldFile& operator=(const HeldFile&) = delete;
  ~HeldFile();
};

// Opens the file and takes the lease. Some: a node has it open for writing
// now (no lease). Unknown (a network file system, another owner's file, a
// lease refused for another reason, or a file that cannot be opened for
// reading): no lease, and the run goes on as without the check.
platform::Writers HoldFile(HeldFile& file, std::string_view path);
// The same for a file the run has opened already (read-only, a regular
// file): the descriptor becomes the held file's.
platform::Writers HoldOpenFile(HeldFile& file, int fd);

// True when a writer has opened the file since the lease was taken: it waits
// in its open until the lease is given up.
bool WriterCame(const HeldFile& file);

// Lets a writer that came go on, waits until no one has the file open for
// writing any more and takes the lease again; at once when none came. A file
// that has no lease returns true at once. False when a writer still has the
// file open after waitMs milliseconds (the file is then without a lease).
bool WaitOutWriters(HeldFile& file, int waitMs);

// Waits until no one has the file at path open for writing (true at once
// when none has, or when the check has no answer); false when a writer still
// has it after waitMs milliseconds.
bool WaitUntilNoWriter(std::string_view path, int waitMs);

// Copies the held file's bytes from its start into a new file at target
// (as the host writes it; one there is truncated). False with errno set when
// a read or write fails; the target is then removed.
bool CopyHeldFile(const HeldFile& file, std::string_view target);

// Gives the lease up and closes the file.
void ReleaseHeldFile(HeldFile& file);

}  // namespace quorin
