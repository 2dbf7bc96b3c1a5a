#include "host_names.h"

#include <sys/stat.h>

#include <cerrno>
#include <climits>
#include <cstdlib>

#include <filesystem>
#include <system_error>
#include <vector>

#include "frame.h"
#include "system.h"

namespace quorin {

namespace {

// Links followed before a name counts as unresolvable (as the system's own
// limit).
constexpr int kMaxLinkHops = 40;

// The full path with the symlinks of its existing part resolved; the part
// that does not exist yet keeps its spelling. A link to a file not made yet
// leads to where that file will be made: writing through it creates that.
std::string ResolvedPath(std::string_view path) {
  std::string full = platform::FullPath(path);
  std::error_code error;
  for (int hops = 0; hops < kMaxLinkHops && std::filesystem::is_symlink(full, error) &&
                     !std::filesystem::exists(full, error);
       ++hops) {
    std::filesystem::path target = std::filesystem::read_symlink(full, error);
    if (error) break;
    full = platform::FullPath((std::filesystem::path(full).parent_path() / target).string());
  }
  // The usual names: a file that exists, or one to be made in a directory
  // that exists; realpath resolves them with one call per component.
  char buffer[PATH_MAX];
  if (realpath(full.c_str(), buffer) != nullptr) return buffer;
  size_t slash = full.rfind('/');
  if (errno == ENOENT && slash != std::string::npos && slash > 0) {
    if (realpath(full.substr(0, slash).c_str(), buffer) != nullptr)
      return buffer + full.substr(slash);
  }
  std::filesystem::path resolved = std::filesystem::weakly_canonical(full, error);
  return error ? full : resolved.string();
}

// What SameHostFile compares of a name, worked out once: the file it is
// (when it exists) and its full path with the symlinks resolved.
struct HostName {
  bool exists = false;
  dev_t device = 0;
  ino_t inode = 0;
  std::string resolved;
};

HostName HostNameOf(std::string_view path) {
  HostName name;
  struct stat status;
  const std::string host = platform::HostPath(path);
  if (stat(host.c_str(), &status) == 0) {
    name.exists = true;
    name.device = status.st_dev;
    name.inode = status.st_ino;
  }
  name.resolved = ResolvedPath(path);
  return name;
}

bool SameHostName(const HostName& a, const HostName& b) {
  if (a.exists && b.exists && a.device == b.device && a.inode == b.inode) return true;
  return platform::NamesEqualIgnoringCase(a.resolved, b.resolved);
}

}  // namespace

bool SameHostFile(std::string_view a, std::string_view b) {
  return SameHostName(HostNameOf(a), HostNameOf(b));
}

bool FindNameClash(std::span<const RunFile> files, size_t& first, size_t& second) {
  // Each name worked out once, not once for every other name.
  std::vector<HostName> names;
  names.reserve(files.size());
  for (const RunFile& file : files) names.push_back(HostNameOf(file.path));
  for (size_t j = 1; j < files.size(); ++j) {
    for (size_t i = 0; i < j; ++i) {
      if (files[i].group == files[j].group) continue;
      if (SameHostName(names[i], names[j])) {
        first = i;
        second = j;
        return true;
      }
    }
  }
  return false;
}

void RefuseNameClashes(std::span<const RunFile> files) {
  size_t first = 0, second = 0;
  if (!FindNameClash(files, first, second)) return;
  FatalStop({"", "I can't use " + files[second].shown + "!  It is the same file as " +
                     files[first].shown + "."});
}

}  // namespace quorin
