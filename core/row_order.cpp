#include "core/row_order.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <numeric>
#include <utility>

#include "core/worker_pool.h"

std::uint64_t AscendingKey(double x) noexcept {
  if (x == 0) return std::uint64_t{1} << 63;  // +0 and -0 alike
  const auto bits = std::bit_cast<std::uint64_t>(x);
  // Negative numbers count down as their bits count up.
  return (bits >> 63) != 0 ? ~bits : bits | (std::uint64_t{1} << 63);
}

// Least significant byte first, each pass stable, so the last pass leaves
// equal keys in index order. A byte all keys share takes no pass; the
// integers and short decimals of a table leave many such bytes. Each task
// takes one stretch of the keys: it counts the bytes in it, and then puts
// its keys behind those of the same byte from the stretches before it, so
// the pass stays stable. The first count, of every byte at once, tells which
// bytes vary; a pass after the first counts its byte again, as the keys of
// each stretch are others then (but for a single stretch).
std::vector<std::uint32_t> StableOrder(std::vector<std::uint64_t> keys, WorkerPool& pool) {
  const std::size_t count = keys.size();
  std::vector<std::uint32_t> order(count);
  std::iota(order.begin(), order.end(), std::uint32_t{0});
  if (count < 2) return order;

  using Counts = std::array<std::size_t, 256>;
  const std::size_t tasks = std::min<std::size_t>(pool.Threads() * 4, (count + 4095) / 4096);
  const auto stretch = [&](std::size_t task) { return std::pair(count * task / tasks, count * (task + 1) / tasks); };
  std::vector<std::array<Counts, 8>> at(tasks);  // of each stretch, each byte's keys
  pool.Run(tasks, [&](std::size_t task) {
    const auto [begin, end] = stretch(task);
    std::array<Counts, 8>& c = at[task];
    for (Counts& byte : c) byte.fill(0);
    for (std::size_t i = begin; i < end; ++i) {
      for (std::size_t b = 0; b < 8; ++b) ++c[b][(keys[i] >> (8 * b)) & 0xFF];
    }
  });

  std::vector<std::uint64_t> keysTo(count);
  std::vector<std::uint32_t> orderTo(count);
  bool first = true;
  for (std::size_t b = 0; b < 8; ++b) {
    const auto shift = static_cast<int>(8 * b);
    const std::size_t byte0 = (keys[0] >> shift) & 0xFF;
    std::size_t sharing = 0;
    for (const auto& c : at) sharing += c[b][byte0];
    if (sharing == count) continue;
    if (!first && tasks > 1) {
      pool.Run(tasks, [&](std::size_t task) {
        const auto [begin, end] = stretch(task);
        Counts& c = at[task][b];
        c.fill(0);
        for (std::size_t i = begin; i < end; ++i) ++c[(keys[i] >> shift) & 0xFF];
      });
    }
    first = false;
    // Byte by byte, then stretch by stretch: where each task's keys of each byte go.
    std::size_t sum = 0;
    for (std::size_t byte = 0; byte < 256; ++byte) {
      for (auto& c : at) sum += std::exchange(c[b][byte], sum);
    }
    pool.Run(tasks, [&](std::size_t task) {
      const auto [begin, end] = stretch(task);
      Counts& c = at[task][b];
      for (std::size_t i = begin; i < end; ++i) {
        const std::size_t to = c[(keys[i] >> shift) & 0xFF]++;
        keysTo[to] = keys[i];
        orderTo[to] = order[i];
      }
    });
    keys.swap(keysTo);
    order.swap(orderTo);
  }
  return order;
}
