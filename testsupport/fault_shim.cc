// Preloaded into a program under test (RunOptions::preload), driven by the
// environment:
// - QUORIN_FAULT_VANISH=<name>, QUORIN_FAULT_VANISH_AT=<n> (from 1): the file
//   of that name (the last path component) vanishes just before the program
//   opens it for the n-th time, as if another process had deleted it between
//   the program's check and its open.
// - QUORIN_FAULT_DENY=<name>: every open of the file of that name (the last
//   path component) fails with EACCES, as for a file the program's user may
//   not read (root may read any).
// - QUORIN_FAULT_LEASE=<errno>: every lease the program asks for
//   (F_SETLEASE) fails with that error number.
// - QUORIN_FAULT_COPY=<errno>: copy_file_range fails with that error number,
//   as where the kernel cannot copy between the two files.
// - QUORIN_FAULT_FSTYPE=<hex>: statfs and fstatfs report that file system
//   type (0x6969 is NFS).
// - QUORIN_FAULT_HOLD=<call>:<name>[:<n>], QUORIN_FAULT_HOLD_DIR=<dir>: the
//   n-th call (default 1) of that kind on the named file is held before it
//   runs: the shim creates <dir>/held and goes on once <dir>/go exists (or
//   after a minute). Calls: rename (rename, renameat, renameat2; either name),
//   copy (copy_file_range; the target's name), write, close (the name of the
//   descriptor's file). A test so lets another process act at that moment.
// - QUORIN_FAULT_EXCHANGE=<errno>: renameat2 with RENAME_EXCHANGE fails with
//   it, as on a file system that cannot exchange names.
// - QUORIN_FAULT_GROW=<name>, QUORIN_FAULT_GROW_TEXT=<text>: at the first read
//   of the named file (read or pread, on any thread) the text is appended to
//   it, once, as the host appends to its logs while a program reads them.
// - QUORIN_FAULT_SLOW=<name>, QUORIN_FAULT_SLOW_MS=<ms>: every read of the
//   named file waits that long first, so a test can act while a scan of it
//   runs.
// - QUORIN_FAULT_FULL=<name>, QUORIN_FAULT_FULL_AT=<bytes>: the disk is full
//   for the named file once it holds that many bytes: a write that would
//   pass them writes the bytes up to there and the next fails with ENOSPC,
//   as on a disk that fills up in the middle of a write.
// - QUORIN_FAULT_SYNC=<name>: fsync and fdatasync of the named file fail
//   with EIO, as on a disk that cannot write the file's bytes back.
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <time.h>
#include <unistd.h>

