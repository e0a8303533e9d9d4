#include "app/chart_painter.h"
#include "app/chart_widget.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QFontInfo>
#include <QImage>
#include <QPainter>
#include <QPalette>
#include <QSvgRenderer>
#include <QTemporaryDir>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <memory>
#include <random>
#include <string>
#include <string_view>
#include <system_error>

#include "core/column_table.h"
#include "core/number_text.h"
#include "core/sample_curves.h"
#include "fuzz/chart_layout_rules.h"
#include "tests/app/chart_events.h"
#include "tests/chart/hard_tables.h"
#include "tests/app/pixels.h"

namespace {

class ChartWidgetTest : public PlainChartTest {
 protected:
  TLineSeries& Add(std::vector<std::pair<double, double>> points) {
    TLineSeries& series = widget_.Chart().AddSeries(std::make_unique<TLineSeries>());
    for (const auto& [x, y] : points) series.AddXY(x, y);
    return series;
  }
};

TEST(ToQColor, PlainColoursByTheirBytesSystemColoursFromThePalette) {
  QPalette palette;
  palette.setColor(QPalette::Button, QColor(1, 2, 3));
  palette.setColor(QPalette::WindowText, QColor(4, 5, 6));
  EXPECT_EQ(ToQColor(clRed, palette), QColor(255, 0, 0));
  EXPECT_EQ(ToQColor(clGreen, palette), QColor(0, 128, 0));
  EXPECT_EQ(ToQColor(clNavy, palette), QColor(0, 0, 128));
  EXPECT_EQ(ToQColor(clBtnFace, palette), QColor(1, 2, 3));
  EXPECT_EQ(ToQColor(clWindowText, palette), QColor(4, 5, 6));
}

TEST_F(ChartWidgetTest, SampleCurvesInTheirColoursWithTitleGridAndLegend) {
  CreateSampleCurves(widget_.Chart());
  const QImage image = Grab();
  const ChartLayout& layout = widget_.Layout();
  const QRect plot = ToQRect(layout.plot);
  EXPECT_GT(CountPixels(image, plot, qRgb(255, 0, 0)), 100);
  EXPECT_GT(CountPixels(image, plot, qRgb(0, 128, 0)), 100);
  EXPECT_GT(CountPixels(image, plot, qRgb(255, 255, 0)), 100);
  EXPECT_GT(CountPixels(image, ToQRect(layout.titleBox), qRgb(0, 0, 255)), 10);
  EXPECT_GT(CountPixels(image, plot, qRgb(128, 128, 128)), 50);  // dotted grid

  // The legend: a white box in a black frame, its shadow below and right.
  const QRect legend = ToQRect(layout.legendBox);
  EXPECT_EQ(image.pixel(legend.topLeft()) & 0xFFFFFF, 0u);
  EXPECT_EQ(image.pixel(legend.bottomRight()) & 0xFFFFFF, 0u);
  EXPECT_EQ(image.pixel(legend.center().x(), legend.top() + 1) & 0xFFFFFF, 0xFFFFFFu);
  const QRgb shadow = image.pixel(legend.right() + ChartLayout::kShadow, legend.bottom() + ChartLayout::kShadow);
  EXPECT_LT(qGray(shadow), 100);
  // Nothing white outside the legend: the back wall is not filled.
  EXPECT_EQ(CountPixels(image, image.rect(), qRgb(255, 255, 255)),
            CountPixels(image, legend, qRgb(255, 255, 255)));
}

TEST_F(ChartWidgetTest, LaterSeriesAreDrawnOverEarlierOnes) {
  Add({{0, 0}, {1, 1}});
  Add({{0, 0}, {1, 1}});
  const QImage image = Grab();
  const QRect plot = ToQRect(widget_.Layout().plot);
  EXPECT_GT(CountPixels(image, plot, qRgb(0, 128, 0)), 100);
  // Only the legend's symbol is red: the red line lies under the green one.
  EXPECT_EQ(CountPixels(image, plot, qRgb(255, 0, 0)), 0);
}

TEST_F(ChartWidgetTest, ASeriesOfOnePointDrawsNothing) {
  Add({{1, 1}});
  Add({{0, 0}});
  const QImage image = Grab();
  const QRect plot = ToQRect(widget_.Layout().plot);
  EXPECT_EQ(CountPixels(image, plot, qRgb(255, 0, 0)), 0);
  EXPECT_EQ(CountPixels(image, plot, qRgb(0, 128, 0)), 0);
}

TEST_F(ChartWidgetTest, WithoutSeriesFourAxesAndNoLabels) {
  const QImage image = Grab();
  const ChartLayout& layout = widget_.Layout();
  const QRect plot = ToQRect(layout.plot);
  for (const QPoint p : {QPoint(plot.center().x(), plot.top()), QPoint(plot.center().x(), plot.bottom()),
                         QPoint(plot.left(), plot.center().y()), QPoint(plot.right(), plot.center().y())}) {
    EXPECT_EQ(image.pixel(p) & 0xFFFFFF, 0u) << p.x() << "," << p.y();
  }
  // Inside the frame and below it, within the panel's bevel, only the
  // panel's colour.
  const QRgb panel = image.pixel(plot.center());
  EXPECT_EQ(CountPixels(image, plot.adjusted(1, 1, -1, -1), panel), (plot.width() - 2) * (plot.height() - 2));
  const QRect below(1, plot.bottom() + 1, image.width() - 2, image.height() - plot.bottom() - 2);
  EXPECT_EQ(CountPixels(image, below, panel), below.width() * below.height());
}

TEST_F(ChartWidgetTest, TheLayoutFollowsEveryChangeOfTheChart) {
  TLineSeries& series = Add({{0, 0}, {1, 1}});
  EXPECT_EQ(widget_.Layout().x.range.max, 1);
  series.AddXY(5, 2);
  EXPECT_EQ(widget_.Layout().x.range.max, 5);
  widget_.resize(300, 200);
  EXPECT_EQ(widget_.Layout().width, 300);
  widget_.Chart().DestroyAllSeries();
  EXPECT_FALSE(widget_.Layout().labelledAxes);
}

TEST_F(ChartWidgetTest, LabelsFollowTheDecimalSeparator) {
  Add({{0, 0.25}, {1, 1500.5}});
  SetDecimalSeparator('.');
  EXPECT_EQ(widget_.Layout().legendRows.at(1).text, "1,500.5 ");
  SetDecimalSeparator(',');
  EXPECT_EQ(widget_.Layout().legendRows.at(0).text, "0,25 ");
  EXPECT_EQ(widget_.Layout().legendRows.at(1).text, "1.500,5 ");
  SetDecimalSeparator('.');
}

TEST_F(ChartWidgetTest, PaintsAtAnySize) {
  CreateSampleCurves(widget_.Chart());
  for (const QSize size : {QSize(1, 1), QSize(20, 10), QSize(60, 500), QSize(2000, 1500)}) {
    widget_.resize(size);
    EXPECT_EQ(Grab().size(), size);
  }
}

// Every hard table loads and paints at every size, keeping the display rules
// in the widget's own font: the title, the panel and, where there is room,
// the axes' labels.
TEST_F(ChartWidgetTest, EveryHardTableLoadsAndPaints) {
  for (const HardTable& table : HardTables()) {
    SCOPED_TRACE(table.name);
    SetDecimalSeparator(table.separator);
    widget_.Chart().DestroyAllSeries();
    ASSERT_NO_THROW(ReadTable(table.text, widget_.Chart()));
    for (const QSize size : {QSize(0, 0), QSize(1, 1), QSize(30, 20), QSize(410, 293), QSize(4000, 4000)}) {
      SCOPED_TRACE(testing::Message() << size.width() << "x" << size.height());
      widget_.resize(size);
      const QImage image = Grab();
      EXPECT_EQ(image.size(), size);
      const ChartLayout& layout = widget_.Layout();
      EXPECT_EQ(BrokenLayoutRule(widget_.Chart(), layout, MetricsOf(widget_.fontMetrics()), table.separator), "");
      if (size == QSize(410, 293)) {
        EXPECT_GT(CountPixels(image, ToQRect(layout.titleBox), qRgb(0, 0, 255)), 10);
        if (widget_.Chart().Series(0).Count() > 0) {
          EXPECT_FALSE(layout.y.labels.empty());
        }
      }
    }
  }
  SetDecimalSeparator('.');
}

// The lines of a layout painted as every one of their segments would be: a
// cosmetic line in the series' colour from each point to the next within a
// piece, the series one after the other.
QImage PaintEverySegment(const TChart& chart, ChartLayout layout, const QPalette& palette, const QFont& font = {}) {
  QImage image(layout.width, layout.height, QImage::Format_RGB32);
  QPainter painter(&image);
  painter.setFont(font);
  const std::vector<SeriesLine> lines = std::move(layout.lines);
  layout.lines.clear();
  PaintChart(painter, chart, layout, palette);
  for (const SeriesLine& line : lines) {
    QPen pen(ToQColor(line.color, palette), 0);
    pen.setCosmetic(true);
    painter.setPen(pen);
    std::vector<QLine> segments;
    for (std::size_t i = 1; i < line.points.size(); ++i) {
      if (std::find(line.breaks.begin(), line.breaks.end(), i) != line.breaks.end()) continue;
      segments.emplace_back(line.points[i - 1].x, line.points[i - 1].y, line.points[i].x, line.points[i].y);
    }
    painter.drawLines(segments.data(), static_cast<int>(segments.size()));
  }
  return image;
}

QImage Paint(const TChart& chart, const ChartLayout& layout, const QPalette& palette) {
  QImage image(layout.width, layout.height, QImage::Format_RGB32);
  QPainter painter(&image);
  PaintChart(painter, chart, layout, palette);
  return image;
}

// Lines of many points in each pixel column are painted through an image of
// their own; whatever their shape, the pixels are those of every segment.
TEST(PaintChart, LinesPaintThePixelsOfEverySegment) {
  struct Case {
    const char* name;
    int pointsPerColumn;  // up to this many, at random
    int band;             // how far the points of a column spread
    int jump;             // how far a column may lie from the one before
    int step;             // columns from one point's column to the next's
  };
  const Case cases[] = {
      {"dense noise", 40, 30, 4, 1},   {"dense, steep", 30, 6, 60, 1}, {"thin columns", 3, 2, 8, 1},
      {"one point each", 1, 0, 40, 1}, {"gaps", 8, 20, 30, 3},         {"flat", 20, 1, 0, 1},
  };
  TChart chart;  // only its panel's colour is painted
  const QPalette palette;
  std::mt19937 random(20261222);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ChartLayout layout;
    layout.width = 300;
    layout.height = 200;
    for (const TColor color : {clRed, clGreen, clYellow}) {
      SeriesLine line{color, {}, {}};
      int y = 100;
      // From beyond the left edge to beyond the right one, the panel cutting
      // the first and last columns off.
      for (int x = -3; x < 303; x += c.step) {
        y = std::clamp(y + std::uniform_int_distribution<int>(-c.jump, c.jump)(random), -10, 210);
        const int count = std::uniform_int_distribution<int>(1, c.pointsPerColumn)(random);
        for (int k = 0; k < count; ++k) {
          line.points.push_back({x, std::clamp(y + std::uniform_int_distribution<int>(-c.band, c.band)(random), -10, 210)});
        }
        // Now and then the line leaves the view and comes back.
        if (x % 97 == 50) line.breaks.push_back(line.points.size());
      }
      layout.lines.push_back(std::move(line));
    }
    EXPECT_TRUE(Paint(chart, layout, palette) == PaintEverySegment(chart, layout, palette));
  }
}

