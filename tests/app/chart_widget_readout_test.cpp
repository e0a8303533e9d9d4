// The readout over a chart's plot and, with the x axes linked, the crosshair
// in both charts: real mouse events on the offscreen platform.
#include <gtest/gtest.h>

#include <QApplication>
#include <QPushButton>
#include <QTest>
#include <optional>
#include <tuple>

#include "app/chart_widget.h"
#include "app/form1.h"
#include "chart/readout.h"
#include "chart/views.h"
#include "tests/app/chart_events.h"
#include "tests/app/form_in_fresh_directory.h"
#include "tests/app/pixels.h"

namespace {

// The smallest rectangle holding every pixel in which a and b differ.
QRect Differing(const QImage& a, const QImage& b) {
  QRect box;
  for (int y = 0; y < a.height(); ++y) {
    for (int x = 0; x < a.width(); ++x) {
      if (a.pixel(x, y) != b.pixel(x, y)) box |= QRect(x, y, 1, 1);
    }
  }
  return box;
}

int CountDiffering(const QImage& a, const QImage& b, const QRect& area) {
  int count = 0;
  for (int y = area.top(); y <= area.bottom(); ++y) {
    for (int x = area.left(); x <= area.right(); ++x) count += a.pixel(x, y) != b.pixel(x, y);
  }
  return count;
}

void Leave(QWidget* widget) {
  QEvent leave(QEvent::Leave);
  QApplication::sendEvent(widget, &leave);
}

using ChartReadoutTest = ChartInteractionTest;

// Over the plot, a box of the panel's colour at the plot's top-left corner,
// whose text follows the mouse; off the plot, after the mouse has left or
// once a button is pressed or the wheel turned, none; never in the chart's picture.
TEST_F(ChartReadoutTest, TheReadoutFollowsTheMouseOverThePlotAndIsNoPartOfThePicture) {
  const QImage before = Grab();
  const QRect plot = Plot();
  QTest::mouseMove(&widget_, plot.center());
  const QImage shown = Grab();
  const QRect box = Differing(before, shown);
  ASSERT_TRUE(box.isValid());
  EXPECT_TRUE(plot.contains(box));
  EXPECT_LE(box.left() - plot.left(), 2);
  EXPECT_LE(box.top() - plot.top(), 2);
  EXPECT_LT(box.width(), plot.width() * 3 / 4);
  EXPECT_LT(box.height(), plot.height() / 2);
  const QRgb panel = widget_.palette().color(QPalette::Window).rgb();
  EXPECT_GT(CountPixels(shown, box, panel), box.width() * box.height() / 2);
  EXPECT_TRUE(widget_.Picture(1).convertToFormat(QImage::Format_RGB32) == before);

  // Elsewhere over the plot: other values, in the same corner.
  QTest::mouseMove(&widget_, plot.center() + QPoint(60, 40));
  const QImage moved = Grab();
  EXPECT_FALSE(moved == shown);
  EXPECT_TRUE(box.united(Differing(before, moved)).topLeft() == box.topLeft());

  struct Case {
    const char* name;
    std::function<void()> away;
  };
  const Case cases[] = {
      {"the mouse left the chart", [&] { Leave(&widget_); }},
      {"the mouse on the title", [&] { QTest::mouseMove(&widget_, QPoint(plot.center().x(), 3)); }},
      {"a click", [&] { QTest::mouseClick(&widget_, Qt::LeftButton, {}, plot.center()); }},
      {"a notch of the wheel in and one out", [&] {
         Wheel(plot.center(), 120);
         Wheel(plot.center(), -120);
       }},
  };
  // Each time to another place: a move to where the mouse already is, as
  // the platform reports it, is no move.
  int step = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ++step;
    QTest::mouseMove(&widget_, plot.center() + QPoint(step, step));
    ASSERT_FALSE(Grab() == before);
    c.away();
    EXPECT_TRUE(Grab() == before);
  }
}

class LinkedReadoutTest : public FormWithSampleCurves {
 protected:
  static QRect Plot(TChartWidget* chart) { return ToQRect(chart->Layout().plot); }
};

