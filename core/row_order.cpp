#include "core/row_order.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstddef>
#include <functional>
#include <numeric>
#include <utility>

#include "core/row_order_stretches.h"
#include "core/row_values.h"
#include "core/worker_pool.h"

namespace {

// Which bits of the keys take passes: only those in which some keys differ,
// since the integers and short decimals of a table share most bits. Where
// those bits and the index fit in one 64-bit word together, the index rides
// in the word's low bits, so a pass moves 8 bytes a key instead of 12, and
// the words, all different, need no care for equal keys; else the index
// goes along in a list of its own. The digits are as few as cover the bits,
// of at most 11 bits each: a pass's writes then go to at most 2048 places
// at once, which the caches still hold.
struct SortPlan {
  SortPlan(std::uint64_t firstKey, std::uint64_t differ, std::size_t count) noexcept {
    if (differ == 0) return;
    low = std::countr_zero(differ);
    width = 64 - std::countl_zero(differ) - low;
    indexBits = static_cast<int>(std::bit_width(count - 1));
    if (width + indexBits > 64) indexBits = 0;
    span = ((std::uint64_t{1} << (width - 1)) << 1) - 1;
    shared = firstKey & ~(span << low);
    constexpr int kMostDigit = 11;
    passes = (width + kMostDigit - 1) / kMostDigit;
    digit = (width + passes - 1) / passes;
  }
  bool Packed() const noexcept { return indexBits != 0; }

