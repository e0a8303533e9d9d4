#include "chart/label_lattice.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <utility>

#include "exact/double_significand.h"
#include "exact/exact_sum.h"
#include "exact/powers_of_ten.h"
#include "chart/plot_lines.h"

namespace {

// The label lattice is decided exactly: a step is M x 10^k, a label q steps,
// and every question about them (does the span fit, is a multiple inside the
// range, which pixel does it round to) is a sign of a sum of integers times
// powers of two and five. Doubles answer it where their error bound leaves
// no doubt; SignOfSum answers the rest.

using Magnitude = ExactTerm::Magnitude;

Magnitude MagnitudeOf(LabelMultiple q) noexcept {
  return q < 0 ? Magnitude(0) - static_cast<Magnitude>(q) : static_cast<Magnitude>(q);
}

int SignOf(LabelMultiple q) noexcept { return q < 0 ? -1 : q > 0 ? 1 : 0; }

// sign x q x step x factor, exactly.
ExactTerm StepTerm(int sign, LabelMultiple q, DecimalStep step, std::uint64_t factor = 1) noexcept {
  return {sign * SignOf(q), MagnitudeOf(q) * static_cast<unsigned>(step.mantissa), factor, step.exponent,
          step.exponent};
}

// About 10^k as fraction x 2^twos, fraction in [0.5, 1), within 2^-48 of
// itself for |k| up to 400: an exact power up to 10^22, at most 18 products
// by 10^22 and one quotient, each rounded once, as every IEEE machine rounds
// them (the maths library's pow is not that exact everywhere).
double PowerOfTen(int k, int& twos) noexcept {
  const int magnitude = k < 0 ? -k : k;
  double fraction = std::frexp(kExactPowersOfTen[static_cast<std::size_t>(magnitude % 22)], &twos);
  for (int left = magnitude / 22; left > 0; --left) {
    int e = 0;
    fraction = std::frexp(fraction * kExactPowersOfTen[22], &e);
    twos += e;
  }
  if (k < 0) {
    // 10^k = 1 / 10^-k.
    int e = 0;
    fraction = std::frexp(1 / fraction, &e);
    twos = e - twos;
  }
  return fraction;
}

// About log10 of range.max - range.min, also beyond the doubles.
double Log10Span(AxisRange range) noexcept {
  const double span = range.max - range.min;
  if (std::isfinite(span)) return std::log10(span);
  return std::log10(range.max / 2 - range.min / 2) + std::log10(2.0);
}

// range.max - range.min <= fit x step, exactly.
bool SpanFits(AxisRange range, double log10Span, int fit, DecimalStep step) noexcept {
  const double margin = log10Span - std::log10(double(fit) * step.mantissa) - step.exponent;
  if (margin > 1e-9) return false;
  if (margin < -1e-9) return true;
  const ExactTerm terms[] = {TermOfDouble(range.max, 1), TermOfDouble(range.min, -1),
                             StepTerm(-1, fit, step)};
  return SignOfSum(terms) <= 0;
}

bool SpanAtLeastOne(AxisRange range) noexcept {
  const double span = range.max - range.min;
  if (!(span < 2)) return true;
  if (span < 0.5) return false;
  const ExactTerm terms[] = {TermOfDouble(range.max, 1), TermOfDouble(range.min, -1), TermOfDouble(1.0, -1)};
  return SignOfSum(terms) >= 0;
}

constexpr LabelMultiple kMultipleBound = LabelMultiple(1) << 100;

// The first multiple q of step with (q + 10^-9) step >= end (up), or the
// last with (q - 10^-9) step <= end (not up); none beyond +-2^101.
std::optional<LabelMultiple> MultipleNear(double end, DecimalStep step, bool up) {
  const int sign = up ? 1 : -1;
  // (q +- 10^-9) step - end, against 0.
  const auto side = [&](LabelMultiple q) {
    const ExactTerm terms[] = {StepTerm(1, q, step),
                               {sign, static_cast<unsigned>(step.mantissa), 1, step.exponent - 9, step.exponent - 9},
                               TermOfDouble(end, -1)};
    return SignOfSum(terms);
  };
  const auto holds = [&](LabelMultiple q) { return up ? side(q) >= 0 : side(q) <= 0; };
  // end / step as a double, within 2^-46 of itself.
  double quotient = 0;
  if (end != 0) {
    int endTwos = 0, stepTwos = 0;
    const double endFraction = std::frexp(end, &endTwos);
    const double stepFraction = PowerOfTen(step.exponent, stepTwos) * step.mantissa;
    if (endTwos - stepTwos > 104) return std::nullopt;  // |end / step| above 2^100
    quotient = std::ldexp(endFraction / stepFraction, endTwos - stepTwos);
  }
  const double t = up ? quotient - 1e-9 : quotient + 1e-9;
  const double error = std::fabs(quotient) * 0x1p-46 + 0x1p-60;
  const double low = up ? std::ceil(t - error) : std::floor(t - error);
  const double high = up ? std::ceil(t + error) : std::floor(t + error);
  if (low == high) return static_cast<LabelMultiple>(low);
  // The answer lies in [low, high]: the smallest that holds going up, the
  // largest going down. The bracket is checked, and widened if need be.
  LabelMultiple a = static_cast<LabelMultiple>(low) - 1, b = static_cast<LabelMultiple>(high) + 1;
  for (LabelMultiple widen = 2; up ? (holds(a) || !holds(b)) : (!holds(a) || holds(b)); widen *= 2) {
    if (widen > kMultipleBound) return std::nullopt;
    a -= widen, b += widen;
  }
  // up: a fails, b holds; down: a holds, b fails.
  while (b - a > 1) {
    const LabelMultiple middle = a + (b - a) / 2;
    (holds(middle) == up ? b : a) = middle;
  }
  return up ? b : a;
}

// The pixel of a label is found in four stages, cheapest first: whole steps,
// where the position is a quotient of exact doubles; an estimate in doubles,
// where its error bound leaves no doubt which pixel it rounds to; the
// position in fixed point, from quotients of exact sums made once for the
// axis, where its error bound leaves no doubt; and an exact search, started
// from the estimate, for the rest. LabelOffset puts them together.

// length x (q step - min) / span in doubles, with a bound on its error;
// the bound is infinite where doubles cannot say.
struct OffsetEstimate {
  double w = 0;
  double error = std::numeric_limits<double>::infinity();
};

OffsetEstimate EstimateOffset(AxisRange range, double stepValue, LabelMultiple q, int length) noexcept {
  OffsetEstimate estimate;
  const double span = range.max - range.min;
  if (std::isfinite(span) && stepValue >= std::numeric_limits<double>::min() && std::isfinite(stepValue) &&
      MagnitudeOf(q) < (Magnitude(1) << 53)) {
    const double qd = static_cast<double>(q);
    const double numerator = qd * stepValue - range.min;
    estimate.w = numerator / span * length;
    estimate.error = length * (std::fabs(qd * stepValue) + std::fabs(numerator)) * 0x1p-50 / span +
                     std::fabs(estimate.w) * 0x1p-49 + 0x1p-60;
  }
  return estimate;
}

// Whole steps, as on most charts: where q step - min, the span and their
// product with the length are exact doubles, one division rounds to the
// nearest double, ties and all, and only halves remain. None where they are
// not exact.
std::optional<int> WholeStepOffset(AxisRange range, DecimalStep step, double stepValue, LabelMultiple q,
                                   int length) noexcept {
  if (!std::isfinite(range.max - range.min) || step.exponent < 0 || step.exponent > 15 ||
      MagnitudeOf(q) >= (Magnitude(1) << 53) || !(std::fabs(static_cast<double>(q) * stepValue) < 0x1p53)) {
    return std::nullopt;
  }
  const auto exactSum = [](double a, double b, double& sum) {
    sum = a + b;
    const double bb = sum - a;
    return (a - (sum - bb)) + (b - bb) == 0;
  };
  double numerator = 0, fullSpan = 0;
  if (!exactSum(static_cast<double>(q) * stepValue, -range.min, numerator) ||
      !exactSum(range.max, -range.min, fullSpan)) {
    return std::nullopt;
  }
  if (numerator <= 0) return 0;
  if (numerator >= fullSpan) return length;
  // numerator x length is exact when its odd significand and the length fit
  // in 53 bits together.
  std::uint64_t significand = SignificandOf(numerator).significand;
  significand >>= std::countr_zero(significand);
  const double product = numerator * length;
  if (std::bit_width(significand) + std::bit_width(static_cast<unsigned>(length)) > 53 || !std::isfinite(product)) {
    return std::nullopt;
  }
  return static_cast<int>(std::lround(product / fullSpan));
}

// The estimate rounded, where it lies far enough from a half, for its error
// bound and the rounding of the final product, to round the same way exactly.
std::optional<int> SureOffset(OffsetEstimate estimate, int length) noexcept {
  if (!(estimate.error < 0.125)) return std::nullopt;
  const double nearest = std::floor(estimate.w + 0.5);
  const double guard = estimate.error + (length + 1) * 0x1p-52;
  if (estimate.w - (nearest - 0.5) > guard && (nearest + 0.5) - estimate.w > guard) {
    return static_cast<int>(std::clamp(nearest, 0.0, double(length)));
  }
  return std::nullopt;
}

// Whether the nearest double to length x position (q step - min) / span is
// at least p - 1/2, exactly: length x position above the midpoint of
// p - 1/2 and the double below, or on it with p - 1/2 the even one.
bool Reaches(AxisRange range, DecimalStep step, LabelMultiple q, int length, int p) noexcept {
  if (p <= 0) return true;
  const double h = p - 0.5, before = std::nextafter(h, 0.0);
  const auto twice = 2 * static_cast<std::uint64_t>(length);
  // 2 length (q step - min) - (h + before)(max - min), each product of two
  // doubles a term of its own.
  ExactTerm terms[6] = {StepTerm(1, q, step, twice), TermOfDouble(range.min, -1, twice)};
  int n = 2;
  for (const double d : {h, before}) {
    const DoubleSignificand parts = SignificandOf(d);
    terms[n++] = TermOfDouble(range.max, -1, parts.significand, parts.exponent);
    terms[n++] = TermOfDouble(range.min, 1, parts.significand, parts.exponent);
  }
  const int sign = SignOfSum(terms);
  if (sign != 0) return sign > 0;
  return (SignificandOf(h).significand & 1) == 0;
}

// The positions of the multiples first, first + 1, ... of the step on an
// axis, length x (q step - min) / span, in fixed point: the first one's and
// the stride between them, each a quotient of exact sums over one scale,
// made the first time a label needs them (most axes' labels never do).
class FixedPositions {
 public:
  FixedPositions(AxisRange range, DecimalStep step, LabelMultiple first, int length) noexcept
      : range_(range), step_(step), first_(first), length_(length) {}

