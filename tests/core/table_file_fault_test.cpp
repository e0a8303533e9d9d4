// The table file under faults: every system call of a save failing once, or
// interrupted once, saves killed at random moments, renames refused for good
// and writes refused as too large; and for real, where the machine lets the
// test mount, an append-only folder and a table bound from elsewhere, and a
// file-size limit.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/fs.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <iterator>
#include <memory>
#include <random>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "core/column_table.h"
#include "core/table_file.h"
#include "core/errors.h"
#include "core/sample_curves.h"
#include "core/series.h"
#include "tests/core/child_process.h"
#include "tests/core/fresh_directory.h"
#include "tests/core/system_call_faults.h"

namespace fs = std::filesystem;

namespace {

class TableFileFaults : public InFreshDirectory {
 protected:
  void SetUp() override {
    InFreshDirectory::SetUp();
    table_ = WriteTable(curves_);
  }
  void TearDown() override {
    faults::Stop();
    faults::NoUnnamedFiles(false);
    faults::RefuseFlagChanges(false);
    InFreshDirectory::TearDown();
  }

  // What a save of chart in folder left, in words (see Outcome); before is
  // the file the table was in.
  static std::string SaveIn(const fs::path& folder, const TChart& chart, const std::string& table,
                            std::pair<dev_t, ino_t> before);
  // What saves in folder make of the table's inode flags, in words (see
  // FlagsThroughSavesIn below).
  static std::string FlagsThroughSavesIn(const fs::path& folder, const TChart& chart, const std::string& table);

