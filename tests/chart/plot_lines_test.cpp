/*
 * Checks how a series' points become the few pixel points that draw it. AxisMapping turns values
 * into pixels, ColumnRuns gathers neighbouring points of one pixel column into first, low, high
 * and last, and ReduceToColumns gives the line's points. The expected results are written out by
 * hand or, for long series, found by a plain walk over the points.
 */
#include "chart/plot_lines.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "chart/series_summary.h"

namespace {

TEST(ReduceToColumns, PointsInColumnsOfTheirOwnStayAsTheyAre) {
  const std::vector<double> xs{0, 1, 2, 3, 4}, ys{0, 4, 1, 3, 2};
  const AxisMapping mx({0, 4}, 10, 50), my({0, 4}, 40, 0);
  std::vector<PixelPoint> out;
  ReduceToColumns(xs, ys, mx, my, out);
  EXPECT_EQ(out, (std::vector<PixelPoint>{{10, 40}, {20, 0}, {30, 30}, {40, 10}, {50, 20}}));
}

TEST(ReduceToColumns, FewerThanTwoPointsGiveNoLine) {
  const std::vector<double> one{1};
  // The output starts with a stale point to show that it is cleared even when there is no line to
  // give.
  std::vector<PixelPoint> out{{1, 1}};
  ReduceToColumns(one, one, AxisMapping({0, 2}, 0, 10), AxisMapping({0, 2}, 10, 0), out);
  EXPECT_TRUE(out.empty());
}

TEST(ReduceToColumns, KeepsFirstLowestHighestAndLastOfEachColumn) {
  // Columns of four points each: 0..3 -> 0, 4..7 -> 1.
  const std::vector<double> xs{0, 0.1, 0.2, 0.3, 1, 1.1, 1.2, 1.3};
  // The first column holds 5, 9, 1, 6 and gives 5, 1, 9, 6: the low comes before the high although
  // the 9 was met earlier. The y mapping of 0 to 9 onto itself lets the values be read as pixels.
  const std::vector<double> ys{5, 9, 1, 6, 2, 0, 8, 3};
  const AxisMapping mx({0, 1.3}, 0, 1), my({0, 9}, 0, 9);
  std::vector<PixelPoint> out;
  ReduceToColumns(xs, ys, mx, my, out);
  EXPECT_EQ(out, (std::vector<PixelPoint>{{0, 5}, {0, 1}, {0, 9}, {0, 6}, {1, 2}, {1, 0}, {1, 8}, {1, 3}}));
}

// The runs of the columns, whatever the spacing of the points from one
// column to the next, are those of a point-by-point walk.
TEST(ColumnRuns, AgreeWithAWalkThroughEveryPoint) {
  struct Case {
    const char* name;
    // Gaps are zero or more, so x never decreases and a column's points stay together.
    double (*gap)(std::size_t i);  // from point i - 1 to point i
  };
  const Case cases[] = {
      {"even", [](std::size_t) { return 1.0; }},
      {"growing", [](std::size_t i) { return double(i % 5000) * 0.01; }},
      {"bursts", [](std::size_t i) { return i % 997 == 0 ? 3000.0 : i % 3 == 0 ? 0.0 : 0.25; }},
      {"runs of equal x", [](std::size_t i) { return i % 250 == 0 ? 40.0 : 0.0; }},
  };
  constexpr std::size_t n = 60'000;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<double> xs(n), ys(n);
    for (std::size_t i = 0; i < n; ++i) {
      xs[i] = i == 0 ? 0 : xs[i - 1] + c.gap(i);
      ys[i] = std::sin(double(i) * 0.37) * 10 + double(i % 11);
    }
    // 400 columns for 60,000 points, so many points share a column while large gaps can skip some
    // altogether.
    const AxisMapping mx({xs.front(), xs.back()}, 3, 402);
    std::vector<ColumnRun> expected;
    for (std::size_t i = 0; i < n; ++i) {
      const int column = PixelOf(mx(xs[i]));
      if (expected.empty() || expected.back().column != column) {
        expected.push_back({column, ys[i], ys[i], ys[i], ys[i]});
      } else {
        ColumnRun& run = expected.back();
        // The braces are evaluated in full before the assignment, so the old first, low and high
        // can be read while the run is replaced.
        run = {column, run.first, std::min(run.low, ys[i]), std::max(run.high, ys[i]), ys[i]};
      }
    }
    const SeriesSummary summary(xs, ys);
    // The summary is optional and may change how the runs are found, not what they are: both ways
    // must match the walk exactly.
    for (const SeriesSummary* digest : {static_cast<const SeriesSummary*>(nullptr), &summary}) {
      std::vector<ColumnRun> runs;
      ColumnRuns(xs, ys, 0, n, mx, digest, runs);
      ASSERT_EQ(runs.size(), expected.size());
      for (std::size_t k = 0; k < runs.size(); ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(runs[k].column, expected[k].column);
        EXPECT_EQ(runs[k].first, expected[k].first);
        EXPECT_EQ(runs[k].low, expected[k].low);
        EXPECT_EQ(runs[k].high, expected[k].high);
        EXPECT_EQ(runs[k].last, expected[k].last);
      }
    }
  }
}

TEST(AxisMapping, EndsLandOnTheGivenPixelsAndOneValueHalfway) {
  const AxisMapping m({-20, 100}, 40, 280);
  EXPECT_EQ(m(-20), 40);
  EXPECT_EQ(m(100), 280);
  // 40 lies 60 above -20 in a span of 120, so it lands halfway between pixels 40 and 280.
  EXPECT_EQ(m(40), 160);
  // A range of no width would divide zero by zero; its one value goes to the middle.
  EXPECT_EQ(AxisMapping({3, 3}, 0, 100)(3), 50);
  // A span beyond the double range still maps.
  const AxisMapping huge({-1.5e308, 1.5e308}, 0, 100);
  // The span of 3E308 overflows to infinity if the ends are simply subtracted.
  EXPECT_EQ(huge(0), 50);
  EXPECT_EQ(huge(1.5e308), 100);
  // So does a span of one subnormal.
  const AxisMapping tiny({0, 4.94065645841247e-324}, 0, 100);
  // Here 100 divided by the span overflows, so a precomputed scale of pixels per unit would be
  // infinite and give no number at 0.
  EXPECT_EQ(tiny(0), 0);
  EXPECT_EQ(tiny(4.94065645841247e-324), 100);
  // Subnormals again, with the pixels running downwards as on a y axis.
  const AxisMapping minusTiny({-1e-320, 1e-320}, 100, 0);
  EXPECT_EQ(minusTiny(0), 50);
  EXPECT_EQ(minusTiny(1e-320), 0);
}

}  // namespace
