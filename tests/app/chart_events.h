// What the chart tests share: a chart of the sample curves shown on the
// offscreen platform, and real press, move, release, wheel and menu events.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QFileDialog>
#include <QLineEdit>
#include <QMenu>
#include <QTest>
#include <QTimer>
#include <QWheelEvent>
#include <functional>

#include "app/chart_painter.h"
#include "app/chart_widget.h"
#include "core/number_text.h"
#include "core/sample_curves.h"
#include "tests/app/pixels.h"
#include "tests/app/popup_windows.h"

// A wheel turned by delta (120 a notch) at the pixel at of widget.
inline void WheelOn(QWidget* widget, QPoint at, int delta, Qt::KeyboardModifiers keys = {}) {
  QWheelEvent wheel(at, widget->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton, keys, Qt::NoScrollPhase,
                    false);
  QApplication::sendEvent(widget, &wheel);
}

// A drag of button over widget from from to to: the press, a move halfway
// and to the end, the release.
inline void DragOn(QWidget* widget, Qt::MouseButton button, QPoint from, QPoint to, Qt::KeyboardModifiers keys = {}) {
  QTest::mousePress(widget, button, keys, from);
  QTest::mouseMove(widget, (from + to) / 2);
  QTest::mouseMove(widget, to);
  QTest::mouseRelease(widget, button, keys, to);
}

// Runs action while a poll looks for a window of type T and hands it to
// handle once it is on the screen.
template <class T>
inline void WhileOpen(const std::function<void()>& action, const std::function<void(T*)>& handle) {
  QTimer poll;
  poll.setInterval(5);
  QObject::connect(&poll, &QTimer::timeout, [&] {
    T* window = qobject_cast<T*>(QApplication::activePopupWidget());
    if (window == nullptr) window = qobject_cast<T*>(QApplication::activeModalWidget());
    if (window == nullptr || !OnScreen(window)) return;
    poll.stop();
    handle(window);
  });
  poll.start();
  action();
}

// Enters path as the file's name in dialog, as a user types it into the
// name field, which has the keys once the dialog is on the screen; selectFile
// would leave that field as it is, not to overwrite what the user types.
inline void EnterFileName(QFileDialog* dialog, const QString& path) {
  auto* name = qobject_cast<QLineEdit*>(dialog->focusWidget());
  ASSERT_NE(name, nullptr) << "the keys are not in the dialog's name field";
  name->setText(path);
}

// Opens chart's context menu with the right button and chooses text in it;
// whileChosen runs while the dialog the entry opens is open.
inline void ChooseOn(TChartWidget* chart, const QString& text, const std::function<void()>& whileChosen = {}) {
  bool found = false;
  const QPoint at = chart->mapTo(chart->window(), ToQRect(chart->Layout().plot).center());
  WhileOpen<QMenu>(
      // Through the window, as the platform delivers it: the press of the
      // right button there makes the context-menu event.
      [&] { QTest::mouseClick(chart->window()->windowHandle(), Qt::RightButton, {}, at); },
      [&](QMenu* menu) {
        for (QAction* action : menu->actions()) {
          // The entry's text without its mnemonic mark and its keys.
          if (action->text().section(QLatin1Char('\t'), 0, 0).remove(QLatin1Char('&')) != text) continue;
          found = true;
          menu->setActiveAction(action);
          if (whileChosen) {
            WhileOpen<QFileDialog>([&] { QTest::keyClick(menu, Qt::Key_Return); },
                                   [&](QFileDialog*) { whileChosen(); });
          } else {
            QTest::keyClick(menu, Qt::Key_Return);
          }
          return;
        }
        menu->close();
      });
  EXPECT_TRUE(found) << text.toStdString();
}

// Opens chart's context menu with the right button and presses key there,
// as a user chooses an entry by its underlined letter; whileOpen runs while
// a dialog the entry opens is open.
inline void PressInMenuOf(TChartWidget* chart, Qt::Key key, const std::function<void()>& whileOpen = {}) {
  bool opened = false;
  const QPoint at = chart->mapTo(chart->window(), ToQRect(chart->Layout().plot).center());
  WhileOpen<QMenu>([&] { QTest::mouseClick(chart->window()->windowHandle(), Qt::RightButton, {}, at); },
                   [&](QMenu* menu) {
                     opened = true;
                     if (whileOpen) {
                       WhileOpen<QFileDialog>([&] { QTest::keyClick(menu, key); },
                                              [&](QFileDialog*) { whileOpen(); });
                     } else {
                       QTest::keyClick(menu, key);
                     }
                   });
  EXPECT_TRUE(opened);
}

// A chart widget of a chart's size in the form, flat and without a back
// wall, as the form sets its charts up.
class PlainChartTest : public testing::Test {
 protected:
  PlainChartTest() {
    widget_.resize(410, 293);
    widget_.Chart().View3D = false;
    widget_.Chart().BackWall.Brush.Style = bsClear;
  }
  QImage Grab() { return ::Grab(&widget_); }

  TChartWidget widget_;
};

// The plain chart with the sample curves, shown.
class ChartInteractionTest : public PlainChartTest {
 protected:
  ChartInteractionTest() {
    CreateSampleCurves(widget_.Chart());
    SetDecimalSeparator('.');
    widget_.show();
  }
  void SetUp() override { ASSERT_TRUE(QTest::qWaitForWindowExposed(&widget_)); }

  QRect Plot() { return ToQRect(widget_.Layout().plot); }
  void Drag(Qt::MouseButton button, QPoint from, QPoint to, Qt::KeyboardModifiers keys = {}) {
    DragOn(&widget_, button, from, to, keys);
  }
  void Wheel(QPoint at, int delta, Qt::KeyboardModifiers keys = {}) { WheelOn(&widget_, at, delta, keys); }
  // Opens the context menu with the right button and chooses text in it.
  void Choose(const QString& text, const std::function<void()>& whileChosen = {}) {
    ChooseOn(&widget_, text, whileChosen);
  }
};

