// Preloaded into a program under test (RunOptions::preload): makes a named
// file vanish just before the program opens it, as if another process had
// deleted it between the program's check and its open. The environment
// says which file (QUORIN_FAULT_VANISH, the last path component) and at
// which of its opens (QUORIN_FAULT_VANISH_AT, from 1).
//
// Or makes a named file grow while the program reads it, as the host
// appends to its logs: at the first read of the file named by
// QUORIN_FAULT_GROW (by read or pread, on any thread), the text of
// QUORIN_FAULT_GROW_TEXT is appended to it, once. Or makes every read of
// the file named by QUORIN_FAULT_SLOW wait QUORIN_FAULT_SLOW_MS first, so a
// test can act while a scan of it runs.
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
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

template <typename F>
F Next(const char* symbol) {
  return reinterpret_cast<F>(dlsym(RTLD_NEXT, symbol));
}

// True when fd is open on a file whose last path component is name; the
// path in path.
bool OpenOn(int fd, const char* name, char (&path)[4096]) {
  char link[64];
  snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
  ssize_t n = readlink(link, path, sizeof path - 1);
  if (n <= 0) return false;
  path[n] = 0;
  return strcmp(LastComponent(path), name) == 0;
}

bool grown = false;  // set once, atomically

void BeforeRead(int fd) {
  int saved = errno;
  char path[4096];
  const char* slow = getenv("QUORIN_FAULT_SLOW");
  if (slow && *slow && OpenOn(fd, slow, path)) {
    const char* ms = getenv("QUORIN_FAULT_SLOW_MS");
    usleep(static_cast<useconds_t>((ms ? atoi(ms) : 10) * 1000));
  }
  errno = saved;
  if (__atomic_load_n(&grown, __ATOMIC_ACQUIRE)) return;
  const char* name = getenv("QUORIN_FAULT_GROW");
  if (!name || !*name || !OpenOn(fd, name, path)) {
    errno = saved;
    return;
  }
  if (__atomic_exchange_n(&grown, true, __ATOMIC_ACQ_REL)) return;
  const char* text = getenv("QUORIN_FAULT_GROW_TEXT");
  static auto realOpen = Next<int (*)(const char*, int, ...)>("open");
  int out = realOpen(path, O_WRONLY | O_APPEND);
  if (out >= 0) {
    if (text && write(out, text, strlen(text)) < 0) {
      // The test sees the growth missing.
    }
    close(out);
  }
  errno = saved;
}

}  // namespace

extern "C" {

int open(const char* path, int flags, ...) {
  va_list args;
  va_start(args, flags);
  mode_t mode = (flags & (O_CREAT | O_TMPFILE)) ? va_arg(args, mode_t) : 0;
  va_end(args);
  MaybeVanish(path);
  static auto real = Next<int (*)(const char*, int, ...)>("open");
  return real(path, flags, mode);
}

int open64(const char* path, int flags, ...) {
  va_list args;
  va_start(args, flags);
  mode_t mode = (flags & (O_CREAT | O_TMPFILE)) ? va_arg(args, mode_t) : 0;
  va_end(args);
  MaybeVanish(path);
  static auto real = Next<int (*)(const char*, int, ...)>("open64");
  return real(path, flags, mode);
}

int openat(int dir, const char* path, int flags, ...) {
  va_list args;
  va_start(args, flags);
  mode_t mode = (flags & (O_CREAT | O_TMPFILE)) ? va_arg(args, mode_t) : 0;
  va_end(args);
  MaybeVanish(path);
  static auto real = Next<int (*)(int, const char*, int, ...)>("openat");
  return real(dir, path, flags, mode);
}

int openat64(int dir, const char* path, int flags, ...) {
  va_list args;
  va_start(args, flags);
  mode_t mode = (flags & (O_CREAT | O_TMPFILE)) ? va_arg(args, mode_t) : 0;
  va_end(args);
  MaybeVanish(path);
  static auto real = Next<int (*)(int, const char*, int, ...)>("openat64");
  return real(dir, path, flags, mode);
}

FILE* fopen(const char* path, const char* mode) {
  MaybeVanish(path);
  static auto real = Next<FILE* (*)(const char*, const char*)>("fopen");
  return real(path, mode);
}

FILE* fopen64(const char* path, const char* mode) {
  MaybeVanish(path);
  static auto real = Next<FILE* (*)(const char*, const char*)>("fopen64");
  return real(path, mode);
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

ssize_t pread64(int fd, void* buffer, size_t count, off_t offset) {
  BeforeRead(fd);
  static auto real = Next<ssize_t (*)(int, void*, size_t, off_t)>("pread64");
  return real(fd, buffer, count, offset);
}

}  // extern "C"
