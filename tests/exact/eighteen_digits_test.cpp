#include "exact/eighteen_digits.h"

#include <gtest/gtest.h>

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <vector>

namespace {

// The other way to the same D and N: std::to_chars with 17 digits after the
// point rounds the exact binary value to 18 digits, halves to even.
EighteenDigits ByText(double magnitude) {
  char text[40];
  const char* const end =
      std::to_chars(text, text + sizeof text, magnitude, std::chars_format::scientific, 17).ptr;
  EighteenDigits result;
  for (int i = 0; i < 19; ++i) {
    if (i != 1) result.digits = result.digits * 10 + static_cast<std::uint64_t>(text[i] - '0');
  }
  int exponent = 0;
  std::from_chars(text + 21, end, exponent);
  result.exponent = (text[20] == '-' ? -exponent : exponent) + 1;
  return result;
}

void ExpectAgrees(double magnitude) {
  const auto fast = RoundToEighteenDigits(magnitude);
  ASSERT_TRUE(fast.has_value()) << magnitude;
  const EighteenDigits slow = ByText(magnitude);
  EXPECT_EQ(fast->digits, slow.digits) << std::bit_cast<std::uint64_t>(magnitude);
  EXPECT_EQ(fast->exponent, slow.exponent) << std::bit_cast<std::uint64_t>(magnitude);
}

TEST(RoundToEighteenDigits, ExactHalvesGoToTheEvenNeighbour) {
  // 2^48 + 1/16 and 2^48 + 3/16 have 19 digits that end in 5.
  struct Case {
    double magnitude;
    std::uint64_t digits;
    int exponent;
  };
  for (const Case& c : {Case{281474976710656.0625, 281474976710656062, 15},
                        Case{281474976710656.1875, 281474976710656188, 15},
                        Case{0.5, 500000000000000000, 0}, Case{0.01, 100000000000000002, -1},
                        Case{999999999999999872.0, 999999999999999872, 18}}) {
    const auto result = RoundToEighteenDigits(c.magnitude);
    ASSERT_TRUE(result.has_value()) << c.magnitude;
    EXPECT_EQ(result->digits, c.digits) << c.magnitude;
    EXPECT_EQ(result->exponent, c.exponent) << c.magnitude;
  }
}

TEST(RoundToEighteenDigits, LeavesMagnitudesOutsideItsRangeToTheCaller) {
  using Limits = std::numeric_limits<double>;
  for (const double magnitude : {std::nextafter(0.01, 0.0), 1e18, 1e300, Limits::max(), Limits::min(),
                                 Limits::denorm_min(), 0.0001}) {
    EXPECT_FALSE(RoundToEighteenDigits(magnitude).has_value()) << magnitude;
  }
}

TEST(RoundToEighteenDigits, AgreesWithTheTextRoundingAcrossItsRange) {
  // Every binary exponent of the range at its ends and on random
  // significands, the powers of ten and their neighbours, and values of the
  // kind tables hold.
  std::vector<double> values;
  std::mt19937_64 random(18);
  for (int e = -7; e <= 59; ++e) {
    values.push_back(std::ldexp(1.0, e));
    values.push_back(std::nextafter(std::ldexp(1.0, e), 0.0));
    for (int i = 0; i < 2000; ++i) {
      values.push_back(std::ldexp(1.0 + static_cast<double>(random() >> 12) * 0x1p-52, e));
    }
  }
  for (double power = 0.01; power < 1e18; power *= 10) {
    values.push_back(power);
    values.push_back(std::nextafter(power, 0.0));
    values.push_back(std::nextafter(power, 1e300));
  }
  std::uniform_real_distribution<double> table(0, 1000);
  for (int i = 0; i < 100000; ++i) values.push_back(table(random));
  for (const double v : values) {
    if (v >= 0.01 && v < 1e18) ExpectAgrees(v);
  }
}

}  // namespace
