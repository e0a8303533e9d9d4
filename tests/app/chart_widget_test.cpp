#include "app/chart_widget.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPalette>
#include <memory>

#include "core/column_table.h"
#include "core/number_text.h"
#include "core/sample_curves.h"
#include "fuzz/chart_layout_rules.h"
#include "tests/app/hard_tables.h"
#include "tests/app/pixels.h"

namespace {

QRect ToQRect(const PixelRect& r) { return QRect(QPoint(r.left, r.top), QPoint(r.right, r.bottom)); }

class ChartWidgetTest : public testing::Test {
 protected:
  ChartWidgetTest() {
    widget_.resize(410, 293);
    widget_.Chart().View3D = false;
    widget_.Chart().BackWall.Brush.Style = bsClear;
  }
  QImage Grab() { return widget_.grab().toImage().convertToFormat(QImage::Format_RGB32); }
  TLineSeries& Add(std::vector<std::pair<double, double>> points) {
    TLineSeries& series = widget_.Chart().AddSeries(std::make_unique<TLineSeries>());
    for (const auto& [x, y] : points) series.AddXY(x, y);
    return series;
  }

  TChartWidget widget_;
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

}  // namespace
