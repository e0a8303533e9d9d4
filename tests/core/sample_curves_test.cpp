#include "core/sample_curves.h"

#include <gtest/gtest.h>

#include "core/series.h"

namespace {

TEST(CreateSampleCurves, ReplacesEverySeriesByTheThreeCurves) {
  TChart chart;
  TLineSeries& designTime = chart.AddSeries(std::make_unique<TLineSeries>());
  designTime.SeriesColor = clRed;
  designTime.ShowInLegend = false;
  chart.BackWall.Brush.Style = bsClear;

  for (int run = 0; run < 2; ++run) {
    SCOPED_TRACE(run);
    CreateSampleCurves(chart);
    ASSERT_EQ(chart.SeriesCount(), 3);
    const int counts[] = {36, 71, 101};
    const TColor colours[] = {clRed, clGreen, clYellow};
    for (int j = 0; j < 3; ++j) {
      EXPECT_EQ(chart.Series(j).Count(), counts[j]);
      EXPECT_EQ(chart.Series(j).SeriesColor, colours[j]);
      EXPECT_TRUE(chart.Series(j).ShowInLegend);
    }
  }
}

TEST(CreateSampleCurves, EveryValueIsTheExactDouble) {
  TChart chart;
  CreateSampleCurves(chart);
  const TLineSeries& a = chart.Series(0);
  const TLineSeries& b = chart.Series(1);
  const TLineSeries& c = chart.Series(2);

  const struct {
    const char* name;
    const TLineSeries& series;
    int index;
    double x, y;
  } cases[] = {
      {"A first", a, 0, -10, 33.333333333333336},
      {"A at -9", a, 1, -9, 27},
      {"A last", a, 35, 25, 208.33333333333334},
      {"B first", b, 0, -20, 80},
      {"B at -19", b, 1, -19, 72.2},
      {"B last", b, 70, 50, 500},
      {"C at 0", c, 0, 0, 0},
      {"C at 1", c, 1, 1, 0.06980962574913405},
      {"C at 23, formed in extended precision", c, 23, 23, 1.562924513957095},
      {"C at 30", c, 30, 30, 2},
      {"C at 45", c, 45, 45, 2.8284271247461903},
      {"C at 90", c, 90, 90, 4},
      {"C at 100", c, 100, 100, 3.939231012048832},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    EXPECT_EQ(k.series.XValues.Value(k.index), k.x);
    EXPECT_EQ(k.series.YValues.Value(k.index), k.y);
  }
  // Whole numbers where the division is exact, every x an integer in order.
  for (int i = 0; i < a.Count(); ++i) {
    EXPECT_EQ(a.XValues.Value(i), i - 10);
    if ((i - 10) % 3 == 0) {
      EXPECT_EQ(a.YValues.Value(i), (i - 10) * (i - 10) / 3);
    }
  }
}

}  // namespace
