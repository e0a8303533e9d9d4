// Where an axis's labels go: the lattice of a 1-2-5 step's multiples inside
// a range and the pixel of each, decided exactly. What the labels say is
// label_text's; plain arithmetic, no toolkit.
#pragma once

#include <string>
#include <vector>

#include "exact/int128.h"
#include "chart/ranges.h"

// How many labels of labelSize pixels plus a tenth of it fit on an axis of
// length pixels: at least 1.
int LabelsThatFit(int length, int labelSize);

// A label step in an exact form: mantissa x 10^exponent, mantissa 1, 2 or 5;
// mantissa 0 is no step.
struct DecimalStep {
  int mantissa = 0;
  int exponent = 0;
  double Value() const noexcept;  // the nearest double, +inf beyond the largest, 0 for none
  friend bool operator==(const DecimalStep&, const DecimalStep&) = default;
};

// The smallest of 1, 2, 5, 10, 20, ... (going below 1 only for a range below
// 1) for which (range.max - range.min) / step does not exceed
// LabelsThatFit(length, labelSize). Exact also where max - min is beyond the
// doubles or below the smallest normal one. No step for an empty range or
// one with an end that is not finite.
DecimalStep LabelStepOf(AxisRange range, int length, int labelSize);
// The same for a range from 0 to range, as a double; 0 when range is zero,
// negative or not finite.
double LabelStep(double range, int length, int labelSize);

// A label's place among the multiples of its step: multiple x step is its value.
using LabelMultiple = Int128;

// One multiple of an axis's step, where it lies.
struct LatticeMark {
  double value = 0;  // the nearest double to multiple x step, within the range
  int pixel = 0;     // where the value lies on the axis: grid line and tick
  LabelMultiple multiple = 0;
};

// The marks of an axis from range.min at pixelAtMin to range.max at
// pixelAtMax: the multiples of step inside the range (give or take a
// billionth of the step, for ends that are a decimal's nearest double), in
// ascending order, at most maxCount of them. A range of one value gets one
// mark there, halfway between the pixels, without a step.
std::vector<LatticeMark> LatticeMarks(AxisRange range, DecimalStep step, int pixelAtMin, int pixelAtMax, int maxCount);

// The decimal digits of |multiple| x step.mantissa, without leading zeros
// ("0" for 0): with step.exponent, the multiple's exact value.
std::string MultipleDigits(LabelMultiple multiple, DecimalStep step);

// A mark of a logarithmic axis: its value is mark.multiple x unit exactly,
// unit a power of ten ({1, k}) for the marks at 1, 2 and 5 times the powers
// of ten, or the step of a linear lattice on a range too narrow for them;
// a unit without a mantissa is the one mark of a range of one value.
struct LogMark {
  LatticeMark mark;
  DecimalStep unit;
};

// The marks of a logarithmic axis from range.min (above 0) at pixelAtMin to
// range.max at pixelAtMax, for labels of labelSize pixels, in ascending
// order, each pixel where the logarithm of its value lies: 1, 2 and 5 times
// every power of ten inside the range where the narrowest gap between them
// (1 to 2 and 5 to 10, a third of a decade) is no narrower than a label
// plus a tenth; else the powers of ten whose exponents are multiples of the
// smallest of 1, 2, 5, 10, 20, ... whose decades leave such a gap. Where
// that gives fewer than two marks and a linear lattice of the range more, the
// linear lattice, its step made for the narrowest gap the logarithm gives
// it, at the top end. None for a range not above 0 or not finite.
std::vector<LogMark> LogLatticeMarks(AxisRange range, int pixelAtMin, int pixelAtMax, int labelSize);

