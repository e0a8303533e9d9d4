#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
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

TEST_F(TableFile, AnEmptyTableSavesZeroBytesThatLoadAsAnIndexError) {
  TChart designTime;
  designTime.AddSeries(std::make_unique<TLineSeries>());
  SaveTable(designTime);
  EXPECT_EQ(fs::file_size("z.txt"), 0u);
  TChart chart;
  EXPECT_EQ(ErrorOf<EStringListError>([&] { LoadTable(chart); }), "List index out of bounds (0)");
  EXPECT_EQ(chart.SeriesCount(), 0);
}

}  // namespace