  std::string table_;
};

const std::string kOld = "1 2 \r\n";

// The ways a save meets its file: replaced by an unnamed or a named new
// file, none yet, or written in place for its second name.
struct Scene {
  const char* name;
  bool exists, secondName, unnamedFiles;
};
const Scene kScenes[] = {
    {"a replace through an unnamed file", true, false, true},
    {"a replace through a named file", true, false, false},
    {"a new file", false, false, true},
    {"in place, for a file with a second name", true, true, true},
};

void Arrange(const Scene& scene, const fs::path& dir) {
  for (const auto& entry : fs::directory_iterator(dir)) fs::remove(entry.path());
  if (scene.exists) std::ofstream("z.txt", std::ios::binary) << kOld;
  if (scene.secondName) fs::create_hard_link("z.txt", "other.txt");
  faults::NoUnnamedFiles(!scene.unnamedFiles);
}

// The file under a name, told by its device and number; 0 when there is none.
std::pair<dev_t, ino_t> FileOf(const char* path) {
  struct stat status {};
  if (stat(path, &status) != 0) return {0, 0};
  return {status.st_dev, status.st_ino};
}

// What a save left of the table, in words, so that a child process can
// tell it too: the error, what the file holds, whether the file that holds
// it is the one from before, and how many entries its folder has.
std::string Outcome(const std::string& error, const std::string& holds, bool sameFile, std::size_t entries) {
  return error + "; " + holds + "; " + (sameFile ? "the same file" : "another file") + "; " + std::to_string(entries) +
         " entries";
}

TEST_F(TableFileFaults, AnInterruptedCallIsMadeAgain) {
  for (const Scene& scene : kScenes) {
    SCOPED_TRACE(scene.name);
    Arrange(scene, dir_);
    faults::FailNth(0, 0, true);
    SaveTable(curves_);
    const int counted = faults::Counted();
    ASSERT_GT(counted, 0);
    for (int nth = 1; nth <= counted; ++nth) {
      SCOPED_TRACE("interrupted call " + std::to_string(nth));
      Arrange(scene, dir_);
      faults::FailNth(nth, EINTR, true);
      EXPECT_EQ(ErrorOf([&] { SaveTable(curves_); }), "no error");
      faults::Stop();
      EXPECT_EQ(Read("z.txt"), table_);
      EXPECT_EQ(Entries(), scene.secondName ? 2u : 1u);
    }
  }
}

TEST_F(TableFileFaults, AFailedCallLeavesTheOldTableOrTheNewAndNothingThatStays) {
  for (const Scene& scene : kScenes) {
    SCOPED_TRACE(scene.name);
    Arrange(scene, dir_);
    faults::Stop();
    SaveTable(curves_);
    const int counted = faults::Counted();
    for (const int error : {EIO, ENOSPC}) {
      for (int nth = 1; nth <= counted; ++nth) {
        SCOPED_TRACE("failed call " + std::to_string(nth) + ", errno " + std::to_string(error));
        Arrange(scene, dir_);
        faults::FailNth(nth, error, false);
        const std::string message = ErrorOf([&] { SaveTable(curves_); });
        faults::Stop();
        const std::string now = fs::exists("z.txt") ? Read("z.txt") : "no file";
        if (message == "no error") {
          EXPECT_EQ(now, table_);
        } else {
          EXPECT_EQ(now, scene.exists ? kOld : "no file") << message;
        }
        if (scene.secondName) {
          EXPECT_EQ(Read("other.txt"), now);
        }
        // Whatever the fault left, the next save takes away.
        SaveTable(curves_);
        EXPECT_EQ(Read("z.txt"), table_);
        EXPECT_EQ(Entries(), scene.secondName ? 2u : 1u);
      }
    }
  }
}

TEST_F(TableFileFaults, ASaveLeavesTheProcessUmaskAlone) {
  const mode_t mask = umask(027);
  faults::UmaskCalls();
  SaveTable(curves_);
  EXPECT_EQ(faults::UmaskCalls(), 0);
  struct stat status {};
  ASSERT_EQ(stat("z.txt", &status), 0);
  EXPECT_EQ(status.st_mode & 07777, 0640u);
  umask(mask);
}

// Saves in a child killed at random moments, with unnamed temporary files
// and without: counts what is left beside the table after each kill, and
// after the next save that runs to its end.
TEST_F(TableFileFaults, SavesKilledAtRandomLeaveNothingThatPilesUp) {
  // A table large enough that a save takes a few milliseconds.
  TChart large;
  for (int j = 0; j < 3; ++j) {
    std::vector<double> xs, ys;
    for (int i = 0; i < 40000; ++i) {
      xs.push_back(i);
      ys.push_back(i * 0.37 + j);
    }
    large.AddSeries(std::make_unique<TLineSeries>()).AddXYs(std::move(xs), std::move(ys));
  }
  const std::string largeTable = WriteTable(large);
  std::mt19937 random(20240611);
  for (const bool unnamed : {true, false}) {
    SCOPED_TRACE(unnamed ? "unnamed temporary files" : "named temporary files");
    Write("z.txt", kOld);
    constexpr int kKills = 100;
    std::size_t mostLeft = 0, totalLeft = 0;
    for (int kill = 0; kill < kKills; ++kill) {
      const pid_t saver = fork();
      if (saver == 0) {
        faults::NoUnnamedFiles(!unnamed);
        for (;;) SaveTable(large);
      }
      std::this_thread::sleep_for(std::chrono::microseconds(std::uniform_int_distribution<int>(0, 30000)(random)));
      ::kill(saver, SIGKILL);
      waitpid(saver, nullptr, 0);
      const std::string now = Read("z.txt");
      EXPECT_TRUE(now == kOld || now == largeTable) << "a torn table of " << now.size() << " bytes";
      const std::size_t left = Entries() - 1;
      mostLeft = std::max(mostLeft, left);
      totalLeft += left;
    }
    faults::NoUnnamedFiles(!unnamed);
    SaveTable(curves_);
    faults::NoUnnamedFiles(false);
    const std::size_t afterSave = Entries() - 1;
    std::cout << (unnamed ? "unnamed" : "named") << " temporaries: " << std::to_string(kKills) << " kills, at most "
              << std::to_string(mostLeft) << " left after a kill, " << std::to_string(totalLeft)
              << " summed over the kills, " << std::to_string(afterSave) << " after the next save\n";
    RecordProperty(unnamed ? "unnamed_most_left" : "named_most_left", static_cast<int>(mostLeft));
    EXPECT_LE(mostLeft, 2u);  // the killed save's own, and one it had not yet removed
    EXPECT_EQ(afterSave, 0u);
    EXPECT_EQ(Read("z.txt"), table_);
  }
}

// A rename that the system refuses for good: the save writes the file in
// place instead, and removes the temporary it made.
TEST_F(TableFileFaults, ARefusedRenameWritesInPlaceAndLeavesNoTemporary) {
  for (const Scene& scene : kScenes) {
    if (scene.secondName) continue;  // written in place from the start
    SCOPED_TRACE(scene.name);
    for (const int error : {EPERM, EBUSY, EXDEV, EACCES}) {
      SCOPED_TRACE("renameat refused with errno " + std::to_string(error));
      Arrange(scene, dir_);
      const auto before = FileOf("z.txt");
      faults::TemporariesMade();
      faults::FailNextCallOf("renameat", error);
      EXPECT_EQ(ErrorOf([&] { SaveTable(curves_); }), "no error");
      faults::Stop();
      // And for a new table, its own file, made whole in place before it
      // takes its name.
      EXPECT_EQ(faults::TemporariesMade(), scene.exists ? 1 : 2);
      EXPECT_EQ(Read("z.txt"), table_);
      if (scene.exists) {
        EXPECT_EQ(FileOf("z.txt"), before);
      }
      EXPECT_EQ(Entries(), 1u);
    }
  }
}

// Where the folder or the file's mount shows that no rename can give the
// table a new file, none is made: in an append-only folder it could never
// be removed again.
TEST_F(TableFileFaults, WhereNoRenameCanSucceedNoTemporaryIsMade) {
  const struct {
    const char* name;
    std::function<void(bool)> pretend;
    bool needsAFile;
  } cases[] = {
      {"an append-only folder, as statx tells", [](bool on) { faults::AppendOnlyFolders(on, true); }, false},
      {"an append-only folder, as only its flags tell", [](bool on) { faults::AppendOnlyFolders(on, false); }, false},
      {"a file that is a mount point of its own", [](bool on) { faults::FilesAreMountPoints(on); }, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    for (const Scene& scene : kScenes) {
      if (scene.secondName || (c.needsAFile && !scene.exists)) continue;
      SCOPED_TRACE(scene.name);
      Arrange(scene, dir_);
      const auto before = FileOf("z.txt");
      faults::TemporariesMade();
      c.pretend(true);
      const std::string first = ErrorOf([&] { SaveTable(curves_); });
      const std::string second = ErrorOf([&] { SaveTable(curves_); });
      c.pretend(false);
      EXPECT_EQ(first, "no error");
      EXPECT_EQ(second, "no error");
      // A new table's own file, made whole before it takes its name, is the
      // one file made.
      EXPECT_EQ(faults::TemporariesMade(), scene.exists ? 0 : 1);
      EXPECT_EQ(Read("z.txt"), table_);
      if (scene.exists) {
        EXPECT_EQ(FileOf("z.txt"), before);
      }
      EXPECT_EQ(Entries(), 1u);
    }
  }
  // And where nothing shows it, the replace makes its one temporary.
  Arrange(kScenes[0], dir_);
  SaveTable(curves_);
  EXPECT_EQ(faults::TemporariesMade(), 1);
}

// A write past the largest file the process or the file system allows:
// the write error, and the old table in every name.
TEST_F(TableFileFaults, AWriteRefusedAsTooLargeFailsAndKeepsTheOldTable) {
  for (const Scene& scene : kScenes) {
    SCOPED_TRACE(scene.name);
    Arrange(scene, dir_);
    const std::size_t entries = Entries();
    faults::FailNextCallOf(scene.secondName ? "pwrite" : "write", EFBIG);
    EXPECT_EQ(ErrorOf([&] { SaveTable(curves_); }), "Stream write error");
    faults::Stop();
    EXPECT_EQ(fs::exists("z.txt") ? Read("z.txt") : "no file", scene.exists ? kOld : "no file");
    if (scene.secondName) {
      EXPECT_EQ(Read("other.txt"), kOld);
    }
    EXPECT_EQ(Entries(), entries);
  }
}

// Files of the user's named like a save's temporaries, and the temporaries
// of saves for real: one a save killed before it was done left, and one a
// save stopped on its way still holds.
const char* const kUsersFiles[] = {
    ".z.txt~backup", ".z.txt~old123", ".z.txt~Left01", "z.txt~", ".z.txt~twinplot-save-",
    ".z.txt~twinplot-save-0123456789abcdef", ".z.txt~twinplot-save-0123456789ABCDEF",
    ".z.txt~twinplot-save-00000000000000000",
};

// Starts a save of chart through a named temporary in a child process that
// gets signal when it has written its table, before the table takes its
// name; returns the child once that happened (reaped if it ended).
pid_t SaveCaughtOnItsWay(const TChart& chart, int signal) {
  const pid_t saver = fork();
  if (saver == 0) {
    faults::NoUnnamedFiles(true);
    faults::SignalAtNextCallOf("fsync", signal);
    SaveTable(chart);
    _exit(0);
  }
  int status = 0;
  waitpid(saver, &status, WUNTRACED);
  return saver;
}

// The entries of dir that are neither the table nor one of except.
std::vector<std::string> OtherEntries(const fs::path& dir, const std::vector<std::string>& except) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir)) {
    const std::string name = entry.path().filename().string();
    if (name != "z.txt" && name != "other.txt" && std::find(except.begin(), except.end(), name) == except.end()) {
      names.push_back(name);
    }
  }
  return names;
}

