// The lease protocol around a log that MOSSGARD replaces. Nodes append to
// their logs while MOSSGARD runs, and a line a node writes must never be
// lost. Linux refuses nothing a node does, so the log is watched through a
// read lease on the one descriptor it is read through (a second descriptor
// of ours would count as a writer): the lease is refused while a node has
// the log open for writing, and a node that opens it for writing later waits
// in its open while the handler tells us. So:
// - a writer before the copy, or one that comes before the replacement, is
//   the busy stop naming the log: the rebuild is dropped and the log, which
//   nothing has touched, gets the node's lines as soon as we are gone;
// - the replacement is an exchange of the two names (RENAME_EXCHANGE), so the
//   old log stays whole under the rebuild's name. An opener looks the name up
//   before it meets the lease, so a node may have got the old file just as
//   the names changed: it is waited for until no one has the old file open
//   for writing, and whatever it appended goes onto the new log before the
//   old file's name goes;
// - the lease is never held long after a break (the kernel revokes one not
//   given up within lease-break-time): every break is answered at once by a
//   stop or by giving the lease up to wait.
// At every moment the log, or the backup together with the rebuild (or, after
// the exchange, the old file), holds every line. Where the answer is unknown
// (a network file system, another user's log) there is no lease and the log
// is replaced by a rename as it always was; the check that the log is still
// the file that was copied holds either way.
#pragma once

#include <sys/stat.h>

#include "leased_file.h"
#include "prune_run.h"

namespace quorin {

struct WatchedLog {
  platform::LeasedFile file;  // the log, read through this one descriptor
  struct stat copied {};      // the log as it was copied
};

// Takes the lease on the log, opened by OpenLogs, before anything of it
// changes: a node that has it open for writing is the busy stop.
void WatchLog(PruneJob& job, WatchedLog& watched);

// A node opened the log for writing: give it up at once, drop the rebuild
// (the stop cleanup) and stop; the node then writes into the untouched log.
// Only reads the lease's flag, so it may be asked for every chunk.
void StopIfWriterCame(const PruneJob& job, WatchedLog& watched);

// The last look before the names change: no break pending, the lease not
// revoked, and the log still the very file that was copied (same file, size
// and modification time), which a node on a file system without leases may
// have changed.
void CheckBeforeReplacing(const PruneJob& job, WatchedLog& watched);

// Puts the complete rebuild in the log's place and closes the log. With a
// lease the names are exchanged and the lines nodes appended to the old file
// meanwhile taken in; without one the rebuild is renamed over the log.
void ReplaceLog(const PruneJob& job, WatchedLog& watched);

// Appends the bytes of the old log (open at old) from `from` to its end onto
// the log; gives the new end. A failure is an I/O stop.
off_t AppendLateBytes(const PruneJob& job, int old, off_t from);

}  // namespace quorin
