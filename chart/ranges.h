// The ranges a chart's axes run over: of a list of values, of the points of
// every series, and of a view. Plain arithmetic over the chart model.
#pragma once

#include <algorithm>
#include <span>

#include "core/series.h"

struct AxisRange {
  double min = 0;
  double max = 0;
};

// The smallest to the largest x and y of the points of every series.
struct PointRanges {
  AxisRange x, y;
};

// A part of a chart's plane to show instead of all its points: the axes run
// over these ranges (min <= max, both finite).
struct ChartView {
  AxisRange x, y;
};

// The smallest and largest of values, which must not be empty.
AxisRange YRangeOf(std::span<const double> values) noexcept;

// The ranges of the series of chart merged: the x range from each series'
// ends, as the model keeps x ascending, the y range from yRangeOf(s, ys) of
// each series s (its y values ys, not empty). Series without points do not
// count; 0..0 when there is no point at all.
template <class YRange>
PointRanges MergedRanges(const TChart& chart, YRange yRangeOf) {
  PointRanges ranges;
  bool any = false;
  for (int s = 0; s < chart.SeriesCount(); ++s) {
    const TLineSeries& series = chart.Series(s);
    const auto xs = series.XValues.Values();
    if (xs.empty()) continue;
    const AxisRange y = yRangeOf(s, series.YValues.Values());
    if (!any) {
      ranges = {{xs.front(), xs.back()}, y};
      any = true;
    } else {
      ranges = {{std::min(ranges.x.min, xs.front()), std::max(ranges.x.max, xs.back())},
                {std::min(ranges.y.min, y.min), std::max(ranges.y.max, y.max)}};
    }
  }
  return ranges;
}

// The ranges of every point of chart.
PointRanges RangesOf(const TChart& chart);
// The x range of RangesOf, from the series' ends alone.
AxisRange XRangeOf(const TChart& chart);
