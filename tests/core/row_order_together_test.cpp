#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include "core/number_text.h"
#include "core/row_order.h"
#include "core/row_values.h"
#include "core/series.h"
#include "core/worker_pool.h"
#include "tests/core/table_reading.h"

namespace {

std::uint64_t Bits(double v) { return std::bit_cast<std::uint64_t>(v); }

// A table's lists by row, as the reading leaves them: x, and columns whose
// values tell their row apart.
struct RowLists {
  RowLists(const std::vector<double>& xs, std::size_t columnCount) : rows(xs.size()), columns(columnCount) {
    x.Grow(rows, rows, rows);
    for (std::size_t r = 0; r < rows; ++r) x[r] = xs[r];
    for (std::size_t j = 0; j < columnCount; ++j) {
      columns[j].Grow(rows, rows, rows);
      for (std::size_t r = 0; r < rows; ++r) columns[j][r] = static_cast<double>(r) * 8 + static_cast<double>(j);
    }
    points.assign(columnCount, rows);
  }
  std::size_t rows;
  RowValues x;
  std::vector<RowValues> columns;
  std::vector<std::size_t> points;
};

// The rows in ascending x, equal x in row order.
std::vector<std::size_t> StableRows(const std::vector<double>& xs) {
  std::vector<std::size_t> rows(xs.size());
  std::iota(rows.begin(), rows.end(), std::size_t{0});
  std::stable_sort(rows.begin(), rows.end(), [&xs](std::size_t a, std::size_t b) { return xs[a] < xs[b]; });
  return rows;
}

struct KeyShape {
  const char* name;
  std::function<double(std::size_t, std::size_t, std::mt19937_64&)> make;  // the x of row i of n
};

// Integers in no order, and x whose keys crowd a few binades, lie far
// apart, fill a narrow range, repeat (zeros of both signs among them, also
// where the keys differ in so few bits that they give the x back), or
// differ in every bit, so that a bucket's keys and places no longer share
// a word.
const std::vector<KeyShape>& KeyShapes() {
  static const std::vector<KeyShape> shapes = {
      {"integers in no order", [](std::size_t i, std::size_t n, std::mt19937_64&) {
         return static_cast<double>((i * 7919) % n);  // 7919 is prime to every size below
       }},
      {"integers with repeats",
       [](std::size_t, std::size_t n, std::mt19937_64& random) { return static_cast<double>(random() % (n / 7 + 1)); }},
      {"sixteenths of both signs",
       [](std::size_t, std::size_t, std::mt19937_64& random) {
         return static_cast<double>(static_cast<int>(random() % 200001) - 100000) / 16;
       }},
      {"zeros of both signs among a few values",
       [](std::size_t, std::size_t, std::mt19937_64& random) {
         const double few[] = {0.0, -0.0, 1, -1, 2.5};
         return few[random() % 5];
       }},
      {"zeros of both signs beside the least subnormals",
       [](std::size_t, std::size_t, std::mt19937_64& random) {
         const double least = std::numeric_limits<double>::denorm_min();
         const double few[] = {0.0, -0.0, least, 2 * least, 3 * least};
         return few[random() % 5];
       }},
      {"a narrow range far from zero",
       [](std::size_t, std::size_t, std::mt19937_64& random) {
         return 1000 + static_cast<double>(random() % 1000000) * 1e-9;
       }},
      {"outliers far from the rest",
       [](std::size_t i, std::size_t, std::mt19937_64& random) {
         return i % 97 == 0 ? (i % 2 == 0 ? 1e300 : -1e-300) : static_cast<double>(random() % 50000);
       }},
      {"every bit",
       [](std::size_t, std::size_t, std::mt19937_64& random) {
         for (;;) {
           const double x = std::bit_cast<double>(random());
           if (!std::isnan(x)) return x;
         }
       }},
  };
  return shapes;
}

// Sorts a table of the x xs and columnCount columns whose values tell their
// row apart: x and every column end in the stable order of x, each x with
// its own bits, in their own lists.
void ExpectSortedTogether(const std::vector<double>& xs, std::size_t columnCount, WorkerPool& pool) {
  const std::size_t rows = xs.size();
  const std::vector<std::size_t> order = StableRows(xs);
  RowLists lists(xs, columnCount);
  RowOrdering ordering = OrderRowsTogether(false, false, lists.x, lists.columns, lists.points, rows, pool);
  ASSERT_EQ(ordering.kind, RowOrdering::kAscending);
  const std::vector<double> x = lists.x.Take(rows);
  ASSERT_EQ(x.size(), rows);
  std::size_t wrong = 0;
  for (std::size_t place = 0; place < rows; ++place) wrong += Bits(x[place]) != Bits(xs[order[place]]);
  EXPECT_EQ(wrong, 0u) << "x out of place";
  for (std::size_t j = 0; j < columnCount; ++j) {
    const std::vector<double> column = lists.columns[j].Take(rows);
    ASSERT_EQ(column.size(), rows);
    wrong = 0;
    for (std::size_t place = 0; place < rows; ++place) {
      wrong += column[place] != static_cast<double>(order[place]) * 8 + static_cast<double>(j);
    }
    EXPECT_EQ(wrong, 0u) << "column " << j << " out of place";
  }
}

// Each shape at sizes around the buckets' limits, on one thread and on
// several, with two, three and four columns.
TEST(OrderRowsTogether, SortsXAndEveryColumnStablyInTheirLists) {
  for (const unsigned threads : {1u, 3u, 8u}) {
    WorkerPool pool(threads);
    for (const KeyShape& shape : KeyShapes()) {
      for (const std::size_t rows : {2, 3, 1000, 32767, 32769, 65537, 100003}) {
        std::mt19937_64 random(rows);
        std::vector<double> xs(rows);
        for (std::size_t i = 0; i < rows; ++i) xs[i] = shape.make(i, rows, random);
        for (const std::size_t columnCount : {2, 3, 4}) {
          if (columnCount == 4 && rows != 65537) continue;
          SCOPED_TRACE(testing::Message() << shape.name << ", " << rows << " rows, " << columnCount << " columns, "
                                          << threads << " threads");
          ExpectSortedTogether(xs, columnCount, pool);
        }
      }
    }
  }
}

// A bucket's keys sorted by whichever way suits them: keys in a few steps
// (the lowest bits alone differing, integers each once, with or without
// gaps, subnormals each once beside a -0, or a range across a carry and a
// binade's end), keys too wide for a few counting passes that spread
// evenly, alone or each in a few rows (so every bucket begins and ends
// with a run of one key, left out of row order by the deal), or crowded at
// a few points of their range; -0 beside 0 among wide keys
// and among keys of a few steps, and a lone -0 where it is the only one of
// its bucket, not in its first place. Near a bucket's size, a few buckets and
// many, on one thread and on several.
TEST(OrderRowsTogether, SortsEachBucketByTheWayItsKeysSuit) {
  const auto uniform = [](std::mt19937_64& random) {
    return std::uniform_real_distribution<double>(-1000, 1000)(random);
  };
  const std::vector<KeyShape> shapes = {
      {"the lowest bits alone differing",
       [](std::size_t, std::size_t n, std::mt19937_64& random) {
         return std::bit_cast<double>(Bits(1.5) + random() % (n + 1));
       }},
      {"the least subnormals in no order, each once, their 0 written -0",
       [](std::size_t i, std::size_t n, std::mt19937_64&) {
         return i == 0 ? -0.0 : std::bit_cast<double>(std::uint64_t{(i * 7919) % n});
       }},
      {"integers in no order, each once but for a few gaps",
       [](std::size_t i, std::size_t n, std::mt19937_64&) { return double((i * 7919) % n * 3 / 2); }},
      {"integers across a carry and a binade's end",
       [](std::size_t i, std::size_t n, std::mt19937_64&) { return 1048576.0 - 5000 + double((i * 7919) % n); }},
      {"wide keys spread evenly", [uniform](std::size_t, std::size_t, std::mt19937_64& random) { return uniform(random); }},
      {"wide keys spread evenly, each in three rows or so",
       [](std::size_t i, std::size_t n, std::mt19937_64&) {
         const std::size_t k = (i * 7919) % n / 3;
         return std::bit_cast<double>(Bits(100.0) + k * k * 1000003);
       }},
      {"wide keys crowded at a few points",
       [](std::size_t i, std::size_t n, std::mt19937_64& random) {
         return std::bit_cast<double>(Bits(double(1 + (i * 7919) % n / 4096)) + random() % 50);
       }},
      {"-0 beside 0 among subnormals of both signs, wide keys spread evenly",
       [](std::size_t i, std::size_t, std::mt19937_64& random) {
         const double subnormal = std::bit_cast<double>(random() % (std::uint64_t{1} << 40));
         return i % 37 == 1 ? -0.0 : i % 37 == 2 ? 0.0 : random() % 2 == 0 ? subnormal : -subnormal;
       }},
      {"-0 beside 0 among wide keys",
       [uniform](std::size_t i, std::size_t, std::mt19937_64& random) {
         return i % 37 == 1 ? -0.0 : i % 37 == 2 ? 0.0 : uniform(random) * 1e-3;
       }},
      {"one -0, in the second row, among +0s and integers",
       [](std::size_t i, std::size_t, std::mt19937_64& random) {
         return i == 1 ? -0.0 : i % 5 == 0 ? 0.0 : double(random() % 1000);
       }},
      {"-0 beside 0 among keys of a few steps",
       [](std::size_t i, std::size_t, std::mt19937_64& random) {
         return i % 37 == 3 ? -0.0 : i % 37 == 4 ? 0.0 : double(random() % 20000);
       }},
  };
  for (const unsigned threads : {1u, 3u}) {
    WorkerPool pool(threads);
    for (const KeyShape& shape : shapes) {
      for (const std::size_t rows : {1000, 32767, 65537, 300007}) {
        std::mt19937_64 random(rows + 1);
        std::vector<double> xs(rows);
        for (std::size_t i = 0; i < rows; ++i) xs[i] = shape.make(i, rows, random);
        SCOPED_TRACE(testing::Message() << shape.name << ", " << rows << " rows, " << threads << " threads");
        ExpectSortedTogether(xs, 2, pool);
      }
    }
  }
}

// The rows are dealt within their own lists, each thread within its share
// of every bucket's places, so where the rows of a thread's stretch of the
// lists belong to other threads' shares, few or none find room in the first
// deal and are dealt again; in no order, few lack room, and are found by the
// places noted as they were left, while the rest are found by a pass. Rows laid out so: falling (handed over as in no
// order, so that the thread holding the first places holds the rows of the
// last), in blocks that fall while each rises, halves swapped, rising, and
// in no order; with repeated x, whose rows are left in no order by the
// deal and put back in row order by the buckets' sort; on one to eight
// threads, with as many columns as the deal knows the count of and more;
// and rows enough for buckets all of one size, each share of which is
// filled from a place inside it and then from its start.
TEST(OrderRowsTogether, DealsRowsInPlaceHoweverTheyLieAmongTheThreadsShares) {
  struct Layout {
    const char* name;
    double (*make)(std::size_t i, std::size_t n);
  };
  const Layout layouts[] = {
      {"falling", [](std::size_t i, std::size_t n) { return static_cast<double>(n - i); }},
      {"falling blocks, each rising",
       [](std::size_t i, std::size_t n) { return static_cast<double>((n - i) / 1000 * 1000 + i % 1000); }},
      {"halves swapped", [](std::size_t i, std::size_t n) { return static_cast<double>((i + n / 2) % n); }},
      {"rising", [](std::size_t i, std::size_t) { return static_cast<double>(i); }},
      {"falling, each x in four rows", [](std::size_t i, std::size_t n) { return static_cast<double>((n - i) / 4); }},
      {"no order, each x in three rows or so",
       [](std::size_t i, std::size_t n) { return static_cast<double>((i * 7919) % n / 3); }},
  };
  for (const unsigned threads : {1u, 2u, 3u, 8u}) {
    WorkerPool pool(threads);
    for (const Layout& layout : layouts) {
      for (const std::size_t rows : {5000, 100003, 131072}) {
        std::vector<double> xs(rows);
        for (std::size_t i = 0; i < rows; ++i) xs[i] = layout.make(i, rows);
        for (const std::size_t columnCount : {2, 6}) {
          SCOPED_TRACE(testing::Message() << layout.name << ", " << rows << " rows, " << columnCount << " columns, "
                                          << threads << " threads");
          ExpectSortedTogether(xs, columnCount, pool);
        }
      }
    }
  }
}

// Where the lists are left to the sort of the keys alone, they are left as
// they were for it, and its ordering is given: x and rows in order or
// falling, one column, a column with a row without a point, and one key in
// more rows than one bin may hold.
TEST(OrderRowsTogether, LeavesTheListsToTheSortOfTheKeysWhereItCannotDealThem) {
  struct Case {
    const char* name;
    bool ascending, falling;
    std::size_t rows, columns;
    bool hole;
    double (*make)(std::size_t);
    RowOrdering::Kind kind;
  };
  const Case cases[] = {
      {"ascending", true, false, 1000, 3, false, [](std::size_t i) { return double(i); }, RowOrdering::kAscending},
      {"falling", false, true, 1000, 3, false, [](std::size_t i) { return -double(i); }, RowOrdering::kReversed},
      {"one column", false, false, 1000, 1, false, [](std::size_t i) { return double(i * 7 % 1000); },
       RowOrdering::kPermuted},
      {"a hole", false, false, 1000, 3, true, [](std::size_t i) { return double(i * 7 % 1000); },
       RowOrdering::kPermuted},
      {"one key in 70000 rows", false, false, 70010, 2, false, [](std::size_t i) { return i < 10 ? -double(i) : 5.0; },
       RowOrdering::kPermuted},
  };
  WorkerPool pool(3);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<double> xs(c.rows);
    for (std::size_t i = 0; i < c.rows; ++i) xs[i] = c.make(i);
    RowLists lists(xs, c.columns);
    if (c.hole) lists.points[1] = c.rows - 1;
    const RowOrdering ordering =
        OrderRowsTogether(c.ascending, c.falling, lists.x, lists.columns, lists.points, c.rows, pool);
    EXPECT_EQ(ordering.kind, c.kind);
    if (ordering.kind == RowOrdering::kPermuted) {
      const std::vector<std::size_t> order = StableRows(xs);
      std::size_t wrong = 0;
      for (std::size_t place = 0; place < c.rows; ++place) wrong += ordering.RowOf(place) != order[place];
      EXPECT_EQ(wrong, 0u);
    } else {
      const std::vector<double> x = lists.x.Take(c.rows);
      EXPECT_TRUE(std::equal(x.begin(), x.end(), xs.begin()));
    }
    for (std::size_t j = 0; j < c.columns; ++j) {
      std::size_t wrong = 0;
      for (std::size_t r = 0; r < c.rows; ++r) wrong += lists.columns[j][r] != static_cast<double>(r) * 8 + double(j);
      EXPECT_EQ(wrong, 0u) << "column " << j << " touched";
    }
  }
}

