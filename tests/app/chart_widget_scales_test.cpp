// A chart's logarithmic axes through its menu: the entries and their keys,
// greyed where no point would be left, the wheel in the logarithm, and a
// command that changes the chart making them linear again. Real events on
// the offscreen platform.
#include <gtest/gtest.h>

#include <QMenu>
#include <QTest>
#include <cmath>
#include <memory>
#include <vector>

#include "app/chart_widget.h"
#include "chart/views.h"
#include "tests/app/chart_events.h"
#include "tests/app/pixels.h"

namespace {

using ChartScalesTest = ChartInteractionTest;

constexpr AxisScales kLinear{};

// The menu's scale entries as it shows them: text, checked, enabled.
struct ScaleEntry {
  QString text;
  bool checked = false, enabled = false;
};
std::vector<ScaleEntry> ScaleEntries(TChartWidget* chart) {
  std::vector<ScaleEntry> entries;
  WhileOpen<QMenu>(
      [&] {
        QTest::mouseClick(chart->window()->windowHandle(), Qt::RightButton, {},
                          chart->mapTo(chart->window(), ToQRect(chart->Layout().plot).center()));
      },
      [&](QMenu* menu) {
        for (QAction* action : menu->actions()) {
          if (action->text().startsWith(QStringLiteral("Logarithmic"))) {
            EXPECT_TRUE(action->isCheckable());
            entries.push_back({action->text(), action->isChecked(), action->isEnabled()});
          }
        }
        menu->close();
      });
  return entries;
}

TEST_F(ChartScalesTest, TheKeysXAndYInTheMenuMakeEachAxisLogarithmicAndBackAgain) {
  const std::vector<ScaleEntry> first = ScaleEntries(&widget_);
  ASSERT_EQ(first.size(), 2u);
  EXPECT_EQ(first[0].text, QStringLiteral("Logarithmic &x axis"));
  EXPECT_EQ(first[1].text, QStringLiteral("Logarithmic &y axis"));
  EXPECT_FALSE(first[0].checked || first[1].checked);
  EXPECT_TRUE(first[0].enabled && first[1].enabled);

  const QImage linear = Grab();
  PressInMenuOf(&widget_, Qt::Key_Y);
  EXPECT_TRUE(widget_.Scales() == (AxisScales{AxisScale::linear, AxisScale::logarithmic}));
  // The sample curves' y from 0 to 500: the points at 0 are left out, the
  // range runs from the smallest y above it, and the labels are powers of
  // ten with 2 and 5 times them.
  const ChartLayout& layout = widget_.Layout();
  EXPECT_EQ(layout.y.scale, AxisScale::logarithmic);
  EXPECT_GT(layout.y.range.min, 0);
  EXPECT_EQ(layout.y.range.max, 500);
  std::vector<std::string> texts;
  for (const AxisLabel& label : layout.y.labels) texts.push_back(label.text);
  EXPECT_NE(std::find(texts.begin(), texts.end(), "100"), texts.end());
  EXPECT_NE(std::find(texts.begin(), texts.end(), "200"), texts.end());
  const QImage logY = Grab();
  EXPECT_FALSE(logY == linear);
  EXPECT_TRUE(ScaleEntries(&widget_)[1].checked);

  PressInMenuOf(&widget_, Qt::Key_X);
  EXPECT_TRUE(widget_.Scales() == (AxisScales{AxisScale::logarithmic, AxisScale::logarithmic}));
  EXPECT_GT(widget_.Layout().x.range.min, 0);
  PressInMenuOf(&widget_, Qt::Key_X);
  PressInMenuOf(&widget_, Qt::Key_Y);
  EXPECT_TRUE(widget_.Scales() == kLinear);
  EXPECT_TRUE(Grab() == linear);
}

TEST_F(ChartScalesTest, AnAxisWithNoPointAboveZeroCannotBeMadeLogarithmic) {
  TChart& chart = widget_.Chart();
  chart.DestroyAllSeries();
  TLineSeries& series = chart.AddSeries(std::make_unique<TLineSeries>());
  for (const auto& [x, y] : std::vector<std::pair<double, double>>{{1, -3}, {2, 0}, {3, -1}}) series.AddXY(x, y);
  widget_.ClearViews();
  const std::vector<ScaleEntry> entries = ScaleEntries(&widget_);
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_TRUE(entries[0].enabled);
  EXPECT_FALSE(entries[1].enabled);
  // Y in the menu chooses nothing: the menu stays open, for Escape.
  const QImage before = Grab();
  bool stayedOpen = false;
  WhileOpen<QMenu>([&] { QTest::mouseClick(widget_.windowHandle(), Qt::RightButton, {}, Plot().center()); },
                   [&](QMenu* menu) {
                     QTest::keyClick(menu, Qt::Key_Y);
                     stayedOpen = menu->isVisible();
                     QTest::keyClick(menu, Qt::Key_Escape);
                   });
  EXPECT_TRUE(stayedOpen);
  EXPECT_TRUE(widget_.Scales() == kLinear);
  EXPECT_TRUE(Grab() == before);
}

TEST_F(ChartScalesTest, OnLogarithmicAxesTheWheelKeepsTheValueUnderTheCursorAlongTheLogarithms) {
  PressInMenuOf(&widget_, Qt::Key_X);
  PressInMenuOf(&widget_, Qt::Key_Y);
  const ChartLayout before = widget_.Layout();
  const QPoint at = Plot().center() + QPoint(40, -30);
  const PlanePoint under = ValueAt(before, {at.x(), at.y()});
  const auto part = [](AxisRange r, double v) {
    return (std::log10(v) - std::log10(r.min)) / (std::log10(r.max) - std::log10(r.min));
  };
  Wheel(at, 240);
  ASSERT_TRUE(widget_.View().has_value());
  const ChartView zoomed = *widget_.View();
  EXPECT_NEAR(part(zoomed.x, under.x), part(before.x.range, under.x), 1e-9);
  EXPECT_NEAR(part(zoomed.y, under.y), part(before.y.range, under.y), 1e-9);
  EXPECT_NEAR(std::log10(zoomed.x.max / zoomed.x.min),
              kNotchZoom * kNotchZoom * std::log10(before.x.range.max / before.x.range.min), 1e-9);
  Wheel(at, -240);
  EXPECT_FALSE(widget_.View().has_value());
  // Back and forward step through the views in the logarithm.
  Wheel(at, 120);
  const ChartView once = *widget_.View();
  ASSERT_TRUE(widget_.Back());
  EXPECT_FALSE(widget_.View().has_value());
  ASSERT_TRUE(widget_.Forward());
  EXPECT_TRUE(SameView(widget_.View(), once));
}

TEST_F(ChartScalesTest, AChangeOfTheChartMakesItsAxesLinearAgain) {
  PressInMenuOf(&widget_, Qt::Key_Y);
  ASSERT_TRUE(widget_.Scales().y == AxisScale::logarithmic);
  CreateSampleCurves(widget_.Chart());
  widget_.ClearViews();
  EXPECT_TRUE(widget_.Scales() == kLinear);
  EXPECT_FALSE(ScaleEntries(&widget_)[1].checked);
}

}  // namespace
