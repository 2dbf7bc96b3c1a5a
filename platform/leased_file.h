// A file of the host that a running node may open for writing while a
// program reads it: opened once, read-only and without waiting, and held
// under a read lease (writers.h), so the program learns of every writer that
// opens it meanwhile, can let such writers finish and take the lease again,
// and gives the lease back when it has what it needs of the file.
#pragma once

#include <string_view>

#include "writers.h"

namespace platform {

struct LeasedFile {
  int fd = -1;  // owned; -1 when not open
  ReadLease lease;
  bool leased = false;  // the answer was "no writer": the lease is held
  LeasedFile() = default;
  LeasedFile(const LeasedFile&) = delete;
  LeasedFile& operator=(const LeasedFile&) = delete;
  ~LeasedFile();
};

// Waits writers out without a time limit.
constexpr int kNoLimit = -1;

// Opens the file without waiting (OpenWithoutWaiting) and takes the lease.
// Some: a writer has it open now, or another program's lease made the open
// fail (the file is then not open). Unknown: no lease, as TakeReadLease
// tells, or the file could not be opened (errno kept).
Writers OpenLeasedFile(LeasedFile& file, std::string_view path);
// The same for a file the caller has opened (read-only, a regular file): the
// descriptor becomes the leased file's.
Writers LeaseOpenFile(LeasedFile& file, int fd);

// The kernel's word, not only the signal's flag (WriterCame(file.lease)),
// whose signal may not have arrived yet: a writer has opened the file since
// the lease was taken, or the kernel has revoked the lease. False without a
// lease. The last check before a step that cannot be undone.
bool LeaseBroken(const LeasedFile& file);

// Lets a writer that came go on: gives the lease up, waits until no one has
// the file open for writing any more and takes the lease again. True at once
// when none came or there is no lease; true, without a lease, when the file
// system stops answering. False when a writer still has the file open after
// limitMs milliseconds (kNoLimit: never), the file then without a lease.
bool WaitWhileWriterHolds(LeasedFile& file, int limitMs);

// Gives the lease up and keeps the file open. Harmless without a lease.
void ReleaseLease(LeasedFile& file);
// Gives the lease up and hands the descriptor over to the caller.
int ReleaseDescriptor(LeasedFile& file);
// Gives the lease up and closes the file.
void CloseLeasedFile(LeasedFile& file);

// Waits until no one has the file at path open for writing (WritersOf): true
// at once when none has, or when the check has no answer; false when a
// writer still has it after limitMs milliseconds.
bool WaitForNoWriter(std::string_view path, int limitMs);

}  // namespace platform
