// The files a run appends to, kept in its journal as they were before it:
// each file's size and last bytes (an append may first cut a file at a
// code 26 near its end, or end its last line), so that the next run can
// take back the lines of a run that never ended and append its own once,
// as after a complete run.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace quorin {

// Records the files (paths as the host writes them; a missing one as
// missing) in the journal at journalPath and names it for the run's end,
// which removes it. Where the journal cannot be written (a full or
// read-only disk, a size limit) the run goes on without it, as it did
// before there was one: only its own appends can fail there.
void JournalAppends(std::string_view journalPath, std::initializer_list<std::string_view> files);

// Takes back what the run that left the journal at journalPath appended,
// so each file is again as it was before that run (one it made is
// removed), then removes the journal. Gives the files changed back. A
// journal that cannot be read stops the run before anything changes:
// "<journal> can't be read!" and what to do, exit code 1.
std::vector<std::string> UndoInterruptedAppends(std::string_view journalPath);

}  // namespace quorin
