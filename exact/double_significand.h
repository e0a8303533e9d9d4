// A double taken apart into its 53-bit significand and power of two.
#pragma once

#include <bit>
#include <cstdint>

struct DoubleSignificand {
  std::uint64_t significand = 0;  // in [2^52, 2^53), or 0 for zero
  int exponent = 0;               // |value| = significand * 2^exponent
};

// |value| exactly, value finite; subnormal values are normalised as well, so
// their significand also has 53 bits.
constexpr DoubleSignificand SignificandOf(double value) noexcept {
  const std::uint64_t bits = std::bit_cast<std::uint64_t>(value) & ~(std::uint64_t{1} << 63);
  const int biased = static_cast<int>(bits >> 52);
  const std::uint64_t fraction = bits & ((std::uint64_t{1} << 52) - 1);
  if (biased != 0) return {fraction | (std::uint64_t{1} << 52), biased - 1075};
  if (fraction == 0) return {};
  const int shift = std::countl_zero(fraction) - 11;  // the top bit to bit 52
  return {fraction << shift, -1074 - shift};
}
