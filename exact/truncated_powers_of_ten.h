// Powers of ten cut to 128 bits, made at compile time, for the number
// reader's product of a significand by a power.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "exact/big_unsigned.h"

// 10^q cut (not rounded) to its first 128 bits: 10^q lies in
// [significand, significand + 1) x 2^exponent, with the significand's top
// bit set; for 0 <= q <= kLastExactTruncatedPower it is 10^q exactly.
struct TruncatedPower {
  std::uint64_t high = 0, low = 0;  // the significand's two halves
  int exponent = 0;
};

// From the smallest power at which a significand of up to 19 digits can
// still make a normal double (below 10^19 x 10^-326 = 10^-307; one power
// less stays below 10^-308, under the smallest normal) to the largest at
// which it can make a finite one.
inline constexpr int kFirstTruncatedPower = -326;
inline constexpr int kLastTruncatedPower = 308;
// 5^55 < 2^128 < 5^56: up to 10^55 the 128 bits hold every factor five,
// and the factors two go into the exponent.
inline constexpr int kLastExactTruncatedPower = 55;

namespace powers_of_ten_detail {

// The first 128 bits of value, which is not zero, and their exponent.
template <int kWords>
constexpr TruncatedPower FirstBits(BigUnsigned<kWords> value, int exponent) noexcept {
  const int width = value.BitWidth();
  if (width < 128) {
    value <<= 128 - width;
  } else {
    value >>= width - 128;
  }
  return {value.Bits(64), value.Bits(0), exponent + width - 128};
}

}  // namespace powers_of_ten_detail

// Indexed by q - kFirstTruncatedPower. The negative powers come from
// floor(2^1400 / 10^k), made by dividing by ten k times (each floor of a
// floor is the floor of the whole quotient), so their first 128 bits are
// those of 10^-k itself: 2^1400 / 10^326 > 2^317 leaves more than enough.
inline constexpr std::array<TruncatedPower, kLastTruncatedPower - kFirstTruncatedPower + 1>
    kTruncatedPowersOfTen = [] {
      std::array<TruncatedPower, kLastTruncatedPower - kFirstTruncatedPower + 1> table{};
      constexpr int kScale = 1400;
      BigUnsigned<23> inverse(1);  // 2^1400 < 2^(64 x 23)
      inverse <<= kScale;
      for (int k = 0; k <= -kFirstTruncatedPower; ++k) {
        table[static_cast<std::size_t>(-k - kFirstTruncatedPower)] = powers_of_ten_detail::FirstBits(inverse, -kScale);
        inverse.DivideBy(10);
      }
      BigUnsigned<17> power(1);  // 10^308 < 2^1024 < 2^(64 x 17)
      for (int k = 0; k <= kLastTruncatedPower; ++k) {
        table[static_cast<std::size_t>(k - kFirstTruncatedPower)] = powers_of_ten_detail::FirstBits(power, 0);
        power *= 10;
      }
      return table;
    }();
