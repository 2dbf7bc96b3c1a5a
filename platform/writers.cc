// Who else has a file open for writing: read leases, their signal and the
// file systems whose leases are trusted.
#include "writers.h"

#include <fcntl.h>
#include <linux/magic.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <string>

#include "system.h"

namespace platform {

namespace {

// Local file systems, where the kernel itself keeps the open counts that a
// lease is judged by. A network or stacked file system (NFS, CIFS, FUSE,
// overlay) may refuse or grant a lease for reasons of its own.
bool TrustedFileSystem(long type) {
  constexpr long kJfsMagic = 0x3153464a;
  constexpr long kBcachefsMagic = 0xca451a4e;
  switch (type) {
    case EXT4_SUPER_MAGIC:  // ext2, ext3 and ext4 share it
    case XFS_SUPER_MAGIC:
    case BTRFS_SUPER_MAGIC:
    case TMPFS_MAGIC:
    case F2FS_SUPER_MAGIC:
    case REISERFS_SUPER_MAGIC:
    case kJfsMagic:
    case kBcachefsMagic:
      return true;
    default:
      return false;
  }
}

// One flag per lease held. The handler runs in any thread that does not block
// the signal, so the table is plain lock-free atomics: a slot holds its
// descriptor plus 1 (0 when free) and whether the lease has broken.
constexpr int kSlots = 16;
std::atomic<int> slotFd[kSlots];
std::atomic<int> slotBroken[kSlots];

void OnLeaseBreak(int, siginfo_t* info, void*) {
  for (int i = 0; i < kSlots; ++i) {
    if (slotFd[i].load() == info->si_fd + 1) slotBroken[i].store(1);
  }
}

// Installed once, before the first lease: the signal's default action would
// end the program without its stop cleanup. SA_RESTART keeps the reads and
// writes of the program going through a break.
bool HandlerInstalled() {
  static const bool installed = [] {
    struct sigaction action {};
    action.sa_sigaction = OnLeaseBreak;
    action.sa_flags = SA_SIGINFO | SA_RESTART;
    sigemptyset(&action.sa_mask);
    return sigaction(LeaseSignal(), &action, nullptr) == 0;
  }();
  return installed;
}

int ClaimSlot(int fd) {
  for (int i = 0; i < kSlots; ++i) {
    int free = 0;
    if (slotFd[i].compare_exchange_strong(free, fd + 1)) {
      slotBroken[i].store(0);
      return i;
    }
  }
  return -1;
}

void FreeSlot(int slot) {
  slotFd[slot].store(0);
  slotBroken[slot].store(0);
}

}  // namespace

int LeaseSignal() {
  return SIGRTMIN + 3;
}

Writers TakeReadLease(ReadLease& lease, int fd) {
  lease.fd = fd;
  lease.slot = -1;
  struct statfs info;
  if (fstatfs(fd, &info) != 0 || !TrustedFileSystem(static_cast<long>(info.f_type))) {
    return Writers::Unknown;
  }
  if (!HandlerInstalled()) return Writers::Unknown;
  int slot = ClaimSlot(fd);
  if (slot < 0) return Writers::Unknown;
  // The signal is chosen before the lease exists, so no break can ever come
  // as SIGIO, whose default action ends the program.
  if (fcntl(fd, F_SETSIG, LeaseSignal()) != 0) {
    FreeSlot(slot);
    return Writers::Unknown;
  }
  if (fcntl(fd, F_SETLEASE, F_RDLCK) == 0) {
    lease.slot = slot;
    return Writers::None;
  }
  int error = errno;
  FreeSlot(slot);
  // EACCES: another user's file without CAP_LEASE; EINVAL: not a regular
  // file, or leases are switched off. Only EAGAIN says "a writer".
  return error == EAGAIN ? Writers::Some : Writers::Unknown;
}

bool WriterCame(const ReadLease& lease) {
  return lease.slot >= 0 && slotBroken[lease.slot].load() != 0;
}

bool LeaseIntact(const ReadLease& lease) {
  return lease.slot >= 0 && slotBroken[lease.slot].load() == 0 &&
         fcntl(lease.fd, F_GETLEASE) == F_RDLCK;
}

void ReleaseReadLease(ReadLease& lease) {
  if (lease.slot < 0) return;
  fcntl(lease.fd, F_SETLEASE, F_UNLCK);
  FreeSlot(lease.slot);
  lease.slot = -1;
}

int OpenWithoutWaiting(std::string_view path) {
  int fd = open(HostPath(path).c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return -1;
  // Reads of a regular file never wait anyway; the flag only served the open.
  int flags = fcntl(fd, F_GETFL);
  if (flags >= 0) fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  return fd;
}

Writers WritersOf(std::string_view path) {
  int fd = OpenWithoutWaiting(path);
  if (fd < 0) {
    if (errno == ENOENT) return Writers::None;
    // Another program holds a write lease: it has the file for its writing.
    if (errno == EWOULDBLOCK) return Writers::Some;
    return Writers::Unknown;
  }
  ReadLease lease;
  Writers answer = TakeReadLease(lease, fd);
  ReleaseReadLease(lease);
  close(fd);
  return answer;
}

}  // namespace platform
