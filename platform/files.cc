// Free space, renames and deletes.
#include <fcntl.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>

#include "system.h"

namespace platform {

uint64_t FreeSpace() {
  struct statvfs info;
  if (statvfs(".", &info) != 0) return 0;
  return static_cast<uint64_t>(info.f_bavail) * static_cast<uint64_t>(info.f_frsize);
}

int RenameFile(std::string_view from, std::string_view to) {
  return std::rename(HostPath(from).c_str(), HostPath(to).c_str()) == 0 ? 0 : errno;
}

int RenameFileNoReplace(std::string_view from, std::string_view to) {
  std::string source = HostPath(from), target = HostPath(to);
  if (renameat2(AT_FDCWD, source.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0) {
    return 0;
  }
  if (errno != EINVAL && errno != ENOSYS) return errno;
  // A file system without the flag: the check and the rename are two steps.
  if (access(target.c_str(), F_OK) == 0) return EEXIST;
  return std::rename(source.c_str(), target.c_str()) == 0 ? 0 : errno;
}

int DeleteFile(std::string_view path) {
  return unlink(HostPath(path).c_str()) == 0 ? 0 : errno;
}

}  // namespace platform
