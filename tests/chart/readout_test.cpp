/*
 * Checks what a cursor over the chart reads out: the index of the point nearest in x, the text
 * lines for the cursor and the curves, and the pixel column of the crosshair. The nearest-point
 * search is tested on bare sorted x values, the other two on charts built from the sample curves.
 */
#include "chart/readout.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "chart/series_summary.h"
#include "core/sample_curves.h"
#include "tests/chart/layout_fixtures.h"

namespace {

TEST(Readout, NearestInXFindsThePointNearestAlongX) {
  const std::vector<double> xs{-2, 0, 0, 1, 4};
  struct Case {
    double x;
    std::optional<std::size_t> nearest;
  };
  // Among equal x the first index wins: -0.5 is nearer to 0 than to -2 and gives 1, not 2.
  const Case cases[] = {
      {-100, 0}, {-2, 0}, {-1.5, 0}, {-1, 0},  // halfway: the earlier
      {-0.5, 1}, {0, 1},  {0.6, 3},  {2.5, 3},  // halfway between 1 and 4
      {2.6, 4},  {4, 4},  {1e300, 4},
  };
  for (const Case& c : cases) EXPECT_EQ(NearestInX(xs, c.x), c.nearest) << c.x;
  EXPECT_EQ(NearestInX({}, 1), std::nullopt);
}

// The cursor's values, and per drawn curve the y nearest to its x: hidden
// curves and a series of one point, which draws no line, are passed by.
TEST(Readout, TheLinesGiveTheCursorAndEachDrawnCurvesNearestY) {
  TChart chart;
  CreateSampleCurves(chart);
  AddSeries(chart, {{1, 99}});
  EXPECT_EQ(ReadoutLines(chart, 2.5, -0.25, false, {}, ','),
            (std::vector<std::string>{"x = 2,5", "y = -0,25"}));
  // With no y the cursor's y line is left out; the hidden list may be shorter than the series, and
  // those past its end count as shown.
  EXPECT_EQ(ReadoutLines(chart, 30.4, std::nullopt, true, {false, true}, '.'),
            (std::vector<std::string>{"x = 30.4", "Series 0: y = 208.333333333333", "Series 2: y = 2"}));
  EXPECT_EQ(ReadoutLines(chart, -15, 7, true, {}, '.'),
            (std::vector<std::string>{"x = -15", "y = 7", "Series 0: y = 33.3333333333333", "Series 1: y = 45",
                                      "Series 2: y = 0"}));
}

TEST(Readout, TheCrosshairRunsAtTheXsPixelInsideTheRangeShown) {
  TChart chart;
  CreateSampleCurves(chart);
  const ChartSummary summary = SummarizeChart(chart);
  const ChartLayout layout = LayoutChart(chart, 410, 293, FakeMetrics(), '.', std::nullopt, &summary);
  EXPECT_EQ(CrosshairColumn(layout, -20), layout.plot.left);
  EXPECT_EQ(CrosshairColumn(layout, 100), layout.plot.right);
  const int middle = *CrosshairColumn(layout, 40);
  // Doubling avoids a half pixel: the middle may round either way when left + right is odd.
  EXPECT_LE(std::abs(2 * middle - (layout.plot.left + layout.plot.right)), 1);
  EXPECT_EQ(CrosshairColumn(layout, -20.5), std::nullopt);
  EXPECT_EQ(CrosshairColumn(layout, 100.5), std::nullopt);
}

}  // namespace
