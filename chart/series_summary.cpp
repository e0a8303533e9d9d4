/*
 * Builds a pyramid of y ranges over each series and answers range questions from it instead of
 * from the points. Extend fills the pyramid from the bottom up, and YRange climbs it the same way.
 * SummarizeChart and ExtendChartSummary do this for a whole chart and merge the chart's ranges
 * from the digests, so the digests must be up to date before the merge. PlacedRanges and
 * PlacedXRange use a summary only while it matches the chart, and otherwise work from the points.
 */
#include "chart/series_summary.h"

#include <algorithm>
#include <utility>

#include "chart/plot_lines.h"

SeriesSummary::SeriesSummary(std::span<const double> xs, std::span<const double> ys) { Extend(xs, ys, 0); }

namespace {

AxisRange Widened(AxisRange r, AxisRange part) noexcept {
  r.min = part.min < r.min ? part.min : r.min;
  r.max = part.max > r.max ? part.max : r.max;
  return r;
}

}  // namespace

// Each level reads the one below once, from the first entry that changed:
// the points, then their blocks, then an eighth of those and so on, linear
// in what changed. Made afresh, everything changed.
void SeriesSummary::Extend(std::span<const double> xs, std::span<const double> ys, std::size_t from) {
  // The shorter span sets the count, so no block reads past the end of either.
  count_ = std::min(xs.size(), ys.size());
  if (count_ == 0) return;
  const std::size_t blocks = (count_ + kBlock - 1) / kBlock;
  // The block that holds from is read again whole, since it may have been only partly filled.
  // Growing from 130 points to 200, changed is 130 / 64 = 2: blocks 0 and 1 stay, 2 and 3 are
  // read.
  std::size_t changed = from / kBlock;
  firstX_.resize(blocks);
  if (levels_.empty()) levels_.emplace_back();
  std::vector<AxisRange>& leaves = levels_[0];
  leaves.resize(blocks);
  for (std::size_t b = changed; b < blocks; ++b) {
    const std::size_t begin = b * kBlock;
    firstX_[b] = xs[begin];
    leaves[b] = YRangeOf(ys.subspan(begin, std::min(kBlock, count_ - begin)));
  }
  // Levels are added until one has at most kFan entries: 10000 points make 157 blocks, then 20
  // entries, then 3, and there it stops.
  for (std::size_t k = 1; levels_[k - 1].size() > kFan; ++k) {
    // Must come before the references below are taken, as growing levels_ may move its elements.
    if (k == levels_.size()) levels_.emplace_back();
    const std::vector<AxisRange>& below = levels_[k - 1];
    std::vector<AxisRange>& level = levels_[k];
    // A level new above the old top is made whole.
    changed = std::min(changed / kFan, level.size());
    level.resize((below.size() + kFan - 1) / kFan);
    for (std::size_t i = changed; i < level.size(); ++i) {
      const std::size_t begin = i * kFan, end = std::min(begin + kFan, below.size());
      AxisRange r = below[begin];
      for (std::size_t e = begin + 1; e < end; ++e) r = Widened(r, below[e]);
      level[i] = r;
    }
  }
}

bool SeriesSummary::operator==(const SeriesSummary& other) const noexcept {
  const auto same = [](const std::vector<AxisRange>& a, const std::vector<AxisRange>& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](AxisRange p, AxisRange q) { return p.min == q.min && p.max == q.max; });
  };
  return count_ == other.count_ && firstX_ == other.firstX_ &&
         std::equal(levels_.begin(), levels_.end(), other.levels_.begin(), other.levels_.end(), same);
}

// Counts the entries in use, not the capacity the vectors may hold beyond them.
std::size_t SeriesSummary::Bytes() const noexcept {
  std::size_t bytes = firstX_.size() * sizeof(double);
  for (const std::vector<AxisRange>& level : levels_) bytes += level.size() * sizeof(AxisRange);
  return bytes;
}

// For [100, 2000) the whole blocks are 2 to 30, with points 100 to 127 and 1984 to 1999 read from
// ys. On level 0 the blocks 2 to 7 and 24 to 30 are taken, which leaves 8 to 23, that is entries 1
// and 2 of level 1.
AxisRange SeriesSummary::YRange(std::span<const double> ys, std::size_t begin, std::size_t end) const noexcept {
  std::size_t first = (begin + kBlock - 1) / kBlock, last = end / kBlock;  // the whole blocks [first, last)
  // No whole block lies inside, and first may even exceed last: [70, 100) gives first 2 and last
  // 1.
  if (first >= last) return YRangeOf(ys.subspan(begin, end - begin));
  // Starting from a block that belongs to the answer avoids a made-up start value; meeting it
  // again further down changes nothing.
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
    // Nothing lies above the top level, so what is left is taken here, aligned or not.
    if (&level == &levels_.back()) {
      while (first < last) widen(level[first++]);
    }
    first /= kFan;
    last /= kFan;
  }
  return r;
}

