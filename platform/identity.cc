// Owner and permissions of the files a run creates or replaces, so that a
// run as root leaves files the host's own user can still write.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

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

void ApplyOwnerAndModeTo(int fd, const FileIdentity& identity) {
  if (!identity.valid) return;
  struct stat info;
  if (fstat(fd, &info) != 0) return;
  if ((info.st_uid != identity.owner || info.st_gid != identity.group) &&
      fchown(fd, identity.owner, identity.group) != 0 &&
      fchown(fd, static_cast<uid_t>(-1), identity.group) != 0) {
    // Neither may be set: the file keeps the owner it was created with.
  }
  if (fchmod(fd, identity.mode) != 0) {
    // Not our file: it keeps the mode it was created with.
  }
}

namespace {

// A new file whose owner is not its directory's (root's, in the host's
// directory) is given the directory's owner and group; where the process
// may not give files away nothing changes.
void GiveToDirectoryOwner(int directory, int fd) {
  struct stat holder, file;
  if (fstat(directory, &holder) != 0 || fstat(fd, &file) != 0) return;
  if (file.st_uid == holder.st_uid) return;
  if (fchown(fd, holder.st_uid, holder.st_gid) != 0) {
    // Not ours to give away: the file stays the process's.
  }
}

}  // namespace

std::string HostDirectoryOf(const std::string& hostPath) {
  size_t slash = hostPath.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : hostPath.substr(0, slash);
}

int OpenCreatingHostFile(const std::string& hostPath, int flags, mode_t mode) {
  const bool exclusive = (flags & O_EXCL) != 0;
  flags &= ~(O_CREAT | O_EXCL);
  size_t slash = hostPath.rfind('/');
  std::string directory = HostDirectoryOf(hostPath);
  std::string name = slash == std::string::npos ? hostPath : hostPath.substr(slash + 1);
  // The directory is held open, so the owner looked up is the one of the
  // directory the file was created in, whatever its path names meanwhile.
  int holder = name.empty() ? -1 : open(directory.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  if (holder < 0) return open(hostPath.c_str(), flags | O_CREAT, mode);
  int fd = openat(holder, name.c_str(), flags | O_CREAT | O_EXCL, mode);
  if (fd >= 0) {
    GiveToDirectoryOwner(holder, fd);
  } else if (errno == EEXIST && !exclusive) {
    // There already (or a link, whose target is opened as before): it keeps
    // its owner, and a file a link made is never given away.
    fd = openat(holder, name.c_str(), flags | O_CREAT, mode);
  }
  int error = errno;
  close(holder);
  errno = error;
  return fd;
}

bool SameFile(std::string_view a, std::string_view b) {
  struct stat first, second;
  return stat(HostPath(a).c_str(), &first) == 0 && stat(HostPath(b).c_str(), &second) == 0 &&
         first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

}  // namespace platform
