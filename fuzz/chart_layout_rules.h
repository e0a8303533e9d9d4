// The display rules a chart's layout must keep, checked from the chart the
// plain way: by the fuzz target on every chart it builds, and by the tests on
// the charts they lay out. BrokenLayoutRule names the first rule broken.
#pragma once

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "chart/layout.h"
#include "core/number_text.h"
#include "core/series.h"
#include "fuzz/big_number.h"

namespace layout_rules {

inline bool Inside(const PixelRect& inner, const PixelRect& outer) {
  return inner.left >= outer.left && inner.right <= outer.right && inner.top >= outer.top &&
         inner.bottom <= outer.bottom;
}

// The step below step on the 1-2-5 ladder, which must be too small.
inline DecimalStep Smaller(DecimalStep step) {
  if (step.mantissa == 5) return {2, step.exponent};
  if (step.mantissa == 2) return {1, step.exponent};
  return {5, step.exponent - 1};
}

// Exact sums of terms sign x c x 2^twos x 5^fives: the lattice's questions
// answered in whole numbers, with no help from the layout's own arithmetic.
struct Term {
  int sign = 0;
  BigNumber c{0};
  long long twos = 0, fives = 0;
};

inline int SignOfTerms(std::vector<Term> terms) {
  long long twos = 0, fives = 0;
  bool any = false;
  for (const Term& t : terms) {
    if (t.sign == 0) continue;
    twos = any ? std::min(twos, t.twos) : t.twos;
    fives = any ? std::min(fives, t.fives) : t.fives;
    any = true;
  }
  BigNumber above, below;
  for (Term& t : terms) {
    if (t.sign == 0) continue;
    t.c.MultiplyByPowerOfFive(t.fives - fives);
    t.c.ShiftLeft(t.twos - twos);
    (t.sign > 0 ? above : below).Add(t.c);
  }
  return Compare(above, below);
}

// sign x value.
inline Term DoubleTerm(double value, int sign = 1) {
  if (value == 0) return Term{};
  int e = 0;
  const double f = std::frexp(std::fabs(value), &e);
  return {value < 0 ? -sign : sign, BigNumber(static_cast<std::uint64_t>(std::ldexp(f, 53))), e - 53, 0};
}

// sign x q x step.
inline Term MultipleTerm(LabelMultiple q, DecimalStep step, int sign = 1) {
  const UInt128 m = q.Magnitude();
  BigNumber c(m.High());
  c.ShiftLeft(64);
  c.Add(BigNumber(m.Low()));
  c.MultiplyAdd(static_cast<std::uint32_t>(step.mantissa), 0);
  return {q == 0 ? 0 : q < 0 ? -sign : sign, c, step.exponent, step.exponent};
}

// sign x step / 10^digits.
inline Term StepPart(DecimalStep step, int digits, int sign = 1) {
  return {sign, BigNumber(static_cast<std::uint64_t>(step.mantissa)), step.exponent - digits, step.exponent - digits};
}

// range.max - range.min against n x step.
inline int SpanAgainst(AxisRange range, int n, DecimalStep step) {
  return SignOfTerms({DoubleTerm(range.max), DoubleTerm(range.min, -1), MultipleTerm(n, step, -1)});
}

// The sign of (q + slack / 10^6) step - end, slack -1, 0 or 1: a millionth
// of the step is the checks' tolerance.
inline int Against(LabelMultiple q, int slack, DecimalStep step, double end) {
  return SignOfTerms({MultipleTerm(q, step), StepPart(step, 6, slack), DoubleTerm(end, -1)});
}

// |x| as a number of 32-bit limbs.
inline BigNumber NumberOf(UInt128 x) {
  BigNumber n(x.High());
  n.ShiftLeft(64);
  n.Add(BigNumber(x.Low()));
  return n;
}

// a x x, x below 2^128, a limb of x at a time.
inline BigNumber Times(const BigNumber& a, UInt128 x) {
  BigNumber product;
  for (int limb = 0; limb < 4; ++limb) {
    const auto digit = static_cast<std::uint32_t>((x >> (32 * limb)).Low());
    if (digit == 0) continue;
    BigNumber part = a;
    part.MultiplyAdd(digit, 0);
    part.ShiftLeft(32 * limb);
    product.Add(part);
  }
  return product;
}

// The label's decimal q x step against binary numbers, for the checks of
// one axis: 5^|exponent| made once.
class StepMultiples {
 public:
  explicit StepMultiples(DecimalStep step) : step_(step), fives_(1) {
    fives_.MultiplyByPowerOfFive(step.exponent < 0 ? -step.exponent : step.exponent);
  }