// Through the widget, as a paint event draws it, a chart of many points in
// each pixel column shows the pixels of every segment of its layout.
TEST_F(ChartWidgetTest, ADenseChartShowsThePixelsOfEverySegment) {
  for (int s = 0; s < 3; ++s) {
    constexpr std::size_t n = 200'000;
    std::vector<double> xs(n), ys(n);
    for (std::size_t i = 0; i < n; ++i) {
      xs[i] = double(i);
      ys[i] = (s + 1) * std::sin(double(i) * 5e-5) + std::sin(double(i) * 0.37) * 0.2;
    }
    widget_.Chart().AddSeries(std::make_unique<TLineSeries>()).AddXYs(std::move(xs), std::move(ys));
  }
  const QImage shown = Grab();
  const QImage expected = PaintEverySegment(widget_.Chart(), widget_.Layout(), widget_.palette(), widget_.font());
  EXPECT_TRUE(shown == expected);
}

// The numbers of an SVG path's d attribute, in their order.
std::vector<double> PathNumbers(std::string_view d) {
  std::vector<double> numbers;
  for (std::size_t i = 0; i < d.size();) {
    if (d[i] == 'M' || d[i] == 'L' || d[i] == ' ') {
      ++i;
      continue;
    }
    double value = 0;
    const auto [end, error] = std::from_chars(d.data() + i, d.data() + d.size(), value);
    if (error != std::errc()) break;
    numbers.push_back(value);
    i = static_cast<std::size_t>(end - d.data());
  }
  return numbers;
}

