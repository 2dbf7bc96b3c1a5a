// Looking up an outside program: the current directory first, then PATH.
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "system.h"

namespace platform {

namespace {

bool IsProgram(const std::string& path) {
  struct stat info;
  return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && access(path.c_str(), X_OK) == 0;
}

}  // namespace

std::string FindProgram(std::string_view name) {
  if (name.empty()) return "";
  std::string candidate = HostPath(name);
  // A name with a directory part is only looked for where it says.
  if (candidate.find('/') != std::string::npos) return IsProgram(candidate) ? candidate : "";
  if (IsProgram(candidate)) return candidate;

  std::string path = GetEnv("PATH");
  size_t start = 0;
  while (start <= path.size()) {
    size_t end = path.find(':', start);
    if (end == std::string::npos) end = path.size();
    std::string directory = path.substr(start, end - start);
    start = end + 1;
    // An empty entry is the current directory, already searched.
    if (directory.empty()) continue;
    if (directory.back() != '/') directory += '/';
    candidate = HostPath(directory + std::string(name));
    if (IsProgram(candidate)) return candidate;
  }
  return "";
}

}  // namespace platform
