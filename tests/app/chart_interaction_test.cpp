// The mouse on a chart: real press, move, release, wheel, double-click and
// context-menu events on the offscreen platform.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QFileDialog>
#include <QMenu>
#include <QPainter>
#include <QSvgRenderer>
#include <QDir>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolTip>
#include <QWheelEvent>
#include <cstring>
#include <functional>

#include "chart/views.h"
#include "app/chart_widget.h"
#include "app/form1.h"
#include "tests/app/message_box.h"
#include "core/errors.h"
#include "core/number_text.h"
#include "core/sample_curves.h"
#include "tests/app/pixels.h"
#include "tests/app/chart_events.h"

namespace {

TEST_F(ChartInteractionTest, ADragDownAndRightZoomsToItsRectangle) {
  // A copy, because the drag changes the widget's layout while the expected ranges and the step
  // compared at the end come from the layout before it.
  const ChartLayout full = widget_.Layout();
  const QRect plot = Plot();
  const QPoint from(plot.left() + 40, plot.top() + 30), to(plot.left() + 100, plot.top() + 90);
  Drag(Qt::LeftButton, from, to);
  const auto view = widget_.View();
  ASSERT_TRUE(view.has_value());
  // Computed from the same layout and the same two pixels as the drag, so the ranges can be
  // compared for equality rather than within a tolerance.
  const auto expected = ZoomedToRect(full, {from.x(), from.y()}, {to.x(), to.y()});
  EXPECT_EQ(view->x.min, expected->x.min);
  EXPECT_EQ(view->x.max, expected->x.max);
  EXPECT_EQ(view->y.min, expected->y.min);
  EXPECT_EQ(view->y.max, expected->y.max);
  // The axes run over the view, labelled at multiples of their step.
  const ChartLayout& zoomed = widget_.Layout();
  EXPECT_EQ(zoomed.x.range.min, view->x.min);
  EXPECT_EQ(zoomed.y.range.max, view->y.max);
  ASSERT_FALSE(zoomed.x.labels.empty());
  for (const AxisLabel& label : zoomed.x.labels) {
    EXPECT_GE(label.value, view->x.min);
    EXPECT_LE(label.value, view->x.max);
    EXPECT_EQ(label.text, LabelText(label.value, '.'));
    // The remainder is the signed distance to the nearest multiple, so a label a hair below one
    // still gives nearly 0: for a step of 5, 14.999999999 gives about -1e-9, where fmod would give
    // almost 5. The tolerance scales with the step, so it holds at any zoom.
    EXPECT_NEAR(std::remainder(label.value, zoomed.x.step), 0, 1e-9 * zoomed.x.step);
  }
  EXPECT_LT(zoomed.x.step, full.x.step);
  // The chart itself is untouched.
  EXPECT_EQ(widget_.Chart().SeriesCount(), 3);
  EXPECT_EQ(widget_.Chart().Series(2).Count(), 101);
}

TEST_F(ChartInteractionTest, DragUpAndLeftOrDoubleClickShowEveryPointAgainAsBefore) {
  // Both ways back are compared with this picture pixel for pixel, so an axis or label left over
  // from the zoom would show as well as a view that is still set.
  const QImage before = Grab();
  const QRect plot = Plot();
  Drag(Qt::LeftButton, plot.topLeft() + QPoint(20, 20), plot.center());
  ASSERT_TRUE(widget_.View().has_value());
  EXPECT_FALSE(Grab() == before);
  // The same two points in reverse order: only the direction of the drag tells a reset from a
  // zoom.
  Drag(Qt::LeftButton, plot.center(), plot.topLeft() + QPoint(20, 20));
  EXPECT_FALSE(widget_.View().has_value());
  EXPECT_TRUE(Grab() == before);

  // Zooms again, since the drag back has already dropped the view and the double-click would have
  // nothing to reset.
  Drag(Qt::LeftButton, plot.topLeft() + QPoint(20, 20), plot.center());
  ASSERT_TRUE(widget_.View().has_value());
  QTest::mouseDClick(&widget_, Qt::LeftButton, {}, plot.center());
  EXPECT_FALSE(widget_.View().has_value());
  EXPECT_TRUE(Grab() == before);

  // A click, or a drag too small or sideways, changes nothing.
  QTest::mouseClick(&widget_, Qt::LeftButton, {}, plot.center());
  // No view is set here, so the check is that none appears. The first drag goes down and right
  // like a zoom but covers only 2 pixels; the second is long enough but goes right and up.
  Drag(Qt::LeftButton, plot.center(), plot.center() + QPoint(2, 2));
  Drag(Qt::LeftButton, plot.center(), plot.center() + QPoint(50, -30));
  EXPECT_FALSE(widget_.View().has_value());
}

TEST_F(ChartInteractionTest, TheWheelZoomsAroundTheCursorAndBackOut) {
  const ChartLayout full = widget_.Layout();
  const QPoint at = Plot().center() + QPoint(30, 10);
  Wheel(at, 120);
  auto view = widget_.View();
  ASSERT_TRUE(view.has_value());
  // One notch leaves 0.8 of each range. The 120 here is the width of the full x range, from -20 to
  // 100, and not the wheel's delta of 120: the view becomes 96 wide and 400 high.
  EXPECT_NEAR(view->x.max - view->x.min, 0.8 * 120, 1e-9);
  EXPECT_NEAR(view->y.max - view->y.min, 0.8 * 500, 1e-9);
  // The value under the cursor stays there, on the plot it was measured on.
  const PixelRect& plot = full.plot;
  EXPECT_NEAR(ValueAtPixel(view->x, plot.left, plot.right, at.x()),
              ValueAtPixel(full.x.range, plot.left, plot.right, at.x()), 1e-9);
  // A delta of 240 counts as two notches, so with the first one the width is 0.8 cubed of 120,
  // which is 61.44.
  Wheel(at, 240);
  EXPECT_NEAR(widget_.View()->x.max - widget_.View()->x.min, 0.8 * 0.8 * 0.8 * 120, 1e-9);
  // Out again: once every point is inside, the chart is as without a view.
  for (int i = 0; i < 4 && widget_.View(); ++i) Wheel(at, -120);
  EXPECT_FALSE(widget_.View().has_value());
}

TEST_F(ChartInteractionTest, AMiddleOrShiftLeftDragMovesTheView) {
  const QRect plot = Plot();
  const ChartLayout full = widget_.Layout();
  // The range's ends lie on the first and the last pixel, so the divisor is the steps between
  // pixels and not their count: a plot 301 pixels wide has 300 steps, and a range of 120 makes 0.4
  // a step.
  const double perPixelX = (full.x.range.max - full.x.range.min) / (plot.right() - plot.left());
  const double perPixelY = (full.y.range.max - full.y.range.min) / (plot.bottom() - plot.top());
  Drag(Qt::MiddleButton, plot.center(), plot.center() + QPoint(30, -20));
  auto view = widget_.View();
  ASSERT_TRUE(view.has_value());
  // The curves follow the mouse, so dragging right brings smaller x values into view. Dragging up
  // by 20 lowers the y range too, as pixel rows count downwards and values upwards.
  EXPECT_NEAR(view->x.min, full.x.range.min - 30 * perPixelX, 1e-9);
  EXPECT_NEAR(view->x.max, full.x.range.max - 30 * perPixelX, 1e-9);
  EXPECT_NEAR(view->y.min, full.y.range.min - 20 * perPixelY, 1e-9);
  // The second drag is also measured against the full ranges, so it has to start from them.
  widget_.ResetView();
  Drag(Qt::LeftButton, plot.center(), plot.center() + QPoint(-10, 0), Qt::ShiftModifier);
  view = widget_.View();
  ASSERT_TRUE(view.has_value());
  EXPECT_NEAR(view->x.min, full.x.range.min + 10 * perPixelX, 1e-9);
  // Exact, as a drag without vertical movement must not even round the y range.
  EXPECT_EQ(view->y.min, full.y.range.min);
}

TEST_F(ChartInteractionTest, AnyChangeOfTheChartDropsTheView) {
  widget_.SetView(ChartView{{0, 10}, {0, 10}});
  ASSERT_TRUE(widget_.View().has_value());
  // The point lies within the ranges of the curves, so the full x range still starts at -20
  // afterwards.
  widget_.Chart().Series(0).AddXY(3, 3);
  EXPECT_FALSE(widget_.View().has_value());
  EXPECT_EQ(widget_.Layout().x.range.min, -20);
}

TEST_F(ChartInteractionTest, RestingNearAPointShowsItsValues) {
  widget_.SetView(ChartView{{0, 20}, {0, 100}});
  const ChartLayout& layout = widget_.Layout();
  const AxisMapping mx(layout.x.range, layout.plot.left, layout.plot.right);
  // From bottom to top, as the smallest value belongs on the lowest pixel row.
  const AxisMapping my(layout.y.range, layout.plot.bottom, layout.plot.top);
  // Curve A, i*i/3 shifted by +10 in "create": its point at x = 5 is i = -5.
  const QPoint at(int(std::lround(mx(5))) + 2, int(std::lround(my(25.0 / 3))) - 1);
  // Sent directly, which spares the test the delay before Qt asks for a tip.
  QHelpEvent help(QEvent::ToolTip, at, widget_.mapToGlobal(at));
  QApplication::sendEvent(&widget_, &help);
  EXPECT_TRUE(QToolTip::isVisible());
  EXPECT_EQ(QToolTip::text(), QStringLiteral("Series 0\nx = 5\ny = 8.33333333333333"));
  // Far from every point: no tip.
  const QPoint away(layout.plot.right - 5, layout.plot.top + 5);
  QHelpEvent none(QEvent::ToolTip, away, widget_.mapToGlobal(away));
  QApplication::sendEvent(&widget_, &none);
  // Qt hides a tip after a short delay, so its disappearance is waited for.
  EXPECT_TRUE(QTest::qWaitFor([] { return !QToolTip::isVisible(); }, 3000));
  QToolTip::hideText();
}

TEST_F(ChartInteractionTest, TheMenuResetsTheView) {
  widget_.SetView(ChartView{{0, 10}, {0, 10}});
  Choose(QStringLiteral("Reset view"));
  EXPECT_FALSE(widget_.View().has_value());
}

TEST_F(ChartInteractionTest, CopyImagePutsTheChartAsDrawnOnTheClipboard) {
  widget_.SetView(ChartView{{0, 40}, {0, 300}});
  const QImage shown = Grab();
  Choose(QStringLiteral("Copy image"));
  // Images of different pixel formats never compare equal, so the copy is brought to the format of
  // the grabbed one.
  const QImage copied = QGuiApplication::clipboard()->image().convertToFormat(QImage::Format_RGB32);
  EXPECT_EQ(copied.size(), QSize(410, 293));
  EXPECT_TRUE(copied == shown);

  Choose(QStringLiteral("Copy image at twice the size"));
  const QImage twice = QGuiApplication::clipboard()->image().convertToFormat(QImage::Format_RGB32);
  EXPECT_EQ(twice.size(), QSize(820, 586));
  // Lines twice as wide: each colour covers about four times the pixels.
  const QRect plot = Plot();
  // Built from corner and size, since QRect's right() is left + width - 1 and doubling it would
  // miss the last column.
  const QRect plot2(plot.topLeft() * 2, plot.size() * 2);
  for (const QRgb colour : {qRgb(255, 0, 0), qRgb(0, 128, 0)}) {
    const int one = CountPixels(shown, plot, colour), two = CountPixels(twice, plot2, colour);
    EXPECT_GT(one, 100);
    EXPECT_GT(two, 3 * one);
    EXPECT_LT(two, 5 * one);
  }
}

TEST_F(ChartInteractionTest, SaveImageAsWritesAPngAndAnSvgThatLoadBack) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  // The SVG's name has no extension: the file is looked for below with ".svg" added, which has to
  // come from the chosen filter.
  const QString png = dir.filePath(QStringLiteral("chart.png")), svg = dir.filePath(QStringLiteral("chart"));
  const QImage shown = Grab();
  Choose(QStringLiteral("Save image as\u2026"), [&] {
    auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
    EnterFileName(dialog, png);
    // QFileDialog makes accept() protected but QDialog has it public; the call is virtual and
    // still runs the file dialog's own version.
    static_cast<QDialog*>(dialog)->accept();  // as its Save button does
  });
  const QImage loaded(png);
  EXPECT_EQ(loaded.size(), QSize(410, 293));
  EXPECT_TRUE(loaded.convertToFormat(QImage::Format_RGB32) == shown);

