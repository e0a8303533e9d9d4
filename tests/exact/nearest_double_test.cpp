// The product of a significand and a power of ten cut to 128 bits, against
// std::from_chars, which rounds every decimal text to its nearest double.
#include "exact/nearest_double.h"

#include <gtest/gtest.h>

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <random>
#include <string>
#include <system_error>

#include "exact/double_significand.h"
#include "fuzz/big_number.h"

namespace {

// The nearest double to w * 10^q, or nothing where it is beyond the doubles.
std::optional<double> FromChars(std::uint64_t w, int q) {
  const std::string text = std::to_string(w) + "e" + std::to_string(q);
  double value = 0;
  if (std::from_chars(text.data(), text.data() + text.size(), value).ec != std::errc()) return std::nullopt;
  return value;
}

bool Normal(std::optional<double> value) { return value && std::isnormal(*value); }

TEST(NearestDoubleByProduct, IsTheNearestDoubleOnRandomDecimals) {
  std::mt19937_64 random(20270102);
  std::uniform_int_distribution<int> exponent(kFirstTruncatedPower - 2, kLastTruncatedPower + 2);
  int undecided = 0;
  for (int i = 0; i < 200000; ++i) {
    // Significands of every length up to 64 bits.
    const std::uint64_t w = random() >> (random() % 64);
    const int q = exponent(random);
    const std::optional<double> got = NearestDoubleByProduct(w, q);
    const std::optional<double> expected = FromChars(w, q);
    if (got) {
      ASSERT_TRUE(Normal(expected)) << w << "e" << q;
      ASSERT_EQ(std::bit_cast<std::uint64_t>(*got), std::bit_cast<std::uint64_t>(*expected)) << w << "e" << q;
    } else if (w != 0 && q >= kFirstTruncatedPower && q <= kLastTruncatedPower && Normal(expected)) {
      // Left undecided only where the value is halfway between two doubles
      // (others that close are one in 2^64).
      ASSERT_TRUE(q < 0 || q > kLastExactTruncatedPower) << w << "e" << q;
      const DoubleSignificand d = SignificandOf(*expected);
      // The neighbour below is half as far at a power of two.
      const bool powerOfTwo = d.significand == std::uint64_t{1} << 52;
      const BigNumber above(2 * d.significand + 1), below(powerOfTwo ? 4 * d.significand - 1 : 2 * d.significand - 1);
      const bool halfway = CompareDecimalWithBinary(BigNumber(w), q, above, d.exponent - 1) == 0 ||
                           CompareDecimalWithBinary(BigNumber(w), q, below, d.exponent - (powerOfTwo ? 2 : 1)) == 0;
      ASSERT_TRUE(halfway) << w << "e" << q;
      ++undecided;
    }
  }
  EXPECT_LT(undecided, 20);  // the product decides nearly all
}

struct HardCase {
  const char* name;
  std::uint64_t w;
  int q;
  bool decided;  // otherwise the product leaves it
};

TEST(NearestDoubleByProduct, HardCases) {
  const HardCase cases[] = {
      {"2^53 + 1, halfway with the power exact: to even, below", 9007199254740993, 0, true},
      {"2^53 + 3, halfway with the power exact: to even, above", 9007199254740995, 0, true},
      {"2^51 + 1/4, halfway, with the power cut", 225179981368524825, -2, false},
      {"2^51 + 1/4 and a little more", 2251799813685248251, -3, true},
      {"exactly a double, with the power cut", 5021775, -1, true},
      {"exactly 64 bits, with the power cut", 654977901563434505, -1, true},
      {"1e23, not a double", 1, 23, true},
      {"the last exact power", 1, kLastExactTruncatedPower, true},
      {"the first cut one", 3, kLastExactTruncatedPower + 1, true},
      {"19 nines", 9999999999999999999u, 0, true},
      {"2^64 - 1 rounds up to 2^64", 18446744073709551615u, 0, true},
      {"the largest double", 17976931348623157, 292, true},
      {"just below where the rounding reaches infinity", 17976931348623158, 292, true},
      {"rounds to infinity", 17976931348623159, 292, false},
      {"the smallest normal double", 22250738585072014, -324, true},
      {"just below it, subnormal", 22250738585072011, -324, false},
      {"the smallest subnormal", 5, -324, false},
      {"19 nines at the table's first power, just below 1e-307", 9999999999999999999u, kFirstTruncatedPower, true},
      {"below the table", 1, kFirstTruncatedPower - 1, false},
      {"1e308, the table's last power", 1, kLastTruncatedPower, true},
      {"above the table", 1, kLastTruncatedPower + 1, false},
      {"zero", 0, 0, false},
  };
  for (const HardCase& c : cases) {
    SCOPED_TRACE(c.name);
    const std::optional<double> got = NearestDoubleByProduct(c.w, c.q);
    ASSERT_EQ(got.has_value(), c.decided);
    if (got) {
      const std::optional<double> expected = FromChars(c.w, c.q);
      ASSERT_TRUE(expected);
      EXPECT_EQ(std::bit_cast<std::uint64_t>(*got), std::bit_cast<std::uint64_t>(*expected));
    }
  }
}

}  // namespace
