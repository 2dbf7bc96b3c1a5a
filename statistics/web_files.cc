#include "web_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "frame.h"
#include "report.h"
#include "system.h"
#include "textfile.h"

namespace quorin {

namespace {

WebFile* FilesOf(WebFiles& files, size_t index) {
  return index == 0 ? &files.html : &files.json;
}

void RemoveTemporaries(void* context) {
  WebFiles& files = *static_cast<WebFiles*>(context);
  for (WebFile* file : {&files.html, &files.json}) {
    if (file->fd >= 0) close(file->fd);
    file->fd = -1;
    if (!file->temporary.empty()) unlink(file->temporary.c_str());
  }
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
  struct stat existing;
  bool exists = stat(file.name.c_str(), &existing) == 0;
  if (exists && S_ISDIR(existing.st_mode)) CannotOpen(file);
  if (exists && !S_ISREG(existing.st_mode)) {
    // A device or a pipe is written in place; it cannot be replaced.
    file.fd = open(file.name.c_str(), O_WRONLY | O_CLOEXEC);
    if (file.fd < 0) CannotOpen(file);
    return;
  }
  file.temporary = TemporaryName(file.name);
  file.fd = open(file.temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (file.fd < 0) {
    file.temporary.clear();
    CannotOpen(file);
  }
  if (exists) platform::ApplyOwnerAndMode(file.temporary, platform::IdentityOf(file.name));
}

// Writes the text into the file's temporary (or in place) and closes it.
void Write(WebFile& file, std::string_view text) {
  if (file.name.empty()) return;
  if (file.name == kStandardOutputName) {
    if (!WriteAll(STDOUT_FILENO, text.data(), text.size())) {
      IoErrorStop("writing", "standard output", errno);
    }
    return;
  }
  const std::string& written = file.temporary.empty() ? file.name : file.temporary;
  if (!WriteAll(file.fd, text.data(), text.size())) IoErrorStop("writing", written, errno);
  int fd = file.fd;
  file.fd = -1;
  if (close(fd) != 0) IoErrorStop("closing", written, errno);
}

void PutInPlace(WebFile& file) {
  if (file.temporary.empty()) return;
  if (std::rename(file.temporary.c_str(), file.name.c_str()) != 0) {
    IoErrorStop("renaming", file.temporary, errno);
  }
  file.temporary.clear();
}

}  // namespace

std::string TemporaryName(std::string_view name) {
  return std::string(name) + ".tmp";
}

WebFiles WebFilesOf(int argc, char** argv) {
  std::vector<std::string> given;
  for (int i = 1; i < argc; ++i) given.emplace_back(argv[i]);
  CommandLine line = ParseCommandLine(given, kKeldrovaOptions);
  WebFiles files;
  if (line.request != CommandLineRequest::Run) return files;
  int onStandardOutput = !line.arguments.empty() && line.arguments[0] == kStandardOutputName;
  for (size_t i = 0; i < std::size(kKeldrovaOptions); ++i) {
    FilesOf(files, i)->name = line.options[i].value;
    onStandardOutput += line.options[i].value == kStandardOutputName;
  }
  if (onStandardOutput > 1) {
    std::string text = UsageErrorText(
        kProgramName, "standard output (\"-\") can take only one of the report, --html and --json");
    WriteAll(STDERR_FILENO, (text + "\n").data(), text.size() + 1);
    std::exit(1);
  }
  return files;
}

bool WebFileOnStandardOutput(const CommandLine& line) {
  for (const OptionValue& option : line.options) {
    if (option.value == kStandardOutputName) return true;
  }
  return false;
}

void OpenWebFiles(WebFiles& files) {
  SetStopCleanup(RemoveTemporaries, &files);
  Open(files.html);
  Open(files.json);
}

void FinishWebFiles(WebFiles& files, std::string_view html, std::string_view json) {
  // Both are complete before either replaces its old file.
  Write(files.html, html);
  Write(files.json, json);
  PutInPlace(files.html);
  PutInPlace(files.json);
  SetStopCleanup(nullptr, nullptr);
}

}  // namespace quorin
