// Appends kept in the run's journal, and taken back after a run that never
// ended.
#include "append_journal.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "frame.h"
#include "run_journal.h"
#include "system.h"
#include "textfile.h"

namespace quorin {

namespace {

// JournalAppends writes this step and UndoInterruptedAppends stops at a journal that holds any
// other.
constexpr std::string_view kStep = "appending";
// More than an append ever changes before its end: its cut looks at the
// last 128 bytes.
constexpr size_t kTailBytes = 512;
constexpr std::string_view kHexDigits = "0123456789abcdef";

std::string Hex(std::string_view bytes) {
  std::string hex;
  for (unsigned char c : bytes) {
    hex += kHexDigits[c >> 4];
    hex += kHexDigits[c & 15];
  }
  return hex;
}

// Reverses Hex: "1a" gives 1 * 16 + 10 = 26. Only the lower-case digits that Hex writes are
// accepted; an odd length or another character gives false. An empty text is valid and gives no
// bytes, as for the tail of an empty file.
bool FromHex(std::string_view hex, std::string& bytes) {
  bytes.clear();
  if (hex.size() % 2 != 0) return false;
  for (size_t i = 0; i < hex.size(); i += 2) {
    size_t high = kHexDigits.find(hex[i]), low = kHexDigits.find(hex[i + 1]);
    if (high == std::string_view::npos || low == std::string_view::npos) return false;
    bytes += static_cast<char>(high * 16 + low);
  }
  return true;
}

// Reads up to size bytes at offset; false at a read error.
bool ReadAt(int fd, off_t offset, size_t size, std::string& bytes) {
  bytes.resize(size);
  ssize_t got = ReadFullyAt(fd, bytes.data(), size, offset);
  if (got < 0) return false;
  bytes.resize(static_cast<size_t>(got));
  return true;
}

// Numbers start at 1: "path1", "size1", "tail1". Writing and reading both build their field names
// here.
std::string Key(std::string_view name, size_t index) {
  return std::string(name) + std::to_string(index);
}

// Puts one file back as the journal recorded it (made: it was missing);
// true when it changed.
bool UndoFile(const std::string& path, bool made, uint64_t size, const std::string& tail) {
  const std::string hostPath = platform::HostPath(path);
  struct stat now;
  const bool exists = stat(hostPath.c_str(), &now) == 0 && S_ISREG(now.st_mode);
  if (made) {
    // The interrupted run made the file.
    if (!exists) return false;
    if (unlink(hostPath.c_str()) != 0) IoErrorStop("deleting", path, errno);
    return true;
  }
  // Where the recorded tail begins: size 1403 with a tail of 512 bytes gives 891. The caller has
  // checked that size is not below the tail's length, since the unsigned subtraction would wrap.
  const off_t from = static_cast<off_t>(size - tail.size());
  // Gone, or shorter than anything an append leaves: not the run's doing.
  if (!exists || now.st_size < from) return false;
  int fd = open(hostPath.c_str(), O_RDWR | O_CLOEXEC);
  if (fd < 0) IoErrorStop("opening", path, errno);
  std::string bytes;
  // Reads to the file's present end, so appended bytes make the comparison below fail even where
  // the tail itself is intact.
  if (!ReadAt(fd, from, static_cast<size_t>(now.st_size - from), bytes)) {
    IoErrorStop("reading", path, errno);
  }
  if (bytes == tail) {
    close(fd);
    return false;
  }
  // The seek is needed because ftruncate leaves the file position alone. The fsync comes before
  // the caller removes the journal. After an interruption behind the cut the file's length equals
  // from, so the next try still restores it.
  if (ftruncate(fd, from) != 0 || lseek(fd, from, SEEK_SET) != from ||
      !WriteAll(fd, tail.data(), tail.size()) || fsync(fd) != 0) {
    IoErrorStop("writing", path, errno);
  }
  close(fd);
  return true;
}

}  // namespace

void JournalAppends(std::string_view journalPath, std::initializer_list<std::string_view> files) {
  Journal journal;
  journal.step = std::string(kStep);
  size_t index = 0;
  for (std::string_view path : files) {
    ++index;
    SetJournalValue(journal, Key("path", index), path);
    // O_NONBLOCK keeps the open of a named pipe from waiting for a writer; the file's type is
    // known only afterwards.
    int fd = open(platform::HostPath(path).c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    struct stat status;
    std::string tail;
    if (fd >= 0 && fstat(fd, &status) == 0 && S_ISREG(status.st_mode)) {
      const off_t from = status.st_size > static_cast<off_t>(kTailBytes)
                             ? status.st_size - static_cast<off_t>(kTailBytes)
                             : 0;
      if (!ReadAt(fd, from, static_cast<size_t>(status.st_size - from), tail)) {
        IoErrorStop("reading", path, errno);
      }
      // Counted from the bytes read, not taken from st_size, so size and tail agree even after a
      // short read.
      SetJournalValue(journal, Key("size", index), std::to_string(from + tail.size()));
      SetJournalValue(journal, Key("tail", index), Hex(tail));
    } else {
      SetJournalValue(journal, Key("size", index), "-");
    }
    if (fd >= 0) close(fd);
  }
  SetJournalValue(journal, "files", std::to_string(index));
  if (TryWriteJournal(journalPath, journal)) BeginJournal(journalPath);
}

std::vector<std::string> UndoInterruptedAppends(std::string_view journalPath) {
  std::vector<std::string> changed;
  Journal journal;
  JournalRead read = ReadJournal(journalPath, journal);
  if (read == JournalRead::None) return changed;
  if (read == JournalRead::Unreadable || journal.step != kStep) UnreadableJournalStop(journalPath);
  uint64_t count = 0;
  // Each recorded file adds fields of its own, so a count above the number of fields is damage;
  // the check also bounds the loop.
  if (!JournalNumber(journal, "files", count) || count > journal.fields.size()) {
    UnreadableJournalStop(journalPath);
  }
  for (size_t index = 1; index <= count; ++index) {
    const std::string path = JournalValue(journal, Key("path", index));
    const bool made = JournalValue(journal, Key("size", index)) == "-";
    uint64_t size = 0;
    std::string tail;
    if (path.empty() || (!made && !JournalNumber(journal, Key("size", index), size)) ||
        !FromHex(JournalValue(journal, Key("tail", index)), tail) || size < tail.size()) {
      UnreadableJournalStop(journalPath);
    }
    if (UndoFile(path, made, size, tail)) changed.push_back(path);
  }
  // Removed last: a stop before this leaves the journal, and a repeat passes over files that
  // already match their tails.
  RemoveJournal(journalPath);
  return changed;
}

}  // namespace quorin
