#include "core/row_order.h"

#include <array>
#include <bit>
#include <cstddef>
#include <numeric>
#include <utility>

std::uint64_t AscendingKey(double x) noexcept {
  if (x == 0) return std::uint64_t{1} << 63;  // +0 and -0 alike
  const auto bits = std::bit_cast<std::uint64_t>(x);
  // Negative numbers count down as their bits count up.
  return (bits >> 63) != 0 ? ~bits : bits | (std::uint64_t{1} << 63);
}

// Least significant byte first, each pass stable, so the last pass leaves
// equal keys in index order. A byte all keys share takes no pass; the
// integers and short decimals of a table leave many such bytes.
std::vector<std::uint32_t> StableOrder(std::vector<std::uint64_t> keys) {
  const std::size_t count = keys.size();
  std::vector<std::uint32_t> order(count);
  std::iota(order.begin(), order.end(), std::uint32_t{0});
  if (count < 2) return order;

  std::array<std::array<std::size_t, 256>, 8> counts{};
  for (const std::uint64_t key : keys) {
    for (int b = 0; b < 8; ++b) ++counts[b][(key >> (8 * b)) & 0xFF];
  }
  std::vector<std::uint64_t> keysTo(count);
  std::vector<std::uint32_t> orderTo(count);
  for (int b = 0; b < 8; ++b) {
    std::array<std::size_t, 256>& at = counts[b];
    if (at[(keys[0] >> (8 * b)) & 0xFF] == count) continue;
    std::size_t sum = 0;
    for (std::size_t& c : at) sum += std::exchange(c, sum);
    const int shift = 8 * b;
    for (std::size_t i = 0; i < count; ++i) {
      const std::size_t to = at[(keys[i] >> shift) & 0xFF]++;
      keysTo[to] = keys[i];
      orderTo[to] = order[i];
    }
    keys.swap(keysTo);
    order.swap(orderTo);
  }
  return order;
}
