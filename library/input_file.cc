/*
 * Opens a file the run is to read, sorts the outcome into one of four states and builds the stops
 * on that. The type is checked on the descriptor after the open, so the file judged is the file
 * read. OpenInputFile only reports a problem; its callers here turn a state other than Open into a
 * stop. A descriptor leaves it only with Open.
 */
#include "input_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "frame.h"
#include "system.h"

namespace quorin {

namespace {

const char* TypeName(mode_t type) {
  switch (type & S_IFMT) {
    case S_IFDIR:
      return "a directory";
    case S_IFIFO:
      return "a FIFO";
    case S_IFCHR:
    case S_IFBLK:
      return "a device";
    case S_IFSOCK:
      return "a socket";
    default:
      return "not a file";
  }
}

}  // namespace

InputFile OpenInputFile(std::string_view path) {
  InputFile input;
  const std::string hostPath = platform::HostPath(path);
  int fd = open(hostPath.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    input.error = errno;
    // ENOTDIR counts as missing too: in CALLERS/X, with CALLERS a plain file, there can be no X.
    input.state =
        errno == ENOENT || errno == ENOTDIR ? InputState::Missing : InputState::Unreadable;
    return input;
  }
  struct stat status;
  if (fstat(fd, &status) != 0) {
    input.error = errno;
    input.state = InputState::Unreadable;
    close(fd);
    return input;
  }
  if (!S_ISREG(status.st_mode)) {
    input.state = InputState::NotRegular;
    input.type = status.st_mode & S_IFMT;
    close(fd);
    return input;
  }
  // Not waiting was meant for the open alone; the other status flags are kept.
  int flags = fcntl(fd, F_GETFL);
  if (flags >= 0) fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  input.fd = fd;
  input.state = InputState::Open;
  input.size = static_cast<uint64_t>(status.st_size);
  return input;
}

std::string InputProblem(const InputFile& input) {
  if (input.state == InputState::NotRegular) {
    return std::string("is ") + TypeName(input.type) + ", not a regular file";
  }
  if (input.error == EWOULDBLOCK) return "can't be read: it is in use";
  return "can't be read: " + platform::ErrorText(input.error);
}

void InputFileStop(std::string_view path, const InputFile& input, std::string_view programName) {
  // Were RequireFile to return, the file having appeared since, the lines below would still stop
  // the run.
  if (input.state == InputState::Missing) RequireFile(path, programName);
  std::string message = "File ";
  message += path;
  message += " " + InputProblem(input) + "!  ";
  message += programName.substr(0, kMaxProgramName);
  message += " terminated.";
  FatalStopAt(12, {message}, 1);
}

int RequireInputFile(std::string_view path, std::string_view programName) {
  InputFile input = OpenInputFile(path);
  if (input.state != InputState::Open) InputFileStop(path, input, programName);
  return input.fd;
}

void RequireRegularInput(std::string_view path, std::string_view programName) {
  close(RequireInputFile(path, programName));
}

InputFile OpenFoundInput(std::string_view path, std::string_view programName,
                         std::string_view directoryOperation) {
  InputFile input = OpenInputFile(path);
  switch (input.state) {
    case InputState::Open:
      break;
    case InputState::Missing:
    case InputState::Unreadable:
      IoErrorStop("opening", path, input.error);
    case InputState::NotRegular:
      // Opening a directory for reading succeeds and leaves input.error at 0, so EISDIR is given
      // here by hand.
      if ((input.type & S_IFMT) == S_IFDIR) IoErrorStop(directoryOperation, path, EISDIR);
      InputFileStop(path, input, programName);
  }
  return input;
}

}  // namespace quorin
