// The tables of powers of ten, each rebuilt the slow way.
#include "exact/powers_of_ten.h"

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

}  // namespace