TEST_F(TableFileFaults, ASaveRemovesOnlyItsOwnTemporariesThatNoSaveHolds) {
  for (const char* name : kUsersFiles) Write(name, std::string("the user's ") + name);
  const std::vector<std::string> users(std::begin(kUsersFiles), std::end(kUsersFiles));
  Write("z.txt", kOld);
  // The stopped save first, as a save removes what the killed one left.
  struct Stopped {
    pid_t saver;
    void End() {
      if (saver > 0) ::kill(saver, SIGKILL), waitpid(saver, nullptr, 0);
      saver = 0;
    }
    ~Stopped() { End(); }
  } stopped{SaveCaughtOnItsWay(curves_, SIGSTOP)};
  const std::vector<std::string> held = OtherEntries(dir_, users);
  ASSERT_EQ(held.size(), 1u) << "the stopped save's temporary";
  SaveCaughtOnItsWay(curves_, SIGKILL);
  std::vector<std::string> others = users;
  others.push_back(held[0]);
  ASSERT_EQ(OtherEntries(dir_, others).size(), 1u) << "the killed save's temporary";
  for (const Scene& scene : kScenes) {
    SCOPED_TRACE(scene.name);
    fs::remove("z.txt");
    fs::remove("other.txt");
    if (scene.exists) Write("z.txt", kOld);
    if (scene.secondName) fs::create_hard_link("z.txt", "other.txt");
    faults::NoUnnamedFiles(!scene.unnamedFiles);
    EXPECT_EQ(ErrorOf([&] { SaveTable(curves_); }), "no error");
    faults::NoUnnamedFiles(false);
    EXPECT_EQ(Read("z.txt"), table_);
    for (const char* name : kUsersFiles) {
      EXPECT_EQ(fs::exists(name) ? Read(name) : "gone", std::string("the user's ") + name);
    }
    EXPECT_EQ(OtherEntries(dir_, users), held) << "the killed save's temporary goes, the held one stays";
  }
  stopped.End();
  SaveTable(curves_);
  EXPECT_EQ(OtherEntries(dir_, users), std::vector<std::string>()) << "the stopped save's, once it has ended";
  EXPECT_EQ(Entries(), users.size() + 2);
}

