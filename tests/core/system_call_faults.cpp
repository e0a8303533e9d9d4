#include "tests/core/system_call_faults.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/types.h>

#include <cerrno>
#include <csignal>
#include <cstdarg>
#include <cstring>

namespace {

int g_failAt = 0, g_counted = 0, g_error = 0;
bool g_interruptibleOnly = false, g_noUnnamedFiles = false;
int g_umaskCalls = 0, g_temporariesMade = 0;
// The calls picked by name, each to fail once.
struct NamedFault {
  const char* name;
  int error;
};
NamedFault g_namedFaults[4] = {};
long long g_roomOnDisk = -1;
const char* g_signalName = nullptr;
int g_signal = 0;
bool g_refuseFlagChanges = false;
bool g_appendOnlyFolders = false, g_appendOnlyToldByStatx = false, g_filesAreMountPoints = false;

// Counts one call of the function name; true when it is the one to fail,
// with errno set.
bool Fails(bool interruptible, const char* name) noexcept {
  if (g_signalName != nullptr && std::strcmp(name, g_signalName) == 0) {
    g_signalName = nullptr;
    std::raise(g_signal);
  }
  for (NamedFault& fault : g_namedFaults) {
    if (fault.name != nullptr && std::strcmp(name, fault.name) == 0) {
      fault.name = nullptr;
      errno = fault.error;
      return true;
    }
  }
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
  for (NamedFault& fault : g_namedFaults) fault.name = nullptr;
  g_roomOnDisk = -1;
  g_signalName = nullptr;
  g_interruptibleOnly = false;
  g_counted = 0;
}
void NoUnnamedFiles(bool on) { g_noUnnamedFiles = on; }
int UmaskCalls() {
  const int calls = g_umaskCalls;
  g_umaskCalls = 0;
  return calls;
}
void FailNextCallOf(const char* name, int error) {
  for (NamedFault& fault : g_namedFaults) {
    if (fault.name == nullptr) {
      fault = NamedFault{name, error};
      return;
    }
  }
}
void RoomOnDisk(long long bytes) { g_roomOnDisk = bytes; }
void SignalAtNextCallOf(const char* name, int signal) {
  g_signalName = name;
  g_signal = signal;
}
int TemporariesMade() {
  const int made = g_temporariesMade;
  g_temporariesMade = 0;
  return made;
}
void AppendOnlyFolders(bool on, bool toldByStatx) {
  g_appendOnlyFolders = on;
  g_appendOnlyToldByStatx = toldByStatx;
}
void FilesAreMountPoints(bool on) { g_filesAreMountPoints = on; }
void RefuseFlagChanges(bool on) { g_refuseFlagChanges = on; }

}  // namespace faults

