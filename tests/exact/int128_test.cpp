// The 128-bit integers of the label lattice: a table of cases worked out by
// hand, and, where the compiler has a 128-bit type of its own, every
// operation against it on edge and random values. Built twice: with the
// compiler's type inside and with the portable code alone.
#include "exact/int128.h"

#include <gtest/gtest.h>

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <ostream>
#include <random>
#include <string>
#include <vector>

// Failures show the halves in hexadecimal.
void PrintTo(const UInt128& v, std::ostream* os) {
  // to_chars writes no terminating zero, so the strings are cut at the end pointers it returns; 64
  // bits take at most 16 digits.
  char high[17], low[17];
  const auto highEnd = std::to_chars(high, high + 16, v.High(), 16).ptr;
  // The low half is padded to 16 digits, so that 2^64 shows as 0x1_0000000000000000 and not as
  // 0x1_0.
  const auto lowEnd = std::to_chars(low, low + 16, v.Low(), 16).ptr;
  *os << "0x" << std::string(high, highEnd) << '_' << std::string(16 - static_cast<std::size_t>(lowEnd - low), '0')
      << std::string(low, lowEnd);
}
// Negative values show their two's complement bits: -1 is all f's.
void PrintTo(const Int128& v, std::ostream* os) { PrintTo(static_cast<UInt128>(v), os); }

