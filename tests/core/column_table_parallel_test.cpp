// The reading shared among threads against the serial one: on every table of
// the fuzz corpora, on long tables that fail at a random field, on rows in
// random order, and with a piece boundary on every byte of a small table,
// the series, their points, their order, the error and what survives it are
// the same to the bit.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "core/number_text.h"
#include "core/series.h"
#include "core/worker_pool.h"
#include "tests/core/table_reading.h"

namespace {

// Threads kept from one reading to the next, as a caller may give them.
WorkerPool& KeptPool() {
  static WorkerPool pool(3);
  return pool;
}

void ExpectSameAtEveryShare(const std::string& text, char separator) {
  const TableOutcome serial = ReadSerially(text, separator);
  for (const std::size_t piece : {1, 64}) {
    EXPECT_TRUE(ReadShared(text, separator, {.pieceBytes = piece, .pool = &KeptPool()}) == serial)
        << "a kept pool, pieces of " << piece;
  }
  for (const TableReading& share : Shares()) {
    SCOPED_TRACE(testing::Message() << share.threads << " threads, pieces of " << share.pieceBytes);
    EXPECT_TRUE(ReadShared(text, separator, share) == serial);
    EXPECT_TRUE(ReadShared(text, separator, share, 5) == serial) << "read 5 bytes at a time";
  }
}

TEST(ParallelRead, EveryTableOfTheFuzzCorporaReadsAsSerially) {
  std::size_t tables = 0;
  for (const char* folder : {"corpus/column_table_read_fuzz", "regressions/column_table_read_fuzz"}) {
    for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::path(TWINPLOT_FUZZ_DIR) / folder)) {
      std::ifstream in(entry.path(), std::ios::binary);
      const std::string text{std::istreambuf_iterator<char>(in), {}};
      SCOPED_TRACE(entry.path().filename().string());
      const TableOutcome serial = ReadSerially(text, '.');
      for (const unsigned threads : {1u, 2u, 3u, 8u}) {
        for (const std::size_t piece : {std::size_t{1}, std::size_t{3}, text.size() / 3 + 1}) {
          EXPECT_TRUE(ReadShared(text, '.', {.threads = threads, .pieceBytes = piece}) == serial)
              << threads << " threads, pieces of " << piece;
        }
      }
      EXPECT_TRUE(ReadShared(text, ',', {.threads = 3, .pieceBytes = 2}) == ReadSerially(text, ','));
      ++tables;
    }
  }
  EXPECT_GT(tables, 100u);  // the corpora were found
}

TEST(ParallelRead, APieceBoundaryOnEveryByte) {
  using namespace std::string_literals;
  const std::string tables[] = {
      "3 1 # \r\n-0 2 3 \n0 4 5 \r1 # 6 \r\n\r\n"s,
      "5 1,5 2 \r\n4 1 \n\r3 2 3 \r\n"s,
      "2 1 2 \r\n1 3 # \r\n1 1E999 4 \r\n0 5 6 \r\n"s,
      "1 2 \r\n0 3 \r\n\0009 9 \r\n"s,
      "0 1 2 \r\r\n-1 2 3 \r"s,
      "9 1 \r\n7 2 \r\n3 # \r\n-1 4 \r\n"s,
      "3 1 \r\n3 2 \r\n0 3 \r\n-0 4 \r\n-2 5 \r\n"s,
      "9 1 2 \r\n7 2 3 \r\n3 4 5 \r\n-0 4 6 \r\n-1 7 8 \r\n"s,
      "2 1 2 \r\n1 3 4 \r\n0 5 6 \r\n-0 7 8 \r\n9 9 9 \r\n"s,
      "0 1 2 \r\n1 3 4 \r\n1 5 6 \r\n2 7 x \r\n"s,
  };
  for (const std::string& table : tables) {
    SCOPED_TRACE(testing::PrintToString(table));
    for (const char separator : {'.', ','}) {
      const TableOutcome serial = ReadSerially(table, separator);
      for (const unsigned threads : {1u, 2u, 3u, 8u}) {
        for (std::size_t piece = 1; piece <= table.size(); ++piece) {
          EXPECT_TRUE(ReadShared(table, separator, {.threads = threads, .pieceBytes = piece}) == serial)
              << threads << " threads, pieces of " << piece;
        }
      }
    }
  }
}

// Rows of x with repeats, 0 and -0 among them, and columns with "#" here and
// there (or, without holes, none), in the order random gives.
std::string RandomRows(std::mt19937& random, int rows, int columns, bool holes = true) {
  const double xs[] = {0.0, -0.0, 1.0, -1.0, 2.5, 1e-300, -1e300, 7.0, 7.0, 3.25};
  std::uniform_int_distribution<int> pick(0, std::size(xs) - 1), value(-5000, 5000), hash(0, 9);
  std::string table;
  for (int r = 0; r < rows; ++r) {
    const double x = hash(random) < 3 ? xs[pick(random)] : value(random) / 8.0;
    table += NumberToText(x) + " ";
    for (int j = 0; j < columns; ++j) table += holes && hash(random) == 0 ? "# " : std::to_string(value(random)) + " ";
    table += "\r\n";
  }
  return table;
}

