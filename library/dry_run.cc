#include "dry_run.h"

#include <unistd.h>

#include <cerrno>
#include <string>

#include "frame.h"
#include "textfile.h"

namespace quorin {

bool DryRunAsked(const CommandLine& line, std::span<const ProgramOption> declared) {
  for (size_t i = 0; i < declared.size() && i < line.options.size(); ++i) {
    if (declared[i].name == kDryRunOption.name) return line.options[i].given;
  }
  return false;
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

}  // namespace quorin
