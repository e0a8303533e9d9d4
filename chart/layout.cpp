#include "chart/layout.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <unordered_map>
#include <utility>

#include "chart/series_summary.h"

// A chart is laid out in six stages, in the order LayoutChart runs them, each
// placing what the ones after it need:
//   1. the title, at the top;
//   2. the edges the labels need: half the wider x end label's width on the
//      right, the widest y label's on the left, from a first guess at the y
//      range;
//   3. the legend, on the right, which narrows the plot;
//   4. the columns of the points, which give the exact y range and, where it
//      moves the left edge, are read again;
//   5. the bottom axis's labels and the boxes of both axes' labels;
//   6. the series' lines.
//
// An axis's labels are placed, then written: the lattice gives its marks,
// one decision on them chooses the form, and the texts are written once in
// it, the step made for the width of the texts that form writes.
//
// Whatever the values, the plot keeps a third of the chart each way: an
// axis whose labels in "#,##0.###" would stand wider than that third, or
// would read alike where the table's number text tells them apart, writes
// them in the number text instead; a legend text too wide for what the
// plot and its labels leave is written in the number text too, or cut short.
// Every label lies inside the chart, or is left out. Tables of ordinary
// values never meet these limits.

namespace {

// Gaps, in pixels, between the panel's edge, the title, the labels and the
// legend; the picture's proportions beyond the display rules (those that
// fuzz/chart_layout_rules.h checks) are ours to choose.
constexpr int kMargin = ChartLayout::kMargin;
constexpr int kLegendPadding = 3;
constexpr int kLegendGap = 4;
constexpr int kSymbolWidth = 14;

// About the y range of chart from a few hundred points of each series, its
// ends included: only a guess, which the columns of the points confirm.
AxisRange SampledYRange(const TChart& chart) {
  return MergedRanges(chart, [](int, std::span<const double> ys) {
           const std::size_t stride = std::max<std::size_t>(1, ys.size() / 256);
           AxisRange y{ys[0], ys[0]};
           for (std::size_t i = 0; i < ys.size(); i += stride) y = {std::min(y.min, ys[i]), std::max(y.max, ys[i])};
           return AxisRange{std::min(y.min, ys.back()), std::max(y.max, ys.back())};
         })
      .y;
}

// The same guess of the placed points' y range on axes of scales, from a
// few hundred points of each series' placed stretch of x.
AxisRange SampledPlacedYRange(const TChart& chart, AxisScales scales) {
  std::optional<AxisRange> y;
  for (int s = 0; s < chart.SeriesCount(); ++s) {
    const auto xs = chart.Series(s).XValues.Values(), ys = chart.Series(s).YValues.Values();
    const auto [begin, end] = PlaceableInX(xs, nullptr, scales.x);
    const std::size_t stride = std::max<std::size_t>(1, (end - begin) / 256);
    const auto take = [&](std::size_t i) {
      if (Placeable(ys[i], scales.y)) y = y ? AxisRange{std::min(y->min, ys[i]), std::max(y->max, ys[i])} : AxisRange{ys[i], ys[i]};
    };
    for (std::size_t i = begin; i < end; i += stride) take(i);
    if (begin < end) take(end - 1);
  }
  return y.value_or(AxisRange{1, 1});
}

bool IsHidden(const std::vector<bool>& hidden, int s) {
  return static_cast<std::size_t>(s) < hidden.size() && hidden[static_cast<std::size_t>(s)];
}

// What the stages share: the chart, how its texts measure, and the layout as
// far as the stages before have placed it.
struct Stages {
  Stages(const TChart& c, const TextMetrics& m, char s, const std::optional<ChartView>& v, const ChartSummary* sum,
         AxisScales sc, ChartLayout& l)
      : chart(c), metrics(m), separator(s), view(v), summary(sum), scales(sc), layout(l) {
    layout.x.scale = scales.x;
    layout.y.scale = scales.y;
  }

  const TChart& chart;
  const TextMetrics& metrics;
  const char separator;
  const std::optional<ChartView>& view;
  const ChartSummary* const summary;  // one that Matches chart, or none
  const AxisScales scales;            // each logarithmic one leaves some point
  ChartLayout& layout;