  // The offset of q where the position, give or take its error, lies on one
  // side of every pixel's threshold but at most one, which Reaches decides;
  // none where the quotients are beyond fixed point.
  std::optional<int> Offset(LabelMultiple q) noexcept;

 private:
  void Make() noexcept;

  AxisRange range_;
  DecimalStep step_;
  LabelMultiple first_;
  int length_;
  bool made_ = false, usable_ = false;  // made, and both quotients within fixed point
  FixedQuotient start_, stride_;
};

void FixedPositions::Make() noexcept {
  made_ = true;
  if (step_.exponent < -400 || step_.exponent > 400) return;  // beyond what the exact sums hold
  const ExactTerm max = TermOfDouble(range_.max, 1), min = TermOfDouble(range_.min, -1), unit = StepTerm(1, 1, step_);
  const ExactTerm all[] = {max, min, unit}, span[] = {max, min}, start[] = {StepTerm(1, first_, step_), min};
  const CommonScale scale = ScaleOf(all);
  const ExactSum spanSum = SumOf(span, scale);
  const auto startQuotient = QuotientOf(SumOf(start, scale), spanSum, static_cast<std::uint32_t>(length_));
  const auto strideQuotient = QuotientOf(SumOf(std::span(&unit, 1), scale), spanSum, static_cast<std::uint32_t>(length_));
  usable_ = startQuotient && strideQuotient;
  if (usable_) start_ = *startQuotient, stride_ = *strideQuotient;
}

// p - 1/2 reaches the nearest double to the position x from the midpoint of
// p - 1/2 and the double below it on: for p - 1/2 in [2^e, 2^(e+1)), 2^(e-53)
// below it; for 1/2, a power of two, 2^-55 below. In 2^-64 pixels, p from 1
// to 2^31. On the midpoint itself p - 1/2 is the even one of the two, so the
// midpoint reaches too.
Int128 Threshold(int p) noexcept {
  const auto twice = 2 * static_cast<std::uint64_t>(p) - 1;  // 2p - 1, of e + 2 bits
  const int e = static_cast<int>(std::bit_width(twice)) - 2;
  return (Int128(twice) << 63) - (Int128(1) << (p == 1 ? 9 : e + 11));
}

std::optional<int> FixedPositions::Offset(LabelMultiple q) noexcept {
  if (!made_) Make();
  if (!usable_ || q < first_) return std::nullopt;
  // i stride below 2^119 keeps clear of the 128 bits; beyond, q lies far
  // past the axis's end, as the first one lies within 2^37 pixels of it.
  const UInt128 i(q - first_);
  if (i != 0 && i.BitWidth() + UInt128(stride_.value).BitWidth() > 119) return length_;
  const Int128 x = start_.value + Int128(i) * stride_.value;
  const Int128 error = Int128(start_.error + i * stride_.error);
  if (x + error < Threshold(1)) return 0;
  if (x - error >= Threshold(length_)) return length_;
  // x lies within a pixel of [0, length]: p is x rounded to a whole pixel,
  // halves up, so that the thresholds up to p lie below x and those from
  // p + 2 on above it; p + 1's may lie on either side.
  const int p = static_cast<int>((UInt128(x) + (UInt128(1) << 63)).High());
  int offset = p;
  for (const int at : {p, p + 1}) {
    if (at < 1 || at > length_) continue;
    const Int128 threshold = Threshold(at);
    const bool reaches = x - error >= threshold  ? true
                         : x + error < threshold ? false
                                                 : Reaches(range_, step_, q, length_, at);
    if (at == p && !reaches) offset = p - 1;
    if (at == p + 1 && reaches) offset = p + 1;
  }
  return std::clamp(offset, 0, length_);
}

// Exactly: the position held to [0, 1], then the last pixel p that Reaches,
// searched within the estimate's bounds where they hold, else over the
// whole axis.
int ExactOffset(AxisRange range, DecimalStep step, LabelMultiple q, int length, OffsetEstimate estimate) noexcept {
  {
    const ExactTerm below[] = {StepTerm(1, q, step), TermOfDouble(range.min, -1)};
    if (SignOfSum(below) <= 0) return 0;
    const ExactTerm above[] = {StepTerm(1, q, step), TermOfDouble(range.max, -1)};
    if (SignOfSum(above) >= 0) return length;
  }
  const auto reaches = [&](int p) { return Reaches(range, step, q, length, p); };
  const double w = estimate.w, error = estimate.error;
  int a = 0, b = length;  // reaches(a), and b is the last one that may
  if (error < length) {
    a = static_cast<int>(std::clamp(std::floor(w - error) - 1, 0.0, double(length)));
    b = static_cast<int>(std::clamp(std::ceil(w + error) + 1, 0.0, double(length)));
    if (!reaches(a) || (b < length && reaches(b + 1))) a = 0, b = length;
  }
  while (a < b) {
    const int middle = a + (b - a + 1) / 2;
    if (reaches(middle)) {
      a = middle;
    } else {
      b = middle - 1;
    }
  }
  return a;
}

// The pixel, counted from the axis's start, of q x step on an axis from
// range.min to range.max over pixels: the position (q step - min) / span,
// held to [0, 1], times pixels, as the nearest double, halves away from 0.
// fixed holds the axis's positions in fixed point, for |pixels|.
int LabelOffset(AxisRange range, DecimalStep step, double stepValue, LabelMultiple q, int pixels,
                FixedPositions& fixed) {
  if (pixels == 0) return 0;
  const int length = pixels < 0 ? -pixels : pixels;
  const OffsetEstimate estimate = EstimateOffset(range, stepValue, q, length);
  int offset = 0;
  if (const auto whole = WholeStepOffset(range, step, stepValue, q, length)) {
    offset = *whole;
  } else if (const auto sure = SureOffset(estimate, length)) {
    offset = *sure;
  } else if (const auto near = fixed.Offset(q)) {
    offset = *near;
  } else {
    offset = ExactOffset(range, step, q, length, estimate);
  }
  return pixels < 0 ? -offset : offset;
}


// The decimal digits of magnitude, 0 or more: nineteen at a time by one
// 128-bit division, the rest in 64 bits, as a 128-bit division by ten for
// every digit is slow.
std::string DecimalDigits(LabelMultiple magnitude) {
  constexpr std::uint64_t kTenToNineteen = 10'000'000'000'000'000'000u;
  char text[48];  // 2^127 has 39 digits
  char* begin = text + sizeof text;
  while (magnitude >= LabelMultiple(kTenToNineteen)) {
    auto low = static_cast<std::uint64_t>(magnitude % LabelMultiple(kTenToNineteen));
    magnitude /= LabelMultiple(kTenToNineteen);
    for (int i = 0; i < 19; ++i, low /= 10) *--begin = static_cast<char>('0' + low % 10);
  }
  char rest[20];
  const char* restEnd = std::to_chars(rest, rest + sizeof rest, static_cast<std::uint64_t>(magnitude)).ptr;
  begin -= restEnd - rest;
  std::copy(static_cast<const char*>(rest), restEnd, begin);
  return std::string(begin, text + sizeof text);
}

// The nearest double to multiple x step: where the multiple of the
// mantissa is a whole double and the power of ten an exact one, their
// product or quotient, rounded once; else read from the exact digits.
double NearestToMultiple(LabelMultiple multiple, DecimalStep step) {
  const Magnitude digits = MagnitudeOf(multiple) * static_cast<unsigned>(step.mantissa);
  const int k = step.exponent < 0 ? -step.exponent : step.exponent;
  if (digits < (Magnitude(1) << 53) && k <= 22) {
    const double whole = static_cast<double>(digits), power = kExactPowersOfTen[static_cast<std::size_t>(k)];
    const double value = step.exponent < 0 ? whole / power : whole * power;
    return multiple < 0 ? -value : value;
  }
  const std::string exact = MultipleDigits(multiple, step) + 'e' + std::to_string(step.exponent);
  double value = 0;
  std::from_chars(exact.data(), exact.data() + exact.size(), value);
  return multiple < 0 ? -value : value;
}

}  // namespace

