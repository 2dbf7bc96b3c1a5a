// quorin-check, the settings check of a host directory: the report on
// standard output, each problem with its fix on standard error, exit code 1
// when there is one. It changes nothing and draws no screen.
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "frame.h"
#include "host_check.h"
#include "quorin_check_usage.h"
#include "system.h"
#include "textfile.h"

namespace {

constexpr quorin::ProgramInfo kQuorinCheck{"QUORIN-CHECK", quorin::kQuorinCheckUsage};

// The stand-ins of the installation this program belongs to: PREFIX/bin's
// neighbour PREFIX/libexec/quorin, when it is there.
std::string StandInDirectory() {
  std::error_code error;
  std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) return "";
  std::filesystem::path standIns = self.parent_path().parent_path() / "libexec" / "quorin";
  return std::filesystem::is_directory(standIns, error) ? standIns.string() : "";
}

void WriteOrStop(int descriptor, const std::string& text) {
  if (quorin::WriteAll(descriptor, text.data(), text.size())) return;
  // A report that did not reach its reader is no report.
  _exit(1);
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> given(argv + (argc > 0 ? 1 : 0), argv + argc);
  quorin::CommandLine line = quorin::ParseCommandLine(given);
  if (line.request != quorin::CommandLineRequest::Run) quorin::AnswerRequest(kQuorinCheck, line);
  if (!line.arguments.empty()) {
    quorin::CommandLine error;
    error.request = quorin::CommandLineRequest::UsageError;
    error.error = "no arguments are taken, and " + quorin::Quoted(line.arguments[0]) + " was given";
    quorin::AnswerRequest(kQuorinCheck, error);
  }

  quorin::HostCheck check = quorin::CheckHost(StandInDirectory());
  std::string report;
  for (const std::string& text : check.report) report += text + "\n";
  WriteOrStop(STDOUT_FILENO, report);
  std::string problems;
  for (const std::string& problem : check.problems) problems += "quorin-check: " + problem + "\n";
  WriteOrStop(STDERR_FILENO, problems);
  const size_t count = check.problems.size();
  WriteOrStop(STDOUT_FILENO, count == 0
                                 ? std::string("Nothing wrong found.\n")
                                 : std::to_string(count) + (count == 1 ? " problem" : " problems") +
                                       " found (on standard error, each with its fix).\n");
  return count == 0 ? 0 : 1;
}