// A save that must make z.txt in place and cannot write it: the write
// error, and no file where there was none, so that a load still finds
// none; only where the folder lets no name go and the system refuses a
// reservation it said it had the room for does an empty file stay.
TEST_F(TableFileFaults, AFailedSaveOfANewTableInPlaceLeavesNoFile) {
  const long long room = static_cast<long long>(table_.size());  // for the temporary of a replace alone
  const struct {
    const char* name;
    bool unnamedFiles, appendOnly, toldByStatx;
    long long room;                          // on the disk, -1 as it is
    const char *refusedRename, *refusedReservation;  // the next call of each refused
    const char* left;
  } cases[] = {
      {"unnamed, an append-only folder as statx tells, a full disk", true, true, true, 0, nullptr, nullptr, "no file"},
      {"unnamed, an append-only folder as its flags tell, a full disk", true, true, false, 0, nullptr, nullptr,
       "no file"},
      {"named, an append-only folder, a full disk", false, true, true, 0, nullptr, nullptr, "no file"},
      {"unnamed, a rename refused, then a full disk", true, false, false, room, "renameat", nullptr, "no file"},
      {"named, a rename refused, then a full disk", false, false, false, room, "renameat", nullptr, "no file"},
      {"named, a rename refused, then a refused reservation", false, false, false, -1, "renameat", "fallocate",
       "no file"},
      {"named, an append-only folder, a refused reservation", false, true, true, -1, nullptr, "fallocate", ""},
  };
  const std::string missing = "Cannot open file \"" + (dir_ / "z.txt").string() + "\". No such file or directory";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    for (const auto& entry : fs::directory_iterator(dir_)) fs::remove(entry.path());
    faults::NoUnnamedFiles(!c.unnamedFiles);
    faults::AppendOnlyFolders(c.appendOnly, c.toldByStatx);
    faults::RoomOnDisk(c.room);
    if (c.refusedRename != nullptr) faults::FailNextCallOf(c.refusedRename, EXDEV);
    if (c.refusedReservation != nullptr) faults::FailNextCallOf(c.refusedReservation, EDQUOT);
    const std::string error = ErrorOf([&] { SaveTable(curves_); });
    faults::Stop();
    faults::AppendOnlyFolders(false, false);
    faults::NoUnnamedFiles(false);
    EXPECT_EQ(error, "Stream write error");
    EXPECT_EQ(fs::exists("z.txt") ? Read("z.txt") : "no file", c.left);
    EXPECT_EQ(Entries(), fs::exists("z.txt") ? 1u : 0u);
    TChart loaded;
    const std::string load = ErrorOf([&] { LoadTable(loaded); });
    EXPECT_EQ(load, fs::exists("z.txt") ? "List index out of bounds (0)" : missing);
  }
}

