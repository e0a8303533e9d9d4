/*
 * Checks the arithmetic that sizes and places a form: rounded integer scaling, font sizes from
 * pixels per inch, child rectangles scaled by text height, device to logical pixels, and a frame
 * moved into a screen area. Rectangles are written as left, top, width and height. The table tests
 * compare against literal results, so a changed rounding rule shows up as a difference of one.
 */
#include "app/form_scaling.h"

#include <gtest/gtest.h>

namespace {

TEST(StartupWindowState, EachRequestToItsState) {
  EXPECT_EQ(StartupWindowState(StartupShow::normal), Qt::WindowStates(Qt::WindowNoState));
  EXPECT_EQ(StartupWindowState(StartupShow::maximized), Qt::WindowStates(Qt::WindowMaximized));
  EXPECT_EQ(StartupWindowState(StartupShow::minimizedNoActivate), Qt::WindowStates(Qt::WindowMinimized));
}

TEST(MulDiv, RoundsHalvesAwayFromZero) {
  EXPECT_EQ(MulDiv(10, 120, 96), 13);  // 12.5
  EXPECT_EQ(MulDiv(10, 72, 96), 8);    // 7.5
  EXPECT_EQ(MulDiv(10, 100, 96), 10);  // 10.42
  // -12.5 goes to -13: adding a half and truncating would give -12, so negative products need the
  // half subtracted.
  EXPECT_EQ(MulDiv(-10, 120, 96), -13);
  EXPECT_EQ(MulDiv(1000000000, 2, 3), 666666667);  // no overflow on the way
}

TEST(ScaledFontPixels, TenPixelsScaledByPixelsPerInchOver96) {
  struct Case {
    int ppi, pixels;
  } cases[] = {{96, 10}, {120, 13}, {144, 15}, {192, 20}, {72, 8}, {48, 5}};
  for (const Case& c : cases) {
    // EXPECT_EQ does not stop the loop, so the trace tells which case failed.
    SCOPED_TRACE(c.ppi);
    EXPECT_EQ(ScaledFontPixels(c.ppi), c.pixels);
  }
}

// Hundredths keep what whole pixels lose: at 100 pixels per inch the size is 10.42, stored as
// 1042, where ScaledFontPixels would give 10.
TEST(MeasuringFontPixels, HundredthsOfTenPixelsScaledByPixelsPerInchOver96) {
  struct Case {
    int ppi, hundredths;
  } cases[] = {{96, 1000}, {100, 1042}, {120, 1250}, {144, 1500}, {192, 2000}, {72, 750}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ppi);
    EXPECT_EQ(MeasuringFontPixels(c.ppi), c.hundredths);
  }
}

// Both edges are rounded, then subtracted. At 10 over 13, left 20 becomes 15 and right 144 becomes
// 111, so the width is 96; 124 scaled alone would give 95.
TEST(ScaledChild, EdgesScaledByTextHeightOverTheDesignOne) {
  struct Case {
    ChildBounds bounds;
    int textHeight, designTextHeight;
    ChildBounds scaled;
  } cases[] = {
      {{171, 13, 124, 40}, 745, 745, {171, 13, 124, 40}},
      {{171, 13, 124, 40}, 26, 13, {342, 26, 248, 80}},
      // edges 171 and 295 become 210.46 and 363.08: the width follows the edges
      {{171, 13, 124, 40}, 16, 13, {210, 16, 153, 49}},
      {{452, 65, 410, 293}, 16, 13, {556, 80, 505, 361}},
      {{20, 13, 124, 40}, 10, 13, {15, 10, 96, 31}},
      // 100 pixels per inch: 124 x 77629 / 74500 = 129.21
      {{20, 13, 124, 40}, 77629, 74500, {21, 14, 129, 41}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.textHeight);
    EXPECT_EQ(ScaledChild(c.bounds, c.textHeight, c.designTextHeight), c.scaled);
  }
}

// Width again follows the rounded edges: 133 - 19 = 114, while 172 / 1.5 alone would round to 115.
TEST(ToLogicalPixels, EachEdgeToTheNearestLogicalPixel) {
  struct Case {
    ChildBounds device;
    double ratio;
    ChildBounds logical;
  } cases[] = {
      {{171, 13, 124, 40}, 1, {171, 13, 124, 40}},
      {{342, 26, 248, 80}, 2, {171, 13, 124, 40}},
      // edges 28, 18, 200 and 74 become 18.67, 12, 133.33 and 49.33
      {{28, 18, 172, 56}, 1.5, {19, 12, 114, 37}},
      // 961 and 472 at 1.5 are 640.67 and 314.67; at 2, 480.5 rounds up
      {{0, 0, 961, 472}, 1.5, {0, 0, 641, 315}},
      {{0, 0, 961, 472}, 2, {0, 0, 481, 236}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ratio);
    EXPECT_EQ(ToLogicalPixels(c.device, c.ratio), c.logical);
  }
}

// Each axis is handled by itself. Past the right edge, left becomes 1024 - 961 = 63 and top stays;
// a frame wider than the area starts at the area's left and takes its width.
TEST(MoveInside, MovesInWhatStandsPastAnEdgeAndCutsWhatIsLarger) {
  const ChildBounds screen{0, 0, 1400, 900};
  struct Case {
    const char* name;
    ChildBounds frame, area, placed;
  } cases[] = {
      {"fits", {197, 106, 961, 472}, screen, {197, 106, 961, 472}},
      {"past the right edge", {197, 106, 961, 472}, {0, 0, 1024, 768}, {63, 106, 961, 472}},
      {"past the bottom edge", {197, 106, 961, 472}, {0, 0, 1400, 500}, {197, 28, 961, 472}},
      {"above and left of the area", {-50, -20, 961, 472}, {100, 30, 1300, 870}, {100, 30, 961, 472}},
      {"larger than the area", {197, 106, 961, 472}, {0, 0, 800, 600}, {0, 106, 800, 472}},
      {"on a second screen", {1500, 106, 961, 472}, {1400, 0, 1920, 1080}, {1500, 106, 961, 472}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(MoveInside(c.frame, c.area), c.placed);
  }
}

}  // namespace
