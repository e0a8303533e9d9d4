// Sums of terms c x f x 2^twos x 5^fives, in integers: the label lattice's
// decisions where rounding in doubles could go either way, and the
// quotients of such sums that place its labels on an axis.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "exact/big_unsigned.h"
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

// A power 2^twos x 5^fives that divides every term of some sums: the lowest
// exponents among their terms (that are there).
struct CommonScale {
  int twos = 0, fives = 0;
};
CommonScale ScaleOf(std::span<const ExactTerm> terms) noexcept;

// A sum over a common scale: sign x magnitude x 2^twos x 5^fives is the sum.
struct ExactSum {
  int sign = 0;
  BigUnsigned<72> magnitude;  // 4608 bits, for the exponents' differences above
};
ExactSum SumOf(std::span<const ExactTerm> terms, CommonScale scale) noexcept;

// factor x a / b, b above 0 and both over the same scale, as a fixed-point
// number: value / 2^64, with the exact quotient within error / 2^64 of it;
// error is below 2^12. None where |a| has more than four bits above the top
// bit of b (so every quotient below 16 is given) or factor is 2^31 or more.
struct FixedQuotient {
  Int128 value = 0;
  UInt128 error = 0;
};
std::optional<FixedQuotient> QuotientOf(const ExactSum& a, const ExactSum& b, std::uint32_t factor) noexcept;