int LabelsThatFit(int length, int labelSize) {
  const double size = std::max(labelSize, 1);
  return static_cast<int>(std::max(std::floor(length / (size + size / 10)), 1.0));
}

double DecimalStep::Value() const noexcept {
  if (mantissa == 0) return 0;
  const std::string text = std::to_string(mantissa) + 'e' + std::to_string(exponent);
  double value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error == std::errc::result_out_of_range) return exponent > 0 ? std::numeric_limits<double>::infinity() : 0;
  return value;
}

DecimalStep LabelStepOf(AxisRange range, int length, int labelSize) {
  if (!std::isfinite(range.min) || !std::isfinite(range.max) || !(range.max > range.min)) return {};
  const int fit = LabelsThatFit(length, labelSize);
  const double log10Span = Log10Span(range);
  // The step sought is the first of the 1-2-5 ladder at or above span / fit.
  // Starting a decade below the estimate, it is met within three decades,
  // however log10 rounds; a range of 1 or more never goes below 1.
  int exponent = static_cast<int>(std::floor(log10Span - std::log10(double(fit)))) - 1;
  if (SpanAtLeastOne(range)) exponent = std::max(exponent, 0);
  for (int decade = 0; decade < 4; ++decade, ++exponent) {
    for (const int mantissa : {1, 2, 5}) {
      const DecimalStep step{mantissa, exponent};
      if (SpanFits(range, log10Span, fit, step)) return step;
    }
  }
  return {1, exponent};  // not reached: 10^(estimate + 3) is above span / fit
}

