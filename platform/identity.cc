// Owner and permissions of a file that is replaced by a new one, so that a
// run as root leaves files the host can still write.
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "system.h"

namespace platform {

FileIdentity IdentityOf(std::string_view path) {
  FileIdentity identity{};
  struct stat info;
  if (stat(HostPath(path).c_str(), &info) != 0) return identity;
  identity.valid = true;
  identity.owner = info.st_uid;
  identity.group = info.st_gid;
  identity.mode = info.st_mode & 07777;
  identity.device = info.st_dev;
  identity.inode = info.st_ino;
  return identity;
}

void ApplyOwnerAndMode(std::string_view path, const FileIdentity& identity) {
  if (!identity.valid) return;
  std::string host = HostPath(path);
  struct stat info;
  if (stat(host.c_str(), &info) != 0) return;
  // Owner first: a change of owner may clear the set-id bits that chmod restores.
  // Without the right to give the file away, the group may still be ours to set.
  if ((info.st_uid != identity.owner || info.st_gid != identity.group) &&
      chown(host.c_str(), identity.owner, identity.group) != 0 &&
      chown(host.c_str(), static_cast<uid_t>(-1), identity.group) != 0) {
    // Neither may be set: the file keeps the owner it was created with.
  }
  if (chmod(host.c_str(), identity.mode) != 0) {
    // Not our file: it keeps the mode it was created with.
  }
}

bool SameFile(std::string_view a, std::string_view b) {
  struct stat first, second;
  return stat(HostPath(a).c_str(), &first) == 0 && stat(HostPath(b).c_str(), &second) == 0 &&
         first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

}  // namespace platform
