// A soak of the sort of rows in no order with their columns, run by hand
// (scripts/row-order-soak.sh; not part of the tests, whose tables are
// fixed): tables drawn at random, of up to 3M rows in shapes of x that
// reach each of the bucket sort's ways and the deal's threads, each sorted
// and checked against a stable sort of its x, to the bit.
//   row_order_together_soak [SECONDS] [FIRST_SEED]
#include <algorithm>
#include <bit>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <numeric>
#include <random>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "core/row_order.h"
#include "core/row_values.h"
#include "core/worker_pool.h"

namespace {

std::uint64_t Bits(double v) { return std::bit_cast<std::uint64_t>(v); }

std::string Text(std::uint64_t n) {
  char digits[24];
  const auto end = std::to_chars(digits, digits + sizeof digits, n).ptr;
  return std::string(digits, end);
}

std::uint64_t Argument(int argc, char** argv, int i, std::uint64_t otherwise) {
  if (argc <= i) return otherwise;
  const std::string_view text(argv[i]);
  std::uint64_t n = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), n);
  return error == std::errc() && end == text.data() + text.size() ? n : otherwise;
}

// Row i of n in shape `shape`, k a size drawn with the table.
double XOf(int shape, std::size_t i, std::size_t n, std::uint64_t k, std::mt19937_64& random) {
  const auto sign = [&random] { return random() % 2 != 0 ? 1.0 : -1.0; };
  switch (shape) {
    case 0: return static_cast<double>(random() % k);  // integers, equal ones where k < n
    case 1: return std::ldexp(static_cast<double>(random() >> 11), -53) * static_cast<double>(k) - 1.0;
    case 2: return static_cast<double>((i * 2654435761u) % n);  // every row once
    case 3:  // zeros of both signs among integers
      if (random() % 3 == 0) return 0.0 * sign();
      return static_cast<double>(random() % k) - static_cast<double>(k / 2);
    case 4: return std::bit_cast<double>(random() % (k + 1)) * sign();  // subnormals and zeros
    case 5: return std::bit_cast<double>(random() & 0x7fefffffffffffffu) * sign();  // any finite bits
    case 6:  // falling, a row in fifty elsewhere
      return static_cast<double>(n - i) + (random() % 50 == 0 ? static_cast<double>(random() % n) : 0.0);
    case 7: return static_cast<double>(i / (1 + k % 5000) * 7919 % (n + 1));  // blocks of equal x
    default:  // several binades far apart
      return random() % 2 != 0 ? std::ldexp(static_cast<double>(random() % 1000), static_cast<int>(random() % 40) - 20)
                               : static_cast<double>(random() % 7);
  }
}

}  // namespace

int main(int argc, char** argv) {
  const std::uint64_t seconds = Argument(argc, argv, 1, 60);
  std::uint64_t seed = Argument(argc, argv, 2, 1);
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  std::uint64_t tables = 0, together = 0, failures = 0;
  while (std::chrono::steady_clock::now() < until) {
    std::mt19937_64 random(seed++);
    const std::size_t n = 2 + random() % (random() % 4 == 0 ? 3000000 : 200000);
    const auto threads = static_cast<unsigned>(1 + random() % 12);
    const std::size_t columnCount = 2 + random() % 4;
    const int shape = static_cast<int>(random() % 9);
    const std::uint64_t k = 1 + random() % (2 * n);
    std::vector<double> xs(n);
    for (std::size_t i = 0; i < n; ++i) xs[i] = XOf(shape, i, n, k, random);
    std::vector<std::size_t> order(n);
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::stable_sort(order.begin(), order.end(), [&xs](std::size_t a, std::size_t b) { return xs[a] < xs[b]; });

    // The lists as the reading leaves them: x, and columns whose values
    // tell their row apart.
    RowValues x;
    std::vector<RowValues> columns(columnCount);
    x.Grow(n, n, n);
    for (std::size_t i = 0; i < n; ++i) x[i] = xs[i];
    for (std::size_t j = 0; j < columnCount; ++j) {
      columns[j].Grow(n, n, n);
      for (std::size_t i = 0; i < n; ++i) columns[j][i] = static_cast<double>(i * 8 + j);
    }
    const std::vector<std::size_t> points(columnCount, n);
    WorkerPool pool(threads);
    const bool ascending = std::is_sorted(xs.begin(), xs.end());
    const RowOrdering ordering = OrderRowsTogether(ascending, false, x, columns, points, n, pool);
    ++tables;
    if (ordering.kind != RowOrdering::kAscending || ascending) continue;  // left to the other sort
    ++together;
    std::size_t wrong = 0;
    const std::vector<double> sortedX = x.Take(n);
    for (std::size_t place = 0; place < n; ++place) wrong += Bits(sortedX[place]) != Bits(xs[order[place]]);
    for (std::size_t j = 0; j < columnCount; ++j) {
      const std::vector<double> column = columns[j].Take(n);
      for (std::size_t place = 0; place < n; ++place) wrong += column[place] != static_cast<double>(order[place] * 8 + j);
    }
    if (wrong != 0) {
      ++failures;
      const std::string line = "differs: seed " + Text(seed - 1) + ", " + Text(n) + " rows, shape " +
                               Text(static_cast<std::uint64_t>(shape)) + ", " + Text(threads) + " threads, " +
                               Text(columnCount) + " columns, " + Text(wrong) + " values out of place\n";
      std::fputs(line.c_str(), stdout);
    }
  }
  const std::string summary = Text(tables) + " tables, " + Text(together) + " sorted with their columns, " +
                              Text(failures) + " differing\n";
  std::fputs(summary.c_str(), stdout);
  return failures == 0 ? 0 : 1;
}
