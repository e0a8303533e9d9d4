#include "app/chart_layout.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "exact/exact_sum.h"
#include "app/series_summary.h"
#include "core/number_text.h"

namespace {

// The smallest and largest of values (not empty). This loop is what the
// first paint after loading millions of rows spends its time on, so it runs
// in independent lanes, two doubles to a register where SSE2 is there.
AxisRange MinMax(const double* values, std::size_t n) noexcept {
  double lo = values[0], hi = values[0];
  std::size_t i = 0;
#if defined(__SSE2__)
  if (n >= 8) {
    __m128d lo0 = _mm_set1_pd(lo), lo1 = lo0, lo2 = lo0, lo3 = lo0;
    __m128d hi0 = lo0, hi1 = lo0, hi2 = lo0, hi3 = lo0;
    for (; i + 8 <= n; i += 8) {
      const __m128d a = _mm_loadu_pd(values + i), b = _mm_loadu_pd(values + i + 2);
      const __m128d c = _mm_loadu_pd(values + i + 4), d = _mm_loadu_pd(values + i + 6);
      lo0 = _mm_min_pd(lo0, a), lo1 = _mm_min_pd(lo1, b), lo2 = _mm_min_pd(lo2, c), lo3 = _mm_min_pd(lo3, d);
      hi0 = _mm_max_pd(hi0, a), hi1 = _mm_max_pd(hi1, b), hi2 = _mm_max_pd(hi2, c), hi3 = _mm_max_pd(hi3, d);
    }
    double lanes[2];
    _mm_storeu_pd(lanes, _mm_min_pd(_mm_min_pd(lo0, lo1), _mm_min_pd(lo2, lo3)));
    lo = std::min(lanes[0], lanes[1]);
    _mm_storeu_pd(lanes, _mm_max_pd(_mm_max_pd(hi0, hi1), _mm_max_pd(hi2, hi3)));
    hi = std::max(lanes[0], lanes[1]);
  }
#endif
  for (; i < n; ++i) {
    lo = values[i] < lo ? values[i] : lo;
    hi = values[i] > hi ? values[i] : hi;
  }
  return {lo, hi};
}

}  // namespace

AxisRange YRangeOf(std::span<const double> values) noexcept { return MinMax(values.data(), values.size()); }

