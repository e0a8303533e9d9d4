// The two charts together: the link of their x axes through either menu,
// each linked gesture, the commands, and the focus. Real events on the
// offscreen platform.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QPushButton>
#include <QTest>
#include <algorithm>
#include <functional>

#include "app/chart_widget.h"
#include "app/form1.h"
#include "chart/ranges.h"
#include "chart/views.h"
#include "core/number_text.h"
#include "tests/app/chart_events.h"
#include "tests/app/form_in_fresh_directory.h"
#include "tests/app/pixels.h"

namespace {

// The smallest and largest y of chart's points with x in x, read one by one.
AxisRange YOfPointsIn(const TChart& chart, AxisRange x) {
  AxisRange y{1e300, -1e300};
  for (int s = 0; s < chart.SeriesCount(); ++s) {
    const TLineSeries& series = chart.Series(s);
    for (int i = 0; i < series.Count(); ++i) {
      const double px = series.XValues.Value(i), py = series.YValues.Value(i);
      if (px >= x.min && px <= x.max) y = {std::min(y.min, py), std::max(y.max, py)};
    }
  }
  return y;
}

class Form1LinkTest : public FormWithSampleCurves {
 protected:
  static QRect Plot(TChartWidget* chart) { return ToQRect(chart->Layout().plot); }
  // follower shows leader's x range, its y fitted to its points there, or
  // keptY.
  void ExpectFollows(TChartWidget* follower, TChartWidget* leader, std::optional<AxisRange> keptY = {}) {
    const ChartView shown = ShownView(follower->Layout()), lead = ShownView(leader->Layout());
    EXPECT_EQ(shown.x.min, lead.x.min);
    EXPECT_EQ(shown.x.max, lead.x.max);
    const AxisRange y = keptY ? *keptY : YOfPointsIn(follower->Chart(), lead.x);
    EXPECT_EQ(shown.y.min, y.min);
    EXPECT_EQ(shown.y.max, y.max);
  }
};

TEST_F(Form1LinkTest, EveryLinkedGestureGivesTheOtherChartTheSameXRange) {
  TChartWidget* const chart1 = form_.Chart1;
  TChartWidget* const chart2 = form_.Chart2;
  // Unlinked, a zoom stays in its chart.
  DragOn(chart2, Qt::LeftButton, Plot(chart2).topLeft() + QPoint(30, 30), Plot(chart2).center());
  ASSERT_TRUE(chart2->View().has_value());
  EXPECT_FALSE(chart1->View().has_value());

  // Linked through Chart2's menu: Chart1 takes Chart2's x range at once.
  ChooseOn(chart2, QStringLiteral("Link x axes"));
  EXPECT_TRUE(chart1->Linked() && chart2->Linked());
  ExpectFollows(chart1, chart2);

  const QRect plot = Plot(chart2);
  // Chart1 shows its whole y range, so it fits y to each x range; Chart2
  // shows a y range of the user's zoom, which it keeps until its reset.
  struct Case {
    const char* name;
    TChartWidget* leader;
    bool fits;  // the other chart fits y, or keeps it
    std::function<void()> gesture;
  };
  const Case cases[] = {
      {"a zoom in Chart2", chart2, true,
       [&] { DragOn(chart2, Qt::LeftButton, plot.topLeft() + QPoint(20, 10), plot.center()); }},
      {"a pan in Chart1", chart1, false,
       [&] { DragOn(chart1, Qt::MiddleButton, Plot(chart1).center(), Plot(chart1).center() + QPoint(25, 0)); }},
      {"the wheel with Ctrl in Chart1", chart1, false,
       [&] { WheelOn(chart1, Plot(chart1).center(), 120, Qt::ControlModifier); }},
      {"an arrow key in Chart2", chart2, true, [&] { QTest::keyClick(chart2, Qt::Key_Left); }},
      {"x alone in Chart1", chart1, false, [&] {
         const QRect p = Plot(chart1);
         DragOn(chart1, Qt::LeftButton, {p.left() + 10, p.bottom() + 8}, {p.left() + 150, p.bottom() + 8});
       }},
      {"back in Chart2", chart2, true, [&] { QTest::keyClick(chart2, Qt::Key_Backspace); }},
      {"forward in Chart2", chart2, true, [&] { QTest::keyClick(chart2, Qt::Key_Right, Qt::AltModifier); }},
      {"a reset in Chart2", chart2, true, [&] { QTest::keyClick(chart2, Qt::Key_Home); }},
      // The reset showed both charts' x range: a zoom, so that the next has one to undo.
      {"a zoom in Chart1", chart1, true,
       [&] { DragOn(chart1, Qt::LeftButton, Plot(chart1).topLeft() + QPoint(20, 10), Plot(chart1).center()); }},
      {"a double-click in Chart1", chart1, true,
       [&] { QTest::mouseDClick(chart1, Qt::LeftButton, {}, Plot(chart1).center()); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TChartWidget* const follower = c.leader == chart1 ? chart2 : chart1;
    const ChartView before = ShownView(c.leader->Layout());
    const AxisRange followerY = ShownView(follower->Layout()).y;
    c.gesture();
    const ChartView after = ShownView(c.leader->Layout());
    EXPECT_FALSE(after.x.min == before.x.min && after.x.max == before.x.max);
    ExpectFollows(follower, c.leader, c.fits ? std::nullopt : std::optional<AxisRange>(followerY));
  }
  // After the reset of Chart1 it shows all its points, Chart2 its x range.
  EXPECT_FALSE(chart1->View().has_value());
  EXPECT_EQ(chart2->View()->x.min, -20);

  // A y range the user chose is kept.
  const QRect p1 = Plot(chart1);
  DragOn(chart1, Qt::LeftButton, {p1.left() - 10, p1.top() + 20}, {p1.left() - 10, p1.top() + 120});
  const AxisRange chosen = chart1->View()->y;
  DragOn(chart2, Qt::LeftButton, plot.topLeft() + QPoint(40, 10), plot.center());
  ExpectFollows(chart1, chart2, chosen);

  // Unlinked through Chart1's menu, the same setting: each chart alone again.
  ChooseOn(chart1, QStringLiteral("Link x axes"));
  EXPECT_FALSE(chart1->Linked() || chart2->Linked());
  const auto view1 = chart1->View();
  QTest::keyClick(chart2, Qt::Key_Home);
  EXPECT_TRUE(SameView(chart1->View(), view1));
}

// Linked, a command that resets one chart's view resets both, with their
// histories and hidden curves; right after it both look as without a view.
TEST_F(Form1LinkTest, ACommandResetsBothChartsWhenLinked) {
  const QImage whole1 = form_.Chart1->grab().toImage(), whole2 = form_.Chart2->grab().toImage();
  ChooseOn(form_.Chart1, QStringLiteral("Link x axes"));
  const QRect plot = Plot(form_.Chart1);
  DragOn(form_.Chart1, Qt::LeftButton, plot.topLeft() + QPoint(30, 30), plot.center());
  form_.Chart2->SetSeriesHidden(0, true);
  form_.Chart1->SetSeriesHidden(2, true);
  ASSERT_TRUE(form_.Chart2->View().has_value());
  QTest::mouseClick(form_.Button3, Qt::LeftButton);  // "load" changes Chart2 alone
  for (TChartWidget* chart : {form_.Chart1, form_.Chart2}) {
    EXPECT_FALSE(chart->View().has_value());
    EXPECT_FALSE(chart->History().CanGoBack());
    for (int s = 0; s < 3; ++s) EXPECT_FALSE(chart->SeriesHidden(s));
  }
  EXPECT_TRUE(form_.Chart1->grab().toImage() == whole1);
  EXPECT_TRUE(form_.Chart2->grab().toImage() == whole2);
  // "save" resets no view.
  DragOn(form_.Chart1, Qt::LeftButton, plot.topLeft() + QPoint(30, 30), plot.center());
  QTest::mouseClick(form_.Button2, Qt::LeftButton);
  EXPECT_TRUE(form_.Chart1->View().has_value());
  EXPECT_TRUE(form_.Chart2->View().has_value());
}

// Linked, the charts share the x axis's scale, chosen in either menu, and
// each keeps its own y axis's; a command that changes one chart makes its
// axes linear, and the other's x axis with them.
TEST_F(Form1LinkTest, LinkedChartsShareALogarithmicXAxisUntilACommandChangesEither) {
  const AxisScales logX{AxisScale::logarithmic, AxisScale::linear};
  const AxisScales logXY{AxisScale::logarithmic, AxisScale::logarithmic};
  ChooseOn(form_.Chart1, QStringLiteral("Link x axes"));
  PressInMenuOf(form_.Chart1, Qt::Key_X);
  EXPECT_TRUE(form_.Chart1->Scales() == logX);
  EXPECT_TRUE(form_.Chart2->Scales() == logX);
  PressInMenuOf(form_.Chart1, Qt::Key_Y);
  EXPECT_TRUE(form_.Chart1->Scales() == logXY);
  EXPECT_TRUE(form_.Chart2->Scales() == logX);
  // Both show the x above 0 of both charts' points, and a wheel's zoom in
  // the logarithm reaches the other chart.
  const AxisRange x1 = form_.Chart1->Layout().x.range;
  EXPECT_EQ(x1.min, 1);
  EXPECT_EQ(x1.max, 100);
  WheelOn(form_.Chart1, Plot(form_.Chart1).center() + QPoint(30, 0), 240);
  ASSERT_TRUE(form_.Chart1->View().has_value());
  EXPECT_EQ(form_.Chart2->Layout().x.scale, AxisScale::logarithmic);
  ExpectFollows(form_.Chart2, form_.Chart1);

  QTest::mouseClick(form_.Button3, Qt::LeftButton);  // "load" changes Chart2 alone
  EXPECT_TRUE(form_.Chart2->Scales() == AxisScales{});
  EXPECT_TRUE(form_.Chart1->Scales() == (AxisScales{AxisScale::linear, AxisScale::logarithmic}));
  EXPECT_FALSE(form_.Chart1->View().has_value());
}

// A chart without points neither leads nor follows: Chart2 before any
// "load" stays as at the start, and its reset leaves Chart1's view alone.
TEST(Form1Link, AChartWithoutPointsNeitherLeadsNorFollows) {
  TForm1 form;
  form.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
  QTest::mouseClick(form.Button1, Qt::LeftButton);
  const QImage empty = form.Chart2->grab().toImage();
  ChooseOn(form.Chart2, QStringLiteral("Link x axes"));
  ASSERT_TRUE(form.Chart1->Linked());
  EXPECT_FALSE(form.Chart1->View().has_value());
  const QRect plot = ToQRect(form.Chart1->Layout().plot);
  QTest::mousePress(form.Chart1, Qt::LeftButton, {}, plot.topLeft() + QPoint(20, 20));
  QTest::mouseMove(form.Chart1, plot.center());
  QTest::mouseRelease(form.Chart1, Qt::LeftButton, {}, plot.center());
  const auto view = form.Chart1->View();
  ASSERT_TRUE(view.has_value());
  EXPECT_FALSE(form.Chart2->View().has_value());
  EXPECT_TRUE(form.Chart2->grab().toImage() == empty);
  QTest::keyClick(form.Chart2, Qt::Key_Home);
  EXPECT_TRUE(SameView(form.Chart1->View(), view));
}

// The x range of both charts' points together.
AxisRange BothXRanges(TChartWidget* a, TChartWidget* b) {
  const AxisRange x1 = RangesOf(a->Chart()).x, x2 = RangesOf(b->Chart()).x;
  return {std::min(x1.min, x2.min), std::max(x1.max, x2.max)};
}

// Linked, every way of showing everything again gives both charts the x
// range of all their points together, so that each shows all its points,
// with its whole y range.
TEST_F(Form1LinkTest, AResetShowsEveryPointOfBothCharts) {
  TChartWidget* const chart1 = form_.Chart1;
  TChartWidget* const chart2 = form_.Chart2;
  ChooseOn(chart1, QStringLiteral("Link x axes"));
  struct Case {
    const char* name;
    TChartWidget* chart;
    std::function<void()> reset;
  };
  const Case cases[] = {
      {"Home in Chart2", chart2, [&] { QTest::keyClick(chart2, Qt::Key_Home); }},
      {"0 in Chart1", chart1, [&] { QTest::keyClick(chart1, Qt::Key_0); }},
      {"a double-click in Chart2", chart2,
       [&] { QTest::mouseDClick(chart2, Qt::LeftButton, {}, Plot(chart2).center()); }},
      {"a drag up and left in Chart2", chart2,
       [&] { DragOn(chart2, Qt::LeftButton, Plot(chart2).center(), Plot(chart2).topLeft() + QPoint(20, 20)); }},
      {"the menu of Chart2", chart2, [&] { ChooseOn(chart2, QStringLiteral("Reset view")); }},
  };
  const AxisRange both = BothXRanges(chart1, chart2);
  ASSERT_LT(both.min, RangesOf(chart2->Chart()).x.min);  // Chart1 reaches further left
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const QRect plot = Plot(c.chart);
    DragOn(c.chart, Qt::LeftButton, plot.topLeft() + QPoint(60, 30), plot.center());
    ASSERT_TRUE(c.chart->View().has_value());
    c.reset();
    for (TChartWidget* chart : {chart1, chart2}) {
      const ChartView shown = ShownView(chart->Layout());
      const PointRanges all = RangesOf(chart->Chart());
      EXPECT_EQ(shown.x.min, both.min);
      EXPECT_EQ(shown.x.max, both.max);
      EXPECT_EQ(shown.y.min, all.y.min);
      EXPECT_EQ(shown.y.max, all.y.max);
    }
    EXPECT_FALSE(chart1->View().has_value());  // all of its points: as without a view
  }
}

// Linked charts of other tables: a zoom out, or a y-only gesture, never
// narrows the other chart's x range.
class Form1LinkTableTest : public FormInFreshDirectory {
 protected:
  // "create", then "load" of table.
  void CreateAndLoad(const QByteArray& table) {
    QTest::mouseClick(form_.Button1, Qt::LeftButton);
    QFile file(dir_.filePath(QStringLiteral("z.txt")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(table);
    file.close();
    QTest::mouseClick(form_.Button3, Qt::LeftButton);
    ASSERT_GT(form_.Chart2->Chart().Series(0).Count(), 1);
  }
  static AxisRange ShownX(TChartWidget* chart) { return ShownView(chart->Layout()).x; }
  static QPoint Centre(TChartWidget* chart) { return ToQRect(chart->Layout().plot).center(); }
};

// Linking to a chart with no x above 0 makes a logarithmic x axis linear
// again, on the screen too, and greys the entry in both menus.
TEST_F(Form1LinkTableTest, ALinkToAChartWithNoXAboveZeroMakesTheLogarithmicXAxisLinear) {
  CreateAndLoad("-3 1 \r\n-1 2 \r\n");
  const QImage linear = form_.Chart1->grab().toImage();
  PressInMenuOf(form_.Chart1, Qt::Key_X);
  ASSERT_EQ(form_.Chart1->Scales().x, AxisScale::logarithmic);
  ASSERT_FALSE(form_.Chart1->grab().toImage() == linear);
  ChooseOn(form_.Chart1, QStringLiteral("Link x axes"));
  EXPECT_TRUE(form_.Chart1->Scales() == AxisScales{});
  EXPECT_TRUE(form_.Chart2->Scales() == AxisScales{});
  EXPECT_FALSE(form_.Chart1->CanUseScales({AxisScale::logarithmic, AxisScale::linear}));
  EXPECT_FALSE(form_.Chart2->CanUseScales({AxisScale::logarithmic, AxisScale::linear}));
  // The link shows both charts over both x ranges: Chart1's picture as
  // linear, its x range reaching to -20 on the left still.
  EXPECT_EQ(form_.Chart1->Layout().x.scale, AxisScale::linear);
  EXPECT_EQ(ShownX(form_.Chart1).min, -20);
}

TEST_F(Form1LinkTableTest, AZoomOutOrAYOnlyWheelNeverNarrowsTheOtherChartsXRange) {
  CreateAndLoad("-1000 1 \r\n1000 2 \r\n");
  ChooseOn(form_.Chart2, QStringLiteral("Link x axes"));
  const AxisRange wide = ShownX(form_.Chart2);
  ASSERT_EQ(wide.min, -1000);
  ASSERT_EQ(wide.max, 1000);
  ASSERT_EQ(ShownX(form_.Chart1).min, -1000);

  // Shift and the wheel, in and out on Chart1: y alone, x as it was in both.
  WheelOn(form_.Chart1, Centre(form_.Chart1), 120, Qt::ShiftModifier);
  WheelOn(form_.Chart1, Centre(form_.Chart1), -120, Qt::ShiftModifier);
  for (TChartWidget* chart : {form_.Chart1, form_.Chart2}) {
    EXPECT_EQ(ShownX(chart).min, wide.min);
    EXPECT_EQ(ShownX(chart).max, wide.max);
  }
  // "-" on Chart1: out, so neither chart loses any of the x range it showed.
  QTest::mouseClick(form_.Chart1, Qt::LeftButton, {}, Centre(form_.Chart1));
  QTest::keyClick(form_.Chart1, Qt::Key_Minus);
  for (TChartWidget* chart : {form_.Chart1, form_.Chart2}) {
    EXPECT_LE(ShownX(chart).min, wide.min);
    EXPECT_GE(ShownX(chart).max, wide.max);
  }
  EXPECT_EQ(ShownX(form_.Chart1).min, ShownX(form_.Chart2).min);
}

// A chart whose points share one x follows the other's x range, and neither
// gets stuck on that one x.
TEST_F(Form1LinkTableTest, AChartOfOneXFollowsAndNeitherGetsStuckOnIt) {
  CreateAndLoad("1 5 \r\n1 6 \r\n1 7 \r\n");
  ChooseOn(form_.Chart1, QStringLiteral("Link x axes"));
  ASSERT_EQ(ShownX(form_.Chart2).min, -20);
  WheelOn(form_.Chart2, Centre(form_.Chart2), 120, Qt::ShiftModifier);
  WheelOn(form_.Chart2, Centre(form_.Chart2), -120, Qt::ShiftModifier);
  for (TChartWidget* chart : {form_.Chart1, form_.Chart2}) {
    EXPECT_EQ(ShownX(chart).min, -20);
    EXPECT_EQ(ShownX(chart).max, 100);
  }
  WheelOn(form_.Chart1, Centre(form_.Chart1), 120, Qt::ControlModifier);
  EXPECT_LT(ShownX(form_.Chart1).max - ShownX(form_.Chart1).min, 100);
  const AxisRange zoomed = ShownX(form_.Chart1);
  QTest::mouseClick(form_.Chart1, Qt::LeftButton, {}, Centre(form_.Chart1));
  QTest::keyClick(form_.Chart1, Qt::Key_Right);
  EXPECT_GT(ShownX(form_.Chart1).min, zoomed.min);
  EXPECT_EQ(ShownX(form_.Chart2).min, ShownX(form_.Chart1).min);
}

// A click gives a chart the focus, shown by a frame around it that leaves
// its own picture as it is; Tab passes the charts by; the keys then reach
// the chart.
TEST_F(Form1LinkTest, AClickedChartTakesTheFocusButIsNoTabStop) {
  QWindow* window = form_.windowHandle();
  const QImage picture = form_.Chart1->grab().toImage();
  const QRect around = form_.Chart1->geometry().adjusted(-3, -3, 3, 3);
  const auto framePixels = [&] {
    const QImage all = Grab(&form_);
    const QRgb highlight = form_.palette().color(QPalette::Highlight).rgb();
    const QPoint offset = form_.Chart1->parentWidget()->mapTo(&form_, QPoint(0, 0));
    return CountPixels(all, around.translated(offset), highlight) -
           CountPixels(all, form_.Chart1->geometry().translated(offset), highlight);
  };
  EXPECT_EQ(framePixels(), 0);
  QTest::mouseClick(window, Qt::LeftButton, {}, form_.Chart1->mapTo(&form_, Plot(form_.Chart1).center()));
  EXPECT_TRUE(form_.Chart1->hasFocus());
  EXPECT_GT(framePixels(), 2 * (form_.Chart1->width() + form_.Chart1->height()));
  EXPECT_TRUE(form_.Chart1->grab().toImage() == picture);
  QTest::keyClick(window, Qt::Key_Plus);
  EXPECT_TRUE(form_.Chart1->View().has_value());

  // Tab from the chart goes on to a button, and from there through the three.
  form_.Button1->setFocus();
  EXPECT_EQ(framePixels(), 0);
  for (QPushButton* next : {form_.Button2, form_.Button3, form_.Button1}) {
    QTest::keyClick(window, Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), next);
  }
  EXPECT_EQ(form_.Chart1->focusPolicy(), Qt::ClickFocus);
  EXPECT_EQ(form_.Chart2->focusPolicy(), Qt::ClickFocus);
}

}  // namespace
