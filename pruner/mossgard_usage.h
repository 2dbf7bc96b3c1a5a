// What "mossgard --help" shows.
#pragma once

#include <string_view>

namespace quorin {

// The raw string is shown as it stands: its line breaks and indentation are part of the text, it
// starts right after the opening parenthesis so that no blank line comes first, and it ends with a
// newline. A closing parenthesis directly followed by a double quote would end it early, so no
// wording may contain that pair. The account of DAYS must agree with ReadWindowLimit, which also
// takes an exponent (1e2 is 100 days), and the exit codes with those the tests expect.
inline constexpr std::string_view kMossgardUsage =
    R"(Usage: mossgard [--dry-run] [... DAYS]
Prunes the Quorin host's caller logs: backs up CALLERS and the logs of the
further nodes, CALLERS.1 to CALLERS.n (n: settings line 70), found in the
log directory (settings line 28, the current one when empty), and rebuilds
each without its remark lines and, with DAYS, without the calls that began
more than DAYS days before the newest call.

  DAYS           the age window in days, the last argument (30, 7.5); an
                 argument that is not a number above 0 ("-5") gives none,
                 and a warning on standard error says so, as it does of
                 the arguments before the last
  --dry-run      change nothing: check the logs, then tell on standard
                 output what a run would do to each log (the backup, the
                 counts of lines kept and removed, each removed line
                 after "- ")
  --help, -h, '-?', '/?'
                 this text;  --version, -V  the version
  --             ends the options; any other word beginning with "--"
                 before it is refused

Reads:  KARDUN.CFG, the logs
Writes: the logs (a linked log where it points), every byte of a kept line
        as it was; their backups CALLERS.BAK and CALLERS.B1 to CALLERS.Bn
        in the backup directory (settings line 30)
Exit:   0 done; 1 KARDUN.CFG or CALLERS missing, a log no regular file it can read,
        two names of the run one file (nothing changed), a log not
        rebuilt or a usage error; 2 a backup not writable (the log
        unchanged); 75 another MOSSGARD runs in the directory; the
        system's error number after an input or output error
More:   man mossgard
)";

}  // namespace quorin
