#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "core/column_table.h"
#include "core/errors.h"
#include "core/sample_curves.h"
#include "core/series.h"

namespace fs = std::filesystem;

namespace {

// Each test runs in a fresh working directory of its own.
class TableFile : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/twinplot-test-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
    previous_ = fs::current_path();
    fs::current_path(dir_);
    CreateSampleCurves(curves_);
  }
  void TearDown() override {
    fs::current_path(previous_);
    fs::remove_all(dir_);
  }

  static std::string Read(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }
  static void Write(const fs::path& file, const std::string& bytes) {
    std::ofstream(file, std::ios::binary) << bytes;
  }
  // Only this directory's entries, to see that nothing was left behind.
  std::size_t Entries() const {
    return static_cast<std::size_t>(std::distance(fs::directory_iterator(dir_), {}));
  }

  fs::path dir_, previous_;
  TChart curves_;
};

template <typename Error, typename Call>
std::string ErrorOf(Call call) {
  try {
    call();
  } catch (const Error& e) {
    return e.what();
  }
  return "no error";
}

TEST_F(TableFile, SaveThenLoad) {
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
  EXPECT_EQ(chart.Series(0).Count(), 36);
  EXPECT_EQ(chart.Series(1).Count(), 71);
  EXPECT_EQ(chart.Series(2).Count(), 101);
}

TEST_F(TableFile, LoadWithoutAFileEmptiesTheChartAndNamesThePath) {
  TChart chart;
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
  ASSERT_EQ(mkfifo("z.txt", 0644), 0);
  TChart chart;
  EXPECT_EQ(ErrorOf<EFOpenError>([&] { LoadTable(chart); }),
            "Cannot open file \"" + (dir_ / "z.txt").string() + "\". Invalid argument");
}

TEST_F(TableFile, ALinkStaysALinkAndItsTargetIsReplaced) {
  fs::create_directory("data");
  Write("data/table", "old");
  fs::create_symlink("data/table", "z.txt");
  SaveTable(curves_);
  EXPECT_TRUE(fs::is_symlink("z.txt"));
  EXPECT_EQ(Read("data/table"), WriteTable(curves_));
  EXPECT_EQ(static_cast<std::size_t>(std::distance(fs::directory_iterator("data"), {})), 1u);
}

TEST_F(TableFile, PermissionsAreThoseOfAnInPlaceWrite) {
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
  // Under a file size limit, with its signal ignored, the write comes up short.
  struct rlimit old {};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
  const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
  struct rlimit small = old;
  small.rlim_cur = 1000;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  const std::string message = ErrorOf<EWriteError>([&] { SaveTable(curves_); });
  setrlimit(RLIMIT_FSIZE, &old);
  std::signal(SIGXFSZ, previousHandler);

  EXPECT_EQ(message, "Stream write error");
  EXPECT_EQ(Read("z.txt"), "1 2 \r\n");
  EXPECT_EQ(Entries(), 1u);
}

TEST_F(TableFile, SaveWithoutSeriesWritesNoFile) {
  TChart empty;
  EXPECT_EQ(ErrorOf<EListError>([&] { SaveTable(empty); }), "List index out of bounds (0)");
  EXPECT_FALSE(fs::exists("z.txt"));
}

TEST_F(TableFile, RowsLongerThanAReadLoadWhole) {
  // Rows of several megabytes, beyond any one piece read from the file.
  std::string ignored;
  for (int i = 0; i < 1'500'000; ++i) ignored += "# ";
  const std::string wide(3'000'000, '4');
  Write("z.txt", "1 2 \r\n2 3 " + ignored + "\r\n3 " + wide + "x \r\n");
  TChart chart;
  const std::string message = ErrorOf<EConvertError>([&] { LoadTable(chart); });
  EXPECT_TRUE(message == "'" + wide + "x' is not a valid floating point value") << message.substr(0, 80);
  ASSERT_EQ(chart.SeriesCount(), 1);
  EXPECT_EQ(chart.Series(0).Count(), 2);
  EXPECT_EQ(chart.Series(0).YValues.Value(1), 3);
}

TEST_F(TableFile, AnEmptyTableSavesZeroBytesThatLoadAsAnIndexError) {
  TChart designTime;
  designTime.AddSeries(std::make_unique<TLineSeries>());
  SaveTable(designTime);
  EXPECT_EQ(fs::file_size("z.txt"), 0u);
  TChart chart;
  EXPECT_EQ(ErrorOf<EStringListError>([&] { LoadTable(chart); }), "List index out of bounds (0)");
  EXPECT_EQ(chart.SeriesCount(), 0);
}

// Runs call in a child process that is not root (CI runs as root, whom no
// permission stops) and returns the message of the error it raised.
template <typename Error, typename Call>
std::string ErrorAsAnotherUser(Call call) {
  int channel[2];
  if (pipe(channel) != 0) return "no pipe";
  const pid_t child = fork();
  if (child == 0) {
    close(channel[0]);
    std::string message = "could not leave root";
    if (getuid() != 0 || (setgid(65534) == 0 && setuid(65534) == 0)) message = ErrorOf<Error>(call);
    (void)!write(channel[1], message.data(), message.size());
    _exit(0);
  }
  close(channel[1]);
  std::string message;
  char buffer[512];
  for (ssize_t got; (got = read(channel[0], buffer, sizeof buffer)) > 0;) message.append(buffer, static_cast<std::size_t>(got));
  close(channel[0]);
  waitpid(child, nullptr, 0);
  return message;
}

TEST_F(TableFile, PermissionsThatStopTheUser) {
  const std::string path = (dir_ / "z.txt").string();
  fs::permissions(dir_, fs::perms(0555));
  EXPECT_EQ(ErrorAsAnotherUser<EFCreateError>([&] { SaveTable(curves_); }),
            "Cannot create file \"" + path + "\". Permission denied");

  fs::permissions(dir_, fs::perms(0777));
  Write("z.txt", "1 2 \r\n");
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
    for (int round = 0; round < kRounds; ++round) SaveTable(round % 2 ? small : large);
    _exit(0);
  }
  int loads = 0, mixed = 0;
  std::string firstProblem;
  for (int status = 0; waitpid(saver, &status, WNOHANG) == 0 || loads < 20; ++loads) {
    TChart chart;
    try {
      LoadTable(chart);
    } catch (const Exception& e) {
      ++mixed;
      if (firstProblem.empty()) firstProblem = e.what();
      continue;
    }
    const int columns = chart.SeriesCount();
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

}  // namespace