double LabelStep(double range, int length, int labelSize) {
  return LabelStepOf({0, range}, length, labelSize).Value();
}

std::vector<LatticeMark> LatticeMarks(AxisRange range, DecimalStep step, int pixelAtMin, int pixelAtMax, int maxCount) {
  std::vector<LatticeMark> marks;
  if (maxCount <= 0 || !std::isfinite(range.min) || !std::isfinite(range.max)) return marks;
  if (range.max == range.min) {
    const int middle = static_cast<int>(std::lround((static_cast<double>(pixelAtMin) + pixelAtMax) / 2));
    marks.push_back({range.min, middle, 0});
    return marks;
  }
  if (step.mantissa == 0 || !(range.max > range.min)) return marks;
  // The multiples of the step inside the range; the slack of a billionth of
  // the step keeps a multiple that sits on an end, such as 0.1 at the double
  // nearest to 0.1, from being lost to the rounding of either. A step beyond
  // 10^400 has every double within a billionth of it from 0; one below
  // 10^-400 puts some end more than 2^100 steps from 0.
  LabelMultiple first = 0, last = 0;
  if (step.exponent < -400) return marks;
  if (step.exponent <= 400) {
    const auto low = MultipleNear(range.min, step, true), high = MultipleNear(range.max, step, false);
    if (!low || !high) return marks;
    first = *low, last = *high;
  }
  // |multiple| is at most about 2^53 times the labels that fit, as the step
  // is at least span / fit and no end is more than 2^53 spans from 0.
  if (!(first <= last) || !(first > -kMultipleBound && first < kMultipleBound) ||
      !(last > -kMultipleBound && last < kMultipleBound)) {
    return marks;
  }
  const int count = static_cast<int>(std::min<LabelMultiple>(last - first + 1, maxCount));
  const double stepValue = step.Value();
  FixedPositions fixed(range, step, first, std::abs(pixelAtMax - pixelAtMin));
  marks.reserve(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) {
    const LabelMultiple multiple = first + i;
    const double value = std::clamp(NearestToMultiple(multiple, step), range.min, range.max);
    const int pixel = pixelAtMin + LabelOffset(range, step, stepValue, multiple, pixelAtMax - pixelAtMin, fixed);
    marks.push_back({value, pixel, multiple});
  }
  return marks;
}

