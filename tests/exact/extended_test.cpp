#include "exact/extended.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>

namespace {

// Exact 128-bit integers as the compilers at hand have them, to check the
// arithmetic by other means than it uses itself.
__extension__ typedef unsigned __int128 Exact;

constexpr bool kHardwareExtended = std::numeric_limits<long double>::digits == 64;

long double ToLongDouble(Extended x) { return std::ldexp(static_cast<long double>(x.significand), x.exponent); }

Extended FromLongDouble(long double x) {
  int exponent = 0;
  const long double fraction = std::frexp(x, &exponent);
  return {static_cast<std::uint64_t>(std::ldexp(fraction, 64)), exponent - 64};
}

std::uint64_t Bits(double v) { return std::bit_cast<std::uint64_t>(v); }

// A significand with its top bit set, at times with long runs of ones or
// zeros, where carries and ties live.
std::uint64_t RandomSignificand(std::mt19937_64& random) {
  std::uint64_t s = random();
  switch (random() % 4) {
    case 0: s |= ~std::uint64_t{0} >> (random() % 64); break;
    case 1: s &= ~(~std::uint64_t{0} >> (random() % 64)); break;
    default: break;
  }
  return s | std::uint64_t{1} << 63;
}

// top * 2^exponent, one unit up when up, as the oracles below round.
Extended Round(std::uint64_t top, int exponent, bool up) {
  if (!up) return {top, exponent};
  if (++top == 0) return {std::uint64_t{1} << 63, exponent + 1};
  return {top, exponent};
}

// a * b by native 128-bit arithmetic, rounded to nearest even.
Extended ExactProduct(Extended a, Extended b) {
  const Exact p = Exact{a.significand} * b.significand;
  const int shift = (p >> 127) != 0 ? 64 : 63;
  const auto top = static_cast<std::uint64_t>(p >> shift);
  const Exact dropped = p & ((Exact{1} << shift) - 1), half = Exact{1} << (shift - 1);
  return Round(top, a.exponent + b.exponent + shift, dropped > half || (dropped == half && (top & 1) != 0));
}

// a / b by native 128-bit division, rounded to nearest even.
Extended ExactQuotient(Extended a, Extended b) {
  const int shift = a.significand >= b.significand ? 63 : 64;
  const Exact n = Exact{a.significand} << shift;
  const auto q = static_cast<std::uint64_t>(n / b.significand);
  const Exact twice = 2 * (n % b.significand);
  return Round(q, a.exponent - b.exponent - shift, twice > b.significand || (twice == b.significand && (q & 1) != 0));
}

TEST(Extended, ProductsAreRoundedToNearestEven) {
  std::mt19937_64 random(20240611);
  for (int i = 0; i < 200000; ++i) {
    const Extended a{RandomSignificand(random), static_cast<int>(random() % 200) - 100};
    const Extended b{RandomSignificand(random), static_cast<int>(random() % 200) - 100};
    const Extended p = Multiply(a, b);
    ASSERT_EQ(p, ExactProduct(a, b)) << a.significand << " * " << b.significand;
    if constexpr (kHardwareExtended) {
      ASSERT_EQ(p, FromLongDouble(ToLongDouble(a) * ToLongDouble(b)));
    }
  }
}

TEST(Extended, QuotientsAreRoundedToNearestEven) {
  std::mt19937_64 random(20240612);
  for (int i = 0; i < 200000; ++i) {
    const Extended a{RandomSignificand(random), static_cast<int>(random() % 200) - 100};
    Extended b{RandomSignificand(random), static_cast<int>(random() % 200) - 100};
    if (random() % 8 == 0) b.significand = a.significand;  // a power of two exactly
    if (random() % 8 == 0 && a.significand < ~std::uint64_t{0} - 4) {
      b.significand = a.significand + 1 + random() % 4;  // just below one
    }
    const Extended q = Divide(a, b);
    ASSERT_EQ(q, ExactQuotient(a, b)) << a.significand << " / " << b.significand;
    if constexpr (kHardwareExtended) {
      ASSERT_EQ(q, FromLongDouble(ToLongDouble(a) / ToLongDouble(b)));
    }
  }
}

TEST(Extended, ExtremeAndExactOperands) {
  // (1 - 2^-64)^2 = 1 - 2^-63 + 2^-128: the last term is far below half a unit.
  // (No product or quotient of two significands comes within half a unit of
  // the next power of two, so neither ever carries into the exponent.)
  constexpr Extended allOnes{~std::uint64_t{0}, -64};
  EXPECT_EQ(Multiply(allOnes, allOnes), (Extended{~std::uint64_t{0} - 1, -64}));
  // 1 / (1 - 2^-64) = 1 + 2^-64 + 2^-128 + ...: above half a unit, so up.
  EXPECT_EQ(Divide(ToExtended(1), allOnes), (Extended{(std::uint64_t{1} << 63) + 1, -63}));
  EXPECT_EQ(Divide(allOnes, allOnes), (Extended{std::uint64_t{1} << 63, -63}));
  EXPECT_EQ(Multiply(ToExtended(0), allOnes), Extended{});
  EXPECT_EQ(Divide(ToExtended(0), allOnes), Extended{});
  EXPECT_EQ(ToExtended(1), (Extended{std::uint64_t{1} << 63, -63}));
  EXPECT_EQ(ToExtended(180), (Extended{std::uint64_t{180} << 56, -56}));
}

TEST(Extended, ToDoubleRoundsOnceAcrossTheWholeRange) {
  std::mt19937_64 random(20240613);
  for (int i = 0; i < 200000; ++i) {
    const Extended x{RandomSignificand(random), static_cast<int>(random() % 2400) - 1200};
    const double d = ToDouble(x);
    if (x.exponent + 63 >= -1022) {
      // In the normal range a double's own conversion from the integer rounds
      // the same way, and the scaling is then exact (or overflows alike).
      ASSERT_EQ(Bits(d), Bits(std::ldexp(static_cast<double>(x.significand), x.exponent))) << x.significand;
    }
    if constexpr (kHardwareExtended) {
      ASSERT_EQ(Bits(d), Bits(static_cast<double>(ToLongDouble(x)))) << x.significand << " " << x.exponent;
    }
  }
}

TEST(Extended, ToDoubleAtTheEdges) {
  constexpr std::uint64_t kTop = std::uint64_t{1} << 63;
  const double max = std::numeric_limits<double>::max();
  const double infinity = std::numeric_limits<double>::infinity();
  const double tiny = std::numeric_limits<double>::denorm_min();
  const struct {
    const char* name;
    Extended x;
    double value;
  } cases[] = {
      {"zero", {}, 0.0},
      {"one", {kTop, -63}, 1.0},
      {"largest double", {~std::uint64_t{0} << 11, 1024 - 64}, max},
      {"just below 2^1024 - 2^970", {(~std::uint64_t{0} << 10) - 1, 1024 - 64}, max},
      {"2^1024 - 2^970, the tie, to even", {~std::uint64_t{0} << 10, 1024 - 64}, infinity},
      {"2^1024", {kTop, 1024 - 63}, infinity},
      {"smallest normal", {kTop, -1022 - 63}, std::numeric_limits<double>::min()},
      {"just below it rounds up into it", {~std::uint64_t{0}, -1023 - 63}, std::numeric_limits<double>::min()},
      {"smallest subnormal", {kTop, -1074 - 63}, tiny},
      {"1.5 units, a tie, to even 2", {kTop | kTop >> 1, -1074 - 63}, 2 * tiny},
      {"half a unit, a tie, to even 0", {kTop, -1075 - 63}, 0.0},
      {"just above half a unit", {kTop + 1, -1075 - 63}, tiny},
      {"a quarter unit", {kTop, -1076 - 63}, 0.0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Bits(ToDouble(c.x)), Bits(c.value));
  }
}

TEST(Extended, PiIsRoundedTo64Bits) {
  // pi = 3.243F6A8885A308D313198A2E... in hexadecimal: times 2^62, 0xC90FDAA22168C234
  // and the fraction .C4C6628B... of a unit, above a half.
  EXPECT_EQ(kExtendedPi, (Extended{0xC90FDAA22168C234 + 1, -62}));
  // And against the exact value: 0xC90FDAA22168C234C4C6628B80DC1CD1 * 2^-126 is
  // pi to 128 bits, within a unit of its last place.
  const Exact pi128 = (Exact{0xC90FDAA22168C234} << 64) | 0xC4C6628B80DC1CD1;
  const Exact rounded = Exact{kExtendedPi.significand} << 64;
  EXPECT_LT(rounded - pi128, Exact{1} << 63);  // within half a unit of the 64th bit
  if constexpr (kHardwareExtended) {
    EXPECT_EQ(kExtendedPi, FromLongDouble(3.14159265358979323846264338327950288L));
  }
}

}  // namespace