  // The sign of 2 q step - (a + b), a and b doubles neighbouring each other
  // (or 0), so at most one binade apart.
  int TwiceAgainstSum(LabelMultiple q, double a, double b) const {
    // a + b = sum x 2^e exactly, each a 53-bit integer times a power of two
    // at most 2^1 above 2^e.
    int ea = 0, eb = 0;
    std::frexp(a, &ea);
    std::frexp(b, &eb);
    const int e = std::min(a == 0 ? eb : ea, b == 0 ? ea : eb) - 53;
    Int128 sum = 0;
    for (const double d : {a, b}) {
      if (d == 0) continue;
      int de = 0;
      const Int128 m(static_cast<std::uint64_t>(std::ldexp(std::frexp(std::fabs(d), &de), 53)));
      sum += d < 0 ? -(m << (de - 53 - e)) : m << (de - 53 - e);
    }
    const int sumSign = sum == 0 ? 0 : sum < 0 ? -1 : 1;
    const int multipleSign = q == 0 ? 0 : q < 0 ? -1 : 1;
    if (multipleSign != sumSign || multipleSign == 0) return multipleSign > sumSign ? 1 : multipleSign < sumSign ? -1 : 0;
    // Of one sign: 2 |q| M x 10^k against |sum| x 2^e, the power of five on
    // the side that needs it, the twos shifted onto the other.
    const UInt128 twice = q.Magnitude() * UInt128(2 * static_cast<unsigned>(step_.mantissa));
    const int k = step_.exponent;
    BigNumber left = k >= 0 ? Times(fives_, twice) : NumberOf(twice);
    BigNumber right = k >= 0 ? NumberOf(sum.Magnitude()) : Times(fives_, sum.Magnitude());
    if (k >= e) {
      left.ShiftLeft(k - e);
    } else {
      right.ShiftLeft(e - k);
    }
    return multipleSign * Compare(left, right);
  }

  // value is the double nearest to q x step: no nearer one on either side.
  bool NearestTo(double value, LabelMultiple q) const {
    for (const double toward : {-INFINITY, INFINITY}) {
      const double next = std::nextafter(value, toward);
      if (!std::isfinite(next)) continue;
      // 2 q step - value - next has the sign that puts q step on value's side.
      const int side = TwiceAgainstSum(q, value, next);
      if (toward > 0 ? side > 0 : side < 0) return false;
    }
    return true;
  }

