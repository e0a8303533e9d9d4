#include "app/screen_resolution.h"

#include <QGuiApplication>
#include <QScreen>
#include <cmath>

#ifdef TWINPLOT_HAVE_XCB
#include <xcb/xcb.h>
#endif

#include "app/form_scaling.h"

int EffectivePixelsPerInch(double logicalDpi, double devicePixelRatio) noexcept {
  const double ppi = logicalDpi * devicePixelRatio;
  if (!(ppi >= 1 && ppi <= 10000)) return kDesignPixelsPerInch;  // nothing sensible announced
  return static_cast<int>(std::lround(ppi));
}

int XScreenPixelsPerInch(int pixels, int millimetres) noexcept {
  if (pixels <= 0 || millimetres <= 0) return 0;
  // 25.4 millimetres to the inch, rounded to the nearest as xdpyinfo does.
  return MulDiv(pixels, 254, millimetres * 10);
}

namespace {

// The resolution of the X server's first screen, which `xrandr --dpi` and the
// server's -dpi option set; 0 when the program is not on X.
int CoreXScreenPixelsPerInch() {
#ifdef TWINPLOT_HAVE_XCB
  const auto* x11 = qGuiApp != nullptr ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
  if (x11 == nullptr || x11->connection() == nullptr) return 0;
  const xcb_screen_iterator_t roots = xcb_setup_roots_iterator(xcb_get_setup(x11->connection()));
  if (roots.rem == 0) return 0;
  return XScreenPixelsPerInch(roots.data->height_in_pixels, roots.data->height_in_millimeters);
#else
  return 0;
#endif
}

}  // namespace

int ScreenPixelsPerInch(const QScreen* screen) {
  if (screen == nullptr) return kDesignPixelsPerInch;
  const int ppi = EffectivePixelsPerInch(screen->logicalDotsPerInchY(), screen->devicePixelRatio());
  if (ppi != kDesignPixelsPerInch) return ppi;
  const int x = CoreXScreenPixelsPerInch();
  return x > 0 ? x : ppi;
}
