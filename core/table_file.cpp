// The table file on a POSIX system. "save" replaces the file as a whole: the
// text goes to a new file beside it, reaches the disk, and is then renamed
// over the old one, so a failure at any point leaves the old table as it was
// and a reader sees either the old table or the new one, never a mix.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "core/column_table.h"
#include "core/errors.h"
#include "core/series.h"

namespace {

[[noreturn]] void CannotCreate(const std::string& file, int errorCode) {
  throw EFCreateError(CannotCreateFileMessage(file, errorCode));
}

[[noreturn]] void CannotOpen(const std::string& file, int errorCode) {
  throw EFOpenError(CannotOpenFileMessage(file, errorCode));
}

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

mode_t CurrentUmask() noexcept {
  const mode_t mask = umask(0);
  umask(mask);
  return mask;
}

bool WriteAll(int fd, const std::string& bytes) noexcept {
  const char* p = bytes.data();
  std::size_t left = bytes.size();
  while (left > 0) {
    const ssize_t written = write(fd, p, left);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return false;
    p += written;
    left -= static_cast<std::size_t>(written);
  }
  return true;
}

// Closes the new file and removes it unless it was renamed into place.
class TemporaryFile {
 public:
  explicit TemporaryFile(std::string pattern) : path_(std::move(pattern)) {
    fd_ = mkostemp(path_.data(), O_CLOEXEC);
  }
  TemporaryFile(const TemporaryFile&) = delete;
  TemporaryFile& operator=(const TemporaryFile&) = delete;
  ~TemporaryFile() {
    if (fd_ >= 0) close(fd_);
    if (!kept_) unlink(path_.c_str());
  }

  int fd() const noexcept { return fd_; }
  const std::string& path() const noexcept { return path_; }
  bool Close() noexcept {
    const int fd = fd_;
    fd_ = -1;
    return close(fd) == 0;
  }
  void Keep() noexcept { kept_ = true; }

 private:
  std::string path_;
  int fd_ = -1;
  bool kept_ = false;
};

void ReplaceFile(const std::string& file, const std::string& bytes) {
  std::string target = file;
  if (!ResolveLinks(target)) CannotCreate(file, errno);

  // What an in-place write would find: a directory, a write-protected file
  // or a device is refused; a file keeps its permission bits and owner, a
  // new one gets those of any newly created file.
  struct stat status {};
  const bool exists = stat(target.c_str(), &status) == 0;
  if (!exists && errno != ENOENT) CannotCreate(file, errno);
  if (exists) {
    if (S_ISDIR(status.st_mode)) CannotCreate(file, EISDIR);
    if (!S_ISREG(status.st_mode)) CannotCreate(file, EINVAL);
    if (faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0) CannotCreate(file, errno);
  }
  const mode_t mode = exists ? status.st_mode & 07777 : 0666 & ~CurrentUmask();

  const std::string directory = DirectoryOf(target);
  TemporaryFile temporary(directory + "." + target.substr(directory.size()) + ".XXXXXX");
  if (temporary.fd() < 0) CannotCreate(file, errno);
  // Best effort, as an in-place write would not change them either: a file
  // system without permissions or a user who may not give files away refuses.
  (void)fchmod(temporary.fd(), mode);
  if (exists) (void)fchown(temporary.fd(), status.st_uid, status.st_gid);

  if (!WriteAll(temporary.fd(), bytes) || fsync(temporary.fd()) != 0 || !temporary.Close()) {
    throw EWriteError("Stream write error");
  }
  if (rename(temporary.path().c_str(), target.c_str()) != 0) CannotCreate(file, errno);
  temporary.Keep();

  // The rename itself reaches the disk with the directory. The new table is
  // in place either way, so a failure here changes nothing the user can see.
  const int dir = open(directory.empty() ? "." : directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    (void)fsync(dir);
    close(dir);
  }
}

// The file's bytes, read in one piece; not zero-filled first, since every
// byte is overwritten by the read.
struct FileBytes {
  std::unique_ptr<char[]> data;
  std::size_t size = 0;
  std::string_view View() const noexcept { return {data.get(), size}; }
};

FileBytes ReadWholeFile(const std::string& file) {
  // Non-blocking, so a FIFO under the table's name cannot hang the window.
  const int fd = open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) CannotOpen(file, errno);
  struct Closer {
    int fd;
    ~Closer() { close(fd); }
  } closer{fd};

  struct stat status {};
  if (fstat(fd, &status) != 0) CannotOpen(file, errno);
  if (S_ISDIR(status.st_mode)) CannotOpen(file, EISDIR);
  // A device or pipe has no end to read to.
  if (!S_ISREG(status.st_mode)) CannotOpen(file, EINVAL);

  // One byte more than the file holds, so its end is seen without growing.
  std::size_t capacity = static_cast<std::size_t>(status.st_size) + 1;
  FileBytes bytes{std::make_unique_for_overwrite<char[]>(capacity)};
  for (;;) {
    if (bytes.size == capacity) {  // the file grew meanwhile
      capacity *= 2;
      auto larger = std::make_unique_for_overwrite<char[]>(capacity);
      std::memcpy(larger.get(), bytes.data.get(), bytes.size);
      bytes.data = std::move(larger);
    }
    const ssize_t got = read(fd, bytes.data.get() + bytes.size, capacity - bytes.size);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) CannotOpen(file, errno);
    if (got == 0) break;
    bytes.size += static_cast<std::size_t>(got);
  }
  return bytes;
}

}  // namespace

void SaveTable(const TChart& chart, const std::string& file) {
  ReplaceFile(file, WriteTable(chart));
}

void LoadTable(TChart& chart, const std::string& file) {
  chart.DestroyAllSeries();
  ReadTable(ReadWholeFile(file).View(), chart);
}
