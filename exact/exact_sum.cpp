#include "exact/exact_sum.h"

#include <algorithm>
#include <compare>
#include <cstdint>
#include <limits>

#include "exact/big_unsigned.h"
#include "exact/double_significand.h"

namespace {

// 4608 bits: the largest term is below 2^4200.
using Wide = BigUnsigned<72>;

void MultiplyByPowerOfFive(Wide& value, int exponent) noexcept {
  constexpr std::uint64_t kFiveTo27 = 7450580596923828125ULL;  // the largest power of 5 below 2^64
  for (; exponent >= 27; exponent -= 27) value *= kFiveTo27;
  std::uint64_t rest = 1;
  for (; exponent > 0; --exponent) rest *= 5;
  value *= rest;
}

}  // namespace

ExactTerm TermOfDouble(double value, int sign, std::uint64_t factor, int twos, int fives) noexcept {
  if (value == 0 || sign == 0 || factor == 0) return {};
  const DoubleSignificand parts = SignificandOf(value);
  return {value < 0 ? -sign : sign, parts.significand, factor, twos + parts.exponent, fives};
}

int SignOfSum(std::span<const ExactTerm> terms) noexcept {
  int twos = std::numeric_limits<int>::max(), fives = twos;
  for (const ExactTerm& term : terms) {
    if (term.sign == 0 || term.coefficient == 0 || term.factor == 0) continue;
    twos = std::min(twos, term.twos);
    fives = std::min(fives, term.fives);
  }
  // Both sides over the common factor 2^twos x 5^fives.
  Wide above(0), below(0);
  for (const ExactTerm& term : terms) {
    if (term.sign == 0 || term.coefficient == 0 || term.factor == 0) continue;
    Wide value(term.coefficient);
    value *= term.factor;
    MultiplyByPowerOfFive(value, term.fives - fives);
    value <<= term.twos - twos;
    (term.sign > 0 ? above : below) += value;
  }
  const auto order = above <=> below;
  return order < 0 ? -1 : order > 0 ? 1 : 0;
}
