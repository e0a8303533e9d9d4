#include "core/table_follow.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "core/errors.h"
#include "core/series.h"
#include "fresh_directory.h"
#include "table_reading.h"

namespace {

using Kind = TableFollowChange::Kind;

std::string Rows(int from, int to, std::string_view end = "\r\n") {
  std::string text;
  for (int r = from; r < to; ++r) {
    text += std::to_string(r) + ' ' + std::to_string(r * 2) + ' ' + (r % 3 == 0 ? "#" : std::to_string(static_cast<long long>(r) * r)) + ' ';
    text += end;
  }
  return text;
}

class TableFollow : public InFreshDirectory {
 protected:
  static void Append(const std::string& bytes) {
    std::ofstream(TableFileName, std::ios::binary | std::ios::app) << bytes;
  }
  static void Poke(std::uint64_t at, char byte) {
    std::fstream file(TableFileName, std::ios::binary | std::ios::in | std::ios::out);
    file.seekp(static_cast<std::streamoff>(at));
    file.put(byte);
  }
  // What a fresh load of the file's complete rows gives, as the follower
  // reads them.
  static TableOutcome Fresh() {
    std::string text = Read(TableFileName);
    const std::size_t end = text.find_last_of("\r\n");
    text.resize(end == std::string::npos ? 0 : end + 1);
    // Where no row is complete yet the follower waits with an empty chart,
    // where a load would report that there is no row.
    if (text.empty()) return OutcomeOf(TChart(), "");
    return ReadShared(text, '.', {});
  }
  // One look of the follower, and the chart it leaves.
  Kind Follow() {
    std::string error;
    Kind kind = Kind::kNone;
    try {
      kind = follower_.Update(chart_, '.').kind;
    } catch (const EConvertError& e) {
      error = "EConvertError " + e.Message();
    }
    followed_ = OutcomeOf(chart_, error);
    return kind;
  }

