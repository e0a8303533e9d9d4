// The exact sums against 128-bit arithmetic where their values fit it, and
// the fixed-point quotient against its own error bound, checked in whole
// numbers.
#include "exact/exact_sum.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <tuple>

namespace {

using Wide = BigUnsigned<72>;

TEST(SumOf, SignAndMagnitudeAsIn128Bits) {
  std::mt19937_64 random(14);
  const CommonScale scale{-3, -2};  // at or below every term's exponents
  for (int n = 0; n < 2000; ++n) {
    ExactTerm terms[4];
    for (ExactTerm& t : terms) {
      // Below 2^34 x 2^10 x 2^22 x 5^9: four of them fit in 127 bits.
      t = {random() % 3 == 0 ? -1 : 1, UInt128(random() >> 30), 1 + random() % 1000,
           static_cast<int>(random() % 20) - 3, static_cast<int>(random() % 8) - 2};
    }
    if (n % 4 == 0) terms[3] = terms[2], terms[3].sign = -terms[2].sign;  // two that cancel
    if (n % 8 == 0) terms[1] = terms[0], terms[1].sign = -terms[0].sign;  // and a sum of 0
    Int128 expected = 0;
    for (const ExactTerm& t : terms) {
      Int128 value = Int128(t.coefficient) * Int128(t.factor);
      for (int i = scale.twos; i < t.twos; ++i) value *= 2;
      for (int i = scale.fives; i < t.fives; ++i) value *= 5;
      expected += t.sign > 0 ? value : -value;
    }
    const ExactSum sum = SumOf(terms, scale);
    EXPECT_EQ(sum.sign, expected < 0 ? -1 : expected > 0 ? 1 : 0);
    EXPECT_EQ(sum.magnitude, Wide(expected.Magnitude()));
    EXPECT_EQ(SignOfSum(terms), sum.sign);  // over its own scale
  }
}

TEST(ScaleOf, LowestExponentsOfTheTermsThere) {
  const ExactTerm terms[] = {{1, 3, 1, 5, -2}, {0, 1, 1, -90, -90}, {-1, 7, 1, -4, 6}, {1, 0, 1, -80, -80}};
  const CommonScale scale = ScaleOf(terms);
  EXPECT_EQ(scale.twos, -4);
  EXPECT_EQ(scale.fives, -2);
}

// |value| - error <= factor |a| 2^64 / b <= |value| + error, in whole numbers.
void ExpectWithinBound(const ExactSum& a, const ExactSum& b, std::uint32_t factor, const FixedQuotient& q) {
  ASSERT_LT(q.error, UInt128(1) << 12);
  EXPECT_TRUE(a.sign < 0 ? q.value <= 0 : q.value >= 0);  // toward 0, so 0 either way
  const UInt128 magnitude = q.value.Magnitude();
  Wide exact = a.magnitude;
  exact *= factor;
  exact <<= 64;
  const Wide low = magnitude >= q.error ? Wide(magnitude - q.error) * b.magnitude : Wide();
  const Wide high = Wide(magnitude + q.error) * b.magnitude;
  EXPECT_LE(low, exact);
  EXPECT_LE(exact, high);
}

TEST(QuotientOf, WithinItsBoundOnQuotientsOfAnyWidth) {
  std::mt19937_64 random(1400);
  for (int n = 0; n < 3000; ++n) {
    ExactSum b{1, Wide(UInt128(random() | 1, random()))};
    b.magnitude >>= static_cast<int>(random() % 128);
    if (b.magnitude.IsZero()) continue;
    b.magnitude <<= static_cast<int>(random() % 3000);
    // a up to four bits above b's top, down to far below it.
    ExactSum a{random() % 2 ? 1 : -1, Wide(UInt128(random(), random() | 1))};
    const int width = b.magnitude.BitWidth() + static_cast<int>(random() % 200) - 195;
    if (width <= 0) {
      a = {};
    } else if (width > a.magnitude.BitWidth()) {
      a.magnitude <<= width - a.magnitude.BitWidth();
    } else {
      a.magnitude >>= a.magnitude.BitWidth() - width;
    }
    const auto factor = std::max(1u, static_cast<std::uint32_t>(random() % (std::uint64_t{1} << 31)) >> (random() % 31));
    SCOPED_TRACE(testing::Message() << n << ": a of " << a.magnitude.BitWidth() << " bits, b of "
                                    << b.magnitude.BitWidth() << ", factor " << factor);
    const auto q = QuotientOf(a, b, factor);
    ASSERT_TRUE(q.has_value());
    ExpectWithinBound(a, b, factor, *q);
  }
}

TEST(QuotientOf, ExactWhereBothFitAndNoneOutOfReach) {
  const ExactSum one{1, Wide(UInt128(1))}, three{1, Wide(UInt128(3))}, minusTwo{-1, Wide(UInt128(2))};
  // No cut, so off by less than the rounding's 2^-64.
  for (const auto& [a, factor, value] : {std::tuple{one, 3u, UInt128(1, 0)},                     // 1
                                         {one, 1u, UInt128(0x5555555555555555)},                 // 1/3
                                         {minusTwo, 7u, UInt128(4, 0xAAAAAAAAAAAAAAAA)}}) {      // -14/3
    const auto q = QuotientOf(a, three, factor);
    ASSERT_TRUE(q.has_value());
    EXPECT_EQ(q->error, UInt128(1));
    EXPECT_EQ(q->value, a.sign < 0 ? -Int128(value) : Int128(value));
    ExpectWithinBound(a, three, factor, *q);
  }

  ExactSum wide{1, Wide(UInt128(1))};
  wide.magnitude <<= 2000;
  ExactSum above = wide;
  above.magnitude <<= 4;
  EXPECT_TRUE(QuotientOf(above, wide, 1).has_value());  // 16: four bits above
  above.magnitude <<= 1;
  EXPECT_FALSE(QuotientOf(above, wide, 1).has_value());  // 32: five bits above
  EXPECT_FALSE(QuotientOf(one, wide, 1u << 31).has_value());
  EXPECT_FALSE(QuotientOf(one, ExactSum{}, 1).has_value());  // b is 0
}

}  // namespace
