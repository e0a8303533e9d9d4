// The double nearest to a decimal w x 10^q, w of up to 19 digits, from one
// product of w and the power of ten cut to 128 bits. Standard C++ only; no
// allocation.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <optional>

#include "exact/int128.h"
#include "exact/truncated_powers_of_ten.h"

// The nearest double to w x 10^q (halves to even), where that is a normal
// double and the product decides it; nothing otherwise: where w is 0, q
// lies outside the table, the value is subnormal or rounds to infinity, or
// it lies too close to halfway between two doubles for the cut power to
// tell which side it is on: the exact halves where the power is cut, and
// about one other value in 2^64.
[[gnu::always_inline]] inline std::optional<double> NearestDoubleByProduct(std::uint64_t w, int q) noexcept {
  if (w == 0 || q < kFirstTruncatedPower || q > kLastTruncatedPower) return std::nullopt;
  const TruncatedPower& power = kTruncatedPowersOfTen[static_cast<std::size_t>(q - kFirstTruncatedPower)];
  // w with its top bit set times the power's 128 bits: P, of 191 or 192
  // bits, in three words. With the power cut, the exact product lies in
  // [P, P + w): less than one unit of the lowest word above P.
  const int shift = std::countl_zero(w);
  const std::uint64_t top = w << shift;
  const UInt128 upper = UInt128::WideProduct(top, power.high);
  const UInt128 lower = UInt128::WideProduct(top, power.low);
  const std::uint64_t middle = upper.Low() + lower.High();
  const std::uint64_t high = upper.High() + (middle < lower.High() ? 1 : 0);  // P < 2^192: no carry out

  // The double keeps the 53 bits from P's top bit down, all in the high
  // word; the dropped ones below them are 10 or 11 of it and the two lower
  // words, the first of them the half.
  const int wide = static_cast<int>(high >> 63);  // P's top bit is 190 + wide
  const int dropped = 10 + wide;
  const std::uint64_t kept = high >> dropped;
  const bool half = ((high >> (dropped - 1)) & 1) != 0;
  bool up = false;
  if (q >= 0 && q <= kLastExactTruncatedPower) {
    // P is exact: above the half, or at it with an odd last bit.
    const bool rest = (high & ((std::uint64_t{1} << (dropped - 1)) - 1)) != 0 || middle != 0 || lower.Low() != 0;
    up = half && (rest || (kept & 1) != 0);
  } else {
    // The power was cut, so the exact product lies above P, by less than
    // 2^64. Where that cannot carry into the high word (the middle word is
    // not all ones), the part dropped lies strictly above the half when its
    // bit is set and strictly below when not. Where it can, the carry adds
    // one to the high word's dropped bits, which changes the rounding only
    // where they are one short of the half (a carry out of them, into the
    // kept bits, gives the same double as rounding up): only there does the
    // product not decide.
    const std::uint64_t droppedBits = high & ((std::uint64_t{1} << dropped) - 1);
    if (middle == ~std::uint64_t{0} && droppedBits == (std::uint64_t{1} << (dropped - 1)) - 1) return std::nullopt;
    up = half;
  }

  // The value's top bit is 2^exponent; below 2^-1022 a double keeps fewer bits.
  const int exponent = 190 + wide + power.exponent - shift;
  if (exponent < -1022) return std::nullopt;
  // kept + up has its top bit at 2^52, or is 2^53 after a carry: added to
  // the exponent field one lower, that bit raises it by one, or by two.
  const std::uint64_t bits = (static_cast<std::uint64_t>(exponent + 1022) << 52) + kept + (up ? 1 : 0);
  if (bits >= std::uint64_t{0x7FF} << 52) return std::nullopt;
  return std::bit_cast<double>(bits);
}
