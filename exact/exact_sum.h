// The sign of a sum of terms c x f x 2^twos x 5^fives, in integers: the label
// lattice's decisions where rounding in doubles could go either way.
#pragma once

#include <cstdint>
#include <span>

#include "exact/int128.h"

struct ExactTerm {
  using Magnitude = UInt128;
  int sign = 0;  // +1, -1, or 0 for a term that is not there
  Magnitude coefficient = 0;
  std::uint64_t factor = 1;
  int twos = 0, fives = 0;
};

// sign x |value| x factor x 2^twos x 5^fives, value a double.
ExactTerm TermOfDouble(double value, int sign, std::uint64_t factor = 1, int twos = 0, int fives = 0) noexcept;

// -1, 0 or 1 as the sum is below, at or above 0. The terms' exponents may
// differ by up to 3000 in twos and 500 in fives: every double against every
// step from 10^-400 to 10^400.
int SignOfSum(std::span<const ExactTerm> terms) noexcept;