std::string MultipleDigits(LabelMultiple multiple, DecimalStep step) {
  return DecimalDigits((multiple < 0 ? -multiple : multiple) * step.mantissa);
}

namespace {

// The sign of multiple x unit - value, exactly.
int AgainstValue(LabelMultiple multiple, DecimalStep unit, double value) noexcept {
  const ExactTerm terms[] = {StepTerm(1, multiple, unit), TermOfDouble(value, -1)};
  return SignOfSum(terms);
}

// A mark at multiple x unit where it lies inside range, after those in
// marks, at the pixel where the logarithm puts it.
void AddLogMark(std::vector<LogMark>& marks, AxisRange range, LabelMultiple multiple, DecimalStep unit,
                const AxisMapping& mapping, int pixelAtMin, int pixelAtMax) {
  if (AgainstValue(multiple, unit, range.min) < 0 || AgainstValue(multiple, unit, range.max) > 0) return;
  const double value = std::clamp(NearestToMultiple(multiple, unit), range.min, range.max);
  const int pixel = std::clamp(PixelOf(mapping(value)), std::min(pixelAtMin, pixelAtMax), std::max(pixelAtMin, pixelAtMax));
  // Among the subnormal doubles neighbouring marks may round to one value,
  // or to one pixel: the first of them stands for the others.
  if (!marks.empty() && (value <= marks.back().mark.value || pixel == marks.back().mark.pixel)) return;
  marks.push_back({{value, pixel, multiple}, unit});
}

}  // namespace