// The wrapped calls: "interruptible" are those that may wait, and so be
// interrupted by a signal, on some file system.
#define WRAP(interruptible, result, name, params, args)   \
  extern "C" result __real_##name params;                 \
  extern "C" result __wrap_##name params {                \
    if (Fails(interruptible, #name)) return -1;           \
    return __real_##name args;                            \
  }

// What open and openat share: the mode follows the flags only where a file
// may be made, and a call fails where the test has no unnamed files or
// picked it to fail.
namespace {
// O_TMPFILE holds the bits of O_DIRECTORY as well, so the whole mask must match; testing for any
// common bit would take the opening of a plain folder for an unnamed file.
bool TakesMode(int flags) { return (flags & O_CREAT) != 0 || (flags & O_TMPFILE) == O_TMPFILE; }
bool MakesTemporary(int flags) {
  return (flags & O_TMPFILE) == O_TMPFILE || (flags & (O_CREAT | O_EXCL)) == (O_CREAT | O_EXCL);
}
bool OpenFails(int flags, const char* name) {
  // This refusal comes before Fails, so such a call is not counted.
  if ((flags & O_TMPFILE) == O_TMPFILE && g_noUnnamedFiles) {
    errno = EOPNOTSUPP;
    return true;
  }
  return Fails(true, name);
}
int Opened(int fd, int flags) {
  // Only files really made count, whether unnamed or created with O_EXCL.
  if (fd >= 0 && MakesTemporary(flags)) ++g_temporariesMade;
  return fd;
}
}  // namespace

extern "C" int __real_open(const char* path, int flags, ...);
extern "C" int __wrap_open(const char* path, int flags, ...) {
  va_list list;
  va_start(list, flags);
  // Reading an argument that the caller did not pass is undefined, so the mode is fetched only
  // where the flags call for one.
  const mode_t mode = TakesMode(flags) ? va_arg(list, mode_t) : 0;
  va_end(list);
  return OpenFails(flags, "open") ? -1 : Opened(__real_open(path, flags, mode), flags);
}

extern "C" int __real_openat(int dir, const char* path, int flags, ...);
extern "C" int __wrap_openat(int dir, const char* path, int flags, ...) {
  va_list list;
  va_start(list, flags);
  const mode_t mode = TakesMode(flags) ? va_arg(list, mode_t) : 0;
  va_end(list);
  return OpenFails(flags, "openat") ? -1 : Opened(__real_openat(dir, path, flags, mode), flags);
}

// Linux releases the descriptor even when close reports an error.
extern "C" int __real_close(int fd);
extern "C" int __wrap_close(int fd) {
  // The real close comes first, so an imitated error leaves the descriptor released, just as a
  // real one would.
  const int result = __real_close(fd);
  if (Fails(true, "close")) return -1;
  return result;
}

// What an append-only folder or a file bound from elsewhere refuses: a name
// that goes, or a rename over the mount point.
extern "C" int __real_renameat(int fromDir, const char* from, int toDir, const char* to);
extern "C" int __wrap_renameat(int fromDir, const char* from, int toDir, const char* to) {
  if (Fails(true, "renameat")) return -1;
  if (g_appendOnlyFolders || g_filesAreMountPoints) {
    // If both switches are on, the append-only folder decides the error. Every renameat is refused
    // then, whatever its paths.
    errno = g_appendOnlyFolders ? EPERM : EBUSY;
    return -1;
  }
  return __real_renameat(fromDir, from, toDir, to);
}

extern "C" int __real_unlinkat(int dir, const char* path, int flags);
extern "C" int __wrap_unlinkat(int dir, const char* path, int flags) {
  if (Fails(true, "unlinkat")) return -1;
  if (g_appendOnlyFolders) {
    errno = EPERM;
    return -1;
  }
  return __real_unlinkat(dir, path, flags);
}

// What statx tells of folders and files: the append-only attribute, or
// that the system does not tell it, and the root of a mount.
extern "C" int __real_statx(int dir, const char* path, int flags, unsigned int mask, struct statx* into);
extern "C" int __wrap_statx(int dir, const char* path, int flags, unsigned int mask, struct statx* into) {
  if (Fails(false, "statx")) return -1;
  // The real call has to come first, because what is changed below depends on the type of file it
  // found.
  const int result = __real_statx(dir, path, flags, mask, into);
  if (result != 0) return result;
  constexpr auto kFixed = STATX_ATTR_APPEND | STATX_ATTR_IMMUTABLE;
  if (g_appendOnlyFolders && S_ISDIR(into->stx_mode)) {
    if (g_appendOnlyToldByStatx) {
      into->stx_attributes_mask |= kFixed;
      into->stx_attributes |= STATX_ATTR_APPEND;
    } else {
      // A cleared mask bit means that the file system does not report the attribute, which is
      // different from reporting that it is off. The caller then has to ask through ioctl.
      into->stx_attributes_mask &= ~static_cast<decltype(into->stx_attributes_mask)>(kFixed);
    }
  }
  if (g_filesAreMountPoints && S_ISREG(into->stx_mode)) {
    into->stx_attributes_mask |= STATX_ATTR_MOUNT_ROOT;
    into->stx_attributes |= STATX_ATTR_MOUNT_ROOT;
  }
  return result;
}

// A folder's flags, append-only among them where the test makes it so, also
// on a file system that keeps no flags; flags refused where the test says.
extern "C" int __real_fstat(int fd, struct stat* status);
extern "C" int __real_ioctl(int fd, unsigned long request, ...);
extern "C" int __wrap_ioctl(int fd, unsigned long request, ...) {
  va_list list;
  va_start(list, request);
  void* const argument = va_arg(list, void*);
  va_end(list);
  if (Fails(true, "ioctl")) return -1;
  if (g_refuseFlagChanges && request == FS_IOC_SETFLAGS) {
    errno = EPERM;
    return -1;
  }
  struct stat status {};
  if (g_appendOnlyFolders && !g_appendOnlyToldByStatx && request == FS_IOC_GETFLAGS && __real_fstat(fd, &status) == 0 &&
      S_ISDIR(status.st_mode)) {
    int flags = 0;
    if (__real_ioctl(fd, request, &flags) != 0) flags = 0;
    *static_cast<int*>(argument) = flags | FS_APPEND_FL;
    return 0;
  }
  return __real_ioctl(fd, request, argument);
}

extern "C" mode_t __real_umask(mode_t mask);
extern "C" mode_t __wrap_umask(mode_t mask) {
  // umask cannot fail, so it is only counted and never picked by Fails.
  ++g_umaskCalls;
  return __real_umask(mask);
}

WRAP(true, ssize_t, pread, (int fd, void* into, size_t size, off_t at), (fd, into, size, at))
// The room a write, or a reservation, takes on a disk the test fills; false
// with ENOSPC where it is not there.
namespace {
bool TakeRoom(std::size_t size) {
  if (g_roomOnDisk < 0) return true;
  if (static_cast<long long>(size) > g_roomOnDisk) {
    errno = ENOSPC;
    return false;
  }
  g_roomOnDisk -= static_cast<long long>(size);
  return true;
}
}  // namespace

extern "C" ssize_t __real_write(int fd, const void* from, size_t size);
extern "C" ssize_t __wrap_write(int fd, const void* from, size_t size) {
  if (Fails(true, "write") || !TakeRoom(size)) return -1;
  return __real_write(fd, from, size);
}

extern "C" ssize_t __real_pwrite(int fd, const void* from, size_t size, off_t at);
extern "C" ssize_t __wrap_pwrite(int fd, const void* from, size_t size, off_t at) {
  if (Fails(true, "pwrite") || !TakeRoom(size)) return -1;
  return __real_pwrite(fd, from, size, at);
}

extern "C" int __real_fallocate(int fd, int mode, off_t at, off_t size);
extern "C" int __wrap_fallocate(int fd, int mode, off_t at, off_t size) {
  if (Fails(true, "fallocate") || !TakeRoom(static_cast<std::size_t>(size))) return -1;
  return __real_fallocate(fd, mode, at, size);
}

// The free room as the test says it is, where it fills the disk.
extern "C" int __real_fstatvfs(int fd, struct statvfs* into);
extern "C" int __wrap_fstatvfs(int fd, struct statvfs* into) {
  if (Fails(false, "fstatvfs")) return -1;
  const int result = __real_fstatvfs(fd, into);
  if (result == 0 && g_roomOnDisk >= 0 && into->f_frsize != 0) {
    into->f_bavail = static_cast<fsblkcnt_t>(static_cast<unsigned long long>(g_roomOnDisk) / into->f_frsize);
  }
  return result;
}
WRAP(true, int, fsync, (int fd), (fd))
WRAP(true, int, ftruncate, (int fd, off_t size), (fd, size))
WRAP(true, int, rename, (const char* from, const char* to), (from, to))
WRAP(true, int, linkat, (int fromDir, const char* from, int toDir, const char* to, int flags),
     (fromDir, from, toDir, to, flags))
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
