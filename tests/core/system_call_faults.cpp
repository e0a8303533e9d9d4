#include "tests/core/system_call_faults.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>

#include <cerrno>
#include <cstdarg>

namespace {

int g_failAt = 0, g_counted = 0, g_error = 0;
bool g_interruptibleOnly = false, g_noUnnamedFiles = false;
int g_umaskCalls = 0;

// Counts one call; true when it is the one to fail, with errno set.
bool Fails(bool interruptible) noexcept {
  if (g_interruptibleOnly && !interruptible) return false;
  ++g_counted;
  if (g_failAt == 0 || g_counted != g_failAt) return false;
  errno = g_error;
  return true;
}

}  // namespace

namespace faults {

void FailNth(int nth, int error, bool interruptibleOnly) {
  g_failAt = nth;
  g_error = error;
  g_interruptibleOnly = interruptibleOnly;
  g_counted = 0;
}
int Counted() { return g_counted; }
void Stop() {
  g_failAt = 0;
  g_interruptibleOnly = false;
  g_counted = 0;
}
void NoUnnamedFiles(bool on) { g_noUnnamedFiles = on; }
int UmaskCalls() {
  const int calls = g_umaskCalls;
  g_umaskCalls = 0;
  return calls;
}

}  // namespace faults

// The wrapped calls: "interruptible" are those that may wait, and so be
// interrupted by a signal, on some file system.
#define WRAP(interruptible, result, name, params, args)   \
  extern "C" result __real_##name params;                 \
  extern "C" result __wrap_##name params {                \
    if (Fails(interruptible)) return -1;                  \
    return __real_##name args;                            \
  }

// What open and openat share: the mode follows the flags only where a file
// may be made, and a call fails where the test has no unnamed files or
// picked it to fail.
namespace {
bool TakesMode(int flags) { return (flags & O_CREAT) != 0 || (flags & O_TMPFILE) == O_TMPFILE; }
bool OpenFails(int flags) {
  if ((flags & O_TMPFILE) == O_TMPFILE && g_noUnnamedFiles) {
    errno = EOPNOTSUPP;
    return true;
  }
  return Fails(true);
}
}  // namespace

extern "C" int __real_open(const char* path, int flags, ...);
extern "C" int __wrap_open(const char* path, int flags, ...) {
  va_list list;
  va_start(list, flags);
  const mode_t mode = TakesMode(flags) ? va_arg(list, mode_t) : 0;
  va_end(list);
  return OpenFails(flags) ? -1 : __real_open(path, flags, mode);
}

extern "C" int __real_openat(int dir, const char* path, int flags, ...);
extern "C" int __wrap_openat(int dir, const char* path, int flags, ...) {
  va_list list;
  va_start(list, flags);
  const mode_t mode = TakesMode(flags) ? va_arg(list, mode_t) : 0;
  va_end(list);
  return OpenFails(flags) ? -1 : __real_openat(dir, path, flags, mode);
}

// Linux releases the descriptor even when close reports an error.
extern "C" int __real_close(int fd);
extern "C" int __wrap_close(int fd) {
  const int result = __real_close(fd);
  if (Fails(true)) return -1;
  return result;
}

extern "C" mode_t __real_umask(mode_t mask);
extern "C" mode_t __wrap_umask(mode_t mask) {
  ++g_umaskCalls;
  return __real_umask(mask);
}

WRAP(true, ssize_t, pread, (int fd, void* into, size_t size, off_t at), (fd, into, size, at))
WRAP(true, ssize_t, write, (int fd, const void* from, size_t size), (fd, from, size))
WRAP(true, ssize_t, pwrite, (int fd, const void* from, size_t size, off_t at), (fd, from, size, at))
WRAP(true, int, fsync, (int fd), (fd))
WRAP(true, int, ftruncate, (int fd, off_t size), (fd, size))
WRAP(true, int, rename, (const char* from, const char* to), (from, to))
WRAP(true, int, renameat, (int fromDir, const char* from, int toDir, const char* to), (fromDir, from, toDir, to))
WRAP(true, int, linkat, (int fromDir, const char* from, int toDir, const char* to, int flags),
     (fromDir, from, toDir, to, flags))
WRAP(true, int, unlinkat, (int dir, const char* path, int flags), (dir, path, flags))
WRAP(true, int, flock, (int fd, int operation), (fd, operation))
WRAP(false, int, fchown, (int fd, uid_t owner, gid_t group), (fd, owner, group))
WRAP(false, int, fchmod, (int fd, mode_t mode), (fd, mode))
WRAP(false, int, fstat, (int fd, struct stat* status), (fd, status))
WRAP(false, int, fstatat, (int dir, const char* path, struct stat* status, int flags), (dir, path, status, flags))
WRAP(false, int, stat, (const char* path, struct stat* status), (path, status))
WRAP(false, int, lstat, (const char* path, struct stat* status), (path, status))
WRAP(false, int, faccessat, (int dir, const char* path, int mode, int flags), (dir, path, mode, flags))
WRAP(false, ssize_t, readlink, (const char* path, char* into, size_t size), (path, into, size))
WRAP(false, ssize_t, listxattr, (const char* path, char* into, size_t size), (path, into, size))
WRAP(false, ssize_t, getxattr, (const char* path, const char* name, void* into, size_t size), (path, name, into, size))
WRAP(false, int, fsetxattr, (int fd, const char* name, const void* from, size_t size, int flags),
     (fd, name, from, size, flags))
WRAP(false, ssize_t, flistxattr, (int fd, char* into, size_t size), (fd, into, size))
WRAP(false, int, fremovexattr, (int fd, const char* name), (fd, name))
