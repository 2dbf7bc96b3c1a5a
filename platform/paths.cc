// Paths as the host writes them: "\" is a separator, and a name that does not
// exist in its exact spelling falls back to the one entry of its directory
// that differs only in letter case.
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "system.h"

namespace platform {

namespace {

bool Exists(const std::string& path) {
  struct stat info;
  return lstat(path.c_str(), &info) == 0;
}

// The one entry of directory whose name equals name ignoring letter case;
// "" when there is none or more than one.
std::string UniqueCaseMatch(const std::string& directory, const std::string& name) {
  DIR* dir = opendir(directory.empty() ? "." : directory.c_str());
  if (dir == nullptr) return "";
  std::string found;
  int matches = 0;
  while (dirent* entry = readdir(dir)) {
    if (NamesEqualIgnoringCase(entry->d_name, name)) {
      found = entry->d_name;
      if (++matches > 1) break;
    }
  }
  closedir(dir);
  return matches == 1 ? found : "";
}

// The host's "\" as the separator "/".
std::string WithSlashes(std::string_view path) {
  std::string result(path);
  for (char& c : result) {
    if (c == '\\') c = '/';
  }
  return result;
}

}  // namespace

bool NamesEqualIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (FoldCase(a[i]) != FoldCase(b[i])) return false;
  }
  return true;
}

std::string HostPath(std::string_view path) {
  std::string given = WithSlashes(path);
  if (given.empty() || Exists(given)) return given;

  // Walk the components; once one cannot be found, the rest keep their spelling.
  std::string result;
  bool resolving = true;
  size_t start = 0;
  if (given[0] == '/') {
    result = "/";
    start = 1;
  }
  while (start <= given.size()) {
    size_t end = given.find('/', start);
    if (end == std::string::npos) end = given.size();
    std::string component = given.substr(start, end - start);
    if (resolving && !component.empty() && component != "." && component != ".." &&
        !Exists(result + component)) {
      std::string match = UniqueCaseMatch(result, component);
      if (match.empty()) {
        resolving = false;
      } else {
        component = match;
      }
    }
    result += component;
    if (end < given.size()) result += '/';
    start = end + 1;
  }
  return result;
}

std::string FullPath(std::string_view path) {
  std::filesystem::path full(WithSlashes(path));
  if (full.is_relative()) {
    std::error_code error;
    std::filesystem::path current = std::filesystem::current_path(error);
    if (!error) full = current / full;
  }
  // "." and ".." go first, so a missing directory before a ".." does no harm.
  return HostPath(full.lexically_normal().string());
}

}  // namespace platform
