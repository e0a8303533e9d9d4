// The program's window on a Wayland compositor that has no input devices to
// click with: starts the program as its entry does, presses "create" through
// the window system once the window is shown, and reports on standard output
// what it was laid out for. Runs until it is ended.
#include <QApplication>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <cstdio>

#include "app/chart_widget.h"
#include "app/form1.h"
#include "app/run_program.h"
#include "app/screen_resolution.h"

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
    });
  });
}
