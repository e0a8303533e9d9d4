#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <chrono>
#include <csignal>
#include <cstring>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "core/column_table.h"
#include "core/errors.h"
#include "core/sample_curves.h"
#include "core/series.h"
#include "core/platform.h"
#include "core/table_file.h"
#include "tests/core/child_process.h"
#include "tests/core/fresh_directory.h"
#include "tests/core/points.h"

namespace fs = std::filesystem;

namespace {

class TableFile : public InFreshDirectory {};

TEST_F(TableFile, SaveThenLoad) {
  // The first save meets no file and the second replaces one; a single entry afterwards shows that
  // neither left a temporary beside the table.
  SaveTable(curves_);
  const std::string first = Read("z.txt");
  EXPECT_EQ(first, WriteTable(curves_));
  SaveTable(curves_);
  EXPECT_EQ(Read("z.txt"), first);
  EXPECT_EQ(Entries(), 1u);

  TChart chart;
  chart.AddSeries(std::make_unique<TLineSeries>());  // replaced by the columns
  LoadTable(chart);
  ASSERT_EQ(chart.SeriesCount(), 3);
  // The three columns share one table but differ in length, so a load has to end the shorter ones
  // at 36 and 71 points instead of filling them up to 101.
  EXPECT_EQ(chart.Series(0).Count(), 36);
  EXPECT_EQ(chart.Series(1).Count(), 71);
  EXPECT_EQ(chart.Series(2).Count(), 101);
}

TEST_F(TableFile, LoadWithoutAFileEmptiesTheChartAndNamesThePath) {
  TChart chart;
  // The chart starts with curves in it, so the count of 0 below shows that a load clears the chart
  // even when the file cannot be opened.
  CreateSampleCurves(chart);
  EXPECT_EQ(ErrorOf<EFOpenError>([&] { LoadTable(chart); }),
            "Cannot open file \"" + (dir_ / "z.txt").string() + "\". No such file or directory");
  EXPECT_EQ(chart.SeriesCount(), 0);
}

TEST_F(TableFile, ADirectoryUnderTheNameIsRefused) {
  fs::create_directory("z.txt");
  const std::string path = (dir_ / "z.txt").string();
  EXPECT_EQ(ErrorOf<EFCreateError>([&] { SaveTable(curves_); }),
            "Cannot create file \"" + path + "\". Is a directory");
  TChart chart;
  EXPECT_EQ(ErrorOf<EFOpenError>([&] { LoadTable(chart); }),
            "Cannot open file \"" + path + "\". Is a directory");
  EXPECT_EQ(Entries(), 1u);
}

TEST_F(TableFile, AFifoUnderTheNameDoesNotHang) {
  // Opening a FIFO for reading normally blocks until someone opens it for writing, and nobody does
  // here, so a plain open would stall the whole test run.
  ASSERT_EQ(mkfifo("z.txt", 0644), 0);
  TChart chart;
  EXPECT_EQ(ErrorOf<EFOpenError>([&] { LoadTable(chart); }),
            "Cannot open file \"" + (dir_ / "z.txt").string() + "\". Invalid argument");
}

TEST_F(TableFile, ALinkStaysALinkAndItsTargetIsReplaced) {
  fs::create_directory("data");
  Write("data/table", "old");
  fs::create_symlink("data/table", "z.txt");
  // A rename onto z.txt itself would put a regular file where the link was, so the save has to
  // work on the link's target, and its temporary must not stay in the target's folder either.
  SaveTable(curves_);
  EXPECT_TRUE(fs::is_symlink("z.txt"));
  EXPECT_EQ(Read("data/table"), WriteTable(curves_));
  EXPECT_EQ(static_cast<std::size_t>(std::distance(fs::directory_iterator("data"), {})), 1u);
}

TEST_F(TableFile, PermissionsAreThoseOfAnInPlaceWrite) {
  // The umask belongs to the whole process, so it is put back at the end. With 022 a new file gets
  // 0666 less 022, that is 0644; the later 0640 must survive the second save and not go back to
  // 0644.
  const mode_t mask = umask(022);
  SaveTable(curves_);
  EXPECT_EQ(fs::status("z.txt").permissions(), fs::perms(0644));
  fs::permissions("z.txt", fs::perms(0640));
  SaveTable(curves_);
  EXPECT_EQ(fs::status("z.txt").permissions(), fs::perms(0640));
  umask(mask);
}

TEST_F(TableFile, AFailedWriteLeavesTheOldTable) {
  Write("z.txt", "1 2 \r\n");
  // Under a file size limit smaller than the table: the save refuses it, and
  // should it write all the same, the write fails (its signal ignored).
  struct rlimit old {};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
  const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
  struct rlimit small = old;
  // Only the soft limit is lowered. The hard limit stays as it was, so that the process may raise
  // the soft one again without privileges.
  small.rlim_cur = 1000;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  const std::string message = ErrorOf<EWriteError>([&] { SaveTable(curves_); });
  // The limit is lifted before the checks, since it holds for any file this process writes, a
  // report of the test run included.
  setrlimit(RLIMIT_FSIZE, &old);
  std::signal(SIGXFSZ, previousHandler);

  EXPECT_EQ(message, "Stream write error");
  EXPECT_EQ(Read("z.txt"), "1 2 \r\n");
  EXPECT_EQ(Entries(), 1u);
}

TEST_F(TableFile, SaveWithoutSeriesWritesNoFile) {
  TChart empty;
  // The error must come before anything is created: not even an empty file may stand under the
  // name.
  EXPECT_EQ(ErrorOf<EListError>([&] { SaveTable(empty); }), "List index out of bounds (0)");
  EXPECT_FALSE(fs::exists("z.txt"));
}

TEST_F(TableFile, RowsLongerThanAReadLoadWhole) {
  // Rows of several megabytes, beyond any one piece read from the file.
  std::string ignored;
  // 1,500,000 times two bytes makes 3 MB of extra fields on the second row. The first row, "1 2",
  // has one column beside x, so a load must pass over them.
  for (int i = 0; i < 1'500'000; ++i) ignored += "# ";
  const std::string wide(3'000'000, '4');
  Write("z.txt", "1 2 \r\n2 3 " + ignored + "\r\n3 " + wide + "x \r\n");
  TChart chart;
  const std::string message = ErrorOf<EConvertError>([&] { LoadTable(chart); });
  // Compared with EXPECT_TRUE and printed cut to 80 characters, because EXPECT_EQ would print both
  // 3 MB messages on a failure.
  EXPECT_TRUE(message == "'" + wide + "x' is not a valid floating point value") << message.substr(0, 80);
  ASSERT_EQ(chart.SeriesCount(), 1);
  // The rows read before the bad number stay in the chart: "1 2" and "2 3", hence two points, the
  // second with the value 3.
  EXPECT_EQ(chart.Series(0).Count(), 2);
  EXPECT_EQ(chart.Series(0).YValues.Value(1), 3);
}

TEST_F(TableFile, AnEmptyTableSavesZeroBytesThatLoadAsAnIndexError) {
  TChart designTime;
  // One series without points is a valid chart to save, unlike a chart without series, but its
  // table has no rows. The zero bytes then load as an error, because there is no first row to take
  // the columns from.
  designTime.AddSeries(std::make_unique<TLineSeries>());
  SaveTable(designTime);
  EXPECT_EQ(fs::file_size("z.txt"), 0u);
  TChart chart;
  EXPECT_EQ(ErrorOf<EStringListError>([&] { LoadTable(chart); }), "List index out of bounds (0)");
  EXPECT_EQ(chart.SeriesCount(), 0);
}

// call, made to run as the user nobody (CI runs as root, whom no permission
// stops) in a child process.
std::function<std::string()> AsNobody(std::function<std::string()> call) {
  return [call = std::move(call)]() -> std::string {
    // The group goes first: once setuid has given up root, setgid would be refused. A process that
    // is not root runs the call as it is. If leaving root fails, the text returned matches no
    // expected message, so the test fails instead of passing with root's rights.
    if (getuid() != 0 || (setgid(65534) == 0 && setuid(65534) == 0)) return call();
    return "could not leave root";
  };
}

// The message of the error that call raised as the user nobody.
template <typename Error, typename Call>
std::string ErrorAsAnotherUser(Call call) {
  // The call works on the child's copy of memory, so changes it makes to a chart are lost here;
  // just the message comes back.
  return InChild(AsNobody([&] { return ErrorOf<Error>(call); }));
}

TEST_F(TableFile, PermissionsThatStopTheUser) {
  const std::string path = (dir_ / "z.txt").string();
  // The modes in this test deny the access to owner, group and others alike, so the messages are
  // the same when the test does not start as root and the child stays the owner.
  fs::permissions(dir_, fs::perms(0555));
  EXPECT_EQ(ErrorAsAnotherUser<EFCreateError>([&] { SaveTable(curves_); }),
            "Cannot create file \"" + path + "\". Permission denied");

  fs::permissions(dir_, fs::perms(0777));
  Write("z.txt", "1 2 \r\n");
  // The folder is open to all now, so a rename could replace the read-only file. The save must
  // refuse all the same, as a write in place would.
  fs::permissions("z.txt", fs::perms(0444));
  EXPECT_EQ(ErrorAsAnotherUser<EFCreateError>([&] { SaveTable(curves_); }),
            "Cannot create file \"" + path + "\". Permission denied");
  EXPECT_EQ(Read("z.txt"), "1 2 \r\n");

  fs::permissions("z.txt", fs::perms(0));
  EXPECT_EQ(ErrorAsAnotherUser<EFOpenError>([&] {
              TChart chart;
              LoadTable(chart);
            }),
            "Cannot open file \"" + path + "\". Permission denied");
  fs::permissions(dir_, fs::perms(0700));
}

TEST_F(TableFile, AReaderSeesOneWholeTableWhileAnotherProcessSaves) {
  // Two tables told apart by their shape: 50 rows of one column of 1, or 100
  // rows of two columns of 2.
  TChart small, large;
  TLineSeries& one = small.AddSeries(std::make_unique<TLineSeries>());
  for (int i = 0; i < 50; ++i) one.AddXY(i, 1);
  for (int j = 0; j < 2; ++j) {
    TLineSeries& two = large.AddSeries(std::make_unique<TLineSeries>());
    for (int i = 0; i < 100; ++i) two.AddXY(i, 2);
  }
  SaveTable(small);

  constexpr int kRounds = 200;
  const pid_t saver = fork();
  if (saver == 0) {
    // Round 0 saves the large table and the rounds then alternate, so each save changes the shape
    // of what a reader finds.
    for (int round = 0; round < kRounds; ++round) SaveTable(round % 2 ? small : large);
    // Leaves without the exit handlers and static destructors, which belong to the test process
    // this child was copied from.
    _exit(0);
  }
  int loads = 0, mixed = 0;
  std::string firstProblem;
  // Loads go on while the saver runs, and on to 20 if it ends sooner. After waitpid has reaped the
  // child, later calls return -1, not 0, so the count alone then ends the loop.
  for (int status = 0; waitpid(saver, &status, WNOHANG) == 0 || loads < 20; ++loads) {
    TChart chart;
    try {
      LoadTable(chart);
    } catch (const Exception& e) {
      // Since a table is under the name from before the fork on, an error here counts as a problem
      // just as a mixed table does.
      ++mixed;
      if (firstProblem.empty()) firstProblem = e.what();
      continue;
    }
    const int columns = chart.SeriesCount();
    // The column count also tells the rows and the value to expect: 1 column means 50 points of 1,
    // 2 columns mean 100 points of 2. Two columns of 50 points, or a 1 within two columns, would
    // show a mix of two saves.
    bool whole = columns == 1 || columns == 2;
    for (int j = 0; whole && j < columns; ++j) {
      const TLineSeries& s = chart.Series(j);
      whole = s.Count() == (columns == 1 ? 50 : 100);
      for (int i = 0; whole && i < s.Count(); ++i) whole = s.YValues.Value(i) == columns;
    }
    if (!whole) {
      ++mixed;
      if (firstProblem.empty()) firstProblem = std::to_string(columns) + " columns";
    }
  }
  EXPECT_EQ(mixed, 0) << firstProblem << " in " << loads << " loads";
  EXPECT_GE(loads, 20);
}

// ---------------------------------------------------------------------------
// What a save keeps of the file it replaces

struct stat StatOf(const char* path) {
  struct stat status {};
  // A failed stat is reported but does not stop the test; the caller then gets a zeroed status.
  EXPECT_EQ(stat(path, &status), 0) << path;
  return status;
}

// Every extended attribute of path, by name.
std::map<std::string, std::string> Attributes(const char* path) {
  std::map<std::string, std::string> all;
  char names[4096];
  const ssize_t size = listxattr(path, names, sizeof names);
  // listxattr gives the names one after another, each ended by a zero byte, so a step is the
  // length plus 1. For "user.a" and "user.bc" the size is 15 and the loop stops at 0 and 7. On an
  // error, a list beyond 4096 bytes included, size is -1 and the map stays empty.
  for (ssize_t at = 0; at < size; at += static_cast<ssize_t>(std::strlen(names + at)) + 1) {
    char value[4096];
    const ssize_t length = getxattr(path, names + at, value, sizeof value);
    // An attribute that cannot be read, or whose value is empty, is entered under its name with an
    // empty string.
    all[names + at] = std::string(value, length > 0 ? static_cast<std::size_t>(length) : 0);
  }
  return all;
}

// Whether the user nobody may open path for reading and writing.
std::string NobodyOpens(const char* path) {
  return InChild(AsNobody([path]() -> std::string {
    const int fd = open(path, O_RDWR);
    if (fd < 0) return std::strerror(errno);
    close(fd);
    return "opened";
  }));
}

TEST_F(TableFile, AReplaceKeepsTheAclAndEveryExtendedAttribute) {
  if (getuid() != 0) GTEST_SKIP() << "trusted and security attributes are set by root only";
  Write("z.txt", "1 2 \r\n");
  // The user nobody needs search permission on the folder to reach the file at all.
  fs::permissions(dir_, fs::perms(0755));
  // The group may not write, one other user may, through the ACL's mask.
  ASSERT_EQ(std::system("setfacl -m u:65534:rw z.txt"), 0);
  // On a file with an ACL, chmod's group bits set the mask and leave the owning group's entry
  // alone. Others get nothing, so nobody can open the file through its own ACL entry alone; a save
  // that carried over just the mode 0660 would shut that user out.
  ASSERT_EQ(chmod("z.txt", 0660), 0);
  const std::pair<const char*, const char*> attributes[] = {
      {"user.origin", "lab 4"}, {"security.twinplot", "label"}, {"trusted.twinplot", "kept"}};
  for (const auto& [name, value] : attributes) ASSERT_EQ(setxattr("z.txt", name, value, std::strlen(value), 0), 0) << name;
  const auto before = Attributes("z.txt");
  ASSERT_EQ(before.count("system.posix_acl_access"), 1u);
  ASSERT_EQ(NobodyOpens("z.txt"), "opened");
  const ino_t old = StatOf("z.txt").st_ino;

  SaveTable(curves_);
  EXPECT_NE(StatOf("z.txt").st_ino, old);  // a new file took the name
  EXPECT_EQ(Read("z.txt"), WriteTable(curves_));
  // The ACL is among the attributes compared, as system.posix_acl_access.
  EXPECT_EQ(Attributes("z.txt"), before);
  EXPECT_EQ(StatOf("z.txt").st_mode & 07777, 0660u);
  EXPECT_EQ(NobodyOpens("z.txt"), "opened");
  EXPECT_EQ(Entries(), 1u);
}

TEST_F(TableFile, AReplaceTakesNoAclFromTheFolderThatTheFileLacked) {
  Write("z.txt", "1 2 \r\n");
  ASSERT_EQ(chmod("z.txt", 0640), 0);
  // Set after z.txt was made, so the old file has no ACL while any new file in the folder, the
  // save's temporary too, inherits one. The replace has to drop it again to match the old file.
  ASSERT_EQ(std::system(("setfacl -d -m u:65534:rw " + dir_.string()).c_str()), 0);
  SaveTable(curves_);
  EXPECT_EQ(Attributes("z.txt").count("system.posix_acl_access"), 0u);
  EXPECT_EQ(StatOf("z.txt").st_mode & 07777, 0640u);
}

TEST_F(TableFile, AReplaceKeepsTheOwnerAndTheSetIdBits) {
  if (getuid() != 0) GTEST_SKIP() << "giving a file to another user takes root";
  Write("z.txt", "1 2 \r\n");
  ASSERT_EQ(chown("z.txt", 65534, 65534), 0);
  // Done after chown, because changing the owner can clear the set-id bits. A save that gives its
  // new file the old owner faces the same order.
  ASSERT_EQ(chmod("z.txt", 06755), 0);
  SaveTable(curves_);
  const struct stat after = StatOf("z.txt");
  EXPECT_EQ(after.st_uid, 65534u);
  EXPECT_EQ(after.st_gid, 65534u);
  EXPECT_EQ(after.st_mode & 07777, 06755u);
  EXPECT_EQ(Read("z.txt"), WriteTable(curves_));
}

TEST_F(TableFile, WhereAReplaceCannotKeepTheFileItIsWrittenInPlace) {
  if (getuid() != 0) GTEST_SKIP() << "another user's file takes root to make";
  const std::string old = "1 2 \r\n", table = WriteTable(curves_);
  const struct {
    const char* name;
    std::function<void()> arrange;
    bool asNobody;
    // A file that nobody creates belongs to nobody, and only a privileged process can give it to
    // root, so a replace would change the owner.
    std::size_t entries;
  } cases[] = {
      {"another user's file in a folder we may write",
       [&] {
         fs::permissions(dir_, fs::perms(0777));
         ASSERT_EQ(chmod("z.txt", 0666), 0);
       },
       true, 1},
      {"a file with a second name", [&] { fs::create_hard_link("z.txt", "other.txt"); }, false, 2},
      {"a writable file in a folder that takes no new files",
       [&] {
         // Nobody owns the file and may write it, but can create no temporary beside it.
         ASSERT_EQ(chown("z.txt", 65534, 65534), 0);
         fs::permissions(dir_, fs::perms(0555));
       },
       true, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    for (const bool failing : {false, true}) {
      SCOPED_TRACE(failing ? "a write that fails" : "a write that succeeds");
      fs::permissions(dir_, fs::perms(0700));
      for (const auto& entry : fs::directory_iterator(dir_)) fs::remove(entry.path());
      Write("z.txt", old);
      c.arrange();
      const struct stat before = StatOf("z.txt");
      const std::function<std::string()> save = [&] {
        if (failing) {  // the file may not grow beyond the old table
          std::signal(SIGXFSZ, SIG_IGN);
          // Both limits drop for good, which is why save may run only within InChild. The old
          // table's 6 bytes fit into 100 and the new table does not.
          const struct rlimit small = {100, 100};
          setrlimit(RLIMIT_FSIZE, &small);
        }
        return ErrorOf<Exception>([&] { SaveTable(curves_); });
      };
      const std::string outcome = InChild(c.asNobody ? AsNobody(save) : save);
      EXPECT_EQ(outcome, failing ? "Stream write error" : "no error");
      const std::string& now = failing ? old : table;
      EXPECT_EQ(Read("z.txt"), now);
      const struct stat after = StatOf("z.txt");
      // The same inode number shows that the file was written in place, and after a failing write
      // that the old content was kept in that very file.
      EXPECT_EQ(after.st_ino, before.st_ino);
      EXPECT_EQ(after.st_uid, before.st_uid);
      EXPECT_EQ(after.st_mode, before.st_mode);
      if (fs::exists("other.txt")) {
        EXPECT_EQ(Read("other.txt"), now);
      }
      EXPECT_EQ(Entries(), c.entries);
    }
  }
  fs::permissions(dir_, fs::perms(0700));
}

// Tables of very many columns where most rows give most columns no point:
// row 0 with a point in its last column only (or in every column), then
// rows of an x and a "#" that gives no column a point, every other one with
// a point for column 0 before it. Each loads whole within an address space
// of 1.5 GB, less than its columns times its rows in doubles, in a child
// process of its own.
TEST_F(TableFile, WideSparseTablesLoadWithinAnAddressSpaceOf1_5GB) {
#if defined(TWINPLOT_EMULATED)
  GTEST_SKIP() << "under an emulator, whose own mappings count against the limit";
#endif
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "under the address sanitizer, whose shadow memory takes terabytes of address space";
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
  GTEST_SKIP() << "under the address sanitizer, whose shadow memory takes terabytes of address space";
#endif
#endif
  const struct {
    std::size_t columns, rows;
    bool everyColumnInRowZero;
  } cases[] = {{100'000, 10'000, false}, {1'000'000, 1'000, false}, {100'000, 10'000, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.columns) + " columns, " + std::to_string(c.rows) + " rows" +
                 (c.everyColumnInRowZero ? ", row 0 full" : ""));
    std::string table = "0 ";
    for (std::size_t j = 0; j + 1 < c.columns; ++j) table += c.everyColumnInRowZero ? "1 " : "# ";
    table += "1 \r\n";
    for (std::size_t k = 1; k <= c.rows; ++k) table += std::to_string(k) + (k % 2 == 1 ? " 2.5 #\r\n" : " #\r\n");
    Write("z.txt", table);
    const std::string outcome = InChild([&] {
      const rlimit limit{.rlim_cur = 1'500'000'000, .rlim_max = 1'500'000'000};
      if (setrlimit(RLIMIT_AS, &limit) != 0) return std::string("no limit set");
      TChart chart;
      std::string error = "no error";
      try {
        LoadTable(chart);
      } catch (const std::exception& e) {
        error = e.what();  // std::bad_alloc too
      }
      std::size_t points = 0;
      for (int j = 0; j < chart.SeriesCount(); ++j) points += static_cast<std::size_t>(chart.Series(j).Count());
      // The x of column 0's first and last points, whole numbers all.
      const auto xs = chart.SeriesCount() > 0 ? chart.Series(0).XValues.Values() : std::span<const double>();
      const auto x = [&](bool last) {
        return xs.empty() ? std::string("-") : std::to_string(static_cast<long long>(last ? xs.back() : xs.front()));
      };
      return error + "; " + std::to_string(chart.SeriesCount()) + " series; " + std::to_string(points) +
             " points; column 0 from x " + x(false) + " to x " + x(true);
    });
    const std::size_t firstColumn = (c.rows + 1) / 2 + (c.everyColumnInRowZero ? 1 : 0);
    const std::size_t points = firstColumn + (c.everyColumnInRowZero ? c.columns - 1 : 1);
    const std::size_t lastOdd = c.rows % 2 == 1 ? c.rows : c.rows - 1;
    EXPECT_EQ(outcome, "no error; " + std::to_string(c.columns) + " series; " + std::to_string(points) +
                           " points; column 0 from x " + (c.everyColumnInRowZero ? "0" : "1") + " to x " +
                           std::to_string(lastOdd));
  }
}

TEST_F(TableFile, ALinkToALongNameSaves) {
  fs::create_directory("data");
  // File names may have 255 bytes on common Linux file systems. A temporary named as in the next
  // test, a dot, the name, a tilde and six characters, adds 8, so 248 is the first length for
  // which it no longer fits: 248 + 8 = 256.
  for (const std::size_t length : {248, 254, 255}) {
    SCOPED_TRACE(length);
    const std::string target = "data/" + std::string(length, 'n');
    fs::remove("z.txt");
    fs::create_symlink(target, "z.txt");
    // The target does not exist yet, so the save has to create it through a dangling link.
    EXPECT_EQ(ErrorOf<Exception>([&] { SaveTable(curves_); }), "no error");
    EXPECT_EQ(Read(target), WriteTable(curves_));
  }
  // Three targets and nothing else: no temporary stayed, whatever it was called.
  EXPECT_EQ(static_cast<std::size_t>(std::distance(fs::directory_iterator("data"), {})), 3u);
}

// Names of the shape a save once gave its temporaries are the user's: a
// save removes only its own (see the fault tests, which make them for real).
TEST_F(TableFile, ASaveLeavesTheFilesOfTheUserThatLookLikeTemporaries) {
  Write(".z.txt~Left01", "a user's copy");
  Write(".z.txt~Held01", "in use by a program of the user's");
  Write("z.txt~", "an editor's backup");
  Write(".z.txt~notours", "a name of another shape");
  const int held = open(".z.txt~Held01", O_RDONLY);
  ASSERT_EQ(flock(held, LOCK_EX), 0);
  SaveTable(curves_);
  close(held);
  SaveTable(curves_);
  EXPECT_EQ(Read(".z.txt~Left01"), "a user's copy");
  EXPECT_EQ(Read(".z.txt~Held01"), "in use by a program of the user's");
  EXPECT_EQ(Read("z.txt~"), "an editor's backup");
  EXPECT_EQ(Read(".z.txt~notours"), "a name of another shape");
  EXPECT_EQ(Entries(), 5u);
}

// ---------------------------------------------------------------------------
// A load sees one state of the file

struct LoadOutcome {
  std::string error;  // the message, empty when the table loaded
  std::vector<Points> series;
  bool operator==(const LoadOutcome&) const = default;
};

std::ostream& operator<<(std::ostream& out, const LoadOutcome& outcome) {
  // Prints sizes and a shortened message, as whole curves or a message of megabytes would bury a
  // failed comparison.
  out << "error \"" << outcome.error.substr(0, 100) << "\", series of";
  for (const Points& points : outcome.series) out << ' ' << points.size();
  return out << " points";
}

LoadOutcome Load(const std::function<void(TChart&)>& load) {
  TChart chart;
  // Curves that a load failed to clear would show up in the outcome as extra series.
  CreateSampleCurves(chart);  // destroyed by every load
  LoadOutcome outcome;
  try {
    load(chart);
  } catch (const Exception& e) {
    outcome.error = e.what();
  }
  // Taken after an error too, so that two loads are equal only if they also leave the same part of
  // a table behind.
  for (int j = 0; j < chart.SeriesCount(); ++j) outcome.series.push_back(PointsOf(chart.Series(j)));
  return outcome;
}

// The table file read through a reader that changes it: change runs once,
// after the piece numbered changeAfter (counting from 1 over every attempt)
// has been read. Until then pieces have at most 64 bytes, so a change can
// fall inside a pass as well as between two.
struct Change {
  int changeAfter = 0;
  std::function<void()> change;
  // Kept here and not in the reader, because a load that starts again opens a new reader while the
  // count must run on.
  int reads = 0;
  bool done = false;
};

class ChangingFile final : public TableFileReader {
 public:
  ChangingFile(std::unique_ptr<TableFileReader> file, Change& change) : file_(std::move(file)), change_(change) {}
  // The state of the real open file is passed on unaltered, so the load can notice the change made
  // behind it.
  std::optional<TableFileState> State() const noexcept override { return file_->State(); }
  std::size_t Read(std::uint64_t offset, char* into, std::size_t room) override {
    const std::size_t got = file_->Read(offset, into, change_.done ? room : std::min<std::size_t>(room, 64));
    // The change runs after the piece was read, so the caller holds old bytes while the file is
    // already new. Once done, the counting stops and pieces get their full size again.
    if (!change_.done && ++change_.reads == change_.changeAfter) {
      change_.change();
      change_.done = true;
    }
    return got;
  }

 private:
  std::unique_ptr<TableFileReader> file_;
  Change& change_;
};

// A table saved a while ago, so that any write since gives it a new time.
void WriteOldTable(const std::string& bytes) {
  std::ofstream("z.txt", std::ios::binary | std::ios::trunc) << bytes;
  fs::last_write_time("z.txt", fs::file_time_type::clock::now() - std::chrono::hours(1));
}

TEST_F(TableFile, ALoadOfAFileChangedWhileItIsReadEndsAsAFreshLoadOfTheChangedFile) {
  const std::string sample = WriteTable(curves_);
  std::string sameSize = sample;
  // Digits are swapped one for one, so the size stays the same and cannot give the change away.
  std::replace(sameSize.begin(), sameSize.end(), '3', '4');
  std::string wide = "0 ";
  // Runs up to and including kMaxColumns, which makes one column more than the limit after the x
  // of 0.
  for (std::size_t j = 0; j <= kMaxColumns; ++j) wide += "1 ";
  wide += "\r\n";
  const auto inPlace = [](const std::string& bytes) {
    // Truncates and rewrites the existing file, so a reader that has it open sees the new bytes;
    // the rename case below leaves the open file untouched.
    return [bytes] { std::ofstream("z.txt", std::ios::binary | std::ios::trunc) << bytes; };
  };
  // A file written to is loaded as it is after the change; one that another
  // file took the name of, or that lost its name, is still whole and loads as
  // it was.
  const struct {
    const char* name;
    std::function<void()> change;
    bool changesTheOpenFile;
  } cases[] = {
      {"cut to 0 bytes", [] { ASSERT_EQ(truncate("z.txt", 0), 0); }, true},
      {"rewritten as a table of too many columns", inPlace(wide), true},
      {"rewritten with other numbers, same size", inPlace(sameSize), true},
      {"grown by a row", [] { std::ofstream("z.txt", std::ios::binary | std::ios::app) << "200 1 2 3 \r\n"; }, true},
      {"replaced under its name",
       [&] {
         Write("z.new", sameSize);
         fs::rename("z.new", "z.txt");
       },
       false},
      {"removed", [] { fs::remove("z.txt"); }, false},
  };
  WriteOldTable(sample);
  const LoadOutcome asOpened = Load([](TChart& chart) { LoadTable(chart); });
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Tries the change after piece 1, 2, 3 and so on. The loop has no bound of its own: it ends at
    // the first load that finishes before its change was due.
    for (int after = 1;; ++after) {
      WriteOldTable(sample);
      Change change{after, c.change};
      const LoadOutcome outcome = Load([&](TChart& chart) {
        LoadTable(chart, "z.txt", [&](const std::string& file) {
          return std::make_unique<ChangingFile>(OpenTableFile(file), change);
        });
      });
      if (!change.done) break;  // the load read fewer pieces: every place was tried
      // Loaded afterwards, when the changed table lies on disk undisturbed, so it gives what the
      // disturbed load should have come to.
      const LoadOutcome fresh = c.changesTheOpenFile ? Load([](TChart& chart) { LoadTable(chart); }) : asOpened;
      ASSERT_EQ(outcome, fresh) << "changed after piece " << after;
    }
  }
  // What the cases above must come to, as each changed file alone gives it.
  WriteOldTable(sample);
  // Checked against a fixed outcome, since the loop above compares one load with another and would
  // miss a fault common to both.
  Change cut{1, [] { ASSERT_EQ(truncate("z.txt", 0), 0); }};
  const LoadOutcome empty = Load([&](TChart& chart) {
    LoadTable(chart, "z.txt", [&](const std::string& file) { return std::make_unique<ChangingFile>(OpenTableFile(file), cut); });
  });
  EXPECT_EQ(empty, (LoadOutcome{"List index out of bounds (0)", {}}));
  WriteOldTable(sample);
  Change widened{1, inPlace(wide)};
  const LoadOutcome tooWide = Load([&](TChart& chart) {
    LoadTable(chart, "z.txt",
              [&](const std::string& file) { return std::make_unique<ChangingFile>(OpenTableFile(file), widened); });
  });
  EXPECT_FALSE(tooWide.error.empty());
  EXPECT_TRUE(tooWide.series.empty());
}

// Appends a row to the file after every piece read from it, and notes how
// far each attempt read against the file's size when it was opened.
class GrowingFile final : public TableFileReader {
 public:
  GrowingFile(std::unique_ptr<TableFileReader> file, std::vector<std::pair<std::uint64_t, std::uint64_t>>& reach)
      : file_(std::move(file)), reach_(reach) {
    // One reader is made per attempt, so each attempt starts an entry of its own, with the size
    // before this reader appends anything.
    reach_.emplace_back(fs::file_size("z.txt"), 0);
  }
  std::optional<TableFileState> State() const noexcept override { return file_->State(); }
  std::size_t Read(std::uint64_t offset, char* into, std::size_t room) override {
    const std::size_t got = file_->Read(offset, into, room);
    reach_.back().second = std::max(reach_.back().second, offset + got);
    // Appended after the read, so that an attempt always finds its file changed and none can
    // succeed.
    std::ofstream("z.txt", std::ios::binary | std::ios::app) << "7 8 9 10 \r\n";
    return got;
  }

