// Operating system services the programs use: the clock, directory search,
// free space, renames and deletes, environment, full paths, program lookup,
// command-line parameters and the start and end of a run.
#pragma once

#include <sys/types.h>
#include <cstdint>
#include <string>
#include <string_view>

namespace platform {

// Where the console's screen goes: to standard output (drawn on a terminal,
// snapshots in plain mode), or nowhere, when standard output carries the
// program's own data.
enum class ScreenOutput { StandardOutput, Hidden };

// Starts the platform: console, keyboard, signals (SIGXFSZ and SIGPIPE
// ignored; the stop signals of stop.h), command-line parameters.
void PlatformStart(int argc, char** argv, ScreenOutput screen = ScreenOutput::StandardOutput);
// Ends the run: console finished and terminal restored, then exit(code). A
// stop signal that came before an exit code 0 stops the run instead.
[[noreturn]] void PlatformExit(int code);

// --- clock (through the C library, so libfaketime can fix it) ---
struct ClockDate {
  int year, month, day, weekday;  // weekday 0 Sunday .. 6 Saturday
};
struct ClockTime {
  int hours, minutes, seconds, hundredths;
};
ClockDate Today();
ClockTime TimeNow();

// --- command line; a UTF-8 argument whose characters all exist in code
// page 437 arrives as those bytes, any other byte for byte ---
int ParamCount();
std::string ParamStr(int index);  // 0 is the program's name; "" beyond the end
// Keeps the command line for ParamCount and ParamStr (done by PlatformStart).
void KeepParams(int argc, char** argv);
// One argument as the programs see it: converted to code page 437 when it is
// valid UTF-8 with characters above U+007F that the code page has; otherwise
// byte for byte.
std::string ArgumentToCp437(std::string_view argument);

// --- names and paths ---
// A path as the host writes it: "\" becomes "/". When the file does not exist
// in that spelling, a unique match that differs only in letter case (per path
// component) is used. For files to be created the directories are matched
// the same way and the last component keeps its spelling.
std::string HostPath(std::string_view path);
// The path expanded to a full path, "." and ".." removed, then as HostPath.
std::string FullPath(std::string_view path);

// Letter case as the DOS file system ignores it (ASCII letters).
inline char FoldCase(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c;
}
bool NamesEqualIgnoringCase(std::string_view a, std::string_view b);
// A name against a pattern of "*" (any run) and "?" (one character), ignoring
// letter case; a pattern ending in ".*" also matches a name without a dot.
bool WildcardMatch(std::string_view pattern, std::string_view name);

// Directory search for a path that may hold the wildcards "*" and "?" in its
// last component (matched ignoring letter case); a directory counts as found.
// Gives the first entry's size in bytes (a directory's is 0); the first entry
// of several is the lowest name in byte order, so results do not depend on
// the directory's order.
bool FindFirst(std::string_view path, uint64_t& size);

// Free bytes on the current directory's file system; 0 when unreadable.
uint64_t FreeSpace();

// 0 on success, else the errno value.
int RenameFile(std::string_view from, std::string_view to);
// As RenameFile, but an existing target is never replaced (EEXIST).
int RenameFileNoReplace(std::string_view from, std::string_view to);
int DeleteFile(std::string_view path);

std::string GetEnv(std::string_view name);

// The program looked up in the current directory, then in each directory of
// PATH split at ":"; only a regular, executable file counts. "" when absent.
std::string FindProgram(std::string_view name);

// Owner and permissions of a file, kept when a program replaces the file by
// a new one.
struct FileIdentity {
  bool valid;
  uid_t owner;
  gid_t group;
  mode_t mode;
  dev_t device;
  ino_t inode;
};
FileIdentity IdentityOf(std::string_view path);
// Gives the file at path the owner and mode of the identity, where the
// process may set them; silent otherwise.
void ApplyOwnerAndMode(std::string_view path, const FileIdentity& identity);
// The same for an open file, through its descriptor.
void ApplyOwnerAndModeTo(int fd, const FileIdentity& identity);

// Opens a file of the host for writing, creating it when missing: open(2)
// with flags | O_CREAT and mode on hostPath (a path HostPath gave). A file
// this call creates belongs to the owner and group of the directory that
// holds it, where the process may give it away (a run as root in the
// directory of the host's user), set through the new descriptor; a file
// that was there keeps its owner (with O_EXCL in flags it is not opened:
// EEXIST). The descriptor, or -1 with errno set.
// Every file the suite creates is created here.
int OpenCreatingHostFile(const std::string& hostPath, int flags, mode_t mode = 0666);
// The directory that holds the file hostPath names: "." for a bare name,
// "/" for one at the root.
std::string HostDirectoryOf(const std::string& hostPath);
// True when both paths name one existing file (device and inode).
bool SameFile(std::string_view a, std::string_view b);

// The system's message for an errno value.
std::string ErrorText(int errorNumber);

}  // namespace platform
