// Reading and closing the error box from a test, while the command that
// opened it waits in the box's own event loop.
#pragma once

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <functional>
#include <optional>

#include "tests/app/popup_windows.h"

// What the error box showed, read while it was open, and how it answered.
struct SeenBox {
  QString title, text;
  QMessageBox::Icon icon = QMessageBox::NoIcon;
  QMessageBox::StandardButtons buttons;
  Qt::WindowModality modality = Qt::NonModal;
  Qt::WindowFlags flags;
  bool okButtonHasIcon = false;
  bool closed = false;      // the box closed itself
  bool answeredOk = false;  // and its answer was its OK button
};

// How the test closes the box.
enum class CloseBox { okButton, escapeKey, closeButton };

// Runs action; the first message box it opens is read once it is on the
// screen, whileOpen (when given) runs, and the box is closed as how says.
inline std::optional<SeenBox> WithMessageBox(const std::function<void()>& action, CloseBox how = CloseBox::okButton,
                                             const std::function<void(QMessageBox*)>& whileOpen = {}) {
  std::optional<SeenBox> seen;
  QTimer poll;
  poll.setInterval(5);
  QObject::connect(&poll, &QTimer::timeout, [&] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (box == nullptr || !OnScreen(box)) return;
    poll.stop();
    QAbstractButton* ok = box->button(QMessageBox::Ok);
    seen = SeenBox{box->windowTitle(), box->text(), box->icon(), box->standardButtons(), box->windowModality(),
                   box->windowFlags(), ok != nullptr && !ok->icon().isNull()};
    QObject::connect(box, &QDialog::finished, [&seen, box, ok](int result) {
      seen->closed = result >= 0;
      seen->answeredOk = box->clickedButton() == ok;
    });
    if (whileOpen) whileOpen(box);
    switch (how) {
      case CloseBox::okButton: QTest::mouseClick(ok, Qt::LeftButton); break;
      // Through the window, as the key reaches it from the window system.
      case CloseBox::escapeKey: QTest::keyClick(box->windowHandle(), Qt::Key_Escape); break;
      case CloseBox::closeButton: box->close(); break;
    }
    // A box that did not close is closed with -1, and the test goes on to fail.
    QTimer::singleShot(2000, box, [box] { box->done(-1); });
  });
  poll.start();
  action();
  return seen;
}