  TableFollower follower_;
  TChart chart_;
  TableOutcome followed_;
};

// Each step changes the file and is followed by one look; after it the
// chart is what a fresh load gives, and the look read as said.
struct Step {
  const char* name;
  enum { append, write, renameOver, truncate, poke, remove } op;
  std::string bytes;
  Kind kind;
  // poke: the byte's offset, in the last row or the first, and whether a
  // row is then appended.
  std::uint64_t offset = 0;
  bool inLastRow = true, grow = false;
};

TEST_F(TableFollow, EachChangeEndsAsAFreshLoad) {
  const std::string start = Rows(0, 5);
  const std::vector<Step> steps = {
      {"whole rows appended", Step::append, Rows(5, 9), Kind::kAppended},
      {"unchanged", Step::append, "", Kind::kNone},
      {"a row split: its first part", Step::append, "9 18 8", Kind::kAppended},
      {"a row split: the rest", Step::append, "1 \r\n", Kind::kAppended},
      {"a row ending in CR", Step::append, "10 20 100 \r", Kind::kAppended},
      {"its LF", Step::append, "\n", Kind::kAppended},
      {"a row whose x falls", Step::append, "2.5 7 # \r\n", Kind::kAppended},
      {"lone LF rows", Step::append, Rows(11, 14, "\n"), Kind::kAppended},
      {"a rename over the file", Step::renameOver, Rows(0, 3), Kind::kReread},
      {"appended to the new file", Step::append, Rows(3, 6), Kind::kAppended},
      {"truncated", Step::truncate, Rows(0, 2), Kind::kReread},
      {"last row rewritten, size kept", Step::poke, "7", Kind::kReread, 0},
      {"last row rewritten, grown", Step::poke, "3", Kind::kReread, 2, true, true},
      {"first row rewritten, grown", Step::poke, "5", Kind::kReread, 2, false, true},
      {"removed", Step::remove, "", Kind::kMissing},
      {"still missing", Step::remove, "", Kind::kMissing},
      {"back again", Step::write, Rows(20, 30), Kind::kReread},
      {"appended after it", Step::append, Rows(30, 31), Kind::kAppended},
      {"emptied", Step::truncate, "", Kind::kReread},
      {"a first row again", Step::append, Rows(0, 1), Kind::kReread},
  };
  Write(TableFileName, start);
  ASSERT_EQ(Follow(), Kind::kReread);
  EXPECT_EQ(followed_, Fresh());
  for (const Step& step : steps) {
    SCOPED_TRACE(step.name);
    switch (step.op) {
      case Step::append: Append(step.bytes); break;
      case Step::write: Write(TableFileName, step.bytes); break;
      case Step::renameOver:
        Write("z.new", step.bytes);
        std::filesystem::rename("z.new", TableFileName);
        break;
      case Step::truncate: std::filesystem::resize_file(TableFileName, step.bytes.size()); break;
      case Step::poke: {
        const std::string text = Read(TableFileName);
        Poke((step.inLastRow ? text.rfind('\n', text.size() - 2) + 1 : 0) + step.offset, step.bytes[0]);
        if (step.grow) Append(Rows(40, 41));
        break;
      }
      case Step::remove: std::filesystem::remove(TableFileName); break;
    }
    EXPECT_EQ(Follow(), step.kind);
    if (step.kind != Kind::kMissing) {
      EXPECT_EQ(followed_, Fresh());
    }
  }
}

// Rows appended after a read whole go to series that shared their x: each
// takes its own points, the others' left as they were, in order or not.
TEST_F(TableFollow, RowsAppendedToSeriesThatShareTheirX) {
  const auto rows = [](int from, int to) {
    std::string text;
    for (int r = from; r < to; ++r) text += std::to_string(r) + ' ' + std::to_string(r * 2) + ' ' + std::to_string(-r) + " \r\n";
    return text;
  };
  Write(TableFileName, rows(0, 7));
  ASSERT_EQ(Follow(), Kind::kReread);
  ASSERT_EQ(chart_.Series(0).XValues.Values().data(), chart_.Series(1).XValues.Values().data());
  const std::vector<std::string> appended = {rows(7, 12), "3.5 1 2 \r\n" + rows(12, 13), rows(13, 14) + "-1 # 4 \r\n"};
  for (const std::string& more : appended) {
    Append(more);
    EXPECT_EQ(Follow(), Kind::kAppended);
    EXPECT_EQ(followed_, Fresh());
  }
}

TEST_F(TableFollow, AMissingFileKeepsTheChart) {
  Write(TableFileName, Rows(0, 4));
  Follow();
  const TableOutcome before = followed_;
  std::filesystem::remove(TableFileName);
  EXPECT_EQ(Follow(), Kind::kMissing);
  EXPECT_EQ(followed_, before);
  EXPECT_EQ(before.xs.size(), 2u);
}

TEST_F(TableFollow, AFileThereThatCannotBeOpenedIsTheLoadsError) {
  Write(TableFileName, Rows(0, 4));
  Follow();
  std::filesystem::remove(TableFileName);
  std::filesystem::create_directory(TableFileName);
  std::string message;
  try {
    follower_.Update(chart_, '.');
  } catch (const EFOpenError& e) {
    message = e.Message();
  }
  TChart loaded;
  EXPECT_EQ(message, ErrorOf<EFOpenError>([&] { LoadTable(loaded); }));
  EXPECT_NE(message, "no error");
}

TEST_F(TableFollow, AFieldThatIsNoNumberKeepsTheEarlierPoints) {
  Write(TableFileName, Rows(0, 4));
  Follow();
  Append(Rows(4, 6) + "6 12 x \r\n" + Rows(7, 8));
  Follow();
  EXPECT_EQ(followed_.error, "EConvertError 'x' is not a valid floating point value");
  EXPECT_EQ(followed_, Fresh());
  ASSERT_EQ(followed_.xs.size(), 2u);
  EXPECT_EQ(followed_.xs[0].size(), 7u);  // row 6 still gives column 0 its point, as a load does
}

TEST_F(TableFollow, AFileGrowingWhileItIsReadEndsAsAFreshLoad) {
  Write(TableFileName, Rows(0, 200'000));
  std::atomic<bool> done = false;
  std::thread writer([&] {
    for (int r = 200'000; r < 200'400; ++r) Append(Rows(r, r + 1));
    done = true;
  });
  std::string error;
  // Looks while the writer writes, each reading one state of the file.
  while (!done) {
    try {
      follower_.Update(chart_, '.');
    } catch (const EFOpenError& e) {
      error = e.Message();  // a file that never stopped changing under a whole read
      follower_.Forget();
    }
  }
  writer.join();
  follower_.Update(chart_, '.');
  EXPECT_EQ(OutcomeOf(chart_, ""), Fresh()) << error;
}

}  // namespace
