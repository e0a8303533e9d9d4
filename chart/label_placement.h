// An axis's labels put together: its marks from the lattice, written once in
// the form the axis chose, and their boxes beside the ticks, inside the
// chart. Plain arithmetic over a text measurement; no toolkit.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "chart/label_lattice.h"
#include "chart/label_text.h"
#include "chart/pixels.h"

struct AxisLabel {
  double value = 0;  // the nearest double to multiple x step, within the range
  std::string text;  // multiple x step, exactly, in the axis's label form
  PixelRect box;     // where the text goes, centred in it
  int pixel = 0;     // where the value lies on the axis: grid line and tick
  LabelMultiple multiple = 0;
  DecimalStep unit = {};  // the label says multiple x unit: the axis's step, or on a logarithmic axis its own
};

// The labels of marks of an axis of step, each text written in form; their
// boxes left empty.
std::vector<AxisLabel> WrittenLabels(const std::vector<LatticeMark>& marks, DecimalStep step, LabelForm form,
                                     char separator);

// The labels of the marks of a logarithmic axis, each text written in form.
std::vector<AxisLabel> WrittenLogLabels(const std::vector<LogMark>& marks, LabelForm form, char separator);

// The labels of an axis from range.min at pixelAtMin to range.max at
// pixelAtMax in "#,##0.###": LatticeMarks written in that form.
std::vector<AxisLabel> AxisLabels(AxisRange range, DecimalStep step, int pixelAtMin, int pixelAtMax,
                                  int maxCount, char separator);

// A label of an axis of step in the number text, where "#,##0.###" would
// write it too wide or alike with its neighbours: its multiple of step,
// exactly, rounded to 15 significant digits (halves up); a label without a
// step by its value.
std::string NumberLabelText(const AxisLabel& label, DecimalStep step, char separator);
// Whether two neighbouring labels read the same.
bool NeighboursReadTheSame(const std::vector<AxisLabel>& labels);

// The width of a text in pixels.
using MeasureText = std::function<int(const std::string&)>;

// Bottom axis: each label's box centred under its tick, lineHeight high
// from textTop down.
void BoxBottomLabels(std::vector<AxisLabel>& labels, int textTop, int lineHeight, const MeasureText& width);
// Left axis: each label's box ending at textRight, centred on its tick.
void BoxLeftLabels(std::vector<AxisLabel>& labels, int textRight, int lineHeight, const MeasureText& width);

// Whether box lies inside a chart of width x height pixels.
bool InsideChart(const PixelRect& box, int width, int height);
// The labels whose boxes stand outside a chart of width x height left out:
// from either end inwards, and every one where one between them is outside
// too, so that those kept are consecutive multiples still.
void KeepLabelsInside(std::vector<AxisLabel>& labels, int width, int height);
