#include "chart/plot_lines.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "chart/drawing.h"
#include "chart/layout.h"
#include "chart/series_summary.h"
#include "core/series.h"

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

// A zigzag seen through a view that cuts it at its left and right edges and
// at its top: the runs follow the points' places exactly, half a pixel in
// from a pixel's corner, and break where the line leaves the view.
TEST(ExactRuns, ThroughThePointsOwnPlacesCutWhereTheyLeaveTheView) {
  TChart chart;
  TLineSeries& series = chart.AddSeries(std::make_unique<TLineSeries>());
  for (const auto& [x, y] : std::vector<std::pair<double, double>>{{0, 0}, {1, 10}, {2, 0}, {3, 10}}) series.AddXY(x, y);
  const TextMetrics metrics{[](std::string_view text) { return static_cast<int>(text.size()) * 6; }, 12};
  const ChartView view{{0.5, 2.5}, {0, 8}};
  const ChartLayout layout = LayoutChart(chart, 410, 293, metrics, '.', view);
  const AxisMapping mx(view.x, layout.plot.left, layout.plot.right), my(view.y, layout.plot.bottom, layout.plot.top);
  const auto place = [&](double x, double y) { return PanelPoint(mx(x) + 0.5, my(y) + 0.5); };
  const std::vector<std::vector<PanelPoint>> expected = {{place(0.5, 5), place(0.8, 8)},
                                                         {place(1.2, 8), place(2, 0), place(2.5, 5)}};
  const auto runs = ExactRuns(series, layout);
  ASSERT_EQ(runs.size(), expected.size());
  for (std::size_t r = 0; r < runs.size(); ++r) {
    ASSERT_EQ(runs[r].size(), expected[r].size());
    for (std::size_t i = 0; i < runs[r].size(); ++i) {
      EXPECT_NEAR(runs[r][i].x(), expected[r][i].x(), 1e-9);
      EXPECT_NEAR(runs[r][i].y(), expected[r][i].y(), 1e-9);
    }
  }
}

// A million points keep, in each eighth of a pixel column, at most their
// first, lowest, highest and last.
TEST(ExactRuns, ManyPointsKeepFourToAnEighthOfAPixel) {
  TChart chart;
  TLineSeries& series = chart.AddSeries(std::make_unique<TLineSeries>());
  for (int i = 0; i < 1'000'000; ++i) series.AddXY(i, std::sin(i * 0.37) * 100);
  const TextMetrics metrics{[](std::string_view text) { return static_cast<int>(text.size()) * 6; }, 12};
  const ChartLayout layout = LayoutChart(chart, 410, 293, metrics, '.');
  const auto runs = ExactRuns(series, layout);
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_LE(runs[0].size(), 4u * 8 * static_cast<std::size_t>(layout.plot.Width()));
  EXPECT_GT(runs[0].size(), 2u * 8 * static_cast<std::size_t>(layout.plot.Width()));
}

// Values over all the doubles, seen whole and through a view that cuts the
// line at every edge: every place is finite and inside the plot.
TEST(ExactRuns, ValuesOverAllTheDoublesStayInsideThePlot) {
  TChart chart;
  TLineSeries& series = chart.AddSeries(std::make_unique<TLineSeries>());
  for (const auto& [x, y] : std::vector<std::pair<double, double>>{
           {-1.7976931348623e308, 1.7976931348623e308}, {0, -1.7976931348623e308}, {1e308, 1e308}, {1.7976931348623e308, -5e307}}) {
    series.AddXY(x, y);
  }
  const TextMetrics metrics{[](std::string_view text) { return static_cast<int>(text.size()) * 6; }, 12};
  for (const std::optional<ChartView>& view :
       {std::optional<ChartView>(), std::optional<ChartView>(ChartView{{-1e308, 1e308}, {-1e308, 1e308}})}) {
    const ChartLayout layout = LayoutChart(chart, 410, 293, metrics, '.', view);
    const auto runs = ExactRuns(series, layout);
    ASSERT_FALSE(runs.empty());
    for (const auto& run : runs) {
      EXPECT_GE(run.size(), 2u);
      for (const PanelPoint& p : run) {
        EXPECT_TRUE(p.x() >= layout.plot.left + 0.5 - 1e-9 && p.x() <= layout.plot.right + 0.5 + 1e-9) << p.x();
        EXPECT_TRUE(p.y() >= layout.plot.top + 0.5 - 1e-9 && p.y() <= layout.plot.bottom + 0.5 + 1e-9) << p.y();
      }
    }
  }
}

