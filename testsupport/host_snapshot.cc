/*
 * Fills a directory from a table, reads a tree back into a map keyed by relative path, and turns
 * the differences between two such maps into lines of text. The walk in SnapshotHost passes each
 * path it keeps to Add, which applies the options and takes the entry's text from Contents;
 * ReadHost is the same walk cut down to bytes. The comparisons all end in the HostDiff that takes
 * snapshots, so tables and snapshots are reported alike. File system errors during the walk are
 * thrown.
 */
#include "host_snapshot.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <stdexcept>

#include "host_fixture.h"

namespace quorin_test {

namespace fs = std::filesystem;

void FillHost(const std::string& root, const HostFiles& files) {
  for (const auto& [name, bytes] : files) {
    // Names must be relative: joining an absolute one with operator/ would drop root and write
    // outside it.
    fs::path path = fs::path(root) / name;
    // Directories that already exist are accepted, so "TEXT/DIR" works whether or not the table
    // also lists "TEXT".
    fs::create_directories(bytes == kDirectoryEntry ? path : path.parent_path());
    if (bytes != kDirectoryEntry) WriteFile(path.string(), bytes);
  }
}

namespace {

// What an entry holds: a regular file's bytes (or its size and digest when
// large), what another entry is.
std::string Contents(const std::string& path, const struct stat& status,
                     const SnapshotOptions& options) {
  if (S_ISREG(status.st_mode)) {
    // The limit is inclusive: with bytesUpTo 4 a file of 4 bytes is kept whole and one of 6
    // becomes "<6 bytes>", its size coming from the status without an open.
    if (static_cast<uint64_t>(status.st_size) > options.bytesUpTo && !options.digestLarge)
      return "<" + std::to_string(status.st_size) + " bytes>";
    if (static_cast<uint64_t>(status.st_size) > options.bytesUpTo) {
      // std::hash need only agree within one execution, so compare digests made by the same
      // process and never store one as an expected value. The file is still read whole to compute
      // it.
      return "<" + std::to_string(status.st_size) + " bytes, digest " +
             std::to_string(std::hash<std::string>{}(ReadFile(path))) + ">";
    }
    return ReadFile(path);
  }
  if (S_ISDIR(status.st_mode)) return kDirectoryEntry;
  // Reached only when links are not followed, since stat never reports a link.
  if (S_ISLNK(status.st_mode)) return "<link to " + fs::read_symlink(path).string() + ">";
  return "<special>";
}

void Add(HostSnapshot& snapshot, const std::string& name, const std::string& path,
         const SnapshotOptions& options) {
  struct stat status;
  int got = options.followLinks ? stat(path.c_str(), &status) : lstat(path.c_str(), &status);
  if (got != 0) return;  // gone meanwhile, or a link to nothing that is followed
  // This must come before snapshot[name], which would create an entry even for a path that is then
  // left out.
  if (options.filesOnly && !S_ISREG(status.st_mode)) return;
  HostEntry& entry = snapshot[name];
  entry.bytes = Contents(path, status, options);
  // The LL constant makes the product 64 bits wide: 12345 s and 678 ns give 12345000000678.
  if (options.times) entry.mtime = status.st_mtim.tv_sec * 1'000'000'000LL + status.st_mtim.tv_nsec;
  // The mask drops the file type but keeps the set-id and sticky bits along with the permissions.
  if (options.modes) entry.mode = status.st_mode & 07777;
}

}  // namespace

HostSnapshot SnapshotHost(const std::string& root, const SnapshotOptions& options) {
  HostSnapshot snapshot;
  // The skip list is not applied to root, but filesOnly still drops it in Add.
  if (options.withRoot) Add(snapshot, ".", root, options);
  const auto walkOptions = options.followLinks ? fs::directory_options::follow_directory_symlink
                                               : fs::directory_options::none;
  for (auto it = fs::recursive_directory_iterator(root, walkOptions);
       it != fs::recursive_directory_iterator(); ++it) {
    if (options.skip.count(it->path().filename().string())) {
      // Has to be called before the loop's ++it, which would otherwise step into the skipped
      // directory.
      it.disable_recursion_pending();
      continue;
    }
    if (!options.recursive) it.disable_recursion_pending();
    // Works on the text of the paths and resolves no link, so a link is entered under its own
    // name.
    Add(snapshot, it->path().lexically_relative(root).string(), it->path().string(), options);
  }
  return snapshot;
}

HostFiles ReadHost(const std::string& root, const SnapshotOptions& options) {
  SnapshotOptions bytesOnly = options;
  bytesOnly.times = bytesOnly.modes = false;
  HostFiles files;
  for (const auto& [name, entry] : SnapshotHost(root, bytesOnly)) files[name] = entry.bytes;
  return files;
}

namespace {

std::string Octal(unsigned mode) {
  char text[8];
  std::snprintf(text, sizeof text, "%04o", mode);
  return text;
}

// How an entry's bytes differ from those expected; "" when they do not.
std::string BytesDiff(const std::string& actual, const std::string& expected) {
  if (actual == expected) return "";
  if (actual.size() != expected.size()) {
    return "holds " + std::to_string(actual.size()) + " bytes, not the " +
           std::to_string(expected.size()) + " expected";
  }
  // Equal sizes, checked above, keep this form of mismatch from reading past expected. For "abXd"
  // against "abcd" it stops at 2.
  size_t at = std::mismatch(actual.begin(), actual.end(), expected.begin()).first - actual.begin();
  return "differs from byte " + std::to_string(at) + " on (" + std::to_string(actual.size()) +
         " bytes)";
}

}  // namespace

std::string HostDiff(const HostSnapshot& actual, const HostSnapshot& expected) {
  // The sorted union of both sides' names puts the lines in name order, missing and left over
  // entries mixed.
  std::set<std::string> names;
  for (const auto& [name, entry] : actual) names.insert(name);
  for (const auto& [name, entry] : expected) names.insert(name);
  std::string diff;
  for (const std::string& name : names) {
    auto found = actual.find(name), wanted = expected.find(name);
    if (found == actual.end()) {
      diff += name + " is missing\n";
    } else if (wanted == expected.end()) {
      diff += name + " is left over (" + std::to_string(found->second.bytes.size()) + " bytes)\n";
    } else {
      const HostEntry &is = found->second, &was = wanted->second;
      std::string bytes = BytesDiff(is.bytes, was.bytes);
      if (!bytes.empty()) diff += name + " " + bytes + "\n";
      // Both snapshots need the same times and modes options: a value kept on one side only is
      // compared with the other side's 0.
      if (is.mtime != was.mtime) diff += name + ": its time of last change differs\n";
      if (is.mode != was.mode)
        diff += name + " has mode " + Octal(is.mode) + ", not " + Octal(was.mode) + "\n";
    }
  }
  return diff;
}

namespace {

// Times and modes stay 0 on both sides, so only the bytes can differ.
HostSnapshot Entries(const HostFiles& files) {
  HostSnapshot snapshot;
  for (const auto& [name, bytes] : files) snapshot[name].bytes = bytes;
  return snapshot;
}

}  // namespace

std::string HostDiff(const HostFiles& actual, const HostFiles& expected) {
  return HostDiff(Entries(actual), Entries(expected));
}

testing::AssertionResult SameHost(const HostSnapshot& actual, const HostSnapshot& expected) {
  std::string diff = HostDiff(actual, expected);
  if (diff.empty()) return testing::AssertionSuccess();
  return testing::AssertionFailure() << "the host differs:\n" << diff;
}

testing::AssertionResult SameHost(const HostFiles& actual, const HostFiles& expected) {
  return SameHost(Entries(actual), Entries(expected));
}

}  // namespace quorin_test