  Choose(QStringLiteral("Save image at twice the size as\u2026"), [&] {
    auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
    dialog->selectNameFilter(QStringLiteral("SVG image (*.svg)"));
    EnterFileName(dialog, svg);
    static_cast<QDialog*>(dialog)->accept();  // as its Save button does
  });
  QFile file(svg + QStringLiteral(".svg"));
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QByteArray text = file.readAll();
  // Drawn in the pixels shown, declared twice as large, in millimetres at
  // 96 pixels per inch.
  QSvgRenderer renderer(text);
  ASSERT_TRUE(renderer.isValid());
  EXPECT_EQ(renderer.viewBox(), QRect(0, 0, 410, 293));
  // Reads the number between the first occurrence of attribute and the next "mm". A stroke-width
  // would match "width" as well, so this relies on the root element's size coming first in the
  // text.
  const auto millimetres = [&](const char* attribute) {
    const qsizetype at = text.indexOf(attribute) + qsizetype(std::strlen(attribute));
    return text.mid(at, text.indexOf("mm", at) - at).toDouble();
  };
  EXPECT_NEAR(millimetres("width=\""), 820 * 25.4 / 96, 0.01);
  EXPECT_NEAR(millimetres("height=\""), 586 * 25.4 / 96, 0.01);
  // The size of the view box, so one unit of the SVG is one pixel and the widget's layout
  // rectangles apply unchanged.
  QImage drawn(410, 293, QImage::Format_RGB32);
  drawn.fill(Qt::black);
  QPainter painter(&drawn);
  renderer.render(&painter);
  painter.end();
  // The vector lines are smoothed: count what is near each colour.
  const auto near = [&](const QRect& area, QRgb colour) {
    int count = 0;
    for (int y = area.top(); y <= area.bottom(); ++y) {
      for (int x = area.left(); x <= area.right(); ++x) {
        const QRgb p = drawn.pixel(x, y);
        // Adds 1 when all three channels are within 79 of colour. For red that means red from 176
        // up and green and blue up to 79, so yellow is not counted as red.
        count += std::abs(qRed(p) - qRed(colour)) < 80 && std::abs(qGreen(p) - qGreen(colour)) < 80 &&
                 std::abs(qBlue(p) - qBlue(colour)) < 80;
      }
    }
    return count;
  };
  const QRect plot = Plot();
  for (const QRgb colour : {qRgb(255, 0, 0), qRgb(0, 128, 0), qRgb(255, 255, 0)}) {
    EXPECT_GT(near(plot, colour), 50) << std::hex << colour;
  }
  EXPECT_GT(near(ToQRect(widget_.Layout().titleBox), qRgb(0, 0, 255)), 5);
}

