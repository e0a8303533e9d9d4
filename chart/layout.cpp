#include "chart/layout.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <span>
#include <unordered_map>
#include <utility>

#include "chart/series_summary.h"

// A chart is laid out in six stages, in the order LayoutChart runs them, each
// placing what the ones after it need:
//   1. the title, at the top;
//   2. the legend, on the right, which narrows the plot;
//   3. the edges the labels need: half the widest x label's width on the
//      right, the widest y label's on the left, from a first guess at the y
//      range;
//   4. the columns of the points, which give the exact y range and, where it
//      moves the left edge, are read again;
//   5. the bottom axis's labels and the boxes of both axes' labels;
//   6. the series' lines.

namespace {

// Gaps, in pixels, between the panel's edge, the title, the labels and the
// legend; the picture's proportions beyond the display rules (those that
// fuzz/chart_layout_rules.h checks) are ours to choose.
constexpr int kMargin = 6;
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

  // Stage 2: the legend on the right, its rows from a tenth of the height
  // down to the bottom margin; the plot ends left of it.
  void PlaceLegend() {
    const int width = layout.width, height = layout.height;
    const int legendTop = height / 10;
    const int rowHeight = metrics.height + 2;
    const int fitRows = std::max(0, (height - kMargin - ChartLayout::kShadow - legendTop - 2 * kLegendPadding) /
                                        std::max(rowHeight, 1));
    // A box too narrow for a row's symbol and a pixel of its text holds no row.
    constexpr int kNarrowestBox = 2 * kLegendPadding + kSymbolWidth + kLegendGap + 1;
    if (width / 2 >= kNarrowestBox) layout.legendRows = LegendRows(chart, fitRows, separator);
    right = width - 1 - kMargin;
    if (layout.legendRows.empty()) return;
    int textWidth = 0;
    for (const LegendRow& row : layout.legendRows) textWidth = std::max(textWidth, WidthOf(row.text));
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

  // The left axis's labels for the y range y, and the left edge of the plot
  // that their widest text sets.
  int LeftEdgeFor(AxisRange y) {
    const int h = metrics.height;
    layout.y.range = y;
    layout.y.decimalStep = LabelStepOf(y, bottom - top, h);
    layout.y.step = layout.y.decimalStep.Value();
    layout.y.labels = AxisLabels(y, layout.y.decimalStep, bottom, top, LabelsThatFit(bottom - top, h) + 1, separator);
    int labelWidth = 0;
    for (const AxisLabel& label : layout.y.labels) labelWidth = std::max(labelWidth, WidthOf(label.text));
    return kMargin + labelWidth + ChartLayout::kTick + 1;
  }

  // Stage 3. Bottom axis: the labels are as wide as the wider text of the
  // range's ends; half of the last one may stand out to the right of the
  // plot. Left axis: its labels are one line high; their widest text sets
  // the left edge of the plot, and with it the columns of the points. So
  // that a long series is read once, not once for the y range and again for
  // the columns, the edge is first taken from a sample of the y values (or
  // their exact range, where a summary holds it); stage 4 confirms it. A
  // view gives the y range outright. False, the plot placed, where there is
  // no room for it.
  bool PlaceLabelEdges() {
    const AxisRange x = view ? view->x : XRangeOf(chart);
    layout.x.range = x;
    endWidth = std::max(WidthOf(LabelText(x.min, separator)), WidthOf(LabelText(x.max, separator)));
    right -= endWidth / 2;
    bottom = layout.height - 1 - kMargin - metrics.height - ChartLayout::kTick;
    left = LeftEdgeFor(view ? view->y : summary != nullptr ? summary->ranges.y : SampledYRange(chart));
    if (right > left && bottom > top) return true;
    if (!view) left = LeftEdgeFor(summary != nullptr ? summary->ranges.y : RangesOf(chart).y);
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
      if (const int exactLeft = known ? left : LeftEdgeFor(y); exactLeft != left) {
        left = exactLeft;
        if (right > left) ReadColumns(left);
      }
    }
    layout.plot = {left, top, right, bottom};
    return right > left;
  }

  // Stage 5: the bottom axis's labels on the plot's final width, and the
  // boxes of the labels of both axes beside their ticks.
  void PlaceLabels() {
    const int h = metrics.height;
    const AxisRange x = layout.x.range;
    layout.x.decimalStep = LabelStepOf(x, right - left, endWidth);
    layout.x.step = layout.x.decimalStep.Value();
    layout.x.labels =
        AxisLabels(x, layout.x.decimalStep, left, right, LabelsThatFit(right - left, endWidth) + 1, separator);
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
  }

  // Stage 6: the runs of stage 4 in pixels, or, with a view, each series
  // clipped to it.
  void PlaceLines() {
    const AxisMapping my(layout.y.range, bottom, top);
    for (int s = 0; s < chart.SeriesCount(); ++s) {
      const TLineSeries& series = chart.Series(s);
      if (series.Count() < 2) continue;  // one point or none draws nothing
      SeriesLine line{series.SeriesColor, {}, {}};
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
                        char separator, const std::optional<ChartView>& view, const ChartSummary* summary) {
  if (summary != nullptr && !summary->Matches(chart)) summary = nullptr;
  ChartLayout layout;
  layout.width = width;
  layout.height = height;
  Stages stages(chart, metrics, separator, view, summary, layout);
  stages.PlaceTitle();
  stages.PlaceLegend();
  layout.labelledAxes = chart.SeriesCount() > 0;
  if (!layout.labelledAxes) {
    layout.plot = {kMargin, stages.top, stages.right, height - 1 - kMargin};
    return layout;
  }
  if (!stages.PlaceLabelEdges() || !stages.ReadColumnsAndYRange()) return layout;
  stages.PlaceLabels();
  stages.PlaceLines();
  return layout;
}
