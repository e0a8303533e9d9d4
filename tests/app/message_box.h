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

// What the error box showed, read while it was open.
struct SeenBox {
  QString title, text;
  QMessageBox::Icon icon = QMessageBox::NoIcon;
  QMessageBox::StandardButtons buttons;
  Qt::WindowModality modality = Qt::NonModal;
};

// Runs action; the first message box it opens is read and closed with OK.
inline std::optional<SeenBox> WithMessageBox(const std::function<void()>& action) {
  std::optional<SeenBox> seen;
  QTimer poll;
  poll.setInterval(5);
  QObject::connect(&poll, &QTimer::timeout, [&] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (box == nullptr) return;
    poll.stop();
    seen = SeenBox{box->windowTitle(), box->text(), box->icon(), box->standardButtons(), box->windowModality()};
    QTest::mouseClick(box->button(QMessageBox::Ok), Qt::LeftButton);
  });
  poll.start();
  action();
  return seen;
}

