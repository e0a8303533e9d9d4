// Menus and dialogs that a test opens and closes: acted on only once the
// platform has put them on the screen, as a user can.
#pragma once

#include <QWidget>
#include <QWindow>

// Whether the platform has put window on the screen. It activates a window
// it shows in events of its own, handled after the show has returned: one
// closed before them is activated when it has already gone, which leaves no
// window with the keys, and the one beneath never gets them back.
inline bool OnScreen(const QWidget* window) {
  const QWindow* handle = window->windowHandle();
  return handle != nullptr && handle->isExposed();
}