// Views narrower than the doubles part finely, down to one value or a span
// of one subnormal: where a segment leaves the view it is cut at the view's
// own pixel (halfway for one value), at a y that is a number, so that every
// pixel lies inside the plot.
TEST(ClipToView, ViewsNarrowerThanTheDoublesPartCutInsideThePlot) {
  struct Case {
    const char* name;
    std::vector<double> xs, ys;
    ChartView view;
  };
  const double tiny = 4.94065645841247e-324;
  const Case cases[] = {
      {"one x value inside the line", {0, 2}, {0, 2}, {{1, 1}, {0, 2}}},
      {"one x value at the line's start", {0, 2}, {0, 2}, {{0, 0}, {-1, 1}}},
      {"a span of one subnormal, one value of it shown", {0, tiny}, {1, 2}, {{0, 0}, {0.5, 2.5}}},
      {"a span of one subnormal, shown whole", {0, tiny}, {1, 2}, {{0, tiny}, {1.25, 1.75}}},
  };
  const PixelRect plot{10, 20, 110, 120};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<PixelPoint> points;
    std::vector<std::size_t> breaks;
    ClipToView(c.xs, c.ys, nullptr, c.view, plot, points, breaks);
    ASSERT_FALSE(points.empty());
    for (const PixelPoint& p : points) {
      EXPECT_TRUE(p.x >= plot.left && p.x <= plot.right && p.y >= plot.top && p.y <= plot.bottom) << p.x << "," << p.y;
      if (c.view.x.min == c.view.x.max) {
        EXPECT_EQ(p.x, 60);
      }
    }
  }
}

// A segment across a span of one subnormal, the least the doubles part, is
// cut where it leaves the view at the place its points' pixels give, not at
// the nearest double's; left outside the view, it has no run.
TEST(ExactRuns, ASpanOfOneSubnormalIsCutBetweenItsPointsPixels) {
  const double tiny = 4.94065645841247e-324;
  const std::vector<double> xs{0, tiny}, ys{1, 2};
  const PixelRect plot{0, 0, 100, 100};
  const auto runs = ExactRuns(xs, ys, {{0, tiny}, {1.3, 1.8}}, plot);
  ASSERT_EQ(runs.size(), 1u);
  ASSERT_EQ(runs[0].size(), 2u);
  EXPECT_NEAR(runs[0][0].x(), 30.5, 1e-9);
  EXPECT_NEAR(runs[0][0].y(), 100.5, 1e-9);
  EXPECT_NEAR(runs[0][1].x(), 80.5, 1e-9);
  EXPECT_NEAR(runs[0][1].y(), 0.5, 1e-9);
  // At x = 0 the segment is at y = 1, below a view from 1.1 up.
  EXPECT_TRUE(ExactRuns(xs, ys, {{0, 0}, {1.1, 1.9}}, plot).empty());
}

}  // namespace