namespace {

int opensSeen = 0;

const char* LastComponent(const char* path) {
  const char* last = path;
  for (const char* p = path; *p; ++p) {
    if (*p == '/' || *p == '\\') last = p + 1;
  }
  return last;
}

void MaybeVanish(const char* path) {
  const char* name = getenv("QUORIN_FAULT_VANISH");
  if (!name || !*name || !path || strcmp(LastComponent(path), name) != 0) return;
  const char* at = getenv("QUORIN_FAULT_VANISH_AT");
  int wanted = at && *at ? atoi(at) : 1;
  if (++opensSeen != wanted) return;
  if (unlink(path) != 0) rmdir(path);
}

bool Denied(const char* path) {
  const char* name = getenv("QUORIN_FAULT_DENY");
  if (!name || !*name || !path || strcmp(LastComponent(path), name) != 0) return false;
  errno = EACCES;
  return true;
}

template <typename F>
F Next(const char* symbol) {
  return reinterpret_cast<F>(dlsym(RTLD_NEXT, symbol));
}

// --- holds ---

enum HoldCall { kNoHold, kHoldRename, kHoldCopy, kHoldWrite, kHoldClose };

struct Hold {
  HoldCall call = kNoHold;
  char name[256] = {};
  int wanted = 1;
  int seen = 0;
  bool done = false;
};

Hold& TheHold() {
  static Hold hold = [] {
    Hold h;
    const char* setting = getenv("QUORIN_FAULT_HOLD");
    if (!setting || !*setting) return h;
    const char* colon = strchr(setting, ':');
    if (!colon) return h;
    size_t callLength = static_cast<size_t>(colon - setting);
    const struct {
      const char* word;
      HoldCall call;
    } calls[] = {
        {"rename", kHoldRename}, {"copy", kHoldCopy}, {"write", kHoldWrite}, {"close", kHoldClose}};
    for (const auto& c : calls) {
      if (strlen(c.word) == callLength && strncmp(setting, c.word, callLength) == 0)
        h.call = c.call;
    }
    snprintf(h.name, sizeof h.name, "%s", colon + 1);
    if (char* count = strchr(h.name, ':')) {
      *count = 0;
      h.wanted = atoi(count + 1);
    }
    return h;
  }();
  return hold;
}

bool HoldWanted(HoldCall call) {
  const Hold& hold = TheHold();
  return hold.call == call && !hold.done;
}

// The name of a descriptor's file, from /proc/self/fd.
bool NameOfFd(int fd, char* path, size_t size) {
  char link[64];
  snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
  ssize_t got = readlink(link, path, size - 1);
  if (got < 0) return false;
  path[got] = 0;
  return true;
}

// Holds the call when it is the wanted one on the named file: tells the test
// (<dir>/held) and waits for its go (<dir>/go).
void MaybeHold(HoldCall call, const char* path) {
  Hold& hold = TheHold();
  if (hold.call != call || hold.done || !path || strcmp(LastComponent(path), hold.name) != 0) {
    return;
  }
  if (++hold.seen != hold.wanted) return;
  hold.done = true;
  const char* dir = getenv("QUORIN_FAULT_HOLD_DIR");
  if (!dir) return;
  char held[PATH_MAX], go[PATH_MAX];
  snprintf(held, sizeof held, "%s/held", dir);
  snprintf(go, sizeof go, "%s/go", dir);
  static auto realOpen = Next<int (*)(const char*, int, ...)>("open");
  static auto realClose = Next<int (*)(int)>("close");
  int fd = realOpen(held, O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
  if (fd >= 0) realClose(fd);
  const struct timespec millisecond = {0, 1000000};
  for (int waited = 0; waited < 60000 && access(go, F_OK) != 0; ++waited) {
    nanosleep(&millisecond, nullptr);
  }
}

void MaybeHoldFd(HoldCall call, int fd) {
  if (!HoldWanted(call)) return;
  char path[PATH_MAX];
  if (NameOfFd(fd, path, sizeof path)) MaybeHold(call, path);
}

// --- reads: growth and slowness ---

bool grown = false;  // set once, atomically

void BeforeRead(int fd) {
  int saved = errno;
  char path[PATH_MAX];
  const char* slow = getenv("QUORIN_FAULT_SLOW");
  if (slow && *slow && NameOfFd(fd, path, sizeof path) && strcmp(LastComponent(path), slow) == 0) {
    const char* ms = getenv("QUORIN_FAULT_SLOW_MS");
    usleep(static_cast<useconds_t>((ms ? atoi(ms) : 10) * 1000));
  }
  const char* name = getenv("QUORIN_FAULT_GROW");
  if (__atomic_load_n(&grown, __ATOMIC_ACQUIRE) || !name || !*name ||
      !NameOfFd(fd, path, sizeof path) || strcmp(LastComponent(path), name) != 0 ||
      __atomic_exchange_n(&grown, true, __ATOMIC_ACQ_REL)) {
    errno = saved;
    return;
  }
  const char* text = getenv("QUORIN_FAULT_GROW_TEXT");
  static auto realOpen = Next<int (*)(const char*, int, ...)>("open");
  static auto realWrite = Next<ssize_t (*)(int, const void*, size_t)>("write");
  static auto realClose = Next<int (*)(int)>("close");
  int out = realOpen(path, O_WRONLY | O_APPEND | O_CLOEXEC);
  if (out >= 0) {
    if (text && realWrite(out, text, strlen(text)) < 0) {
      // The test finds the growth missing.
    }
    realClose(out);
  }
  errno = saved;
}

// --- a disk that fills up ---

// True when a write of size bytes to fd finds the disk full; cuts size to
// the room left otherwise.
bool FullAt(int fd, size_t& size) {
  const char* name = getenv("QUORIN_FAULT_FULL");
  const char* at = getenv("QUORIN_FAULT_FULL_AT");
  char path[PATH_MAX];
  if (!name || !*name || !at || !NameOfFd(fd, path, sizeof path) ||
      strcmp(LastComponent(path), name) != 0) {
    return false;
  }
  struct stat status;
  if (fstat(fd, &status) != 0) return false;
  long long room = atoll(at) - static_cast<long long>(status.st_size);
  if (room <= 0) return size > 0;
  if (static_cast<long long>(size) > room) size = static_cast<size_t>(room);
  return false;
}

// --- leases and file system types ---

int LeaseError() {
  const char* value = getenv("QUORIN_FAULT_LEASE");
  return value && *value ? atoi(value) : 0;
}

void MaybeFakeType(int result, struct statfs* info) {
  const char* type = getenv("QUORIN_FAULT_FSTYPE");
  if (result == 0 && info && type && *type) info->f_type = strtol(type, nullptr, 16);
}

int Fcntl(const char* symbol, int fd, int command, va_list args) {
  // Every command this program gives takes an int or a pointer; a long
  // (the width of both) carries either.
  long argument = va_arg(args, long);
  if (command == F_SETLEASE && argument != F_UNLCK && LeaseError() != 0) {
    errno = LeaseError();
    return -1;
  }
  auto real = Next<int (*)(int, int, ...)>(symbol);
  return real(fd, command, argument);
}

}  // namespace

extern "C" {

int open(const char* path, int flags, ...) {
  va_list args;
  va_start(args, flags);
  mode_t mode = (flags & (O_CREAT | O_TMPFILE)) ? va_arg(args, mode_t) : 0;
  va_end(args);
  MaybeVanish(path);
  if (Denied(path)) return -1;
  static auto real = Next<int (*)(const char*, int, ...)>("open");
  return real(path, flags, mode);
}

int open64(const char* path, int flags, ...) {
  va_list args;
  va_start(args, flags);
  mode_t mode = (flags & (O_CREAT | O_TMPFILE)) ? va_arg(args, mode_t) : 0;
  va_end(args);
  MaybeVanish(path);
  if (Denied(path)) return -1;
  static auto real = Next<int (*)(const char*, int, ...)>("open64");
  return real(path, flags, mode);
}

int openat(int dir, const char* path, int flags, ...) {
  va_list args;
  va_start(args, flags);
  mode_t mode = (flags & (O_CREAT | O_TMPFILE)) ? va_arg(args, mode_t) : 0;
  va_end(args);
  MaybeVanish(path);
  if (Denied(path)) return -1;
  static auto real = Next<int (*)(int, const char*, int, ...)>("openat");
  return real(dir, path, flags, mode);
}

int openat64(int dir, const char* path, int flags, ...) {
  va_list args;
  va_start(args, flags);
  mode_t mode = (flags & (O_CREAT | O_TMPFILE)) ? va_arg(args, mode_t) : 0;
  va_end(args);
  MaybeVanish(path);
  if (Denied(path)) return -1;
  static auto real = Next<int (*)(int, const char*, int, ...)>("openat64");
  return real(dir, path, flags, mode);
}

FILE* fopen(const char* path, const char* mode) {
  MaybeVanish(path);
  if (Denied(path)) return nullptr;
  static auto real = Next<FILE* (*)(const char*, const char*)>("fopen");
  return real(path, mode);
}

FILE* fopen64(const char* path, const char* mode) {
  MaybeVanish(path);
  if (Denied(path)) return nullptr;
  static auto real = Next<FILE* (*)(const char*, const char*)>("fopen64");
  return real(path, mode);
}

int rename(const char* from, const char* to) {
  MaybeHold(kHoldRename, from);
  MaybeHold(kHoldRename, to);
  static auto real = Next<int (*)(const char*, const char*)>("rename");
  return real(from, to);
}

int renameat(int fromDir, const char* from, int toDir, const char* to) {
  MaybeHold(kHoldRename, from);
  MaybeHold(kHoldRename, to);
  static auto real = Next<int (*)(int, const char*, int, const char*)>("renameat");
  return real(fromDir, from, toDir, to);
}

int renameat2(int fromDir, const char* from, int toDir, const char* to, unsigned flags) {
  MaybeHold(kHoldRename, from);
  MaybeHold(kHoldRename, to);
  const char* exchange = getenv("QUORIN_FAULT_EXCHANGE");
  if ((flags & RENAME_EXCHANGE) != 0 && exchange && *exchange) {
    errno = atoi(exchange);
    return -1;
  }
  static auto real = Next<int (*)(int, const char*, int, const char*, unsigned)>("renameat2");
  return real(fromDir, from, toDir, to, flags);
}

ssize_t copy_file_range(int in, off64_t* inOffset, int out, off64_t* outOffset, size_t length,
                        unsigned flags) {
  MaybeHoldFd(kHoldCopy, out);
  const char* fail = getenv("QUORIN_FAULT_COPY");
  if (fail && *fail) {
    errno = atoi(fail);
    return -1;
  }
  static auto real =
      Next<ssize_t (*)(int, off64_t*, int, off64_t*, size_t, unsigned)>("copy_file_range");
  return real(in, inOffset, out, outOffset, length, flags);
}

ssize_t write(int fd, const void* data, size_t size) {
  MaybeHoldFd(kHoldWrite, fd);
  static auto real = Next<ssize_t (*)(int, const void*, size_t)>("write");
  if (FullAt(fd, size)) {
    errno = ENOSPC;
    return -1;
  }
  return real(fd, data, size);
}

namespace {

bool SyncFails(int fd) {
  const char* name = getenv("QUORIN_FAULT_SYNC");
  char path[PATH_MAX];
  if (!name || !*name || !NameOfFd(fd, path, sizeof path) ||
      strcmp(LastComponent(path), name) != 0) {
    return false;
  }
  errno = EIO;
  return true;
}

}  // namespace

int fsync(int fd) {
  static auto real = Next<int (*)(int)>("fsync");
  return SyncFails(fd) ? -1 : real(fd);
}

int fdatasync(int fd) {
  static auto real = Next<int (*)(int)>("fdatasync");
  return SyncFails(fd) ? -1 : real(fd);
}

int close(int fd) {
  MaybeHoldFd(kHoldClose, fd);
  static auto real = Next<int (*)(int)>("close");
  return real(fd);
}

ssize_t read(int fd, void* buffer, size_t count) {
  BeforeRead(fd);
  static auto real = Next<ssize_t (*)(int, void*, size_t)>("read");
  return real(fd, buffer, count);
}

ssize_t pread(int fd, void* buffer, size_t count, off_t offset) {
  BeforeRead(fd);
  static auto real = Next<ssize_t (*)(int, void*, size_t, off_t)>("pread");
  return real(fd, buffer, count, offset);
}

ssize_t pread64(int fd, void* buffer, size_t count, off64_t offset) {
  BeforeRead(fd);
  static auto real = Next<ssize_t (*)(int, void*, size_t, off64_t)>("pread64");
  return real(fd, buffer, count, offset);
}

int fcntl(int fd, int command, ...) {
  va_list args;
  va_start(args, command);
  int result = Fcntl("fcntl", fd, command, args);
  va_end(args);
  return result;
}

int fcntl64(int fd, int command, ...) {
  va_list args;
  va_start(args, command);
  int result = Fcntl("fcntl64", fd, command, args);
  va_end(args);
  return result;
}

int statfs(const char* path, struct statfs* info) {
  static auto real = Next<int (*)(const char*, struct statfs*)>("statfs");
  int result = real(path, info);
  MaybeFakeType(result, info);
  return result;
}

int fstatfs(int fd, struct statfs* info) {
  static auto real = Next<int (*)(int, struct statfs*)>("fstatfs");
  int result = real(fd, info);
  MaybeFakeType(result, info);
  return result;
}

}  // extern "C"