 private:
  std::unique_ptr<TableFileReader> file_;
  std::vector<std::pair<std::uint64_t, std::uint64_t>>& reach_;
};

TEST_F(TableFile, AFileThatGrowsWhileItIsReadIsNotFollowed) {
  SaveTable(curves_);
  std::vector<std::pair<std::uint64_t, std::uint64_t>> reach;  // per attempt: size at open, furthest byte read
  TChart chart;
  EXPECT_EQ(ErrorOf<EFOpenError>([&] {
              LoadTable(chart, "z.txt",
                        [&](const std::string& file) { return std::make_unique<GrowingFile>(OpenTableFile(file), reach); });
            }),
            "Cannot open file \"" + (dir_ / "z.txt").string() + "\". The file kept changing while it was read");
  EXPECT_EQ(chart.SeriesCount(), 0);
  // At least one retry, but a bounded number of them, and below no attempt reads past the size its
  // file had at the start, though more rows were there by then.
  EXPECT_GE(reach.size(), 2u);
  EXPECT_LE(reach.size(), 10u);
  for (const auto& [size, furthest] : reach) EXPECT_LE(furthest, size);
}

TEST_F(TableFile, ALoadEndsWhileAnotherProgramKeepsAppending) {
  SaveTable(curves_);
  const pid_t writer = fork();
  if (writer == 0) {
    // Appends rows until killed, up to 16 MB, so a load that followed the
    // file would still end.
    const int fd = open("z.txt", O_WRONLY | O_APPEND);
    std::string rows;
    for (int i = 0; i < 1000; ++i) rows += "1 2 3 4 \r\n";
    // A write appends 1000 rows of 10 bytes, 10,000 bytes, so the limit of 16,777,216 is reached
    // after 1678 writes.
    for (std::size_t size = 0; size < (16u << 20) && write(fd, rows.data(), rows.size()) > 0; size += rows.size()) {
    }
    _exit(0);
  }
  const std::string keptChanging =
      "Cannot open file \"" + (dir_ / "z.txt").string() + "\". The file kept changing while it was read";
  for (int load = 0; load < 3; ++load) {
    TChart chart;
    const std::string error = ErrorOf<Exception>([&] { LoadTable(chart); });
    // Timing decides which of the two comes out; what matters is that the load ends, and that a
    // load given up leaves no series.
    EXPECT_TRUE(error == keptChanging || error == "no error") << error;
    if (error == keptChanging) {
      EXPECT_EQ(chart.SeriesCount(), 0);
    }
  }
  // Works even if the writer has already ended, since its process number stays taken until waitpid
  // collects it.
  kill(writer, SIGKILL);
  waitpid(writer, nullptr, 0);
}

// Sets one variable of the environment for a scope and puts it back after.
class EnvironmentScope {
 public:
  EnvironmentScope(const char* name, const char* value) : name_(name) {
    // Copied into a string, because setenv may invalidate the text that getenv points to. A
    // variable that was not set leaves old_ empty, which the destructor tells apart from one set
    // to an empty value.
    if (const char* old = std::getenv(name)) old_ = old;
    setenv(name, value, 1);
  }
  ~EnvironmentScope() {
    if (old_) {
      setenv(name_, old_->c_str(), 1);
    } else {
      unsetenv(name_);
    }
  }