  // Each text measured once: the labels are measured for the plot's edges
  // and again for their boxes, and measuring text is most of what a small
  // chart's layout costs.
  std::unordered_map<std::string, int> measured;
  // The plot's edges, as far as the stages have found them.
  int top = kMargin, right = 0, bottom = 0, left = 0;
  int endWidth = 0;     // the wider text of the x range's ends
  int xLabelFloor = 0;  // the least width the bottom step makes room for
  const MeasureText measureLabel = [this](const std::string& text) { return WidthOf(text); };
  // The runs of every series, one after the other: series s has those from
  // runStarts[s] to runStarts[s + 1].
  std::vector<ColumnRun> runs;
  std::vector<std::size_t> runStarts;

  int WidthOf(const std::string& text) {
    const auto [at, added] = measured.try_emplace(text, 0);
    if (added) at->second = metrics.width(text);
    return at->second;
  }

  const SeriesSummary* SummaryOf(int s) const {
    return summary != nullptr ? &summary->series[static_cast<std::size_t>(s)] : nullptr;
  }

  // The least the plot keeps of the chart's width and height.
  int MinPlotWidth() const { return layout.width / 3; }
  int MinPlotHeight() const { return layout.height / 3; }

  int WidestOf(const std::vector<AxisLabel>& labels) {
    int widest = 0;
    for (const AxisLabel& label : labels) widest = std::max(widest, WidthOf(label.text));
    return widest;
  }

  static LabelForm FormOf(const AxisLayout& axis) {
    return axis.numberText ? LabelForm::kNumberText : LabelForm::kGrouped;
  }

  // The wider text of the x range's ends, in form.
  int EndWidth(LabelForm form) {
    const AxisRange x = layout.x.range;
    const auto text = [&](double value) {
      return form == LabelForm::kNumberText ? NumberLabelText(value, separator) : LabelText(value, separator);
    };
    return std::max(WidthOf(text(x.min)), WidthOf(text(x.max)));
  }
  int EndWidth() { return EndWidth(FormOf(layout.x)); }

  // The left edge held where the plot keeps its third of the width.
  int KeptLeft(int wanted) const { return std::max(0, std::min(wanted, right - MinPlotWidth())); }

  // Stage 1: the title, centred at the top; the plot begins below it.
  void PlaceTitle() {
    const int h = metrics.height;
    layout.title = chart.Title;
    if (!layout.title.empty()) {
      const int w = WidthOf(layout.title);
      layout.titleBox = {(layout.width - w) / 2, kMargin, (layout.width - w) / 2 + w - 1, kMargin + h - 1};
      top = layout.titleBox.bottom + 1 + kMargin;
    }
  }

