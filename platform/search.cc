// The directory search: the first entry matching a path whose last component
// may hold wildcards.
#include <dirent.h>
#include <sys/stat.h>

#include <string>

#include "system.h"

namespace platform {

namespace {

// Greedy match with one point to fall back to: on a mismatch the latest star takes one more
// character of the name and the rest is tried again. For "*.B" and "A.BB" the first ".B" fits but
// leaves a "B" over, and no later start fits, so the answer is false.
bool Matches(std::string_view pattern, std::string_view name) {
  size_t p = 0, n = 0;
  size_t starAt = std::string_view::npos, resumeAt = 0;
  while (n < name.size()) {
    // Tested before the literal case, so a star in the pattern stays a wildcard even where the
    // name itself holds one.
    if (p < pattern.size() && pattern[p] == '*') {
      starAt = p++;
      resumeAt = n;
    } else if (p < pattern.size() &&
               (pattern[p] == '?' || FoldCase(pattern[p]) == FoldCase(name[n]))) {
      ++p;
      ++n;
    } else if (starAt != std::string_view::npos) {
      p = starAt + 1;
      n = ++resumeAt;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

uint64_t SizeOf(const struct stat& info) {
  return S_ISDIR(info.st_mode) ? 0 : static_cast<uint64_t>(info.st_size);
}

}  // namespace

bool WildcardMatch(std::string_view pattern, std::string_view name) {
  if (Matches(pattern, name)) return true;
  // "NAME.*" also finds NAME, as "*.*" finds every file.
  return pattern.ends_with(".*") && name.find('.') == std::string_view::npos &&
         Matches(pattern.substr(0, pattern.size() - 2), name);
}

bool FindFirst(std::string_view path, uint64_t& size) {
  std::string host = HostPath(path);
  size_t slash = host.rfind('/');
  std::string last = slash == std::string::npos ? host : host.substr(slash + 1);
  struct stat info;
  if (last.find_first_of("*?") == std::string::npos) {
    if (host.empty() || stat(host.c_str(), &info) != 0) return false;
    size = SizeOf(info);
    return true;
  }

  // Keeps the trailing slash, so an entry's name can be appended directly for stat.
  std::string directory = slash == std::string::npos ? "" : host.substr(0, slash + 1);
  DIR* dir = opendir(directory.empty() ? "." : directory.c_str());
  if (dir == nullptr) return false;
  std::string first;
  bool found = false;
  while (dirent* entry = readdir(dir)) {
    std::string_view name = entry->d_name;
    if (name == "." || name == "..") continue;
    if (!WildcardMatch(last, name)) continue;
    // Compared before stat, so a name that cannot win costs no call.
    if (found && name >= first) continue;
    // An entry stat cannot follow, such as a dangling link, is passed over and leaves the earlier
    // choice standing.
    if (stat((directory + entry->d_name).c_str(), &info) != 0) continue;
    first = name;
    size = SizeOf(info);
    found = true;
  }
  closedir(dir);
  return found;
}

}  // namespace platform
