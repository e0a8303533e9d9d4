#include "chart/layout.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <span>
#include <utility>

#include "chart/series_summary.h"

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
  return MergedRanges(chart, [](int, std::span<const double> ys) {
           const std::size_t stride = std::max<std::size_t>(1, ys.size() / 256);
           AxisRange y{ys[0], ys[0]};
           for (std::size_t i = 0; i < ys.size(); i += stride) y = {std::min(y.min, ys[i]), std::max(y.max, ys[i])};
           return AxisRange{std::min(y.min, ys.back()), std::max(y.max, ys.back())};
         })
      .y;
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
  const AxisRange x = view ? view->x : XRangeOf(chart);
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