std::vector<LogMark> LogLatticeMarks(AxisRange range, int pixelAtMin, int pixelAtMax, int labelSize) {
  std::vector<LogMark> marks;
  if (!(range.min > 0) || !std::isfinite(range.max) || !(range.max >= range.min)) return marks;
  const AxisMapping mapping(range, pixelAtMin, pixelAtMax, AxisScale::logarithmic);
  if (range.min == range.max) {
    for (const LatticeMark& mark : LatticeMarks(range, {}, pixelAtMin, pixelAtMax, 1)) marks.push_back({mark, {}});
    return marks;
  }
  const int length = std::abs(pixelAtMax - pixelAtMin);
  const int fit = LabelsThatFit(length, labelSize);
  const double decades = std::log10(range.max) - std::log10(range.min);
  // The exponents of the powers of ten about the range, a decade to spare
  // for log10's rounding; every mark is checked against the ends exactly.
  const int lowest = static_cast<int>(std::floor(std::log10(range.min))) - 1;
  const int highest = static_cast<int>(std::floor(std::log10(range.max))) + 1;
  if (fit * std::log10(2.0) >= decades) {
    for (int k = lowest; k <= highest; ++k) {
      for (const int m : {1, 2, 5}) AddLogMark(marks, range, m, {1, k}, mapping, pixelAtMin, pixelAtMax);
    }
  } else {
    // Exponent steps on the 1-2-5 ladder (1, 2, 5, 10, 20, ...); the doubles
    // span 632 decades, so it ends by 1000.
    int every = 1;
    for (int rung = 0; double(fit) * every < decades; ++rung) every = rung % 3 == 1 ? every / 2 * 5 : every * 2;
    for (int k = lowest; k <= highest; ++k) {
      if (k % every == 0) AddLogMark(marks, range, 1, {1, k}, mapping, pixelAtMin, pixelAtMax);
    }
  }
  if (marks.size() >= 2) return marks;
  // Too narrow a range for the powers: a linear lattice, the gap between
  // labels narrowest at the top, where the logarithm's pixels per unit are
  // min / max of their mean.
  const int room = static_cast<int>(std::floor(length * (range.min / range.max)));
  const DecimalStep step = LabelStepOf(range, room, labelSize);
  const std::vector<LatticeMark> linear = LatticeMarks(range, step, pixelAtMin, pixelAtMax, LabelsThatFit(room, labelSize) + 1);
  if (linear.size() <= marks.size()) return marks;
  marks.clear();
  for (const LatticeMark& mark : linear) AddLogMark(marks, range, mark.multiple, step, mapping, pixelAtMin, pixelAtMax);
  return marks;
}
