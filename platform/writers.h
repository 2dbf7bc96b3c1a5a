// Who else has a file open for writing, told by the kernel's file leases. A
// read lease is refused while any descriptor of the file is open for writing,
// takes no notice of readers, and is broken by any later open for writing or
// truncation: the opener then waits in its open until the holder gives the
// lease up, or until the kernel revokes it after
// /proc/sys/fs/lease-break-time seconds.
#pragma once

#include <string_view>

namespace platform {

enum class Writers {
  None,     // nobody has the file open for writing
  Some,     // a descriptor of the file is open for writing
  Unknown,  // the file system, the owner or the lease call gives no answer
};

// A read lease on the one descriptor through which the program reads a file.
// The program's own second descriptor of the file open for writing counts as
// a writer, so the file is opened once, read-only. The break is told by a
// real-time signal whose handler is installed before the first lease is
// taken; the handler only sets the lease's flag.
struct ReadLease {
  int fd = -1;    // not owned
  int slot = -1;  // the handler's flag; -1 when no lease is held
};

// Takes the lease on fd (a regular file open read-only). None: the lease is
// held. Some: a writer has the file open; no lease. Unknown: no lease, and no
// answer either: the file system is not one whose leases are trusted (on a
// network file system a refusal may mean no oplock or delegation rather than a
// writer), the file is another user's and the process lacks CAP_LEASE, or the
// call failed for another reason.
Writers TakeReadLease(ReadLease& lease, int fd);
// True once the break's signal has told that a writer opened the file (or
// truncated it) since the lease was taken; then the lease is breaking and
// must be given up soon, and once the kernel has revoked it the flag stays
// set. Only reads the flag, so it may be asked for every line.
bool WriterCame(const ReadLease& lease);
// Asks the kernel too: the lease is still held and no break is pending. The
// last check before a step that cannot be undone.
bool LeaseIntact(const ReadLease& lease);
// Gives the lease up, so a waiting opener goes on. Harmless when none is held.
void ReleaseReadLease(ReadLease& lease);

// Whether a file is open for writing, probed through a read-only,
// non-blocking open (a lease another program holds answers at once) and a
// lease given back at once. None for a missing file; Unknown as above, and
// when the file cannot be opened for reading.
Writers WritersOf(std::string_view path);

// Opens a file read-only, to be read and leased, without waiting for a lease
// another program holds on it: that open fails at once with EWOULDBLOCK, as
// the file is in use. -1 with errno set on failure.
int OpenWithoutWaiting(std::string_view path);

// The signal the kernel sends when a lease breaks. Worker threads block it
// (StartWorkerThread), so it reaches the thread that acts on the flag.
int LeaseSignal();

}  // namespace platform
