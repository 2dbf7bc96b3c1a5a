// Support for end-to-end tests: a scratch host directory, files written and
// read byte for byte, and an installed program run in it with its standard
// input, output, error and exit code captured.
#pragma once

#include <sys/types.h>

#include <cstdint>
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
// Splits bytes into raw lines, each with its own end (CR, CR LF, or none at
// the end), whatever bytes they hold: what a raw scan or a rebuild gives.
std::vector<std::string> RawLines(const std::string& bytes);

struct RunResult {
  int exitCode = -1;      // exit code, or 128 + signal
  std::string out;        // standard output
  std::string err;        // standard error
  bool timedOut = false;  // killed (with its process group) at the time limit
};

struct RunOptions {
  std::string directory;                   // working directory
  std::string input;                       // standard input
  std::map<std::string, std::string> env;  // added to (or replacing in) the environment
  std::string fakeTime;                    // e.g. "2026-12-21 10:00:00": run under faketime
  int limitFileSize = -1;                  // RLIMIT_FSIZE in bytes, -1 none
  int timeoutSeconds = 300;                // then the run and its children are killed
  std::string preload;                     // a shared library to preload (LD_PRELOAD)
};

// Runs program (a path) with its arguments; never through a shell.
RunResult Run(const std::string& program, const std::vector<std::string>& args,
              const RunOptions& options);

// Starts program as Run does (environment, preloads, faketime, directory),
// in a process group of its own whose id is its pid, with standard output
// and error both into the file at outputPath, and returns at once: the
// caller signals it, waits for it and reaps it.
pid_t StartProgram(const std::string& program, const std::vector<std::string>& args,
                   const RunOptions& options, const std::string& outputPath);

// Writes an executable file (a script with its #! line, say).
void WriteExecutable(const std::string& path, const std::string& text);

// The fault shim (RunOptions::preload): with QUORIN_FAULT_VANISH=<name> in
// the environment it deletes the file of that name (the last component of
// the path, compared exactly) just before the run opens it for the n-th
// time, n from QUORIN_FAULT_VANISH_AT (default 1): a file that vanishes
// between a program's check and its open. The leases, file system types and
// held calls it can fake are listed in fault_shim.cc (holds: file_holders.h).
std::string FaultShimPath();

// A tmpfs of the given size mounted on path (created when missing) for the
// object's lifetime: a small disk that fills up, or a read-only one. Needs
// the right to mount (root); `mounted` tells whether it worked and `error`
// why not, so a test can skip where it cannot be made.
struct TmpfsMount {
  std::string path;
  bool mounted = false;
  std::string error;
  TmpfsMount(const std::string& path, size_t bytes);
  ~TmpfsMount();
  TmpfsMount(const TmpfsMount&) = delete;
  TmpfsMount& operator=(const TmpfsMount&) = delete;
  // Remounts it read-only or writable again, keeping what it holds.
  bool MakeReadOnly();
  bool MakeWritable();

 private:
  size_t bytes_;
};

// Bytes free for an unprivileged writer on the file system of path (0 when
// it cannot be read): what a test fills to make a disk run out.
uint64_t FreeBytes(const std::string& path);

// The plain-mode snapshots of a run's standard output: each 25 lines.
std::vector<std::vector<std::string>> Snapshots(const std::string& out);
// The last snapshot's rows (25 strings), or 25 empty ones.
std::vector<std::string> LastScreen(const std::string& out);

}  // namespace quorin_test
