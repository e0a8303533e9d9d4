// A small digest of each series' points, so that drawing any part of a chart
// reads only the points that part needs: per block of kBlock points its first
// x and its smallest and largest y. Plain arithmetic; no toolkit.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "chart/axis_scale.h"
#include "chart/ranges.h"
#include "core/series.h"

class SeriesSummary {
 public:
  // Per block of kBlock points the digest keeps its first x, for the
  // searches along x, and its smallest and largest y; level upon level, the
  // smallest and largest y of each kFan entries of the level below, so that
  // the range of a run of n points reads about 2 kFan log(n) / log(kFan)
  // entries and at most 2 kBlock points. Per point that is three doubles per
  // kBlock points and 8 / 7 of two for the levels: about 2.6 % of the 16
  // bytes of a point.
  static constexpr std::size_t kBlock = 64;
  static constexpr std::size_t kFan = 8;

  SeriesSummary() = default;
  // Reads xs and ys (equal sizes, xs ascending) once; allocates as above.
  SeriesSummary(std::span<const double> xs, std::span<const double> ys);

  // The digest of xs and ys made from this one, where the points before
  // from are those it was made on and the rest are new or moved: the blocks
  // from from's on read again, and above them the entries they make up, so
  // an append costs in proportion to the points added. Equals a digest made
  // afresh. from <= Count() <= xs.size().
  void Extend(std::span<const double> xs, std::span<const double> ys, std::size_t from);

  // The same entries: what a digest made afresh is compared with.
  bool operator==(const SeriesSummary& other) const noexcept;

  std::size_t Count() const noexcept { return count_; }
  // What the digest holds, in bytes.
  std::size_t Bytes() const noexcept;
  // The smallest and largest of ys[begin, end), begin < end <= Count(): the
  // whole blocks inside from the digest, only the stray ends from ys.
  AxisRange YRange(std::span<const double> ys, std::size_t begin, std::size_t end) const noexcept;
  // The first index in [from, Count()) whose x is not before(x), or Count();
  // before must be true for a prefix of xs and false after it. Searches the
  // blocks' first x outward from from's block, then one block, so an answer
  // d points on costs about 2 log2(d / kBlock) + log2(kBlock) steps.
  template <class Before>
  std::size_t PartitionPoint(std::span<const double> xs, std::size_t from, Before before) const;

 private:
  std::size_t count_ = 0;
  std::vector<double> firstX_;
  // levels_[0] per block, levels_[k] per kFan entries of levels_[k - 1].
  std::vector<std::vector<AxisRange>> levels_;
};

// The summaries of every series of a chart, for one revision of it.
struct ChartSummary {
  std::uint64_t revision = 0;
  std::vector<SeriesSummary> series;
  PointRanges ranges;  // RangesOf the chart, from the digests
  // True when this summarises chart as it is now.
  bool Matches(const TChart& chart) const noexcept;
};
// Reads every point of chart once.
ChartSummary SummarizeChart(const TChart& chart);
// summary made for chart before points were added to its series, none
// removed: of series s those from firstChanged[s] on are new or moved.
// Extends each digest and takes the ranges from them; equals
// SummarizeChart(chart).
void ExtendChartSummary(ChartSummary& summary, const TChart& chart, const std::vector<std::size_t>& firstChanged);

// The ranges of the points that axes of scales place: on a logarithmic
// axis only the points above 0 on it count, and a point counts only where
// both axes place it. None where no point is placed. summary, where not
// null, Matches chart: with it a series whose placed points' y are all
// above 0 or none of them is read only at its ends; one of both kinds is
// read whole on a logarithmic y axis.
std::optional<PointRanges> PlacedRanges(const TChart& chart, const ChartSummary* summary, AxisScales scales);
// The x range of PlacedRanges alone: each series read from its ends to its
// first and last placed point.
std::optional<AxisRange> PlacedXRange(const TChart& chart, const ChartSummary* summary, AxisScales scales);

template <class Before>
std::size_t SeriesSummary::PartitionPoint(std::span<const double> xs, std::size_t from, Before before) const {
  if (from >= count_) return count_;
  // The first block after from's own whose first x is not before: the
  // answer lies in the block ahead of it. Gallops out from from's block, as
  // the answer sought is mostly near, then bisects what the gallop left.
  const std::size_t fromBlock = from / kBlock, blocks = firstX_.size();
  std::size_t lo = fromBlock + 1, hi = lo;
  for (std::size_t step = 1; hi < blocks && before(firstX_[hi]); step *= 2) {
    lo = hi + 1;
    hi = lo + step;
  }
  hi = std::min(hi, blocks);
  while (lo < hi) {
    const std::size_t mid = lo + (hi - lo) / 2;
    if (before(firstX_[mid])) lo = mid + 1; else hi = mid;
  }
  std::size_t begin = std::max(from, (lo - 1) * kBlock), end = std::min(lo * kBlock, count_);
  while (begin < end) {
    const std::size_t mid = begin + (end - begin) / 2;
    if (before(xs[mid])) begin = mid + 1; else end = mid;
  }
  return begin;
}
