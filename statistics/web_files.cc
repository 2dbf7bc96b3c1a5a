/*
 * Takes the HTML and JSON outputs of a run from the command line to their final names. One
 * WebFiles is shared by the steps, which must come in this order: take the names, open the
 * writers, finish the texts, put the files in place. DiscardWebFiles drops both writers instead
 * when the run stops early. An empty name or "-" never gets a writer here, so the last step passes
 * over it.
 */
#include "web_files.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <vector>

#include "frame.h"
#include "report.h"
#include "system.h"
#include "textfile.h"

namespace quorin {

namespace {

WebFile* FilesOf(WebFiles& files, int option) {
  return option == kHtmlOption ? &files.html : &files.json;
}

// The name in a stop's message, which is code page 437 like the screen.
std::string Shown(const std::string& name) {
  return platform::ArgumentToCp437(name);
}

[[noreturn]] void CannotOpen(const WebFile& file) {
  FatalStop({"", "I can't open output file \"" + Shown(file.name) + "\"!"});
}

void Open(WebFile& file) {
  if (file.name.empty() || file.name == kStandardOutputName) return;
  if (!OpenOutputWriter(file.writer, file.name)) CannotOpen(file);
}

// Writes the text and closes the file (a replacement's temporary stays for
// PutInPlace); standard output is written now.
void Write(WebFile& file, std::string_view text) {
  if (file.name.empty()) return;
  if (file.name == kStandardOutputName) {
    if (!WriteAll(STDOUT_FILENO, text.data(), text.size())) {
      IoErrorStop("writing", "standard output", errno);
    }
    return;
  }
  WriteText(file.writer, text);
  // An empty target means there is nothing to rename later, so the writer is closed here for good.
  if (file.writer.target.empty()) {
    CloseTextWriter(file.writer);
  } else if (!FinishTextReplacement(file.writer)) {
    IoErrorStop("writing", file.writer.path, errno);
  }
}

void PutInPlace(WebFile& file) {
  if (file.writer.target.empty()) return;
  // Built before the commit, so the message needs nothing from the writer afterwards and no string
  // work comes between the failure and errno.
  std::string names = file.writer.path + " to " + file.writer.target;
  if (!CommitTextReplacement(file.writer)) IoErrorStop("renaming", names, errno);
}

}  // namespace

void TakeWebFileNames(WebFiles& files, int argc, char** argv) {
  std::vector<std::string> given;
  for (int i = 1; i < argc; ++i) given.emplace_back(argv[i]);
  CommandLine line = ParseCommandLine(given, kKeldrovaOptions);
  if (line.request != CommandLineRequest::Run) return;
  // Counts the claims on standard output: "-" as the first argument and again as the value of
  // --json gives 1 + 1 = 2, which stops the run.
  int onStandardOutput = !line.arguments.empty() && line.arguments[0] == kStandardOutputName;
  for (int option : {kHtmlOption, kJsonOption}) {
    const std::string& value = line.options[static_cast<size_t>(option)].value;
    FilesOf(files, option)->name = value;
    onStandardOutput += value == kStandardOutputName;
  }
  if (onStandardOutput > 1) {
    std::string text = UsageErrorText(
        kProgramName, "standard output (\"-\") can take only one of the report, --html and --json");
    WriteAll(STDERR_FILENO, (text + "\n").data(), text.size() + 1);
    std::exit(1);
  }
}

bool WebFileOnStandardOutput(const CommandLine& line) {
  for (int option : {kHtmlOption, kJsonOption}) {
    if (line.options[static_cast<size_t>(option)].value == kStandardOutputName) return true;
  }
  return false;
}

bool OpenOutputWriter(TextWriter& writer, const std::string& name) {
  struct stat existing;
  // stat follows links, so a link to a directory is refused and a link to a device is written in
  // place. If stat fails, existing is not filled in and must not be read.
  bool exists = stat(platform::HostPath(name).c_str(), &existing) == 0;
  if (exists && S_ISDIR(existing.st_mode)) {
    errno = EISDIR;
    return false;
  }
  if (InDryRun()) {
    OpenDryRunWriter(writer, name);
    return true;
  }
  // A device or a pipe cannot be replaced; it is written in place.
  WriteMode mode = exists && !S_ISREG(existing.st_mode) ? WriteMode::Create : WriteMode::Replace;
  return OpenTextWriter(writer, name, mode);
}

void OpenWebFiles(WebFiles& files) {
  Open(files.html);
  Open(files.json);
}

void DiscardWebFiles(WebFiles& files) {
  DiscardTextWriter(files.html.writer);
  DiscardTextWriter(files.json.writer);
}

// Both texts are written before either rename, so a failure in the second still leaves the old
// file of a replaced first one.
void FinishWebFiles(WebFiles& files, std::string_view html, std::string_view json) {
  Write(files.html, html);
  Write(files.json, json);
}

void PutWebFilesInPlace(WebFiles& files) {
  PutInPlace(files.html);
  PutInPlace(files.json);
}

}  // namespace quorin
