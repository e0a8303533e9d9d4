#include "chart/view_data.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/column_table.h"
#include "core/number_text.h"
#include "core/sample_curves.h"
#include "tests/chart/layout_fixtures.h"

namespace {

using Points = std::vector<std::pair<double, double>>;

// The points of series with x in x, each value as the number text gives it
// back (15 digits) where separator is given.
Points PointsOf(const TLineSeries& series, AxisRange x, char separator = 0) {
  const auto text = [&](double v) { return separator == 0 ? v : TextToNumber(NumberToText(v, separator), separator); };
  Points points;
  for (int i = 0; i < series.Count(); ++i) {
    const double px = series.XValues.Value(i);
    if (px >= x.min && px <= x.max) points.emplace_back(text(px), text(series.YValues.Value(i)));
  }
  return points;
}

// Rows by x: two curves meeting at x 1 and 2, one with two points at x 1;
// every row ends in its tab-separated fields, empty where a curve has no
// point, the numbers with the decimal symbol given.
TEST(ViewData, TheTextHasAHeaderAndOneRowPerXWithEmptyFieldsWhereACurveHasNoPoint) {
  TChart chart;
  AddSeries(chart, {{0, 1}, {1, 2}, {2, 3}, {3, 4}});
  AddSeries(chart, {{1, 10}, {1, 11}, {2.5, 12.25}, {4, 13}});
  AddSeries(chart, {{1, 7}, {2, 8}});
  const ChartSummary summary = SummarizeChart(chart);
  const std::vector<bool> none, third{false, false, true};
  EXPECT_EQ(ViewDataText({chart, summary, {1, 2.5}, none}, ','),
            "x\tSeries 0\tSeries 1\tSeries 2\n"
            "1\t2\t10\t7\n"
            "1\t\t11\t\n"
            "2\t3\t\t8\n"
            "2,5\t\t12,25\t\n");
  EXPECT_EQ(ViewDataText({chart, summary, {1, 2.5}, third}, '.'),
            "x\tSeries 0\tSeries 1\n"
            "1\t2\t10\n"
            "1\t\t11\n"
            "2\t3\t\n"
            "2.5\t\t12.25\n");
  EXPECT_EQ(ViewPointCount({chart, summary, {1, 2.5}, none}), 7u);
  EXPECT_EQ(ViewPointCount({chart, summary, {1, 2.5}, third}), 5u);
  // A view between the points: the header alone.
  EXPECT_EQ(ViewPointCount({chart, summary, {3.2, 3.8}, none}), 0u);
  EXPECT_EQ(ViewDataText({chart, summary, {3.2, 3.8}, none}, '.'), "x\tSeries 0\tSeries 1\tSeries 2\n");
}

// The table "load" reads gives each shown curve back its points inside the
// view, whatever their x have in common, with either decimal symbol.
TEST(ViewData, TheTableLoadsBackAsTheShownCurvesPointsInsideTheView) {
  TChart chart;
  CreateSampleCurves(chart);
  AddSeries(chart, {{-0.5, 1e-300}, {3, -2.5e12}, {3, 7}, {40.125, 1.0 / 3}});
  const ChartSummary summary = SummarizeChart(chart);
  struct Case {
    AxisRange x;
    std::vector<bool> hidden;
    char separator;
  };
  const Case cases[] = {
      {{-20, 100}, {}, '.'},
      {{-0.5, 40.125}, {false, true}, ','},
      {{3, 3}, {true, false, true}, '.'},
      {{24.5, 60}, {true}, ','},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x.min << ".." << c.x.max << " " << c.separator);
    const ViewData data{chart, summary, c.x, c.hidden};
    TChart loaded;
    ReadTable(ViewDataTable(data, c.separator), c.separator, loaded);
    int column = 0;
    for (int s = 0; s < chart.SeriesCount(); ++s) {
      if (static_cast<std::size_t>(s) < c.hidden.size() && c.hidden[static_cast<std::size_t>(s)]) continue;
      ASSERT_LT(column, loaded.SeriesCount());
      EXPECT_EQ(PointsOf(loaded.Series(column), {-1e308, 1e308}), PointsOf(chart.Series(s), c.x, c.separator)) << s;
      ++column;
    }
    EXPECT_EQ(loaded.SeriesCount(), column);
  }
}

// Enough points for the rows to be written in pieces on several threads:
// x repeated in runs, so that the cuts fall amid points of one x, and a
// second curve of other x. Each row stays whole and in x order.
TEST(ViewData, RowsWrittenInPiecesLoadBackWhole) {
  TChart chart;
  std::vector<double> xs, ys, xs2, ys2;
  for (int i = 0; i < 600'000; ++i) {
    xs.push_back(static_cast<double>(i / 7));
    ys.push_back(static_cast<double>(i % 11));
  }
  for (int i = 0; i < 200'000; ++i) {
    xs2.push_back(i * 0.5 - 3);
    ys2.push_back(-i);
  }
  chart.AddSeries(std::make_unique<TLineSeries>()).AddXYs(xs, ys);
  chart.AddSeries(std::make_unique<TLineSeries>()).AddXYs(xs2, ys2);
  const ChartSummary summary = SummarizeChart(chart);
  const AxisRange x{-1, 80'000};
  const std::vector<bool> none;
  TChart loaded;
  ReadTable(ViewDataTable({chart, summary, x, none}, '.'), '.', loaded);
  ASSERT_EQ(loaded.SeriesCount(), 2);
  for (int s = 0; s < 2; ++s) EXPECT_EQ(PointsOf(loaded.Series(s), {-1e308, 1e308}), PointsOf(chart.Series(s), x));
  // The text has a row per distinct x of either curve, or per repeat of one.
  const std::string text = ViewDataText({chart, summary, x, none}, '.');
  std::size_t rows = 0;
  double last = -1e300;
  for (std::size_t at = text.find('\n') + 1; at < text.size(); at = text.find('\n', at) + 1) {
    const double rowX = TextToNumber(std::string_view(text).substr(at, text.find('\t', at) - at), '.');
    EXPECT_LE(last, rowX);
    last = rowX;
    ++rows;
  }
  std::size_t expected = 0;
  for (int i = 0; i < 600'000; ++i) expected += xs[static_cast<std::size_t>(i)] <= x.max;
  for (int i = 0; i < 200'000; ++i) {
    const double v = xs2[static_cast<std::size_t>(i)];
    // A half x of its own row; a whole one shares the first row of its x.
    if (v >= x.min && v <= x.max && v != std::floor(v)) ++expected;
    if (v >= x.min && v <= x.max && v == std::floor(v) && v < 0) ++expected;
  }
  EXPECT_EQ(rows, expected);
}

}  // namespace
