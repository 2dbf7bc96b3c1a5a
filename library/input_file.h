// Opening a file the run reads: it must be a regular file the program can
// read. A FIFO, a device or a directory would hang the run or feed it an
// endless stream, so each is refused on the descriptor the program reads,
// before the run changes anything.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <string_view>

namespace quorin {

enum class InputState { Open, Missing, NotRegular, Unreadable };

struct InputFile {
  int fd = -1;  // Open only; the caller owns it
  InputState state = InputState::Missing;
  int error = 0;      // errno of a failed open
  mode_t type = 0;    // the file type bits, NotRegular only
  uint64_t size = 0;  // bytes when it was opened, Open only
};

// Opens path (as the host writes it) for reading without waiting: a FIFO's
// open does not block, nor does a lease another program holds (that open
// fails with EWOULDBLOCK and counts as Unreadable). The descriptor is checked
// with fstat and handed back in blocking mode.
InputFile OpenInputFile(std::string_view path);

// The words a stop gives for a file that is not a regular file or cannot be
// read: "is a directory, not a regular file", "can't be read: <reason>".
std::string InputProblem(const InputFile& input);

// The stop for such a file, in RequireFile's shape at row 12 with exit code
// 1: "File <path> is a FIFO, not a regular file!  <PROGRAM> terminated.".
// A missing file gives RequireFile's own message.
[[noreturn]] void InputFileStop(std::string_view path, const InputFile& input,
                                std::string_view programName);

// Opens the input or stops as above; the descriptor is the caller's.
int RequireInputFile(std::string_view path, std::string_view programName);

// For an input read later by its name: RequireFile, then the file must open
// as a regular, readable file, or the run stops as above.
void RequireRegularInput(std::string_view path, std::string_view programName);

// For a program whose failed opens and reads end with the I/O report, an
// input that RequireFile or FileExists has just found: opened as
// OpenInputFile opens it (state Open, the descriptor the caller's), or the
// run stops as a plain open and read of it stop: a file gone or unreadable
// by now with the report of its open ("Error 2 opening X"), a directory with
// the report of the operation given (EISDIR); a FIFO, a device or a socket,
// which a plain open or read would wait on or never end, with InputFileStop.
InputFile OpenFoundInput(std::string_view path, std::string_view programName,
                         std::string_view directoryOperation = "reading");

}  // namespace quorin
