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
// Whatever the values, the plot keeps a third of the chart each way: an
// axis whose labels in "#,##0.###" would stand wider than that third, or
// would read alike where the table's number text tells them apart, writes
// them in the number text instead; a legend text too wide for what the
// plot and its labels leave is written in the number text too, or cut short.
// Tables of ordinary values never meet these limits.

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

bool IsHidden(const std::vector<bool>& hidden, int s) {
  return static_cast<std::size_t>(s) < hidden.size() && hidden[static_cast<std::size_t>(s)];
}

// What the stages share: the chart, how its texts measure, and the layout as
// far as the stages before have placed it.
struct Stages {
  Stages(const TChart& c, const TextMetrics& m, char s, const std::optional<ChartView>& v, const ChartSummary* sum,
         ChartLayout& l)
      : chart(c), metrics(m), separator(s), view(v), summary(sum), layout(l) {}

  const TChart& chart;
  const TextMetrics& metrics;
  const char separator;
  const std::optional<ChartView>& view;
  const ChartSummary* const summary;  // one that Matches chart, or none
  ChartLayout& layout;

  // Each text measured once: the labels are measured for the plot's edges
  // and again for their boxes, and measuring text is most of what a small
  // chart's layout costs.
  std::unordered_map<std::string, int> measured;
  // The plot's edges, as far as the stages have found them.
  int top = kMargin, right = 0, bottom = 0, left = 0;
  int endWidth = 0;  // the wider text of the x range's ends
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

  // An axis's labels in the number text, where "#,##0.###" writes them wider
  // than a third of the chart (tooWide), or alike where the number text does
  // not.
  void ChooseLabelForm(AxisLayout& axis, bool tooWide) {
    axis.numberText = false;
    if (!tooWide && !NeighboursReadTheSame(axis.labels)) return;
    std::vector<AxisLabel> numbered = axis.labels;
    for (AxisLabel& label : numbered) label.text = NumberLabelText(label, axis.decimalStep, separator);
    if (!tooWide && NeighboursReadTheSame(numbered)) return;
    axis.labels = std::move(numbered);
    axis.numberText = true;
  }

  // The wider text of the x range's ends, in the bottom axis's form.
  int EndWidth() {
    const AxisRange x = layout.x.range;
    const auto text = [this](double value) {
      return layout.x.numberText ? NumberLabelText(value, separator) : LabelText(value, separator);
    };
    return std::max(WidthOf(text(x.min)), WidthOf(text(x.max)));
  }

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
  // that their widest text sets.
  int LeftEdgeFor(AxisRange y) {
    const int h = metrics.height;
    layout.y.range = y;
    layout.y.decimalStep = LabelStepOf(y, bottom - top, h);
    layout.y.step = layout.y.decimalStep.Value();
    layout.y.labelSize = h;
    layout.y.labels = AxisLabels(y, layout.y.decimalStep, bottom, top, LabelsThatFit(bottom - top, h) + 1, separator);
    ChooseLabelForm(layout.y, WidestOf(layout.y.labels) > MinPlotWidth());
    return kMargin + WidestOf(layout.y.labels) + ChartLayout::kTick + 1;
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
    layout.x.range = view ? view->x : XRangeOf(chart);
    layout.x.numberText = false;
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
    left = LeftEdgeFor(view ? view->y : summary != nullptr ? summary->ranges.y : SampledYRange(chart));
  }

  // After the legend: the right edge, with half the wider x end label, and
  // the left one held where the plot keeps its third. False, the plot
  // placed, where there is no room for it.
  bool PlacePlotEdges() {
    right -= endWidth / 2;
    left = KeptLeft(left);
    if (right > left && bottom > top) return true;
    if (!view) left = KeptLeft(LeftEdgeFor(summary != nullptr ? summary->ranges.y : RangesOf(chart).y));
    layout.plot = {left, top, right, bottom};
    return false;
  }

