// The journal of a run and the stamps of the files it names.
#include "run_journal.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "console.h"
#include "frame.h"
#include "system.h"
#include "text.h"
#include "textfile.h"

namespace quorin {

namespace {

constexpr std::string_view kFirstLine = "QUORIN JOURNAL 1";
// The name is taken: ParseJournal puts a line that begins with it into Journal::step, so a field
// called "step" would come back as the step and not as a field.
constexpr std::string_view kStepName = "step";
constexpr std::string_view kLastLine = "end";
constexpr std::string_view kLineEnd = "\r\n";
// A journal is a few hundred bytes; anything much longer is none.
constexpr size_t kMostBytes = 1 << 16;

// Empty while no journal is named. EndRunJournal empties it again, so one BeginJournal allows one
// removal.
std::string endJournal;  // the path BeginJournal named

// The next line of text from at (without its CR LF); false at the end.
bool NextLine(std::string_view text, size_t& at, std::string_view& line) {
  if (at >= text.size()) return false;
  size_t end = text.find(kLineEnd, at);
  if (end == std::string_view::npos) return false;  // a journal's every line ends
  line = text.substr(at, end - at);
  at = end + kLineEnd.size();
  return true;
}

// Leaves either a file whose bytes are synced or no file: after a failure the partial one is
// removed and errno tells of the first call that failed.
bool WriteAndSync(const std::string& path, const std::string& text) {
  int fd = platform::OpenCreatingHostFile(path, O_WRONLY | O_TRUNC | O_CLOEXEC);
  if (fd < 0) return false;
  bool written = WriteAll(fd, text.data(), text.size()) && fsync(fd) == 0;
  int error = errno;
  // A failed close counts as a failed write, but it does not replace the error of a write or fsync
  // that failed before it.
  if (close(fd) != 0 && written) {
    written = false;
    error = errno;
  }
  if (!written) {
    unlink(path.c_str());
    errno = error;
  }
  return written;
}

FileStamp StampOfStatus(const struct stat& status) {
  FileStamp stamp;
  stamp.exists = true;
  stamp.device = status.st_dev;
  stamp.inode = status.st_ino;
  stamp.size = static_cast<uint64_t>(status.st_size);
  stamp.seconds = status.st_mtim.tv_sec;
  stamp.nanoseconds = status.st_mtim.tv_nsec;
  return stamp;
}

}  // namespace

std::string JournalName(std::string_view program) {
  return UpperCase(program) + ".JNL";
}

// A field that is missing and one with an empty value look the same to the caller.
std::string JournalValue(const Journal& journal, std::string_view name) {
  for (const JournalField& field : journal.fields) {
    if (field.name == name) return field.value;
  }
  return "";
}

void SetJournalValue(Journal& journal, std::string_view name, std::string_view value) {
  // A known name keeps its place and only its value changes, so a journal built through here holds
  // each name once.
  for (JournalField& field : journal.fields) {
    if (field.name == name) {
      field.value = std::string(value);
      return;
    }
  }
  journal.fields.push_back({std::string(name), std::string(value)});
}

bool JournalNumber(const Journal& journal, std::string_view name, uint64_t& value) {
  const std::string text = JournalValue(journal, name);
  // Nineteen digits are at most 9999999999999999999, which fits in 64 bits, so stoull cannot
  // throw. Numbers of twenty digits are refused, even the few that would fit. On false the
  // caller's value stays as it was.
  if (text.empty() || text.size() > 19 || text.find_first_not_of("0123456789") != text.npos) {
    return false;
  }
  value = std::stoull(text);
  return true;
}

// One line each for the heading, the step and the fields in their order, then "end": a step
// "merged" with listing=DIR gives "QUORIN JOURNAL 1", "step merged", "listing DIR", "end". Nothing
// is escaped, so a CR LF within a value would split its line.
std::string JournalText(const Journal& journal) {
  std::string text(kFirstLine);
  text += kLineEnd;
  text += std::string(kStepName) + " " + journal.step;
  text += kLineEnd;
  for (const JournalField& field : journal.fields) {
    text += field.name + " " + field.value;
    text += kLineEnd;
  }
  text += kLastLine;
  text += kLineEnd;
  return text;
}

// The journal is emptied first and filled as lines are read, so after false it may hold some of
// the fields and must not be used.
bool ParseJournal(std::string_view text, Journal& journal) {
  journal = Journal();
  size_t at = 0;
  std::string_view line;
  if (!NextLine(text, at, line) || line != kFirstLine) return false;
  bool ended = false;
  while (!ended && NextLine(text, at, line)) {
    if (line == kLastLine) {
      ended = true;
      break;
    }
    // Only the first blank divides: "date  1-05-93" is the name "date" and the value " 1-05-93",
    // and "empty " has the value "". A line with no blank, or one at its start, makes the whole
    // text unreadable.
    size_t blank = line.find(' ');
    if (blank == 0 || blank == std::string_view::npos) return false;
    std::string_view name = line.substr(0, blank), value = line.substr(blank + 1);
    if (name == kStepName) {
      journal.step = std::string(value);
    } else {
      SetJournalValue(journal, name, value);
    }
  }
  // Nothing after its last line, and a step named.
  return ended && at == text.size() && !journal.step.empty();
}

JournalRead ReadJournal(std::string_view path, Journal& journal) {
  journal = Journal();
  const std::string hostPath = platform::HostPath(path);
  // O_NONBLOCK keeps the open from waiting for a writer when a FIFO has the journal's name, and
  // O_NOCTTY keeps a terminal from becoming the controlling one.
  int fd = open(hostPath.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  // Only a missing file means that no run was interrupted. Any other failure, such as a denied
  // permission, must not pass for that.
  if (fd < 0) return errno == ENOENT ? JournalRead::None : JournalRead::Unreadable;
  std::string text;
  char buffer[4096];
  for (;;) {
    ssize_t got = read(fd, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    // The end of the file, a failed read and too long a text all end the loop, and ParseJournal
    // judges what was read. The size is tested before the append, so the text can exceed the limit
    // by one buffer at most.
    if (got <= 0 || text.size() > kMostBytes) break;
    text.append(buffer, static_cast<size_t>(got));
  }
  close(fd);
  return ParseJournal(text, journal) ? JournalRead::Read : JournalRead::Unreadable;
}

bool TryWriteJournal(std::string_view path, const Journal& journal) {
  const std::string hostPath = platform::HostPath(path);
  const std::string temporary = ReplacementName(hostPath);
  // The bytes must be on the disk before the rename; otherwise a power loss could leave the
  // journal's name on a file without its content.
  if (!WriteAndSync(temporary, JournalText(journal))) return false;
  if (rename(temporary.c_str(), hostPath.c_str()) != 0) {
    int error = errno;
    unlink(temporary.c_str());
    errno = error;
    return false;
  }
  SyncHostDirectory();
  return true;
}

void WriteJournal(std::string_view path, const Journal& journal) {
  // TryWriteJournal restores errno after its own clean-up, so the stop names the call that failed.
  if (!TryWriteJournal(path, journal)) IoErrorStop("writing", path, errno);
}

void UnreadableJournalStop(std::string_view path) {
  FatalStopAt(12, {"I can't read " + std::string(path) + ", the journal of an interrupted run!",
                   "Check the host's files, delete it and try it again."});
}

void TellOfInterruptedRun(std::string_view line) {
  if (platform::ConsoleWhereX() != 1) platform::ConsoleNewLine();
  platform::ConsoleWriteLine(line);
  NoteOnStandardError(line);
}

void RemoveJournal(std::string_view path) {
  // A journal already gone counts as removed, so the removal can be repeated.
  if (unlink(platform::HostPath(path).c_str()) != 0 && errno != ENOENT) {
    IoErrorStop("deleting", path, errno);
  }
  SyncHostDirectory();
}

void BeginJournal(std::string_view path) {
  // Only the name is kept and no file is touched; a later call replaces an earlier name.
  endJournal = std::string(path);
}

void EndRunJournal() {
  if (endJournal.empty()) return;
  // RemoveJournal takes a view, so it needs a copy that outlives the clear. Clearing first means
  // that a later call finds nothing to do, however this removal goes.
  std::string path = endJournal;
  endJournal.clear();
  RemoveJournal(path);
}

FileStamp StampOfFd(int fd) {
  struct stat status;
  if (fd < 0 || fstat(fd, &status) != 0) return FileStamp();
  return StampOfStatus(status);
}

FileStamp StampOf(std::string_view path) {
  struct stat status;
  // stat follows a symbolic link, so the stamp is that of the file it leads to. Any failure, not
  // just a missing file, gives a stamp that does not exist.
  if (stat(platform::HostPath(path).c_str(), &status) != 0) return FileStamp();
  return StampOfStatus(status);
}

std::string StampText(const FileStamp& stamp) {
  if (!stamp.exists) return "-";
  // Five numbers of at most 20 characters, four blanks and the closing NUL take 105 bytes.
  char text[128];
  std::snprintf(
      text, sizeof text, "%llu %llu %llu %lld %lld", static_cast<unsigned long long>(stamp.device),
      static_cast<unsigned long long>(stamp.inode), static_cast<unsigned long long>(stamp.size),
      static_cast<long long>(stamp.seconds), static_cast<long long>(stamp.nanoseconds));
  return text;
}

FileStamp ParseStamp(std::string_view text) {
  FileStamp stamp;
  unsigned long long device = 0, inode = 0, size = 0;
  long long seconds = 0, nanoseconds = 0;
  char rest = 0;
  // sscanf needs a closing NUL, which a view does not promise.
  std::string copy(text);
  // The last %c is there to catch what follows the fifth number: "1 2 3 4 5 6" converts six items
  // and "1 2 3" three, and both are refused. Blanks at the end do no harm.
  if (std::sscanf(copy.c_str(), "%llu %llu %llu %lld %lld %c", &device, &inode, &size, &seconds,
                  &nanoseconds, &rest) != 5) {
    return stamp;
  }
  stamp.exists = true;
  stamp.device = static_cast<dev_t>(device);
  stamp.inode = static_cast<ino_t>(inode);
  stamp.size = size;
  stamp.seconds = seconds;
  stamp.nanoseconds = nanoseconds;
  return stamp;
}

bool SameFileStamp(const FileStamp& a, const FileStamp& b) {
  // Two missing files are not the same file, though their other fields are all equal.
  return a.exists && b.exists && a.device == b.device && a.inode == b.inode;
}

bool UnchangedStamp(const FileStamp& then, const FileStamp& now) {
  return SameFileStamp(then, now) && then.size == now.size && then.seconds == now.seconds &&
         then.nanoseconds == now.nanoseconds;
}

bool SyncFile(std::string_view path) {
  int fd = open(platform::HostPath(path).c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return false;
  bool synced = fsync(fd) == 0;
  // close may change errno, and the caller is to see the one fsync set.
  int error = errno;
  close(fd);
  errno = error;
  return synced;
}

void SyncHostDirectory() {
  int fd = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  // A failure here is not reported, so callers go on as after a sync.
  if (fd < 0) return;
  if (fsync(fd) != 0) {
    // Some file systems cannot sync a directory; their renames are then as
    // lasting as the system makes them.
  }
  close(fd);
}

}  // namespace quorin
