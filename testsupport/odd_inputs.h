// Support for the tests that put odd files in place of a program's inputs:
// a copy of the sample host, the FIFO, device, directory or unreadable file
// put in an input's place, and an inventory of the host that tells whether a
// run changed anything in it.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "host_fixture.h"

namespace quorin_test {

// A copy of the sample host (examples/host of the source tree) at path.
void CopySampleHost(const std::string& path);

// One entry of a host: what it is, its bytes (a regular file's; a symlink's
// target) and its time of last change to the nanosecond.
struct HostEntry {
  unsigned type = 0;  // the file type bits of lstat
  std::string bytes;
  long long mtime = 0;
  bool operator==(const HostEntry&) const = default;
};
// Every entry below root and root itself ("."), by its path relative to
// root. Only regular files are read, so a FIFO or a device in the host
// never hangs it; a file created and removed again shows in its
// directory's time.
std::map<std::string, HostEntry> HostInventory(const std::string& root);

// What a program must refuse to read as an input.
enum class OddInput { Fifo, DevZero, Directory, Unreadable };
const char* OddInputName(OddInput kind);

// Puts the odd kind of file at path (an existing file): a FIFO that nobody
// writes, a symlink to /dev/zero, a directory holding a file. Unreadable
// keeps the file and makes every open of its name fail with EACCES through
// the fault shim, which it sets in options (the test runs as root, who reads
// every file).
void PutOddInput(const std::string& path, OddInput kind, RunOptions& options);

// A run that a program must refuse before it changes anything: its set-up in
// a fresh copy of the sample host, its arguments and the stop it must end
// with.
struct RefusalCase {
  std::string title;
  std::function<void(const std::string& host, RunOptions& options)> setUp;
  std::vector<std::string> arguments;
  int exitCode = 1;
  std::string message;  // a line on the last screen, and on standard error
};

// The case of an odd file at input (below the host; shown as the program
// names it): a FIFO or a device stops with "File <shown> is a FIFO, not a
// regular file!  <PROGRAM> terminated." (exit code 1), a directory with the
// I/O report of the operation given (EISDIR), an unreadable file with the
// report of its open (EACCES).
RefusalCase OddInputCase(const std::string& input, const std::string& shown, OddInput kind,
                         const std::string& programName, const std::string& directoryOperation,
                         const std::vector<std::string>& arguments);

// Runs the installed program (bin/<program>) as the case says, with a time
// limit: it must stop with the case's exit code and message and leave every
// entry of the host as the set-up left it (bytes and times).
void ExpectRefused(const std::string& program, const RefusalCase& c);

}  // namespace quorin_test
