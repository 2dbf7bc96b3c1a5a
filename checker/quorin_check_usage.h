// What "quorin-check --help" shows.
#pragma once

#include <string_view>

namespace quorin {

// A raw string, so the quotes and question marks stand here as they are printed. The text starts
// right after the opening parenthesis: a line break there would put an empty line before "Usage:
// quorin-check", and the end-to-end test wants that line at the very start of the output.
inline constexpr std::string_view kQuorinCheckUsage =
    R"(Usage: quorin-check
Checks the settings of the Quorin host in the current directory before the
programs meet them: every line of KARDUN.CFG that the suite reads, its value
and what the programs will do with it (the paths resolved, whether each file
and directory is there and writable by the host's owner, the owner of the
host directory), and the outside programs found on PATH.

  --help, -h, '-?', '/?'
                 this text;  --version, -V  the version
  --             ends the options; any other word beginning with "--"
                 before it is refused

Reads:  KARDUN.CFG and the names of the files it leads to; changes nothing
Output: the report on standard output, then "Nothing wrong found." or the
        number of problems; each problem, with its fix, as one line on
        standard error
Exit:   0 nothing wrong; 1 a problem found, or a usage error
More:   man quorin-check
)";

}  // namespace quorin
