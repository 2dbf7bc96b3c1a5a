// The run of KELDROVA from start to end: the output file named on the command
// line, the settings, the graph data file, and the one pass over CALLERS with
// its progress bar.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "archive_options.h"
#include "input_file.h"
#include "options.h"
#include "report.h"
#include "settings.h"
#include "tallies.h"
#include "text.h"
#include "textfile.h"
#include "web_files.h"

namespace quorin {

struct KeldrovaRun {
  CommonSettings settings;
  Text logDirectory;                    // line 28, a plain prefix
  Text settingsName45, settingsName87;  // kept; nothing depends on them
  Text outputName;
  // The output file: a replacement (OUTPUT.$$$ beside it) that takes the
  // old file's place only when the run completes; standard output, a
  // device or a pipe is written in place.
  TextWriter output;
  bool reportToFile = false;  // to the output file or standard output
  bool utf8 = false;          // --utf8: the report's pages in UTF-8 with LF
  // STATGRAF.DAT, copied with the new line to STATGRAF.DAT.$$$, which
  // replaces it only when the run completes (or the operator leaves).
  TextWriter graph;
  WebFiles web;  // --html and --json
  // With --html or --json and no output file no key is awaited: the run is
  // unattended, the pages pass without a stop.
  bool unattended = false;
  // CALLERS, opened and checked before anything is created; not open when
  // it was missing then (RequireFile stops at the scan as always).
  InputFile callers;
  int64_t linesRead = 0;
  uint64_t bytesRead = 0;
  uint64_t logSize = 0;
  CallerTallies tallies;
  ArchiveRun archive;  // --archive, --from, --to
  // KV_UNK.LST, opened at the first unknown line and closed after the scan.
  TextAppender unknownList;
  // In a dry run: the lines a real run would append to KV_UNK.LST.
  std::string unknownLines;
};

// The argument that sends the report pages to standard output.
constexpr std::string_view kStandardOutputArgument = "-";
// True when the report pages go to standard output, which then carries them
// alone: the screen is not shown.
bool ReportToStandardOutput(const CommandLine& line);
// The same for the report pages, the HTML or the JSON; a dry run's account
// takes standard output too.
bool DataOnStandardOutput(const CommandLine& line);

// The command-line argument as the output file's name: its last component
// upper-cased (the directories in front of it keep their spelling, which
// counts on Linux), at most 64 characters.
Text OutputFileName(std::string_view argument);

// Cursor, settings, the output files and STATGRAF.DAT, up to the scan. A
// stop from here on removes the temporaries: the old outputs stay as they
// were, and none is created.
void StartRun(KeldrovaRun& run);
// Reads CALLERS once into the tallies; unknown lines go to KV_UNK.LST.
void ScanCallerLog(KeldrovaRun& run);
// Where the report pages go.
ReportTarget ReportTargetOf(KeldrovaRun& run);
// Writes the HTML and JSON files asked for, complete under their
// temporary names.
void WriteWebFiles(KeldrovaRun& run);
// Every output complete, then each takes its place: the output file,
// STATGRAF.DAT, the web files. In a dry run nothing takes a place: what
// would change is told on standard output. Clears the stop cleanup.
void PutOutputsInPlace(KeldrovaRun& run);
// Puts the outputs in place (with a pause to read the summary after an
// output file), exit code 0.
[[noreturn]] void EndRun(KeldrovaRun& run);

}  // namespace quorin
