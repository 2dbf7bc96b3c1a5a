// A dry run: the whole run read-only (nothing created, renamed or deleted,
// no outside program started that would write), with the checks of inputs
// and names still made and still stopping. What a real run would change is
// told on standard output instead, and the screen keeps off it.
#pragma once

#include <span>
#include <string_view>

#include "options.h"
#include "textfile.h"

namespace quorin {

inline constexpr ProgramOption kDryRunOption{"--dry-run", false};

// True when the declared option "--dry-run" was given.
bool DryRunAsked(const CommandLine& line, std::span<const ProgramOption> declared);
// True once DryRunAsked has found the option: the run changes nothing.
bool InDryRun();

// One line of a dry run's account on standard output, ended with a line
// feed, held in a buffer. The bytes of a host file's line are given as that file holds them
// (code page 437). A failed write is an input or output stop.
void DryRunLine(std::string_view text);
// Writes what is held of the account: before the run's end.
void DryRunFlush();
// A line that a real run would add to a file ("+ " in front) or remove from
// it ("- ").
void DryRunAdded(std::string_view line);
void DryRunRemoved(std::string_view line);

// Each line of a text that a real run would write ("+ " in front), split
// at its line ends (CR LF, CR or LF); a last line without one counts.
void DryRunAddedLines(std::string_view text);

// A writer whose bytes a dry run keeps in memory instead of writing a host
// file: an anonymous file, named in reports as path (the file a real run
// would write). An error is an input or output stop.
void OpenDryRunWriter(TextWriter& writer, std::string_view path,
                      size_t bufferSize = kTextBufferSize);
// Flushes and closes such a writer; gives all it was written.
std::string DryRunWritten(TextWriter& writer);

}  // namespace quorin
