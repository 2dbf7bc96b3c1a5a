// The files of --html and --json: opened when the run starts, so a name that
// cannot be created stops the run before anything is written; written under
// a temporary name beside them and renamed into place at the end, so a web
// server never serves half a page and a failed run leaves the old files.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "dry_run.h"
#include "options.h"
#include "textfile.h"

namespace quorin {

// KELDROVA's own options: the web files, each with a file name ("-" is
// standard output), the archive and the period of a report from it,
// --utf8 for the text report, and --dry-run.
constexpr ProgramOption kKeldrovaOptions[] = {
    {"--html", true}, {"--json", true},  {"--archive", true}, {"--from", true},
    {"--to", true},   {"--utf8", false}, kDryRunOption};
constexpr int kHtmlOption = 0, kJsonOption = 1, kArchiveOption = 2, kFromOption = 3, kToOption = 4,
              kUtf8Option = 5, kDryRunOptionIndex = 6;
constexpr std::string_view kStandardOutputName = "-";

struct WebFile {
  std::string name;   // as typed; empty when not asked for
  TextWriter writer;  // a replacement (ReplacementName beside it) or in place
};

struct WebFiles {
  WebFile html, json;
  bool Any() const { return !html.name.empty() || !json.name.empty(); }
};

// Keeps the names of the options as typed (not converted to code page 437: they
// are Linux paths). Standard output named twice, by both options or by one
// and the report's "-", is a usage error: the message on standard error,
// exit code 1, before anything is touched. Help, version and the other usage
// errors are left to the frame.
void TakeWebFileNames(WebFiles& files, int argc, char** argv);

// True when one of the files is standard output, which then carries it
// alone.
bool WebFileOnStandardOutput(const CommandLine& line);

// Opens an output file of the run (a name as the host writes it): as a
// replacement (the library's, which takes the old file's owner and mode and
// replaces the file a link names) when it is or will be a regular file, in
// place when it is a device or a pipe. False for a directory or a file that
// cannot be opened. In a dry run the bytes are kept in memory (a directory
// is still refused).
bool OpenOutputWriter(TextWriter& writer, const std::string& name);

// Opens each file asked for with OpenOutputWriter; standard output is
// written at the end. A file that cannot be opened, or a directory, stops
// with the output file's message. The caller has refused the run's own
// files, and removes the temporaries when the run stops (DiscardWebFiles).
void OpenWebFiles(WebFiles& files);
void DiscardWebFiles(WebFiles& files);

// Writes the texts, each complete in its temporary (or written where it is
// not replaced); PutWebFilesInPlace then renames them over the old files.
void FinishWebFiles(WebFiles& files, std::string_view html, std::string_view json);
void PutWebFilesInPlace(WebFiles& files);

}  // namespace quorin