// A table read whole against the chart its points give inserted one at a
// time through the series' ordered insertion, with rows enough for several
// buckets: two and three columns with a point in every row, and three with
// a hole in one column, on one thread and on several. Most rows rise in
// fours of equal x, which the insertion appends; one in eight goes
// anywhere, -0 among them.
TEST(OrderRowsTogether, AReadOfRowsInNoOrderGivesWhatInsertingThemOneByOneGives) {
  std::mt19937_64 random(32);
  for (const int columns : {2, 3}) {
    for (const bool hole : {false, true}) {
      if (hole && columns == 2) continue;
      TChart inserted;
      for (int j = 0; j < columns; ++j) inserted.AddSeries(std::make_unique<TLineSeries>());
      std::string table;
      const int rows = 40001;
      for (int r = 0; r < rows; ++r) {
        const double anywhere = static_cast<double>(static_cast<long long>(random() % 20000) - 1000);
        const double x = r % 101 == 5 ? -0.0 : r % 8 == 3 ? anywhere : static_cast<double>(r / 4);
        table += (std::signbit(x) && x == 0 ? std::string("-0") : NumberToText(x)) + " ";
        for (int j = 0; j < columns; ++j) {
          if (hole && j == 1 && r == rows / 2) {
            table += "# ";
            continue;
          }
          const double y = static_cast<double>(static_cast<int>(random() % 20001) - 10000) / 8;
          table += NumberToText(y) + " ";
          inserted.Series(j).AddXY(x, y);
        }
        table += "\r\n";
      }
      SCOPED_TRACE(testing::Message() << columns << " columns" << (hole ? ", a hole" : ""));
      const TableOutcome expected = OutcomeOf(inserted, "");
      EXPECT_TRUE(ReadSerially(table, '.') == expected);
      for (const unsigned threads : {3u, 8u}) {
        EXPECT_TRUE(ReadShared(table, '.', {.threads = threads, .pieceBytes = 65536}) == expected) << threads;
      }
    }
  }
}

}  // namespace
