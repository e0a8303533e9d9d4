// The two charts together: the link of their x axes through either menu,
// each linked gesture, the commands, and the focus. Real events on the
// offscreen platform.
#include <gtest/gtest.h>

#include <QApplication>
#include <QPushButton>
#include <QTest>
#include <algorithm>
#include <functional>

#include "app/chart_widget.h"
#include "app/form1.h"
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

// Both charts hold the sample curves: created, saved and loaded.
class Form1LinkTest : public FormInFreshDirectory {
 protected:
  void SetUp() override {
    FormInFreshDirectory::SetUp();
    if (HasFatalFailure()) return;
    for (QPushButton* button : {form_.Button1, form_.Button2, form_.Button3}) QTest::mouseClick(button, Qt::LeftButton);
    ASSERT_EQ(form_.Chart2->Chart().SeriesCount(), 3);
  }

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
