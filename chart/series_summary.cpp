/*
 * Condenses a series into ranges from the bottom up and answers y range queries from them. The
 * constructor reduces blocks of points to their first x and y range, then merges those ranges
 * level by level until at most kFan remain. YRange combines stray points with whole entries from
 * as high a level as fits. SummarizeChart does this per series and stamps the result with the
 * chart's revision, which Matches compares.
 */
#include "chart/series_summary.h"

#include <algorithm>

SeriesSummary::SeriesSummary(std::span<const double> xs, std::span<const double> ys)
    : count_(std::min(xs.size(), ys.size())) {
  if (count_ == 0) return;
  // Each level reads the one below once: the points, then n / kBlock
  // entries, then an eighth of those and so on, linear in all.
  const std::size_t blocks = (count_ + kBlock - 1) / kBlock;
  firstX_.resize(blocks);
  std::vector<AxisRange> leaves(blocks);
  for (std::size_t b = 0; b < blocks; ++b) {
    const std::size_t begin = b * kBlock;
    firstX_[b] = xs[begin];
    leaves[b] = YRangeOf(ys.subspan(begin, std::min(kBlock, count_ - begin)));
  }
  levels_.push_back(std::move(leaves));
  // For 100000 points the levels hold 1563, 196, 25 and 4 entries. below refers into levels_, so
  // it must not be used after the push_back, which may move the vectors.
  while (levels_.back().size() > kFan) {
    const std::vector<AxisRange>& below = levels_.back();
    std::vector<AxisRange> level((below.size() + kFan - 1) / kFan);
    for (std::size_t i = 0; i < level.size(); ++i) {
      const std::size_t begin = i * kFan, end = std::min(begin + kFan, below.size());
      AxisRange r = below[begin];
      for (std::size_t k = begin + 1; k < end; ++k) {
        r.min = below[k].min < r.min ? below[k].min : r.min;
        r.max = below[k].max > r.max ? below[k].max : r.max;
      }
      level[i] = r;
    }
    levels_.push_back(std::move(level));
  }
}

std::size_t SeriesSummary::Bytes() const noexcept {
  std::size_t bytes = firstX_.size() * sizeof(double);
  for (const std::vector<AxisRange>& level : levels_) bytes += level.size() * sizeof(AxisRange);
  return bytes;
}

AxisRange SeriesSummary::YRange(std::span<const double> ys, std::size_t begin, std::size_t end) const noexcept {
  // For points 100 to 1999, first is 2 and last is 31: points 100 to 127 and 1984 to 1999 come
  // from ys. Level 0 then gives blocks 2 to 7 and 24 to 30, and level 1 its entries 1 and 2 for
  // the blocks between.
  std::size_t first = (begin + kBlock - 1) / kBlock, last = end / kBlock;  // the whole blocks [first, last)
  if (first >= last) return YRangeOf(ys.subspan(begin, end - begin));
  AxisRange r = levels_[0][first];
  const auto widen = [&r](AxisRange part) {
    r.min = part.min < r.min ? part.min : r.min;
    r.max = part.max > r.max ? part.max : r.max;
  };
  if (begin < first * kBlock) widen(YRangeOf(ys.subspan(begin, first * kBlock - begin)));
  if (last * kBlock < end) widen(YRangeOf(ys.subspan(last * kBlock, end - last * kBlock)));
  // Up the levels: the entries at either end that do not fill a whole entry
  // of the level above are taken here, the rest from above.
  for (const std::vector<AxisRange>& level : levels_) {
    if (first >= last) break;
    while (first < last && first % kFan != 0) widen(level[first++]);
    while (last > first && last % kFan != 0) widen(level[--last]);
    // The top level has no level above it to take whole groups, so its remaining entries are read
    // here.
    if (&level == &levels_.back()) {
      while (first < last) widen(level[first++]);
    }
    first /= kFan;
    last /= kFan;
  }
  return r;
}

bool ChartSummary::Matches(const TChart& chart) const noexcept {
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
  for (int s = 0; s < chart.SeriesCount(); ++s) {
    const TLineSeries& series = chart.Series(s);
    summary.series.emplace_back(series.XValues.Values(), series.YValues.Values());
  }
  // The digests must be built first, as the lambda looks them up by index. MergedRanges skips
  // empty series, so YRange is not given an empty run.
  summary.ranges = MergedRanges(chart, [&summary](int s, std::span<const double> ys) {
    return summary.series[static_cast<std::size_t>(s)].YRange(ys, 0, ys.size());
  });
  return summary;
}
