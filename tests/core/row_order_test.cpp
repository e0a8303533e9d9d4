/*
 * Checks a sort of row numbers in two steps: AscendingKey turns a double into an integer key of
 * the same order, and StableOrder sorts such keys on a worker pool and returns the row numbers.
 * The second test feeds the keys of the first step into the sort and compares the result with
 * std::stable_sort on the doubles themselves.
 */
#include "core/row_order.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>
#include <random>
#include <vector>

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

// Against a stable sort by the numbers, on keys with many repeats, on one
// thread and on several.
TEST(StableOrder, IsTheStableSortOfTheKeys) {
  std::mt19937_64 random(18);
  // 7 stands here twice and zero with both signs, so many rows tie and must keep their order.
  const double values[] = {0.0, -0.0, 1, -1, 3.5, -1e-300, 1e300, 7, 7, 2};
  for (const unsigned threads : {1u, 3u, 8u}) {
    WorkerPool pool(threads);
    for (const std::size_t count : {0, 1, 2, 100, 5000, 70000}) {
      std::vector<double> xs(count);
      std::uniform_int_distribution<std::size_t> pick(0, std::size(values) - 1);
      std::uniform_int_distribution<int> spread(-100000, 100000);
      for (double& x : xs) x = count % 2 == 0 ? values[pick(random)] : spread(random) / 16.0;
      std::vector<std::uint64_t> keys(count);
      std::transform(xs.begin(), xs.end(), keys.begin(), AscendingKey);
      std::vector<std::uint32_t> expected(count);
      std::iota(expected.begin(), expected.end(), 0u);
      // The comparison holds 0 and -0 for equal, so the expected order is met only if both have
      // the same key.
      std::stable_sort(expected.begin(), expected.end(),
                       [&xs](std::uint32_t a, std::uint32_t b) { return xs[a] < xs[b]; });
      EXPECT_EQ(StableOrder(std::move(keys), pool), expected) << count << " keys, " << threads << " threads";
    }
  }
}

}  // namespace
