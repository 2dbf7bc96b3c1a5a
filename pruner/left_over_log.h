// The old log that an interrupted run left behind. A run that ended after
// the exchange of names while it waited for a late writer (killed, or the
// machine went down) leaves the old log under the rebuild's name: the
// backup's bytes, then the lines nodes added after the copy, some of which
// may already stand at the log's end. The next run adds the rest to the log
// before it does anything else, since its rebuild takes that name.
#pragma once

#include <cstddef>
#include <string_view>

#include "prune_run.h"

namespace quorin {

// Takes in what an old log under job.rebuild holds beyond the backup and the
// log does not yet end with, then deletes it. A file there that is no such
// old log (a rebuild cut short does not begin with all of the backup's
// bytes and go on past them) is left for the rebuild to replace. A node that
// still writes into the old log is the busy stop naming it; a read or write
// error is an I/O stop.
void TakeInLeftOverLog(const PruneJob& job);

// How much of the late lines already stands at the log's end, given the
// log's last bytes (at most late.size() of them): the longest start of them,
// ending at a line end or where they end, that the log ends with.
size_t LateLinesTakenIn(std::string_view logTail, std::string_view late);

}  // namespace quorin
