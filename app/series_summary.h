// A small digest of each series' points, so that drawing any part of a chart
// reads only the points that part needs: per block of kBlock points its first
// x and its smallest and largest y. Plain arithmetic; no toolkit.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "app/chart_layout.h"
#include "core/series.h"

class SeriesSummary {
 public:
  // Small enough that a column's stray ends cost little to read, large enough
  // that the digest is a small part of the points: three doubles per 64
  // points against the points' two, about 2.3 %.
  static constexpr std::size_t kBlock = 64;

  SeriesSummary() = default;
  // Reads xs and ys (equal sizes, xs ascending) once; allocates three doubles
  // per block.
  SeriesSummary(std::span<const double> xs, std::span<const double> ys);

  std::size_t Count() const noexcept { return count_; }
  // What the digest holds, in bytes.
  std::size_t Bytes() const noexcept { return (firstX_.size() + low_.size() + high_.size()) * sizeof(double); }
  // The smallest and largest of ys[begin, end), begin < end <= Count(): the
  // whole blocks inside from the digest, only the stray ends from ys.
  AxisRange YRange(std::span<const double> ys, std::size_t begin, std::size_t end) const noexcept;
  // The first index in [from, Count()) whose x is not before(x), or Count();
  // before must be true for a prefix of xs and false after it. Searches the
  // blocks' first x, then one block.
  template <class Before>
  std::size_t PartitionPoint(std::span<const double> xs, std::size_t from, Before before) const;

 private:
  std::size_t count_ = 0;
  std::vector<double> firstX_, low_, high_;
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

template <class Before>
std::size_t SeriesSummary::PartitionPoint(std::span<const double> xs, std::size_t from, Before before) const {
  if (from >= count_) return count_;
  // The first block after from's own whose first x is not before: the
  // answer lies in the block ahead of it.
  const std::size_t fromBlock = from / kBlock;
  std::size_t lo = fromBlock + 1, hi = firstX_.size();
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
