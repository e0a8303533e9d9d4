/*
 * Turns the marks of an axis into labels, then places and filters them. Text comes first, because
 * a box's width is measured from it, and boxes must be set before KeepLabelsInside, which judges
 * labels by their boxes alone. Marks and labels stay in the same order throughout, so neighbours
 * in the vector are neighbours on the axis.
 */
#include "chart/label_placement.h"

#include <algorithm>
#include <utility>

std::vector<AxisLabel> WrittenLabels(const std::vector<LatticeMark>& marks, DecimalStep step, LabelForm form,
                                     char separator) {
  std::vector<AxisLabel> labels;
  labels.reserve(marks.size());
  for (const LatticeMark& mark : marks) {
    labels.push_back({mark.value, MarkText(mark, step, form, separator), {}, mark.pixel, mark.multiple, step});
  }
  return labels;
}

std::vector<AxisLabel> WrittenLogLabels(const std::vector<LogMark>& marks, LabelForm form, char separator) {
  std::vector<AxisLabel> labels;
  labels.reserve(marks.size());
  for (const LogMark& mark : marks) {
    // The unit comes from the mark, as marks of one logarithmic axis can differ in their power of
    // ten.
    labels.push_back({mark.mark.value, MarkText(mark.mark, mark.unit, form, separator), {}, mark.mark.pixel,
                      mark.mark.multiple, mark.unit});
  }
  return labels;
}

std::vector<AxisLabel> AxisLabels(AxisRange range, DecimalStep step, int pixelAtMin, int pixelAtMax,
                                  int maxCount, char separator) {
  return WrittenLabels(LatticeMarks(range, step, pixelAtMin, pixelAtMax, maxCount), step, LabelForm::kGrouped,
                       separator);
}

std::string NumberLabelText(const AxisLabel& label, DecimalStep step, char separator) {
  // Uses the step passed in, not label.unit; the label's existing text and box play no part.
  return MarkText({label.value, label.pixel, label.multiple}, step, LabelForm::kNumberText, separator);
}

bool NeighboursReadTheSame(const std::vector<AxisLabel>& labels) {
  return std::adjacent_find(labels.begin(), labels.end(), [](const AxisLabel& a, const AxisLabel& b) {
           return a.text == b.text;
         }) != labels.end();
}

void BoxBottomLabels(std::vector<AxisLabel>& labels, int textTop, int lineHeight, const MeasureText& width) {
  for (AxisLabel& label : labels) {
    const int w = width(label.text);
    // Both edges are inclusive, hence the - 1: w = 6 at pixel 100 gives 97 to 102.
    label.box = {label.pixel - w / 2, textTop, label.pixel - w / 2 + w - 1, textTop + lineHeight - 1};
  }
}

void BoxLeftLabels(std::vector<AxisLabel>& labels, int textRight, int lineHeight, const MeasureText& width) {
  for (AxisLabel& label : labels) {
    const int w = width(label.text);
    label.box = {textRight - w + 1, label.pixel - lineHeight / 2, textRight, label.pixel - lineHeight / 2 + lineHeight - 1};
  }
}

bool InsideChart(const PixelRect& box, int width, int height) {
  return box.left >= 0 && box.top >= 0 && box.right <= width - 1 && box.bottom <= height - 1;
}

void KeepLabelsInside(std::vector<AxisLabel>& labels, int width, int height) {
  const auto inside = [&](const AxisLabel& label) { return InsideChart(label.box, width, height); };
  const auto first = std::find_if(labels.begin(), labels.end(), inside);
  // One past the last label inside; with none inside, first and last are both end() and the erases
  // below empty the vector.
  const auto last = std::find_if(labels.rbegin(), std::make_reverse_iterator(first), inside).base();
  if (!std::all_of(first, last, inside)) {
    labels.clear();
    return;
  }
  // The tail goes first, since erasing the front would invalidate last.
  labels.erase(last, labels.end());
  labels.erase(labels.begin(), first);
}
