// What "solbrane --help" shows.
#pragma once

#include <string_view>

namespace quorin {

// Holds the help text as one compile-time constant, a view of a literal that lives as long as the
// program, so callers neither copy nor free it. The raw string keeps each backslash, quote and
// line break as typed: "\" needs no doubling, and the columns line up only through the blanks
// written here. The text starts right after the opening parenthesis, so no empty line comes first,
// and its last line already ends in a newline. A closing parenthesis directly followed by a double
// quote would end the literal early.
inline constexpr std::string_view kSolbraneUsage =
    R"(Usage: solbrane [--dry-run] 'NODE/TRANSLOG/OUTDIR/NAME/FG/BG/THRESHOLD'
Counts the downloads in the Quorin host's transfer log, orders the files by
their counts and writes TOPTEN.IND and the list SOLBRANE.TXT. The host (or
VOQ.EXE) gives exactly one argument of seven fields separated by "/":

  NODE           a number, not used    TRANSLOG  the transfer log
  OUTDIR         prefix of the outputs (ending in "\" or empty)
  NAME           the title bar's name, a full block for each blank
  FG, BG         the normal colours    THRESHOLD the fewest downloads listed
  --dry-run      change nothing: tell on standard output what a run would
                 write (the records of each TOPTEN.IND, every line of
                 SOLBRANE.TXT after "+ ")
  --help, -h, '-?', '/?'
                 this text;  --version, -V  the version
  --             ends the options; any other word beginning with "--"
                 before it is refused
Paths in the fields are written with "\" as the separator. A number field
that does not read counts as 0 and fields after the seventh are ignored,
each with a warning on standard error.

Reads:  KARDUN.CFG, TRANSLOG, DIR.IND and the free-file masks (settings
        lines 32 and 112)
Writes: TOPTEN.IND (line 32; also OUTDIR when it differs), OUTDIR
        SOLBRANE.TXT
Exit:   0 done; 1 not exactly one argument, a usage error, KARDUN.CFG,
        TRANSLOG or DIR.IND missing, an input a FIFO or a device, or an
        output one file with an input or another output; 75 another
        SOLBRANE runs in the directory; the system's error number after an
        input or output error
More:   man solbrane
)";

}  // namespace quorin