  // Stage 3: the legend on the right, its rows from a tenth of the height
  // down to the bottom margin, in a box of at most half the width that
  // leaves the plot its third beside the labels; the plot ends left of it.
  void PlaceLegend() {
    const int width = layout.width, height = layout.height;
    const int legendTop = height / 10;
    const int rowHeight = metrics.height + 2;
    const int fitRows = std::max(0, (height - kMargin - ChartLayout::kShadow - legendTop - 2 * kLegendPadding) /
                                        std::max(rowHeight, 1));
    const int boxRight = width - 1 - kMargin - ChartLayout::kShadow;
    const int widestBox = std::min(width / 2, boxRight - kMargin - endWidth / 2 - left - MinPlotWidth());
    // A box too narrow for a row's symbol and a pixel of its text holds no row.
    constexpr int kNarrowestBox = 2 * kLegendPadding + kSymbolWidth + kLegendGap + 1;
    if (widestBox >= kNarrowestBox) layout.legendRows = LegendRows(chart, fitRows, separator);
    right = width - 1 - kMargin;
    if (layout.legendRows.empty()) return;
    const int textRoom = widestBox - (2 * kLegendPadding + kSymbolWidth + kLegendGap);
    const bool pointRows = chart.SeriesCount() == 1;
    const auto measure = [this](std::string_view text) { return WidthOf(std::string(text)); };
    int textWidth = 0;
    for (std::size_t i = 0; i < layout.legendRows.size(); ++i) {
      LegendRow& row = layout.legendRows[i];
      const std::optional<double> y = pointRows ? std::optional<double>(chart.Series(0).YValues[i]) : std::nullopt;
      std::string fitted = FittedLegendText(row.text, y, textRoom, separator, measure);
      // A text cut short takes all the room there is.
      const bool cut = fitted != row.text && std::string_view(fitted).ends_with(kEllipsis);
      textWidth = std::max(textWidth, cut ? textRoom : WidthOf(fitted));
      row.text = std::move(fitted);
    }
    const int boxWidth = std::clamp(2 * kLegendPadding + kSymbolWidth + kLegendGap + textWidth, kNarrowestBox, widestBox);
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

  // The left axis's labels for the y range y, and the left edge of the plot
  // that their widest text sets. Its labels are one line high in either
  // form, so the step comes first and the form is decided on its marks: the
  // number text where "#,##0.###" would read neighbours alike and it tells
  // them apart, or where "#,##0.###" writes a label wider than a third of
  // the chart (measured, and kept where they stand).
  int LeftEdgeFor(AxisRange y) {
    const int h = metrics.height;
    AxisLayout& axis = layout.y;
    axis.range = y;
    if (IsLog(scales.y)) {
      axis.numberText = false;
      PlaceLogLabels(axis, bottom, top, h);
      return kMargin + WidestOf(axis.labels) + ChartLayout::kTick + 1;
    }
    axis.decimalStep = LabelStepOf(y, bottom - top, h);
    axis.step = axis.decimalStep.Value();
    axis.labelSize = h;
    const std::vector<LatticeMark> marks = LatticeMarks(y, axis.decimalStep, bottom, top, LabelsThatFit(bottom - top, h) + 1);
    axis.numberText = MarksReadAlike(marks, axis.decimalStep, LabelForm::kGrouped) &&
                      !MarksReadAlike(marks, axis.decimalStep, LabelForm::kNumberText);
    if (!axis.numberText) {
      axis.labels = WrittenLabels(marks, axis.decimalStep, LabelForm::kGrouped, separator);
      axis.numberText = WidestOf(axis.labels) > MinPlotWidth();
    }
    if (axis.numberText) axis.labels = WrittenLabels(marks, axis.decimalStep, LabelForm::kNumberText, separator);
    return kMargin + WidestOf(axis.labels) + ChartLayout::kTick + 1;
  }

  // Stage 2. Bottom axis: the labels are as wide as the wider text of the
  // range's ends, in the number text where "#,##0.###" would make them wider
  // than a third of the chart; half of the last one may stand out to the
  // right of the plot. Left axis: its labels are one line high; their widest text sets
  // the left edge of the plot, and with it the columns of the points. So
  // that a long series is read once, not once for the y range and again for
  // the columns, the edge is first taken from a sample of the y values (or
  // their exact range, where a summary holds it); stage 4 confirms it. A
  // view gives the y range outright.
  void PlaceLabelEdges() {
    const bool logarithmic = IsLog(scales.x) || IsLog(scales.y);
    layout.x.range = view ? view->x : logarithmic ? *PlacedXRange(chart, summary, scales) : XRangeOf(chart);
    // On a logarithmic axis a range reaching below a thousandth has labels
    // that "#,##0.###" cannot write.
    layout.x.numberText = IsLog(scales.x) && layout.x.range.min < 0.001;
    endWidth = EndWidth();
    if (endWidth > MinPlotWidth()) {
      layout.x.numberText = true;
      endWidth = EndWidth();
    }
    bottom = layout.height - 1 - kMargin - metrics.height - ChartLayout::kTick;
    if (bottom - top < MinPlotHeight()) {
      // Text too high for the chart: the plot keeps its third all the same.
      bottom = std::min(layout.height - 1, top + MinPlotHeight());
      top = std::max(0, bottom - MinPlotHeight());
    }
    left = LeftEdgeFor(view ? view->y : summary != nullptr && AllPlaced() ? summary->ranges.y
                                      : AllPlaced() ? SampledYRange(chart) : SampledPlacedYRange(chart, scales));
  }

  // Whether every point is placed, as on linear axes.
  bool AllPlaced() const {
    if (!IsLog(scales.x) && !IsLog(scales.y)) return true;
    if (summary == nullptr) return false;
    return (!IsLog(scales.x) || summary->ranges.x.min > 0) && (!IsLog(scales.y) || summary->ranges.y.min > 0);
  }

  // The placed points' y range, read whole where the axes leave some out.
  AxisRange AllY() const {
    if (AllPlaced()) return summary != nullptr ? summary->ranges.y : RangesOf(chart).y;
    return PlacedRanges(chart, summary, scales)->y;
  }

  // A logarithmic axis's labels from pixelAtMin to pixelAtMax, for labels
  // of labelSize: its marks in "#,##0.###", or in the number text where the
  // axis already writes that, where its range reaches below a thousandth
  // (whose labels "#,##0.###" cannot write), where "#,##0.###" reads
  // neighbours alike (a range narrower than a thousandth, whose marks the
  // bottom axis then spaces for the number text's wider labels), or where
  // it writes a label wider than a third of the chart.
  void PlaceLogLabels(AxisLayout& axis, int pixelAtMin, int pixelAtMax, int labelSize) {
    axis.decimalStep = {};
    axis.step = 0;
    axis.labelSize = labelSize;
    if (axis.range.min < 0.001) axis.numberText = true;
    const std::vector<LogMark> marks = LogLatticeMarks(axis.range, pixelAtMin, pixelAtMax, labelSize);
    if (!axis.numberText) {
      axis.labels = WrittenLogLabels(marks, LabelForm::kGrouped, separator);
      if (WidestOf(axis.labels) <= MinPlotWidth() && !NeighboursReadTheSame(axis.labels)) return;
      axis.numberText = true;
    }
    axis.labels = WrittenLogLabels(marks, LabelForm::kNumberText, separator);
  }

  // The bottom labels of a logarithmic axis on the plot's width, made for
  // the width of the ends' texts, or of the widest label where that is wider
  // (the count only bounds the search).
  void PlaceLogXLabels() {
    int size = std::max(endWidth, xLabelFloor);
    for (int again = 0; again < 4; ++again) {
      PlaceLogLabels(layout.x, left, right, size);
      const int widest = WidestOf(layout.x.labels);
      if (widest <= size) break;
      size = widest;
    }
  }

  // After the legend: the right edge, with half the wider x end label, and
  // the left one held where the plot keeps its third. False, the plot
  // placed, where there is no room for it.
  bool PlacePlotEdges() {
    right -= endWidth / 2;
    left = KeptLeft(left);
    if (right > left && bottom > top) return true;
    if (!view) left = KeptLeft(LeftEdgeFor(AllY()));
    layout.plot = {left, top, right, bottom};
    return false;
  }

  // The runs of every series in the columns from leftEdge to the right edge.
  void ReadColumns(int leftEdge) {
    std::vector<ColumnRun> seriesRuns;
    const AxisMapping columns(layout.x.range, leftEdge, right, scales.x);
    runs.clear();
    runStarts.assign(1, 0);
    for (int s = 0; s < chart.SeriesCount(); ++s) {
      const TLineSeries& series = chart.Series(s);
      const auto xs = series.XValues.Values(), ys = series.YValues.Values();
      const auto [begin, end] = PlaceableInX(xs, SummaryOf(s), scales.x);
      ColumnRuns(xs, ys, begin, std::min(end, ys.size()), columns, SummaryOf(s), seriesRuns, scales.y);
      runs.insert(runs.end(), seriesRuns.begin(), seriesRuns.end());
      runStarts.push_back(runs.size());
    }
  }

  // Stage 4: the columns read with the guessed edge give the exact y range;
  // only an edge that this range moves costs a second reading. False, the
  // plot placed, where there is no room for it.
  bool ReadColumnsAndYRange() {
    if (!view) {
      ReadColumns(left);
      AxisRange y;
      if (!runs.empty()) {
        y = {runs[0].low, runs[0].high};
        for (const ColumnRun& run : runs) y = {std::min(y.min, run.low), std::max(y.max, run.high)};
      }
      // The same range as the guess, to the bit, gives the same labels.
      const bool known = std::bit_cast<std::uint64_t>(y.min) == std::bit_cast<std::uint64_t>(layout.y.range.min) &&
                         std::bit_cast<std::uint64_t>(y.max) == std::bit_cast<std::uint64_t>(layout.y.range.max);
      if (const int exactLeft = known ? left : KeptLeft(LeftEdgeFor(y)); exactLeft != left) {
        left = exactLeft;
        if (right > left) ReadColumns(left);
      }
    }
    layout.plot = {left, top, right, bottom};
    return right > left;
  }

  // The bottom axis's step and marks on the plot's width, for labels of
  // labelSize pixels.
  std::vector<LatticeMark> XMarks(int labelSize) {
    AxisLayout& axis = layout.x;
    axis.labelSize = labelSize;
    axis.decimalStep = LabelStepOf(axis.range, right - left, labelSize);
    axis.step = axis.decimalStep.Value();
    return LatticeMarks(axis.range, axis.decimalStep, left, right, LabelsThatFit(right - left, labelSize) + 1);
  }

  // The bottom axis's labels on the plot's width, in its form, the step made
  // for the width of the texts that form writes: the ends' (at least
  // xLabelFloor), or in the number text the widest label's where a label
  // between the ends is the wider one (1.2E-7 between 1E-7 and 3E-7). A
  // coarser step's labels have no more digits, so that search ends at once;
  // the count only bounds it.
  void PlaceXLabels() {
    const LabelForm form = FormOf(layout.x);
    layout.x.labels = WrittenLabels(XMarks(std::max(endWidth, xLabelFloor)), layout.x.decimalStep, form, separator);
    for (int again = 0; again < 4 && form == LabelForm::kNumberText; ++again) {
      const int widest = WidestOf(layout.x.labels);
      if (widest <= layout.x.labelSize) break;
      layout.x.labels = WrittenLabels(XMarks(widest), layout.x.decimalStep, form, separator);
    }
  }

  // The one decision of the bottom axis's form where "#,##0.###" stands
  // within its third: the number text where "#,##0.###" would read
  // neighbouring marks alike (a range far below a thousandth) and the
  // number text, on the plot and at the step its own wider end labels leave,
  // tells them apart. That step is no finer than the one "#,##0.###" had,
  // which is what the number text is there to tell apart. Where the number
  // text's end labels leave no room for the plot, the marks of the step
  // "#,##0.###" had decide. With the number text the right edge moves and
  // the columns are read anew; false where no plot is left.
  bool ChooseNumberText() {
    const std::vector<LatticeMark> grouped = XMarks(endWidth);
    const DecimalStep groupedStep = layout.x.decimalStep;
    if (!MarksReadAlike(grouped, groupedStep, LabelForm::kGrouped)) return true;
    const int groupedSize = layout.x.labelSize, groupedRight = right, groupedLeft = left;
    const int numberWidth = EndWidth(LabelForm::kNumberText);
    right += endWidth / 2 - numberWidth / 2;
    left = KeptLeft(left);
    const bool room = right > left;
    const bool apart =
        room ? !MarksReadAlike(XMarks(std::max(numberWidth, groupedSize)), layout.x.decimalStep, LabelForm::kNumberText)
             : !MarksReadAlike(grouped, groupedStep, LabelForm::kNumberText);
    if (!apart) {
      right = groupedRight, left = groupedLeft;
      return true;
    }
    layout.x.numberText = true;
    endWidth = numberWidth;
    xLabelFloor = groupedSize;
    layout.plot = {left, top, right, bottom};
    if (room && !view) ReadColumns(left);
    return room;
  }

  // A bottom label of a wide x end beside short left labels may stand out
  // left of the chart: the plot's left edge moves right to make room, as far
  // as the plot keeps its third, and the bottom labels are placed again on
  // the narrower plot (a coarser step there may move its first label: the
  // count bounds the search). Today's tables never need it. False where
  // the number text, which the narrower plot's step may need, leaves no plot.
  bool MakeRoomLeftOfBottomLabels() {
    const int textTop = bottom + ChartLayout::kTick + 1;
    for (int again = 0; again < 4; ++again) {
      BoxBottomLabels(layout.x.labels, textTop, metrics.height, measureLabel);
      if (layout.x.labels.empty()) return true;
      const int wanted = left + (kMargin - layout.x.labels.front().box.left);
      if (wanted <= left || KeptLeft(wanted) <= left) return true;
      left = KeptLeft(wanted);
      layout.plot = {left, top, right, bottom};
      if (!view) ReadColumns(left);
      if (!layout.x.numberText && !ChooseNumberText()) return false;
      PlaceXLabels();
    }
    BoxBottomLabels(layout.x.labels, textTop, metrics.height, measureLabel);
    return true;
  }

  // Stage 5: the bottom axis's form and labels on the plot's final width,
  // and the boxes of the labels of both axes beside their ticks, each inside
  // the chart; a label whose box cannot lie there (text higher or wider than
  // the chart leaves room for) is left out. The y labels' pixels follow the
  // plot's top and bottom, which stay. False, with no bottom labels, where
  // the number text leaves no room for the plot.
  bool PlaceLabels() {
    if (IsLog(scales.x)) {
      PlaceLogXLabels();
      BoxBottomLabels(layout.x.labels, bottom + ChartLayout::kTick + 1, metrics.height, measureLabel);
      return BoxLabelsInside();
    }
    const bool room = layout.x.numberText || ChooseNumberText();
    if (room) PlaceXLabels();
    if (!room || !MakeRoomLeftOfBottomLabels()) {
      layout.x.labels.clear();
      return false;
    }
    return BoxLabelsInside();
  }

  // The left labels' boxes, and of both axes those inside the chart.
  bool BoxLabelsInside() {
    BoxLeftLabels(layout.y.labels, left - ChartLayout::kTick - 2, metrics.height, measureLabel);
    KeepLabelsInside(layout.x.labels, layout.width, layout.height);
    KeepLabelsInside(layout.y.labels, layout.width, layout.height);
    return true;
  }

  // Stage 6: the runs of stage 4 in pixels, or, with a view, each series
  // clipped to it; a hidden series draws none.
  void PlaceLines(const std::vector<bool>& hidden) {
    const AxisMapping my(layout.y.range, bottom, top, scales.y);
    for (int s = 0; s < chart.SeriesCount(); ++s) {
      const TLineSeries& series = chart.Series(s);
      if (series.Count() < 2) continue;  // one point or none draws nothing
      if (IsHidden(hidden, s)) continue;
      SeriesLine line{series.SeriesColor, {}, {}, s};
      if (view) {
        ClipToView(series.XValues.Values(), series.YValues.Values(), SummaryOf(s), *view, layout.plot, line.points,
                   line.breaks, scales);
      } else {
        const auto first = runStarts[static_cast<std::size_t>(s)], end = runStarts[static_cast<std::size_t>(s) + 1];
        RunsToPixels(std::span<const ColumnRun>(runs.data() + first, end - first), my, line.points, &line.breaks);
      }
      if (line.points.empty()) continue;  // every point left out, or none in view
      layout.lines.push_back(std::move(line));
    }
  }
};

}  // namespace

namespace {

// The scales the layout follows: a logarithmic axis whose view reaches 0 or
// below, or where the scales leave no point, is linear.
AxisScales UsableScales(const TChart& chart, const ChartSummary* summary, const std::optional<ChartView>& view,
                        AxisScales scales) {
  if (view && !(view->x.min > 0)) scales.x = AxisScale::linear;
  if (view && !(view->y.min > 0)) scales.y = AxisScale::linear;
  if ((IsLog(scales.x) || IsLog(scales.y)) && !PlacedXRange(chart, summary, scales)) return {};
  return scales;
}

}  // namespace

AxisMapping XMapping(const ChartLayout& layout) noexcept {
  return AxisMapping(layout.x.range, layout.plot.left, layout.plot.right, layout.x.scale);
}

AxisMapping YMapping(const ChartLayout& layout) noexcept {
  return AxisMapping(layout.y.range, layout.plot.bottom, layout.plot.top, layout.y.scale);
}

ChartLayout LayoutChart(const TChart& chart, int width, int height, const TextMetrics& metrics,
                        char separator, const std::optional<ChartView>& view, const ChartSummary* summary,
                        const std::vector<bool>& hidden, AxisScales scales) {
  if (summary != nullptr && !summary->Matches(chart)) summary = nullptr;
  ChartLayout layout;
  layout.width = width;
  layout.height = height;
  Stages stages(chart, metrics, separator, view, summary, UsableScales(chart, summary, view, scales), layout);
  stages.PlaceTitle();
  layout.labelledAxes = chart.SeriesCount() > 0;
  if (!layout.labelledAxes) {
    stages.PlaceLegend();
    layout.plot = {kMargin, stages.top, stages.right, height - 1 - kMargin};
    return layout;
  }
  stages.PlaceLabelEdges();
  stages.PlaceLegend();
  for (LegendRow& row : layout.legendRows) row.hidden = row.series >= 0 && IsHidden(hidden, row.series);
  if (!stages.PlacePlotEdges() || !stages.ReadColumnsAndYRange()) return layout;
  if (!stages.PlaceLabels()) return layout;
  stages.PlaceLines(hidden);
  return layout;
}
