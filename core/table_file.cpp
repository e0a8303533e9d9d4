// The table file on a POSIX system. "save" replaces the file as a whole: the
// text goes to a new file beside it, reaches the disk, and is then renamed
// over the old one, so a failure at any point leaves the old table as it was
// and a reader sees either the old table or the new one, never a mix.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <string>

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

// The table file, open for reading, refused where reading would never end.
class TableFile {
 public:
  explicit TableFile(const std::string& file) : file_(file) {
    // Non-blocking, so a FIFO under the table's name cannot hang the window.
    fd_ = open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd_ < 0) CannotOpen(file, errno);
    struct stat status {};
    if (fstat(fd_, &status) != 0) Fail(errno);
    if (S_ISDIR(status.st_mode)) Fail(EISDIR);
    if (!S_ISREG(status.st_mode)) Fail(EINVAL);  // a device or pipe has no end to read to
  }
  TableFile(const TableFile&) = delete;
  TableFile& operator=(const TableFile&) = delete;
  ~TableFile() { close(fd_); }

  std::size_t Read(std::uint64_t offset, char* into, std::size_t room) const {
    for (;;) {
      const ssize_t got = pread(fd_, into, room, static_cast<off_t>(offset));
      if (got >= 0) return static_cast<std::size_t>(got);
      if (errno != EINTR) CannotOpen(file_, errno);
    }
  }

 private:
  [[noreturn]] void Fail(int errorCode) {
    close(fd_);
    CannotOpen(file_, errorCode);
  }

  const std::string& file_;
  int fd_ = -1;
};

}  // namespace

void SaveTable(const TChart& chart, const std::string& file) {
  ReplaceFile(file, WriteTable(chart));
}

void LoadTable(TChart& chart, const std::string& file) {
  chart.DestroyAllSeries();
  const TableFile table(file);
  ReadTable([&table](std::uint64_t offset, char* into, std::size_t room) { return table.Read(offset, into, room); },
            chart);
}
