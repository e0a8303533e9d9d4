// The 64-bit-significand floating-point format worked out in integers, for
// machines whose long double is another format (or none at all). Values are
// zero or positive, significand * 2^exponent, and every operation rounds to
// nearest with halves to even, as that format's hardware does; the exponent
// has no limit. Usable in constant expressions.
#pragma once

#include <bit>
#include <cstdint>

#include "exact/int128.h"

struct Extended {
  std::uint64_t significand = 0;  // top bit set, or 0 for zero
  int exponent = 0;               // value = significand * 2^exponent
  friend constexpr bool operator==(const Extended&, const Extended&) = default;
};

namespace extended_detail {

// high:low / divisor, for a divisor with its top bit set and high below it,
// so the quotient fits 64 bits: two steps of long division by 32-bit digits,
// each estimated from the divisor's top digit and corrected at most twice.
struct Division {
  std::uint64_t quotient = 0, remainder = 0;
};
constexpr Division DivideWide(std::uint64_t high, std::uint64_t low, std::uint64_t divisor) noexcept {
  constexpr std::uint64_t kBase = std::uint64_t{1} << 32;
  const std::uint64_t d1 = divisor >> 32, d0 = divisor & 0xFFFFFFFF;
  const auto digit = [&](std::uint64_t top, std::uint64_t next) {
    // The digit of (top * 2^32 + next) / divisor, where top < divisor.
    std::uint64_t q = top / d1;
    std::uint64_t r = top - q * d1;
    while (q >= kBase || q * d0 > ((r << 32) | next)) {
      --q;
      r += d1;
      if (r >= kBase) break;
    }
    return q;
  };
  const std::uint64_t q1 = digit(high, low >> 32);
  const std::uint64_t middle = ((high << 32) | (low >> 32)) - q1 * divisor;  // below divisor
  const std::uint64_t q0 = digit(middle, low & 0xFFFFFFFF);
  return {(q1 << 32) | q0, ((middle << 32) | (low & 0xFFFFFFFF)) - q0 * divisor};
}

// significand * 2^exponent, one unit added when up, carrying into the exponent.
constexpr Extended Rounded(std::uint64_t significand, int exponent, bool up) noexcept {
  if (up && ++significand == 0) return {std::uint64_t{1} << 63, exponent + 1};
  return {significand, exponent};
}

}  // namespace extended_detail

// integer exactly.
constexpr Extended ToExtended(std::uint64_t integer) noexcept {
  if (integer == 0) return {};
  const int shift = std::countl_zero(integer);
  return {integer << shift, -shift};
}

constexpr Extended Multiply(Extended a, Extended b) noexcept {
  if (a.significand == 0 || b.significand == 0) return {};
  UInt128 p = UInt128::WideProduct(a.significand, b.significand);
  int exponent = a.exponent + b.exponent + 64;
  if ((p.High() >> 63) == 0) {  // the product of two tops lies in [2^126, 2^128)
    p <<= 1;
    --exponent;
  }
  const bool half = (p.Low() >> 63) != 0;
  const bool sticky = (p.Low() << 1) != 0;
  return extended_detail::Rounded(p.High(), exponent, half && (sticky || (p.High() & 1) != 0));
}

// b must not be zero.
constexpr Extended Divide(Extended a, Extended b) noexcept {
  if (a.significand == 0) return {};
  // The quotient of the significands lies in (1/2, 2): scaled by 2^63 when it
  // is 1 or more and by 2^64 otherwise, its integer part has 64 bits.
  const bool atLeastOne = a.significand >= b.significand;
  const std::uint64_t high = atLeastOne ? a.significand >> 1 : a.significand;
  const std::uint64_t low = atLeastOne ? a.significand << 63 : 0;
  const extended_detail::Division d = extended_detail::DivideWide(high, low, b.significand);
  const int exponent = a.exponent - b.exponent - (atLeastOne ? 63 : 64);
  // The remainder against half the divisor decides; 2r could overflow, r > b - r cannot.
  const std::uint64_t rest = b.significand - d.remainder;
  const bool up = d.remainder > rest || (d.remainder == rest && (d.quotient & 1) != 0);
  return extended_detail::Rounded(d.quotient, exponent, up);
}

// x * 2^power exactly.
constexpr Extended Scaled(Extended x, int power) noexcept {
  return x.significand == 0 ? x : Extended{x.significand, x.exponent + power};
}

// The double nearest to x, halves to even: subnormal or zero below 2^-1022,
// infinite from 2^1024 - 2^970 on.
constexpr double ToDouble(Extended x) noexcept {
  if (x.significand == 0) return 0.0;
  const int top = x.exponent + 63;  // x lies in [2^top, 2^(top+1))
  if (top >= 1024) return std::bit_cast<double>(std::uint64_t{0x7FF} << 52);
  // A double keeps 53 bits in the normal range and fewer below it.
  const int dropped = top >= -1022 ? 11 : 11 + (-1022 - top);
  if (dropped > 64) return 0.0;  // below half the smallest subnormal
  const std::uint64_t kept = dropped == 64 ? 0 : x.significand >> dropped;
  const bool half = ((x.significand >> (dropped - 1)) & 1) != 0;
  const bool sticky = (x.significand & ((std::uint64_t{1} << (dropped - 1)) - 1)) != 0;
  const std::uint64_t rounded = kept + (half && (sticky || (kept & 1) != 0) ? 1 : 0);
  // A normal kept value carries its leading bit at 2^52, which adds one to the
  // biased exponent field, hence the - 1; a carry out of the significand and
  // into infinity follows by the same addition. A subnormal's bits are its
  // significand, and one that rounds up to 2^52 is the smallest normal.
  if (top < -1022) return std::bit_cast<double>(rounded);
  return std::bit_cast<double>((static_cast<std::uint64_t>(top + 1023 - 1) << 52) + rounded);
}

// Pi rounded to 64 significant bits: pi * 2^62 = 0xC90FDAA22168C234.C4C6...,
// whose first dropped bit is set and is followed by more, so the last kept one
// is raised.
inline constexpr Extended kExtendedPi{0xC90FDAA22168C235, -62};