// Compares the revision, the number of series and their counts, but no point: a point moved
// without changing a count shows only through the revision.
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
  // MergedRanges skips series without points, which keeps YRange's rule that begin < end.
  summary.ranges = MergedRanges(chart, [&summary](int s, std::span<const double> ys) {
    return summary.series[static_cast<std::size_t>(s)].YRange(ys, 0, ys.size());
  });
  return summary;
}

void ExtendChartSummary(ChartSummary& summary, const TChart& chart, const std::vector<std::size_t>& firstChanged) {
  summary.revision = chart.Revision();
  // Series new to the chart get empty digests here, which the loop then fills.
  summary.series.resize(static_cast<std::size_t>(chart.SeriesCount()));
  for (int s = 0; s < chart.SeriesCount(); ++s) {
    const TLineSeries& series = chart.Series(s);
    const auto i = static_cast<std::size_t>(s);
    // A series beyond the end of firstChanged is read from its first point.
    summary.series[i].Extend(series.XValues.Values(), series.YValues.Values(), i < firstChanged.size() ? firstChanged[i] : 0);
  }
  summary.ranges = MergedRanges(chart, [&summary](int s, std::span<const double> ys) {
    return summary.series[static_cast<std::size_t>(s)].YRange(ys, 0, ys.size());
  });
}

namespace {

// An empty a means nothing has been merged yet. Starting from 0..0 instead would pull 0 into a
// range such as 5..9.
AxisRange Merged(const std::optional<AxisRange>& a, AxisRange b) noexcept {
  return a ? AxisRange{std::min(a->min, b.min), std::max(a->max, b.max)} : b;
}

// The first and last point of [begin, end) whose y an axis of scale places;
// none where no point there is placed.
std::optional<std::pair<std::size_t, std::size_t>> PlacedEnds(std::span<const double> ys, std::size_t begin,
                                                              std::size_t end, AxisScale scale) {
  while (begin < end && !Placeable(ys[begin], scale)) ++begin;
  while (end > begin && !Placeable(ys[end - 1], scale)) --end;
  if (begin >= end) return std::nullopt;
  return std::pair{begin, end - 1};
}

}  // namespace

std::optional<AxisRange> PlacedXRange(const TChart& chart, const ChartSummary* summary, AxisScales scales) {
  // A summary that does not match is dropped, as its blocks could describe other points than the
  // chart now has.
  if (summary != nullptr && !summary->Matches(chart)) summary = nullptr;
  std::optional<AxisRange> x;
  for (int s = 0; s < chart.SeriesCount(); ++s) {
    const auto xs = chart.Series(s).XValues.Values(), ys = chart.Series(s).YValues.Values();
    const SeriesSummary* digest = summary != nullptr ? &summary->series[static_cast<std::size_t>(s)] : nullptr;
    const auto [begin, end] = PlaceableInX(xs, digest, scales.x);
    const auto ends = PlacedEnds(ys, begin, std::min(end, ys.size()), scales.y);
    // As x ascends, the first and last placed points give the range, whatever lies between. With x
    // 1, 2, 3 and y -1, 5, 7 on a logarithmic y axis it is 2..3.
    if (ends) x = Merged(x, {xs[ends->first], xs[ends->second]});
  }
  return x;
}

std::optional<PointRanges> PlacedRanges(const TChart& chart, const ChartSummary* summary, AxisScales scales) {
  if (summary != nullptr && !summary->Matches(chart)) summary = nullptr;
  std::optional<AxisRange> x, y;
  for (int s = 0; s < chart.SeriesCount(); ++s) {
    const auto xs = chart.Series(s).XValues.Values(), ys = chart.Series(s).YValues.Values();
    const SeriesSummary* digest = summary != nullptr ? &summary->series[static_cast<std::size_t>(s)] : nullptr;
    auto [begin, end] = PlaceableInX(xs, digest, scales.x);
    end = std::min(end, ys.size());
    if (begin >= end) continue;
    AxisRange r = digest != nullptr ? digest->YRange(ys, begin, end) : YRangeOf(ys.subspan(begin, end - begin));
    // A smallest y above 0 proves that every point left is placed, and the range stands as it is.
    if (IsLog(scales.y) && !(r.min > 0)) {
      // Points of both kinds: the placed ones read one by one.
      const auto ends = PlacedEnds(ys, begin, end, scales.y);
      if (!ends) continue;
      // Narrows the run so that the x range below also starts and ends at placed points. With y
      // -1, 5, 0, 2, -3 the run becomes indices 1 to 3 and r becomes 2..5, the 0 between being
      // skipped.
      begin = ends->first, end = ends->second + 1;
      r = {ys[begin], ys[begin]};
      for (std::size_t i = begin; i < end; ++i) {
        if (ys[i] > 0) r = {std::min(r.min, ys[i]), std::max(r.max, ys[i])};
      }
    }
    x = Merged(x, {xs[begin], xs[end - 1]});
    y = Merged(y, r);
  }
  // x and y are set together, so one test covers both.
  if (!x) return std::nullopt;
  return PointRanges{*x, *y};
}

