/*
 * Checks the two ways to a screen's pixels per inch: from a logical resolution and device pixel
 * ratio, and from a size in pixels and millimetres.
 */
#include "app/screen_resolution.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

// The product is what counts: 64 x 1.5 gives 96. A zero resolution or a NaN ratio falls back to
// 96.
TEST(EffectivePixelsPerInch, LogicalResolutionTimesDevicePixelRatio) {
  struct Case {
    const char* name;
    double logicalDpi, ratio;
    int ppi;
  } cases[] = {
      {"unscaled", 96, 1, 96},
      {"the toolkit scales by 1.5", 96, 1.5, 144},
      {"the toolkit scales by 2", 96, 2, 192},
      {"a resolution without the toolkit's scaling", 144, 1, 144},
      {"a scale factor that divides the resolution", 64, 1.5, 96},
      {"both", 144, 1.5, 216},
      {"rounded to the nearest", 96, 1.25, 120},
      {"nothing announced", 0, 1, 96},
      {"no number", 96, std::numeric_limits<double>::quiet_NaN(), 96},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(EffectivePixelsPerInch(c.logicalDpi, c.ratio), c.ppi);
  }
}

// There are 25.4 millimetres to the inch: 900 x 25.4 / 159 = 143.77, rounded to 144. A zero in
// either size gives 0, not 96.
TEST(XScreenPixelsPerInch, PixelsOverMillimetresAsXdpyinfoRoundsThem) {
  struct Case {
    int pixels, millimetres, ppi;
  } cases[] = {
      {900, 159, 144},   // Xvfb -dpi 144 on a screen 900 pixels high
      {900, 119, 192},   // and -dpi 192
      {900, 229, 100},   // its default
      {1080, 286, 96},   // an X server's default of 96
      {900, 0, 0},
      {0, 238, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.millimetres);
    EXPECT_EQ(XScreenPixelsPerInch(c.pixels, c.millimetres), c.ppi);
  }
}

}  // namespace