namespace {

constexpr std::uint64_t kAll = ~std::uint64_t{0};

// Evaluated by the compiler: what the layout's constants need.
static_assert((Int128(1) << 100) - 1 < (Int128(1) << 100));
static_assert(-(Int128(1) << 110) < 0 && (UInt128(1) << 127) > (UInt128(1) << 126));
// (2^64 - 1)^2 = 2^128 - 2^65 + 1, so the high half is 2^64 - 2 and the low half 1.
static_assert(UInt128::WideProduct(kAll, kAll) == UInt128(kAll - 1, 1));
// Signed division cuts toward 0 and the remainder takes the dividend's sign: -7 = -3 x 2 - 1.
static_assert((Int128(-7) / 2) == -3 && (Int128(-7) % 2) == -1 && (UInt128(kAll, 0) / 3).High() == kAll / 3);

TEST(Int128, CasesWorkedOutByHand) {
  const UInt128 two64(1, 0), top(std::uint64_t{1} << 63, 0);
  EXPECT_EQ(UInt128(kAll) + 1, two64);
  EXPECT_EQ(two64 - 1, UInt128(kAll));
  EXPECT_EQ(UInt128(0) - 1, UInt128(kAll, kAll));
  EXPECT_EQ(UInt128(-1), UInt128(kAll, kAll));  // as the built-in conversion
  EXPECT_EQ(UInt128::WideProduct(kAll, kAll), UInt128(kAll - 1, 1));
  EXPECT_EQ(UInt128::WideProduct(std::uint64_t{1} << 32, std::uint64_t{1} << 32), two64);
  // (2^32 - 1)(2^32 + 1) = 2^64 - 1, the largest product here that still leaves the high half 0.
  EXPECT_EQ(UInt128::WideProduct(0xFFFFFFFF, 0x100000001), UInt128(kAll));
  // All ones is -1 modulo 2^128, and its square is 1.
  EXPECT_EQ(UInt128(kAll, kAll) * UInt128(kAll, kAll), UInt128(1));
  // 10^38 = 0x4B3B4CA85A86C47A_098A224000000000.
  const UInt128 tenTo38(0x4B3B4CA85A86C47A, 0x098A224000000000);
  UInt128 power = 1;
  for (int i = 0; i < 38; ++i) power *= 10;
  EXPECT_EQ(power, tenTo38);
  EXPECT_EQ(tenTo38 / 10 * 10, tenTo38);
  EXPECT_EQ((tenTo38 + 7) % 10, UInt128(7));
  EXPECT_EQ(tenTo38 / tenTo38, UInt128(1));
  EXPECT_EQ(UInt128(kAll, kAll) / top, UInt128(1));
  // 2^128 - 1 = 1 x 2^127 + (2^127 - 1).
  EXPECT_EQ(UInt128(kAll, kAll) % top, top - 1);
  EXPECT_EQ(two64 >> 1, UInt128(std::uint64_t{1} << 63));
  EXPECT_EQ(UInt128(1) << 127, top);
  EXPECT_EQ(top >> 127, UInt128(1));
  EXPECT_EQ(UInt128(3) << 64, UInt128(3, 0));
  EXPECT_EQ(UInt128(3, 0) >> 64, UInt128(3));
  // 3 takes two bits, on top of the 64 below it.
  EXPECT_EQ(UInt128(3, 0).BitWidth(), 66);
  EXPECT_EQ(UInt128(0).BitWidth(), 0);

  // The least value is reached by way of -most, as 2^127 itself does not fit the signed type.
  const Int128 most(static_cast<UInt128>(top) - 1), least = -most - 1;
  EXPECT_LT(least, -most);
  EXPECT_LT(Int128(-1), Int128(0));
  EXPECT_GT(Int128(two64), Int128(kAll));
  // The magnitude is unsigned, so it can hold the 2^127 that negating the least value cannot give.
  EXPECT_EQ(least.Magnitude(), top);
  EXPECT_EQ(Int128(-5).Magnitude(), UInt128(5));
  EXPECT_EQ(Int128(-7) / Int128(-2), Int128(3));
  EXPECT_EQ(Int128(7) % Int128(-2), Int128(1));
  EXPECT_EQ(static_cast<int>(Int128(-3)), -3);
  // Narrowing keeps the low half and drops the 5 above it.
  EXPECT_EQ(static_cast<std::uint64_t>(UInt128(5, 9)), 9u);

  // Doubles: toward 0 in, the nearest (ties to even) out.
  EXPECT_EQ(Int128(-0.9), Int128(0));
  EXPECT_EQ(Int128(-0x1p100), -(Int128(1) << 100));
  EXPECT_EQ(UInt128(0x1p64), two64);
  // The 53 ones of this double fill the top 53 of 128 bits, which leaves the last 11 of the high
  // half 0.
  EXPECT_EQ(UInt128(0x1.fffffffffffffp127), UInt128(0xFFFFFFFFFFFFF800, 0));
  // Doubles from 2^64 on are 0x1000 apart, so 0x800 is exactly half a step.
  EXPECT_EQ(static_cast<double>(two64 + 0x800), 0x1p64);                // a tie, to even
  EXPECT_EQ(static_cast<double>(two64 + 0x801), 0x1p64 + 0x1000);       // above the tie
  // Rounding up carries through all the ones into the next power of two.
  EXPECT_EQ(static_cast<double>(UInt128(kAll, kAll)), 0x1p128);
  // From 2^100 on the step is 2^48, so 2^47 is the tie.
  EXPECT_EQ(static_cast<double>((UInt128(1) << 100) + (UInt128(1) << 47)), 0x1p100);  // a tie, to even
  // Above the tie by a bit below the top 64.
  EXPECT_EQ(static_cast<double>((UInt128(1) << 100) + (UInt128(1) << 47) + 1), 0x1p100 + 0x1p48);
  EXPECT_EQ(static_cast<double>(least), -0x1p127);
}

#ifdef __SIZEOF_INT128__

__extension__ using NativeUnsigned = unsigned __int128;
__extension__ using NativeSigned = __int128;

UInt128 Of(NativeUnsigned v) { return {static_cast<std::uint64_t>(v >> 64), static_cast<std::uint64_t>(v)}; }
// The signed overload goes through the unsigned one, so both carry the same bits over.
Int128 Of(NativeSigned v) { return Int128(Of(static_cast<NativeUnsigned>(v))); }

// Edge values, then random ones of every bit length.
std::vector<NativeUnsigned> Values() {
  std::vector<NativeUnsigned> values;
  // The places lie around the 32-bit and 64-bit boundaries, the 53 bits of a double, and the top
  // bit.
  for (const int bits : {0, 1, 31, 32, 33, 52, 53, 54, 63, 64, 65, 100, 101, 126, 127}) {
    const NativeUnsigned power = NativeUnsigned(1) << bits;
    // The last value is 2^128 - power, which the signed test reads as -power. For bits = 0 the
    // four are 0, 1, 2 and -1.
    for (const NativeUnsigned v : {power - 1, power, power + 1, NativeUnsigned(0) - power}) values.push_back(v);
  }
  std::mt19937_64 random(20261222);
  for (int i = 0; i < 3000; ++i) {
    const NativeUnsigned v = (static_cast<NativeUnsigned>(random()) << 64) | random();
    // The random shift spreads the bit lengths; without it nearly all values would fill the high
    // half.
    values.push_back(v >> (random() % 128));
  }
  return values;
}

TEST(Int128, UnsignedOperationsAsTheCompilersOwnType) {
  const std::vector<NativeUnsigned> values = Values();
  std::mt19937_64 random(7);
  for (const NativeUnsigned a : values) {
    const int shift = static_cast<int>(random() % 128);
    ASSERT_EQ(Of(a) << shift, Of(a << shift)) << shift;
    ASSERT_EQ(Of(a) >> shift, Of(a >> shift)) << shift;
    const std::uint64_t low = static_cast<std::uint64_t>(a), high = static_cast<std::uint64_t>(a >> 64);
    // For a = 0 this is 64 - 64 = 0.
    ASSERT_EQ(Of(a).BitWidth(), high != 0 ? 128 - std::countl_zero(high) : 64 - std::countl_zero(low));
    ASSERT_EQ(static_cast<double>(Of(a)), static_cast<double>(a));
    // a >> 1 converts to at most 2^127, so the product stays in range, outside which the native
    // conversion is undefined. The factor also gives fractions to cut: a = 2 makes 1.75, which
    // must become 1.
    const double d = static_cast<double>(a >> 1) * 1.75;  // below 2^128
    ASSERT_EQ(UInt128(d), Of(static_cast<NativeUnsigned>(d))) << d;
    ASSERT_EQ(UInt128::WideProduct(low, high), Of(static_cast<NativeUnsigned>(low) * high));
    for (int i = 0; i < 8; ++i) {
      // Eight random partners for each value keep the run short; pairing all 3060 with one another
      // would take over nine million rounds.
      const NativeUnsigned b = values[random() % values.size()];
      SCOPED_TRACE(testing::Message() << "a " << testing::PrintToString(Of(a)) << " b " << testing::PrintToString(Of(b)));
      ASSERT_EQ(Of(a) + Of(b), Of(a + b));
      ASSERT_EQ(Of(a) - Of(b), Of(a - b));
      ASSERT_EQ(Of(a) * Of(b), Of(a * b));
      ASSERT_EQ(Of(a) < Of(b), a < b);
      ASSERT_EQ(Of(a) == Of(b), a == b);
      // The native type has no defined result for a division by 0.
      if (b != 0) {
        ASSERT_EQ(Of(a) / Of(b), Of(a / b));
        ASSERT_EQ(Of(a) % Of(b), Of(a % b));
      }
    }
  }
}

TEST(Int128, SignedOperationsAsTheCompilersOwnType) {
  const std::vector<NativeUnsigned> values = Values();
  const NativeSigned least = static_cast<NativeSigned>(NativeUnsigned(1) << 127);
  std::mt19937_64 random(11);
  for (const NativeUnsigned bits : values) {
    const auto a = static_cast<NativeSigned>(bits);
    const int shift = static_cast<int>(random() % 128);
    // The native side works on the unsigned bits and converts back, so that bits shifted past the
    // top are simply dropped.
    ASSERT_EQ(Of(a) << shift, Of(static_cast<NativeSigned>(bits << shift))) << shift;
    // Negating the least value as a native signed number would overflow; through the unsigned bits
    // it wraps to itself.
    ASSERT_EQ(-Of(a), Of(static_cast<NativeSigned>(NativeUnsigned(0) - bits)));
    ASSERT_EQ(Of(a).Magnitude(), Of(a < 0 ? NativeUnsigned(0) - bits : bits));
    ASSERT_EQ(static_cast<double>(Of(a)), static_cast<double>(a));
    ASSERT_EQ(static_cast<std::int64_t>(Of(a)), static_cast<std::int64_t>(a));
    ASSERT_EQ(static_cast<int>(Of(a)), static_cast<int>(a));
    // |a| is at most 2^127, so three quarters of it fits the signed type.
    const double d = static_cast<double>(a) * 0.75;  // |d| below 2^127
    ASSERT_EQ(Int128(d), Of(static_cast<NativeSigned>(d))) << d;
    for (int i = 0; i < 8; ++i) {
      const auto b = static_cast<NativeSigned>(values[random() % values.size()]);
      const auto ub = static_cast<NativeUnsigned>(b);
      SCOPED_TRACE(testing::Message() << "a " << testing::PrintToString(Of(a)) << " b " << testing::PrintToString(Of(b)));
      // Sums, differences and products have the same low 128 bits signed or unsigned, and unsigned
      // ones wrap where native signed overflow is undefined.
      ASSERT_EQ(Of(a) + Of(b), Of(static_cast<NativeSigned>(bits + ub)));
      ASSERT_EQ(Of(a) - Of(b), Of(static_cast<NativeSigned>(bits - ub)));
      ASSERT_EQ(Of(a) * Of(b), Of(static_cast<NativeSigned>(bits * ub)));
      ASSERT_EQ(Of(a) < Of(b), a < b);
      ASSERT_EQ(Of(a) <= Of(b), a <= b);
      ASSERT_EQ(Of(a) == Of(b), a == b);
      // The least value divided by -1 would be 2^127, one more than the type holds, so that pair
      // is skipped along with b = 0.
      if (b != 0 && !(a == least && b == -1)) {
        ASSERT_EQ(Of(a) / Of(b), Of(a / b));
        ASSERT_EQ(Of(a) % Of(b), Of(a % b));
      }
    }
  }
}

TEST(Int128, FromTheBuiltInIntegersAsTheCompilersOwnType) {
  for (const long long v : {0LL, 1LL, -1LL, std::numeric_limits<long long>::min(), std::numeric_limits<long long>::max()}) {
    EXPECT_EQ(Int128(v), Of(static_cast<NativeSigned>(v)));
    // Negative values are sign-extended here too: -1 sets all 128 bits.
    EXPECT_EQ(UInt128(v), Of(static_cast<NativeUnsigned>(v)));
    EXPECT_EQ(Int128(static_cast<int>(v)), Of(static_cast<NativeSigned>(static_cast<int>(v))));
    // Unsigned sources must be filled with zeros instead: -1 as unsigned is 2^32 - 1 and stays
    // positive in an Int128.
    EXPECT_EQ(Int128(static_cast<unsigned>(v)), Of(static_cast<NativeSigned>(static_cast<unsigned>(v))));
    EXPECT_EQ(Int128(static_cast<std::uint64_t>(v)), Of(static_cast<NativeSigned>(static_cast<std::uint64_t>(v))));
  }
}

#endif

}  // namespace