// ---------------------------------------------------------------------------
// The same, for real, where the machine lets the test do it

constexpr std::string_view kRefused = "refused: ";

// Runs call in a child process with a mount namespace of its own, so that
// whatever it mounts goes with it and no other process sees it. Returns
// what call gave back, or after kRefused why the machine would not.
std::string WithMountsOfItsOwn(const std::function<std::string()>& call) {
  return InChild([&]() -> std::string {
    if (unshare(CLONE_NEWNS) != 0) return std::string(kRefused) + "a mount namespace: " + std::strerror(errno);
    if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
      return std::string(kRefused) + "private mounts: " + std::strerror(errno);
    }
    return call();
  });
}

#define SKIP_WHERE_REFUSED(outcome) \
  if (std::string_view(outcome).starts_with(kRefused)) GTEST_SKIP() << (outcome)

// Mounts a fresh 16 MB ext4 image, made in the working directory, on the
// folder at, in the mount namespace of the process. Returns after kRefused
// why the machine would not, or nothing.
std::string MountExt4Image(const fs::path& at) {
  {
    std::ofstream image("image", std::ios::binary);
  }
  if (truncate("image", 16 << 20) != 0) return std::string(kRefused) + "no room for an image";
  if (std::system("PATH=\"$PATH:/usr/sbin:/sbin\" mkfs.ext4 -q -F image >/dev/null 2>&1") != 0) {
    return std::string(kRefused) + "mkfs.ext4 made no file system";
  }
  fs::create_directory(at);
  if (std::system(("mount -o loop image " + at.string() + " >/dev/null 2>&1").c_str()) != 0) {
    return std::string(kRefused) + "mount -o loop (no root, or no loop device)";
  }
  return {};
}

