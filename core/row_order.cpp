#include "core/row_order.h"

#include <algorithm>
#include <bit>
#include <cmath>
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

double KeyValue(std::uint64_t key) noexcept {
  return std::bit_cast<double>((key >> 63) != 0 ? key & ~(std::uint64_t{1} << 63) : ~key);
}

namespace {

// The stretches of count places that the tasks of one pass take: a few for
// each thread, so that one slow thread holds up little, and none so small
// that waking a thread for it costs more than the work.
struct Stretches {
  Stretches(std::size_t places, const WorkerPool& pool)
      : count(places), tasks(std::min<std::size_t>(pool.Threads() * 4, (places + 4095) / 4096)) {}
  std::pair<std::size_t, std::size_t> operator[](std::size_t task) const noexcept {
    return {count * task / tasks, count * (task + 1) / tasks};
  }
  std::size_t count, tasks;
};

// Sorts keys stably by their bits [low, low + width), least significant
// digit first, carrying order along where it is given. Each pass is stable:
// each task counts the digits in its stretch, then puts its keys behind
// those of the same digit from the stretches before it. The digits are as
// few as cover the bits, of at most 11 bits each: a pass's writes then go
// to at most 2048 places at once, which the caches still hold.
void RadixPasses(std::vector<std::uint64_t>& keys, std::vector<std::uint32_t>* order, int low, int width,
                 WorkerPool& pool) {
  constexpr int kMostDigit = 11;
  const Stretches stretches(keys.size(), pool);
  const int passes = (width + kMostDigit - 1) / kMostDigit;
  const int digit = (width + passes - 1) / passes;
  const std::size_t digits = std::size_t{1} << digit;
  const std::uint64_t mask = digits - 1;
  std::vector<std::vector<std::size_t>> at(stretches.tasks, std::vector<std::size_t>(digits));  // of each stretch
  std::vector<std::uint64_t> keysTo;
  std::vector<std::uint32_t> orderTo;
  ReserveInLargePages(keysTo, keys.size());
  keysTo.resize(keys.size());
  if (order != nullptr) {
    ReserveInLargePages(orderTo, keys.size());
    orderTo.resize(keys.size());
  }
  for (int pass = 0; pass < passes; ++pass) {
    const int shift = low + pass * digit;
    pool.Run(stretches.tasks, [&](std::size_t task) {
      const auto [begin, end] = stretches[task];
      std::vector<std::size_t>& c = at[task];
      std::fill(c.begin(), c.end(), std::size_t{0});
      for (std::size_t i = begin; i < end; ++i) ++c[(keys[i] >> shift) & mask];
    });
    // Digit by digit, then stretch by stretch: where each task's keys of each digit go.
    std::size_t sum = 0;
    for (std::size_t d = 0; d < digits; ++d) {
      for (auto& c : at) sum += std::exchange(c[d], sum);
    }
    pool.Run(stretches.tasks, [&](std::size_t task) {
      const auto [begin, end] = stretches[task];
      std::size_t* const c = at[task].data();
      for (std::size_t i = begin; i < end; ++i) {
        const std::size_t to = c[(keys[i] >> shift) & mask]++;
        keysTo[to] = keys[i];
        if (order != nullptr) orderTo[to] = (*order)[i];
      }
    });
    keys.swap(keysTo);
    if (order != nullptr) order->swap(orderTo);
  }
}

}  // namespace

