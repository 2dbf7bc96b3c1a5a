// The program frame: what every program of the suite uses to look and behave
// alike (colours, alert, cursor, title bar), the file checks, the fatal stops,
// the safe copy, the clock and file names in fixed columns.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

#include "leased_file.h"
#include "options.h"
#include "text.h"

namespace quorin {

// First call of every main. Answers the shared options before anything else
// happens (no file opened, the screen and the terminal untouched): the usage
// or the version line on standard output and exit code 0, a usage error on
// standard error and exit code 1. Otherwise starts the library and the
// platform (console, keyboard, signals, the calendar's defaults; a stop
// signal then ends the run as "Ends of a run" below tells) and keeps
// the program's own arguments as ParamCount and ParamStr see them. The
// command line comes back with the arguments as typed and the values of the
// declared options converted to code page 437 as ParamStr converts.
CommandLine FrameStart(const ProgramInfo& program, int argc, char** argv);
// What FrameStart does with a request other than Run, for a tool without a
// screen that parses its own command line: the usage or the version line,
// or the usage error, before anything else; nothing else is touched.
[[noreturn]] void AnswerRequest(const ProgramInfo& program, const CommandLine& line);
// The name given to FrameStart, lower-cased: the command that stops name.
const std::string& FrameCommandName();

// --- console ---
void SetColors(uint8_t foreground, uint8_t background);
void Beep();
bool IsMonochrome();
void SetCursorShape(uint8_t startLine, uint8_t endLine);
void ShowCursor(bool visible, uint8_t startLine, uint8_t endLine);
void SaveCursorShape();
void RestoreCursor();
void ShowTitleBar(std::string_view name, uint8_t labelBackground, uint8_t barColour);

// --- files (paths as the host writes them, taken whole) ---
bool FileExists(std::string_view path);
uint64_t FileSizeOf(std::string_view path);
// A file that another process holds open for writing (a running node's) is
// left in place, as one that cannot be opened for reading and writing.
// With heldOpen, a deleted file's descriptor is handed back open (else -1):
// its storage is freed only when that is closed, which for a big file takes
// a while that the caller may spend on other work.
void DeleteIfExists(std::string_view path, int* heldOpen = nullptr);
void RequireFile(std::string_view path, std::string_view programName);
// Copies source over target byte for byte, through the kernel's copy where
// it can and a read-write loop where it cannot. The copy is written under
// CopyTemporary(target) and renamed over the target only when complete, with
// the old target's owner and mode: until then the old target stays whole,
// and a copy that fails is removed, so no cut copy ever takes its place. A
// target that is a symbolic link has the file it names replaced (the link
// stays); a device or pipe given as target is written into. A source that is
// not a regular file stops the run (exit 1) before anything changes. A
// target that cannot be created (a directory, a read-only disk), or that
// another process holds open for writing, is the busy-file stop (exit 2)
// naming the target; a source held open for writing, or opened for writing
// during the copy, is the same stop naming the source, since the copy would
// not be exact. Both are decided before the target changes. A read error, or
// a write error including a short write, is an I/O stop.
void CopyFileOver(std::string_view source, std::string_view target);
// The same from a source this program holds open (read from offset 0; its
// position is not used), leased by the caller, who keeps the lease after the
// copy; a writer that breaks it during the copy is the busy stop, the lease
// given up first. Without a lease (the answer was Unknown) it copies as far
// as the source reaches. With oldTarget, the replaced target's
// descriptor is handed back open (else -1): its storage is freed only when
// that is closed, which for a big file takes a while that the caller may
// spend on other work.
void CopyFileOver(platform::LeasedFile& source, std::string_view sourceName,
                  std::string_view target, int* oldTarget = nullptr);
// The temporary a copy over target is written under: the file target names
// (a link's target) with ".$$$" added.
std::string CopyTemporary(std::string_view target);
// The same in steps, for a caller that does other work while the bytes are
// copied on a thread of its own. BeginCopyOver makes the checks and creates
// the temporary as above, with the same stops (so on the main thread);
// CopyOverBytes, on any thread, copies and only records how it ended (it
// never stops, exits or writes the console); EndCopyOver, on the main
// thread, makes the stop of a copy that did not complete, its temporary
// removed first, or puts the complete copy in the target's place.
// DropCopyOver removes a copy that is not to be used.
enum class CopyEnd {
  Running,
  Complete,
  StopSignal,
  WriterCame,
  ReadFailed,
  WriteFailed,
  CloseFailed
};
struct CopyOver {
  std::string source, target;  // as the host writes them
  std::string file;            // the file target names
  std::string temporary;       // "" for a device or a pipe written into
  bool exists = false;         // the target's file was there
  int in = -1;                 // the source, the caller's
  platform::ReadLease lease;   // its lease as at the begin, only read
  int out = -1;                // open until the bytes are copied
  bool writeBehind = false;    // a large copy's write-out begun as it goes
  CopyEnd end = CopyEnd::Running;
  int error = 0;  // the error number of a failed read, write or close
};
void BeginCopyOver(platform::LeasedFile& source, std::string_view sourceName,
                   std::string_view target, CopyOver& copy);
void CopyOverBytes(CopyOver& copy);
void EndCopyOver(platform::LeasedFile& source, CopyOver& copy, int* oldTarget = nullptr);
void DropCopyOver(CopyOver& copy);
// Why a file cannot be updated: a node holds it (a lease or writer check
// found another process with it open for writing), it changed while it was
// copied, or the system's error number of the failed create.
constexpr int kHeldByNode = 0;
constexpr int kChangedWhileCopied = -1;
// The busy-file stop of CopyFileOver, exit 2: "I can't update <path>!", then
// the cause. Only for a file a node holds "Shut down all nodes and try it
// again."; otherwise the cause's own words: "The directory BACKUP\ does not
// exist.", "The disk that holds BACKUP\ is full.", "The file system that
// holds BACKUP\ is read-only.", "BACKUP\CALLERS.BAK is a directory.", or the
// system's words.
[[noreturn]] void BusyFileStop(std::string_view path, int cause = kHeldByNode);
// The cause line of that stop.
std::string UpdateCauseText(std::string_view path, int cause);

// --- warnings ---
// A warning about an argument the run goes on without, one the program
// ignores or cannot read (text in code page 437, as ParamStr gives it): one
// line on standard error with the command's name in front, "mossgard:
// '10days' is not a number of days: no age window", so that a batch run's
// mail says it. While the screen is drawn on a terminal the line waits until
// the screen is given back at the run's end or stop.
void WarnAboutArgument(std::string_view warning);

// --- ends of a run ---
// SIGINT, SIGTERM, SIGHUP and SIGQUIT stop the run at its next safe point
// (platform/stop.h: a progress update, a merge of the scan, a flush of a
// writer that does not append, a wait for a key or for an outside program,
// the end of the run) as StopRun does, with "stopped by SIGINT" (the
// signal's name) and exit code 128 + the signal number; a step between two
// safe points (a rename, an append) is finished first. A run stuck in a call
// is ended so a moment later from the watcher, with the cleanup and the line.
// Work to undo when the program stops before it is complete (a half-written
// temporary file, a partial archive): every stop below and the stop of a
// failed outside program run it once just before the exit. One at a time;
// nullptr clears it.
using StopCleanup = void (*)(void* context);
void SetStopCleanup(StopCleanup cleanup, void* context);
// Runs the cleanup, if one is set, and clears it.
void RunStopCleanup();
// A normal end: RestoreCursor, then the journal of the complete run removed
// (EndRunJournal) and the exit code; a stop signal that came before an exit
// code 0 stops the run instead, with the journal kept.
[[noreturn]] void ProgramEnd(int exitCode);
// A note of a run that goes on: one line on standard error, prefixed with
// the command's name as a stop's line is.
void NoteOnStandardError(std::string_view message);
// A fatal stop of the suite's shape: Beep, each message line on the console
// (a line end after each), RestoreCursor, exit code. Every stop below, and
// the one of a failed outside program, ends as StopRun does.
[[noreturn]] void FatalStop(std::initializer_list<std::string_view> lines, int exitCode = 1);
// The same, at column 1 of the given row of the current window.
[[noreturn]] void FatalStopAt(int row, std::initializer_list<std::string_view> lines,
                              int exitCode = 1);
// An unexpected input or output error: the platform's report (operation,
// file, the system's message) on the console and on standard error, and the
// error number as exit code (1 when that is 0 or above 255). A reader of
// standard output that went away (EPIPE there) ends the run without a word,
// as Unix tools do, with that exit code.
[[noreturn]] void IoErrorStop(std::string_view operation, std::string_view path, int errorNumber);
// The end of every stop once its message is on the console: the cleanup,
// the console released (its last picture, the terminal given back), then
// the message as one line on standard error, prefixed with the command's
// name, the message's lines joined by a blank and empty ones left out
// ("keldrova: File KARDUN.CFG wasn't found!  KELDROVA terminated."); then
// the exit code. No lines: nothing on standard error.
[[noreturn]] void StopRun(std::initializer_list<std::string_view> lines, int exitCode);

// --- clock and fixed-column names ---
double TimeOfDay();
// Elapsed seconds from a TimeOfDay reading to now; a run that passed
// midnight gets a day added.
double SecondsSince(double startTime);
// A file name in the fixed columns of an entry key: trimmed of blanks,
// upper-cased and cut to 12, the name part in 9 columns and the extension
// in the last 3, each padded with blanks.
Text FixedFileName(std::string_view name);
// The same 12 columns written to fixed, without a Text of their own (for a
// lookup of every name of a list).
constexpr size_t kFixedNameColumns = 12;
void WriteFixedFileName(std::string_view name, char fixed[kFixedNameColumns]);
Text FixedFileMask(std::string_view mask);
// True when every column of the mask is "?" or equal to the name's column.
bool FixedNameMatches(std::string_view fixedName, std::string_view fixedMask);

}  // namespace quorin