 private:
  DecimalStep step_;
  BigNumber fives_;
};

// The sign of 2 length (q step - min) - (2 p - 1)(max - min): whether q x
// step lies at or beyond p - 1/2 pixels from min on an axis of length pixels.
inline int AgainstPixelEdge(LabelMultiple q, DecimalStep step, AxisRange range, int length, int p) {
  const int edge = 2 * p - 1;
  Term terms[] = {MultipleTerm(q, step), DoubleTerm(range.min, -1), DoubleTerm(range.max, edge < 0 ? 1 : -1),
                  DoubleTerm(range.min, edge < 0 ? -1 : 1)};
  for (int i = 0; i < 4; ++i) {
    terms[i].c.MultiplyAdd(static_cast<std::uint32_t>(i < 2 ? 2 * length : std::abs(edge)), 0);
  }
  return SignOfTerms({terms[0], terms[1], terms[2], terms[3]});
}

// The pixel of q x step on an axis from range.min at atMin to range.max at
// atMax: where the multiple itself lies, held to the axis, to within its
// rounding. Not where the double nearest to it lies, which on a range of a
// few units in the last place can be many pixels away. value, the nearest
// double, only starts the search.
inline int TickOf(LabelMultiple q, DecimalStep step, double value, AxisRange range, int atMin, int atMax) {
  if (range.min == range.max || step.mantissa == 0) return (atMin + atMax) / 2;
  const int length = std::abs(atMax - atMin), direction = atMax < atMin ? -1 : 1;
  const auto at = [&](int offset) { return atMin + direction * offset; };
  if (Against(q, 0, step, range.min) <= 0) return atMin;
  if (Against(q, 0, step, range.max) >= 0) return atMax;
  // The last offset p with p - 1/2 reached; offset 0 always is.
  const auto reaches = [&](int p) { return AgainstPixelEdge(q, step, range, length, p) >= 0; };
  // In halves, so that a range wider than the largest double still gives a
  // guess, not infinity over infinity.
  const double guess = std::round((value / 2 - range.min / 2) / (range.max / 2 - range.min / 2) * length);
  if (guess >= 0 && guess <= length) {
    const int p = static_cast<int>(guess);
    if (reaches(p) && (p == length || !reaches(p + 1))) return at(p);
  }
  int low = 0, high = length;
  while (low < high) {
    const int middle = low + (high - low + 1) / 2;
    if (reaches(middle)) {
      low = middle;
    } else {
      high = middle - 1;
    }
  }
  return at(low);
}

// Whether the label of multiple q of an axis (of value, on an axis of one
// value) would stand outside the chart: the one reason to leave it out.
using StandsOutside = std::function<bool(LabelMultiple q, double value)>;

// The value nearest to q x step, read from its exact digits.
inline double MultipleValue(LabelMultiple q, DecimalStep step) {
  const std::string exact = MultipleDigits(q, step) + 'e' + std::to_string(step.exponent);
  double value = 0;
  std::from_chars(exact.data(), exact.data() + exact.size(), value);
  return q < 0 ? -value : value;
}

// One axis: the step is the smallest of the ladder whose labels fit; the
// labels are the multiples of it inside the range, in order, each on the
// axis between pixelAtMin and pixelAtMax, and inside the chart: a multiple
// whose label would stand outside it may be left out.
// The labels are written in "#,##0.###", or all of them in the number text.
inline std::string AxisBreaks(const char* name, const AxisLayout& axis, AxisRange range, int length,
                              int labelSize, int pixelAtMin, int pixelAtMax, char separator,
                              const ChartLayout& layout, const StandsOutside& outside) {
  const std::string at = std::string(name) + " axis: ";
  for (const AxisLabel& label : axis.labels) {
    if (!Inside(label.box, {0, 0, layout.width - 1, layout.height - 1})) return at + "a label's box outside the chart";
  }
  if (axis.range.min != range.min || axis.range.max != range.max) return at + "range is not that of the points";
  const auto text = [&](double value) {
    return axis.numberText ? NumberLabelText(value, separator) : LabelText(value, separator);
  };
  if (axis.numberText) {
    // Read back, a label in the number text gives its multiple's value to
    // 14 digits (the value being the nearest double, far off only below the
    // normal doubles): that of the multiple, not the label's value, which
    // is the range's end where the multiple lies just beyond it.
    for (const AxisLabel& label : axis.labels) {
      const double value =
          axis.decimalStep.mantissa == 0 ? label.value : MultipleValue(label.multiple, axis.decimalStep);
      std::string plain = label.text;
      std::replace(plain.begin(), plain.end(), separator, '.');
      double read = 0;
      const auto [end, error] = std::from_chars(plain.data(), plain.data() + plain.size(), read);
      if (label.text.size() > kMaxNumberText || (error != std::errc() && error != std::errc::result_out_of_range) || end != plain.data() + plain.size() ||
          label.text.find_first_of(separator == ',' ? "." : ",") != std::string::npos) {
        return at + "label not in the number text";
      }
      // (Read back, the text of a value near the largest double can round
      // beyond the doubles, and that of a subnormal one below them.)
      if (error == std::errc() && std::fabs(value) >= 0x1p-960 &&
          !(std::fabs(read - value) <= 1e-14 * std::fabs(value))) {
        return at + "label in the number text is not its value";
      }
    }
  }
  const int lowPixel = std::min(pixelAtMin, pixelAtMax), highPixel = std::max(pixelAtMin, pixelAtMax);
  for (const AxisLabel& label : axis.labels) {
    if (label.pixel < lowPixel || label.pixel > highPixel) return at + "label pixel off the axis";
    if (!(label.value >= range.min && label.value <= range.max)) return at + "label outside the range";
  }
  if (range.min == range.max) {
    if (axis.labels.empty() && outside(0, range.min)) return {};
    if (axis.labels.size() != 1 || axis.labels[0].value != range.min) return at + "one value, not one label at it";
    if (axis.labels[0].text != text(range.min)) return at + "label text";
    return {};
  }
  const int fit = LabelsThatFit(length, labelSize);
  const DecimalStep step = axis.decimalStep;
  if (step.mantissa != 1 && step.mantissa != 2 && step.mantissa != 5) return at + "no 1-2-5 step";
  if (step.exponent < -400 || step.exponent > 400) return at + "a step beyond any range of doubles";
  if (axis.step != step.Value()) return at + "step and its decimal form differ";
  if (SpanAgainst(range, fit, step) > 0) return at + "step too small for the labels that fit";
  const bool smallestAllowed = SpanAgainst(range, 1, {1, 0}) >= 0 && step.mantissa == 1 && step.exponent == 0;
  if (!smallestAllowed && SpanAgainst(range, fit, Smaller(step)) <= 0) return at + "a smaller step fits";
  if (axis.labels.size() > static_cast<std::size_t>(fit) + 1) return at + "more labels than fit";
  if (axis.labels.empty()) {
    // Only a range that holds no multiple of its step, or one of them whose
    // label would stand outside the chart, has no label: the last multiple
    // well below max, found by halving, is not well above min, or one of
    // those from it down is left out.
    LabelMultiple low = -(LabelMultiple(1) << 110), high = LabelMultiple(1) << 110;
    // Where the quotient in doubles brackets that multiple, as the exact
    // comparisons confirm, the halving starts from there: each step of it
    // weighs numbers of hundreds of digits.
    if (const double estimate = std::floor(range.max / axis.step); std::fabs(estimate) < 0x1p100) {
      const LabelMultiple below = LabelMultiple(estimate) - 2, above = LabelMultiple(estimate) + 2;
      if (Against(below, 1, step, range.max) <= 0 && Against(above, 1, step, range.max) > 0) {
        low = below;
        high = above;
      }
    }
    while (high - low > 1) {
      const LabelMultiple middle = low + (high - low) / 2;
      (Against(middle, 1, step, range.max) <= 0 ? low : high) = middle;
    }
    for (LabelMultiple q = low; q > low - fit - 1 && Against(q, -1, step, range.min) >= 0; q -= 1) {
      if (outside(q, MultipleValue(q, step))) return {};
    }
    if (Against(low, -1, step, range.min) >= 0) return at + "no label";
    return {};
  }
  // The multiples lie in the range: (q + slack) step grows with q, so the
  // first and the last, the labels being consecutive multiples, stand for
  // them all.
  if (Against(axis.labels.front().multiple, 1, step, range.min) < 0 ||
      Against(axis.labels.back().multiple, -1, step, range.max) > 0) {
    return at + "multiple outside the range";
  }
  const StepMultiples multiples(step);
  for (std::size_t i = 0; i < axis.labels.size(); ++i) {
    const AxisLabel& label = axis.labels[i];
    if (i > 0) {
      const AxisLabel& before = axis.labels[i - 1];
      if (label.multiple != before.multiple + 1) return at + "labels not at consecutive multiples";
      if (label.value < before.value) return at + "labels out of order";
      if (pixelAtMin <= pixelAtMax ? label.pixel < before.pixel : label.pixel > before.pixel) {
        return at + "label pixels out of order";
      }
    }
    // The value is the double nearest to the multiple, or the end it lies
    // just beyond.
    if (label.value != range.min && label.value != range.max && !multiples.NearestTo(label.value, label.multiple)) {
      return at + "label value is not its multiple";
    }
    // Whole multiples that are exact doubles read as their multiple's text,
    // also where the value is the end the multiple lies just beyond.
    if (!axis.numberText && step.exponent >= 0 && step.exponent <= 15 && label.multiple > -(LabelMultiple(1) << 60) &&
        label.multiple < (LabelMultiple(1) << 60)) {
      LabelMultiple whole = label.multiple * step.mantissa;
      for (int k = 0; k < step.exponent; ++k) whole *= 10;
      if (whole > -(LabelMultiple(1) << 53) && whole < (LabelMultiple(1) << 53) &&
          label.text != LabelText(static_cast<double>(whole), separator)) {
        return at + "label text is not its multiple's";
      }
    }
  }
  // No multiple inside the range is left out but one whose label would
  // stand outside the chart.
  const LabelMultiple before = axis.labels.front().multiple - 1, after = axis.labels.back().multiple + 1;
  if ((Against(before, -1, step, range.min) > 0 && !outside(before, MultipleValue(before, step))) ||
      (Against(after, 1, step, range.max) < 0 && !outside(after, MultipleValue(after, step)))) {
    return at + "a multiple inside the range has no label";
  }
  return {};
}

// The reduced line of one series: in every pixel column of its points the
// first, lowest, highest and last of them, in that order, a point repeated
// at once dropped; a line of one pixel drawn as two.
inline std::vector<PixelPoint> PlainReducedLine(const TLineSeries& series, const AxisMapping& mx, const AxisMapping& my) {
  std::vector<PixelPoint> out;
  const auto keep = [&out](PixelPoint p) {
    if (out.empty() || !(out.back() == p)) out.push_back(p);
  };
  const auto xs = series.XValues.Values();
  const auto ys = series.YValues.Values();
  // Each point's column is worked out once: the one that ends a column
  // begins the next.
  int next = xs.empty() ? 0 : PixelOf(mx(xs[0]));
  for (std::size_t begin = 0; begin < xs.size();) {
    const int column = next;
    std::size_t end = begin + 1;
    double low = ys[begin], high = ys[begin];
    for (; end < xs.size(); ++end) {
      next = PixelOf(mx(xs[end]));
      if (next != column) break;
      low = std::min(low, ys[end]);
      high = std::max(high, ys[end]);
    }
    for (const double y : {ys[begin], low, high, ys[end - 1]}) keep({column, PixelOf(my(y))});
    begin = end;
  }
  if (out.size() == 1) out.push_back(out.front());
  return out;
}

// The reduced line of one series on axes of scales, points and breaks as
// SeriesLine has them: the points of no place left out, each breaking the
// line; in every pixel column of each unbroken stretch the first, lowest,
// highest and last point, in that order, a point repeated at once dropped;
// a piece of one pixel drawn as two.
inline void PlainScaledLine(const TLineSeries& series, const AxisMapping& mx, const AxisMapping& my,
                            AxisScales scales, std::vector<PixelPoint>& points, std::vector<std::size_t>& breaks) {
  points.clear();
  breaks.clear();
  const auto xs = series.XValues.Values();
  const auto ys = series.YValues.Values();
  std::size_t pieceStart = 0;
  const auto keep = [&](PixelPoint p) {
    if (points.size() == pieceStart || !(points.back() == p)) points.push_back(p);
  };
  const auto closePiece = [&] {
    if (points.size() == pieceStart + 1) points.push_back(points.back());
  };
  const auto placed = [&](std::size_t i) {
    return (!IsLog(scales.x) || xs[i] > 0) && (!IsLog(scales.y) || ys[i] > 0);
  };
  bool broken = false;
  for (std::size_t begin = 0; begin < xs.size();) {
    if (!placed(begin)) {
      broken = true;
      ++begin;
      continue;
    }
    if (broken && points.size() > pieceStart) {
      closePiece();
      pieceStart = points.size();
      breaks.push_back(pieceStart);
    }
    broken = false;
    const int column = PixelOf(mx(xs[begin]));
    std::size_t end = begin + 1;
    double low = ys[begin], high = ys[begin];
    for (; end < xs.size() && placed(end) && PixelOf(mx(xs[end])) == column; ++end) {
      low = std::min(low, ys[end]);
      high = std::max(high, ys[end]);
    }
    for (const double y : {ys[begin], low, high, ys[end - 1]}) keep({column, PixelOf(my(y))});
    begin = end;
  }
  closePiece();
}

// One logarithmic axis: its range is above 0; its labels lie inside the
// range, in order, each the nearest double to its multiple of its unit (a
// power of ten times 1, 2 or 5, or on a range too narrow for those the
// multiples of one step), at the pixel where its
// logarithm lies; no more of them than fit, one more; neighbours apart
// where the number text tells them apart; written in the number text where
// the range reaches below a thousandth.
inline std::string LogAxisBreaks(const char* name, const AxisLayout& axis, AxisRange range, int length,
                                 int labelSize, int pixelAtMin, int pixelAtMax, char separator,
                                 const ChartLayout& layout) {
  const std::string at = std::string(name) + " logarithmic axis: ";
  if (!(range.min > 0)) return at + "a range not above 0";
  if (axis.range.min != range.min || axis.range.max != range.max) return at + "range is not that of the placed points";
  if (range.min < 0.001 && !axis.numberText) return at + "a range below a thousandth not in the number text";
  const int fit = LabelsThatFit(length, labelSize);
  if (axis.labels.size() > static_cast<std::size_t>(fit) + 1) return at + "more labels than fit";
  const AxisMapping mapping(range, pixelAtMin, pixelAtMax, AxisScale::logarithmic);
  const int lowPixel = std::min(pixelAtMin, pixelAtMax), highPixel = std::max(pixelAtMin, pixelAtMax);
  const LabelForm form = axis.numberText ? LabelForm::kNumberText : LabelForm::kGrouped;
  for (std::size_t i = 0; i < axis.labels.size(); ++i) {
    const AxisLabel& label = axis.labels[i];
    if (!Inside(label.box, {0, 0, layout.width - 1, layout.height - 1})) return at + "a label's box outside the chart";
    if (!(label.value >= range.min && label.value <= range.max)) return at + "label outside the range";
    if (label.pixel < lowPixel || label.pixel > highPixel) return at + "label pixel off the axis";
    if (label.pixel != std::clamp(PixelOf(mapping(label.value)), lowPixel, highPixel)) {
      return at + "label not where its logarithm lies";
    }
    if (range.min == range.max) continue;
    const DecimalStep unit = label.unit;
    if (unit.mantissa != 1 && unit.mantissa != 2 && unit.mantissa != 5) return at + "a label without its unit";
    if (Against(label.multiple, 0, unit, range.min) < 0 || Against(label.multiple, 0, unit, range.max) > 0) {
      return at + "multiple outside the range";
    }
    if (label.value != range.min && label.value != range.max &&
        !StepMultiples(unit).NearestTo(label.value, label.multiple)) {
      return at + "label value is not its multiple";
    }
    if (label.text != MarkText({label.value, 0, label.multiple}, unit, form, separator)) return at + "label text";
    if (i == 0) continue;
    const AxisLabel& before = axis.labels[i - 1];
    if (!(label.value > before.value)) return at + "labels out of order";
    if (pixelAtMin <= pixelAtMax ? label.pixel <= before.pixel : label.pixel >= before.pixel) {
      return at + "label pixels out of order or alike";
    }
    const bool decades = unit.mantissa == 1 && (label.multiple == 1 || label.multiple == 2 || label.multiple == 5);
    if (!decades && !(unit == before.unit && label.multiple > before.multiple)) {
      return at + "labels neither at powers of ten nor at multiples of one step";
    }
    if (label.text == before.text &&
        MarkText({label.value, 0, label.multiple}, unit, LabelForm::kNumberText, separator) !=
            MarkText({before.value, 0, before.multiple}, before.unit, LabelForm::kNumberText, separator)) {
      return at + "neighbouring labels alike where the number text tells them apart";
    }
  }
  if (range.min == range.max && (axis.labels.size() > 1 || (axis.labels.size() == 1 && axis.labels[0].value != range.min))) {
    return at + "one value, not one label at it";
  }
  return {};
}

// A legend row's text: as it is, or where that is wider than its box, for
// a point's row its y in the number text and a blank, and where that is too
// wide too, or for another row, its first characters and an ellipsis, within
// the box unless none of them fits.
inline bool LegendTextKept(const LegendRow& row, const std::string& text, const std::string* numbered,
                           const TextMetrics& metrics) {
  if (row.text == text) return true;
  const int room = row.textBox.Width();
  if (metrics.width(text) <= room) return false;
  if (numbered != nullptr && row.text == *numbered) return metrics.width(*numbered) <= room;
  const std::string& source = numbered != nullptr ? *numbered : text;
  if (numbered != nullptr && metrics.width(*numbered) <= room) return false;
  const std::string_view cut = row.text;
  if (!cut.ends_with(kEllipsis)) return false;
  const std::string_view prefix = cut.substr(0, cut.size() - kEllipsis.size());
  if (!std::string_view(source).starts_with(prefix)) return false;
  return prefix.empty() || metrics.width(row.text) <= room;
}

inline std::string LegendBreaks(const TChart& chart, const ChartLayout& layout, const TextMetrics& metrics,
                                char separator) {
  if (layout.legend != !layout.legendRows.empty()) return "legend: drawn without rows or rows without it";
  if (!layout.legend) return {};
  const PixelRect& box = layout.legendBox;
  if (box.top != layout.height / 10) return "legend: not at a tenth of the height";
  if (box.Width() > layout.width / 2) return "legend: wider than half the chart";
  if (box.right + ChartLayout::kShadow > layout.width - 1 || box.bottom + ChartLayout::kShadow > layout.height - 1 ||
      box.left < 0) {
    return "legend: box and shadow outside the chart";
  }
  for (const LegendRow& row : layout.legendRows) {
    if (!Inside(row.symbol, box) || !Inside(row.textBox, box)) return "legend: a row outside its box";
    if (row.textBox.Width() <= 0 || row.symbol.Width() <= 0) return "legend: a row without room";
  }
  for (std::size_t i = 1; i < layout.legendRows.size(); ++i) {
    if (layout.legendRows[i].textBox.top <= layout.legendRows[i - 1].textBox.bottom) return "legend: rows overlap";
  }
  if (chart.SeriesCount() == 1) {
    const TLineSeries& series = chart.Series(0);
    if (layout.legendRows.size() > static_cast<std::size_t>(series.Count())) return "legend: more rows than points";
    for (std::size_t i = 0; i < layout.legendRows.size(); ++i) {
      const std::string numbered = NumberLabelText(series.YValues[i], separator) + ' ';
      if (!LegendTextKept(layout.legendRows[i], LabelText(series.YValues[i], separator) + ' ', &numbered, metrics)) {
        return "legend: a point's text";
      }
    }
  } else {
    std::size_t row = 0;
    for (int s = 0; s < chart.SeriesCount() && row < layout.legendRows.size(); ++s) {
      const TLineSeries& series = chart.Series(s);
      if (!series.ShowInLegend) continue;
      const std::string text = series.Name.empty() ? "Series " + std::to_string(s) : series.Name;
      if (!LegendTextKept(layout.legendRows[row], text, nullptr, metrics) ||
          layout.legendRows[row].color != series.SeriesColor) {
        return "legend: a series' row";
      }
      ++row;
    }
  }
  return {};
}

}  // namespace layout_rules