// Only the bits in which some keys differ take passes: the integers and
// short decimals of a table share most bits. Where those bits and the
// index fit in one 64-bit word together, the index rides in the word's low
// bits, so a pass moves 8 bytes a key instead of 12, and the words, all
// different, need no care for equal keys; else the index goes along in a
// list of its own.
std::vector<std::uint32_t> StableOrder(std::vector<std::uint64_t>& keys, WorkerPool& pool) {
  const std::size_t count = keys.size();
  std::vector<std::uint32_t> order;
  ReserveInLargePages(order, count);
  order.resize(count);
  const Stretches stretches(count, pool);
  if (count < 2) {
    std::iota(order.begin(), order.end(), std::uint32_t{0});
    return order;
  }
  std::vector<std::uint64_t> differ(stretches.tasks);  // of each stretch, the bits where a key differs from the first
  pool.Run(stretches.tasks, [&](std::size_t task) {
    const auto [begin, end] = stretches[task];
    std::uint64_t bits = 0;
    for (std::size_t i = begin; i < end; ++i) bits |= keys[i] ^ keys[0];
    differ[task] = bits;
  });
  std::uint64_t bits = 0;
  for (const std::uint64_t d : differ) bits |= d;
  if (bits == 0) {
    std::iota(order.begin(), order.end(), std::uint32_t{0});
    return order;
  }
  const int low = std::countr_zero(bits), width = 64 - std::countl_zero(bits) - low;
  const int indexBits = static_cast<int>(std::bit_width(count - 1));
  if (width + indexBits > 64) {
    std::iota(order.begin(), order.end(), std::uint32_t{0});
    RadixPasses(keys, &order, low, width, pool);
    return order;
  }
  const std::uint64_t span = ((std::uint64_t{1} << (width - 1)) << 1) - 1;  // width is below 64 here
  const std::uint64_t shared = keys[0] & ~(span << low), index = (std::uint64_t{1} << indexBits) - 1;
  pool.Run(stretches.tasks, [&](std::size_t task) {
    const auto [begin, end] = stretches[task];
    for (std::size_t i = begin; i < end; ++i) keys[i] = (((keys[i] >> low) & span) << indexBits) | i;
  });
  RadixPasses(keys, nullptr, indexBits, width, pool);
  pool.Run(stretches.tasks, [&](std::size_t task) {
    const auto [begin, end] = stretches[task];
    for (std::size_t i = begin; i < end; ++i) {
      order[i] = static_cast<std::uint32_t>(keys[i] & index);
      keys[i] = shared | ((keys[i] >> indexBits) << low);
    }
  });
  return order;
}

// The keys made on all threads, noting where an x is -0, which shares its
// key with 0; where none is, the sorted keys give the x back in the order,
// into x's own list, so that no column gathers them.
RowOrdering OrderRows(bool ascending, bool falling, RowValues& x, std::size_t rows, WorkerPool& pool) {
  if (ascending) return {};
  // Falling x, none equal to the next, come in reverse; equal x would
  // have to keep their row order, which the sort sees to.
  if (falling) return RowOrdering{.kind = RowOrdering::kReversed, .rows = {}};
  if (rows > UINT32_MAX) return RowOrdering{.kind = RowOrdering::kArrival, .rows = {}};
  RowOrdering ordering{.kind = RowOrdering::kPermuted, .rows = {}};
  std::vector<std::uint64_t> keys;
  ReserveInLargePages(keys, rows);
  keys.resize(rows);
  constexpr std::size_t kStretch = 1 << 16;
  const std::size_t tasks = (rows + kStretch - 1) / kStretch;
  std::vector<char> minusZero(tasks);
  pool.Run(tasks, [&](std::size_t task) {
    const std::size_t first = task * kStretch, last = std::min(rows, first + kStretch);
    bool seen = false;
    for (std::size_t r = first; r < last; ++r) {
      keys[r] = AscendingKey(x[r]);
      seen = seen || (x[r] == 0 && std::signbit(x[r]));
    }
    minusZero[task] = static_cast<char>(seen);
  });
  ordering.rows = StableOrder(keys, pool);
  if (std::find(minusZero.begin(), minusZero.end(), char{1}) == minusZero.end()) {
    pool.Run(tasks, [&](std::size_t task) {
      const std::size_t first = task * kStretch, last = std::min(rows, first + kStretch);
      for (std::size_t place = first; place < last; ++place) x[place] = KeyValue(keys[place]);
    });
    ordering.xInOrder = true;
  }
  return ordering;
}