TEST_F(ChartInteractionTest, ASaveThatCannotCreateItsFileThrows) {
  EXPECT_THROW(widget_.SavePicture(QStringLiteral("/nonexistent-folder/chart.png"), 1), EFCreateError);
}

// Every command that changes a chart shows all its points again; a view
// changes neither the chart nor what "save" writes.
TEST(Form1Views, ACommandResetsTheViewOfTheChartItChangesAlsoWhenItFails) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString previous = QDir::currentPath();
  // The form's buttons read and write z.txt in the current folder, so the test works in a
  // temporary one.
  ASSERT_TRUE(QDir::setCurrent(dir.path()));
  SetDecimalSeparator('.');
  {
    TForm1 form;
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    const auto zoom = [](TChartWidget* chart) {
      const QRect plot = ToQRect(chart->Layout().plot);
      QTest::mousePress(chart, Qt::LeftButton, {}, plot.topLeft() + QPoint(10, 10));
      QTest::mouseMove(chart, plot.center());
      QTest::mouseRelease(chart, Qt::LeftButton, {}, plot.center());
      return chart->View().has_value();
    };
    // A file that cannot be opened gives an empty array, which the size check after the first
    // "save" rejects; otherwise two missing files would compare as equal tables.
    const auto table = [&] {
      QFile file(dir.filePath(QStringLiteral("z.txt")));
      return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };
    QTest::mouseClick(form.Button1, Qt::LeftButton);
    QTest::mouseClick(form.Button2, Qt::LeftButton);
    const QByteArray saved = table();
    ASSERT_EQ(saved.size(), 3139);

    ASSERT_TRUE(zoom(form.Chart1));
    const std::uint64_t revision = form.Chart1->Chart().Revision();
    QTest::mouseClick(form.Button2, Qt::LeftButton);  // "save" changes no chart: the view stays
    EXPECT_TRUE(form.Chart1->View().has_value());
    EXPECT_EQ(form.Chart1->Chart().Revision(), revision);
    EXPECT_EQ(table(), saved);
    // Gives Chart2 its curves, so that it can be zoomed. From here both charts have a view, and
    // each command must drop only that of the chart it changes.
    QTest::mouseClick(form.Button3, Qt::LeftButton);
    ASSERT_TRUE(zoom(form.Chart2));
    EXPECT_TRUE(form.Chart1->View().has_value());  // "load" leaves Chart1 alone
    QTest::mouseClick(form.Button1, Qt::LeftButton);
    EXPECT_FALSE(form.Chart1->View().has_value());
    EXPECT_FALSE(form.Chart1->History().CanGoBack());  // nor any view to go back to
    EXPECT_TRUE(form.Chart2->View().has_value());
    QTest::mouseClick(form.Button3, Qt::LeftButton);
    EXPECT_FALSE(form.Chart2->View().has_value());

    // A failed "load" too.
    ASSERT_TRUE(zoom(form.Chart2));
    ASSERT_TRUE(QFile::remove(dir.filePath(QStringLiteral("z.txt"))));
    // Starts as true, so the check below also fails if the timer never fires.
    bool viewDuringBox = true;
    const auto box = WithMessageBox([&] {
      // Queued before the click, it fires once an event loop runs: that of the message box, while
      // the click is still being handled. It therefore sees the view as it is behind the open box.
      QTimer::singleShot(0, [&] { viewDuringBox = form.Chart2->View().has_value(); });
      QTest::mouseClick(form.Button3, Qt::LeftButton);
    });
    EXPECT_TRUE(box.has_value());
    EXPECT_FALSE(viewDuringBox);  // reset before the box shows the chart
    EXPECT_FALSE(form.Chart2->View().has_value());
    EXPECT_FALSE(form.Chart2->History().CanGoBack());
  }
  QDir::setCurrent(previous);
}

}  // namespace
