// Powers of ten, made at compile time: those a double holds exactly and those
// the 64-bit-significand format rounds. Those cut to 128 bits are in
// truncated_powers_of_ten.h, apart, since only the number reader needs them
// and they take a while to make.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "exact/big_unsigned.h"
#include "exact/extended.h"

// 10^0 to 10^22: 5^22 < 2^53, so each is a double, and each product by ten
// of the one before is exact.
inline constexpr std::array<double, 23> kExactPowersOfTen = [] {
  std::array<double, 23> table{};
  double power = 1;
  for (double& entry : table) {
    entry = power;
    power *= 10;
  }
  return table;
}();

// The powers the number reader scales up to 19 digits by: enough for every
// double's exponent.
inline constexpr int kLargestPowerOfTen = 344;

// 10^k rounded to nearest (halves to even) with a 64-bit significand, for
// 0 <= k <= kLargestPowerOfTen, from the exact integers.
inline constexpr std::array<Extended, kLargestPowerOfTen + 1> kExtendedPowersOfTen = [] {
  std::array<Extended, kLargestPowerOfTen + 1> table{};
  BigUnsigned<18> power(1);  // 10^344 < 2^1143 < 2^(64 x 18)
  for (Extended& entry : table) {
    entry = RoundToExtended(power, 0);
    power *= 10;
  }
  return table;
}();
