// The program's window on a Wayland compositor that has no input devices to
// click with: starts the program as its entry does, presses "create" through
// the window system once the window is shown, and reports on standard output
// what it was laid out for. Once a file "link" appears in the working
// directory it presses "save" and "load", chooses "Link x axes" in Chart2's
// menu by the entry's key, drags a rectangle in Chart2, presses + and -, and
// clicks a legend row of Chart1 twice; it reports both charts' x ranges,
// whether Chart1's picture changed, whether the keys came back to it, and
// whether the clicks hid and showed the curve. Runs until it is ended.
#include <QApplication>
#include <QFile>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <cstdio>

#include "app/chart_widget.h"
#include "chart/layout.h"
#include "app/form1.h"
#include "app/run_program.h"
#include "app/screen_resolution.h"

namespace {

QPoint In(TForm1& form, QWidget* child, QPoint at) { return child->mapTo(&form, at); }

// The link of the x axes and a zoom, all through the window system.
void LinkAndZoom(TForm1& form) {
  QWindow* window = form.windowHandle();
  for (QPushButton* button : {form.Button2, form.Button3}) {
    QTest::mouseClick(window, Qt::LeftButton, Qt::NoModifier, In(form, button, button->rect().center()));
  }
  QTest::qWait(300);
  const QImage before = form.Chart1->grab().toImage();
  TChartWidget* chart = form.Chart2;
  // The menu runs a loop of its own: the key is pressed from a timer.
  QString popup = QStringLiteral("none");
  QTimer poll;
  poll.setInterval(20);
  QObject::connect(&poll, &QTimer::timeout, [&] {
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    if (menu == nullptr) return;
    poll.stop();
    popup = menu->windowHandle() != nullptr && menu->windowHandle()->isExposed() ? QStringLiteral("shown")
                                                                                   : QStringLiteral("unexposed");
    QTest::keyClick(menu, Qt::Key_L);
  });
  poll.start();
  QTest::mouseClick(window, Qt::RightButton, Qt::NoModifier, In(form, chart, QPoint(150, 150)));
  QTest::qWait(300);
  const QPoint from = In(form, chart, QPoint(60, 60)), to = In(form, chart, QPoint(140, 240));
  QTest::mousePress(window, Qt::LeftButton, Qt::NoModifier, from);
  QTest::mouseMove(window, (from + to) / 2);
  QTest::mouseMove(window, to);
  QTest::mouseRelease(window, Qt::LeftButton, Qt::NoModifier, to);
  QTest::qWait(300);
  const AxisRange x1 = form.Chart1->ShownXRange(), x2 = form.Chart2->ShownXRange();
  const QImage zoomed = form.Chart1->grab().toImage();
  const bool changed = zoomed != before;

  // The keys reach Chart2, which the drag gave the focus: + and then - come
  // back to the picture they began on, in the linked Chart1 too.
  QTest::keyClick(window, Qt::Key_Plus);
  QTest::qWait(100);
  const bool plus = form.Chart1->grab().toImage() != zoomed;
  QTest::keyClick(window, Qt::Key_Minus);
  QTest::qWait(100);
  const bool keys = plus && form.Chart1->grab().toImage() == zoomed;
  // A click on Chart1's second legend row hides its curve, a second shows it.
  const ChartLayout& layout = form.Chart1->Layout();
  const PixelRect row = layout.legendRows.size() > 1 ? layout.legendRows[1].textBox : PixelRect{};
  const QPoint onRow = In(form, form.Chart1, QPoint((row.left + row.right) / 2, (row.top + row.bottom) / 2));
  QTest::mouseClick(window, Qt::LeftButton, Qt::NoModifier, onRow);
  const bool hidden = form.Chart1->SeriesHidden(1);
  QTest::qWait(400);  // not a double-click
  QTest::mouseClick(window, Qt::LeftButton, Qt::NoModifier, onRow);
  const bool legend = hidden && !form.Chart1->SeriesHidden(1);

  const QString report = QStringLiteral("linked=%1 menu=%2 chart1.x=%3..%4 chart2.x=%5..%6 chart1.changed=%7 keys=%8 "
                                        "legend=%9\n")
                             .arg(form.Chart1->Linked() ? 1 : 0)
                             .arg(popup)
                             .arg(x1.min, 0, 'g', 17)
                             .arg(x1.max, 0, 'g', 17)
                             .arg(x2.min, 0, 'g', 17)
                             .arg(x2.max, 0, 'g', 17)
                             .arg(changed ? 1 : 0)
                             .arg(keys ? 1 : 0)
                             .arg(legend ? 1 : 0);
  std::fputs(report.toUtf8().constData(), stdout);
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char* argv[]) {
  return RunProgram(argc > 0 ? argv[0] : nullptr, [](TForm1& form) {
    QTimer::singleShot(0, &form, [&form] {
      if (!QTest::qWaitForWindowExposed(&form)) {
        std::fputs("the window was never exposed\n", stderr);
        QApplication::exit(2);
        return;
      }
      QTest::qWait(300);  // the frame is fitted once the window has been shown
      QWindow* window = form.windowHandle();
      QTest::mouseClick(window, Qt::LeftButton, Qt::NoModifier,
                        form.Button1->mapTo(&form, form.Button1->rect().center()));
      const double ratio = window->devicePixelRatio();
      const QRect outer = form.frameGeometry();
      const QRect chart = form.Chart1->geometry();
      const QString report =
          QStringLiteral("created series=%1 platform=%2 ratio=%3 ppi=%4 outer=%5x%6 chart1=%7x%8\n")
              .arg(form.Chart1->Chart().SeriesCount())
              .arg(QGuiApplication::platformName())
              .arg(ratio)
              .arg(ScreenPixelsPerInch(window->screen()))
              .arg(qRound(outer.width() * ratio))
              .arg(qRound(outer.height() * ratio))
              .arg(qRound(chart.width() * ratio))
              .arg(qRound(chart.height() * ratio));
      std::fputs(report.toUtf8().constData(), stdout);
      std::fflush(stdout);
      auto* wait = new QTimer(&form);
      wait->setInterval(100);
      QObject::connect(wait, &QTimer::timeout, &form, [&form, wait] {
        if (!QFile::exists(QStringLiteral("link"))) return;
        wait->stop();
        LinkAndZoom(form);
      });
      wait->start();
    });
  });
}
