#include "core/row_order.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <numeric>
#include <random>
#include <vector>

#include "core/row_values.h"
#include "core/worker_pool.h"

namespace {

TEST(AscendingKey, OrdersAsTheNumbersWithZeroAndMinusZeroOne) {
  const double ascending[] = {-std::numeric_limits<double>::max(), -1e300, -2.5, -1, -1e-310, 0,
                              1e-310, 1, 2.5, 1e300, std::numeric_limits<double>::max()};
  for (std::size_t i = 1; i < std::size(ascending); ++i) {
    EXPECT_LT(AscendingKey(ascending[i - 1]), AscendingKey(ascending[i])) << ascending[i];
  }
  EXPECT_EQ(AscendingKey(-0.0), AscendingKey(0.0));
}

// Against a stable sort by the numbers, on one thread and on several: keys
// with many repeats and wide ones (which differ in more bits than an index
// leaves room for beside them), and shuffled integers and short decimals
// (which do not); the keys come back sorted.
TEST(StableOrder, IsTheStableSortOfTheKeys) {
  std::mt19937_64 random(18);
  const double values[] = {0.0, -0.0, 1, -1, 3.5, -1e-300, 1e300, 7, 7, 2};
  std::uniform_int_distribution<std::size_t> pick(0, std::size(values) - 1);
  std::uniform_int_distribution<int> spread(-100000, 100000), natural(0, 3000);
  struct Case {
    const char* name;
    std::function<double(std::size_t)> make;  // the x of row i
  };
  const Case cases[] = {
      {"repeats, wide", [&](std::size_t) { return values[pick(random)]; }},
      {"sixteenths", [&](std::size_t) { return spread(random) / 16.0; }},
      {"naturals", [&](std::size_t) { return static_cast<double>(natural(random)); }},
      {"tenths", [&](std::size_t) { return natural(random) / 10.0 + 5; }},
      {"a permutation", [](std::size_t i) { return static_cast<double>((i * 7919) % 70001); }},
  };
  for (const unsigned threads : {1u, 3u, 8u}) {
    WorkerPool pool(threads);
    for (const Case& c : cases) {
      for (const std::size_t count : {0, 1, 2, 100, 5000, 70001}) {
        std::vector<double> xs(count);
        for (std::size_t i = 0; i < count; ++i) xs[i] = c.make(i);
        std::vector<std::uint64_t> keys(count);
        std::transform(xs.begin(), xs.end(), keys.begin(), AscendingKey);
        std::vector<std::uint64_t> sortedKeys = keys;
        std::sort(sortedKeys.begin(), sortedKeys.end());
        std::vector<std::uint32_t> expected(count);
        std::iota(expected.begin(), expected.end(), 0u);
        std::stable_sort(expected.begin(), expected.end(),
                         [&xs](std::uint32_t a, std::uint32_t b) { return xs[a] < xs[b]; });
        SCOPED_TRACE(::testing::Message() << c.name << ", " << count << " keys, " << threads << " threads");
        EXPECT_EQ(StableOrder(keys, pool), expected);
        EXPECT_EQ(keys, sortedKeys);
      }
    }
  }
}

TEST(KeyValue, GivesTheNumberOfItsKeyBack) {
  const double numbers[] = {-std::numeric_limits<double>::max(), -2.5, -1e-310, 0, 1e-310, 1, 7,
                            std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity()};
  for (const double x : numbers) {
    const double back = KeyValue(AscendingKey(x));
    EXPECT_EQ(std::memcmp(&back, &x, sizeof x), 0) << x;
  }
  EXPECT_FALSE(std::signbit(KeyValue(AscendingKey(-0.0))));  // -0 shares its key with 0
}

}  // namespace

namespace {

// The rows of a table in no order: the ordering gives every row and its x
// by place, -0 with its sign, before and after the x are put in place,
// whether the keys leave room for the row beside them in the sort's words
// (small integers) or not (the huge and tiny magnitudes).
TEST(OrderRows, GivesTheRowsAndTheirXByPlaceWithTheirSigns) {
  const std::vector<std::vector<double>> tables = {
      {3, -0.0, 2, 0, 1, -0.0, 0, 2, 5, -0.0},
      {1e300, -0.0, -1e-300, 0, 7, -0.0, 1e-310, -1e300, 0, 7},
  };
  for (const unsigned threads : {1u, 4u}) {
    WorkerPool pool(threads);
    for (const std::vector<double>& xs : tables) {
      RowValues x;
      x.Grow(xs.size(), xs.size(), xs.size());
      for (std::size_t r = 0; r < xs.size(); ++r) x[r] = xs[r];
      RowOrdering ordering = OrderRows(false, false, x, xs.size(), pool);
      ASSERT_EQ(ordering.kind, RowOrdering::kPermuted);
      ASSERT_EQ(ordering.x.size(), xs.size());
      ASSERT_EQ(ordering.spare.size(), xs.size());
      std::vector<std::uint32_t> rows(xs.size());
      std::iota(rows.begin(), rows.end(), 0u);
      std::stable_sort(rows.begin(), rows.end(), [&xs](std::uint32_t a, std::uint32_t b) { return xs[a] < xs[b]; });
      const auto bits = [](double v) { return std::bit_cast<std::uint64_t>(v); };
      for (std::size_t place = 0; place < xs.size(); ++place) {
        SCOPED_TRACE(::testing::Message() << "place " << place << ", " << threads << " threads");
        EXPECT_EQ(ordering.RowOf(place), rows[place]);
        EXPECT_EQ(bits(ordering.XAt(place)), bits(xs[rows[place]]));
      }
      ordering.PutXInPlace(pool);
      for (std::size_t place = 0; place < xs.size(); ++place) {
        EXPECT_EQ(bits(ordering.x[place]), bits(xs[rows[place]])) << place << ", " << threads << " threads";
      }
    }
  }
}

}  // namespace
