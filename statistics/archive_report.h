// The report of a period from the archive: the archived lines of the calls
// that logged on in the period, newest first, read as the caller log they
// make and handed to the same tallies as CALLERS. The report is so, byte
// for byte, the report of a CALLERS that holds exactly those calls.
#pragma once

#include <functional>
#include <string_view>

#include "keldrova_run.h"

namespace quorin {

struct Archive;

// Every line of the calls from `from` to `to` (yyyy-mm-dd, "" for an open
// end), newest call first, each as the text reader gives it.
void ForEachPeriodLine(Archive& archive, std::string_view from, std::string_view to,
                       const std::function<void(std::string_view)>& line);

// The tallies and lines read of the run from the archive's period instead
// of CALLERS; no line goes to KV_UNK.LST.
void ScanArchivePeriod(KeldrovaRun& run);

}  // namespace quorin
