// What "tolvena --help" shows.
#pragma once

#include <string_view>

namespace quorin {

// Holds the whole help text as one compile-time string view, shared by every source that includes
// it. The raw literal keeps line breaks and indentation exactly as typed, so the text starts at
// "Usage:" without a blank line and ends with a newline. A closing parenthesis directly followed
// by a double quote would end the literal early; the reverse order, as after "+ ", is harmless.
// File and program names are typed out here, so a change to kSorterName or kSortedListingName
// needs the same change in this text.
inline constexpr std::string_view kTolvenaUsage =
    R"(Usage: tolvena [--dry-run] [N]
Merges the Quorin host's UPLOAD.DIR into its file listing with today's date,
has GOLMIRA2.COM sort it and PKZIP.EXE or LHA.EXE compress it, and refreshes
the listing's date line and its own and the archive's entries.

  N              a first argument holding the letter N ("N", "-n",
                 "/NODATE") keeps the entries' own dates; a warning on
                 standard error names a first argument without N and any
                 after it, which change nothing
  --dry-run      change nothing and start no outside program: after the
                 checks, tell on standard output the listing lines the
                 merge would append (each after "+ ")
  --help, -h, '-?', '/?'
                 this text;  --version, -V  the version
  --             ends the options; any other word beginning with "--"
                 before it is refused

Reads:  KARDUN.CFG, UPLOAD.DIR, the listing (settings line 145, DIR when
        empty)
Writes: the listing, its .BAK and its .ZIP or .LZH (settings line 81),
        UPLOAD.BAK (UPLOAD.DIR is gone after a run); meanwhile DIRSORT.TMP,
        DIRTEMP.TMP and TOLVENA.JNL, from which the next run finishes or
        undoes a run that was interrupted
Starts: GOLMIRA2.COM, PKZIP.EXE or LHA.EXE, from the current directory or
        PATH
Exit:   0 done; 1 a file or program missing, an input not a regular file,
        two names of one file, line 81 not Z or L, too little disk space,
        an outside program failed, or a usage error; 16 a node writes a
        file the run takes; 75 another TOLVENA runs in the directory; the
        system's error number after an input or output error
More:   man tolvena
)";

}  // namespace quorin