// The inode flags of the file or folder path (FS_IOC_GETFLAGS), and a
// change of them; -1 and false with errno set where the system refuses.
int FlagsOf(const fs::path& path) {
  const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK);
  int flags = 0;
  const bool read = fd >= 0 && ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
  const int error = errno;
  if (fd >= 0) close(fd);
  errno = error;
  return read ? flags : -1;
}
bool ChangeFlags(const fs::path& path, int set, int clear) {
  int flags = FlagsOf(path);
  if (flags < 0) return false;
  flags = (flags | set) & ~clear;
  const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK);
  const bool changed = fd >= 0 && ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
  const int error = errno;
  if (fd >= 0) close(fd);
  errno = error;
  return changed;
}

// What two saves into folder make of the table's inode flags, in words:
// one over a z.txt with no-dump and no-access-time set (chattr +d +A),
// which the table keeps; one where the folder gives its new files no-dump
// (chattr +d on it) and z.txt has it cleared, which the table does not get.
std::string TableFileFaults::FlagsThroughSavesIn(const fs::path& folder, const TChart& chart,
                                                const std::string& table) {
  constexpr int kUsers = FS_NODUMP_FL | FS_NOATIME_FL;
  const fs::path file = folder / "z.txt";
  Write(file, kOld);
  if (!ChangeFlags(file, kUsers, 0)) return std::string(kRefused) + "chattr +d +A: " + std::strerror(errno);
  std::string report = SaveIn(folder, chart, table, FileOf(file.c_str()));
  report += (FlagsOf(file) & kUsers) == kUsers ? ", +d +A kept" : ", +d +A lost";
  fs::remove(file);
  if (!ChangeFlags(folder, FS_NODUMP_FL, 0)) {
    return std::string(kRefused) + "chattr +d on a folder: " + std::strerror(errno);
  }
  Write(file, kOld);
  const bool cleared = ChangeFlags(file, 0, FS_NODUMP_FL);
  report += "; then " + SaveIn(folder, chart, table, FileOf(file.c_str()));
  report += (FlagsOf(file) & FS_NODUMP_FL) == 0 && cleared ? ", no +d from the folder" : ", +d from the folder";
  ChangeFlags(folder, 0, FS_NODUMP_FL);
  return report;
}

// A save that replaces the table gives the new file the old one's flags;
// where the system refuses them to it, the save writes in place, which
// keeps them too.
TEST_F(TableFileFaults, ASaveKeepsTheTablesInodeFlags) {
  constexpr int kUsers = FS_NODUMP_FL | FS_NOATIME_FL;
  for (const bool refused : {false, true}) {
    SCOPED_TRACE(refused ? "flags refused to the new file" : "flags given");
    Write("z.txt", kOld);
    if (!ChangeFlags("z.txt", kUsers, 0)) GTEST_SKIP() << "chattr +d +A: " << std::strerror(errno);
    faults::RefuseFlagChanges(refused);
    const std::string outcome = SaveIn(".", curves_, table_, FileOf("z.txt"));
    faults::RefuseFlagChanges(false);
    EXPECT_EQ(outcome, Outcome("no error", "the new table", refused, 1));
    EXPECT_EQ(FlagsOf("z.txt") & kUsers, kUsers);
  }
  const std::string outcome = FlagsThroughSavesIn(".", curves_, table_);
  SKIP_WHERE_REFUSED(outcome);
  const std::string replaced = Outcome("no error", "the new table", false, 1);
  EXPECT_EQ(outcome, replaced + ", +d +A kept; then " + replaced + ", no +d from the folder");
}

