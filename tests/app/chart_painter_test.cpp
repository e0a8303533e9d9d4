#include "app/chart_painter.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <cmath>
#include <memory>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "chart/layout.h"
#include "chart/plot_lines.h"
#include "core/series.h"

namespace {

// The reduced polyline paints exactly the pixels of the whole one, also
// where a column's extremes are met from either side.
TEST(ReduceToColumns, PaintsTheSamePixelsAsEverySegment) {
  constexpr int n = 200'000;
  std::vector<double> xs(n), ys(n);
  for (int i = 0; i < n; ++i) {
    xs[static_cast<std::size_t>(i)] = i;
    ys[static_cast<std::size_t>(i)] = std::sin(i * 0.0007) * 100 + std::sin(i * 0.37) * 20;
  }
  const AxisMapping mx({0, n - 1}, 0, 299), my({-120, 120}, 199, 0);
  std::vector<PixelPoint> reduced;
  ReduceToColumns(xs, ys, mx, my, reduced);
  EXPECT_LE(reduced.size(), 4u * 300);

  const auto paint = [](const std::vector<PixelPoint>& points) {
    QImage image(300, 200, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setPen(QPen(Qt::black, 0));
    DrawSegments(painter, points);
    return image;
  };
  std::vector<PixelPoint> all;
  for (int i = 0; i < n; ++i) {
    all.push_back({static_cast<int>(std::lround(mx(xs[static_cast<std::size_t>(i)]))),
                   static_cast<int>(std::lround(my(ys[static_cast<std::size_t>(i)])))});
  }
  const std::vector<PixelPoint>& few = reduced;
  EXPECT_TRUE(paint(all) == paint(few));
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
  const auto place = [&](double x, double y) { return QPointF(mx(x) + 0.5, my(y) + 0.5); };
  const std::vector<std::vector<QPointF>> expected = {{place(0.5, 5), place(0.8, 8)},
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
      for (const QPointF& p : run) {
        EXPECT_TRUE(p.x() >= layout.plot.left + 0.5 - 1e-9 && p.x() <= layout.plot.right + 0.5 + 1e-9) << p.x();
        EXPECT_TRUE(p.y() >= layout.plot.top + 0.5 - 1e-9 && p.y() <= layout.plot.bottom + 0.5 + 1e-9) << p.y();
      }
    }
  }
}

}  // namespace