 private:
  const char* name_;
  std::optional<std::string> old_;
};

// Makes, in a fresh folder, a locale of the given decimal symbol (a
// character name such as "<U002C>") for LOCPATH, named xx_TEST.UTF-8.
std::optional<fs::path> LocaleWithSymbol(const std::string& symbol) {
  char pattern[] = "/tmp/twinplot-locale-XXXXXX";
  // mkdtemp writes the folder's final name over the X's in pattern, so the path is taken from it
  // afterwards.
  if (mkdtemp(pattern) == nullptr) return std::nullopt;
  const fs::path dir = pattern;
  // The stream is a temporary object that closes at the end of the statement, so the whole
  // definition is on disk before localedef reads it.
  std::ofstream(dir / "numbers") << "LC_NUMERIC\ndecimal_point \"" << symbol
                                  << "\"\nthousands_sep \"\"\ngrouping -1\nEND LC_NUMERIC\n";
  // -c: the other categories stay undefined, which localedef warns about.
  // The compiled locale is in the byte order of the machine that reads it,
  // which under an emulator is not the one that runs localedef.
  const char* const order = std::endian::native == std::endian::big ? " --big-endian" : " --little-endian";
  const std::string command = "localedef -c" + std::string(order) + " -i " + (dir / "numbers").string() +
                              " -f UTF-8 " + (dir / "xx_TEST.UTF-8").string() + " >/dev/null 2>&1";
  (void)std::system(command.c_str());
  // The file made decides, not the exit status, which localedef's warnings can make nonzero. On
  // success the caller has to remove the folder.
  if (!fs::exists(dir / "xx_TEST.UTF-8" / "LC_NUMERIC")) {
    fs::remove_all(dir);
    return std::nullopt;
  }
  return dir;
}

TEST(UserDecimalSeparator, IsTheEnvironmentsNumberSymbolWhenItIsOneByte) {
  {
    // LC_ALL outranks LC_NUMERIC and LANG, so whatever the machine running the test has set there
    // does not matter.
    const EnvironmentScope all("LC_ALL", "C");
    EXPECT_EQ(UserDecimalSeparator(), '.');
  }
  {
    // A locale the system does not have cannot supply a symbol.
    const EnvironmentScope all("LC_ALL", "xx_NOWHERE.UTF-8");
    EXPECT_EQ(UserDecimalSeparator(), '.');
  }
  const struct {
    const char* symbol;
    char separator;
  } cases[] = {
      {"<U002C>", ','},  // the comma
      {"<U066B>", '.'},  // the Arabic decimal separator: two bytes in UTF-8
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.symbol);
    const std::optional<fs::path> dir = LocaleWithSymbol(c.symbol);
    if (!dir) GTEST_SKIP() << "localedef cannot make a locale here";
    {
      // The C library looks for locales in LOCPATH. The inner block puts both variables back
      // before the folder they point to is removed.
      const EnvironmentScope path("LOCPATH", dir->c_str());
      const EnvironmentScope all("LC_ALL", "xx_TEST.UTF-8");
      EXPECT_EQ(UserDecimalSeparator(), c.separator);
    }
    fs::remove_all(*dir);
  }
}

}  // namespace
