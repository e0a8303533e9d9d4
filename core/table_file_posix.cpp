// The table file on a POSIX system (Linux).
//
// "save" replaces the file as a whole where it can: the text goes to a new
// file in the same folder, made without a name (O_TMPFILE) where the file
// system allows it, is given the owner, extended attributes, mode and inode
// flags (chattr's) of the old file, reaches the disk, and only then takes a
// short temporary name and at once the table's. A reader sees the old table
// or the new one, never a mix, and a failure leaves the old table as it was.
//
// A save killed at any moment leaves either nothing or one temporary file
// beside the table (one made under a name, or caught between its two
// renames). Every save holds a lock on its temporary for as long as it
// lives, and removes those of its table that nobody holds: what killed saves
// leave is gone with the next save, while a save still running keeps its own.
// A temporary is told by the whole of its name (see TemporaryPrefix), so no
// file the user named goes.
//
// Where a new file could not be what the old one is (another user's file, a
// file with further names, a folder that takes no new files), or could not
// take its name (a folder that lets no name go, a file that is a mount point
// of its own, a rename the system refuses), the table is written into the
// file itself, and its old bytes are put back if that fails. A table longer
// than the process may write to a file is refused before anything is
// touched.
#include "core/table_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <langinfo.h>
#include <linux/fs.h>
#include <locale.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "core/errors.h"
#include "core/number_text.h"
#include "core/platform.h"

