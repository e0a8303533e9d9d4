// A positive double rounded to 18 significant decimal digits, halves to
// even, in integers alone: where the scale 10^(18-N) is itself a 64-bit
// integer, the magnitude times it is one 128-bit product of the significand,
// and D is that product shifted down by the binary exponent. This covers
// 0.01 <= magnitude < 10^18, the values tables usually hold; the rest are
// left to the caller's general path.
#pragma once

#include <cstdint>
#include <optional>

#include "exact/double_significand.h"
#include "exact/int128.h"

struct EighteenDigits {
  std::uint64_t digits = 0;  // D, in [10^17, 10^18)
  int exponent = 0;          // N: magnitude ~ D x 10^(N-18), 10^(N-1) <= magnitude < 10^N
};

// magnitude finite and above zero. Empty outside the covered range.
constexpr std::optional<EighteenDigits> RoundToEighteenDigits(double magnitude) noexcept {
  constexpr std::uint64_t kLow = 100'000'000'000'000'000;  // 10^17
  constexpr std::uint64_t kHigh = kLow * 10;               // 10^18
  const DoubleSignificand parts = SignificandOf(magnitude);
  // floor(log10(2^b)) for the magnitude's top bit b, by 78913 / 2^18 just
  // below log10(2): off by at most one either way, and the true N one more
  // than it or than that, so three tries settle it.
  const int top = parts.exponent + 52;
  int n = ((top * 78913) >> 18) + 1;
  for (int attempt = 0; attempt < 3; ++attempt) {
    const int scale = 18 - n;
    // A scale just outside the table may come of the estimate alone.
    if (scale == -1 || scale == 20) {
      n += scale == 20 ? 1 : -1;
      continue;
    }
    if (scale < 0 || scale > 19) return std::nullopt;
    std::uint64_t power = 1;
    for (int i = 0; i < scale; ++i) power *= 10;
    UInt128 product = UInt128::WideProduct(parts.significand, power);  // < 2^117
    std::uint64_t d = 0;
    bool up = false;
    if (parts.exponent >= 0) {
      // An integer of at most 18 digits: a shift of at most 7 (2^53 x 2^7 > 10^18).
      if (parts.exponent > 7) return std::nullopt;
      product <<= parts.exponent;
      if (product >= UInt128(kHigh)) {
        ++n;
        continue;
      }
      d = static_cast<std::uint64_t>(product);
    } else {
      const int shift = -parts.exponent;
      if (shift >= 128) return std::nullopt;
      const UInt128 whole = product >> shift;
      if (whole >= UInt128(kHigh)) {
        ++n;
        continue;
      }
      d = static_cast<std::uint64_t>(whole);
      const UInt128 rest = product - (whole << shift);
      const UInt128 half = UInt128(1) << (shift - 1);
      up = rest > half || (rest == half && (d & 1) != 0);
    }
    if (d < kLow) {
      --n;
      continue;
    }
    if (up && ++d == kHigh) return EighteenDigits{kLow, n + 1};
    return EighteenDigits{d, n};
  }
  return std::nullopt;
}