TEST(ParallelRead, RowsInRandomOrder) {
  std::mt19937 random(18);
  for (int t = 0; t < 6; ++t) ExpectSameAtEveryShare(RandomRows(random, 300 + 50 * t, 1 + t % 3), '.');
  // Every column with a point in every row, some with holes beside them.
  for (int t = 0; t < 4; ++t) ExpectSameAtEveryShare(RandomRows(random, 400, 1 + t, false), '.');
  ExpectSameAtEveryShare(RandomRows(random, 300, 2, false) + "5 # 1 \r\n" + RandomRows(random, 300, 2, false), '.');
}

// Appends the row of x to table, and its points to inserted one by one: for
// each of inserted's series a value drawn from value, or "#" where hole says.
template <typename Hole, typename Value>
void AddRow(std::string& table, TChart& inserted, double x, Hole hole, Value value) {
  table += (std::signbit(x) && x == 0 ? std::string("-0") : NumberToText(x)) + " ";  // "0" would lose the sign
  for (int j = 0; j < inserted.SeriesCount(); ++j) {
    if (hole(j)) {
      table += "# ";
      continue;
    }
    const double y = value();
    table += NumberToText(y) + " ";
    inserted.Series(j).AddXY(x, y);
  }
  table += "\r\n";
}

// Rows in no order against a chart built as the system describes a load,
// one point at a time through the series' ordered insertion, which no
// reading shares code with: x that differ in few bits (short non-negative
// decimals, -0 among them, with many repeats) and in all of them (both
// signs, huge and tiny magnitudes); every column with a point in every row,
// and some with holes. The numbers are exact in their text.
TEST(ParallelRead, RowsInNoOrderGiveWhatInsertingThemOneByOneGives) {
  std::mt19937 random(25);
  const std::vector<double> narrow = {0.0, -0.0, 1.0, 2.5, 7.0, 7.0, 3.25, 1e6};
  const std::vector<double> wide = {0.0, -0.0, -1.0, 2.5, 1e-300, -1e300, 7.0, -7.0};
  for (const bool wideX : {false, true}) {
    for (const bool holes : {false, true}) {
      const std::vector<double>& xs = wideX ? wide : narrow;
      std::uniform_int_distribution<std::size_t> pick(0, xs.size() - 1);
      std::uniform_int_distribution<int> eighths(0, 80000), value(-5000, 5000), hash(0, 9);
      TChart inserted;
      const int columns = 3;
      for (int j = 0; j < columns; ++j) inserted.AddSeries(std::make_unique<TLineSeries>());
      std::string table;
      for (int r = 0; r < 20'000; ++r) {
        const double x = hash(random) < 3 ? xs[pick(random)] : (wideX ? value(random) : eighths(random)) / 8.0;
        // Row 0 gives every column a point, so each starts with its list.
        AddRow(
            table, inserted, x, [&](int j) { return holes && j != 0 && r != 0 && hash(random) == 0; },
            [&] { return value(random); });
      }
      SCOPED_TRACE(testing::Message() << (wideX ? "wide x" : "narrow x") << (holes ? ", holes" : ""));
      const TableOutcome expected = OutcomeOf(inserted, "");
      EXPECT_TRUE(ReadSerially(table, '.') == expected);
      for (const unsigned threads : {2u, 3u, 8u}) {
        EXPECT_TRUE(ReadShared(table, '.', {.threads = threads, .pieceBytes = 4096}) == expected) << threads;
      }
    }
  }
}

