// What a run of the pruner would do to each log, told without changing
// anything: the backup it would make, the lines it would keep and the lines
// it would remove, judged by the same rules as the rebuild.
#pragma once

#include <vector>

#include "prune_run.h"

namespace quorin {

// For logs opened by OpenLogs: per log "would back up <log> to <backup>",
// "would keep <k> lines of <log> and remove <r>", then each removed line
// as "- <line>" (without its line end); a missing log "<log> wasn't found.".
// Reads each log from its start; closes its descriptor.
void ForetellPrune(std::vector<PruneJob>& jobs);

}  // namespace quorin
