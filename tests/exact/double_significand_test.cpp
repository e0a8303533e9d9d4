/*
 * Checks the split of a double into an integer significand and a power of two against one made
 * with frexp, on chosen edges and random finite values, then puts the parts together again.
 */
#include "exact/double_significand.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <vector>

namespace {

// The slow way: frexp scaled to 53 bits, as the lattice once wrote it.
DoubleSignificand ByFrexp(double value) {
  int e = 0;
  const double fraction = std::frexp(std::fabs(value), &e);
  // The fraction lies in [0.5, 1), so 1.0 gives 2^52 and -52. Zero would get -53 without its own
  // case.
  return {static_cast<std::uint64_t>(std::ldexp(fraction, 53)), value == 0 ? 0 : e - 53};
}

TEST(SignificandOf, AgreesWithFrexpOnEdgesAndRandomDoubles) {
  using Limits = std::numeric_limits<double>;
  std::vector<double> values = {1.0, -1.0, 0.5, 3.0, Limits::max(), Limits::min(), Limits::denorm_min(),
                                Limits::min() - Limits::denorm_min(), 3 * Limits::denorm_min(), 0x1p-1060, -0.0, 0.0};
  std::mt19937_64 random(53);
  while (values.size() < 100000) {
    // Random bit patterns reach all exponents, but also infinities and NaNs, which are left out.
    const double v = std::bit_cast<double>(static_cast<std::uint64_t>(random()));
    if (std::isfinite(v)) values.push_back(v);
  }
  for (const double v : values) {
    SCOPED_TRACE(v);
    const DoubleSignificand parts = SignificandOf(v), expected = ByFrexp(v);
    EXPECT_EQ(parts.significand, expected.significand);
    EXPECT_EQ(parts.exponent, expected.exponent);
    if (v != 0) {
      EXPECT_EQ(std::ldexp(static_cast<double>(parts.significand), parts.exponent), std::fabs(v));
    }
  }
}

}  // namespace
