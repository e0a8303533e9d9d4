// The table file under faults: every system call of a save failing once, or
// interrupted once, and saves killed at random moments.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <iterator>
#include <memory>
#include <random>
#include <string>
#include <thread>

#include "core/column_table.h"
#include "core/table_file.h"
#include "core/errors.h"
#include "core/sample_curves.h"
#include "core/series.h"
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
    InFreshDirectory::TearDown();
  }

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

}  // namespace