  int low = 0, width = 0;    // the bits in which some keys differ
  int indexBits = 0;         // of the index in the words; 0 when it goes apart
  int passes = 0, digit = 0;
  std::uint64_t span = 0;    // width low bits
  std::uint64_t shared = 0;  // the bits all keys have alike
};

// Everything a sort of count keys needs besides the keys: made before the
// keys are touched, so that a sort that finds no memory changes nothing.
template <typename Word>
struct SortRoom {
  // withOrder: the index of each place wanted in a list even where the
  // words hold it.
  SortRoom(const SortPlan& plan, const Stretches& stretches, WorkerPool& pool, bool withOrder) {
    const std::size_t count = stretches.count;
    ResizeOnThreads(spare, count, pool);
    if (withOrder || !plan.Packed()) ResizeOnThreads(order, count, pool);
    if (!plan.Packed() && plan.passes != 0) ResizeOnThreads(orderTo, count, pool);
    counts.assign(stretches.tasks, std::vector<std::size_t>(std::size_t{1} << plan.digit));
  }
  std::vector<Word> spare;  // the keys' second list; its values left over
  std::vector<std::uint32_t> order, orderTo;
  std::vector<std::vector<std::size_t>> counts;  // of each stretch, per digit
};

// One stable counting pass over the digit at shift: each task counts the
// digits in its stretch, then puts its keys behind those of the same digit
// from the stretches before it.
template <typename Word>
void RadixPass(std::vector<Word>& keys, SortRoom<Word>& room, bool carryOrder, int shift, std::uint64_t mask,
               const Stretches& stretches, WorkerPool& pool) {
  const auto count = [&](std::size_t task) {
    const auto [begin, end] = stretches[task];
    std::vector<std::size_t>& c = room.counts[task];
    std::fill(c.begin(), c.end(), std::size_t{0});
    for (std::size_t i = begin; i < end; ++i) ++c[(std::bit_cast<std::uint64_t>(keys[i]) >> shift) & mask];
  };
  pool.Run(stretches.tasks, std::cref(count));
  // Digit by digit, then stretch by stretch: where each task's keys of each digit go.
  std::size_t sum = 0;
  for (std::size_t d = 0; d <= mask; ++d) {
    for (auto& c : room.counts) sum += std::exchange(c[d], sum);
  }
  const auto move = [&](std::size_t task) {
    const auto [begin, end] = stretches[task];
    std::size_t* const c = room.counts[task].data();
    for (std::size_t i = begin; i < end; ++i) {
      const std::size_t to = c[(std::bit_cast<std::uint64_t>(keys[i]) >> shift) & mask]++;
      room.spare[to] = keys[i];
      if (carryOrder) room.orderTo[to] = room.order[i];
    }
  };
  pool.Run(stretches.tasks, std::cref(move));
  keys.swap(room.spare);
  if (carryOrder) room.order.swap(room.orderTo);
}

// Sorts words stably by keyOf(words[i]): packed, the words end up holding
// the sorted keys' differing bits above the index; else the keys, with the
// index of each place in room.order. It allocates nothing, the tasks handed
// to the pool by reference included, so it cannot stop half way for want of
// memory: the words may be the keys themselves or what they are made of,
// changed in place.
template <typename Word, typename KeyOf>
void SortWords(std::vector<Word>& words, SortRoom<Word>& room, const SortPlan& plan, const Stretches& stretches,
               WorkerPool& pool, const KeyOf& keyOf) {
  const int low = plan.low, indexBits = plan.indexBits;
  const std::uint64_t span = plan.span;
  const auto pack = [&](std::size_t task) {
    const auto [begin, end] = stretches[task];
    for (std::size_t i = begin; i < end; ++i) {
      const std::uint64_t key = keyOf(words[i]);
      words[i] = std::bit_cast<Word>(plan.Packed() ? (((key >> low) & span) << indexBits) | i : key);
      if (!plan.Packed()) room.order[i] = static_cast<std::uint32_t>(i);
    }
  };
  pool.Run(stretches.tasks, std::cref(pack));
  const int bitsFrom = plan.Packed() ? indexBits : low;
  for (int pass = 0; pass < plan.passes; ++pass) {
    RadixPass(words, room, !plan.Packed(), bitsFrom + pass * plan.digit, (std::uint64_t{1} << plan.digit) - 1,
              stretches, pool);
  }
}

// After SortWords: valueOf(key, index) in place of each word, and the index
// of each place in room.order.
template <typename Word, typename ValueOf>
void UnpackWords(std::vector<Word>& words, SortRoom<Word>& room, const SortPlan& plan, const Stretches& stretches,
                 WorkerPool& pool, const ValueOf& valueOf) {
  const int low = plan.low, indexBits = plan.indexBits;
  const std::uint64_t index = (std::uint64_t{1} << indexBits) - 1;
  const auto unpack = [&](std::size_t task) {
    const auto [begin, end] = stretches[task];
    for (std::size_t i = begin; i < end; ++i) {
      const auto word = std::bit_cast<std::uint64_t>(words[i]);
      if (plan.Packed()) room.order[i] = static_cast<std::uint32_t>(word & index);
      const std::uint64_t key = plan.Packed() ? plan.shared | ((word >> indexBits) << low) : word;
      words[i] = valueOf(key, room.order[i]);
    }
  };
  pool.Run(stretches.tasks, std::cref(unpack));
}

// The bits in which some keys differ from the first.
std::uint64_t DifferingBits(const std::vector<std::uint64_t>& keys, const Stretches& stretches, WorkerPool& pool) {
  std::vector<std::uint64_t> differ(stretches.tasks);
  pool.Run(stretches.tasks, [&](std::size_t task) {
    const auto [begin, end] = stretches[task];
    std::uint64_t bits = 0;
    for (std::size_t i = begin; i < end; ++i) bits |= keys[i] ^ keys[0];
    differ[task] = bits;
  });
  std::uint64_t bits = 0;
  for (const std::uint64_t d : differ) bits |= d;
  return bits;
}

}  // namespace

std::vector<std::uint32_t> StableOrder(std::vector<std::uint64_t>& keys, WorkerPool& pool) {
  const std::size_t count = keys.size();
  if (count < 2) return std::vector<std::uint32_t>(count);
  const Stretches stretches(count, pool);
  const auto key = [](std::uint64_t word) { return word; };
  const SortPlan plan(keys[0], DifferingBits(keys, stretches, pool), count);
  SortRoom<std::uint64_t> room(plan, stretches, pool, true);
  SortWords(keys, room, plan, stretches, pool, key);
  UnpackWords(keys, room, plan, stretches, pool, [](std::uint64_t k, std::uint32_t) { return k; });
  return std::move(room.order);
}

