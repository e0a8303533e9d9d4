#include "core/sample_curves.h"

#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <stdexcept>

#include "core/series.h"

namespace {

TLineSeries& NewSeries(TChart& chart) {
  TLineSeries& series = chart.AddSeries(std::make_unique<TLineSeries>());
  series.Clear();
  return series;
}

// ---------------------------------------------------------------------------
// The sine in fixed point: a value is an unsigned integer of 32-bit limbs,
// least significant first, read as that integer times 2^-(32 * fraction).
// The top limb is the integer part, which never exceeds 3 here.

constexpr int kMaxFractionLimbs = 32;

struct Fixed {
  std::array<std::uint32_t, kMaxFractionLimbs + 1> limbs{};
  int fraction = 0;  // limbs after the point; limbs[fraction] is the integer part

  constexpr bool IsZero() const noexcept {
    for (int i = 0; i <= fraction; ++i) {
      if (limbs[static_cast<std::size_t>(i)] != 0) return false;
    }
    return true;
  }
};

constexpr std::uint32_t Low(std::uint64_t v) noexcept { return static_cast<std::uint32_t>(v); }

constexpr Fixed Plus(const Fixed& a, const Fixed& b) noexcept {
  Fixed sum{{}, a.fraction};
  std::uint64_t carry = 0;
  for (int i = 0; i <= a.fraction; ++i) {
    const auto k = static_cast<std::size_t>(i);
    carry += std::uint64_t{a.limbs[k]} + b.limbs[k];
    sum.limbs[k] = Low(carry);
    carry >>= 32;
  }
  return sum;
}

// a - b for a >= b; otherwise the limbs wrap as unsigned numbers do.
constexpr Fixed Minus(const Fixed& a, const Fixed& b) noexcept {
  Fixed difference{{}, a.fraction};
  std::uint64_t borrow = 0;
  for (int i = 0; i <= a.fraction; ++i) {
    const auto k = static_cast<std::size_t>(i);
    const std::uint64_t v = std::uint64_t{a.limbs[k]} - b.limbs[k] - borrow;
    difference.limbs[k] = Low(v);
    borrow = (v >> 32) & 1;
  }
  return difference;
}

// a * b with the bits below the last kept one cut off: at most one unit of
// the last place too low.
constexpr Fixed Times(const Fixed& a, const Fixed& b) noexcept {
  std::array<std::uint32_t, 2 * (kMaxFractionLimbs + 1)> full{};
  const int n = a.fraction + 1;
  for (int i = 0; i < n; ++i) {
    std::uint64_t carry = 0;
    for (int j = 0; j < n; ++j) {
      const auto k = static_cast<std::size_t>(i + j);
      carry += std::uint64_t{a.limbs[static_cast<std::size_t>(i)]} * b.limbs[static_cast<std::size_t>(j)] + full[k];
      full[k] = Low(carry);
      carry >>= 32;
    }
    full[static_cast<std::size_t>(i + n)] = Low(carry);
  }
  Fixed product{{}, a.fraction};
  for (int i = 0; i <= a.fraction; ++i) {
    product.limbs[static_cast<std::size_t>(i)] = full[static_cast<std::size_t>(i + a.fraction)];
  }
  return product;
}

// a / divisor, cut off like Times.
constexpr Fixed Over(const Fixed& a, std::uint32_t divisor) noexcept {
  Fixed quotient{{}, a.fraction};
  std::uint64_t rest = 0;
  for (int i = a.fraction; i >= 0; --i) {
    const auto k = static_cast<std::size_t>(i);
    rest = (rest << 32) | a.limbs[k];
    quotient.limbs[k] = Low(rest / divisor);
    rest %= divisor;
  }
  return quotient;
}

// x exactly, when its lowest set bit lies within the fraction limbs.
constexpr std::optional<Fixed> ToFixed(Extended x, int fraction) noexcept {
  const int shift = x.exponent + 32 * fraction;  // of the significand's lowest bit
  if (shift < 0 || shift + 64 > 32 * (fraction + 1)) return std::nullopt;
  Fixed value{{}, fraction};
  for (int bit = 0; bit < 64; ++bit) {
    if ((x.significand >> bit & 1) != 0) {
      const int at = shift + bit;
      value.limbs[static_cast<std::size_t>(at / 32)] |= std::uint32_t{1} << (at % 32);
    }
  }
  return value;
}

// The top bit set in value, counted from bit 0 of limb 0; value is not zero.
constexpr int TopBit(const Fixed& value) noexcept {
  for (int i = value.fraction; i >= 0; --i) {
    if (const std::uint32_t limb = value.limbs[static_cast<std::size_t>(i)]; limb != 0) {
      return 32 * i + 31 - std::countl_zero(limb);
    }
  }
  return -1;
}

constexpr bool Bit(const Fixed& value, int at) noexcept {
  return at >= 0 && (value.limbs[static_cast<std::size_t>(at / 32)] >> (at % 32) & 1) != 0;
}

// value (not zero) rounded to a 64-bit significand, halves to even.
constexpr Extended Round(const Fixed& value) noexcept {
  const int top = TopBit(value);
  std::uint64_t significand = 0;
  for (int at = top; at > top - 64; --at) significand = significand << 1 | (Bit(value, at) ? 1 : 0);
  bool sticky = false;
  for (int at = top - 65; at >= 0 && !sticky; --at) sticky = Bit(value, at);
  const bool up = Bit(value, top - 64) && (sticky || (significand & 1) != 0);
  return extended_detail::Rounded(significand, top - 63 - 32 * value.fraction, up);
}

constexpr Fixed Units(std::uint32_t count, int fraction) noexcept {
  Fixed value{{}, fraction};
  value.limbs[0] = count;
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
  if (fractionBits % 32 != 0 || fractionBits < 96 || fractionBits > 32 * kMaxFractionLimbs) return std::nullopt;
  const int fraction = fractionBits / 32;
  const std::optional<Fixed> x = ToFixed(angle, fraction);
  if (!x || x->limbs[static_cast<std::size_t>(fraction)] >= 2) return std::nullopt;  // 0 < angle < 2
  const Fixed square = Times(*x, *x);
  Fixed term = *x, sum = *x, subtracted{{}, fraction};
  std::uint32_t terms = 1;
  for (std::uint32_t k = 1; !term.IsZero(); ++k, ++terms) {
    term = Over(Over(Times(term, square), 2 * k), 2 * k + 1);
    if (k % 2 == 1) {
      subtracted = Plus(subtracted, term);
    } else {
      sum = Plus(sum, term);
    }
  }
  const Fixed sine = Minus(sum, subtracted);  // positive for 0 < x < pi
  const Fixed error = Units(10 * (terms + 1), fraction);
  const Fixed below = Minus(sine, error);
  if (below.limbs[static_cast<std::size_t>(fraction)] >= 2 || below.IsZero()) return std::nullopt;  // wrapped: too small
  const Extended low = Round(below), high = Round(Plus(sine, error));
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
