/*
 * Condenses a chart's points into per-block extremes once, so that later range queries read few
 * points. SummarizeChart builds one digest per series and joins their ranges; Matches tells
 * whether the result still fits the chart. A digest keeps no y values, so YRange must be given the
 * same ys it was built from.
 */
#include "app/series_summary.h"

#include <algorithm>

SeriesSummary::SeriesSummary(std::span<const double> xs, std::span<const double> ys)
    : count_(std::min(xs.size(), ys.size())) {
  // Rounds up so that a partial last block gets an entry: 130 points make 3 blocks, the last of 2
  // points.
  const std::size_t blocks = (count_ + kBlock - 1) / kBlock;
  firstX_.resize(blocks);
  low_.resize(blocks);
  high_.resize(blocks);
  for (std::size_t b = 0; b < blocks; ++b) {
    const std::size_t begin = b * kBlock, end = std::min(begin + kBlock, count_);
    const AxisRange r = YRangeOf(ys.subspan(begin, end - begin));
    firstX_[b] = xs[begin];
    low_[b] = r.min;
    high_[b] = r.max;
  }
}

AxisRange SeriesSummary::YRange(std::span<const double> ys, std::size_t begin, std::size_t end) const noexcept {
  // Begin rounds up and end down: [100, 300) gives blocks 2 and 3 from the digest, leaving 100 to
  // 127 and 256 to 299 to read from ys.
  const std::size_t firstWhole = (begin + kBlock - 1) / kBlock, endWhole = end / kBlock;
  if (firstWhole >= endWhole) return YRangeOf(ys.subspan(begin, end - begin));
  AxisRange r{low_[firstWhole], high_[firstWhole]};
  for (std::size_t b = firstWhole + 1; b < endWhole; ++b) {
    r.min = low_[b] < r.min ? low_[b] : r.min;
    r.max = high_[b] > r.max ? high_[b] : r.max;
  }
  const auto widen = [&r](AxisRange part) {
    r.min = part.min < r.min ? part.min : r.min;
    r.max = part.max > r.max ? part.max : r.max;
  };
  if (begin < firstWhole * kBlock) widen(YRangeOf(ys.subspan(begin, firstWhole * kBlock - begin)));
  if (endWhole * kBlock < end) widen(YRangeOf(ys.subspan(endWhole * kBlock, end - endWhole * kBlock)));
  return r;
}

bool ChartSummary::Matches(const TChart& chart) const noexcept {
  // Equal series counts must be established first, as the loop indexes series by the chart's
  // numbering.
  if (revision != chart.Revision() || series.size() != static_cast<std::size_t>(chart.SeriesCount())) return false;
  for (int s = 0; s < chart.SeriesCount(); ++s) {
    if (series[static_cast<std::size_t>(s)].Count() != static_cast<std::size_t>(chart.Series(s).Count())) return false;
  }
  return true;
}

ChartSummary SummarizeChart(const TChart& chart) {
  ChartSummary summary;
  summary.revision = chart.Revision();
  summary.series.reserve(static_cast<std::size_t>(chart.SeriesCount()));
  bool any = false;
  for (int s = 0; s < chart.SeriesCount(); ++s) {
    const TLineSeries& series = chart.Series(s);
    const auto xs = series.XValues.Values(), ys = series.YValues.Values();
    summary.series.emplace_back(xs, ys);
    // An empty series keeps its digest, so indexes stay aligned, but has no ends to read.
    if (xs.empty()) continue;
    const AxisRange y = summary.series.back().YRange(ys, 0, ys.size());
    PointRanges& r = summary.ranges;
    if (!any) {
      // Ascending xs make the first and last the extremes.
      r = {{xs.front(), xs.back()}, y};
      any = true;
    } else {
      r = {{std::min(r.x.min, xs.front()), std::max(r.x.max, xs.back())},
           {std::min(r.y.min, y.min), std::max(r.y.max, y.max)}};
    }
  }
  return summary;
}