// Unlinked, the mouse over one chart leaves the other as it is; linked, both
// draw a vertical line at the cursor's x across the plot, and the other
// chart a readout too, until the mouse leaves.
TEST_F(LinkedReadoutTest, LinkedChartsDrawACrosshairAtTheCursorsX) {
  TChartWidget* const chart1 = form_.Chart1;
  TChartWidget* const chart2 = form_.Chart2;
  const QPoint at = Plot(chart1).center() + QPoint(37, 0);
  const QImage alone1 = Grab(chart1), alone2 = Grab(chart2);
  QTest::mouseMove(chart1, at);
  EXPECT_FALSE(Grab(chart1) == alone1);
  EXPECT_TRUE(Grab(chart2) == alone2);
  Leave(chart1);

  ChooseOn(chart1, QStringLiteral("Link x axes"));
  ASSERT_TRUE(chart2->Linked());
  Leave(chart1);
  const QImage before1 = Grab(chart1), before2 = Grab(chart2);
  const QPoint again = at + QPoint(0, 5);  // a move to where the mouse was is none
  QTest::mouseMove(chart1, again);
  const QImage shown1 = Grab(chart1), shown2 = Grab(chart2);
  const double x = ValueAt(chart1->Layout(), {again.x(), again.y()}).x;
  for (auto [chart, before, shown] : {std::tuple{chart1, &before1, &shown1}, std::tuple{chart2, &before2, &shown2}}) {
    SCOPED_TRACE(chart == chart1 ? "Chart1" : "Chart2");
    const QRect plot = Plot(chart);
    const auto column = CrosshairColumn(chart->Layout(), x);
    ASSERT_TRUE(column.has_value());
    // The line runs down the plot, below the readout's box.
    const QRect line(*column, plot.top() + plot.height() / 2, 1, plot.height() / 2);
    EXPECT_GT(CountDiffering(*before, *shown, line), line.height() / 2);
    // Beside it, nothing changed but the readout's box in the corner.
    const QRect right(*column + 2, plot.top() + plot.height() / 2, plot.right() - *column - 2, plot.height() / 2);
    EXPECT_EQ(CountDiffering(*before, *shown, right), 0);
    EXPECT_GT(CountDiffering(*before, *shown, QRect(plot.topLeft(), QSize(20, 20))), 0);
  }
  // Per curve a line, and the cursor's y only where the cursor is: the
  // readout of Chart1 is one line taller than Chart2's, whose plot starts as
  // high.
  const auto boxHeight = [](const QImage& before, const QImage& shown, const QRect& plot) {
    int bottom = plot.top();
    for (int y = plot.top(); y <= plot.bottom(); ++y) {
      if (before.pixel(plot.left() + 3, y) != shown.pixel(plot.left() + 3, y)) bottom = y;
    }
    return bottom - plot.top();
  };
  EXPECT_GT(boxHeight(before1, shown1, Plot(chart1)), boxHeight(before2, shown2, Plot(chart2)));
  Leave(chart1);
  EXPECT_TRUE(Grab(chart1) == before1);
  EXPECT_TRUE(Grab(chart2) == before2);
}

// A key that moves the view under the resting mouse moves the linked
// chart's crosshair to the x now under it.
TEST_F(LinkedReadoutTest, TheCrosshairFollowsAViewMovedUnderTheRestingMouse) {
  TChartWidget* const chart1 = form_.Chart1;
  TChartWidget* const chart2 = form_.Chart2;
  ChooseOn(chart1, QStringLiteral("Link x axes"));
  const QPoint at = Plot(chart1).center() + QPoint(41, 3);
  QTest::mouseClick(chart1, Qt::LeftButton, {}, at);  // the keys, the readout put away
  // The window gives the focus back after the menu, which it may do a
  // moment later.
  ASSERT_TRUE(QTest::qWaitFor([&] { return chart1->hasFocus(); }, 3000));
  QTest::mouseMove(chart1, at + QPoint(1, 0));
  const auto valueUnder = [&] { return ValueAt(chart1->Layout(), {at.x() + 1, at.y()}).x; };
  // A line of the axes' text colour down the lower half of Chart2's plot.
  const auto drawn = [&](std::optional<int> column) {
    if (!column) return false;
    const QImage shown = Grab(chart2);
    const QRect plot = Plot(chart2);
    const QRgb text = chart2->palette().color(QPalette::WindowText).rgb();
    const QRect lower(*column, plot.top() + plot.height() / 2, 1, plot.height() / 2 - 1);
    return CountPixels(shown, lower, text) >= lower.height() - 2;
  };
  const double before = valueUnder();
  EXPECT_TRUE(drawn(CrosshairColumn(chart2->Layout(), before)));
  QTest::keyClick(chart1, Qt::Key_Right);  // a tenth of the view to the right
  ASSERT_NE(valueUnder(), before);
  EXPECT_TRUE(drawn(CrosshairColumn(chart2->Layout(), valueUnder())));
  EXPECT_FALSE(drawn(CrosshairColumn(chart2->Layout(), before)));
}

}  // namespace