// The columns with a point in every row share one list of x, in any order
// of the rows and on any number of threads, and a column with holes has a
// list of its own; each series holds what inserting its points one by one
// gives.
TEST(ParallelRead, TheColumnsWithAPointInEveryRowShareOneListOfX) {
  std::mt19937 random(31);
  std::uniform_int_distribution<int> value(-5000, 5000), hash(0, 9);
  const struct {
    const char* name;
    std::function<double(int)> x;
  } orders[] = {
      {"ascending with ties", [](int r) { return (r / 3) * 0.5; }},
      {"descending", [](int r) { return -r * 0.25; }},
      {"descending with ties", [](int r) { return -(r / 2) * 0.25; }},
      {"in no order", [&](int) { return value(random) / 8.0; }},
  };
  for (const auto& order : orders) {
    for (const int full : {1, 2, 3}) {
      for (const bool holes : {false, true}) {
        SCOPED_TRACE(testing::Message() << order.name << ", " << full << " full columns" << (holes ? " and one with holes" : ""));
        const int columns = full + (holes ? 1 : 0);
        TChart inserted;
        for (int j = 0; j < columns; ++j) inserted.AddSeries(std::make_unique<TLineSeries>());
        std::string table;
        for (int r = 0; r < 5000; ++r) {
          AddRow(
              table, inserted, order.x(r), [&](int j) { return j == full && r != 0 && hash(random) == 0; },
              [&] { return value(random); });
        }
        for (const unsigned threads : {1u, 3u}) {
          TChart chart;
          ReadTable(table, '.', chart, {.threads = threads, .pieceBytes = 4096});
          EXPECT_TRUE(OutcomeOf(chart, "") == OutcomeOf(inserted, "")) << threads << " threads";
          const double* const shared = chart.Series(0).XValues.Values().data();
          for (int j = 1; j < columns; ++j) {
            if (j < full) {
              EXPECT_EQ(chart.Series(j).XValues.Values().data(), shared) << "column " << j << ", " << threads << " threads";
            } else {
              EXPECT_NE(chart.Series(j).XValues.Values().data(), shared) << "column " << j << ", " << threads << " threads";
            }
          }
        }
      }
    }
  }
}

// The room for the rows is judged from the first megabyte: rows that grow
// shorter after it overrun that room, rows that grow longer leave it half
// used; the points are those of the rows all the same, in order or not.
TEST(ParallelRead, RowsWhoseLengthChangesAfterTheFirstMegabyte) {
  const std::string longY = " 123456.789012345 -98765.4321098765 \r\n";
  for (const bool shorter : {true, false}) {
    for (const bool falling : {false, true}) {
      std::string table;
      const int rows = 60'000;
      for (int r = 0; r < rows; ++r) {
        const bool longRow = (table.size() < (1 << 20)) == shorter;
        table += std::to_string(falling ? rows - r : r) + (longRow ? longY : " 1 2 \r\n");
      }
      SCOPED_TRACE(testing::Message() << (shorter ? "shorter" : "longer") << (falling ? ", falling" : ""));
      const TableOutcome serial = ReadSerially(table, '.');
      ASSERT_EQ(serial.xs.size(), 2u);
      ASSERT_EQ(serial.xs[0].size(), static_cast<std::size_t>(rows));
      for (int i = 0; i < rows; ++i) {
        ASSERT_EQ(serial.xs[0][static_cast<std::size_t>(i)], std::bit_cast<std::uint64_t>(double(falling ? i + 1 : i)));
      }
      for (const unsigned threads : {1u, 3u}) {
        EXPECT_TRUE(ReadShared(table, '.', {.threads = threads, .pieceBytes = 4096}) == serial) << threads;
        EXPECT_TRUE(ReadShared(table, '.', {.threads = threads, .pieceBytes = 4096, .textBytes = table.size()}, 999) ==
                    serial)
            << threads << ", read in 999 bytes";
      }
    }
  }
}

TEST(ParallelRead, LongTablesThatFailAtARandomField) {
  std::mt19937 random(1818);
  const std::string bad[] = {"x", "", "1E999", "1.5.5", "1E5000"};
  for (int t = 0; t < 10; ++t) {
    const int rows = 2000, columns = 3;
    std::string table = RandomRows(random, rows, columns);
    // Field f of row r: the start of that row, then f spaces on.
    const int r = std::uniform_int_distribution<int>(0, rows - 1)(random);
    const int f = std::uniform_int_distribution<int>(0, columns)(random);
    std::size_t at = 0;
    for (int i = 0; i < r; ++i) at = table.find('\n', at) + 1;
    for (int i = 0; i < f; ++i) at = table.find(' ', at) + 1;
    const std::size_t end = table.find(' ', at);
    table.replace(at, end - at, bad[t % std::size(bad)]);
    SCOPED_TRACE(testing::Message() << "row " << r << ", field " << f);
    const TableOutcome serial = ReadSerially(table, '.');
    ASSERT_FALSE(serial.error.empty());
    EXPECT_TRUE(ReadShared(table, '.', {.pieceBytes = 100, .pool = &KeptPool()}) == serial) << "a kept pool";
    for (const unsigned threads : {1u, 2u, 3u, 8u}) {
      for (const std::size_t piece : {1, 100, 4096}) {
        EXPECT_TRUE(ReadShared(table, '.', {.threads = threads, .pieceBytes = piece}) == serial)
            << threads << " threads, pieces of " << piece;
        EXPECT_TRUE(ReadShared(table, '.', {.threads = threads, .pieceBytes = piece}, 777) == serial)
            << threads << " threads, pieces of " << piece << ", read in 777 bytes";
      }
    }
  }
}

}  // namespace