  // The runs of every series in the columns from leftEdge to the right edge.
  void ReadColumns(int leftEdge) {
    std::vector<ColumnRun> seriesRuns;
    const AxisMapping columns(layout.x.range, leftEdge, right);
    runs.clear();
    runStarts.assign(1, 0);
    for (int s = 0; s < chart.SeriesCount(); ++s) {
      const TLineSeries& series = chart.Series(s);
      const auto xs = series.XValues.Values(), ys = series.YValues.Values();
      ColumnRuns(xs, ys, 0, std::min(xs.size(), ys.size()), columns, SummaryOf(s), seriesRuns);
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

  // The bottom axis's step and labels on the plot's width.
  void PlaceXLabels() {
    const AxisRange x = layout.x.range;
    const auto place = [&](int labelSize) {
      layout.x.labelSize = labelSize;
      layout.x.decimalStep = LabelStepOf(x, right - left, labelSize);
      layout.x.step = layout.x.decimalStep.Value();
      layout.x.labels =
          AxisLabels(x, layout.x.decimalStep, left, right, LabelsThatFit(right - left, labelSize) + 1, separator);
      if (layout.x.numberText) {
        for (AxisLabel& label : layout.x.labels) label.text = NumberLabelText(label, layout.x.decimalStep, separator);
      }
    };
    place(endWidth);
    // In the number text a label between the ends can be the wider one
    // (1.2E-7 between 1E-7 and 3E-7): the step is found again for it. A
    // coarser step's labels have no more digits, so this ends at once; the
    // count only bounds it.
    for (int again = 0; again < 4 && layout.x.numberText; ++again) {
      const int widest = WidestOf(layout.x.labels);
      if (widest <= layout.x.labelSize) break;
      place(widest);
    }
  }

  // Stage 5: the bottom axis's labels on the plot's final width, and the
  // boxes of the labels of both axes beside their ticks. Labels that read
  // alike in "#,##0.###" but not in the number text (a range far below a
  // thousandth) are laid out again in the number text, whose end labels are
  // wider: the right edge moves, and the columns are read anew. False, with
  // no bottom labels, where that leaves no room for the plot.
  bool PlaceLabels() {
    const int h = metrics.height;
    PlaceXLabels();
    if (!layout.x.numberText) {
      ChooseLabelForm(layout.x, false);
      if (layout.x.numberText) {
        right += endWidth / 2;
        endWidth = EndWidth();
        right -= endWidth / 2;
        left = KeptLeft(left);
        layout.plot = {left, top, right, bottom};
        if (right <= left) {
          layout.x.labels.clear();
          return false;
        }
        if (!view) ReadColumns(left);
        PlaceXLabels();
        // The y labels' pixels follow the plot's top and bottom, which stay.
      }
    }
    for (AxisLabel& label : layout.y.labels) {
      const int w = WidthOf(label.text);
      const int textRight = left - ChartLayout::kTick - 2;
      label.box = {textRight - w + 1, label.pixel - h / 2, textRight, label.pixel - h / 2 + h - 1};
    }
    for (AxisLabel& label : layout.x.labels) {
      const int w = WidthOf(label.text);
      const int textTop = bottom + ChartLayout::kTick + 1;
      label.box = {label.pixel - w / 2, textTop, label.pixel - w / 2 + w - 1, textTop + h - 1};
    }
    return true;
  }

  // Stage 6: the runs of stage 4 in pixels, or, with a view, each series
  // clipped to it; a hidden series draws none.
  void PlaceLines(const std::vector<bool>& hidden) {
    const AxisMapping my(layout.y.range, bottom, top);
    for (int s = 0; s < chart.SeriesCount(); ++s) {
      const TLineSeries& series = chart.Series(s);
      if (series.Count() < 2) continue;  // one point or none draws nothing
      if (IsHidden(hidden, s)) continue;
      SeriesLine line{series.SeriesColor, {}, {}, s};
      if (view) {
        ClipToView(series.XValues.Values(), series.YValues.Values(), SummaryOf(s), *view, layout.plot, line.points,
                   line.breaks);
        if (line.points.empty()) continue;
      } else {
        const auto first = runStarts[static_cast<std::size_t>(s)], end = runStarts[static_cast<std::size_t>(s) + 1];
        RunsToPixels(std::span<const ColumnRun>(runs.data() + first, end - first), my, line.points);
      }
      layout.lines.push_back(std::move(line));
    }
  }
};

}  // namespace

ChartLayout LayoutChart(const TChart& chart, int width, int height, const TextMetrics& metrics,
                        char separator, const std::optional<ChartView>& view, const ChartSummary* summary,
                        const std::vector<bool>& hidden) {
  if (summary != nullptr && !summary->Matches(chart)) summary = nullptr;
  ChartLayout layout;
  layout.width = width;
  layout.height = height;
  Stages stages(chart, metrics, separator, view, summary, layout);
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
