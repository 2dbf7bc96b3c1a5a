/*
 * Remembers whether a dry run was asked for, gathers the account of what would change, and backs
 * text writers with memory instead of host files. InDryRun reports true only after DryRunAsked has
 * seen the option. Account lines collect in one shared buffer that is written out when it reaches
 * 65536 bytes, so the last part needs a call of DryRunFlush.
 */
#include "dry_run.h"

#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "frame.h"
#include "textfile.h"

namespace quorin {

namespace {
bool dryRunAsked = false;
}  // namespace

bool DryRunAsked(const CommandLine& line, std::span<const ProgramOption> declared) {
  // Declared options and parsed ones are paired by index. The flag is only ever set, so a later
  // call without the option still gives true.
  for (size_t i = 0; i < declared.size() && i < line.options.size(); ++i) {
    if (declared[i].name == kDryRunOption.name && line.options[i].given) dryRunAsked = true;
  }
  return dryRunAsked;
}

bool InDryRun() {
  return dryRunAsked;
}

namespace {

std::string account;  // what is not written yet
constexpr size_t kAccountBuffer = 65536;

}  // namespace

void DryRunLine(std::string_view text) {
  account += text;
  account += '\n';
  if (account.size() >= kAccountBuffer) DryRunFlush();
}

void DryRunFlush() {
  if (!WriteAll(STDOUT_FILENO, account.data(), account.size())) {
    // Emptied before the stop, so that a later flush can't write the same text again.
    account.clear();
    IoErrorStop("writing", "standard output", errno);
  }
  account.clear();
}

void DryRunAdded(std::string_view line) {
  DryRunLine(std::string("+ ") + std::string(line));
}

void DryRunRemoved(std::string_view line) {
  DryRunLine(std::string("- ") + std::string(line));
}

void DryRunAddedLines(std::string_view text) {
  while (!text.empty()) {
    size_t end = text.find_first_of("\r\n");
    if (end == std::string_view::npos) {
      DryRunAdded(text);
      return;
    }
    DryRunAdded(text.substr(0, end));
    size_t next = end + 1;
    // CR LF counts as one line end: "a\r\n\r\nb" gives "+ a", "+ " and "+ b".
    if (text[end] == '\r' && next < text.size() && text[next] == '\n') ++next;
    text.remove_prefix(next);
  }
}

void OpenDryRunWriter(TextWriter& writer, std::string_view path, size_t bufferSize) {
  DiscardTextWriter(writer);
  int fd = memfd_create("dry-run", MFD_CLOEXEC);
  if (fd < 0) IoErrorStop("creating", path, errno);
  writer.fd = fd;
  writer.appendStart = -1;
  writer.path = std::string(path);
  writer.target.clear();
  writer.hostTarget.clear();
  writer.hostPath.clear();
  writer.renameFailed = false;
  writer.buffer.assign(bufferSize > 0 ? bufferSize : 1, 0);
  writer.filled = 0;
}

std::string DryRunWritten(TextWriter& writer) {
  // Flushed first, as fstat counts only the bytes that have reached the file.
  if (!FlushTextWriter(writer)) IoErrorStop("writing", writer.path, errno);
  std::string bytes;
  struct stat info;
  if (fstat(writer.fd, &info) != 0) IoErrorStop("reading", writer.path, errno);
  bytes.resize(static_cast<size_t>(info.st_size));
  ssize_t got = ReadFullyAt(writer.fd, bytes.data(), bytes.size(), 0);
  if (got < 0 || static_cast<size_t>(got) < bytes.size()) {
    // A short read sets no errno, so EIO stands in for it.
    IoErrorStop("reading", writer.path, got < 0 ? errno : EIO);
  }
  CloseTextWriter(writer);
  return bytes;
}

}  // namespace quorin