TEST_F(TableFileFaults, OnExt4ASaveKeepsTheTablesInodeFlags) {
  const std::string outcome = WithMountsOfItsOwn([&]() -> std::string {
    if (const std::string refused = MountExt4Image("mounted"); !refused.empty()) return refused;
    fs::remove_all("mounted/lost+found");
    std::string report;
    for (const bool unnamed : {true, false}) {
      faults::NoUnnamedFiles(!unnamed);
      report += FlagsThroughSavesIn("mounted", curves_, table_) + "\n";
    }
    return report;
  });
  SKIP_WHERE_REFUSED(outcome);
  const std::string replaced = Outcome("no error", "the new table", false, 1);
  const std::string saved = replaced + ", +d +A kept; then " + replaced + ", no +d from the folder\n";
  EXPECT_EQ(outcome, saved + saved);
}

std::string TableFileFaults::SaveIn(const fs::path& folder, const TChart& chart, const std::string& table,
                                    std::pair<dev_t, ino_t> before) {
  const std::string file = (folder / "z.txt").string();
  const std::string error = ErrorOf([&] { SaveTable(chart, file); });
  const std::string now = fs::exists(file) ? Read(file) : "";
  const std::string holds = !fs::exists(file) ? "no file"
                            : now == table    ? "the new table"
                            : now == kOld     ? "the old table"
                                              : std::to_string(now.size()) + " other bytes";
  const auto entries = static_cast<std::size_t>(std::distance(fs::directory_iterator(folder), {}));
  return Outcome(error, holds, before.second == 0 || FileOf(file.c_str()) == before, entries);
}

TEST_F(TableFileFaults, InAnAppendOnlyFolderOnExt4ASaveWritesInPlace) {
  const std::string outcome = WithMountsOfItsOwn([&]() -> std::string {
    if (const std::string refused = MountExt4Image("mounted"); !refused.empty()) return refused;
    std::string report;
    for (const bool unnamed : {true, false}) {
      faults::NoUnnamedFiles(!unnamed);
      for (const bool exists : {true, false}) {
        const fs::path folder = fs::path("mounted") / (std::string(unnamed ? "unnamed" : "named") + (exists ? "-old" : "-new"));
        fs::create_directory(folder);
        if (exists) Write(folder / "z.txt", kOld);
        const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY);
        int flags = 0;
        if (fd < 0 || ioctl(fd, FS_IOC_GETFLAGS, &flags) != 0 || (flags |= FS_APPEND_FL, ioctl(fd, FS_IOC_SETFLAGS, &flags)) != 0) {
          return std::string(kRefused) + "chattr +a: " + std::strerror(errno);
        }
        close(fd);
        const auto before = FileOf((folder / "z.txt").c_str());
        report += folder.filename().string() + ": " + SaveIn(folder, curves_, table_, before);
        const auto first = FileOf((folder / "z.txt").c_str());
        report += ", then " + SaveIn(folder, curves_, table_, first) + "\n";
      }
    }
    return report;
  });
  SKIP_WHERE_REFUSED(outcome);
  const std::string saved = Outcome("no error", "the new table", true, 1);
  EXPECT_EQ(outcome, "unnamed-old: " + saved + ", then " + saved + "\nunnamed-new: " + saved + ", then " + saved +
                         "\nnamed-old: " + saved + ", then " + saved + "\nnamed-new: " + saved + ", then " + saved + "\n");
}