double RowOrdering::XOfKey(std::uint64_t key, std::size_t row) const noexcept {
  const double value = KeyValue(key);
  return value == 0 && std::binary_search(minusZeros.begin(), minusZeros.end(), row) ? -0.0 : value;
}

void RowOrdering::PutXInPlace(WorkerPool& pool) {
  if (indexBits == 0) return;
  const Stretches stretches(x.size(), pool);
  const auto decode = [&](std::size_t task) {
    const auto [begin, end] = stretches[task];
    for (std::size_t place = begin; place < end; ++place) x[place] = XAt(place);
  };
  pool.Run(stretches.tasks, std::cref(decode));
  indexBits = 0;
}

// The keys are made from the x in the x's own list, and sorted there and in
// one more list, which the hand-over then gathers a column into; the sorted
// keys give the x back in order, so that no column gathers them. -0 shares
// its key with 0, so the rows that hold it are noted first, to give it back.
RowOrdering OrderRows(bool ascending, bool falling, RowValues& x, std::size_t rows, WorkerPool& pool) {
  if (ascending) return {};
  // Falling x, none equal to the next, come in reverse; equal x would
  // have to keep their row order, which the sort sees to.
  if (falling) return RowOrdering::Of(RowOrdering::kReversed);
  if (rows > UINT32_MAX) return RowOrdering::Of(RowOrdering::kArrival);
  const Stretches stretches(rows, pool);
  std::vector<double> xs = x.Take(rows);
  try {
    const auto key = [](double value) { return AscendingKey(value); };
    std::vector<std::uint64_t> differ(stretches.tasks);
    std::vector<char> anyMinusZero(stretches.tasks);
    pool.Run(stretches.tasks, [&](std::size_t task) {
      const auto [begin, end] = stretches[task];
      std::uint64_t bits = 0;
      bool minusZero = false;
      for (std::size_t r = begin; r < end; ++r) {
        bits |= key(xs[r]) ^ key(xs[0]);
        minusZero = minusZero || (xs[r] == 0 && std::signbit(xs[r]));
      }
      differ[task] = bits;
      anyMinusZero[task] = static_cast<char>(minusZero);
    });
    std::vector<std::uint32_t> minusZeros;
    if (std::find(anyMinusZero.begin(), anyMinusZero.end(), char{1}) != anyMinusZero.end()) {
      for (std::size_t r = 0; r < rows; ++r) {
        if (xs[r] == 0 && std::signbit(xs[r])) minusZeros.push_back(static_cast<std::uint32_t>(r));
      }
    }
    std::uint64_t bits = 0;
    for (const std::uint64_t d : differ) bits |= d;
    const SortPlan plan(key(xs[0]), bits, rows);
    SortRoom<double> room(plan, stretches, pool, false);
    SortWords(xs, room, plan, stretches, pool, key);
    RowOrdering ordering;
    ordering.kind = RowOrdering::kPermuted;
    ordering.minusZeros = std::move(minusZeros);
    if (plan.Packed()) {
      // The words keep the rows until the columns are gathered.
      ordering.indexBits = plan.indexBits;
      ordering.keyLow = plan.low;
      ordering.keyShared = plan.shared;
    } else {
      UnpackWords(xs, room, plan, stretches, pool,
                  [&ordering](std::uint64_t k, std::uint32_t row) { return ordering.XOfKey(k, row); });
      ordering.rows = std::move(room.order);
    }
    ordering.x = std::move(xs);
    ordering.spare = std::move(room.spare);
    return ordering;
  } catch (...) {
    x.Give(std::move(xs));  // untouched: the sort found no memory before it began
    throw;
  }
}