// The first display rule that layout, made for chart with metrics and
// separator, breaks; empty when it keeps them all.
inline std::string BrokenLayoutRule(const TChart& chart, const ChartLayout& layout, const TextMetrics& metrics,
                                    char separator) {
  using namespace layout_rules;
  if (std::string broken = LegendBreaks(chart, layout, metrics, separator); !broken.empty()) return broken;
  if (layout.labelledAxes != (chart.SeriesCount() > 0)) return "axes: labelled without series or bare with them";
  if (!layout.labelledAxes) {
    if (!layout.x.labels.empty() || !layout.y.labels.empty() || !layout.lines.empty()) return "bare axes: labels or lines";
    return {};
  }
  const PixelRect& plot = layout.plot;
  // The plot keeps a third of the chart each way, or reaches its left or top
  // edge trying; no label moves it further.
  const int thirdWide = layout.width / 3, thirdHigh = layout.height / 3;
  if (plot.left < 0 || plot.top < 0) return "plot: beyond the chart's left or top edge";
  if (plot.right - plot.left < std::min(thirdWide, plot.right) || plot.bottom - plot.top < std::min(thirdHigh, plot.bottom)) {
    return "plot: less than a third of the chart";
  }
  if (plot.right <= plot.left || plot.bottom <= plot.top) {
    if (!layout.lines.empty() || !layout.x.labels.empty()) return "no plot area: lines or bottom labels";
    return {};
  }

  // The ranges, the plain way, of the points the axes place.
  const AxisScales scales{layout.x.scale, layout.y.scale};
  AxisRange x, y;
  bool any = false;
  for (int s = 0; s < chart.SeriesCount(); ++s) {
    const TLineSeries& series = chart.Series(s);
    const auto xs = series.XValues.Values(), ys = series.YValues.Values();
    for (std::size_t i = 0; i < xs.size(); ++i) {
      if ((IsLog(scales.x) && !(xs[i] > 0)) || (IsLog(scales.y) && !(ys[i] > 0))) continue;
      x = any ? AxisRange{std::min(x.min, xs[i]), std::max(x.max, xs[i])} : AxisRange{xs[i], xs[i]};
      y = any ? AxisRange{std::min(y.min, ys[i]), std::max(y.max, ys[i])} : AxisRange{ys[i], ys[i]};
      any = true;
    }
  }
  // "#,##0.###" only where its labels stand within a third of the chart, and
  // read apart where the number text tells them apart.
  const int endsInFormat = std::max(metrics.width(LabelText(x.min, separator)), metrics.width(LabelText(x.max, separator)));
  if (!layout.x.numberText && endsInFormat > thirdWide) return "bottom axis: labels wider than a third of the chart";
  for (const AxisLayout* axis : {&layout.x, &layout.y}) {
    if (axis->numberText || IsLog(axis->scale)) continue;
    std::vector<AxisLabel> numbered = axis->labels;
    for (AxisLabel& label : numbered) label.text = NumberLabelText(label, axis->decimalStep, separator);
    if (NeighboursReadTheSame(axis->labels) && !NeighboursReadTheSame(numbered)) {
      return "axis: neighbouring labels alike where the number text tells them apart";
    }
  }
  for (const AxisLabel& label : layout.y.labels) {
    if (!layout.y.numberText && metrics.width(label.text) > thirdWide) return "left axis: labels wider than a third of the chart";
  }
  const auto xText = [&](double value) {
    return layout.x.numberText ? NumberLabelText(value, separator) : LabelText(value, separator);
  };
  // The bottom labels are as wide as the wider end's; in the number text, as
  // wide as the widest of them where that is wider.
  int labelWidth = std::max(metrics.width(xText(x.min)), metrics.width(xText(x.max)));
  if (layout.x.numberText && !IsLog(scales.x)) {
    for (const AxisLabel& label : layout.x.labels) {
      if (metrics.width(label.text) > layout.x.labelSize) return "bottom axis: a label wider than the step allows for";
    }
    if (layout.x.labelSize < labelWidth) return "bottom axis: the step allows for less than the ends' width";
    labelWidth = layout.x.labelSize;
  }
  // Where a label would stand, its box widened by a pixel each way along the
  // axis for the rounding of its tick: below the plot, centred under the
  // tick, or left of the plot, centred beside it.
  const int h = metrics.height;
  const PixelRect chartBox{0, 0, layout.width - 1, layout.height - 1};
  const auto textOf = [&](const AxisLayout& axis, LabelMultiple q, double value) {
    return MarkText({value, 0, q}, axis.decimalStep, axis.numberText ? LabelForm::kNumberText : LabelForm::kGrouped,
                    separator);
  };
  const StandsOutside bottomOutside = [&](LabelMultiple q, double value) {
    const int w = metrics.width(textOf(layout.x, q, value));
    const int p = TickOf(q, layout.x.decimalStep, value, x, plot.left, plot.right);
    const int textTop = plot.bottom + ChartLayout::kTick + 1;
    return !Inside({p - 1 - w / 2, textTop, p + 1 - w / 2 + w - 1, textTop + h - 1}, chartBox);
  };
  const StandsOutside leftOutside = [&](LabelMultiple q, double value) {
    const int w = metrics.width(textOf(layout.y, q, value));
    const int p = TickOf(q, layout.y.decimalStep, value, y, plot.bottom, plot.top);
    const int textRight = plot.left - ChartLayout::kTick - 2;
    return !Inside({textRight - w + 1, p - 1 - h / 2, textRight, p + 1 - h / 2 + h - 1}, chartBox);
  };
  const std::string bottomBroken =
      IsLog(scales.x) ? LogAxisBreaks("bottom", layout.x, x, plot.right - plot.left, layout.x.labelSize, plot.left,
                                      plot.right, separator, layout)
                      : AxisBreaks("bottom", layout.x, x, plot.right - plot.left, labelWidth, plot.left, plot.right,
                                   separator, layout, bottomOutside);
  if (!bottomBroken.empty()) return bottomBroken;
  const std::string leftBroken =
      IsLog(scales.y) ? LogAxisBreaks("left", layout.y, y, plot.bottom - plot.top, metrics.height, plot.bottom,
                                      plot.top, separator, layout)
                      : AxisBreaks("left", layout.y, y, plot.bottom - plot.top, metrics.height, plot.bottom, plot.top,
                                   separator, layout, leftOutside);
  if (!leftBroken.empty()) return leftBroken;

  const AxisMapping mx(x, plot.left, plot.right, scales.x), my(y, plot.bottom, plot.top, scales.y);
  std::size_t line = 0;
  std::vector<PixelPoint> points;
  std::vector<std::size_t> breaks;
  for (int s = 0; s < chart.SeriesCount(); ++s) {
    const TLineSeries& series = chart.Series(s);
    if (series.Count() < 2) continue;
    if (IsLog(scales.x) || IsLog(scales.y)) {
      // A series whose points all have no place draws nothing.
      PlainScaledLine(series, mx, my, scales, points, breaks);
      if (points.empty()) continue;
      if (line >= layout.lines.size()) return "lines: a series of placed points draws nothing";
      const SeriesLine& drawn = layout.lines[line++];
      if (drawn.series != s || drawn.color != series.SeriesColor) return "lines: not the series' line";
      for (const PixelPoint& p : drawn.points) {
        if (p.x < plot.left || p.x > plot.right || p.y < plot.top || p.y > plot.bottom) return "lines: a point off the plot";
      }
      if (drawn.points != points || drawn.breaks != breaks) {
        return "lines: on logarithmic axes not the placed points' columns, broken at each point left out";
      }
      continue;
    }
    if (line >= layout.lines.size()) return "lines: a series of two or more points draws nothing";
    const SeriesLine& drawn = layout.lines[line++];
    if (drawn.color != series.SeriesColor) return "lines: not in the series' colour";
    for (const PixelPoint& p : drawn.points) {
      if (p.x < plot.left || p.x > plot.right || p.y < plot.top || p.y > plot.bottom) return "lines: a point off the plot";
    }
    if (drawn.points != PlainReducedLine(series, mx, my)) {
      return "lines: a column's first, lowest, highest and last points are not kept exactly";
    }
  }
  if (line != layout.lines.size()) return "lines: more lines than series of two or more points";
  return {};
}
