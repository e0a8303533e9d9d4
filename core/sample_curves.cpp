#include "core/sample_curves.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <stdexcept>

#include "core/series.h"
#include "exact/big_unsigned.h"

namespace {

TLineSeries& NewSeries(TChart& chart) {
  TLineSeries& series = chart.AddSeries(std::make_unique<TLineSeries>());
  series.Clear();
  return series;
}

// ---------------------------------------------------------------------------
// The sine in fixed point: a value is an unsigned integer read as that
// integer times 2^-fractionBits. The integer part never exceeds 3 here, so
// with up to 1024 bits after the point a product of two values, before it
// is cut back, needs at most 2052 bits.

constexpr int kMaxFractionBits = 1024;

using Fixed = BigUnsigned<33>;

// a * b with the bits below the last kept one cut off: at most one unit of
// the last place too low.
constexpr Fixed Times(const Fixed& a, const Fixed& b, int fractionBits) noexcept {
  Fixed product = a * b;
  product >>= fractionBits;
  return product;
}

// a / divisor, cut off like Times.
constexpr Fixed Over(Fixed a, std::uint32_t divisor) noexcept {
  a.DivideBy(divisor);
  return a;
}

// Whether value has an integer part of 2 or more (or wrapped below zero).
constexpr bool AtLeastTwo(const Fixed& value, int fractionBits) noexcept {
  return value.BitWidth() > fractionBits + 1;
}

// x exactly, when its lowest set bit lies within the fraction bits and its
// top one below 2^32.
constexpr std::optional<Fixed> ToFixed(Extended x, int fractionBits) noexcept {
  const int shift = x.exponent + fractionBits;  // of the significand's lowest bit
  if (shift < 0 || shift + 64 > fractionBits + 32) return std::nullopt;
  Fixed value(x.significand);
  value <<= shift;
  return value;
}

// sin x = x - x^3/3! + x^5/5! - ..., each term made from the one before by
// times x^2 / ((2k)(2k + 1)). Every step cuts at most one unit off, so with
// x^2 <= 4 a term is never more than 9 units off: its own error shrinks by
// x^2/6 <= 2/3 per step while at most 3 units come in (the product, the two
// divisions; x^2's own unit counts for at most 2/6). The terms decrease, so
// the sum stops once one is cut to zero, with the rest of the alternating
// series below that term, under 10 units. So 10 units per term and one more
// bound it all.
constexpr std::optional<Extended> Sine(Extended angle, int fractionBits) noexcept {
  if (fractionBits % 32 != 0 || fractionBits < 96 || fractionBits > kMaxFractionBits) return std::nullopt;
  const std::optional<Fixed> x = ToFixed(angle, fractionBits);
  if (!x || AtLeastTwo(*x, fractionBits)) return std::nullopt;  // 0 < angle < 2
  const Fixed square = Times(*x, *x, fractionBits);
  Fixed term = *x, sum = *x, subtracted;
  std::uint32_t terms = 1;
  for (std::uint32_t k = 1; !term.IsZero(); ++k, ++terms) {
    term = Over(Over(Times(term, square, fractionBits), 2 * k), 2 * k + 1);
    (k % 2 == 1 ? subtracted : sum) += term;
  }
  Fixed sine = sum;  // positive for 0 < x < pi
  sine -= subtracted;
  const Fixed error(10 * (terms + 1));
  Fixed below = sine, above = sine;
  below -= error;
  above += error;
  if (AtLeastTwo(below, fractionBits) || below.IsZero()) return std::nullopt;  // wrapped: too small
  const Extended low = RoundToExtended(below, -fractionBits), high = RoundToExtended(above, -fractionBits);
  if (low != high) return std::nullopt;
  return low;
}

constexpr Extended Angle(int degrees) noexcept {
  return Divide(Multiply(ToExtended(static_cast<std::uint64_t>(degrees)), kExtendedPi), ToExtended(180));
}

constexpr int kDegrees = 101;

// 128 bits after the point leave some 54 bits beyond a significand's
// rounding bit for the error bound of a few thousand units; the table below
// does not compile should that not decide a rounding.
constexpr std::array<double, kDegrees> kSineInIntegers = [] {
  std::array<double, kDegrees> table{};
  for (int i = 1; i < kDegrees; ++i) {
    const std::optional<Extended> sine = Sine(Angle(i), 128);
    if (!sine) throw std::logic_error("the sine's rounding is not decided");
    table[static_cast<std::size_t>(i)] = ToDouble(Scaled(*sine, 2));
  }
  return table;
}();

}  // namespace

Extended SampleAngle(int degrees) noexcept { return Angle(degrees); }

std::optional<Extended> ExtendedSine(Extended angle, int fractionBits) noexcept {
  return Sine(angle, fractionBits);
}

double SampleSineInIntegers(int degrees) noexcept { return kSineInIntegers[static_cast<std::size_t>(degrees)]; }

double SampleSine(int degrees) noexcept {
  if constexpr (std::numeric_limits<long double>::digits == 64) {
    // Pi rounded to 64 significant bits.
    constexpr long double kPi = 3.14159265358979323846264338327950288L;
    const long double angle = static_cast<long double>(degrees) * kPi / 180.0L;
    return static_cast<double>(4.0L * std::sin(angle));
  } else {
    return SampleSineInIntegers(degrees);
  }
}

void CreateSampleCurves(TChart& chart) {
  chart.DestroyAllSeries();

  TLineSeries& a = NewSeries(chart);
  for (int i = -10; i <= 25; ++i) a.AddXY(i, (i * i) / 3.0);

  TLineSeries& b = NewSeries(chart);
  for (int i = -20; i <= 50; ++i) b.AddXY(i, (i * i) / 5.0);

  // In plain double arithmetic i = 23 would come out one unit lower in the
  // last place (1.5629245139570949 instead of 1.562924513957095).
  TLineSeries& c = NewSeries(chart);
  for (int i = 0; i <= 100; ++i) c.AddXY(i, SampleSine(i));
}