namespace {

[[noreturn]] void CannotCreate(const std::string& file, int errorCode) {
  throw EFCreateError(CannotCreateFileMessage(file, errorCode));
}

[[noreturn]] void CannotOpen(const std::string& file, int errorCode) {
  throw EFOpenError(CannotOpenFileMessage(file, errorCode));
}

[[noreturn]] void WriteFailed() { throw EWriteError("Stream write error"); }

// Calls call again for as long as a signal interrupts it.
template <typename Call>
auto Retry(Call call) noexcept {
  for (;;) {
    const auto result = call();
    if (result != -1 || errno != EINTR) return result;
  }
}

// An open descriptor, closed when it goes. Linux releases a descriptor
// whatever close reports, so close is never retried, and what it could
// report about the data was already asked of fsync.
class Descriptor {
 public:
  Descriptor() = default;
  explicit Descriptor(int fd) noexcept : fd_(fd) {}
  Descriptor(Descriptor&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  Descriptor& operator=(Descriptor&& other) noexcept {
    if (this != &other) {
      Reset();
      fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
  }
  ~Descriptor() { Reset(); }

  int get() const noexcept { return fd_; }
  explicit operator bool() const noexcept { return fd_ >= 0; }
  void Reset() noexcept {
    if (fd_ >= 0) (void)close(fd_);
    fd_ = -1;
  }

 private:
  int fd_ = -1;
};

std::string DirectoryOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// The file that path finally names: a symbolic link stays a link, and the
// file it points to is the one replaced. Returns false with errno set.
bool ResolveLinks(std::string& path) {
  for (int hops = 0;; ++hops) {
    struct stat status {};
    if (lstat(path.c_str(), &status) != 0 || !S_ISLNK(status.st_mode)) return true;
    if (hops == 40) {
      errno = ELOOP;
      return false;
    }
    std::string target(static_cast<std::size_t>(status.st_size) + 1, '\0');
    for (;;) {
      const ssize_t length = readlink(path.c_str(), target.data(), target.size());
      if (length < 0) return false;
      if (static_cast<std::size_t>(length) < target.size()) {
        target.resize(static_cast<std::size_t>(length));
        break;
      }
      target.resize(target.size() * 2);
    }
    path = !target.empty() && target.front() == '/' ? target : DirectoryOf(path) + target;
  }
}

bool WriteAll(int fd, std::string_view bytes) noexcept {
  while (!bytes.empty()) {
    const ssize_t written = Retry([&] { return write(fd, bytes.data(), bytes.size()); });
    if (written <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return true;
}

bool WriteAllAt(int fd, std::string_view bytes, off_t offset) noexcept {
  while (!bytes.empty()) {
    const ssize_t written = Retry([&] { return pwrite(fd, bytes.data(), bytes.size(), offset); });
    if (written <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(written));
    offset += written;
  }
  return true;
}

// The whole content of fd from its start. Returns false with errno set.
bool ReadAll(int fd, std::string& into) {
  struct stat status {};
  if (fstat(fd, &status) != 0) return false;
  into.resize(static_cast<std::size_t>(status.st_size) + 1);
  std::size_t held = 0;
  for (;;) {
    if (held == into.size()) into.resize(into.size() * 2);
    const ssize_t got =
        Retry([&] { return pread(fd, into.data() + held, into.size() - held, static_cast<off_t>(held)); });
    if (got < 0) return false;
    if (got == 0) break;
    held += static_cast<std::size_t>(got);
  }
  into.resize(held);
  return true;
}

// Makes bytes the content of the open file fd, whose old bytes come back if
// that fails: for a file that no new file could replace as it is.
void Rewrite(const std::string& file, const Descriptor& fd, std::string_view bytes) {
  std::string old;
  if (!ReadAll(fd.get(), old)) CannotCreate(file, errno);
  const auto fill = [&fd](std::string_view with) {
    return WriteAllAt(fd.get(), with, 0) && Retry([&] { return ftruncate(fd.get(), static_cast<off_t>(with.size())); }) == 0 &&
           Retry([&] { return fsync(fd.get()); }) == 0;
  };
  if (fill(bytes)) return;
  (void)fill(old);
  WriteFailed();
}

// Gives the open file fd the name name in the folder dir, which must not be
// taken. Returns false with errno set.
bool LinkOpenFile(int fd, int dir, const char* name) {
  if (Retry([&] { return linkat(fd, "", dir, name, AT_EMPTY_PATH); }) == 0) return true;
  if (errno != ENOENT && errno != EPERM) return false;
  // Without the right to link a descriptor, its entry under /proc.
  const std::string self = "/proc/self/fd/" + std::to_string(fd);
  return Retry([&] { return linkat(AT_FDCWD, self.c_str(), dir, name, AT_SYMLINK_FOLLOW); }) == 0;
}

// Whether the file system of the folder dir tells that it has room for
// size bytes, or tells nothing. The blocks it keeps for the superuser are
// not counted, as it tells them together with blocks nobody may take.
bool RoomFor(int dir, std::size_t size) noexcept {
  struct statvfs room {};
  if (fstatvfs(dir, &room) != 0 || room.f_frsize == 0) return true;
  return (std::uint64_t{size} + room.f_frsize - 1) / room.f_frsize <= room.f_bavail;
}

// Reserves the room of size bytes for the empty file fd, so that the write
// after cannot run out of it. False with errno set where the file system
// has not the room; true also where it reserves nothing ahead.
bool Reserve(int fd, std::size_t size) noexcept {
  if (size == 0 || Retry([&] { return fallocate(fd, 0, 0, static_cast<off_t>(size)); }) == 0) return true;
  return errno == EOPNOTSUPP || errno == ENOSYS || errno == EINVAL;
}

// Whether the process may make a file of size bytes: the file-size limit
// would refuse the write past it, and raise a signal that ends the program
// unless it is ignored.
bool WithinFileSizeLimit(std::size_t size) noexcept {
  struct rlimit limit {};
  if (getrlimit(RLIMIT_FSIZE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return true;
  return size <= limit.rlim_cur;
}

// Whether the folder dir lets a name go, as a rename over the table must:
// not where it only takes new ones (append-only) or none (immutable).
// Where the system cannot tell, the rename itself will.
bool LetsNamesGo(int dir) noexcept {
  struct statx folder {};
  constexpr auto kFixed = STATX_ATTR_APPEND | STATX_ATTR_IMMUTABLE;
  if (statx(dir, "", AT_EMPTY_PATH | AT_STATX_DONT_SYNC, 0, &folder) == 0 &&
      (folder.stx_attributes_mask & kFixed) == kFixed) {
    return (folder.stx_attributes & kFixed) == 0;
  }
  // The file system does not say so there: ask for the folder's flags.
  const Descriptor listed(Retry([&] { return openat(dir, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC); }));
  int flags = 0;
  if (!listed || Retry([&] { return ioctl(listed.get(), FS_IOC_GETFLAGS, &flags); }) != 0) return true;
  return (flags & (FS_APPEND_FL | FS_IMMUTABLE_FL)) == 0;
}

// Whether the file name in the folder dir is a mount point of its own, as a
// file bound there from elsewhere is: no rename can put another in its place.
// Where the system cannot tell, the refused rename will, and the temporary
// goes with it.
bool IsMountPoint(int dir, const std::string& name) noexcept {
  struct statx file {};
  return statx(dir, name.c_str(), AT_SYMLINK_NOFOLLOW | AT_STATX_DONT_SYNC, 0, &file) == 0 &&
         (file.stx_attributes_mask & STATX_ATTR_MOUNT_ROOT) != 0 && (file.stx_attributes & STATX_ATTR_MOUNT_ROOT) != 0;
}

// Whether a rename was refused for good: no rename could give the table its
// new file here, so the file itself must take the table.
bool RefusedForGood(int errorCode) noexcept {
  return errorCode == EPERM || errorCode == EBUSY || errorCode == EXDEV || errorCode == EACCES;
}

// Temporary names: a dot, up to eight bytes of the table's name, then
// "~twinplot-save-" and sixteen hexadecimal digits, twelve drawn at random
// and four that check them against the name before. No name a user or an
// editor gives a copy (".z.txt~backup", "z.txt~") has that shape, and one
// typed by hand in it fails the check but once in 65,536 times; so a file
// is taken for a save's own only by the whole of its name. At most 40
// bytes, so they fit beside a name of any length the system allows.
constexpr std::size_t kNameBytes = 8, kTagDigits = 12, kCheckDigits = 4;

std::string TemporaryPrefix(std::string_view name) {
  std::string prefix(1, '.');
  prefix.append(name.substr(0, kNameBytes));
  prefix += "~twinplot-save-";
  return prefix;
}

// The four check digits of the tag digits behind prefix: a hash of both
// (FNV-1a), folded to 16 bits.
std::uint32_t TemporaryCheck(std::string_view prefix, std::string_view tag) noexcept {
  std::uint64_t hash = 0xcbf29ce484222325;
  for (const std::string_view part : {prefix, tag}) {
    for (const char c : part) hash = (hash ^ static_cast<unsigned char>(c)) * 0x100000001b3;
  }
  return static_cast<std::uint32_t>((hash ^ (hash >> 16) ^ (hash >> 32) ^ (hash >> 48)) & 0xFFFF);
}

constexpr char kHexDigits[] = "0123456789abcdef";

bool IsTemporaryName(std::string_view name, std::string_view prefix) noexcept {
  if (name.size() != prefix.size() + kTagDigits + kCheckDigits || !name.starts_with(prefix)) return false;
  std::uint32_t check = 0;
  for (std::size_t i = prefix.size(); i < name.size(); ++i) {
    const char* const digit = std::strchr(kHexDigits, name[i]);
    if (name[i] == '\0' || digit == nullptr) return false;
    if (i >= prefix.size() + kTagDigits) check = check * 16 + static_cast<std::uint32_t>(digit - kHexDigits);
  }
  return check == TemporaryCheck(prefix, name.substr(prefix.size(), kTagDigits));
}

std::string TemporaryName(const std::string& prefix) {
  // Unique enough that a name is not taken again by chance; O_EXCL and
  // linkat tell when one is.
  static std::atomic<std::uint64_t> counter{0};
  std::uint64_t z = counter.fetch_add(0x9e3779b97f4a7c15, std::memory_order_relaxed) ^
                    static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()) ^
                    (static_cast<std::uint64_t>(getpid()) << 40);
  z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9;
  z = (z ^ (z >> 27)) * 0x94d049bb133111eb;
  z ^= z >> 31;
  std::string tag;
  for (std::size_t i = 0; i < kTagDigits; ++i, z >>= 4) tag += kHexDigits[z & 15];
  std::string name = prefix + tag;
  const std::uint32_t check = TemporaryCheck(prefix, tag);
  for (int shift = 12; shift >= 0; shift -= 4) name += kHexDigits[(check >> shift) & 15];
  return name;
}

bool SameFile(const struct stat& a, const struct stat& b) noexcept {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Removes the temporaries of the table that no save holds: those that saves
// killed before they were done left behind.
void RemoveAbandonedTemporaries(int dir, const std::string& prefix) noexcept {
  std::vector<std::string> names;
  const int listed = Retry([&] { return openat(dir, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC); });
  if (listed < 0) return;
  DIR* const listing = fdopendir(listed);
  if (listing == nullptr) {
    (void)close(listed);
    return;
  }
  while (const dirent* entry = readdir(listing)) {
    if (IsTemporaryName(entry->d_name, prefix)) names.emplace_back(entry->d_name);
  }
  (void)closedir(listing);

  for (const std::string& name : names) {
    struct stat named {}, opened {};
    // A save's temporary is a regular file with this one name.
    if (fstatat(dir, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(named.st_mode) ||
        named.st_nlink != 1) {
      continue;
    }
    const int flags = O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
    Descriptor fd(Retry([&] { return openat(dir, name.c_str(), O_RDONLY | flags); }));
    if (!fd) fd = Descriptor(Retry([&] { return openat(dir, name.c_str(), O_WRONLY | flags); }));
    if (!fd || Retry([&] { return flock(fd.get(), LOCK_EX | LOCK_NB); }) != 0) continue;  // in use
    // The name must still give the file locked, not a new one made since.
    if (fstat(fd.get(), &opened) != 0 || fstatat(dir, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) != 0 ||
        !SameFile(opened, named)) {
      continue;
    }
    (void)Retry([&] { return unlinkat(dir, name.c_str(), 0); });
  }
}

// The new file of a replace, in the folder dir, locked while it lives, and
// removed unless it took the table's name.
class Replacement {
 public:
  Replacement(int dir, std::string prefix) noexcept : dir_(dir), prefix_(std::move(prefix)) {}
  Replacement(const Replacement&) = delete;
  Replacement& operator=(const Replacement&) = delete;
  ~Replacement() { Discard(); }

  // Makes the file: unnamed where the file system can, else under a
  // temporary name. Returns false with errno set.
  bool Create() {
    fd_ = Descriptor(Retry([&] { return openat(dir_, ".", O_TMPFILE | O_RDWR | O_CLOEXEC, 0666); }));
    if (fd_) {
      // Locked before it has a name, so no other save ever finds it free.
      (void)Retry([&] { return flock(fd_.get(), LOCK_EX); });
      return true;
    }
    for (int tries = 0; tries < 100; ++tries) {
      std::string name = TemporaryName(prefix_);
      fd_ = Descriptor(Retry([&] {
        return openat(dir_, name.c_str(), O_CREAT | O_EXCL | O_RDWR | O_NOFOLLOW | O_CLOEXEC, 0666);
      }));
      if (!fd_) {
        if (errno == EEXIST) continue;
        return false;
      }
      (void)Retry([&] { return flock(fd_.get(), LOCK_EX); });
      // Another save may have taken the file for abandoned and removed it
      // before the lock: then start again under a new name.
      struct stat opened {}, named {};
      if (fstat(fd_.get(), &opened) == 0 && fstatat(dir_, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 &&
          SameFile(opened, named)) {
        name_ = std::move(name);
        return true;
      }
      fd_.Reset();
    }
    errno = EEXIST;
    return false;
  }

  int fd() const noexcept { return fd_.get(); }

  // Gives the file the name target: an unnamed one takes a temporary name
  // first, as a name cannot be given over an existing one. Returns false
  // with errno set.
  bool TakeName(const std::string& target) {
    for (int tries = 0; name_.empty(); ++tries) {
      if (tries == 100) {
        errno = EEXIST;
        return false;
      }
      std::string name = TemporaryName(prefix_);
      if (LinkOpenFile(fd_.get(), dir_, name.c_str())) {
        name_ = std::move(name);
      } else if (errno != EEXIST) {
        return false;
      }
    }
    if (Retry([&] { return renameat(dir_, name_.c_str(), dir_, target.c_str()); }) != 0) return false;
    name_.clear();
    return true;
  }

  // Closes and removes the file.
  void Discard() noexcept {
    if (!name_.empty()) (void)Retry([&] { return unlinkat(dir_, name_.c_str(), 0); });
    name_.clear();
    fd_.Reset();
  }

 private:
  int dir_;
  std::string prefix_;
  Descriptor fd_;
  std::string name_;  // the temporary name it has, if any
};

// Makes the file name, where there was none, in the folder dir, with bytes
// its whole content, so that a failure leaves no file where none was:
// unnamed until whole where the file system allows it, and only then
// linked under the name; else made under the name, its room reserved
// before its first byte, and removed when the write fails. In a folder
// that lets no name go a file so made could not be removed again, so there
// the room is asked for first; a reservation the system still refuses
// then leaves the file empty. False, with into open on the file, where
// another made it meanwhile.
bool WriteNewFile(const std::string& file, int dir, const std::string& name, std::string_view bytes,
                  Descriptor& into) {
  if (const Descriptor unnamed(Retry([&] { return openat(dir, ".", O_TMPFILE | O_RDWR | O_CLOEXEC, 0666); }));
      unnamed) {
    if (!WriteAll(unnamed.get(), bytes) || Retry([&] { return fsync(unnamed.get()); }) != 0) WriteFailed();
    if (LinkOpenFile(unnamed.get(), dir, name.c_str())) return true;
    // A name taken meanwhile, or a system that links no such file: as below.
  }
  const bool namesGo = LetsNamesGo(dir);
  if (!namesGo && !RoomFor(dir, bytes.size())) WriteFailed();
  const int flags = O_RDWR | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC;
  into = Descriptor(Retry([&] { return openat(dir, name.c_str(), O_CREAT | O_EXCL | flags, 0666); }));
  if (!into) {
    if (errno != EEXIST) CannotCreate(file, errno);
    into = Descriptor(Retry([&] { return openat(dir, name.c_str(), flags); }));
    if (!into) CannotCreate(file, errno);
    return false;
  }
  if (Reserve(into.get(), bytes.size()) && WriteAll(into.get(), bytes) &&
      Retry([&] { return fsync(into.get()); }) == 0) {
    return true;
  }
  // The file made goes, where the name still gives it and the folder lets
  // it go; else it is left empty.
  struct stat made {}, named {};
  if (!(fstat(into.get(), &made) == 0 && fstatat(dir, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 &&
        SameFile(made, named) && Retry([&] { return unlinkat(dir, name.c_str(), 0); }) == 0)) {
    (void)Retry([&] { return ftruncate(into.get(), 0); });
  }
  WriteFailed();
}

// Makes bytes the content of the file name in the folder dir, in place:
// for a file that no new file could replace as it is, or where the folder
// refuses a new file its name.
void WriteInPlace(const std::string& file, int dir, const std::string& name, std::string_view bytes) {
  Descriptor fd(Retry([&] { return openat(dir, name.c_str(), O_RDWR | O_CLOEXEC | O_NOCTTY); }));
  if (!fd && errno == ENOENT && WriteNewFile(file, dir, name, bytes, fd)) return;
  if (!fd) CannotCreate(file, errno);
  Rewrite(file, fd, bytes);
}

// The names of the extended attributes that list(buffer, size) gives.
// Returns false with errno set.
template <typename List>
bool AttributeNames(List list, std::vector<std::string>& names) {
  std::vector<char> buffer;
  for (;;) {
    const ssize_t size = list(nullptr, 0);
    if (size < 0) return false;
    buffer.resize(static_cast<std::size_t>(size));
    const ssize_t got = list(buffer.data(), buffer.size());
    if (got >= 0) {
      buffer.resize(static_cast<std::size_t>(got));
      break;
    }
    if (errno != ERANGE) return false;  // the list grew in between: ask again
  }
  for (std::size_t begin = 0; begin < buffer.size();) {
    const std::size_t length = strnlen(buffer.data() + begin, buffer.size() - begin);
    if (length > 0) names.emplace_back(buffer.data() + begin, length);
    begin += length + 1;
  }
  return true;
}

// Gives fd every extended attribute of the file path, ACLs and security
// labels included, and none beside them. False when one cannot be read or set.
bool CopyExtendedAttributes(const std::string& path, int fd) {
  std::vector<std::string> names;
  if (!AttributeNames([&](char* into, std::size_t size) { return listxattr(path.c_str(), into, size); }, names)) {
    return errno == ENOTSUP;  // a file system without them
  }
  std::vector<char> value;
  for (const std::string& name : names) {
    ssize_t size;
    for (;;) {
      size = getxattr(path.c_str(), name.c_str(), nullptr, 0);
      if (size < 0) break;
      value.resize(static_cast<std::size_t>(size));
      size = getxattr(path.c_str(), name.c_str(), value.data(), value.size());
      if (size >= 0 || errno != ERANGE) break;
    }
    if (size < 0) {
      if (errno == ENODATA) continue;  // removed in between
      return false;
    }
    if (fsetxattr(fd, name.c_str(), value.data(), static_cast<std::size_t>(size), 0) != 0) return false;
  }
  // What the new file got from its folder alone, such as a default ACL's.
  std::vector<std::string> own;
  if (!AttributeNames([&](char* into, std::size_t size) { return flistxattr(fd, into, size); }, own)) return false;
  for (const std::string& name : own) {
    if (std::find(names.begin(), names.end(), name) != names.end()) continue;
    if (fremovexattr(fd, name.c_str()) != 0 && errno != ENODATA) return false;
  }
  return true;
}

// Makes the new file fd what the old one, of status, is: owner first, as a
// change of owner clears the set-user-ID and set-group-ID bits, then the
// extended attributes, then the mode. False when any of them cannot be had.
bool KeepWhatTheFileIs(int fd, const std::string& old, const struct stat& status) {
  struct stat now {};
  if (fstat(fd, &now) != 0) return false;
  if ((now.st_uid != status.st_uid || now.st_gid != status.st_gid) && fchown(fd, status.st_uid, status.st_gid) != 0) {
    return false;
  }
  if (!CopyExtendedAttributes(old, fd)) return false;
  if (fchmod(fd, status.st_mode & 07777) != 0) return false;
  // The system may drop a bit it would not let this user set.
  return fstat(fd, &now) == 0 && (now.st_mode & 07777) == (status.st_mode & 07777) && now.st_uid == status.st_uid &&
         now.st_gid == status.st_gid;
}

// The inode flags a user may set on a file (chattr) that a new file keeps:
// secure deletion, undeletion, compression and none, synchronous writes, no
// dump, no access times, no tail merging, no copy on write, direct access,
// data journalling. Not immutable or append-only: a file with either lets
// no rename take its name, and is written in place.
constexpr int kKeptFlags = FS_SECRM_FL | FS_UNRM_FL | FS_COMPR_FL | FS_NOCOMP_FL | FS_SYNC_FL | FS_NODUMP_FL |
                           FS_NOATIME_FL | FS_NOTAIL_FL | FS_NOCOW_FL | FS_DAX_FL | FS_JOURNAL_DATA_FL;

// Whether an error of FS_IOC_GETFLAGS says that the file system keeps no
// flags at all.
bool KeepsNoFlags(int errorCode) noexcept {
  return errorCode == ENOTTY || errorCode == ENOTSUP || errorCode == EOPNOTSUPP || errorCode == EINVAL ||
         errorCode == ENOSYS;
}

// The flags of kKeptFlags that the file path has, into kept: none where its
// file system keeps none. False where they cannot be read. The file is
// opened for reading, or for writing where it may only be written, which
// changes nothing of it.
bool KeptFlagsOf(const std::string& path, int& kept) {
  kept = 0;
  const int flags = O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
  Descriptor fd(Retry([&] { return open(path.c_str(), O_RDONLY | flags); }));
  if (!fd && errno == EACCES) fd = Descriptor(Retry([&] { return open(path.c_str(), O_WRONLY | flags); }));
  if (!fd) return false;
  int all = 0;
  if (Retry([&] { return ioctl(fd.get(), FS_IOC_GETFLAGS, &all); }) != 0) return KeepsNoFlags(errno);
  kept = all & kKeptFlags;
  return true;
}

// Gives the new file fd the kept flags, and none of kKeptFlags beside them
// (it may have some from its folder); its other flags stay. False where it
// cannot have them, as a file system that leaves one out shows.
bool KeepFlags(int fd, int kept) {
  int own = 0;
  if (Retry([&] { return ioctl(fd, FS_IOC_GETFLAGS, &own); }) != 0) return kept == 0 && KeepsNoFlags(errno);
  int wanted = (own & ~kKeptFlags) | kept;
  if (wanted == own) return true;
  if (Retry([&] { return ioctl(fd, FS_IOC_SETFLAGS, &wanted); }) != 0) return false;
  int now = 0;
  return Retry([&] { return ioctl(fd, FS_IOC_GETFLAGS, &now); }) == 0 && (now & kKeptFlags) == kept;
}

// The rename reaches the disk with its folder. The new table is in place
// either way, so a failure here changes nothing the user can see.
void SyncDirectory(const std::string& directory) noexcept {
  const Descriptor dir(
      Retry([&] { return open(directory.empty() ? "." : directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); }));
  if (dir) (void)Retry([&] { return fsync(dir.get()); });
}

// The table file, open for reading, refused where reading would never end.
class PosixTableFileReader final : public TableFileReader {
 public:
  explicit PosixTableFileReader(const std::string& file) : file_(file) {
    // Non-blocking, so a FIFO under the table's name cannot hang the window.
    fd_ = Descriptor(Retry([&] { return open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY); }));
    if (!fd_) CannotOpen(file, errno);
    struct stat status {};
    if (fstat(fd_.get(), &status) != 0) CannotOpen(file, errno);
    if (S_ISDIR(status.st_mode)) CannotOpen(file, EISDIR);
    if (!S_ISREG(status.st_mode)) CannotOpen(file, EINVAL);  // a device or pipe has no end to read to
  }

  std::optional<TableFileState> State() const noexcept override {
    struct stat opened {};
    if (fstat(fd_.get(), &opened) != 0) return std::nullopt;
    TableFileState state;
    state.size = static_cast<std::uint64_t>(opened.st_size);
    state.modified = static_cast<std::int64_t>(opened.st_mtim.tv_sec) * 1'000'000'000 + opened.st_mtim.tv_nsec;
    state.volume = static_cast<std::uint64_t>(opened.st_dev);
    state.file = static_cast<std::uint64_t>(opened.st_ino);
    return state;
  }

  std::size_t Read(std::uint64_t offset, char* into, std::size_t room) override {
    const ssize_t got = Retry([&] { return pread(fd_.get(), into, room, static_cast<off_t>(offset)); });
    if (got < 0) CannotOpen(file_, errno);
    return static_cast<std::size_t>(got);
  }

 private:
  std::string file_;
  Descriptor fd_;
};

}  // namespace

std::unique_ptr<TableFileReader> OpenTableFile(const std::string& file) {
  return std::make_unique<PosixTableFileReader>(file);
}

// The save's decisions in the order they are taken (what the name is, the
// size limit, the folder, a replace or a write in place), read top to bottom;
// so past a screen.
void WriteTableFile(const std::string& file, std::string_view bytes) {
  std::string target = file;
  if (!ResolveLinks(target)) CannotCreate(file, errno);
  const std::string directory = DirectoryOf(target);
  const std::string name = target.substr(directory.size());

  // What an in-place write would find: a directory, a write-protected file
  // or a device is refused.
  struct stat status {};
  const bool exists = stat(target.c_str(), &status) == 0;
  if (!exists && errno != ENOENT) CannotCreate(file, errno);
  if (exists) {
    if (S_ISDIR(status.st_mode)) CannotCreate(file, EISDIR);
    if (!S_ISREG(status.st_mode)) CannotCreate(file, EINVAL);
    if (faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0) CannotCreate(file, errno);
  }
  if (!WithinFileSizeLimit(bytes.size())) WriteFailed();

  const Descriptor dir(
      Retry([&] { return open(directory.empty() ? "." : directory.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC); }));
  if (!dir) CannotCreate(file, errno);
  const std::string prefix = TemporaryPrefix(name);
  RemoveAbandonedTemporaries(dir.get(), prefix);

  // A new file would take only this one of the file's names, or could not
  // take its name at all; and in a folder that lets no name go, a temporary
  // could never be removed, so none is made.
  if ((exists && (status.st_nlink > 1 || IsMountPoint(dir.get(), name))) || !LetsNamesGo(dir.get())) {
    return WriteInPlace(file, dir.get(), name, bytes);
  }

  // The old file's flags, where they can be told; the new file takes them
  // before its first byte, as compression and copy on write are settled
  // for the bytes written after.
  int flags = 0;
  if (exists && !KeptFlagsOf(target, flags)) return WriteInPlace(file, dir.get(), name, bytes);
  Replacement replacement(dir.get(), prefix);
  if (!replacement.Create()) {
    // A folder that takes no new file may still let its table be written.
    if (exists) return WriteInPlace(file, dir.get(), name, bytes);
    CannotCreate(file, errno);
  }
  if (exists && !KeepFlags(replacement.fd(), flags)) {
    replacement.Discard();
    return WriteInPlace(file, dir.get(), name, bytes);
  }
  if (!WriteAll(replacement.fd(), bytes)) WriteFailed();
  if (exists && !KeepWhatTheFileIs(replacement.fd(), target, status)) {
    replacement.Discard();
    return WriteInPlace(file, dir.get(), name, bytes);
  }
  if (Retry([&] { return fsync(replacement.fd()); }) != 0) WriteFailed();
  if (!replacement.TakeName(name)) {
    const int refused = errno;
    if (!RefusedForGood(refused)) CannotCreate(file, refused);
    replacement.Discard();
    return WriteInPlace(file, dir.get(), name, bytes);
  }
  SyncDirectory(directory);
}

std::string AbsoluteFileName(std::string_view path) {
  if (!path.empty() && path.front() == '/') return std::string(path);
  std::string cwd(256, '\0');
  while (getcwd(cwd.data(), cwd.size()) == nullptr) {
    // A removed or unreadable working directory: name the file as given.
    if (errno != ERANGE) return std::string(path);
    cwd.resize(cwd.size() * 2);
  }
  cwd.resize(std::strlen(cwd.c_str()));
  if (cwd.back() != '/') cwd += '/';
  return cwd.append(path);
}

std::string SystemErrorText(int errorCode) { return std::generic_category().message(errorCode); }

char UserDecimalSeparator() {
  // The locale the environment names for numbers (LC_ALL, LC_NUMERIC, LANG),
  // read without changing the process's own.
  const locale_t user = newlocale(LC_NUMERIC_MASK, "", static_cast<locale_t>(0));
  if (user == static_cast<locale_t>(0)) return '.';
  const char separator = DecimalSeparatorFromSymbol(nl_langinfo_l(RADIXCHAR, user));
  freelocale(user);
  return separator;
}

// Large pages of 2 MB, as x86-64 and most ARM systems have them; where the
// system has other sizes, or none, the advice changes nothing.
std::size_t LargePageBytes() noexcept {
#ifdef MADV_HUGEPAGE
  return std::size_t{1} << 21;
#else
  return 0;
#endif
}

void AdviseLargePagesIn(void* data, std::size_t bytes) noexcept {
#ifdef MADV_HUGEPAGE
  madvise(data, bytes, MADV_HUGEPAGE);
#else
  (void)data, (void)bytes;
#endif
}

void PopulatePagesIn(void* data, std::size_t bytes) noexcept {
#ifdef MADV_POPULATE_WRITE
  madvise(data, bytes, MADV_POPULATE_WRITE);
#else
  (void)data, (void)bytes;
#endif
}