TEST_F(ChartWidgetTest, AnSvgPictureIsVectorsAtFullPrecisionAndTextInTheFontDrawn) {
  CreateSampleCurves(widget_.Chart());
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString path = dir.filePath(QStringLiteral("chart.svg"));
  widget_.SavePicture(path, 1);
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const std::string text = file.readAll().toStdString();
  const ChartLayout& layout = widget_.Layout();

  // Each curve, unbroken here, one path through its points' own places.
  EXPECT_EQ(text.find("<polyline"), std::string::npos);
  std::size_t at = 0;
  bool fractions = false;
  for (int s = 0; s < 3; ++s) {
    SCOPED_TRACE(s);
    at = text.find("<path ", at);
    ASSERT_NE(at, std::string::npos);
    const std::size_t d = text.find(" d=\"", at) + 4;
    const std::vector<double> numbers = PathNumbers(std::string_view(text).substr(d, text.find('"', d) - d));
    const auto runs = ExactRuns(widget_.Chart().Series(s), layout);
    ASSERT_EQ(runs.size(), 1u);
    ASSERT_EQ(numbers.size(), 2 * runs[0].size());
    for (std::size_t i = 0; i < runs[0].size(); ++i) {
      EXPECT_EQ(numbers[2 * i], runs[0][i].x());
      EXPECT_EQ(numbers[2 * i + 1], runs[0][i].y());
      fractions = fractions || std::fmod(numbers[2 * i + 1] * 2, 1) != 0;
    }
    ++at;
  }
  EXPECT_EQ(text.find("<path ", at), std::string::npos);
  EXPECT_TRUE(fractions);  // not at whole or half pixels

  // The texts as texts, in the family and size the toolkit draws.
  const QFontInfo drawn(widget_.font());
  EXPECT_NE(text.find("font-family=\"" + drawn.family().toStdString() + "\" font-size=\"" +
                      std::to_string(drawn.pixelSize()) + "\""),
            std::string::npos);
  for (const AxisLabel& label : layout.y.labels) EXPECT_NE(text.find('>' + label.text + "</text>"), std::string::npos);
  EXPECT_NE(text.find(">TChart</text>"), std::string::npos);

  // Rendered, the grid is dotted as on the screen: grey where the screen is
  // grey along a grid line below the curves, the panel between the dots.
  QSvgRenderer renderer(QByteArray::fromStdString(text));
  ASSERT_TRUE(renderer.isValid());
  QImage drawnImage(410, 293, QImage::Format_RGB32);
  drawnImage.fill(Qt::black);
  QPainter painter(&drawnImage);
  renderer.render(&painter);
  painter.end();
  const QImage shown = Grab();
  const int row = layout.y.labels[layout.y.labels.size() / 2].pixel;
  int dots = 0, same = 0;
  for (int x = layout.plot.left + 1; x < layout.plot.right; ++x) {
    const QRgb screen = shown.pixel(x, row), svg = drawnImage.pixel(x, row);
    if (screen != qRgb(128, 128, 128) && screen != shown.pixel(2, row)) continue;
    dots += screen == qRgb(128, 128, 128);
    same += std::abs(qRed(screen) - qRed(svg)) < 24 && std::abs(qGreen(screen) - qGreen(svg)) < 24 &&
            std::abs(qBlue(screen) - qBlue(svg)) < 24;
  }
  EXPECT_GT(dots, 50);
  EXPECT_GT(same, (layout.plot.right - layout.plot.left) * 9 / 10);
}