namespace {

TEST(ColumnRuns, OnALogarithmicYAxisPointsOfZeroOrBelowAreLeftOutAndBreakTheRuns) {
  // Two points a column; the left-out ones fall inside a column, at its
  // start and across the whole of one.
  const std::vector<double> xs{0, 0.1, 1, 1.1, 2, 2.1, 3, 3.1, 4, 4.1};
  const std::vector<double> ys{1, 2, 3, -1, 0, 4, -2, -3, 5, 6};
  const AxisMapping mx({0, 4.1}, 0, 4);
  const SeriesSummary digest(xs, ys);
  for (const SeriesSummary* summary : {static_cast<const SeriesSummary*>(nullptr), &digest}) {
    std::vector<ColumnRun> runs;
    ColumnRuns(xs, ys, 0, xs.size(), mx, summary, runs, AxisScale::logarithmic);
    ASSERT_EQ(runs.size(), 4u);
    const struct {
      int column;
      double first, low, high, last;
      bool broken;
    } expected[] = {{0, 1, 1, 2, 2, false}, {1, 3, 3, 3, 3, false}, {2, 4, 4, 4, 4, true}, {4, 5, 5, 6, 6, true}};
    for (std::size_t i = 0; i < runs.size(); ++i) {
      SCOPED_TRACE(i);
      EXPECT_EQ(runs[i].column, expected[i].column);
      EXPECT_EQ(runs[i].first, expected[i].first);
      EXPECT_EQ(runs[i].low, expected[i].low);
      EXPECT_EQ(runs[i].high, expected[i].high);
      EXPECT_EQ(runs[i].last, expected[i].last);
      EXPECT_EQ(runs[i].broken, expected[i].broken);
    }
    // In pixels: a piece per unbroken stretch, one of a single pixel drawn
    // as two.
    std::vector<PixelPoint> points;
    std::vector<std::size_t> breaks;
    RunsToPixels(runs, AxisMapping({1, 6}, 100, 0, AxisScale::logarithmic), points, &breaks);
    EXPECT_EQ(breaks, (std::vector<std::size_t>{3, 5}));
    EXPECT_EQ(points.size(), 7u);
    EXPECT_EQ(points[3], points[4]);
  }
}

// From (1, 1) to (100, 10^4) the line is straight on logarithmic axes,
// where y = x^2: cut at x = 10 it is at y = 100, not at 910 as on linear
// ones.
TEST(ClipToView, OnLogarithmicAxesTheLineIsCutWhereItsLogarithmsMeetTheView) {
  const std::vector<double> xs{1, 100}, ys{1, 1e4};
  const PixelRect plot{0, 0, 200, 100};
  const AxisScales logLog{AxisScale::logarithmic, AxisScale::logarithmic};
  std::vector<PixelPoint> points;
  std::vector<std::size_t> breaks;
  ClipToView(xs, ys, nullptr, {{10, 100}, {100, 1e4}}, plot, points, breaks, logLog);
  EXPECT_EQ(points, (std::vector<PixelPoint>{{0, 100}, {200, 0}}));
  ClipToView(xs, ys, nullptr, {{10, 100}, {100, 1e4}}, plot, points, breaks);
  EXPECT_EQ(points.front().y, 100 - static_cast<int>(std::lround(100 * (910 - 100) / 9900.0)));

  const auto runs = ExactRuns(xs, ys, {{10, 100}, {100, 1e4}}, plot, logLog);
  ASSERT_EQ(runs.size(), 1u);
  ASSERT_EQ(runs[0].size(), 2u);
  EXPECT_NEAR(runs[0][0].x(), 0.5, 1e-9);
  EXPECT_NEAR(runs[0][0].y(), 100.5, 1e-9);
  EXPECT_NEAR(runs[0][1].x(), 200.5, 1e-9);
  EXPECT_NEAR(runs[0][1].y(), 0.5, 1e-9);
}

TEST(ClipToView, OnALogarithmicYAxisAPointOfZeroOrBelowBreaksTheLineInViewAndInItsExactRuns) {
  // x 1..6, the third point at y = 0 and the view's left edge between the
  // first two.
  const std::vector<double> xs{1, 2, 3, 4, 5, 6}, ys{10, 20, 0, 40, 50, 60};
  const ChartView view{{1.5, 6}, {10, 100}};
  const PixelRect plot{0, 0, 90, 100};
  const AxisScales logY{AxisScale::linear, AxisScale::logarithmic};
  std::vector<PixelPoint> points;
  std::vector<std::size_t> breaks;
  ClipToView(xs, ys, nullptr, view, plot, points, breaks, logY);
  ASSERT_EQ(breaks.size(), 1u);
  // The piece before the break runs from the left edge to x = 2; the one
  // after it from x = 4 to x = 6, no segment reaching down to y = 0.
  EXPECT_EQ(points.front().x, 0);
  EXPECT_EQ(points[breaks[0] - 1].x, 10);
  EXPECT_EQ(points[breaks[0]].x, 50);
  EXPECT_EQ(points.back().x, 90);
  for (const PixelPoint& p : points) EXPECT_TRUE(p.y >= 0 && p.y <= 100);

  const auto runs = ExactRuns(xs, ys, view, plot, logY);
  ASSERT_EQ(runs.size(), 2u);
  EXPECT_NEAR(runs[0].back().x(), 10.5, 1e-9);
  EXPECT_NEAR(runs[1].front().x(), 50.5, 1e-9);
}

TEST(PlaceableInX, ALogarithmicAxisPlacesTheXAboveZero) {
  const std::vector<double> xs{-2, 0, 0, 1e-300, 3};
  const SeriesSummary digest(xs, xs);
  EXPECT_EQ(PlaceableInX(xs, nullptr, AxisScale::linear), (std::pair<std::size_t, std::size_t>{0, 5}));
  EXPECT_EQ(PlaceableInX(xs, nullptr, AxisScale::logarithmic), (std::pair<std::size_t, std::size_t>{3, 5}));
  EXPECT_EQ(PlaceableInX(xs, &digest, AxisScale::logarithmic), (std::pair<std::size_t, std::size_t>{3, 5}));
}

}  // namespace
