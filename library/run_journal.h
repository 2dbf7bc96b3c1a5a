// A run's journal: a small file beside the host's files that names the step
// the run has reached, written and synced to the disk before each step that
// cannot be undone, so that the next run of the program can finish or undo
// a run that was killed or lost its power. The files a step names are
// recorded by their stamps (device, inode, size, modification time).
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace quorin {

struct JournalField {
  std::string name;   // one word
  std::string value;  // any bytes but CR and LF
};

struct Journal {
  std::string step;  // one word; empty: no run to finish
  std::vector<JournalField> fields;
};

// The journal of a program: its name upper-cased and ".JNL".
std::string JournalName(std::string_view program);

// The field's value, "" when it is not there; Set replaces or adds it.
std::string JournalValue(const Journal& journal, std::string_view name);
void SetJournalValue(Journal& journal, std::string_view name, std::string_view value);

// The field's value as a whole number; false when it is not one.
bool JournalNumber(const Journal& journal, std::string_view name, uint64_t& value);

// The journal's text and back. Parse is false for a text that is not a
// whole journal (cut short, or not one at all).
std::string JournalText(const Journal& journal);
bool ParseJournal(std::string_view text, Journal& journal);

enum class JournalRead { None, Read, Unreadable };
// Reads the journal a run left at path (as the host writes it).
JournalRead ReadJournal(std::string_view path, Journal& journal);
// Puts the journal at path in place of the one before: written beside it,
// synced, renamed over it, the directory synced. A failure is an I/O stop
// naming the journal, before the step it was to record.
void WriteJournal(std::string_view path, const Journal& journal);
// The same without the stop: false with errno set, the journal before kept.
bool TryWriteJournal(std::string_view path, const Journal& journal);
// The stop for a journal that cannot be read or tells of nothing this
// program knows: nothing is changed, and the operator decides (exit 1).
[[noreturn]] void UnreadableJournalStop(std::string_view path);
// Tells of an interrupted run that this run has finished or undone: the
// line on the console and on standard error.
void TellOfInterruptedRun(std::string_view line);
// Removes the journal and syncs the directory: the run it told of is done.
// A failure is an I/O stop.
void RemoveJournal(std::string_view path);

// Removes the journal that BeginJournal named, if there is one: every
// complete run's end (ProgramEnd) calls it.
void EndRunJournal();
// Names the journal EndRunJournal removes.
void BeginJournal(std::string_view path);

// A file as a journal records it. A missing file has no stamp.
struct FileStamp {
  bool exists = false;
  dev_t device = 0;
  ino_t inode = 0;
  uint64_t size = 0;
  int64_t seconds = 0, nanoseconds = 0;  // modification time
};
FileStamp StampOf(std::string_view path);
FileStamp StampOfFd(int fd);
std::string StampText(const FileStamp& stamp);  // "-" for no file
FileStamp ParseStamp(std::string_view text);    // no file when it does not read
// One file: both exist and have one device and inode.
bool SameFileStamp(const FileStamp& a, const FileStamp& b);
// One file, not changed since: also one size and modification time.
bool UnchangedStamp(const FileStamp& then, const FileStamp& now);

// Syncs a file's bytes (path as the host writes it) to the disk; false with
// errno set when it cannot be opened or synced.
bool SyncFile(std::string_view path);
// Syncs the current directory, so the renames made in it are on the disk.
void SyncHostDirectory();

}  // namespace quorin
