// Where an axis's labels go and what they say: the lattice of a 1-2-5 step's
// multiples inside a range, decided exactly, and the label text
// "#,##0.###". Plain arithmetic; no toolkit.
#pragma once

#include <string>
#include <vector>

#include "exact/int128.h"
#include "chart/pixels.h"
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

// value in the form "#,##0.###": grouped thousands, at most three decimals
// without trailing zeros, separator as the decimal separator and '.' as the
// group separator when separator is ',', otherwise ','.
std::string LabelText(double value, char separator);

// A label's place among the multiples of its step: multiple x step is its value.
using LabelMultiple = Int128;

struct AxisLabel {
  double value = 0;  // the nearest double to multiple x step, within the range
  std::string text;  // multiple x step, exactly, in the label format
  PixelRect box;     // where the text goes, centred in it
  int pixel = 0;     // where the value lies on the axis: grid line and tick
  LabelMultiple multiple = 0;
};

// The labels of an axis from range.min at pixelAtMin to range.max at
// pixelAtMax: the multiples of step inside the range (give or take a
// billionth of the step, for ends that are a decimal's nearest double), in
// ascending order, at most maxCount of them, their boxes left empty. A range
// of one value gets one label there, halfway between the pixels, without a
// step.
std::vector<AxisLabel> AxisLabels(AxisRange range, DecimalStep step, int pixelAtMin, int pixelAtMax,
                                  int maxCount, char separator);

// value in the table's number text: 15 significant digits, the E form for
// very large and very small magnitudes, separator as the decimal separator.
std::string NumberLabelText(double value, char separator);
// A label of an axis of step in the number text, where "#,##0.###" would
// write it too wide or alike with its neighbours: its multiple of step,
// exactly, rounded to 15 significant digits (halves up); a label without a
// step by its value.
std::string NumberLabelText(const AxisLabel& label, DecimalStep step, char separator);
// Whether two neighbouring labels read the same.
bool NeighboursReadTheSame(const std::vector<AxisLabel>& labels);
