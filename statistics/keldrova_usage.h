// What "keldrova --help" shows.
#pragma once

#include <string_view>

namespace quorin {

// Gives the help text as one compile-time string, a view of static characters that needs no
// building or freeing and that every including source file shares, since the variable is inline.
// The raw literal keeps line breaks, quotes and column alignment exactly as typed, so an edit to
// the spacing here is an edit to the screen. Two rules hold for changes: the text begins straight
// after the opening parenthesis, which is why no blank line comes first, and a closing parenthesis
// directly followed by a double quote would end the literal early. The last line keeps its
// newline.
inline constexpr std::string_view kKeldrovaUsage =
    R"(Usage: keldrova [--html FILE] [--json FILE] [--archive DB] [--utf8] [--dry-run]
                [OUTPUT-FILE]
       keldrova [--html FILE] [--json FILE] [--archive DB] [--utf8] [--dry-run] -
       keldrova --archive DB [--from DATE] [--to DATE] [...]
Caller-log statistics of a Quorin host: reads CALLERS once and shows the
report page by page (a key turns the page, Esc ends), or writes the pages
into OUTPUT-FILE instead of waiting.

  OUTPUT-FILE    receives the report pages (its last component upper-cased),
                 written as OUTPUT-FILE.$$$ and renamed over the old file
                 when the run completes; arguments after it are ignored,
                 with a warning on standard error
  -              the report pages on standard output, nothing else there
  --utf8         the report pages in UTF-8 with LF line ends (for mail and
                 terminals) instead of code page 437 with CR LF
  --html FILE    also the report as one HTML page with charts
  --json FILE    also every count and figure as JSON; for either FILE "-"
                 is standard output; with either and no OUTPUT-FILE no key
                 is awaited; each is written as FILE.$$$ and renamed
  --archive DB   also adds the calls of CALLERS to the archive DB (an
                 SQLite file, created when missing) in one transaction;
                 the web files show its trends
  --from DATE, --to DATE
                 the report of the archive's calls of that period
                 (yyyy-mm-dd, either may be left out) instead of CALLERS,
                 with --archive only; no line for STATGRAF.DAT
  --dry-run      change nothing (no file written, no journal, no archive):
                 tell on standard output the lines STATGRAF.DAT and
                 KV_UNK.LST would get ("+ " in front) and the files that
                 would be written; not with --archive
  --help, -h, '-?', '/?'
                 this text;  --version, -V  the version
  --             ends the options ("keldrova -- --help" writes --HELP);
                 any other word beginning with "--" before it is refused

Reads:  KARDUN.CFG, then CALLERS in the log directory (settings line 28)
Writes: STATGRAF.DAT in the log directory (a line appended per run, put
        in place through STATGRAF.DAT.$$$ when the run completes),
        KV_UNK.LST (unknown log lines appended), OUTPUT-FILE, the FILEs,
        the archive DB; a run that stops leaves the old files. New files
        get the owner and group of their directory (a run as root)
Exit:   0 done, also after Esc; 1 KARDUN.CFG or CALLERS missing, CALLERS
        a FIFO or a device, two of its own files one file, an output file
        or the archive refused or not creatable, a terminal smaller than
        80x25, or a usage error; 75 another KELDROVA runs in the
        directory; the system's error number after an input or output
        error
More:   man keldrova
)";

}  // namespace quorin
