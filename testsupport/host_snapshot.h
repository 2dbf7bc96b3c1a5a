// A host directory filled from a table of files and read back the same way,
// so a test can state what a run must leave and see, entry by entry, where
// the host differs from it.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <set>
#include <string>

namespace quorin_test {

// Relative path: a regular file's bytes, or for another entry what it is:
// kDirectoryEntry, "<link to TARGET>", "<special>".
using HostFiles = std::map<std::string, std::string>;
inline const std::string kDirectoryEntry = "<directory>";

// Writes every file of the table below root (and every kDirectoryEntry as a
// directory), making the directories on the way.
void FillHost(const std::string& root, const HostFiles& files);

struct SnapshotOptions {
  bool recursive = true;       // into subdirectories
  bool filesOnly = false;      // regular files only: no directory, link or special entry
  bool followLinks = false;    // a link is read as what it points to
  bool withRoot = false;       // root itself as "." (its time shows a file made and removed)
  bool times = false;          // keep each entry's time of last change
  bool modes = false;          // keep each entry's permission bits
  std::set<std::string> skip;  // names (last component) left out, with what is below them
  // Larger files are kept as their size and a digest, so a diff of big
  // outputs stays short.
  uint64_t bytesUpTo = UINT64_MAX;
  // Off: a larger file is kept as its size alone and never read, so a sparse
  // file of terabytes costs nothing.
  bool digestLarge = true;
};

struct HostEntry {
  std::string bytes;    // as in HostFiles
  long long mtime = 0;  // nanoseconds, when SnapshotOptions::times
  unsigned mode = 0;    // permission bits, when SnapshotOptions::modes
  bool operator==(const HostEntry&) const = default;
};
using HostSnapshot = std::map<std::string, HostEntry>;

// Every entry with its time, the root's own among them (a file made and
// removed again shows there): what a run that must change nothing leaves.
inline SnapshotOptions UnchangedHostOptions() {
  SnapshotOptions options;
  options.withRoot = true;
  options.times = true;
  return options;
}

// Every entry below root by its relative path. Only regular files are
// opened, so a FIFO or a device in the host never hangs the test.
HostSnapshot SnapshotHost(const std::string& root, const SnapshotOptions& options = {});
// The bytes of the snapshot alone (times and modes not read).
HostFiles ReadHost(const std::string& root, const SnapshotOptions& options = {});

// One line for each entry that differs ("" when none): missing, left over,
// a different size, the first byte that differs, a changed time or mode.
std::string HostDiff(const HostSnapshot& actual, const HostSnapshot& expected);
std::string HostDiff(const HostFiles& actual, const HostFiles& expected);

// For EXPECT_TRUE: success when the two are the same, else the diff.
testing::AssertionResult SameHost(const HostSnapshot& actual, const HostSnapshot& expected);
testing::AssertionResult SameHost(const HostFiles& actual, const HostFiles& expected);

}  // namespace quorin_test