// Drawn at twice the resolution, not enlarged: at twice the size the red
// curve has a pixel within three quarters of a pixel of each of its points'
// own places, as the curve through the pixels shown, merely enlarged, has not.
TEST_F(ChartWidgetTest, APictureAtTwiceTheSizeDrawsTheCurvesAtItsResolution) {
  CreateSampleCurves(widget_.Chart());
  const ChartLayout& layout = widget_.Layout();
  const AxisMapping mx(layout.x.range, layout.plot.left, layout.plot.right);
  const AxisMapping my(layout.y.range, layout.plot.bottom, layout.plot.top);
  const auto met = [&](const QImage& image) {
    const TLineSeries& red = widget_.Chart().Series(0);
    int near = 0;
    for (int i = 0; i < red.Count(); ++i) {
      const double px = 2 * (mx(red.XValues[static_cast<std::size_t>(i)]) + 0.5);
      const double py = 2 * (my(red.YValues[static_cast<std::size_t>(i)]) + 0.5);
      bool found = false;
      for (int y = static_cast<int>(py) - 2; y <= static_cast<int>(py) + 2 && !found; ++y) {
        for (int x = static_cast<int>(px) - 2; x <= static_cast<int>(px) + 2 && !found; ++x) {
          found = std::abs(x + 0.5 - px) <= 0.75 && std::abs(y + 0.5 - py) <= 0.75 && image.valid(x, y) &&
                  image.pixel(x, y) == qRgb(255, 0, 0);
        }
      }
      near += found;
    }
    return near;
  };
  const QImage twice = widget_.Picture(2).convertToFormat(QImage::Format_RGB32);
  ASSERT_EQ(twice.size(), QSize(820, 586));
  QImage enlarged(820, 586, QImage::Format_RGB32);
  enlarged.setDevicePixelRatio(2);
  QPainter painter(&enlarged);
  painter.setFont(widget_.font());
  PaintChart(painter, widget_.Chart(), layout, widget_.palette(), 2, nullptr, LineDetail::pixels);
  painter.end();
  const int count = widget_.Chart().Series(0).Count();
  EXPECT_GE(met(twice), count * 8 / 10) << met(enlarged);
  EXPECT_LT(met(enlarged), count * 6 / 10) << met(twice);
}

}  // namespace
