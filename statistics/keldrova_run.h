// The run of KELDROVA from start to end: the output file named on the command
// line, the settings, the graph data file, and the one pass over CALLERS with
// its progress bar.
#pragma once

#include <cstdint>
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
  TextWriter output;
  bool reportToFile = false;  // to the output file or standard output
  WebFiles web;               // --html and --json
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
};

// The argument that sends the report pages to standard output.
constexpr std::string_view kStandardOutputArgument = "-";
// True when the report pages go to standard output, which then carries them
// alone: the screen is not shown.
bool ReportToStandardOutput(const CommandLine& line);
// The same for the report pages, the HTML or the JSON.
bool DataOnStandardOutput(const CommandLine& line);

// The command-line argument as the output file's name: its last component
// upper-cased (the directories in front of it keep their spelling, which
// counts on Linux), at most 64 characters.
Text OutputFileName(std::string_view argument);

// Cursor, settings, the output files and STATGRAF.DAT, up to the scan.
void StartRun(KeldrovaRun& run);
// Reads CALLERS once into the tallies; unknown lines go to KV_UNK.LST.
void ScanCallerLog(KeldrovaRun& run);
// Where the report pages go.
ReportTarget ReportTargetOf(KeldrovaRun& run);
// Writes the HTML and JSON files asked for and puts them in place.
void WriteWebFiles(KeldrovaRun& run);
// Closes the output file (with a pause to read the summary), exit code 0.
[[noreturn]] void EndRun(KeldrovaRun& run);

}  // namespace quorin
