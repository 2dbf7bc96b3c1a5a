// The program frame: colours, alert, cursor, title bar, file checks, the
// fatal stops, the safe copy, the clock and fixed-column file names.
#include "frame.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "calendar.h"
#include "console.h"
#include "cp437.h"
#include "input_file.h"
#include "leased_file.h"
#include "parallel_scan.h"
#include "read_ahead_copy.h"
#include "run_journal.h"
#include "speaker.h"
#include "stop.h"
#include "system.h"
#include "textfile.h"

namespace quorin {

namespace {

// The shape remembered by SaveCursorShape; FrameStart takes the shape found
// at start, so a stop before SaveCursorShape still leaves a sane cursor.
uint8_t savedCursorStart = 6;
uint8_t savedCursorEnd = 7;

constexpr uint8_t kHiddenCursorLine = 32;
constexpr size_t kCopyBufferSize = 65535;
constexpr size_t kKernelCopySlice = size_t{8} << 20;

void WriteMessageLine(std::string_view line) {
  platform::ConsoleWriteGlyphs(line);
  platform::ConsoleNewLine();
}

std::string commandName;  // given at FrameStart, lower-cased

// Standard output written in full; false with errno set when it fails.
bool WriteStandardOutput(std::string_view text) {
  return WriteAll(STDOUT_FILENO, text.data(), text.size());
}

void WriteStandardError(const std::string& text) {
  if (!WriteAll(STDERR_FILENO, text.data(), text.size())) {
    // Nowhere is left to say it.
  }
}

// A stop's message: code page 437 bytes, shown in UTF-8 as on the screen.
void WriteStopLine(std::string_view message) {
  std::string text = commandName.empty() ? "" : commandName + ": ";
  platform::Cp437ToUtf8(message, text);
  WriteStandardError(text + "\n");
}

// Warnings said while the screen is drawn on a terminal, for when it is
// given back: a line written meanwhile would land inside the screen.
std::vector<std::string> heldWarnings;

void WriteHeldWarnings() {
  for (const std::string& warning : heldWarnings) WriteStopLine(warning);
  heldWarnings.clear();
}

std::string IoErrorText(std::string_view operation, std::string_view path, int errorNumber) {
  std::string message = "Error " + std::to_string(errorNumber) + " ";
  message += operation;
  message += " ";
  message += path;
  message += ": ";
  message += platform::ErrorText(errorNumber);
  return message;
}

int IoErrorExitCode(int errorNumber) {
  return (errorNumber <= 0 || errorNumber > 255) ? 1 : errorNumber;
}

// A stop signal at a safe point: a stop of the suite's shape without a
// message on the console.
void StopBySignal(int signalNumber) {
  RestoreCursor();
  StopRun({std::string("stopped by ") + platform::StopSignalName(signalNumber)},
          128 + signalNumber);
}

// The same from the stop signals' watcher, while the main thread is stuck
// in a call: the cleanup, the terminal given back with async-signal-safe
// calls (the main thread may be drawing), the line; the platform then ends
// the process.
void StopBlockedBySignal(int signalNumber) {
  RunStopCleanup();
  platform::ConsoleEmergencyRestore();
  WriteStopLine(std::string("stopped by ") + platform::StopSignalName(signalNumber));
}

}  // namespace

void AnswerRequest(const ProgramInfo& program, const CommandLine& line) {
  if (line.request == CommandLineRequest::UsageError) {
    // The arguments quoted in it are shown as they were typed.
    WriteStandardError(UsageErrorText(program.name, line.error) + "\n");
    std::exit(1);
  }
  std::string text = line.request == CommandLineRequest::Help ? std::string(program.usage)
                                                              : VersionLine(program.name) + "\n";
  if (!WriteStandardOutput(text)) {
    int error = errno;
    WriteStopLine(IoErrorText("writing", "standard output", error));
    std::exit(IoErrorExitCode(error));
  }
  std::exit(0);
}

CommandLine FrameStart(const ProgramInfo& program, int argc, char** argv) {
  commandName = CommandName(program.name);
  std::vector<std::string> given;
  for (int i = 1; i < argc; ++i) given.emplace_back(argv[i]);
  CommandLine line = ParseCommandLine(given, program.options);
  if (line.request != CommandLineRequest::Run) AnswerRequest(program, line);
  for (OptionValue& option : line.options) option.value = platform::ArgumentToCp437(option.value);

  // The platform keeps the program's own arguments only, as ParamStr gives
  // them (converted to code page 437 there).
  static char noName[] = "";
  std::vector<char*> kept;
  kept.push_back(argc > 0 ? argv[0] : noName);
  for (std::string& argument : line.arguments) kept.push_back(argument.data());
  kept.push_back(nullptr);
  bool hidden = program.dataOnStandardOutput != nullptr && program.dataOnStandardOutput(line);
  int columns = 0, rows = 0;
  if (!hidden && platform::TerminalTooSmall(columns, rows)) {
    // Said before anything is drawn or changed: a cut screen would hide its
    // last rows and the page prompt without a word.
    WriteStandardError(commandName + ": the terminal is " + std::to_string(columns) + "x" +
                       std::to_string(rows) + "; the screens need 80 columns and 25 rows. " +
                       "Enlarge it, or send the screens to a file or a pipe.\n");
    std::exit(1);
  }
  platform::PlatformStart(
      static_cast<int>(kept.size()) - 1, kept.data(),
      hidden ? platform::ScreenOutput::Hidden : platform::ScreenOutput::StandardOutput);
  platform::SetStopActions({StopBySignal, StopBlockedBySignal});
  CalendarStart();
  platform::ConsoleCursorShape(savedCursorStart, savedCursorEnd);
  return line;
}

const std::string& FrameCommandName() {
  return commandName;
}

// --- console ---

void SetColors(uint8_t foreground, uint8_t background) {
  platform::ConsoleSetColors(foreground, background);
}

// The PC's three short tones; a terminal has one bell, rate-limited by the
// platform.
void Beep() {
  platform::Bell();
}

bool IsMonochrome() {
  return platform::ConsoleVideoMode() == 7;
}

void SetCursorShape(uint8_t startLine, uint8_t endLine) {
  platform::ConsoleSetCursorShape(startLine, endLine);
}

void ShowCursor(bool visible, uint8_t startLine, uint8_t endLine) {
  if (visible) {
    SetCursorShape(startLine, endLine);
  } else {
    SetCursorShape(kHiddenCursorLine, kHiddenCursorLine);
  }
}

void SaveCursorShape() {
  uint8_t startLine = 0, endLine = 0;
  platform::ConsoleCursorShape(startLine, endLine);
  // A monochrome adapter reports these shapes for its normal underline
  // cursor, which really is lines 11 to 12.
  if (IsMonochrome() && ((startLine == 0 && endLine == 103) || (startLine == 6 && endLine == 7))) {
    startLine = 11;
    endLine = 12;
  }
  savedCursorStart = startLine;
  savedCursorEnd = endLine;
}

void RestoreCursor() {
  SetCursorShape(savedCursorStart, savedCursorEnd);
}

void ShowTitleBar(std::string_view name, uint8_t labelBackground, uint8_t barColour) {
  name = name.substr(0, kMaxPath);
  SetColors(barColour, barColour);
  platform::ConsoleGotoXY(1, 1);
  platform::ConsoleWriteGlyphs(std::string(platform::kScreenColumns, ' '));
  SetColors(barColour, labelBackground);
  platform::ConsoleGotoXY((78 - static_cast<int>(name.size())) / 2, 1);
  std::string label(1, ' ');
  label += name;
  label += ' ';
  platform::ConsoleWriteGlyphs(label);
}

// --- files ---
// Paths are taken whole: a path cut to a shorter length would name another
// file, and on this system paths of more than 64 characters are common.

bool FileExists(std::string_view path) {
  uint64_t size = 0;
  return platform::FindFirst(path, size);
}

uint64_t FileSizeOf(std::string_view path) {
  uint64_t size = 0;
  if (!platform::FindFirst(path, size)) return 0;
  return size;
}

// Only a file this program could open for reading and writing is deleted;
// one that is missing, read-only or a directory stays, without a word, and so
// does one that another process holds open for writing (a running node's),
// which on the host's platform could not be opened either. One open, read
// only and not waiting for a lease another program holds (then the file is in
// use too), serves the writer check; the right to write is asked apart, since
// a descriptor of ours open for writing would count as a writer.
void DeleteIfExists(std::string_view path, int* heldOpen) {
  if (heldOpen) *heldOpen = -1;
  platform::LeasedFile file;
  const platform::Writers writers = platform::OpenLeasedFile(file, path);
  if (file.fd < 0) return;
  struct stat status;
  const bool deletable =
      writers != platform::Writers::Some && fstat(file.fd, &status) == 0 &&
      !S_ISDIR(status.st_mode) &&
      faccessat(AT_FDCWD, platform::HostPath(path).c_str(), W_OK, AT_EACCESS) == 0;
  if (deletable && heldOpen) {
    platform::ReleaseLease(file);
    platform::DeleteFile(path);
    *heldOpen = platform::ReleaseDescriptor(file);
    return;
  }
  platform::CloseLeasedFile(file);
  if (deletable) platform::DeleteFile(path);
}

void RequireFile(std::string_view path, std::string_view programName) {
  if (FileExists(path)) return;
  std::string message = "File ";
  message += path;
  message += " wasn't found!  ";
  message += programName.substr(0, kMaxProgramName);
  message += " terminated.";
  FatalStopAt(12, {message}, 1);
}

namespace {

// The directory part of a path as the host writes it ("BACKUP\" of
// "BACKUP\CALLERS.BAK"); empty for a bare name.
std::string_view DirectoryPart(std::string_view path) {
  size_t end = path.find_last_of("\\/:");
  return end == std::string_view::npos ? std::string_view() : path.substr(0, end + 1);
}

}  // namespace

std::string UpdateCauseText(std::string_view path, int cause) {
  const std::string_view directory = DirectoryPart(path);
  const std::string where =
      directory.empty() ? std::string("the current directory") : std::string(directory);
  switch (cause) {
    case kHeldByNode:
      return "Shut down all nodes and try it again.";
    case kChangedWhileCopied:
      return std::string(path) + " changed while it was copied.";
    case ENOENT:
      if (!directory.empty()) return "The directory " + where + " does not exist.";
      break;
    case ENOTDIR:
      if (!directory.empty()) return "The directory " + where + " is no directory.";
      break;
    case ENOSPC:
    case EDQUOT:
      return "The disk that holds " + where + " is full.";
    case EROFS:
      return "The file system that holds " + where + " is read-only.";
    case EISDIR:
      return std::string(path) + " is a directory.";
    default:
      break;
  }
  return platform::ErrorText(cause) + ".";
}

void BusyFileStop(std::string_view path, int cause) {
  std::string busy = "I can't update ";
  busy += path;
  busy += "!";
  const std::string because = UpdateCauseText(path, cause);
  FatalStop({"", busy, because, ""}, 2);
}

namespace {

// A source that is not a regular file (a FIFO, a device, a directory) would
// give no copy or an endless one: refused before anything changes.
[[noreturn]] void NotARegularSourceStop(std::string_view source, mode_t mode) {
  InputFile input;
  input.state = InputState::NotRegular;
  input.type = mode & S_IFMT;
  std::string message = "I can't copy ";
  message += source;
  message += ": it " + InputProblem(input) + ".";
  FatalStop({"", message});
}

}  // namespace

// Copies the source from its start to its end (what it held when opened and
// what it grew by) into the copy's out, and closes it. The kernel's copy goes
// in slices, so that a writer is noticed soon; where it fails (another file
// system on an old kernel, a device, any error) the read-write loop goes on
// from the same place and reports the error, if any, as a read or a write.
// A stop signal or a writer of the source meanwhile (the copy would not be
// exact), a read or write error (a short write included) or a failed close
// ends it early; copy.end tells which.
void CopyOverBytes(CopyOver& copy) {
  auto ended = [&] {
    if (platform::StopSignal() != 0) {
      copy.end = CopyEnd::StopSignal;
    } else if (platform::WriterCame(copy.lease)) {
      copy.end = CopyEnd::WriterCame;
    }
    return copy.end != CopyEnd::Running;
  };
  auto failed = [&](CopyEnd end, int error) {
    copy.end = end;
    copy.error = error;
  };
  off_t offset = 0;
  // A large file is read ahead on a thread of its own while this one
  // writes, where the two can run at once; asked before each piece, as
  // between the kernel's slices.
  struct stat from, to;
  if (UsableCores() > 1 && fstat(copy.in, &from) == 0 && fstat(copy.out, &to) == 0 &&
      S_ISREG(from.st_mode) && S_ISREG(to.st_mode) && to.st_size == 0 &&
      static_cast<uint64_t>(from.st_size) >= kReadAheadCopyBytes) {
    const ReadAheadCopy ahead = CopyWithReadAhead(
        copy.in, copy.out, static_cast<uint64_t>(from.st_size), ended, copy.writeBehind);
    if (ahead.started) {
      if (ended()) return;
      if (ahead.readError != 0) return failed(CopyEnd::ReadFailed, ahead.readError);
      if (ahead.writeError != 0) return failed(CopyEnd::WriteFailed, ahead.writeError);
      offset = ahead.ended ? -1 : ahead.offset;
    }
  }
  while (offset >= 0) {
    if (ended()) return;
    ssize_t copied = copy_file_range(copy.in, &offset, copy.out, nullptr, kKernelCopySlice, 0);
    if (copied <= 0) {
      if (copied == 0) offset = -1;  // the end of the source
      break;
    }
  }
  std::vector<char> buffer(offset >= 0 ? kCopyBufferSize : 0);
  while (offset >= 0) {
    if (ended()) return;
    ssize_t got = ReadFullyAt(copy.in, buffer.data(), buffer.size(), offset);
    if (got < 0) return failed(CopyEnd::ReadFailed, errno);
    if (got == 0) break;
    if (!WriteAll(copy.out, buffer.data(), static_cast<size_t>(got))) {
      return failed(CopyEnd::WriteFailed, errno);
    }
    offset += got;
  }
  if (ended()) return;
  const int out = copy.out;
  copy.out = -1;
  if (close(out) != 0) return failed(CopyEnd::CloseFailed, errno);
  copy.end = CopyEnd::Complete;
}

std::string CopyTemporary(std::string_view target) {
  return ReplacementName(ReplacedFile(target));
}

void CopyFileOver(std::string_view source, std::string_view target) {
  platform::LeasedFile in;
  const platform::Writers writers = platform::OpenLeasedFile(in, source);
  if (in.fd < 0 && writers != platform::Writers::Some) IoErrorStop("opening", source, errno);
  if (writers == platform::Writers::Some) {
    platform::CloseLeasedFile(in);
    BusyFileStop(source);
  }
  CopyFileOver(in, source, target);
  platform::CloseLeasedFile(in);
}

void CopyFileOver(platform::LeasedFile& in, std::string_view source, std::string_view target,
                  int* oldTarget) {
  CopyOver copy;
  BeginCopyOver(in, source, target, copy);
  CopyOverBytes(copy);
  EndCopyOver(in, copy, oldTarget);
}

void BeginCopyOver(platform::LeasedFile& in, std::string_view source, std::string_view target,
                   CopyOver& copy) {
  copy.source = source;
  copy.target = target;
  copy.in = in.fd;
  copy.lease = in.lease;
  struct stat from;
  if (fstat(in.fd, &from) != 0) IoErrorStop("reading", source, errno);
  if (!S_ISREG(from.st_mode)) NotARegularSourceStop(source, from.st_mode);
  if (platform::WritersOf(target) == platform::Writers::Some) BusyFileStop(target);
  copy.file = ReplacedFile(target);
  struct stat existing;
  copy.exists = stat(copy.file.c_str(), &existing) == 0;
  if (copy.exists && S_ISDIR(existing.st_mode)) BusyFileStop(target, EISDIR);
  if (copy.exists && !S_ISREG(existing.st_mode)) {
    // A device or a pipe given as target is written into, and stays. Not
    // waiting for a reader of a pipe: then it is in use.
    copy.out = open(copy.file.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (copy.out < 0) BusyFileStop(target, errno == EAGAIN ? EBUSY : errno);
    return;
  }
  // The copy is made beside the file and takes its place when complete, so
  // the old file stays whole until then. Whatever a killed run left under the
  // temporary's name goes first (a link there is never written through).
  copy.temporary = CopyTemporary(target);
  unlink(copy.temporary.c_str());
  copy.out = platform::OpenCreatingHostFile(copy.temporary, O_WRONLY | O_EXCL | O_CLOEXEC);
  if (copy.out < 0) BusyFileStop(target, errno);
}

void DropCopyOver(CopyOver& copy) {
  if (copy.out >= 0) close(copy.out);
  copy.out = -1;
  if (!copy.temporary.empty()) unlink(copy.temporary.c_str());
}

void EndCopyOver(platform::LeasedFile& in, CopyOver& copy, int* oldTarget) {
  if (oldTarget) *oldTarget = -1;
  switch (copy.end) {
    case CopyEnd::Complete:
      break;
    case CopyEnd::Running:  // not copied: nothing of it may stay
    case CopyEnd::StopSignal:
      // A stop signal between two slices: the cut copy goes first.
      DropCopyOver(copy);
      platform::CheckStop();
      IoErrorStop("writing", copy.target, EINTR);
    case CopyEnd::WriterCame:
      platform::ReleaseLease(in);
      DropCopyOver(copy);
      BusyFileStop(copy.source);
    case CopyEnd::ReadFailed:
      DropCopyOver(copy);
      IoErrorStop("reading", copy.source, copy.error);
    case CopyEnd::WriteFailed:
      DropCopyOver(copy);
      IoErrorStop("writing", copy.target, copy.error);
    case CopyEnd::CloseFailed:
      DropCopyOver(copy);
      IoErrorStop("closing", copy.target, copy.error);
  }
  if (copy.temporary.empty()) return;  // a device or a pipe, written into
  const std::string& temporary = copy.temporary;
  const std::string& file = copy.file;
  if (copy.exists) {
    const platform::FileIdentity identity = platform::IdentityOf(file);
    if (identity.valid) platform::ApplyOwnerAndMode(temporary, identity);
    // Held open, the old file's storage is freed when the caller closes it,
    // not when its name goes.
    if (oldTarget) *oldTarget = open(file.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    // The names are exchanged and the old file's then removed: a rename over
    // a file makes some file systems (ext4) write the new one out at once,
    // which whatever the caller does next would wait behind. Where names
    // cannot be exchanged, the copy is renamed over the old file.
    if (renameat2(AT_FDCWD, temporary.c_str(), AT_FDCWD, file.c_str(), RENAME_EXCHANGE) == 0) {
      unlink(temporary.c_str());
      return;
    }
  }
  if (rename(temporary.c_str(), file.c_str()) != 0) {
    int error = errno;
    unlink(temporary.c_str());
    if (oldTarget && *oldTarget >= 0) close(*oldTarget);
    if (oldTarget) *oldTarget = -1;
    IoErrorStop("renaming", temporary + " to " + file, error);
  }
}

// --- ends of a run ---

namespace {
StopCleanup stopCleanup = nullptr;
void* stopCleanupContext = nullptr;
}  // namespace

void SetStopCleanup(StopCleanup cleanup, void* context) {
  stopCleanup = cleanup;
  stopCleanupContext = context;
}

void RunStopCleanup() {
  StopCleanup cleanup = stopCleanup;
  stopCleanup = nullptr;
  if (cleanup != nullptr) cleanup(stopCleanupContext);
}

void WarnAboutArgument(std::string_view warning) {
  if (platform::ConsoleIsTerminal()) {
    heldWarnings.emplace_back(warning);
  } else {
    WriteStopLine(warning);
  }
}

void ProgramEnd(int exitCode) {
  RestoreCursor();
  platform::ConsoleFinish();
  WriteHeldWarnings();
  // The journal goes last: a stop signal that came up to here stops the run
  // with its journal kept, so the next run finishes it; one from here on
  // comes after the end. A run stopped by a signal never leaves its journal
  // removed, and a removed journal always ends as its exit code says.
  platform::StopSignalsBlocked blocked;
  if (exitCode == 0) platform::CheckStop();
  EndRunJournal();
  platform::PlatformExit(exitCode);
}

void NoteOnStandardError(std::string_view message) {
  WriteStopLine(message);
}

void StopRun(std::initializer_list<std::string_view> lines, int exitCode) {
  RunStopCleanup();
  platform::ConsoleFinish();
  WriteHeldWarnings();
  std::string joined;
  for (std::string_view line : lines) {
    if (line.empty()) continue;
    if (!joined.empty()) joined += ' ';
    joined += line;
  }
  if (!joined.empty()) WriteStopLine(joined);
  platform::PlatformExit(exitCode);
}

void FatalStop(std::initializer_list<std::string_view> lines, int exitCode) {
  Beep();
  for (std::string_view line : lines) WriteMessageLine(line);
  RestoreCursor();
  StopRun(lines, exitCode);
}

void FatalStopAt(int row, std::initializer_list<std::string_view> lines, int exitCode) {
  platform::ConsoleGotoXY(1, row);
  FatalStop(lines, exitCode);
}

void IoErrorStop(std::string_view operation, std::string_view path, int errorNumber) {
  // A call that a stop signal interrupted: the run stops for the signal.
  if (errorNumber == EINTR) platform::CheckStop();
  std::string message = IoErrorText(operation, path, errorNumber);
  Beep();
  if (platform::ConsoleWhereX() != 1) platform::ConsoleNewLine();
  WriteMessageLine(message);
  RestoreCursor();
  // A reader that stopped reading (a pager quit, "| head") wanted no more;
  // that is no news for standard error.
  if (errorNumber == EPIPE) StopRun({}, IoErrorExitCode(errorNumber));
  StopRun({message}, IoErrorExitCode(errorNumber));
}

// --- clock and fixed-column names ---

double TimeOfDay() {
  platform::ClockTime now = platform::TimeNow();
  return now.hours * 3600.0 + now.minutes * 60.0 + now.seconds + now.hundredths / 100.0;
}

double SecondsSince(double startTime) {
  double elapsed = TimeOfDay() - startTime;
  if (elapsed < 0) elapsed += kSecondsPerDay;
  return elapsed;
}

void WriteFixedFileName(std::string_view name, char fixed[kFixedNameColumns]) {
  // Trailing blanks first, then at most kMaxText characters, then leading
  // blanks, then the first kMaxFileName of what is left.
  size_t end = name.size();
  while (end > 0 && name[end - 1] == ' ') --end;
  end = std::min(end, kMaxText);
  size_t first = 0;
  while (first < end && name[first] == ' ') ++first;
  const size_t length = std::min(end - first, kMaxFileName);
  char cleaned[kMaxFileName];
  size_t dot = length;
  for (size_t i = 0; i < length; ++i) {
    cleaned[i] = UpperChar(name[first + i]);
    if (cleaned[i] == '.' && dot == length) dot = i;
  }
  std::memset(fixed, ' ', kFixedNameColumns);
  if (dot == length) {
    std::memcpy(fixed, cleaned, length);
    return;
  }
  std::memcpy(fixed, cleaned, std::min<size_t>(dot, 9));
  std::memcpy(fixed + 9, cleaned + dot + 1, std::min<size_t>(length - dot - 1, 3));
}

Text FixedFileName(std::string_view name) {
  char fixed[kFixedNameColumns];
  WriteFixedFileName(name, fixed);
  return Text(fixed, kFixedNameColumns);
}

Text FixedFileMask(std::string_view mask) {
  mask = mask.substr(0, kMaxFileName);
  size_t dot = mask.find('.');
  Text fixed;
  if (dot == std::string_view::npos) {
    // A mask without an extension matches any extension.
    fixed = Text(mask.substr(0, 8));
    fixed.resize(8, ' ');
    fixed += ".*  ";
  } else {
    if (dot > 8) return Text();  // a name part longer than 8 characters
    fixed = Text(mask.substr(0, dot));
    fixed.resize(8, ' ');
    Text extension(mask.substr(dot, 4));
    extension.resize(4, ' ');
    if (extension[1] == ' ') extension[1] = '*';
    fixed += extension;
  }
  // From the first "*" of each part to the part's end every column is "?".
  size_t star = fixed.find('*');
  if (star != Text::npos && star < 8) {
    for (size_t i = star; i < 8; ++i) fixed[i] = '?';
  }
  star = fixed.find('*', 9);
  if (star != Text::npos) {
    for (size_t i = star; i < kFixedNameColumns; ++i) fixed[i] = '?';
  }
  fixed[8] = ' ';
  return fixed;
}

bool FixedNameMatches(std::string_view fixedName, std::string_view fixedMask) {
  if (fixedMask.size() != kFixedNameColumns || fixedName.size() != kFixedNameColumns) return false;
  for (size_t i = 0; i < kFixedNameColumns; ++i) {
    if (fixedMask[i] != '?' && fixedMask[i] != fixedName[i]) return false;
  }
  return true;
}

}  // namespace quorin
