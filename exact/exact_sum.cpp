#include "exact/exact_sum.h"

#include <algorithm>
#include <compare>
#include <cstdint>
#include <limits>

#include "exact/double_significand.h"

namespace {

using Wide = BigUnsigned<72>;  // the largest term is below 2^4200

void MultiplyByPowerOfFive(Wide& value, int exponent) noexcept {
  constexpr std::uint64_t kFiveTo27 = 7450580596923828125ULL;  // the largest power of 5 below 2^64
  for (; exponent >= 27; exponent -= 27) value *= kFiveTo27;
  std::uint64_t rest = 1;
  for (; exponent > 0; --exponent) rest *= 5;
  value *= rest;
}

bool IsThere(const ExactTerm& term) noexcept { return term.sign != 0 && term.coefficient != 0 && term.factor != 0; }

// The terms above 0 and those below, over the scale.
void SumSides(std::span<const ExactTerm> terms, CommonScale scale, Wide& above, Wide& below) noexcept {
  for (const ExactTerm& term : terms) {
    if (!IsThere(term)) continue;
    Wide value(term.coefficient);
    value *= term.factor;
    MultiplyByPowerOfFive(value, term.fives - scale.fives);
    value <<= term.twos - scale.twos;
    (term.sign > 0 ? above : below) += value;
  }
}

// The 128 bits of value from bit at upward.
UInt128 BitsFrom(const Wide& value, int at) noexcept { return {value.Bits(at + 64), value.Bits(at)}; }

}  // namespace

ExactTerm TermOfDouble(double value, int sign, std::uint64_t factor, int twos, int fives) noexcept {
  if (value == 0 || sign == 0 || factor == 0) return {};
  const DoubleSignificand parts = SignificandOf(value);
  return {value < 0 ? -sign : sign, parts.significand, factor, twos + parts.exponent, fives};
}

CommonScale ScaleOf(std::span<const ExactTerm> terms) noexcept {
  CommonScale scale{std::numeric_limits<int>::max(), std::numeric_limits<int>::max()};
  for (const ExactTerm& term : terms) {
    if (!IsThere(term)) continue;
    scale.twos = std::min(scale.twos, term.twos);
    scale.fives = std::min(scale.fives, term.fives);
  }
  return scale;
}

int SignOfSum(std::span<const ExactTerm> terms) noexcept {
  Wide above, below;
  SumSides(terms, ScaleOf(terms), above, below);
  const auto order = above <=> below;
  return order < 0 ? -1 : order > 0 ? 1 : 0;
}

ExactSum SumOf(std::span<const ExactTerm> terms, CommonScale scale) noexcept {
  ExactSum sum;
  Wide below;
  SumSides(terms, scale, sum.magnitude, below);
  const auto order = sum.magnitude <=> below;
  if (order < 0) {
    below -= sum.magnitude;
    sum.magnitude = below;
    sum.sign = -1;
  } else if (order > 0) {
    sum.magnitude -= below;
    sum.sign = 1;
  } else {
    sum.magnitude = Wide();
  }
  return sum;
}

std::optional<FixedQuotient> QuotientOf(const ExactSum& a, const ExactSum& b, std::uint32_t factor) noexcept {
  const int bWidth = b.magnitude.BitWidth();
  if (b.sign <= 0 || factor >= (std::uint32_t{1} << 31) || a.magnitude.BitWidth() > bWidth + 4) return std::nullopt;
  // Both cut to the bits from 2^drop on, b to at most 90 of them: n below
  // 2^94, factor x n below 2^125, and the quotient below 2^36 pixels.
  const int drop = std::max(0, bWidth - 90);
  const UInt128 n = BitsFrom(a.magnitude, drop), s = BitsFrom(b.magnitude, drop);
  const UInt128 product = n * factor;
  UInt128 quotient = product / s, rest = product % s;
  // Then 64 bits of fraction, 32 at a time: rest is below s, so below 2^90,
  // and rest x 2^32 below 2^122.
  for (int half = 0; half < 2; ++half) {
    rest <<= 32;
    quotient = (quotient << 32) + rest / s;
    rest = rest % s;
  }
  // Rounding toward 0 is off by less than 2^-64. The cut, with a = n 2^drop
  // + alpha and b = s 2^drop + beta (alpha and beta below 2^drop), moves
  // the quotient by less than factor (n / s + 1) / s: the bound adds 2^-64
  // for each of the two roundings down.
  UInt128 error = 1;
  if (drop > 0) error = ((UInt128(factor) * (n / s + 2)) << 64) / s + 2;
  const Int128 value(quotient);
  return FixedQuotient{a.sign < 0 ? -value : value, error};
}
