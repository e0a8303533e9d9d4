/*
 * Holds the digest of a series, and the summary of a whole chart built from such digests, to the
 * answers a plain walk over the points gives. Ranges and searches are compared with the standard
 * algorithms on the same vectors, since the digest's queries take the points again beside it. The
 * chart tests then check that a summary notices a changed chart, and that extending one after
 * points were added equals summarizing the chart anew.
 */
#include "chart/series_summary.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <random>
#include <vector>

namespace {

// The fast sine turns about every 17 points, so even short stretches have their own lows and
// highs; the slow one shifts these from block to block, so that a wrong block gives a wrong range.
std::vector<double> Wobble(std::size_t n) {
  std::vector<double> ys(n);
  for (std::size_t i = 0; i < n; ++i) ys[i] = std::sin(double(i) * 0.37) * 100 + std::sin(double(i) * 0.001) * 7;
  return ys;
}

TEST(SeriesSummary, YRangeEqualsTheRangeOfThePointsAcrossBlockEdges) {
  constexpr std::size_t n = 1000;
  const std::vector<double> ys = Wobble(n);
  std::vector<double> xs(n);
  for (std::size_t i = 0; i < n; ++i) xs[i] = double(i);
  const SeriesSummary summary(xs, ys);
  constexpr std::size_t b = SeriesSummary::kBlock;
  // Ends are exclusive. The cases take in single points, whole blocks, and ranges cut at either
  // end: {b - 1, b + 1} has two points and no whole block, while {b + 3, 5 * b - 2} has blocks 2
  // and 3 whole between two partial ones.
  const std::pair<std::size_t, std::size_t> cases[] = {
      {0, 1},     {0, n},     {0, b},         {1, b},     {0, b + 1},     {b - 1, b + 1}, {b, 2 * b},
      {b + 3, 5 * b - 2},    {3, n - 3},     {n - 1, n}, {7 * b, n},      {2 * b, 2 * b + 1}};
  for (const auto& [begin, end] : cases) {
    SCOPED_TRACE(testing::Message() << begin << ".." << end);
    const auto [lo, hi] = std::minmax_element(ys.begin() + std::ptrdiff_t(begin), ys.begin() + std::ptrdiff_t(end));
    const AxisRange r = summary.YRange(ys, begin, end);
    // Exact equality is right here, as the range is made of values picked from ys, not computed
    // from them.
    EXPECT_EQ(r.min, *lo);
    EXPECT_EQ(r.max, *hi);
  }
}

// Ranges that span many levels of the digest, and ones that end in a last
// leaf of fewer points than the others.
TEST(SeriesSummary, YRangeEqualsTheRangeOfThePointsOverEveryLevel) {
  for (const std::size_t n : {std::size_t{50'000}, std::size_t{50'007}}) {
    const std::vector<double> ys = Wobble(n);
    std::vector<double> xs(n);
    for (std::size_t i = 0; i < n; ++i) xs[i] = double(i);
    const SeriesSummary summary(xs, ys);
    // Seeded with the count, so a failing range comes up again on the next run.
    std::mt19937_64 random(n);
    for (int k = 0; k < 2000; ++k) {
      std::size_t begin = std::uniform_int_distribution<std::size_t>(0, n - 1)(random);
      // Drawn from begin + 1 up, so no range is empty; moving end to n or begin to 0 below only
      // widens it.
      std::size_t end = std::uniform_int_distribution<std::size_t>(begin + 1, n)(random);
      if (k % 10 == 0) end = n;
      if (k % 10 == 1) begin = 0;
      SCOPED_TRACE(testing::Message() << begin << ".." << end << " of " << n);
      const auto [lo, hi] = std::minmax_element(ys.begin() + std::ptrdiff_t(begin), ys.begin() + std::ptrdiff_t(end));
      const AxisRange r = summary.YRange(ys, begin, end);
      ASSERT_EQ(r.min, *lo);
      ASSERT_EQ(r.max, *hi);
    }
  }
}

TEST(SeriesSummary, PartitionPointAgreesWithTheStandardSearch) {
  // Runs of equal x, so that a run crosses block edges.
  constexpr std::size_t n = 5000;
  std::vector<double> xs(n), ys(n, 0);
  // x = 1 fills indices 37 to 73 and so crosses index 64. The last x is floor(4999 / 37) = 135, so
  // searching for 135 or 500 runs to the end, n.
  for (std::size_t i = 0; i < n; ++i) xs[i] = std::floor(double(i) / 37);
  const SeriesSummary summary(xs, ys);
  for (const double value : {-1.0, 0.0, 0.5, 1.0, 17.0, 63.0, 100.0, 135.0, 500.0}) {
    // A start already past the last x that fits must come back unchanged, as must n, where nothing
    // is left to search.
    for (const std::size_t from : {std::size_t{0}, std::size_t{1}, std::size_t{63}, std::size_t{64}, std::size_t{650},
                                   std::size_t{4999}, n}) {
      SCOPED_TRACE(testing::Message() << "x <= " << value << " from " << from);
      const auto before = [value](double x) { return x <= value; };
      const std::size_t expected =
          std::size_t(std::partition_point(xs.begin() + std::ptrdiff_t(from), xs.end(), before) - xs.begin());
      EXPECT_EQ(summary.PartitionPoint(xs, from, before), expected);
    }
  }
}

TEST(SeriesSummary, HoldsFarLessThanAnEighthOfThePoints) {
  // For one point an eighth is 2 bytes, so the floor of three doubles decides; for 65 points the
  // bound is 130 bytes.
  for (const std::size_t n : {std::size_t{1}, std::size_t{63}, std::size_t{64}, std::size_t{65}, std::size_t{100000}}) {
    const std::vector<double> xs(n, 1), ys(n, 2);
    const SeriesSummary summary(xs, ys);
    EXPECT_EQ(summary.Count(), n);
    // Points take 16 bytes each; a partly filled last block costs a whole one.
    EXPECT_LE(summary.Bytes(), std::max<std::size_t>(16 * n / 8, 3 * sizeof(double))) << n;
  }
}

TEST(ChartSummary, MatchesTheChartUntilItChangesAndGivesItsRanges) {
  TChart chart;
  TLineSeries& a = chart.AddSeries(std::make_unique<TLineSeries>());
  a.AddXY(1, 5);
  a.AddXY(3, -2);
  chart.AddSeries(std::make_unique<TLineSeries>());  // no points: counts for nothing
  TLineSeries& c = chart.AddSeries(std::make_unique<TLineSeries>());
  c.AddXY(-4, 0.5);
  const ChartSummary summary = SummarizeChart(chart);
  EXPECT_TRUE(summary.Matches(chart));
  // Over both filled series x runs from -4 to 3 and y from -2 to 5; the empty one must not pull in
  // a zero or an infinity.
  const PointRanges expected = RangesOf(chart);
  EXPECT_EQ(summary.ranges.x.min, expected.x.min);
  EXPECT_EQ(summary.ranges.x.max, expected.x.max);
  EXPECT_EQ(summary.ranges.y.min, expected.y.min);
  EXPECT_EQ(summary.ranges.y.max, expected.y.max);
  // The new point also widens both ranges, but expected was taken before it and is not compared
  // again.
  c.AddXY(10, 10);
  EXPECT_FALSE(summary.Matches(chart));
}

// Points added behind the last, or put in among the others, from a digest
// of none, one block, the edge of a level and many levels: the extended
// digest is the one made afresh, entry for entry.
TEST(SeriesSummary, AnExtendedDigestEqualsOneMadeAfresh) {
  struct Case {
    const char* name;
    std::size_t before, added;
    bool inserted;  // the first added goes in among the points before
  };
  const Case cases[] = {
      {"from none", 0, 100, false},
      {"within a block", 10, 20, false},
      {"onto a block's edge", 64, 1, false},
      {"to a new level", 64 * 8, 1, false},
      {"many levels, a few rows", 200'003, 1000, false},
      {"many levels, one inserted early", 200'003, 10, true},
  };
  std::mt19937_64 random(23);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TChart chart;
    TLineSeries& series = chart.AddSeries(std::make_unique<TLineSeries>());
    const std::vector<double> ys = Wobble(c.before + c.added);
    for (std::size_t i = 0; i < c.before; ++i) series.AddXY(double(i), ys[i]);
    ChartSummary summary = SummarizeChart(chart);
    std::size_t first = c.before;
    for (std::size_t i = c.before; i < c.before + c.added; ++i) {
      // The inserted x lies half way between whole numbers, so it never ties with a point already
      // there. The rest go on with x = i, behind all the earlier points.
      const double x = c.inserted && i == c.before ? double(random() % (c.before + 1)) - 0.5 : double(i);
      // AddXY returns the index a point landed at. The least of these, or the old count if all
      // went behind, is where the digest stops being valid; the factor 3 lets added points widen
      // the y range.
      first = std::min(first, static_cast<std::size_t>(series.AddXY(x, ys[i] * 3)));
    }
    // The list has one first-changed index per series, here for the only one.
    ExtendChartSummary(summary, chart, {first});
    const ChartSummary fresh = SummarizeChart(chart);
    EXPECT_TRUE(summary.Matches(chart));
    ASSERT_EQ(summary.series.size(), 1u);
    EXPECT_TRUE(summary.series[0] == fresh.series[0]);
    // The chart-wide ranges are kept apart from the series digests, so the digests being equal
    // does not prove them.
    EXPECT_EQ(summary.ranges.y.max, fresh.ranges.y.max);
    EXPECT_EQ(summary.ranges.y.min, fresh.ranges.y.min);
    EXPECT_EQ(summary.ranges.x.min, fresh.ranges.x.min);
    EXPECT_EQ(summary.ranges.x.max, fresh.ranges.x.max);
  }
}

}  // namespace
