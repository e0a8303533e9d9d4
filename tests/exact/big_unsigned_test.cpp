// The multi-word integers: carries, borrows and shifts across words worked
// out by hand, and two words against the compiler's own 128-bit type on
// random values, where wrapping modulo 2^128 is what both do.
#include "exact/big_unsigned.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <random>

namespace {

// The __extension__ mark keeps pedantic builds quiet about a type that is not in the standard.
__extension__ typedef unsigned __int128 Native;

using Two = BigUnsigned<2>;
using Four = BigUnsigned<4>;

constexpr std::uint64_t kOnes = ~std::uint64_t{0};

// The high word is widened before its shift, as shifting a 64-bit value by 64 is undefined.
Native ToNative(const Two& v) { return (static_cast<Native>(v.Bits(64)) << 64) | v.Bits(0); }
Two FromNative(Native v) { return Two(UInt128(static_cast<std::uint64_t>(v >> 64), static_cast<std::uint64_t>(v))); }

// words, low first, as a Four.
Four Of(std::uint64_t w0, std::uint64_t w1 = 0, std::uint64_t w2 = 0, std::uint64_t w3 = 0) {
  // UInt128 takes its high half first. The upper pair starts at the bottom and moves up 128 bits,
  // and the lower pair is then added into the zeros this leaves, so no carry arises.
  Four v(UInt128(w3, w2));
  v <<= 128;
  v += Four(UInt128(w1, w0));
  return v;
}

TEST(BigUnsigned, CarriesAndBorrowsRunAcrossWords) {
  Four v = Of(kOnes, kOnes, kOnes);
  v += Four(1);
  EXPECT_EQ(v, Of(0, 0, 0, 1));
  // 2^192 has bit 192 set, so it needs 193 bits, while 2^192 - 1 needs 192.
  EXPECT_EQ(v.BitWidth(), 193);
  v -= Four(1);
  EXPECT_EQ(v, Of(kOnes, kOnes, kOnes));
  EXPECT_EQ(v.BitWidth(), 192);
  Four zero;
  zero -= Four(1);  // wraps to all ones
  EXPECT_EQ(zero, Of(kOnes, kOnes, kOnes, kOnes));
  // The carry out of the top word is dropped: 2^256 wraps to 0.
  zero += Four(1);
  EXPECT_TRUE(zero.IsZero());
}

TEST(BigUnsigned, ShiftsMoveBitsAcrossWords) {
  Four v(1);
  v <<= 200;
  // 200 = 3 x 64 + 8, so the bit lands at place 8 of word 3.
  EXPECT_EQ(v, Of(0, 0, 0, std::uint64_t{1} << 8));
  EXPECT_TRUE(v.Bit(200));
  EXPECT_FALSE(v.Bit(199));
  // The bound is exclusive: bit 200 does not count as below 200, but does as below 201.
  EXPECT_FALSE(v.AnyBitBelow(200));
  EXPECT_TRUE(v.AnyBitBelow(201));
  v >>= 137;
  // 200 - 137 = 63, the top bit of word 0, so one more step left must cross into word 1.
  EXPECT_EQ(v, Of(std::uint64_t{1} << 63));
  v <<= 1;
  EXPECT_EQ(v, Of(0, 1));
  Four top(1);
  top <<= 255;
  top <<= 1;  // beyond the width: gone
  EXPECT_TRUE(top.IsZero());
}

TEST(BigUnsigned, BitsReadSixtyFourFromAnyPlace) {
  const Four v = Of(0x0123456789ABCDEF, 0xFEDCBA9876543210);
  EXPECT_EQ(v.Bits(0), 0x0123456789ABCDEFu);
  EXPECT_EQ(v.Bits(64), 0xFEDCBA9876543210u);
  // Bits 4 to 67: the low digit of the second word, a 0, comes in at the top.
  EXPECT_EQ(v.Bits(4), 0x00123456789ABCDEu);
  EXPECT_EQ(v.Bits(60), 0xEDCBA98765432100u);
  // Places below bit 0 read as zeros, so -8 gives the low word shifted left by 8.
  EXPECT_EQ(v.Bits(-8), 0x23456789ABCDEF00u);
  EXPECT_EQ(v.Bits(-64), 0u);
  EXPECT_EQ(v.Bits(120), 0xFEu);
}

TEST(BigUnsigned, ProductsAndQuotientsOfManyWords) {
  // (2^128 - 1)^2 = 2^256 - 2^129 + 1.
  const Four ones = Of(kOnes, kOnes);
  EXPECT_EQ(ones * ones, Of(1, 0, kOnes - 1, kOnes));
  Four v = Of(kOnes, kOnes, kOnes);
  v *= kOnes;  // (2^192 - 1)(2^64 - 1) = 2^256 - 2^192 - 2^64 + 1
  EXPECT_EQ(v, Of(1, kOnes, kOnes, kOnes - 1));
  // 10^38 = 10^9 x 10^9 x 10^9 x 10^9 x 10^2, divided back.
  Four power(1);
  for (int i = 0; i < 38; ++i) power *= 10;
  // DivideBy leaves the quotient in place and returns the remainder, so the four passes divide by
  // 10^36 in all.
  for (int i = 0; i < 4; ++i) EXPECT_EQ(power.DivideBy(1000000000), 0u);
  EXPECT_EQ(power, Four(100));
  // 2^256 - 1 = (2^32 - 1)(1 + 2^32 + 2^64 + ... + 2^224).
  Four ones256 = Of(kOnes, kOnes, kOnes, kOnes);
  EXPECT_EQ(ones256.DivideBy(0xFFFFFFFF), 0u);
  constexpr std::uint64_t kTwoOnes = 0x0000000100000001;
  EXPECT_EQ(ones256, Of(kTwoOnes, kTwoOnes, kTwoOnes, kTwoOnes));
  EXPECT_EQ(ones256.DivideBy(3), 2u);  // 2^32 = 1 mod 3, so the sum of eight of them is 8 = 2 mod 3
}

TEST(BigUnsigned, RoundsToSixtyFourBitsHalvesToEven) {
  struct Case {
    const char* name;
    std::uint64_t high, low;  // value = high * 2^64 + low
    Extended rounded;
  };
  // The exponent is the number of bits dropped, plus one on a carry. 2^64 + 3 has 65 bits: it
  // drops one, a half, and the odd 2^63 + 1 goes up. 2^65 - 1 rounds up to 2^64 units of 2, kept
  // as 2^63 units of 4.
  const Case cases[] = {
      {"exact", 0, 0x8000000000000001, {0x8000000000000001, 0}},
      {"half, even stays", 1, 1, {0x8000000000000000, 1}},
      {"half, odd goes up", 1, 3, {0x8000000000000002, 1}},
      {"below half", 2, 1, {0x8000000000000000, 2}},
      {"above half", 2, 3, {0x8000000000000001, 2}},
      {"carry into the exponent", 1, kOnes, {0x8000000000000000, 2}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(RoundToExtended(Two(UInt128(c.high, c.low)), 0), c.rounded);
  }
}

TEST(BigUnsigned, TwoWordsAgreeWithTheCompilersType) {
  std::mt19937_64 random(2024);
  const auto draw = [&] {
    // Long runs of ones and zeros now and then, where carries live.
    const auto word = [&] {
      switch (random() % 4) {
        case 0: return std::uint64_t{0};
        case 1: return kOnes;
        // Every branch must return the same type for the lambda's to be deduced, hence the cast.
        default: return static_cast<std::uint64_t>(random());
      }
    };
    return (static_cast<Native>(word()) << 64) | word();
  };
  for (int i = 0; i < 20000; ++i) {
    const Native a = draw(), b = draw();
    const std::uint64_t f = static_cast<std::uint64_t>(random());
    // Setting the low bit keeps the divisor from being 0.
    const auto d = static_cast<std::uint32_t>(random() | 1);
    // At most 127, since a native shift by 128 is undefined.
    const int shift = static_cast<int>(random() % 128);
    SCOPED_TRACE(i);
    Two x = FromNative(a);
    x += FromNative(b);
    ASSERT_EQ(ToNative(x), a + b);
    x = FromNative(a);
    x -= FromNative(b);
    ASSERT_EQ(ToNative(x), a - b);
    ASSERT_EQ(ToNative(FromNative(a) * FromNative(b)), a * b);
    x = FromNative(a);
    x *= f;
    ASSERT_EQ(ToNative(x), a * f);
    x = FromNative(a);
    // The remainder is checked first, then the quotient this same call left in x.
    ASSERT_EQ(x.DivideBy(d), a % d);
    ASSERT_EQ(ToNative(x), a / d);
    x = FromNative(a);
    x <<= shift;
    ASSERT_EQ(ToNative(x), a << shift);
    x = FromNative(a);
    x >>= shift;
    ASSERT_EQ(ToNative(x), a >> shift);
    ASSERT_EQ(FromNative(a) < FromNative(b), a < b);
    ASSERT_EQ(FromNative(a) == FromNative(b), a == b);
    const auto high = static_cast<std::uint64_t>(a >> 64), low = static_cast<std::uint64_t>(a);
    // For a = 0 countl_zero(low) is 64, which gives width 0.
    const int width = high != 0 ? 128 - std::countl_zero(high) : 64 - std::countl_zero(low);
    ASSERT_EQ(FromNative(a).BitWidth(), width);
  }
}

}  // namespace
