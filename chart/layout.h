// Where everything of a chart goes, in pixels: title, plot area, axes and
// their labels, grid, legend and the lines of the series. Plain arithmetic
// over the chart model and a text measurement; no painting, no toolkit.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "chart/label_placement.h"
#include "chart/legend.h"
#include "chart/pixels.h"
#include "chart/plot_lines.h"
#include "chart/ranges.h"
#include "core/series.h"

struct ChartSummary;

struct TextMetrics {
  std::function<int(std::string_view)> width;  // advance of a UTF-8 text
  int height = 0;                              // one line
};

struct AxisLayout {
  AxisRange range;
  AxisScale scale = AxisScale::linear;  // logarithmic: range.min above 0, labels at 1, 2 and 5 decades
  double step = 0;  // 0: no labels, or a logarithmic axis; the nearest double to decimalStep
  DecimalStep decimalStep;
  std::vector<AxisLabel> labels;
  bool numberText = false;  // labels in the table's number text, not "#,##0.###"
  int labelSize = 0;        // the width (bottom) or height (left) of a label the step makes room for
};

struct SeriesLine {
  TColor color = clBlack;
  std::vector<PixelPoint> points;
  std::vector<std::size_t> breaks;  // where a line cut by a view begins anew
  int series = -1;                  // the series it draws; -1 for a line of no series
};

struct ChartLayout {
  int width = 0, height = 0;
  std::string title;
  PixelRect titleBox;
  PixelRect plot;
  bool labelledAxes = false;  // left and bottom labelled; otherwise four bare axes
  AxisLayout x, y;
  bool legend = false;
  PixelRect legendBox;  // its shadow lies kShadow pixels right and below
  std::vector<LegendRow> legendRows;
  std::vector<SeriesLine> lines;  // in series order: later ones are drawn on top
  static constexpr int kMargin = 6;  // between the panel's edge and what it holds
  static constexpr int kShadow = 2;
  static constexpr int kTick = 3;
};

// The layout of chart on a panel of width x height pixels: of all its points,
// or, with a view, of that part of the plane. A summary that Matches chart
// spares reading most of the points; the layout is the same without it.
// hidden[s] true hides series s: it draws no line and its legend row is
// marked hidden, while the axes keep the ranges of every point. scales makes
// an axis logarithmic: the points of 0 or below on it are left out of the
// lines and the ranges; an axis whose view reaches 0 or below, or scales that
// leave no point, are laid out linear (AxisLayout::scale says which).
ChartLayout LayoutChart(const TChart& chart, int width, int height, const TextMetrics& metrics,
                        char separator, const std::optional<ChartView>& view = std::nullopt,
                        const ChartSummary* summary = nullptr, const std::vector<bool>& hidden = {},
                        AxisScales scales = {});

// The pixel mappings of layout's plot: x from its left to its right edge, y
// from its bottom to its top, each in its axis's scale.
AxisMapping XMapping(const ChartLayout& layout) noexcept;
AxisMapping YMapping(const ChartLayout& layout) noexcept;
