// Text files of the host, read and written through big buffers. Reading
// scans each buffer with memchr: byte 26 once per fill (it ends the file, so
// the buffer is cut there), CR once per line.
#include "textfile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>

#include "frame.h"
#include "stop.h"
#include "system.h"

namespace quorin {

namespace {

constexpr char kEndOfFile = 26;
constexpr off_t kAppendCutWindow = 128;
// What a positional reader reads past its fill end at a time.
constexpr size_t kFillSlack = 4096;

template <typename Buffer>
void ReleaseBuffer(Buffer& buffer) {
  buffer.clear();
  buffer.shrink_to_fit();
}

// Reads the next block; false at the end of the file or at a byte 26.
bool Refill(TextReader& reader) {
  if (reader.ended || reader.fd < 0) return false;
  size_t wanted = reader.buffer.size();
  if (reader.positional && reader.fillEnd != UINT64_MAX) {
    uint64_t before = reader.fillEnd > reader.nextOffset ? reader.fillEnd - reader.nextOffset : 0;
    if (before + kFillSlack < wanted) wanted = static_cast<size_t>(before + kFillSlack);
  }
  if (reader.positional && reader.readEnd - reader.nextOffset < wanted) {
    wanted = static_cast<size_t>(reader.readEnd - reader.nextOffset);
    if (wanted == 0) {
      reader.atReadEnd = true;
      reader.ended = true;
      reader.position = reader.filled = 0;
      reader.fillOffset = reader.nextOffset;  // TextReaderOffset stays the position
      return false;
    }
  }
  ssize_t got;
  if (reader.positional) {
    got =
        ReadFullyAt(reader.fd, reader.buffer.data(), wanted, static_cast<off_t>(reader.nextOffset));
  } else {
    do {
      got = read(reader.fd, reader.buffer.data(), wanted);
    } while (got < 0 && errno == EINTR);
  }
  if (got < 0) {
    if (!reader.shared) IoErrorStop("reading", reader.path, errno);
    reader.readError = errno;
    got = 0;
  }
  reader.position = 0;
  reader.filled = static_cast<size_t>(got);
  reader.fillOffset = reader.nextOffset;
  reader.nextOffset += reader.filled;
  if (got == 0) {
    reader.ended = true;
    return false;
  }
  const void* mark =
      reader.raw ? nullptr : std::memchr(reader.buffer.data(), kEndOfFile, reader.filled);
  if (mark != nullptr) {
    reader.filled = static_cast<size_t>(static_cast<const char*>(mark) - reader.buffer.data());
    reader.ended = true;
  }
  return reader.filled > 0;
}

// True when a byte is waiting; skips the one LF that follows a line's CR.
bool Available(TextReader& reader) {
  for (;;) {
    if (reader.position >= reader.filled && !Refill(reader)) return false;
    if (!reader.skipLf) return true;
    reader.skipLf = false;
    if (reader.buffer[reader.position] == '\n') ++reader.position;
  }
}

bool ReadLineUpTo(TextReader& reader, std::string& line, size_t limit) {
  line.clear();
  if (!Available(reader)) return false;
  for (;;) {
    const char* start = reader.buffer.data() + reader.position;
    size_t left = reader.filled - reader.position;
    const char* cr = static_cast<const char*>(std::memchr(start, '\r', left));
    size_t length = cr != nullptr ? static_cast<size_t>(cr - start) : left;
    if (line.size() < limit) line.append(start, std::min(length, limit - line.size()));
    reader.position += length;
    if (cr != nullptr) {
      ++reader.position;
      reader.skipLf = true;
      break;
    }
    if (!Refill(reader)) break;  // the last line has no line end
  }
  ++reader.lines;
  return true;
}

// Prepares a file for appending: cut at the first byte 26 within its last
// 128 bytes, then end an unended last line so new lines start on their own.
bool PrepareAppend(int fd) {
  struct stat status;
  if (fstat(fd, &status) != 0) return false;
  if (!S_ISREG(status.st_mode) || status.st_size == 0) return true;
  off_t size = status.st_size;
  off_t from = size > kAppendCutWindow ? size - kAppendCutWindow : 0;
  char tail[kAppendCutWindow];
  size_t wanted = static_cast<size_t>(size - from);
  ssize_t got = ReadFullyAt(fd, tail, wanted, from);
  if (got < 0) return false;
  if (static_cast<size_t>(got) != wanted) {
    errno = EIO;
    return false;
  }
  off_t kept = size;
  const void* mark = std::memchr(tail, kEndOfFile, wanted);
  if (mark != nullptr) {
    kept = from + (static_cast<const char*>(mark) - tail);
    if (ftruncate(fd, kept) != 0) return false;
  }
  if (kept == 0) return true;
  // The last two bytes left decide whether the last line has its end.
  char ends[2] = {0, 0};
  size_t count = kept >= 2 ? 2 : 1;
  if (ReadFullyAt(fd, ends + 2 - count, count, kept - static_cast<off_t>(count)) !=
      static_cast<ssize_t>(count)) {
    errno = EIO;
    return false;
  }
  char beforeLast = ends[0], last = ends[1];
  if (last == '\r') return WriteAll(fd, "\n", 1);  // keeps a line starting with LF intact
  if (last == '\n' && beforeLast == '\r') return true;
  return WriteAll(fd, "\r\n", 2);
}

}  // namespace

bool WriteAll(int fd, const char* data, size_t size) {
  while (size > 0) {
    ssize_t written = write(fd, data, size);
    if (written < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (written == 0) {
      errno = ENOSPC;
      return false;
    }
    data += written;
    size -= static_cast<size_t>(written);
  }
  return true;
}

ssize_t ReadFullyAt(int fd, char* data, size_t size, off_t offset) {
  size_t done = 0;
  while (done < size) {
    ssize_t got = pread(fd, data + done, size - done, offset + static_cast<off_t>(done));
    if (got < 0) {
      if (errno == EINTR) continue;
      return -1;
    }
    if (got == 0) break;
    done += static_cast<size_t>(got);
  }
  return static_cast<ssize_t>(done);
}

// --- reading ---

TextReader::~TextReader() {
  if (fd >= 0 && !shared) close(fd);
}

bool OpenTextReader(TextReader& reader, std::string_view path, size_t bufferSize) {
  CloseTextReader(reader);
  int fd = open(platform::HostPath(path).c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  OpenTextReaderOn(reader, fd, path, bufferSize);
  return true;
}

void OpenTextReaderOn(TextReader& reader, int fd, std::string_view path, size_t bufferSize) {
  CloseTextReader(reader);
  reader.fd = fd;
  reader.path = std::string(path);
  reader.buffer.assign(bufferSize > 0 ? bufferSize : 1, 0);
  reader.position = 0;
  reader.filled = 0;
  reader.ended = false;
  reader.skipLf = false;
  reader.lines = 0;
  reader.fillOffset = 0;
  reader.nextOffset = 0;
  reader.positional = false;
  reader.shared = false;
  reader.readError = 0;
  reader.readEnd = UINT64_MAX;
  reader.fillEnd = UINT64_MAX;
  reader.atReadEnd = false;
  reader.raw = false;
}

void OpenSharedTextReader(TextReader& reader, int fd, std::string_view path, uint64_t offset,
                          uint64_t readEnd, size_t bufferSize) {
  if (!reader.shared) CloseTextReader(reader);
  reader.fd = fd;
  reader.shared = true;
  if (reader.path != path) reader.path = std::string(path);
  if (reader.buffer.size() != bufferSize) reader.buffer.assign(bufferSize > 0 ? bufferSize : 1, 0);
  reader.lines = 0;
  reader.readError = 0;
  ContinueTextReaderAt(reader, offset, false);
  reader.readEnd = readEnd;
}

void ContinueTextReaderAt(TextReader& reader, uint64_t offset, bool skipLf) {
  reader.positional = true;
  reader.position = 0;
  reader.filled = 0;
  reader.fillOffset = offset;
  reader.nextOffset = offset;
  reader.ended = false;
  reader.skipLf = skipLf;
  reader.readEnd = UINT64_MAX;
  reader.fillEnd = UINT64_MAX;
  reader.atReadEnd = false;
}

void OpenTextReaderOrStop(TextReader& reader, std::string_view path, size_t bufferSize) {
  if (!OpenTextReader(reader, path, bufferSize)) IoErrorStop("opening", path, errno);
}

bool ReadTextLine(TextReader& reader, std::string& line) {
  return ReadLineUpTo(reader, line, kMaxText);
}

bool ReadWholeTextLine(TextReader& reader, std::string& line) {
  return ReadLineUpTo(reader, line, std::string::npos);
}

bool ReadTextLineViewRest(TextReader& reader, std::string_view& line) {
  line = {};
  if (!Available(reader)) return false;
  const char* start = reader.buffer.data() + reader.position;
  size_t left = reader.filled - reader.position;
  const char* cr = static_cast<const char*>(std::memchr(start, '\r', left));
  if (cr == nullptr) {
    // The line runs over this fill: gathered in the carry.
    bool read = ReadLineUpTo(reader, reader.carry, kMaxText);
    line = reader.carry;
    return read;
  }
  size_t length = static_cast<size_t>(cr - start);
  line = std::string_view(start, std::min(length, kMaxText));
  reader.position += length + 1;
  // An LF after the CR is skipped now when it is in the buffer, by the next
  // read otherwise.
  if (reader.position < reader.filled) {
    if (reader.buffer[reader.position] == '\n') ++reader.position;
  } else {
    reader.skipLf = true;
  }
  ++reader.lines;
  return true;
}

bool ReadRawLineRest(TextReader& reader, std::string_view& line) {
  std::string& carry = reader.carry;
  carry.clear();
  while (reader.position < reader.filled || Refill(reader)) {
    const char* start = reader.buffer.data() + reader.position;
    size_t left = reader.filled - reader.position;
    const char* cr = static_cast<const char*>(std::memchr(start, '\r', left));
    if (cr == nullptr) {
      carry.append(start, left);
      reader.position = reader.filled;
      continue;
    }
    size_t length = static_cast<size_t>(cr - start) + 1;
    carry.append(start, length);
    reader.position += length;
    // The LF after the CR belongs to the line, in this fill or the next.
    if ((reader.position < reader.filled || Refill(reader)) &&
        reader.buffer[reader.position] == '\n') {
      carry.push_back('\n');
      ++reader.position;
    }
    break;
  }
  if (carry.empty()) return false;
  line = carry;
  ++reader.lines;
  return true;
}

bool TextReaderAtEnd(TextReader& reader) {
  return !Available(reader);
}

void CloseTextReader(TextReader& reader) {
  if (reader.fd >= 0 && !reader.shared) close(reader.fd);
  reader.fd = -1;
  reader.shared = false;
  reader.positional = false;
  reader.position = 0;
  reader.filled = 0;
  reader.ended = true;
  reader.skipLf = false;
  ReleaseBuffer(reader.buffer);
  ReleaseBuffer(reader.carry);
}

// --- writing ---

TextWriter::~TextWriter() {
  // Checked writers end with CloseTextWriter; this only keeps what it can,
  // and an unfinished replacement never takes its target's place.
  if (!target.empty()) {
    DiscardTextWriter(*this);
  } else if (fd >= 0) {
    FlushTextWriter(*this);
    close(fd);
  }
}

namespace {

// Opens the file with the mode's flags and takes up its buffer.
bool OpenWriterFile(TextWriter& writer, std::string_view path, std::string hostPath, WriteMode mode,
                    size_t bufferSize) {
  const bool append = mode == WriteMode::Append || mode == WriteMode::AppendExisting;
  int flags = O_CLOEXEC;
  if (mode != WriteMode::AppendExisting) flags |= O_CREAT;
  flags |= append ? (O_RDWR | O_APPEND) : (O_WRONLY | O_TRUNC);
  int fd = (flags & O_CREAT) != 0 ? platform::OpenCreatingHostFile(hostPath, flags)
                                  : open(hostPath.c_str(), flags);
  if (fd < 0) return false;
  off_t appendStart = -1;
  if (append) {
    struct stat status;
    bool prepared = PrepareAppend(fd) && fstat(fd, &status) == 0;
    if (!prepared) {
      int error = errno;
      close(fd);
      errno = error;
      return false;
    }
    appendStart = status.st_size;
  }
  writer.fd = fd;
  writer.appendStart = appendStart;
  writer.path = std::string(path);
  writer.hostPath = std::move(hostPath);
  writer.renameFailed = false;
  writer.buffer.assign(bufferSize > 0 ? bufferSize : 1, 0);
  writer.filled = 0;
  return true;
}

// A writer opened anew ends what it held first: a replacement unfinished.
void EndPrevious(TextWriter& writer) {
  if (!writer.target.empty()) {
    DiscardTextWriter(writer);
  } else {
    TryCloseTextWriter(writer);
  }
}

}  // namespace

std::string ReplacedFile(std::string_view target) {
  std::string host = platform::HostPath(target);
  struct stat status;
  if (lstat(host.c_str(), &status) != 0 || !S_ISLNK(status.st_mode)) return host;
  char* resolved = realpath(host.c_str(), nullptr);
  if (resolved == nullptr) return host;
  std::string named(resolved);
  free(resolved);
  return named;
}

namespace {

// The temporary beside the file it replaces: in the link's target's
// directory when the target is a link, under the name asked for.
std::string TemporaryBeside(const std::string& replaced, std::string_view target,
                            std::string_view temporary) {
  std::string hostTarget = platform::HostPath(target);
  std::string hostTemporary = platform::HostPath(temporary);
  if (replaced == hostTarget) return hostTemporary;
  size_t slash = replaced.rfind('/');
  size_t nameStart = hostTemporary.rfind('/');
  std::string name =
      nameStart == std::string::npos ? hostTemporary : hostTemporary.substr(nameStart + 1);
  return replaced.substr(0, slash + 1) + name;
}

// Where an AppendReplace open failed: the operation and the file, for the
// report of OpenTextWriterOrStop.
struct OpenFailure {
  const char* operation = "opening";
  std::string path;
};

// Copies the rest of from into to; false with errno set, and the failing
// side named in failure.
bool CopyBytes(int from, std::string_view fromPath, int to, std::string_view toPath,
               OpenFailure& failure) {
  std::vector<char> buffer(kTextBufferSize);
  for (;;) {
    ssize_t got = read(from, buffer.data(), buffer.size());
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      failure = {"reading", std::string(fromPath)};
      return false;
    }
    if (got == 0) return true;
    if (!WriteAll(to, buffer.data(), static_cast<size_t>(got))) {
      failure = {"writing", std::string(toPath)};
      return false;
    }
  }
}

bool OpenAppendReplacement(TextWriter& writer, std::string_view path, size_t bufferSize,
                           OpenFailure& failure) {
  EndPrevious(writer);
  const std::string replaced = ReplacedFile(path);
  const std::string temporary = ReplacementName(path);
  failure.path = std::string(path);
  int old = open(replaced.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (old < 0 && errno != ENOENT) return false;
  if (old >= 0) {
    struct stat status;
    bool known = fstat(old, &status) == 0;
    if (!known || !S_ISREG(status.st_mode)) {
      int error = !known ? errno : (S_ISDIR(status.st_mode) ? EISDIR : 0);
      close(old);
      if (error != 0) {
        errno = error;
        return false;
      }
      // A device or a pipe has nothing to copy and cannot be replaced.
      return OpenWriterFile(writer, path, platform::HostPath(path), WriteMode::Append, bufferSize);
    }
  }
  failure.operation = "creating";
  failure.path = temporary;
  const std::string hostTemporary = TemporaryBeside(replaced, path, temporary);
  int fd = platform::OpenCreatingHostFile(hostTemporary, O_RDWR | O_APPEND | O_TRUNC | O_CLOEXEC);
  if (fd < 0) {
    int error = errno;
    if (old >= 0) close(old);
    errno = error;
    return false;
  }
  failure.operation = "writing";
  bool prepared = (old < 0 || CopyBytes(old, path, fd, temporary, failure)) && PrepareAppend(fd);
  int error = errno;
  if (old >= 0) close(old);
  if (!prepared) {
    close(fd);
    unlink(hostTemporary.c_str());
    errno = error;
    return false;
  }
  writer.fd = fd;
  writer.appendStart = -1;  // a failure drops the copy; the file is untouched
  writer.path = temporary;
  writer.hostPath = hostTemporary;
  writer.renameFailed = false;
  writer.buffer.assign(bufferSize > 0 ? bufferSize : 1, 0);
  writer.filled = 0;
  writer.target = std::string(path);
  writer.hostTarget = replaced;
  return true;
}

}  // namespace

bool OpenTextWriter(TextWriter& writer, std::string_view path, WriteMode mode, size_t bufferSize) {
  if (mode == WriteMode::Replace) {
    return OpenTextReplacement(writer, path, ReplacementName(path), bufferSize);
  }
  if (mode == WriteMode::AppendReplace) {
    OpenFailure failure;
    return OpenAppendReplacement(writer, path, bufferSize, failure);
  }
  EndPrevious(writer);
  return OpenWriterFile(writer, path, platform::HostPath(path), mode, bufferSize);
}

bool OpenStandardOutputWriter(TextWriter& writer, size_t bufferSize) {
  EndPrevious(writer);
  int fd = fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 3);
  if (fd < 0) return false;
  writer.fd = fd;
  writer.appendStart = -1;
  writer.path = "standard output";
  writer.hostPath.clear();
  writer.renameFailed = false;
  writer.buffer.assign(bufferSize > 0 ? bufferSize : 1, 0);
  writer.filled = 0;
  return true;
}

void OpenTextWriterOrStop(TextWriter& writer, std::string_view path, WriteMode mode,
                          size_t bufferSize) {
  if (mode == WriteMode::AppendReplace) {
    OpenFailure failure;
    if (!OpenAppendReplacement(writer, path, bufferSize, failure)) {
      IoErrorStop(failure.operation, failure.path, errno);
    }
    return;
  }
  if (!OpenTextWriter(writer, path, mode, bufferSize)) {
    IoErrorStop(mode == WriteMode::Create || mode == WriteMode::Replace ? "creating" : "opening",
                mode == WriteMode::Replace ? ReplacementName(path) : std::string(path), errno);
  }
}

std::string ReplacementName(std::string_view target) {
  return std::string(target) + ".$$$";
}

bool OpenTextReplacement(TextWriter& writer, std::string_view target, std::string_view temporary,
                         size_t bufferSize) {
  EndPrevious(writer);
  std::string replaced = ReplacedFile(target);
  if (!OpenWriterFile(writer, temporary, TemporaryBeside(replaced, target, temporary),
                      WriteMode::Create, bufferSize)) {
    return false;
  }
  writer.target = std::string(target);
  writer.hostTarget = std::move(replaced);
  return true;
}

void OpenTextReplacementOrStop(TextWriter& writer, std::string_view target,
                               std::string_view temporary, size_t bufferSize) {
  if (!OpenTextReplacement(writer, target, temporary, bufferSize)) {
    IoErrorStop("creating", temporary, errno);
  }
}

void DiscardTextWriter(TextWriter& writer) {
  if (writer.fd >= 0) close(writer.fd);
  writer.fd = -1;
  writer.filled = 0;
  ReleaseBuffer(writer.buffer);
  if (!writer.target.empty()) unlink(writer.hostPath.c_str());
  writer.target.clear();
  writer.hostTarget.clear();
}

void DiscardTextWriterAtStop(void* writer) {
  DiscardTextWriter(*static_cast<TextWriter*>(writer));
}

namespace {

// A replacement's temporary takes the owner and mode of the file it
// replaces, through its descriptor before it is closed (a new target keeps
// the temporary's, which its directory's owner got at its creation).
void TakeTargetIdentity(const TextWriter& writer, int fd) {
  if (writer.target.empty()) return;
  platform::ApplyOwnerAndModeTo(fd, platform::IdentityOf(writer.hostTarget));
}

// Stops with the I/O report for a failed write, first cutting an appended
// file back to what it held before the append, or removing a replacement's
// temporary.
[[noreturn]] void WriteErrorStop(TextWriter& writer, int error) {
  if (writer.fd >= 0 && writer.appendStart >= 0) {
    if (ftruncate(writer.fd, writer.appendStart) != 0) {
      // Nothing more can be done; the report names the first error.
    }
  }
  if (!writer.target.empty()) DiscardTextWriter(writer);
  IoErrorStop("writing", writer.path, error);
}

// A replacement, written and closed (with its target's owner and mode, see
// TakeTargetIdentity), takes its target's place.
bool RenameIntoPlace(TextWriter& writer) {
  bool renamed = rename(writer.hostPath.c_str(), writer.hostTarget.c_str()) == 0;
  int error = errno;
  writer.renameFailed = !renamed;
  if (!renamed) unlink(writer.hostPath.c_str());
  writer.target.clear();
  writer.hostTarget.clear();
  errno = error;
  return renamed;
}

}  // namespace

void WriteText(TextWriter& writer, std::string_view text) {
  while (!text.empty()) {
    if (writer.filled == writer.buffer.size() && !FlushTextWriter(writer)) {
      WriteErrorStop(writer, errno);
    }
    size_t room = writer.buffer.size() - writer.filled;
    size_t take = text.size() < room ? text.size() : room;
    std::memcpy(writer.buffer.data() + writer.filled, text.data(), take);
    writer.filled += take;
    text.remove_prefix(take);
  }
}

void WriteTextLine(TextWriter& writer, std::string_view text) {
  WriteText(writer, text);
  WriteText(writer, "\r\n");
}

void WroteBehind(TextWriter& writer, size_t size) {
  if (!writer.writeBehind) return;
  writer.unsent += size;
  if (writer.unsent < kWriteBehindBytes) return;
  // Only begun here; SyncTextWriter waits for it and reports its errors.
  sync_file_range(writer.fd, 0, 0, SYNC_FILE_RANGE_WRITE);
  writer.unsent = 0;
}

bool FlushTextWriter(TextWriter& writer) {
  // A safe point of the stop signals, but not inside an append, which is
  // one step.
  if (writer.appendStart < 0) platform::CheckStop();
  if (writer.fd < 0) {
    errno = EBADF;
    return false;
  }
  if (!WriteAll(writer.fd, writer.buffer.data(), writer.filled)) return false;
  WroteBehind(writer, writer.filled);
  writer.filled = 0;
  return true;
}

bool SyncTextWriter(TextWriter& writer) {
  return FlushTextWriter(writer) && fdatasync(writer.fd) == 0;
}

void CloseTextWriter(TextWriter& writer) {
  if (writer.fd < 0) return;
  if (!FlushTextWriter(writer)) WriteErrorStop(writer, errno);
  int fd = writer.fd;
  writer.fd = -1;
  ReleaseBuffer(writer.buffer);
  TakeTargetIdentity(writer, fd);
  if (close(fd) != 0) {
    int error = errno;
    if (!writer.target.empty()) DiscardTextWriter(writer);
    IoErrorStop("closing", writer.path, error);
  }
  if (writer.target.empty()) return;
  std::string target = writer.target;
  if (!RenameIntoPlace(writer)) {
    IoErrorStop("renaming", writer.path + " to " + target, errno);
  }
}

namespace {

// Flushes and closes; on failure errno is set and a replacement discarded.
bool TryFlushAndClose(TextWriter& writer) {
  if (writer.fd < 0) return true;
  bool flushed = FlushTextWriter(writer);
  int error = errno;
  int fd = writer.fd;
  writer.fd = -1;
  writer.filled = 0;
  ReleaseBuffer(writer.buffer);
  if (flushed) TakeTargetIdentity(writer, fd);
  bool closed = close(fd) == 0;
  if (!closed && flushed) error = errno;
  if (!flushed || !closed) {
    if (!writer.target.empty()) DiscardTextWriter(writer);
    errno = error;
    return false;
  }
  return true;
}

}  // namespace

bool TryCloseTextWriter(TextWriter& writer) {
  if (writer.fd < 0 && writer.target.empty()) return true;
  return TryFlushAndClose(writer) && (writer.target.empty() || RenameIntoPlace(writer));
}

bool FinishTextReplacement(TextWriter& writer) {
  return TryFlushAndClose(writer);
}

bool CommitTextReplacement(TextWriter& writer) {
  if (writer.target.empty()) {
    errno = EBADF;
    return false;
  }
  return RenameIntoPlace(writer);
}

namespace {

// The end of the last line that lies whole in the first `written` bytes of
// lines (lines hold no CR, so every CR LF ends one); 0 for none.
size_t LastWholeLineEnd(const char* lines, size_t written) {
  for (size_t at = written; at >= 2; --at) {
    if (lines[at - 1] == '\n' && lines[at - 2] == '\r') return at;
  }
  return 0;
}

// Writes whole lines at the file's end. A write that fails cuts the file
// back to the end of the last line it wrote whole, then stops.
void WriteLinesOut(TextAppender& appender, const char* lines, size_t size) {
  TextWriter& writer = appender.writer;
  size_t written = 0;
  while (written < size) {
    ssize_t got = write(writer.fd, lines + written, size - written);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) {
      int error = got < 0 ? errno : ENOSPC;
      off_t kept = static_cast<off_t>(appender.size + LastWholeLineEnd(lines, written));
      if (ftruncate(writer.fd, kept) != 0) {
        // Nothing more can be done; the report names the first error.
      }
      close(writer.fd);
      writer.fd = -1;
      writer.filled = 0;
      IoErrorStop("writing", writer.path, error);
    }
    written += static_cast<size_t>(got);
  }
  appender.size += size;
}

// Room in the buffer for size bytes of whole lines: written out first when
// they do not fit; false when they are more than the buffer holds (then
// written straight from where they are).
bool MakeRoom(TextAppender& appender, size_t size) {
  TextWriter& writer = appender.writer;
  if (writer.buffer.size() - writer.filled >= size) return true;
  FlushTextAppender(appender);
  return writer.buffer.size() >= size;
}

}  // namespace

void OpenTextAppenderOrStop(TextAppender& appender, std::string_view path, size_t bufferSize) {
  OpenTextWriterOrStop(appender.writer, path, WriteMode::Append, bufferSize);
  appender.size = static_cast<uint64_t>(appender.writer.appendStart);
}

void AppendLineTo(TextAppender& appender, std::string_view line) {
  TextWriter& writer = appender.writer;
  if (!MakeRoom(appender, line.size() + 2)) {
    std::string whole(line);
    whole += "\r\n";
    WriteLinesOut(appender, whole.data(), whole.size());
    return;
  }
  std::memcpy(writer.buffer.data() + writer.filled, line.data(), line.size());
  std::memcpy(writer.buffer.data() + writer.filled + line.size(), "\r\n", 2);
  writer.filled += line.size() + 2;
}

void AppendTextLines(TextAppender& appender, std::string_view lines) {
  TextWriter& writer = appender.writer;
  if (!MakeRoom(appender, lines.size())) {
    WriteLinesOut(appender, lines.data(), lines.size());
    return;
  }
  std::memcpy(writer.buffer.data() + writer.filled, lines.data(), lines.size());
  writer.filled += lines.size();
}

void FlushTextAppender(TextAppender& appender) {
  TextWriter& writer = appender.writer;
  if (writer.fd < 0 || writer.filled == 0) return;
  size_t filled = writer.filled;
  writer.filled = 0;
  WriteLinesOut(appender, writer.buffer.data(), filled);
}

void CloseTextAppender(TextAppender& appender) {
  FlushTextAppender(appender);
  CloseTextWriter(appender.writer);
}

void AppendTextLine(std::string_view path, std::string_view line) {
  TextAppender appender;
  OpenTextAppenderOrStop(appender, path, line.size() + 2);
  AppendLineTo(appender, line);
  CloseTextAppender(appender);
}

}  // namespace quorin
