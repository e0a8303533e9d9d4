// The label lattice against a reference in exact rational arithmetic of its
// own, which knows nothing of the layout's shortcuts and uses no long
// double: for every range, the smallest 1-2-5 step whose labels fit, the
// multiples of it inside the range (give or take a billionth of the step),
// each label's value, text and pixel.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <charconv>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "chart/label_placement.h"

namespace {

// A non-negative integer of any size, 32-bit limbs, least significant first.
struct Natural {
  std::vector<std::uint32_t> limbs;  // no zero on top

  Natural(std::uint64_t v = 0) {  // NOLINT: a number is a natural
    for (; v != 0; v >>= 32) limbs.push_back(static_cast<std::uint32_t>(v));
  }
  bool Zero() const { return limbs.empty(); }
  void Trim() {
    while (!limbs.empty() && limbs.back() == 0) limbs.pop_back();
  }
  int Bits() const { return limbs.empty() ? 0 : 32 * static_cast<int>(limbs.size() - 1) + static_cast<int>(std::bit_width(limbs.back())); }
  bool Bit(int i) const {
    const auto word = static_cast<std::size_t>(i / 32);
    return word < limbs.size() && ((limbs[word] >> (i % 32)) & 1) != 0;
  }
};

int Compare(const Natural& a, const Natural& b) {
  if (a.limbs.size() != b.limbs.size()) return a.limbs.size() < b.limbs.size() ? -1 : 1;
  for (std::size_t i = a.limbs.size(); i-- > 0;) {
    if (a.limbs[i] != b.limbs[i]) return a.limbs[i] < b.limbs[i] ? -1 : 1;
  }
  return 0;
}

Natural operator+(const Natural& a, const Natural& b) {
  Natural r;
  std::uint64_t carry = 0;
  for (std::size_t i = 0; i < std::max(a.limbs.size(), b.limbs.size()) || carry != 0; ++i) {
    carry += (i < a.limbs.size() ? a.limbs[i] : 0u) + std::uint64_t{i < b.limbs.size() ? b.limbs[i] : 0u};
    r.limbs.push_back(static_cast<std::uint32_t>(carry));
    carry >>= 32;
  }
  r.Trim();
  return r;
}

// a -= b, a >= b.
void Subtract(Natural& a, const Natural& b) {
  std::int64_t borrow = 0;
  for (std::size_t i = 0; i < a.limbs.size(); ++i) {
    std::int64_t d = std::int64_t{a.limbs[i]} - (i < b.limbs.size() ? b.limbs[i] : 0) - borrow;
    borrow = d < 0 ? 1 : 0;
    a.limbs[i] = static_cast<std::uint32_t>(d + (borrow << 32));
  }
  a.Trim();
}

// a - b, a >= b.
Natural operator-(const Natural& a, const Natural& b) {
  Natural r = a;
  Subtract(r, b);
  return r;
}

Natural operator*(const Natural& a, const Natural& b) {
  Natural r;
  if (a.Zero() || b.Zero()) return r;
  r.limbs.assign(a.limbs.size() + b.limbs.size(), 0);
  for (std::size_t i = 0; i < a.limbs.size(); ++i) {
    std::uint64_t carry = 0;
    for (std::size_t j = 0; j < b.limbs.size() || carry != 0; ++j) {
      carry += r.limbs[i + j] + std::uint64_t{a.limbs[i]} * (j < b.limbs.size() ? b.limbs[j] : 0u);
      r.limbs[i + j] = static_cast<std::uint32_t>(carry);
      carry >>= 32;
    }
  }
  r.Trim();
  return r;
}

Natural Shifted(const Natural& a, int bits) {
  if (a.Zero()) return a;
  Natural r;
  r.limbs.assign(static_cast<std::size_t>(bits / 32), 0);
  std::uint32_t carry = 0;
  for (const std::uint32_t limb : a.limbs) {
    r.limbs.push_back(bits % 32 == 0 ? limb : (limb << (bits % 32)) | carry);
    carry = bits % 32 == 0 ? 0 : limb >> (32 - bits % 32);
  }
  r.limbs.push_back(carry);
  r.Trim();
  return r;
}

// floor(a / 2^bits).
Natural ShiftedDown(const Natural& a, int bits) {
  Natural r;
  const auto word = static_cast<std::size_t>(bits / 32);
  const int shift = bits % 32;
  for (std::size_t i = word; i < a.limbs.size(); ++i) {
    const std::uint64_t above = i + 1 < a.limbs.size() ? a.limbs[i + 1] : 0;
    r.limbs.push_back(static_cast<std::uint32_t>(((above << 32) | a.limbs[i]) >> shift));
  }
  r.Trim();
  return r;
}

Natural Power(std::uint64_t base, int exponent) {
  Natural r(1), b(base);
  for (; exponent > 0; exponent >>= 1, b = b * b) {
    if (exponent & 1) r = r * b;
  }
  return r;
}

// a / b and the remainder, b above 0, by shifting and subtracting: the bits
// of a above the quotient's top bit start the remainder, the others go into
// it one at a time. The remainder is worked on in place: the reference
// divides numbers of thousands of bits for every label, and a new number at
// each bit made it the slowest part of the test by far.
std::pair<Natural, Natural> Divide(const Natural& a, const Natural& b) {
  const int top = a.Bits() - b.Bits();
  if (top < 0) return {Natural(), a};
  Natural quotient, rest = ShiftedDown(a, top + 1);
  quotient.limbs.assign(static_cast<std::size_t>(top / 32 + 1), 0);
  rest.limbs.reserve(b.limbs.size() + 1);
  for (int i = top; i >= 0; --i) {
    // rest = 2 rest + bit i of a
    std::uint32_t carry = a.Bit(i) ? 1 : 0;
    for (std::uint32_t& limb : rest.limbs) {
      const std::uint32_t out = limb >> 31;
      limb = (limb << 1) | carry;
      carry = out;
    }
    if (carry != 0) rest.limbs.push_back(carry);
    if (Compare(rest, b) >= 0) {
      Subtract(rest, b);
      quotient.limbs[static_cast<std::size_t>(i / 32)] |= std::uint32_t{1} << (i % 32);
    }
  }
  quotient.Trim();
  return {quotient, rest};
}

// a /= d for a small d, in place; the remainder.
std::uint32_t DivideSmall(Natural& a, std::uint32_t d) {
  std::uint64_t rest = 0;
  for (std::size_t i = a.limbs.size(); i-- > 0;) {
    rest = (rest << 32) | a.limbs[i];
    a.limbs[i] = static_cast<std::uint32_t>(rest / d);
    rest %= d;
  }
  a.Trim();
  return static_cast<std::uint32_t>(rest);
}

// A signed rational number, the denominator above 0.
struct Rational {
  bool negative = false;
  Natural num, den{1};
};

Rational Negated(Rational r) {
  r.negative = !r.negative && !r.num.Zero();
  return r;
}

Rational Sum(const Rational& a, const Rational& b) {
  const Natural x = a.num * b.den, y = b.num * a.den;
  Rational r;
  r.den = a.den * b.den;
  if (a.negative == b.negative) {
    r.num = x + y;
    r.negative = a.negative;
  } else if (Compare(x, y) >= 0) {
    r.num = x - y;
    r.negative = a.negative;
  } else {
    r.num = y - x;
    r.negative = b.negative;
  }
  if (r.num.Zero()) r.negative = false;
  return r;
}

Rational Difference(const Rational& a, const Rational& b) { return Sum(a, Negated(b)); }

Rational Product(const Rational& a, const Rational& b) {
  Rational r{a.negative != b.negative, a.num * b.num, a.den * b.den};
  if (r.num.Zero()) r.negative = false;
  return r;
}

Rational Quotient(const Rational& a, const Rational& b) {
  Rational r{a.negative != b.negative, a.num * b.den, a.den * b.num};
  if (r.num.Zero()) r.negative = false;
  return r;
}

int Sign(const Rational& r) { return r.num.Zero() ? 0 : r.negative ? -1 : 1; }
int Compare(const Rational& a, const Rational& b) { return Sign(Difference(a, b)); }

Rational OfInteger(LabelMultiple v) {
  const UInt128 magnitude = v.Magnitude();
  return {v < 0, Natural(magnitude.Low()) + Shifted(Natural(magnitude.High()), 64), Natural(1)};
}

Rational OfDouble(double v) {
  int e = 0;
  const double f = std::frexp(std::fabs(v), &e);
  Rational r{std::signbit(v) && v != 0, Natural(static_cast<std::uint64_t>(std::ldexp(f, 53))), Natural(1)};
  e -= 53;
  if (e >= 0) {
    r.num = Shifted(r.num, e);
  } else {
    r.den = Shifted(Natural(1), -e);
  }
  return r;
}

Rational PowerOfTen(int k) {
  return k >= 0 ? Rational{false, Power(10, k), Natural(1)} : Rational{false, Natural(1), Power(10, -k)};
}

Rational OfStep(DecimalStep step) { return Product(OfInteger(step.mantissa), PowerOfTen(step.exponent)); }

// floor(r) as a signed 128-bit integer; |r| is below 2^120.
LabelMultiple Floor(const Rational& r) {
  auto [q, rest] = Divide(r.num, r.den);
  LabelMultiple v = 0;
  for (std::size_t i = q.limbs.size(); i-- > 0;) v = v * (LabelMultiple(1) << 32) + q.limbs[i];
  if (r.negative) v = rest.Zero() ? -v : -v - 1;
  return v;
}

// The double nearest to r, ties to even, subnormal and infinite results too.
double NearestDouble(const Rational& r) {
  if (r.num.Zero()) return 0;
  // q = floor(r / 2^e) has 63 or 64 bits.
  const int e = r.num.Bits() - r.den.Bits() - 63;
  const auto [q, rest] = e >= 0 ? Divide(r.num, Shifted(r.den, e)) : Divide(Shifted(r.num, -e), r.den);
  std::uint64_t bits = 0;
  for (std::size_t i = q.limbs.size(); i-- > 0;) bits = (bits << 32) | q.limbs[i];
  int drop = static_cast<int>(std::bit_width(bits)) - 53;
  drop = std::max(drop, -1074 - e);  // subnormal
  double magnitude = 0;
  if (drop < 64) {
    std::uint64_t keep = bits >> drop;
    const std::uint64_t dropped = bits - (keep << drop), half = std::uint64_t{1} << (drop - 1);
    if (dropped > half || (dropped == half && (!rest.Zero() || (keep & 1) != 0))) ++keep;
    magnitude = std::ldexp(static_cast<double>(keep), e + drop);
  } else if (drop == 64 && (bits > (std::uint64_t{1} << 63) || (bits == (std::uint64_t{1} << 63) && !rest.Zero()))) {
    magnitude = std::ldexp(1.0, e + drop);
  }
  return r.negative ? -magnitude : magnitude;
}

// q x step in the label format: rounded to three decimals, halves to even;
// groups of three; no trailing zeros; no sign on a value that rounds to 0.
std::string Formatted(LabelMultiple multiple, DecimalStep step) {
  const Rational r = Product(OfInteger(multiple), OfInteger(step.mantissa));
  Natural q = r.num;
  if (step.exponent + 3 >= 0) {
    q = q * Power(10, step.exponent + 3);
  } else {
    const Natural den = Power(10, -step.exponent - 3);
    auto [whole, rest] = Divide(r.num, den);
    q = whole;
    const int half = Compare(rest + rest, den);
    if (half > 0 || (half == 0 && q.Bit(0))) q = q + Natural(1);
  }
  std::string digits;
  while (!q.Zero()) digits.insert(digits.begin(), static_cast<char>('0' + DivideSmall(q, 10)));
  const bool zero = digits.empty();
  while (digits.size() < 4) digits.insert(digits.begin(), '0');
  std::string whole = digits.substr(0, digits.size() - 3), fraction = digits.substr(digits.size() - 3);
  while (!fraction.empty() && fraction.back() == '0') fraction.pop_back();
  std::string text = r.negative && !zero ? "-" : "";
  for (std::size_t i = 0; i < whole.size(); ++i) {
    if (i > 0 && (whole.size() - i) % 3 == 0) text += ',';
    text += whole[i];
  }
  if (!fraction.empty()) text += "." + fraction;
  return text;
}

struct Reference {
  DecimalStep step;
  std::vector<AxisLabel> labels;  // boxes left empty
};

// The rules, computed the plain way.
Reference ReferenceAxis(AxisRange range, int length, int labelSize, int pixelAtMin, int pixelAtMax) {
  Reference ref;
  const Rational min = OfDouble(range.min), max = OfDouble(range.max), span = Difference(max, min);
  const int fit = LabelsThatFit(length, labelSize);
  const Rational room = OfInteger(fit);
  const auto fits = [&](DecimalStep step) { return Compare(span, Product(room, OfStep(step))) <= 0; };
  // A start well below the answer, checked; then up the ladder.
  const double wide = range.max - range.min;
  const double estimate = (std::isfinite(wide) ? std::log10(wide) : std::log10(range.max / 2 - range.min / 2) + std::log10(2.0)) -
                          std::log10(double(fit));
  DecimalStep step{1, static_cast<int>(std::floor(estimate)) - 2};
  EXPECT_FALSE(fits(step)) << "the reference starts too high";
  while (!fits(step)) step = step.mantissa == 1 ? DecimalStep{2, step.exponent} : step.mantissa == 2 ? DecimalStep{5, step.exponent} : DecimalStep{1, step.exponent + 1};
  // A range of 1 or more never goes below 1.
  if (Compare(span, OfInteger(1)) >= 0 && step.exponent < 0) step = {1, 0};
  ref.step = step;

  // The multiples q with (q + 10^-9) step >= min and (q - 10^-9) step <= max.
  const Rational s = OfStep(step), billionth = PowerOfTen(-9);
  const LabelMultiple first = -Floor(Negated(Difference(Quotient(min, s), billionth)));
  const LabelMultiple last = Floor(Sum(Quotient(max, s), billionth));
  const int count = static_cast<int>(std::clamp<LabelMultiple>(last - first + 1, 0, fit + 1));
  const int pixels = pixelAtMax - pixelAtMin;
  for (int i = 0; i < count; ++i) {
    const LabelMultiple q = first + i;
    const Rational value = Product(OfInteger(q), s);
    // The position, held to [0, 1], times the pixels: the nearest double,
    // then halves away from 0.
    Rational position = Quotient(Difference(value, min), span);
    if (Sign(position) < 0) position = OfInteger(0);
    if (Compare(position, OfInteger(1)) > 0) position = OfInteger(1);
    const long offset = std::lround(NearestDouble(Product(position, OfInteger(pixels))));
    ref.labels.push_back({std::clamp(NearestDouble(value), range.min, range.max), Formatted(q, step), {},
                          pixelAtMin + static_cast<int>(offset), q});
  }
  return ref;
}

void ExpectAsReference(AxisRange range, int length, int labelSize, int pixelAtMin, int pixelAtMax) {
  SCOPED_TRACE(testing::Message() << std::hexfloat << "[" << range.min << ", " << range.max << "] on " << length
                                  << " px, labels " << labelSize << ", pixels " << pixelAtMin << ".." << pixelAtMax);
  const DecimalStep step = LabelStepOf(range, length, labelSize);
  if (range.min == range.max) {
    // One value: no step, one label there, halfway.
    EXPECT_EQ(step, DecimalStep{});
    const auto labels = AxisLabels(range, step, pixelAtMin, pixelAtMax, 5, '.');
    ASSERT_EQ(labels.size(), 1u);
    EXPECT_EQ(labels[0].text, Formatted(0, {1, 0}));
    EXPECT_EQ(labels[0].pixel, static_cast<int>(std::lround((pixelAtMin + pixelAtMax) / 2.0)));
    return;
  }
  const Reference ref = ReferenceAxis(range, length, labelSize, pixelAtMin, pixelAtMax);
  ASSERT_EQ(step, ref.step);
  const auto labels = AxisLabels(range, step, pixelAtMin, pixelAtMax, LabelsThatFit(length, labelSize) + 1, '.');
  ASSERT_EQ(labels.size(), ref.labels.size());
  for (std::size_t i = 0; i < labels.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(labels[i].multiple, ref.labels[i].multiple);
    EXPECT_EQ(std::bit_cast<std::uint64_t>(labels[i].value), std::bit_cast<std::uint64_t>(ref.labels[i].value));
    EXPECT_EQ(labels[i].text, ref.labels[i].text);
    EXPECT_EQ(labels[i].pixel, ref.labels[i].pixel);
  }
}

TEST(LabelLattice, HardRangesAsTheExactReference) {
  const double tiny = 4.94065645841247e-324;
  const AxisRange ranges[] = {
      {-20, 100},
      {0, 500},
      {0, tiny},
      {-tiny, tiny},
      {tiny, 2 * tiny},
      {-1e-320, 1e-320},
      {0, DBL_MIN},
      {-DBL_MAX, DBL_MAX},
      {-1.7976931348623e308, 1.7976931348623e308},
      {std::nextafter(DBL_MAX, 0.0), DBL_MAX},
      {-DBL_MAX, std::nextafter(-DBL_MAX, 0.0)},
      {-DBL_MAX, -1e308},
      {0, DBL_MAX},
      {1e20, std::nextafter(1e20, INFINITY)},
      {-std::nextafter(1e20, INFINITY), -1e20},
      {-0.0, 0.0},
      {0.0, -0.0},
      {-0.0, 1},
      {0.1, 0.3},
      {0, 0.1},
      {0.0043, 0.0043000000000000026},
      {-910000, -909999.99978068995},
      {230, 230.00000000000011},
      {-0.16, 1e20},
      {-1, 9},
      {1 - 0x1p-53, 2},
  };
  for (const AxisRange& range : ranges) {
    for (const auto& [length, labelSize] : {std::pair{300, 12}, {700, 1}, {10, 12}, {101, 9}, {1, 1}}) {
      ExpectAsReference(range, length, labelSize, 0, length);
      ExpectAsReference(range, length, labelSize, 7 + length, 7);
    }
  }
}

// Long axes, whose labels the lattice places in fixed point from quotients
// made once per axis: the hard ranges on a 4,000-pixel chart's plot, and
// labels that fall on half pixels exactly (31.25 pixels apart).
TEST(LabelLattice, LongAxesAsTheExactReference) {
  const double tiny = 4.94065645841247e-324;
  const struct {
    AxisRange range;
    int length, labelSize;
  } cases[] = {
      {{0, tiny}, 3554, 13},
      {{-tiny, 1e-321}, 3554, 13},
      {{0, 1e-320}, 3554, 7},
      {{-1.7976931348623e308, 1.7976931348623e308}, 3554, 13},
      {{1e20, 1e20 + 16384}, 3554, 13},
      {{1.7976931348622e308, 1.7976931348623e308}, 3554, 13},
      {{1e20, 1e20 + 32768}, 2048, 13},
      {{-1e20 - 32768, -1e20}, 2048, 13},
  };
  for (const auto& c : cases) {
    ExpectAsReference(c.range, c.length, c.labelSize, 0, c.length);
    ExpectAsReference(c.range, c.length, c.labelSize, 40 + c.length, 40);
  }
}

// Ends from every corner of the doubles, near each other and far apart.
TEST(LabelLattice, RandomRangesAsTheExactReference) {
  std::mt19937_64 random(20261222);
  const auto finite = [&] {
    for (;;) {
      const double d = std::bit_cast<double>(random());
      if (std::isfinite(d)) return d;
    }
  };
  const auto anyEnd = [&]() -> double {
    switch (random() % 7) {
      case 0: return finite();
      case 1: return std::uniform_real_distribution<double>(-1000, 1000)(random);
      case 2: {  // a decimal's nearest double
        const std::string text = std::to_string(static_cast<long long>(random() % 2001) - 1000) + "e" +
                                 std::to_string(static_cast<int>(random() % 40) - 20);
        double d = 0;
        std::from_chars(text.data(), text.data() + text.size(), d);
        return d;
      }
      case 3: return std::ldexp(static_cast<double>(random() % 1000), -1074 + static_cast<int>(random() % 60)) * (random() % 2 ? 1 : -1);
      case 4: return (random() % 2 ? 1 : -1) * std::ldexp(1 + static_cast<double>(random() % 1000) / 1000, 1000 + static_cast<int>(random() % 24));
      case 5: return random() % 2 ? 0.0 : -0.0;
      default: return std::uniform_real_distribution<double>(-1, 1)(random) * std::pow(10.0, static_cast<int>(random() % 600) - 300);
    }
  };
  for (int n = 0; n < 800; ++n) {
    double a = anyEnd(), b = a;
    switch (random() % 3) {
      case 0: b = anyEnd(); break;
      case 1:
        for (int ulps = 1 + static_cast<int>(random() % 8); ulps > 0; --ulps) b = std::nextafter(b, INFINITY);
        break;
      default: b = a + std::fabs(a) * static_cast<double>(random() % 1000) * 1e-12; break;
    }
    if (!std::isfinite(b)) b = std::nextafter(a, -INFINITY);
    if (a > b) std::swap(a, b);
    if (!(a < b)) continue;
    const int length = 1 + static_cast<int>(random() % 2000);
    const int labelSize = random() % 4 == 0 ? 1 + static_cast<int>(random() % 4) : 8 + static_cast<int>(random() % 300);
    const int start = static_cast<int>(random() % 50);
    if (random() % 2) {
      ExpectAsReference({a, b}, length, labelSize, start, start + length);
    } else {
      ExpectAsReference({a, b}, length, labelSize, start + length, start);
    }
    if (HasFatalFailure()) return;
  }
}

}  // namespace
