#include "core/row_order.h"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <numeric>
#include <utility>

#include "core/row_values.h"
#include "core/worker_pool.h"

std::uint64_t AscendingKey(double x) noexcept {
  if (x == 0) return std::uint64_t{1} << 63;  // +0 and -0 alike
  const auto bits = std::bit_cast<std::uint64_t>(x);
  // Negative numbers count down as their bits count up.
  return (bits >> 63) != 0 ? ~bits : bits | (std::uint64_t{1} << 63);
}

// Least significant digit first, each pass stable, so the last pass leaves
// equal keys in index order. Only the bits in which some keys differ take
// passes, in as few digits of at most 8 bits as cover them: the integers
// and short decimals of a table share most bits. Each task takes one
// stretch of the keys: it counts the digits in it, and then puts its keys
// behind those of the same digit from the stretches before it, so the pass
// stays stable. One function, past a screen: the passes share the counts
// and the lists they swap, which stages apart would have to hand round.
std::vector<std::uint32_t> StableOrder(std::vector<std::uint64_t> keys, WorkerPool& pool) {
  const std::size_t count = keys.size();
  std::vector<std::uint32_t> order(count);
  std::iota(order.begin(), order.end(), std::uint32_t{0});
  if (count < 2) return order;

  const std::size_t tasks = std::min<std::size_t>(pool.Threads() * 4, (count + 4095) / 4096);
  const auto stretch = [&](std::size_t task) { return std::pair(count * task / tasks, count * (task + 1) / tasks); };
  std::vector<std::uint64_t> differ(tasks);  // of each stretch, the bits where a key differs from the first
  pool.Run(tasks, [&](std::size_t task) {
    const auto [begin, end] = stretch(task);
    std::uint64_t bits = 0;
    for (std::size_t i = begin; i < end; ++i) bits |= keys[i] ^ keys[0];
    differ[task] = bits;
  });
  std::uint64_t bits = 0;
  for (const std::uint64_t d : differ) bits |= d;
  if (bits == 0) return order;
  const int low = std::countr_zero(bits), width = 64 - std::countl_zero(bits) - low;
  constexpr int kMostDigit = 8;
  const int passes = (width + kMostDigit - 1) / kMostDigit;
  const int digit = (width + passes - 1) / passes;
  const std::size_t digits = std::size_t{1} << digit;
  const std::uint64_t mask = digits - 1;

  std::vector<std::vector<std::size_t>> at(tasks, std::vector<std::size_t>(digits));  // of each stretch
  std::vector<std::uint64_t> keysTo(count);
  std::vector<std::uint32_t> orderTo(count);
  for (int pass = 0; pass < passes; ++pass) {
    const int shift = low + pass * digit;
    pool.Run(tasks, [&](std::size_t task) {
      const auto [begin, end] = stretch(task);
      std::vector<std::size_t>& c = at[task];
      std::fill(c.begin(), c.end(), std::size_t{0});
      for (std::size_t i = begin; i < end; ++i) ++c[(keys[i] >> shift) & mask];
    });
    // Digit by digit, then stretch by stretch: where each task's keys of each digit go.
    std::size_t sum = 0;
    for (std::size_t d = 0; d < digits; ++d) {
      for (auto& c : at) sum += std::exchange(c[d], sum);
    }
    pool.Run(tasks, [&](std::size_t task) {
      const auto [begin, end] = stretch(task);
      std::size_t* const c = at[task].data();
      for (std::size_t i = begin; i < end; ++i) {
        const std::size_t to = c[(keys[i] >> shift) & mask]++;
        keysTo[to] = keys[i];
        orderTo[to] = order[i];
      }
    });
    keys.swap(keysTo);
    order.swap(orderTo);
  }
  return order;
}

RowOrdering OrderRows(bool ascending, bool falling, RowValues& x, std::size_t rows, WorkerPool& pool) {
  if (ascending) return {};
  // Falling x, none equal to the next, come in reverse; equal x would
  // have to keep their row order, which the sort sees to.
  if (falling) return RowOrdering{.kind = RowOrdering::kReversed, .rows = {}};
  if (rows > UINT32_MAX) return RowOrdering{.kind = RowOrdering::kArrival, .rows = {}};
  RowOrdering ordering{.kind = RowOrdering::kPermuted, .rows = {}};
  std::vector<std::uint64_t> keys(rows);
  constexpr std::size_t kStretch = 1 << 16;
  pool.Run((rows + kStretch - 1) / kStretch, [&](std::size_t task) {
    const std::size_t first = task * kStretch, last = std::min(rows, first + kStretch);
    for (std::size_t r = first; r < last; ++r) keys[r] = AscendingKey(x[r]);
  });
  ordering.rows = StableOrder(std::move(keys), pool);
  return ordering;
}
