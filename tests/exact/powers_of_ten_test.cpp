// The tables of powers of ten, each rebuilt the slow way.
#include "exact/powers_of_ten.h"
#include "exact/truncated_powers_of_ten.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cstdint>
#include <string>

#include "exact/double_significand.h"
#include "fuzz/big_number.h"

namespace {

TEST(ExactPowersOfTen, EachIsTheDoubleReadFromItsText) {
  for (int k = 0; k < static_cast<int>(kExactPowersOfTen.size()); ++k) {
    SCOPED_TRACE(k);
    const std::string text = "1e" + std::to_string(k);
    double read = 0;
    std::from_chars(text.data(), text.data() + text.size(), read);
    EXPECT_EQ(kExactPowersOfTen[static_cast<std::size_t>(k)], read);
    // And it is 10^k itself, not only the double nearest to it.
    const DoubleSignificand parts = SignificandOf(read);
    EXPECT_EQ(CompareDecimalWithBinary(BigNumber(1), k, BigNumber(parts.significand), parts.exponent), 0);
  }
}

TEST(ExtendedPowersOfTen, EachIsTheExactPowerRoundedToNearestEven) {
  // The slow way round: 10^k against the midpoints (2s -+ 1) * 2^(e-1) to the
  // neighbours of s * 2^e, compared as exact integers.
  for (int k = 0; k <= kLargestPowerOfTen; ++k) {
    SCOPED_TRACE(k);
    const Extended p = kExtendedPowersOfTen[static_cast<std::size_t>(k)];
    ASSERT_NE(p.significand >> 63, 0u);
    // At a power of two the neighbour below is half as far: (4s - 1) * 2^(e-2).
    const bool powerOfTwo = p.significand == std::uint64_t{1} << 63;
    BigNumber below(p.significand - 1), above(p.significand);
    below.MultiplyAdd(powerOfTwo ? 4 : 2, powerOfTwo ? 3 : 1);
    above.MultiplyAdd(2, 1);
    const int toBelow = CompareDecimalWithBinary(BigNumber(1), k, below, p.exponent - (powerOfTwo ? 2 : 1));
    const int toAbove = CompareDecimalWithBinary(BigNumber(1), k, above, p.exponent - 1);
    const bool even = (p.significand & 1) == 0;
    EXPECT_TRUE(toBelow > 0 || (toBelow == 0 && even));
    EXPECT_TRUE(toAbove < 0 || (toAbove == 0 && even));
  }
}

// The 128 bits as a number of its own.
BigNumber Significand(const TruncatedPower& p) {
  BigNumber n(p.high);
  n.ShiftLeft(64);
  n.Add(BigNumber(p.low));
  return n;
}

TEST(TruncatedPowersOfTen, EachIsThePowerCutTo128Bits) {
  // significand * 2^e <= 10^q < (significand + 1) * 2^e, with equality
  // exactly up to 10^55, and the significand's top bit set.
  for (int q = kFirstTruncatedPower; q <= kLastTruncatedPower; ++q) {
    SCOPED_TRACE(q);
    const TruncatedPower& p = kTruncatedPowersOfTen[static_cast<std::size_t>(q - kFirstTruncatedPower)];
    ASSERT_NE(p.high >> 63, 0u);
    const int below = CompareDecimalWithBinary(BigNumber(1), q, Significand(p), p.exponent);
    BigNumber next = Significand(p);
    next.Add(BigNumber(1));
    EXPECT_LT(CompareDecimalWithBinary(BigNumber(1), q, next, p.exponent), 0);
    if (q >= 0 && q <= kLastExactTruncatedPower) {
      EXPECT_EQ(below, 0);
    } else {
      EXPECT_GT(below, 0);
    }
  }
}

}  // namespace
