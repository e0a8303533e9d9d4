// A chart's gestures beyond the plain zoom: the history of views, one axis
// at a time, the keys, hidden curves, drags cancelled, the cursors, and the
// wheel's way back. Real events on the offscreen platform.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCursor>
#include <QMouseEvent>
#include <QMenu>
#include <QTest>
#include <QToolTip>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/chart_widget.h"
#include "chart/views.h"
#include "tests/app/chart_events.h"
#include "tests/app/pixels.h"

namespace {

using ChartGesturesTest = ChartInteractionTest;

// The places that tell one axis from the other: on the bottom axis' labels,
// on the left axis' labels.
QPoint OnBottomAxis(const QRect& plot, int dx) { return {plot.left() + dx, plot.bottom() + 8}; }
// Ten pixels left of the plot, so a press here lies outside it and is told from a drag inside the
// plot by its place alone; dy counts down from the plot's top.
QPoint OnLeftAxis(const QRect& plot, int dy) { return {plot.left() - 10, plot.top() + dy}; }

// The steps built are all points, then first, then second. The keys and the menu walk them in both
// directions before a new zoom is made from the middle, at first.
TEST_F(ChartGesturesTest, BackAndForwardStepThroughTheViewsAndANewZoomDropsTheStepsAhead) {
  const QRect plot = Plot();
  Drag(Qt::LeftButton, plot.topLeft() + QPoint(20, 20), plot.center());
  const auto first = widget_.View();
  ASSERT_TRUE(first.has_value());
  // Notches in a row are one step.
  Wheel(plot.center(), 120);
  Wheel(plot.center(), 120);
  const auto second = widget_.View();
  ASSERT_FALSE(SameView(second, first));

  QTest::keyClick(&widget_, Qt::Key_Backspace);
  EXPECT_TRUE(SameView(widget_.View(), first));
  // Alt+Left does the same step as Backspace. From first it leads to all points, which is an empty
  // view and not one holding the whole ranges.
  QTest::keyClick(&widget_, Qt::Key_Left, Qt::AltModifier);
  EXPECT_FALSE(widget_.View().has_value());
  EXPECT_FALSE(widget_.Back());  // the first step: every point
  QTest::keyClick(&widget_, Qt::Key_Right, Qt::AltModifier);
  EXPECT_TRUE(SameView(widget_.View(), first));
  ChooseOn(&widget_, QStringLiteral("Forward"));
  EXPECT_TRUE(SameView(widget_.View(), second));
  ChooseOn(&widget_, QStringLiteral("Back"));
  EXPECT_TRUE(SameView(widget_.View(), first));

  // A new zoom after going back: nothing ahead any more.
  ASSERT_TRUE(widget_.History().CanGoForward());
  // Made while first is shown, so the corners are places in that view and the result is a new view
  // that takes second's place after it.
  Drag(Qt::LeftButton, plot.topLeft() + QPoint(30, 30), plot.center());
  EXPECT_FALSE(SameView(widget_.View(), first));
  EXPECT_FALSE(widget_.History().CanGoForward());
  EXPECT_FALSE(widget_.Forward());
  // One step back from the new zoom is first again: what was dropped lay ahead of first, not first
  // itself.
  EXPECT_TRUE(widget_.Back());
  EXPECT_TRUE(SameView(widget_.View(), first));

  // A change of the chart forgets them all.
  widget_.Chart().Series(0).AddXY(30, 1);
  // The view is gone as soon as the point is added, with no paint or event in between.
  EXPECT_FALSE(widget_.View().has_value());
  EXPECT_FALSE(widget_.History().CanGoBack() || widget_.History().CanGoForward());
}

// Each one-axis gesture changes its axis and leaves the other's range to the bit.
TEST_F(ChartGesturesTest, OneAxisAloneKeepsTheOtherAxisRange) {
  // Taken once, while all points are shown. Each case begins with ClearViews, which brings back
  // the layout these places were computed from.
  const QRect plot = Plot();
  struct Case {
    const char* name;
    ZoomAxes changed;
    std::function<void()> gesture;
  };
  const Case cases[] = {
      {"drag along the bottom axis", ZoomAxes::x,
       [&] { Drag(Qt::LeftButton, OnBottomAxis(plot, 30), OnBottomAxis(plot, 120)); }},
      {"drag along the left axis", ZoomAxes::y,
       [&] { Drag(Qt::LeftButton, OnLeftAxis(plot, 20), OnLeftAxis(plot, 90)); }},
      {"wheel over the bottom axis", ZoomAxes::x, [&] { Wheel(OnBottomAxis(plot, 100), 120); }},
      {"wheel over the left axis", ZoomAxes::y, [&] { Wheel(OnLeftAxis(plot, 50), 120); }},
      {"Ctrl and the wheel", ZoomAxes::x, [&] { Wheel(plot.center(), 120, Qt::ControlModifier); }},
      {"Shift and the wheel", ZoomAxes::y, [&] { Wheel(plot.center(), 120, Qt::ShiftModifier); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    widget_.ClearViews();
    // With no view set, View() is empty, so the ranges to compare with come from the layout.
    const ChartView before = ShownView(widget_.Layout());
    c.gesture();
    ASSERT_TRUE(widget_.View().has_value());
    const ChartView after = *widget_.View();
    const AxisRange kept = c.changed == ZoomAxes::x ? after.y : after.x;
    const AxisRange was = c.changed == ZoomAxes::x ? before.y : before.x;
    // Compared with EXPECT_EQ and not within a tolerance: the untouched axis must be copied, since
    // even a computation that scales by 1 could change its last bit.
    EXPECT_EQ(kept.min, was.min);
    EXPECT_EQ(kept.max, was.max);
    const AxisRange zoomed = c.changed == ZoomAxes::x ? after.x : after.y;
    const AxisRange from = c.changed == ZoomAxes::x ? before.x : before.y;
    // A loose bound that serves drags and wheel notches alike: the range must shrink by more than
    // a tenth, whatever the gesture's own factor.
    EXPECT_LT(zoomed.max - zoomed.min, 0.9 * (from.max - from.min));
  }
  // Back along the axis: all of it again, the other axis kept.
  widget_.ClearViews();
  Drag(Qt::LeftButton, OnBottomAxis(plot, 30), OnBottomAxis(plot, 120));
  Drag(Qt::LeftButton, OnLeftAxis(plot, 20), OnLeftAxis(plot, 90));
  const ChartView both = *widget_.View();
  // The same stretch dragged from right to left asks for the whole x range, -20 to 100, while y
  // keeps its zoom.
  Drag(Qt::LeftButton, OnBottomAxis(plot, 120), OnBottomAxis(plot, 30));
  EXPECT_EQ(widget_.View()->x.min, -20);
  EXPECT_EQ(widget_.View()->x.max, 100);
  EXPECT_EQ(widget_.View()->y.max, both.y.max);
  Drag(Qt::LeftButton, OnLeftAxis(plot, 90), OnLeftAxis(plot, 20));
  // Dragging upwards frees y as well. With both axes whole again the view must be empty, not a
  // view that happens to span everything.
  EXPECT_FALSE(widget_.View().has_value());
}

TEST_F(ChartGesturesTest, KeysZoomAboutTheCentreMoveByATenthAndReset) {
  const ChartView from{{0, 40}, {100, 300}};  // its centre: 20, 200
  struct Case {
    const char* name;
    Qt::Key key;
    ChartView expected;
  };
  // The widths are 40 and 200. Zooming in multiplies them by 0.8 about the centre: 20 - 16 = 4 and
  // 20 + 16 = 36, 200 - 80 = 120 and 200 + 80 = 280. Zooming out divides by 0.8, so the half
  // widths become 25 and 125, giving -5 to 45 and 75 to 325. An arrow adds or takes a tenth of the
  // width, 4 or 20, at both ends.
  const Case cases[] = {
      {"+", Qt::Key_Plus, {{4, 36}, {120, 280}}},
      {"=, the key of + unshifted", Qt::Key_Equal, {{4, 36}, {120, 280}}},
      {"-", Qt::Key_Minus, {{-5, 45}, {75, 325}}},
      {"right", Qt::Key_Right, {{4, 44}, {100, 300}}},
      {"left", Qt::Key_Left, {{-4, 36}, {100, 300}}},
      {"up", Qt::Key_Up, {{0, 40}, {120, 320}}},
      {"down", Qt::Key_Down, {{0, 40}, {80, 280}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    widget_.SetView(from);
    QTest::keyClick(&widget_, c.key);
    ASSERT_TRUE(widget_.View().has_value());
    EXPECT_NEAR(widget_.View()->x.min, c.expected.x.min, 1e-9);
    EXPECT_NEAR(widget_.View()->x.max, c.expected.x.max, 1e-9);
    EXPECT_NEAR(widget_.View()->y.min, c.expected.y.min, 1e-9);
    EXPECT_NEAR(widget_.View()->y.max, c.expected.y.max, 1e-9);
  }
  // + then - comes back to the bit; Home and 0 show all points.
  widget_.ClearViews();
  const QImage whole = Grab();
  QTest::keyClick(&widget_, Qt::Key_Plus);
  QTest::keyClick(&widget_, Qt::Key_Plus);
  QTest::keyClick(&widget_, Qt::Key_Minus);
  QTest::keyClick(&widget_, Qt::Key_Minus);
  // Empty, and not merely close to the whole ranges: a trace of rounding from the four steps would
  // leave a view set.
  EXPECT_FALSE(widget_.View().has_value());
  for (const Qt::Key reset : {Qt::Key_Home, Qt::Key_0}) {
    QTest::keyClick(&widget_, Qt::Key_Plus);
    // Zoomed and moved, so that the reset has to undo both and not just the last step.
    QTest::keyClick(&widget_, Qt::Key_Up);
    ASSERT_TRUE(widget_.View().has_value());
    QTest::keyClick(&widget_, reset);
    EXPECT_FALSE(widget_.View().has_value());
    EXPECT_TRUE(Grab() == whole);
  }
}

TEST_F(ChartGesturesTest, ALegendRowHidesAndShowsItsCurve) {
  const QImage shown = Grab();
  const ChartLayout before = widget_.Layout();
  const QRect plot = Plot();
  const QRect legend = ToQRect(before.legendBox);
  // With several series the legend has a row for each, so row 1 belongs to the series at index 1,
  // the green curve.
  const QRect greenRow = ToQRect(before.legendRows.at(1).textBox);
  const QRgb green = qRgb(0, 128, 0);
  ASSERT_GT(CountPixels(shown, plot, green), 100);
  ASSERT_GT(CountPixels(shown, legend, green), 5);

  QTest::mouseClick(&widget_, Qt::LeftButton, {}, greenRow.center());
  EXPECT_TRUE(widget_.SeriesHidden(1));
  // The click goes to the legend and must not count as a gesture on the view.
  EXPECT_FALSE(widget_.View().has_value());
  const QImage hidden = Grab();
  EXPECT_EQ(CountPixels(hidden, plot, green), 0);
  EXPECT_EQ(CountPixels(hidden, legend, green), 0);  // its row greyed
  EXPECT_GT(CountPixels(hidden, plot, qRgb(255, 0, 0)), 100);
  // The axes keep their ranges.
  EXPECT_EQ(widget_.Layout().y.range.max, before.y.range.max);
  EXPECT_EQ(widget_.Layout().x.range.min, before.x.range.min);

  // The tooltip passes the hidden curve by: at a point of the green curve
  // alone (i*i/5 at x = 50 is 500), no tip.
  const AxisMapping mx(before.x.range, before.plot.left, before.plot.right);
  // Bottom comes before top because pixel rows count downwards while values grow upwards.
  const AxisMapping my(before.y.range, before.plot.bottom, before.plot.top);
  const QPoint top(int(std::lround(mx(50))), int(std::lround(my(500))));
  QToolTip::hideText();
  // Sent by hand, so the test need not wait for the pointer to rest. The same event serves again
  // once the curve is shown, which proves that the place itself has a tip to give.
  QHelpEvent help(QEvent::ToolTip, top, widget_.mapToGlobal(top));
  QApplication::sendEvent(&widget_, &help);
  EXPECT_FALSE(QToolTip::isVisible());
  widget_.SetSeriesHidden(1, false);
  QApplication::sendEvent(&widget_, &help);
  EXPECT_TRUE(QToolTip::isVisible());
  EXPECT_TRUE(QToolTip::text().startsWith(QStringLiteral("Series 1\n")));
  QToolTip::hideText();

  // A second click shows it again, exactly as before.
  widget_.SetSeriesHidden(1, true);
  // The row found at the start is still the right place to click, since hiding a curve leaves the
  // layout's ranges alone.
  QTest::mouseClick(&widget_, Qt::LeftButton, {}, greenRow.center());
  EXPECT_FALSE(widget_.SeriesHidden(1));
  EXPECT_TRUE(Grab() == shown);

  // A change of the chart shows every curve.
  QTest::mouseClick(&widget_, Qt::LeftButton, {}, greenRow.center());
  widget_.Chart().Series(1).AddXY(60, 1);
  EXPECT_FALSE(widget_.SeriesHidden(1));
}

TEST_F(ChartGesturesTest, TheLegendOfOneSeriesDoesNotReact) {
  widget_.Chart().DestroyAllSeries();
  // Three points in a single series: the legend then lists the points, one row each, so a click on
  // row 0 names no curve to hide.
  widget_.Chart().AddSeries(std::make_unique<TLineSeries>()).AddXYs({0, 1, 2}, {3, 1, 2});
  const QImage shown = Grab();
  const ChartLayout& layout = widget_.Layout();
  ASSERT_EQ(layout.legendRows.size(), 3u);
  QTest::mouseClick(&widget_, Qt::LeftButton, {}, ToQRect(layout.legendRows[0].textBox).center());
  EXPECT_FALSE(widget_.SeriesHidden(0));
  EXPECT_TRUE(Grab() == shown);
}

// Anything that interrupts a zoom drag cancels it: no zoom, no rectangle
// left, and the next click is a plain click.
TEST_F(ChartGesturesTest, AnInterruptedDragLeavesNothing) {
  const QImage whole = Grab();
  const QRect plot = Plot();
  const QPoint from = plot.topLeft() + QPoint(20, 20), to = plot.center();
  struct Case {
    const char* name;
    std::function<void()> interrupt;
  };
  const Case cases[] = {
      {"Escape", [&] { QTest::keyClick(&widget_, Qt::Key_Escape); }},
      {"the menu, closed with Escape", [&] {
         // The click goes to the window and not to the widget, because Qt makes the context menu
         // event while it passes a window's mouse events on to its widgets.
         WhileOpen<QMenu>([&] { QTest::mouseClick(widget_.windowHandle(), Qt::RightButton, {}, to); },
                          [](QMenu* menu) { QTest::keyClick(menu, Qt::Key_Escape); });
       }},
      {"the middle button", [&] {
         // Alone this button would pan. Pressed during a zoom drag it must end the drag, and its
         // own press and release must leave no view behind.
         QTest::mousePress(&widget_, Qt::MiddleButton, {}, to);
         QTest::mouseRelease(&widget_, Qt::MiddleButton, {}, to);
       }},
      {"the focus lost", [&] {
         QFocusEvent out(QEvent::FocusOut, Qt::ActiveWindowFocusReason);
         QApplication::sendEvent(&widget_, &out);
       }},
      {"the window no longer active", [&] {
         QEvent deactivate(QEvent::WindowDeactivate);
         QApplication::sendEvent(&widget_, &deactivate);
       }},
      {"the button let go where the chart did not see it", [&] {
         const QPointF at(to + QPoint(5, 5));
         // The last button argument, the buttons held, is none: the move itself tells that the
         // left button is up, though no release arrived.
         QMouseEvent move(QEvent::MouseMove, at, widget_.mapToGlobal(at), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
         QApplication::sendEvent(&widget_, &move);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QTest::mousePress(&widget_, Qt::LeftButton, {}, from);
    QTest::mouseMove(&widget_, (from + to) / 2);
    QTest::mouseMove(&widget_, to);
    // Without a rectangle to begin with, the checks after the interruption would pass and prove
    // nothing.
    ASSERT_FALSE(Grab() == whole);  // the rectangle
    c.interrupt();
    EXPECT_TRUE(Grab() == whole);
    // The release that still arrives must not complete the zoom.
    QTest::mouseRelease(&widget_, Qt::LeftButton, {}, to);
    EXPECT_FALSE(widget_.View().has_value());
    EXPECT_TRUE(Grab() == whole);
    // Away from the drag's start, so a start still remembered would turn this click into a zoom.
    QTest::mouseClick(&widget_, Qt::LeftButton, {}, plot.center() + QPoint(40, 30));
    EXPECT_FALSE(widget_.View().has_value());
  }
  // A pan cancelled puts the view back.
  QTest::mousePress(&widget_, Qt::MiddleButton, {}, to);
  QTest::mouseMove(&widget_, to + QPoint(30, 10));
  // A pan sets the view while the button is still down, unlike a zoom drag, so cancelling it has
  // something to undo.
  ASSERT_TRUE(widget_.View().has_value());
  QTest::keyClick(&widget_, Qt::Key_Escape);
  QTest::mouseRelease(&widget_, Qt::MiddleButton, {}, to + QPoint(30, 10));
  EXPECT_FALSE(widget_.View().has_value());
  // The cancelled pan must not stay behind as a step to go back to.
  EXPECT_FALSE(widget_.History().CanGoBack());
}

TEST_F(ChartGesturesTest, TheCursorShowsTheDragAndTheResetDragDrawsNoRectangle) {
  const QImage whole = Grab();
  const QRect plot = Plot();
  const auto shape = [&] {
    // Without WA_SetCursor the widget has no cursor of its own and cursor() may answer with its
    // parent's, so that case counts as the arrow.
    return widget_.testAttribute(Qt::WA_SetCursor) ? widget_.cursor().shape() : Qt::ArrowCursor;
  };
  struct Case {
    const char* name;
    Qt::MouseButton button;
    Qt::KeyboardModifiers keys;
    QPoint from, to;
    Qt::CursorShape cursor;
    bool drawsRectangle;
  };
  // The last case starts and ends at one point: the closed hand must appear on the press, before
  // the pointer has moved.
  const Case cases[] = {
      {"zoom", Qt::LeftButton, {}, plot.topLeft() + QPoint(20, 20), plot.center(), Qt::CrossCursor, true},
      {"reset, up and left", Qt::LeftButton, {}, plot.center(), plot.topLeft() + QPoint(20, 20), Qt::ArrowCursor,
       false},
      {"x alone", Qt::LeftButton, {}, OnBottomAxis(plot, 20), OnBottomAxis(plot, 90), Qt::SizeHorCursor, true},
      {"y alone", Qt::LeftButton, {}, OnLeftAxis(plot, 20), OnLeftAxis(plot, 90), Qt::SizeVerCursor, true},
      {"pan", Qt::MiddleButton, {}, plot.center(), plot.center() + QPoint(20, 0), Qt::ClosedHandCursor, false},
      {"pan with Shift", Qt::LeftButton, Qt::ShiftModifier, plot.center(), plot.center(), Qt::ClosedHandCursor, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    widget_.ClearViews();
    QTest::mousePress(&widget_, c.button, c.keys, c.from);
    QTest::mouseMove(&widget_, c.to);
    EXPECT_EQ(shape(), c.cursor);
    // A pan moves the curves and so changes the image without a rectangle; only the zoom drags can
    // be judged by comparing it with the whole chart.
    if (c.button == Qt::LeftButton && !(c.keys & Qt::ShiftModifier)) {
      EXPECT_EQ(!(Grab() == whole), c.drawsRectangle);
    }
    QTest::mouseRelease(&widget_, c.button, c.keys, c.to);
    EXPECT_EQ(shape(), Qt::ArrowCursor);
  }
}

// Notches in and as many out come back to the view they began on, though
// the plot's left edge moves with the labels' width in between.
TEST_F(ChartGesturesTest, WheelInThenOutComesBackToTheSameRanges) {
  const QRect plot = Plot();
  // All of x but a narrow y, so that the left axis' labels change their width as the wheel zooms.
  const ChartView start{{-20, 100}, {0, 10}};
  struct Case {
    const char* name;
    QPoint at;
    Qt::KeyboardModifiers keys;
    int notches;
  };
  const Case cases[] = {
      {"one notch", plot.center() + QPoint(37, 11), {}, 1},
      {"three notches near the left edge", plot.topLeft() + QPoint(3, 9), {}, 3},
      {"x alone", plot.center(), Qt::ControlModifier, 2},
      {"over the left axis", OnLeftAxis(plot, 33), {}, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    widget_.SetView(start);
    const int left = widget_.Layout().plot.left;
    for (int i = 0; i < c.notches; ++i) Wheel(c.at, 120, c.keys);
    // Asked only where the wheel turns both axes inside the plot; with Ctrl y stays as it is, and
    // its labels with it.
    if (c.keys == Qt::NoModifier && c.at.x() > plot.left()) {
      EXPECT_NE(widget_.Layout().plot.left, left);  // the labels' width changed
    }
    // The pointer stays at its pixel but not at its share of the plot. If the left edge moved from
    // 40 to 46 with the right one at 400, pixel 100 would go from 60/360, about 0.167, to 54/354,
    // about 0.153, and zooming out about that place alone would end beside the start.
    for (int i = 0; i < c.notches; ++i) Wheel(c.at, -120, c.keys);
    EXPECT_TRUE(SameView(widget_.View(), start));
  }
  // From all points, back to no view at all.
  widget_.ClearViews();
  const QImage whole = Grab();
  Wheel(plot.center() + QPoint(-50, 20), 120);
  Wheel(plot.center() + QPoint(-50, 20), -120);
  // As with the keys, coming back to all points must leave no view at all.
  EXPECT_FALSE(widget_.View().has_value());
  EXPECT_TRUE(Grab() == whole);
}

// Fine wheels turn by less than a notch; in and as many out, in any deltas,
// come back to the very view the turns began on, and to the history as it
// was: no step to go back to that was not there before.
TEST_F(ChartGesturesTest, FineWheelDeltasInThenOutComeBackToTheVeryView) {
  const QRect plot = Plot();
  struct Case {
    const char* name;
    std::vector<int> in, out;  // the deltas, 120 a notch
  };
  const Case cases[] = {
      {"26 touchpad steps of 40", std::vector<int>(26, 40), std::vector<int>(26, -40)},
      {"mixed deltas", {40, 120, 15, 7, 80, 33}, {-7, -33, -120, -40, -80, -15}},
      {"a notch in, thirds of it out", {120}, {-40, -40, -40}},
  };
  for (const bool fromAView : {false, true}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (fromAView ? ", from a view" : ", from all points"));
      widget_.ClearViews();
      if (fromAView) widget_.SetView(ChartView{{-20, 100}, {0, 10}});
      const auto before = widget_.View();
      const bool couldGoBack = widget_.History().CanGoBack();
      const QPoint at = plot.center() + QPoint(-50, 20);
      for (const int delta : c.in) Wheel(at, delta);
      ASSERT_FALSE(SameView(widget_.View(), before));
      for (const int delta : c.out) Wheel(at, delta);
      EXPECT_TRUE(SameView(widget_.View(), before));
      EXPECT_EQ(widget_.History().CanGoBack(), couldGoBack);
    }
  }
}

// The notches in a row keep the axes they began with, though the labels
// narrow on the way and move the plot's edge under the cursor: at a place
// below and left of the plot, over neither axis' labels, both axes zoom (y
// alone with Shift) to the last notch, and as many out come back.
TEST_F(ChartGesturesTest, NotchesInARowKeepTheirAxesWhenThePlotsEdgeMoves) {
  widget_.Chart().DestroyAllSeries();
  for (int s = 0; s < 18; ++s) {
    widget_.Chart().AddSeries(std::make_unique<TLineSeries>()).AddXYs({-5, 20}, {1.0 + s, 2.0 + s});
  }
  const ChartLayout whole = widget_.Layout();
  const QPoint at(whole.plot.left - 2, whole.plot.bottom + 2);
  for (const Qt::KeyboardModifiers keys : {Qt::KeyboardModifiers{}, Qt::KeyboardModifiers{Qt::ShiftModifier}}) {
    SCOPED_TRACE(keys == Qt::NoModifier ? "both axes" : "y alone, with Shift");
    widget_.ClearViews();
    std::vector<ChartView> made;
    for (int i = 0; i < 5; ++i) {
      Wheel(at, 120, keys);
      made.push_back(ShownView(widget_.Layout()));
    }
    // Each notch zoomed the axes the first one did, about the same corner.
    for (std::size_t i = 0; i < made.size(); ++i) {
      SCOPED_TRACE(i);
      const double part = std::pow(kNotchZoom, double(i + 1));
      if (keys == Qt::NoModifier) {
        EXPECT_NEAR(made[i].x.max - made[i].x.min, 25 * part, 1e-9);
      } else {
        EXPECT_EQ(made[i].x.min, -5);
        EXPECT_EQ(made[i].x.max, 20);
      }
      EXPECT_NEAR(made[i].y.max - made[i].y.min, 18 * part, 1e-9);
    }
    for (int i = 0; i < 5; ++i) Wheel(at, -120, keys);
    EXPECT_FALSE(widget_.View().has_value());
  }
}

TEST_F(ChartGesturesTest, TheMenuShowsEachEntrysKeys) {
  QStringList texts;
  WhileOpen<QMenu>([&] { QTest::mouseClick(widget_.windowHandle(), Qt::RightButton, {}, Plot().center()); },
                   [&](QMenu* menu) {
                     for (QAction* action : menu->actions()) {
                       // Separators are actions too, but have no entry to check.
                       if (!action->isSeparator()) texts << action->text();
                     }
                     menu->close();
                   });
  // QMenu shows what follows the tab in the column for shortcuts. The list is searched for whole
  // texts, so the mnemonic and the keys must both match exactly.
  EXPECT_TRUE(texts.contains(QStringLiteral("&Reset view\tHome, 0")));
  EXPECT_TRUE(texts.contains(QStringLiteral("&Back\tBackspace, Alt+Left")));
  EXPECT_TRUE(texts.contains(QStringLiteral("&Forward\tAlt+Right")));
  EXPECT_TRUE(texts.contains(QStringLiteral("&Link x axes")));
}

}  // namespace

// The menu comes from the keyboard too, once the chart has the keys: the
// Menu key and Shift+F10 alike, through the window as the platform delivers
// them; F10 alone opens nothing.
TEST_F(ChartGesturesTest, TheMenuKeyAndShiftF10OpenTheMenu) {
  QTest::mouseClick(&widget_, Qt::LeftButton, {}, Plot().center());
  ASSERT_TRUE(widget_.hasFocus());
  struct Case {
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    bool opens;
  };
  const Case cases[] = {
      {Qt::Key_Menu, Qt::NoModifier, true},
      {Qt::Key_F10, Qt::ShiftModifier, true},
      {Qt::Key_F10, Qt::NoModifier, false},
      {Qt::Key_F10, Qt::ShiftModifier | Qt::ControlModifier, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.key << " " << c.modifiers.toInt());
    bool opened = false;
    WhileOpen<QMenu>(
        [&] {
          QTest::keyClick(widget_.windowHandle(), c.key, c.modifiers);
          // A key that opens nothing returns at once; wait a little for a
          // menu that would come late.
          if (!opened) QTest::qWait(50);
        },
        [&](QMenu* menu) {
          opened = true;
          bool reset = false;
          for (QAction* action : menu->actions()) reset = reset || action->text().startsWith(QStringLiteral("&Reset"));
          EXPECT_TRUE(reset);
          menu->close();
        });
    EXPECT_EQ(opened, c.opens);
  }
}

// "Fit y to the view", chosen by its key I: with the tallest curve hidden the
// others fill the plot, the x range stays, and Backspace goes back to it.
TEST_F(ChartGesturesTest, FitYToTheViewByItsKeyFillsThePlotWithTheShownCurves) {
  widget_.SetSeriesHidden(1, true);  // i²/5, up to 500
  const QImage before = Grab();
  PressInMenuOf(&widget_, Qt::Key_I);
  ASSERT_TRUE(widget_.View().has_value());
  EXPECT_EQ(widget_.View()->x.min, -20);
  EXPECT_EQ(widget_.View()->x.max, 100);
  // i²/3 for i up to 25, and the sine at 0.
  EXPECT_EQ(widget_.View()->y.min, 0);
  EXPECT_EQ(widget_.View()->y.max, 25.0 * 25.0 / 3.0);
  EXPECT_FALSE(Grab() == before);
  QTest::mouseClick(&widget_, Qt::LeftButton, {}, Plot().center());
  QTest::keyClick(&widget_, Qt::Key_Backspace);
  EXPECT_FALSE(widget_.View().has_value());
  EXPECT_TRUE(Grab() == before);
}