PointRanges RangesOf(const TChart& chart) {
  PointRanges ranges;
  bool any = false;
  for (int s = 0; s < chart.SeriesCount(); ++s) {
    const TLineSeries& series = chart.Series(s);
    const auto xs = series.XValues.Values();
    const auto ys = series.YValues.Values();
    if (xs.empty()) continue;
    // The model keeps x ascending, so its ends are its extremes.
    const auto [ylo, yhi] = MinMax(ys.data(), ys.size());
    if (!any) {
      ranges = {{xs.front(), xs.back()}, {ylo, yhi}};
      any = true;
    } else {
      ranges.x.min = std::min(ranges.x.min, xs.front());
      ranges.x.max = std::max(ranges.x.max, xs.back());
      ranges.y.min = std::min(ranges.y.min, ylo);
      ranges.y.max = std::max(ranges.y.max, yhi);
    }
  }
  return ranges;
}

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
  constexpr double kExact[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                               1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
  const int magnitude = k < 0 ? -k : k;
  double fraction = std::frexp(kExact[magnitude % 22], &twos);
  for (int left = magnitude / 22; left > 0; --left) {
    int e = 0;
    fraction = std::frexp(fraction * 1e22, &e);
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

// The pixel, counted from the axis's start, of q x step on an axis from
// range.min to range.max over pixels: the position (q step - min) / span,
// held to [0, 1], times pixels, as the nearest double, halves away from 0.
int LabelOffset(AxisRange range, DecimalStep step, double stepValue, LabelMultiple q, int pixels) {
  if (pixels == 0) return 0;
  const int length = pixels < 0 ? -pixels : pixels;
  const auto signed_ = [pixels](int offset) { return pixels < 0 ? -offset : offset; };
  // In doubles, with a bound on the error.
  const double span = range.max - range.min;
  double w = 0, error = std::numeric_limits<double>::infinity();
  if (std::isfinite(span) && stepValue >= std::numeric_limits<double>::min() && std::isfinite(stepValue) &&
      MagnitudeOf(q) < (Magnitude(1) << 53)) {
    const double qd = static_cast<double>(q);
    const double numerator = qd * stepValue - range.min;
    w = numerator / span * length;
    error = length * (std::fabs(qd * stepValue) + std::fabs(numerator)) * 0x1p-50 / span + std::fabs(w) * 0x1p-49 +
            0x1p-60;
  }
  if (std::isfinite(span) && step.exponent >= 0 && step.exponent <= 15 && MagnitudeOf(q) < (Magnitude(1) << 53) &&
      std::fabs(static_cast<double>(q) * stepValue) < 0x1p53) {
    // Whole steps, as on most charts: where q step - min, the span and
    // their product with the length are exact doubles, one division rounds
    // to the nearest double, ties and all, and only halves remain.
    const auto exactSum = [](double a, double b, double& sum) {
      sum = a + b;
      const double bb = sum - a;
      return (a - (sum - bb)) + (b - bb) == 0;
    };
    double numerator = 0, fullSpan = 0;
    if (exactSum(static_cast<double>(q) * stepValue, -range.min, numerator) &&
        exactSum(range.max, -range.min, fullSpan)) {
      if (numerator <= 0) return 0;
      if (numerator >= fullSpan) return signed_(length);
      // numerator x length is exact when its odd significand and the length
      // fit in 53 bits together.
      int e = 0;
      auto significand = static_cast<std::uint64_t>(std::ldexp(std::frexp(numerator, &e), 53));
      significand >>= std::countr_zero(significand);
      const double product = numerator * length;
      if (std::bit_width(significand) + std::bit_width(static_cast<unsigned>(length)) <= 53 &&
          std::isfinite(product)) {
        return signed_(static_cast<int>(std::lround(product / fullSpan)));
      }
    }
  }
  if (error < 0.125) {
    const double nearest = std::floor(w + 0.5);
    const double guard = error + (length + 1) * 0x1p-52;
    if (w - (nearest - 0.5) > guard && (nearest + 0.5) - w > guard) {
      return signed_(static_cast<int>(std::clamp(nearest, 0.0, double(length))));
    }
  }
  // Exactly. The position is held to [0, 1] first.
  {
    const ExactTerm below[] = {StepTerm(1, q, step), TermOfDouble(range.min, -1)};
    if (SignOfSum(below) <= 0) return 0;
    const ExactTerm above[] = {StepTerm(1, q, step), TermOfDouble(range.max, -1)};
    if (SignOfSum(above) >= 0) return signed_(length);
  }
  // Whether the nearest double to length x position is at least p - 1/2:
  // length x position above the midpoint of p - 1/2 and the double below,
  // or on it with p - 1/2 the even one.
  const auto reaches = [&](int p) {
    if (p <= 0) return true;
    const double h = p - 0.5, before = std::nextafter(h, 0.0);
    const auto twice = 2 * static_cast<std::uint64_t>(length);
    // 2 length (q step - min) - (h + before)(max - min), each product of two
    // doubles a term of its own.
    ExactTerm terms[6] = {StepTerm(1, q, step, twice), TermOfDouble(range.min, -1, twice)};
    int n = 2;
    for (const double d : {h, before}) {
      int e = 0;
      const auto m = static_cast<std::uint64_t>(std::ldexp(std::frexp(d, &e), 53));
      terms[n++] = TermOfDouble(range.max, -1, m, e - 53);
      terms[n++] = TermOfDouble(range.min, 1, m, e - 53);
    }
    const int sign = SignOfSum(terms);
    if (sign != 0) return sign > 0;
    int e = 0;
    return (static_cast<std::uint64_t>(std::ldexp(std::frexp(h, &e), 53)) & 1) == 0;
  };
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
  return signed_(a);
}

// The sign, digits and decimal exponent of an exact decimal as "#,##0.###":
// rounded to three decimals, halves to even; groups of three digits; no
// trailing zeros after the separator; no sign on a value that rounds to 0.
std::string DecimalLabelText(bool negative, std::string digits, int exponent, char separator) {
  if (exponent < -3) {
    // Drop the digits below the third decimal, rounding what is kept.
    const std::size_t drop = static_cast<std::size_t>(-3 - exponent);
    if (drop > digits.size()) digits.insert(0, drop - digits.size(), '0');
    const std::size_t keep = digits.size() - drop;
    const std::string_view dropped = std::string_view(digits).substr(keep);
    const bool above = dropped[0] > '5' || (dropped[0] == '5' && dropped.find_first_not_of('0', 1) != std::string_view::npos);
    const bool half = dropped[0] == '5' && !above;
    digits.resize(keep);
    const bool odd = keep > 0 && (digits.back() - '0') % 2 == 1;
    if (above || (half && odd)) {
      std::size_t i = digits.size();
      while (i > 0 && digits[i - 1] == '9') digits[--i] = '0';
      if (i == 0) {
        digits.insert(0, 1, '1');
      } else {
        ++digits[i - 1];
      }
    }
    exponent = -3;
  }
  if (exponent > 0) digits.append(static_cast<std::size_t>(exponent), '0'), exponent = 0;
  const std::size_t fractionDigits = static_cast<std::size_t>(-exponent);
  if (digits.size() <= fractionDigits) digits.insert(0, fractionDigits + 1 - digits.size(), '0');
  std::string_view whole = std::string_view(digits).substr(0, digits.size() - fractionDigits);
  std::string_view fraction = std::string_view(digits).substr(digits.size() - fractionDigits);
  while (whole.size() > 1 && whole.front() == '0') whole.remove_prefix(1);
  while (!fraction.empty() && fraction.back() == '0') fraction.remove_suffix(1);

  const char group = separator == ',' ? '.' : ',';
  std::string text;
  if (negative && (whole != "0" || !fraction.empty())) text += '-';
  for (std::size_t i = 0; i < whole.size(); ++i) {
    if (i > 0 && (whole.size() - i) % 3 == 0) text += group;
    text += whole[i];
  }
  if (!fraction.empty()) {
    text += separator;
    text += fraction;
  }
  return text;
}

std::string DecimalDigits(LabelMultiple magnitude) {
  std::string digits;
  do {
    digits += static_cast<char>('0' + static_cast<int>(magnitude % 10));
    magnitude /= 10;
  } while (magnitude != 0);
  std::reverse(digits.begin(), digits.end());
  return digits;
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

std::string LabelText(double value, char separator) {
  if (!std::isfinite(value)) return NumberToText(value);
  // Fixed form with three decimals, correctly rounded from the double; the
  // largest double has 309 integer digits.
  char fixed[400];
  const auto end = std::to_chars(fixed, fixed + sizeof fixed, value, std::chars_format::fixed, 3).ptr;
  std::string_view digits(fixed, static_cast<std::size_t>(end - fixed));
  const bool negative = digits.front() == '-';
  if (negative) digits.remove_prefix(1);
  std::string plain;
  plain.reserve(digits.size());
  for (const char c : digits) {
    if (c != '.') plain += c;
  }
  return DecimalLabelText(negative, std::move(plain), -3, separator);
}

std::vector<AxisLabel> AxisLabels(AxisRange range, DecimalStep step, int pixelAtMin, int pixelAtMax,
                                  int maxCount, char separator) {
  std::vector<AxisLabel> labels;
  if (maxCount <= 0 || !std::isfinite(range.min) || !std::isfinite(range.max)) return labels;
  if (range.max == range.min) {
    const int middle = static_cast<int>(std::lround((static_cast<double>(pixelAtMin) + pixelAtMax) / 2));
    labels.push_back({range.min, LabelText(range.min, separator), {}, middle, 0});
    return labels;
  }
  if (step.mantissa == 0 || !(range.max > range.min)) return labels;
  // The multiples of the step inside the range; the slack of a billionth of
  // the step keeps a multiple that sits on an end, such as 0.1 at the double
  // nearest to 0.1, from being lost to the rounding of either. A step beyond
  // 10^400 has every double within a billionth of it from 0; one below
  // 10^-400 puts some end more than 2^100 steps from 0.
  LabelMultiple first = 0, last = 0;
  if (step.exponent < -400) return labels;
  if (step.exponent <= 400) {
    const auto low = MultipleNear(range.min, step, true), high = MultipleNear(range.max, step, false);
    if (!low || !high) return labels;
    first = *low, last = *high;
  }
  // |multiple| is at most about 2^53 times the labels that fit, as the step
  // is at least span / fit and no end is more than 2^53 spans from 0.
  if (!(first <= last) || !(first > -kMultipleBound && first < kMultipleBound) ||
      !(last > -kMultipleBound && last < kMultipleBound)) {
    return labels;
  }
  const int count = static_cast<int>(std::min<LabelMultiple>(last - first + 1, maxCount));
  const double stepValue = step.Value();
  labels.reserve(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) {
    const LabelMultiple multiple = first + i;
    const bool negative = multiple < 0;
    std::string digits = DecimalDigits((negative ? -multiple : multiple) * step.mantissa);
    // The value is the nearest double to the exact multiple.
    std::string exact = digits + 'e' + std::to_string(step.exponent);
    double value = 0;
    std::from_chars(exact.data(), exact.data() + exact.size(), value);
    value = std::clamp(negative ? -value : value, range.min, range.max);
    const int pixel = pixelAtMin + LabelOffset(range, step, stepValue, multiple, pixelAtMax - pixelAtMin);
    labels.push_back({value, DecimalLabelText(negative, std::move(digits), step.exponent, separator), {}, pixel, multiple});
  }
  return labels;
}

AxisMapping::AxisMapping(AxisRange range, int pixelAtMin, int pixelAtMax) noexcept : origin_(pixelAtMin) {
  // The span is taken in halves when it is beyond the doubles, and 2^900
  // times when it is so small that pixels / span would overflow; both scale
  // exactly, and the points, which lie within the range, stay finite.
  const double fullSpan = range.max - range.min;
  if (!std::isfinite(fullSpan)) {
    prescale_ = 0.5;
  } else if (fullSpan < 0x1p-900) {
    prescale_ = 0x1p900;
  }
  min_ = range.min * prescale_;
  const double span = range.max * prescale_ - min_;
  if (span > 0 && std::isfinite(span)) {
    scale_ = (pixelAtMax - pixelAtMin) / span;
  } else {
    origin_ = (pixelAtMin + pixelAtMax) / 2.0;
    min_ = 0;
    prescale_ = 0;
  }
}

int PixelOf(double position) noexcept {
  // Positions lie inside the plot for values inside the range; the clamp only
  // keeps a far-off value from overflowing the conversion. Truncating the
  // biased value rounds halves up without a call into the maths library.
  constexpr double limit = 1 << 30;
  if (!(position > -limit)) return position < 0 ? -(1 << 30) : 0;  // NaN to 0
  if (position > limit) return 1 << 30;
  return static_cast<int>(static_cast<long long>(position + 0.5 + limit) - static_cast<long long>(limit));
}

void ColumnRuns(std::span<const double> xs, std::span<const double> ys, const AxisMapping& mx,
                std::vector<ColumnRun>& out) {
  ColumnRuns(xs, ys, 0, std::min(xs.size(), ys.size()), mx, nullptr, out);
}

namespace {

// The first index in [from, end) whose x is not inColumn, or end; inColumn
// holds for xs[from - 1] and for a prefix of the rest. Starts from the guess
// from + hint and gallops out from it, so that where the columns hold about
// as many points as the one before, a column's end costs two tests.
template <class InColumn>
std::size_t ColumnEnd(std::span<const double> xs, std::size_t from, std::size_t end, std::size_t hint,
                      InColumn inColumn) {
  std::size_t lo = from, hi = end;  // inColumn holds below lo and fails from hi on
  std::size_t probe = std::clamp(from + hint, lo, hi);
  if (probe < hi && inColumn(xs[probe])) {
    lo = probe + 1;
    for (std::size_t step = 1; lo + step - 1 < hi; step *= 2) {
      probe = lo + step - 1;
      if (!inColumn(xs[probe])) {
        hi = probe;
        break;
      }
      lo = probe + 1;
    }
  } else if (probe < hi) {
    hi = probe;
    for (std::size_t step = 1; hi - lo >= step; step *= 2) {
      probe = hi - step;
      if (inColumn(xs[probe])) {
        lo = probe + 1;
        break;
      }
      hi = probe;
    }
  }
  while (lo < hi) {
    const std::size_t mid = lo + (hi - lo) / 2;
    if (inColumn(xs[mid])) lo = mid + 1; else hi = mid;
  }
  return lo;
}

}  // namespace

void ColumnRuns(std::span<const double> xs, std::span<const double> ys, std::size_t begin, std::size_t end,
                const AxisMapping& mx, const SeriesSummary* summary, std::vector<ColumnRun>& out) {
  out.clear();
  // x ascends and the mapping keeps its order, so the points of one pixel
  // column are a run, whose end a search finds; the last column's count of
  // points is the guess for the next one.
  const auto column = [&](double x) { return PixelOf(mx(x)); };
  std::size_t hint = 1;
  while (begin < end) {
    const int c = column(xs[begin]);
    const std::size_t after = ColumnEnd(xs, begin + 1, end, hint - 1, [&](double x) { return column(x) <= c; });
    const auto [low, high] = summary != nullptr ? summary->YRange(ys, begin, after) : MinMax(ys.data() + begin, after - begin);
    out.push_back({c, ys[begin], low, high, ys[after - 1]});
    hint = after - begin;
    begin = after;
  }
}

void RunsToPixels(std::span<const ColumnRun> runs, const AxisMapping& my, std::vector<PixelPoint>& out) {
  out.clear();
  const auto emit = [&out](PixelPoint p) {
    if (out.empty() || !(out.back() == p)) out.push_back(p);
  };
  // Within a run every segment is vertical: whatever their order, they cover
  // the pixels from the lowest to the highest point, and the run's first and
  // last point join it to its neighbours.
  for (const ColumnRun& run : runs) {
    emit({run.column, PixelOf(my(run.first))});
    emit({run.column, PixelOf(my(run.low))});
    emit({run.column, PixelOf(my(run.high))});
    emit({run.column, PixelOf(my(run.last))});
  }
  // A series whose points all map to one pixel still draws that pixel.
  if (out.size() == 1) out.push_back(out.front());
}

void ReduceToColumns(std::span<const double> xs, std::span<const double> ys, const AxisMapping& mx,
                     const AxisMapping& my, std::vector<PixelPoint>& out) {
  out.clear();
  if (std::min(xs.size(), ys.size()) < 2) return;
  std::vector<ColumnRun> runs;
  ColumnRuns(xs, ys, mx, runs);
  RunsToPixels(runs, my, out);
}

double Lerp(double a, double b, double t) noexcept {
  const double span = b - a;
  if (std::isfinite(span)) return a + t * span;
  return (a / 2 + t * (b / 2 - a / 2)) * 2;
}

namespace {

// Where the line from (ax, ay) to (bx, by) reaches x = at, ax < at <= bx or
// ax <= at < bx: its y there.
double YAt(double ax, double ay, double bx, double by, double at) noexcept {
  return Lerp(ay, by, (at / 2 - ax / 2) / (bx / 2 - ax / 2));
}

}  // namespace

void ClipToView(std::span<const double> xs, std::span<const double> ys, const SeriesSummary* summary,
                const ChartView& view, const PixelRect& plot, std::vector<PixelPoint>& points,
                std::vector<std::size_t>& breaks) {
  points.clear();
  breaks.clear();
  const std::size_t n = std::min(xs.size(), ys.size());
  if (n < 2) return;
  const AxisMapping mx(view.x, plot.left, plot.right), my(view.y, plot.bottom, plot.top);
  if (summary != nullptr && summary->Count() != n) summary = nullptr;

  // The points inside the view's x range, [i0, i1).
  std::size_t i0, i1;
  if (summary != nullptr) {
    i0 = summary->PartitionPoint(xs, 0, [&](double x) { return x < view.x.min; });
    i1 = summary->PartitionPoint(xs, i0, [&](double x) { return x <= view.x.max; });
  } else {
    i0 = static_cast<std::size_t>(std::lower_bound(xs.begin(), xs.begin() + static_cast<std::ptrdiff_t>(n), view.x.min) - xs.begin());
    i1 = static_cast<std::size_t>(std::upper_bound(xs.begin() + static_cast<std::ptrdiff_t>(i0),
                                                   xs.begin() + static_cast<std::ptrdiff_t>(n), view.x.max) - xs.begin());
  }

  // The line in pixels across and values up: across, every point lies in the
  // plot, since the segments to the points beyond the x range are first cut
  // at its ends, in values; up, values keep every y finite until the cut at
  // the y range has brought them into the plot too.
  struct Vertex {
    double px, y;
  };
  std::vector<Vertex> line;
  const auto cutAcross = [&](std::size_t a, std::size_t b) {  // a outside or b outside the x range
    if (xs[a] < view.x.min) line.push_back({double(plot.left), YAt(xs[a], ys[a], xs[b], ys[b], view.x.min)});
    if (xs[b] > view.x.max) line.push_back({double(plot.right), YAt(xs[a], ys[a], xs[b], ys[b], view.x.max)});
  };
  if (i0 > 0 && i0 < n) cutAcross(i0 - 1, i1 > i0 ? i0 : i1);
  if (i1 > i0) {
    std::vector<ColumnRun> runs;
    ColumnRuns(xs, ys, i0, i1, mx, summary, runs);
    for (const ColumnRun& run : runs) {
      for (const double y : {run.first, run.low, run.high, run.last}) line.push_back({double(run.column), y});
    }
    if (i1 < n) cutAcross(i1 - 1, i1);
  }

  // Cut at the y range; a part that leaves it and comes back is a new piece.
  bool open = false;
  const auto emit = [&](double px, double y) {
    const PixelPoint p{PixelOf(px), PixelOf(my(std::clamp(y, view.y.min, view.y.max)))};
    if (!open) {
      if (!points.empty()) breaks.push_back(points.size());
      points.push_back(p);
      open = true;
    } else if (!(points.back() == p)) {
      points.push_back(p);
    }
  };
  const auto inside = [&](double y) { return y >= view.y.min && y <= view.y.max; };
  if (line.size() == 1 && inside(line[0].y)) emit(line[0].px, line[0].y);
  for (std::size_t k = 1; k < line.size(); ++k) {
    const Vertex a = line[k - 1], b = line[k];
    double enter = 0, leave = 1;
    if (a.y == b.y) {
      if (!inside(a.y)) enter = 2;
    } else {
      const double half = b.y / 2 - a.y / 2;
      const double t0 = (view.y.min / 2 - a.y / 2) / half, t1 = (view.y.max / 2 - a.y / 2) / half;
      enter = std::max(0.0, std::min(t0, t1));
      leave = std::min(1.0, std::max(t0, t1));
    }
    if (enter > leave) {
      open = false;
      continue;
    }
    if (enter > 0) open = false;
    const auto at = [&](double t) { return Vertex{a.px + t * (b.px - a.px), t == 0 ? a.y : t == 1 ? b.y : Lerp(a.y, b.y, t)}; };
    const Vertex from = at(enter), to = at(leave);
    emit(from.px, from.y);
    emit(to.px, to.y);
    if (leave < 1) open = false;
  }
  // A piece of one pixel still draws that pixel.
  std::vector<PixelPoint> drawn;
  drawn.reserve(points.size() + breaks.size() + 1);
  std::vector<std::size_t> starts;
  for (std::size_t piece = 0; piece <= breaks.size(); ++piece) {
    const std::size_t begin = piece == 0 ? 0 : breaks[piece - 1];
    const std::size_t end = piece < breaks.size() ? breaks[piece] : points.size();
    if (begin == end) continue;
    if (!drawn.empty()) starts.push_back(drawn.size());
    drawn.insert(drawn.end(), points.begin() + static_cast<std::ptrdiff_t>(begin), points.begin() + static_cast<std::ptrdiff_t>(end));
    if (end - begin == 1) drawn.push_back(points[begin]);
  }
  points = std::move(drawn);
  breaks = std::move(starts);
}

std::string SeriesLegendText(const TChart& chart, int index) {
  const TLineSeries& series = chart.Series(index);
  if (!series.Name.empty()) return series.Name;
  char digits[16];
  const auto end = std::to_chars(digits, digits + sizeof digits, index).ptr;
  return "Series " + std::string(digits, end);
}

std::vector<LegendRow> LegendRows(const TChart& chart, int maxRows, char separator) {
  std::vector<LegendRow> rows;
  if (maxRows <= 0) return rows;
  if (chart.SeriesCount() == 1) {
    const TLineSeries& series = chart.Series(0);
    const int count = std::min(series.Count(), maxRows);
    rows.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
      rows.push_back({LabelText(series.YValues[static_cast<std::size_t>(i)], separator) + ' ',
                      series.SeriesColor, {}, {}});
    }
    return rows;
  }
  for (int s = 0; s < chart.SeriesCount() && static_cast<int>(rows.size()) < maxRows; ++s) {
    const TLineSeries& series = chart.Series(s);
    if (!series.ShowInLegend) continue;
    rows.push_back({SeriesLegendText(chart, s), series.SeriesColor, {}, {}});
  }
  return rows;
}

namespace {

// Gaps, in pixels, between the panel's edge, the title, the labels and the
// legend; the picture's proportions beyond the rules are ours to choose.
constexpr int kMargin = 6;
constexpr int kLegendPadding = 3;
constexpr int kLegendGap = 4;
constexpr int kSymbolWidth = 14;

// About the y range of chart from a few hundred points of each series, its
// ends included: only a guess, which the columns of the points confirm.
AxisRange SampledYRange(const TChart& chart) {
  AxisRange y;
  bool any = false;
  for (int s = 0; s < chart.SeriesCount(); ++s) {
    const auto ys = chart.Series(s).YValues.Values();
    if (ys.empty()) continue;
    const std::size_t stride = std::max<std::size_t>(1, ys.size() / 256);
    if (!any) y = {ys[0], ys[0]};
    any = true;
    for (std::size_t i = 0; i < ys.size(); i += stride) y = {std::min(y.min, ys[i]), std::max(y.max, ys[i])};
    y = {std::min(y.min, ys.back()), std::max(y.max, ys.back())};
  }
  return y;
}

}  // namespace

ChartLayout LayoutChart(const TChart& chart, int width, int height, const TextMetrics& metrics,
                        char separator, const std::optional<ChartView>& view, const ChartSummary* summary) {
  if (summary != nullptr && !summary->Matches(chart)) summary = nullptr;
  const auto seriesSummary = [summary](int s) {
    return summary != nullptr ? &summary->series[static_cast<std::size_t>(s)] : nullptr;
  };
  ChartLayout layout;
  layout.width = width;
  layout.height = height;
  const int h = metrics.height;
  // Each text measured once: the labels are measured for the plot's edges
  // and again for their boxes, and measuring text is most of what a small
  // chart's layout costs.
  std::vector<std::pair<std::string, int>> measured;
  const auto widthOf = [&](const std::string& text) {
    for (const auto& [known, w] : measured) {
      if (known == text) return w;
    }
    measured.emplace_back(text, metrics.width(text));
    return measured.back().second;
  };

  int top = kMargin;
  layout.title = chart.Title;
  if (!layout.title.empty()) {
    const int w = widthOf(layout.title);
    layout.titleBox = {(width - w) / 2, kMargin, (width - w) / 2 + w - 1, kMargin + h - 1};
    top = layout.titleBox.bottom + 1 + kMargin;
  }

  // The legend: rows from a tenth of the height down to the bottom margin.
  const int legendTop = height / 10;
  const int rowHeight = h + 2;
  const int fitRows = std::max(0, (height - kMargin - ChartLayout::kShadow - legendTop - 2 * kLegendPadding) /
                                      std::max(rowHeight, 1));
  // A box too narrow for a row's symbol and a pixel of its text holds no row.
  constexpr int kNarrowestBox = 2 * kLegendPadding + kSymbolWidth + kLegendGap + 1;
  if (width / 2 >= kNarrowestBox) layout.legendRows = LegendRows(chart, fitRows, separator);
  int right = width - 1 - kMargin;
  if (!layout.legendRows.empty()) {
    int textWidth = 0;
    for (const LegendRow& row : layout.legendRows) textWidth = std::max(textWidth, widthOf(row.text));
    // A row far wider than the chart is cut short rather than crowding out
    // the plot: the box takes at most half the width.
    const int boxWidth = std::clamp(2 * kLegendPadding + kSymbolWidth + kLegendGap + textWidth, kNarrowestBox, width / 2);
    const int boxRight = width - 1 - kMargin - ChartLayout::kShadow;
    layout.legend = true;
    layout.legendBox = {boxRight - boxWidth + 1, legendTop, boxRight,
                        legendTop + 2 * kLegendPadding + static_cast<int>(layout.legendRows.size()) * rowHeight - 1};
    int rowTop = legendTop + kLegendPadding;
    const int symbolLeft = layout.legendBox.left + kLegendPadding;
    const int textLeft = symbolLeft + kSymbolWidth + kLegendGap;
    for (LegendRow& row : layout.legendRows) {
      const int middle = rowTop + rowHeight / 2;
      row.symbol = {symbolLeft, middle, symbolLeft + kSymbolWidth - 1, middle};
      row.textBox = {textLeft, rowTop, boxRight - kLegendPadding, rowTop + rowHeight - 1};
      rowTop += rowHeight;
    }
    right = layout.legendBox.left - 1 - kMargin;
  }

  layout.labelledAxes = chart.SeriesCount() > 0;
  if (!layout.labelledAxes) {
    layout.plot = {kMargin, top, right, height - 1 - kMargin};
    return layout;
  }

  // Bottom axis: the labels are as wide as the wider text of the range's
  // ends; half of the last one may stand out to the right of the plot. The
  // model keeps x ascending, so the x range is the series' ends.
  AxisRange x;
  bool anyPoint = false;
  for (int s = 0; s < chart.SeriesCount(); ++s) {
    const auto xs = chart.Series(s).XValues.Values();
    if (xs.empty()) continue;
    x = anyPoint ? AxisRange{std::min(x.min, xs.front()), std::max(x.max, xs.back())}
                 : AxisRange{xs.front(), xs.back()};
    anyPoint = true;
  }
  if (view) x = view->x;
  layout.x.range = x;
  const int endWidth = std::max(widthOf(LabelText(x.min, separator)), widthOf(LabelText(x.max, separator)));
  right -= endWidth / 2;

  // Left axis: its labels are one line high; their widest text sets the left
  // edge of the plot, and with it the columns of the points. So that a long
  // series is read once, not once for the y range and again for the columns,
  // the edge is first taken from a sample of the y values (or their exact
  // range, where a summary holds it), the columns read with it give the
  // exact y range, and only an edge that this range moves costs a second
  // reading. A view gives the y range outright.
  const int bottom = height - 1 - kMargin - h - ChartLayout::kTick;
  const auto leftEdgeFor = [&](AxisRange y) {
    layout.y.range = y;
    layout.y.decimalStep = LabelStepOf(y, bottom - top, h);
    layout.y.step = layout.y.decimalStep.Value();
    layout.y.labels = AxisLabels(y, layout.y.decimalStep, bottom, top, LabelsThatFit(bottom - top, h) + 1, separator);
    int labelWidth = 0;
    for (const AxisLabel& label : layout.y.labels) labelWidth = std::max(labelWidth, widthOf(label.text));
    return kMargin + labelWidth + ChartLayout::kTick + 1;
  };
  int left = leftEdgeFor(view ? view->y : summary != nullptr ? summary->ranges.y : SampledYRange(chart));
  if (right <= left || bottom <= top) {
    if (!view) left = leftEdgeFor(summary != nullptr ? summary->ranges.y : RangesOf(chart).y);
    layout.plot = {left, top, right, bottom};
    return layout;
  }
  // The runs of every series, one after the other.
  std::vector<ColumnRun> runs, seriesRuns;
  std::vector<std::size_t> runStarts;
  const auto readColumns = [&](int leftEdge) {
    const AxisMapping columns(x, leftEdge, right);
    runs.clear();
    runStarts.assign(1, 0);
    for (int s = 0; s < chart.SeriesCount(); ++s) {
      const TLineSeries& series = chart.Series(s);
      const auto xs = series.XValues.Values(), ys = series.YValues.Values();
      ColumnRuns(xs, ys, 0, std::min(xs.size(), ys.size()), columns, seriesSummary(s), seriesRuns);
      runs.insert(runs.end(), seriesRuns.begin(), seriesRuns.end());
      runStarts.push_back(runs.size());
    }
  };
  AxisRange y = layout.y.range;
  if (!view) {
    readColumns(left);
    y = {};
    if (!runs.empty()) {
      y = {runs[0].low, runs[0].high};
      for (const ColumnRun& run : runs) y = {std::min(y.min, run.low), std::max(y.max, run.high)};
    }
    // The same range as the first pass, to the bit, gives the same labels.
    const bool known = std::bit_cast<std::uint64_t>(y.min) == std::bit_cast<std::uint64_t>(layout.y.range.min) &&
                       std::bit_cast<std::uint64_t>(y.max) == std::bit_cast<std::uint64_t>(layout.y.range.max);
    if (const int exactLeft = known ? left : leftEdgeFor(y); exactLeft != left) {
      left = exactLeft;
      if (right > left) readColumns(left);
    }
  }
  layout.plot = {left, top, right, bottom};
  if (right <= left) return layout;
  const AxisMapping mx(x, left, right), my(y, bottom, top);

  layout.x.decimalStep = LabelStepOf(x, right - left, endWidth);
  layout.x.step = layout.x.decimalStep.Value();
  layout.x.labels =
      AxisLabels(x, layout.x.decimalStep, left, right, LabelsThatFit(right - left, endWidth) + 1, separator);

  for (AxisLabel& label : layout.y.labels) {
    const int w = widthOf(label.text);
    const int textRight = left - ChartLayout::kTick - 2;
    label.box = {textRight - w + 1, label.pixel - h / 2, textRight, label.pixel - h / 2 + h - 1};
  }
  for (AxisLabel& label : layout.x.labels) {
    const int w = widthOf(label.text);
    const int textTop = bottom + ChartLayout::kTick + 1;
    label.box = {label.pixel - w / 2, textTop, label.pixel - w / 2 + w - 1, textTop + h - 1};
  }

  for (int s = 0; s < chart.SeriesCount(); ++s) {
    const TLineSeries& series = chart.Series(s);
    if (series.Count() < 2) continue;  // one point or none draws nothing
    SeriesLine line{series.SeriesColor, {}, {}};
    if (view) {
      ClipToView(series.XValues.Values(), series.YValues.Values(), seriesSummary(s), *view, layout.plot, line.points,
                 line.breaks);
      if (line.points.empty()) continue;
    } else {
      const std::span<const ColumnRun> own(runs.data() + runStarts[static_cast<std::size_t>(s)],
                                           runStarts[static_cast<std::size_t>(s) + 1] - runStarts[static_cast<std::size_t>(s)]);
      RunsToPixels(own, my, line.points);
    }
    layout.lines.push_back(std::move(line));
  }
  return layout;
}