// A full ext4 disk and an append-only folder without z.txt: the save's
// write error, and a load that finds no file, as before the save; with
// unnamed files and without.
TEST_F(TableFileFaults, OnAFullExt4DiskAFailedSaveInAnAppendOnlyFolderLeavesNoFile) {
  const std::string outcome = WithMountsOfItsOwn([&]() -> std::string {
    if (const std::string refused = MountExt4Image("mounted"); !refused.empty()) return refused;
    const fs::path folder = "mounted/append-only";
    fs::create_directory(folder);
    if (!ChangeFlags(folder, FS_APPEND_FL, 0)) return std::string(kRefused) + "chattr +a: " + std::strerror(errno);
    // Filled to the last block the superuser may take, in ever smaller writes.
    const int filler = open("mounted/filler", O_WRONLY | O_CREAT, 0600);
    const std::string block(1 << 20, 'f');
    for (std::size_t size = block.size(); size > 0; size /= 2) {
      while (write(filler, block.data(), size) == static_cast<ssize_t>(size)) {
      }
    }
    fsync(filler);
    close(filler);
    std::string report;
    for (const bool unnamed : {true, false}) {
      faults::NoUnnamedFiles(!unnamed);
      const std::string file = (folder / "z.txt").string();
      report += ErrorOf([&] { SaveTable(curves_, file); });
      TChart loaded;
      report += "; " + ErrorOf([&] { LoadTable(loaded, file); }) + "; " +
                std::to_string(std::distance(fs::directory_iterator(folder), {})) + " entries\n";
    }
    return report;
  });
  SKIP_WHERE_REFUSED(outcome);
  const std::string failed = "Stream write error; Cannot open file \"" + (dir_ / "mounted/append-only/z.txt").string() +
                             "\". No such file or directory; 0 entries\n";
  EXPECT_EQ(outcome, failed + failed);
}

TEST_F(TableFileFaults, ATableBoundFromElsewhereIsWrittenInPlace) {
  const std::string outcome = WithMountsOfItsOwn([&]() -> std::string {
    fs::create_directory("elsewhere");
    fs::create_directory("work");
    Write("elsewhere/table", kOld);
    Write("work/z.txt", "");
    if (mount("elsewhere/table", "work/z.txt", nullptr, MS_BIND, nullptr) != 0) {
      return std::string(kRefused) + "a bind mount: " + std::strerror(errno);
    }
    std::string report;
    for (const bool unnamed : {true, false}) {
      faults::NoUnnamedFiles(!unnamed);
      Write("elsewhere/table", kOld);
      report += SaveIn("work", curves_, table_, FileOf("elsewhere/table"));
      report += Read("elsewhere/table") == table_ ? ", the same from elsewhere\n" : ", another from elsewhere\n";
    }
    return report;
  });
  SKIP_WHERE_REFUSED(outcome);
  const std::string saved = Outcome("no error", "the new table", true, 1) + ", the same from elsewhere\n";
  EXPECT_EQ(outcome, saved + saved);
}

// A limit on the size of the files the process writes, with the signal it
// raises as it comes by default, which would end the process: the save
// refuses a table beyond it before it writes, in every scene.
TEST_F(TableFileFaults, UnderAFileSizeLimitASaveBeyondItFailsAndTheProcessLives) {
  for (const Scene& scene : kScenes) {
    SCOPED_TRACE(scene.name);
    for (const std::size_t limit : {table_.size() - 1, table_.size()}) {
      SCOPED_TRACE("a limit of " + std::to_string(limit) + " bytes");
      Arrange(scene, dir_);
      const std::size_t entries = Entries();
      const auto before = FileOf("z.txt");
      const std::string outcome = InChild([&] {
        std::signal(SIGXFSZ, SIG_DFL);
        struct rlimit size {};
        getrlimit(RLIMIT_FSIZE, &size);
        size.rlim_cur = limit;
        setrlimit(RLIMIT_FSIZE, &size);
        return ErrorOf([&] { SaveTable(curves_); });
      });
      const bool fits = limit >= table_.size();
      EXPECT_EQ(outcome, fits ? "no error" : "Stream write error");
      const std::string now = fs::exists("z.txt") ? Read("z.txt") : "no file";
      EXPECT_EQ(now, fits ? table_ : scene.exists ? kOld : "no file");
      if (scene.secondName) {
        EXPECT_EQ(Read("other.txt"), now);
      }
      if (!fits) {
        EXPECT_EQ(FileOf("z.txt"), before);
      }
      EXPECT_EQ(Entries(), fits && !scene.exists ? 1u : entries);
    }
  }
}

}  // namespace
