// Support for end-to-end tests: a scratch host directory, files written and
// read byte for byte, and an installed program run in it with its standard
// input, output, error and exit code captured.
#pragma once

#include <map>
#include <string>
#include <vector>

namespace quorin_test {

// The install prefix of the tree under test (bin/, libexec/quorin/).
std::string StagePath(const std::string& relative);

// A fresh directory under the system's temporary folder, removed (with all
// it holds) when the object goes.
struct ScratchDir {
  std::string path;
  ScratchDir();
  ~ScratchDir();
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;
  std::string operator/(const std::string& name) const { return path + "/" + name; }
};

void WriteFile(const std::string& path, const std::string& bytes);
std::string ReadFile(const std::string& path);  // "" when missing
bool Exists(const std::string& path);

// A KARDUN.CFG of lineCount lines: the given {line number: text} rows, every
// other line "0"; lines end with CR LF.
std::string SettingsText(const std::map<int, std::string>& lines, int lineCount = 145);
void WriteSettingsFile(const std::string& path, const std::map<int, std::string>& lines,
                       int lineCount = 145);

// Lines joined with CR LF, each one ended.
std::string CrLf(const std::vector<std::string>& lines);
// Splits text at CR LF (a missing last line end is allowed).
std::vector<std::string> SplitCrLf(const std::string& text);

struct RunResult {
  int exitCode = -1;  // exit code, or 128 + signal
  std::string out;    // standard output
  std::string err;    // standard error
};

struct RunOptions {
  std::string directory;                   // working directory
  std::string input;                       // standard input
  std::map<std::string, std::string> env;  // added to (or replacing in) the environment
  std::string fakeTime;                    // e.g. "2026-12-21 10:00:00": run under faketime
  int limitFileSize = -1;                  // RLIMIT_FSIZE in bytes, -1 none
};

// Runs program (a path) with its arguments; never through a shell.
RunResult Run(const std::string& program, const std::vector<std::string>& args,
              const RunOptions& options);

// The plain-mode snapshots of a run's standard output: each 25 lines.
std::vector<std::vector<std::string>> Snapshots(const std::string& out);
// The last snapshot's rows (25 strings), or 25 empty ones.
std::vector<std::string> LastScreen(const std::string& out);

}  // namespace quorin_test
