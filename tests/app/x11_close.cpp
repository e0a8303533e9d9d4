// x11_close WINDOW: asks the X window WINDOW (a decimal or 0x id) to close,
// as a window manager's close button does, by WM_DELETE_WINDOW.
#include <X11/Xlib.h>

#include <charconv>
#include <cstring>

int main(int argc, char* argv[]) {
  if (argc != 2) return 2;
  const char* text = argv[1];
  int base = 10;
  if (std::strncmp(text, "0x", 2) == 0) text += 2, base = 16;
  unsigned long window = 0;
  const char* end = text + std::strlen(text);
  if (std::from_chars(text, end, window, base).ptr != end) return 2;

  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) return 1;
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
  event.xclient.data.l[1] = CurrentTime;
  const Status sent = XSendEvent(display, window, False, NoEventMask, &event);
  XSync(display, False);
  XCloseDisplay(display);
  return sent != 0 ? 0 : 1;
}
