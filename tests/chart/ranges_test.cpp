/*
 * Checks that RangesOf merges the points of every series into one smallest and largest value per
 * axis, and gives 0 to 0 on both axes when there is no point at all.
 */
#include "chart/ranges.h"

#include <gtest/gtest.h>

#include "core/sample_curves.h"
#include "tests/chart/layout_fixtures.h"

namespace {

TEST(RangesOf, SmallestToLargestOfAllPointsWithoutMargin) {
  TChart none;
  TChart empty;
  AddSeries(empty, {});
  TChart two;
  AddSeries(two, {});  // a series without points does not count
  AddSeries(two, {{5, -1}, {7, 3}});
  // x 3 and y 10 come from this series, x 7 and y -1 from the one before, so neither alone gives
  // the expected ranges.
  AddSeries(two, {{6, 10}, {3, 2}});
  struct Case {
    const char* name;
    const TChart& chart;
    AxisRange x, y;
  } cases[] = {
      {"no series", none, {0, 0}, {0, 0}},
      {"no points", empty, {0, 0}, {0, 0}},
      {"two series", two, {3, 7}, {-1, 10}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const PointRanges r = RangesOf(c.chart);
    EXPECT_EQ(r.x.min, c.x.min);
    EXPECT_EQ(r.x.max, c.x.max);
    EXPECT_EQ(r.y.min, c.y.min);
    EXPECT_EQ(r.y.max, c.y.max);
  }
}

TEST(RangesOf, SampleCurvesSpanMinus20To100And0To500) {
  TChart chart;
  CreateSampleCurves(chart);
  const PointRanges r = RangesOf(chart);
  EXPECT_EQ(r.x.min, -20);
  EXPECT_EQ(r.x.max, 100);
  EXPECT_EQ(r.y.min, 0);
  EXPECT_EQ(r.y.max, 500);
}

}  // namespace
