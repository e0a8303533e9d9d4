#include "chart/legend.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/sample_curves.h"
#include "tests/chart/layout_fixtures.h"

namespace {

TEST(LegendRows, OneRowPerListedSeriesNamedByItsIndex) {
  TChart chart;
  CreateSampleCurves(chart);
  const auto rows = LegendRows(chart, 10, '.');
  EXPECT_EQ(Texts(rows), (std::vector<std::string>{"Series 0", "Series 1", "Series 2"}));
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0].color, clRed);
  EXPECT_EQ(rows[1].color, clGreen);
  EXPECT_EQ(rows[2].color, clYellow);
  // Each names its series, for a click on it to hide or show.
  for (int s = 0; s < 3; ++s) EXPECT_EQ(rows[static_cast<std::size_t>(s)].series, s);

  chart.Series(1).ShowInLegend = false;
  EXPECT_EQ(Texts(LegendRows(chart, 10, '.')), (std::vector<std::string>{"Series 0", "Series 2"}));
  chart.Series(2).Name = "Sine";
  EXPECT_EQ(Texts(LegendRows(chart, 10, '.')), (std::vector<std::string>{"Series 0", "Sine"}));
  EXPECT_EQ(Texts(LegendRows(chart, 1, '.')), (std::vector<std::string>{"Series 0"}));
}

TEST(LegendRows, OneSeriesListsItsPointsYFollowedByABlank) {
  TChart chart;
  AddSeries(chart, {{2, 0.25}, {1, 1234.5}, {3, -7}});
  EXPECT_EQ(Texts(LegendRows(chart, 10, '.')), (std::vector<std::string>{"1,234.5 ", "0.25 ", "-7 "}));
  EXPECT_EQ(Texts(LegendRows(chart, 10, ',')), (std::vector<std::string>{"1.234,5 ", "0,25 ", "-7 "}));
  EXPECT_EQ(Texts(LegendRows(chart, 2, '.')), (std::vector<std::string>{"1,234.5 ", "0.25 "}));
  EXPECT_TRUE(LegendRows(chart, 0, '.').empty());
  for (const LegendRow& row : LegendRows(chart, 10, '.')) EXPECT_EQ(row.series, -1);  // a point's row names none
}

TEST(LegendRows, NoRowsWithoutSeriesOrPoints) {
  TChart none;
  EXPECT_TRUE(LegendRows(none, 10, '.').empty());
  TChart designTime;
  AddSeries(designTime, {}).ShowInLegend = false;
  EXPECT_TRUE(LegendRows(designTime, 10, '.').empty());
}

TEST(LegendRows, AMillionPointSeriesReadsOnlyTheRowsThatFit) {
  TChart chart;
  std::vector<double> xs(1'000'000), ys(1'000'000);
  for (std::size_t i = 0; i < xs.size(); ++i) xs[i] = ys[i] = static_cast<double>(i);
  chart.AddSeries(std::make_unique<TLineSeries>()).AddXYs(std::move(xs), std::move(ys));
  const auto rows = LegendRows(chart, 3, '.');
  EXPECT_EQ(Texts(rows), (std::vector<std::string>{"0 ", "1 ", "2 "}));
}

}  // namespace
