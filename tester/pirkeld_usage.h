// What "pirkeld --help" shows.
#pragma once

#include <string_view>

namespace quorin {

// The raw string starts right after its opening parenthesis, so the text has no blank first line,
// and it ends with a line feed. Quotes and backslashes need no escapes, but a closing parenthesis
// directly followed by a double quote would end the literal early. Being inline, the constant can
// be included from several sources without duplicate definitions.
inline constexpr std::string_view kPirkeldUsage =
    R"(Usage: pirkeld [--dry-run]
Checks the layout of the Quorin host's file listing line by line, writes
every fault into an error log and offers to show it with LIST.COM.
PIRKELD takes no arguments (a warning on standard error names any given).

  --dry-run      change nothing and offer no viewer: tell on standard
                 output the error log a run would write (each line after
                 "+ "), or that it would remove the old one
  --help, -h, '-?', '/?'
                 this text;  --version, -V  the version
  --             ends the options; any other word beginning with "--"
                 before it is refused

Reads:  KARDUN.CFG, the listing (settings line 145, DIR when empty)
Writes: the listing's name + .ERR, deleted again when nothing was found
Starts: LIST.COM, from the current directory or PATH
Exit:   0 done; 1 KARDUN.CFG or the listing missing, the listing a FIFO or
        a device, the error log one file with an input, LIST.COM failed, or
        a usage error; the system's error number after an input or output
        error
More:   man pirkeld
)";

}  // namespace quorin
