#include "app/chart_colours.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPalette>
#include <algorithm>
#include <map>
#include <memory>
#include <variant>

#include "app/chart_painter.h"
#include "app/chart_widget.h"
#include "chart/drawing.h"
#include "core/sample_curves.h"
#include "tests/app/chart_events.h"
#include "tests/app/pixels.h"

namespace {

// The ratios the accessibility guidelines' own examples give.
TEST(ContrastRatio, AsTheAccessibilityGuidelinesMeasureIt) {
  struct Case {
    QColor a, b;
    double ratio;
  };
  const Case cases[] = {
      {QColor(0, 0, 0), QColor(255, 255, 255), 21},      {QColor(255, 255, 255), QColor(0, 0, 0), 21},
      {QColor(90, 90, 90), QColor(90, 90, 90), 1},       {QColor(0x76, 0x76, 0x76), QColor(255, 255, 255), 4.54},
      {QColor(0x77, 0x77, 0x77), QColor(255, 255, 255), 4.48}, {QColor(0, 0, 255), QColor(0, 0, 0), 2.44},
  };
  for (const Case& c : cases) EXPECT_NEAR(ContrastRatio(c.a, c.b), c.ratio, 0.005) << c.a.name().toStdString();
}

// A colour that stands out stays; one that does not moves toward white or
// black, whichever stands out more, just as far as it must.
TEST(Readable, KeepsWhatStandsOutAndMovesTheRestNoFurtherThanItMust) {
  const QColor blue(0, 0, 255);
  EXPECT_EQ(Readable(blue, QColor(239, 239, 239)), blue);
  EXPECT_EQ(Readable(QColor(0, 0, 0), QColor(239, 239, 239)), QColor(0, 0, 0));
  for (const QColor& behind : {QColor(0, 0, 0), QColor(35, 38, 41), QColor(53, 53, 53), QColor(80, 80, 90)}) {
    SCOPED_TRACE(behind.name().toStdString());
    const QColor lighter = Readable(blue, behind);
    EXPECT_GE(ContrastRatio(lighter, behind), kReadableContrast);
    // Still blue, lightened toward white: a step less would not do.
    EXPECT_EQ(lighter.blue(), 255);
    EXPECT_EQ(lighter.red(), lighter.green());
    EXPECT_LT(ContrastRatio(QColor(lighter.red() - 1, lighter.green() - 1, 255), behind), kReadableContrast);
  }
  // On a mid grey a dark text darkens, toward black, which stands out more
  // there than white.
  const QColor grey(118, 118, 118), dark = Readable(QColor(40, 40, 40), grey);
  EXPECT_GE(ContrastRatio(dark, grey), kReadableContrast);
  EXPECT_LT(dark.red(), 40);
}

// Dark palettes close to those desktops ship: their window and button faces
// and texts.
struct DarkPalette {
  const char* name;
  QColor window, windowText, button, buttonText;
};
const DarkPalette kDarkPalettes[] = {
    {"Breeze Dark", QColor(32, 35, 38), QColor(252, 252, 252), QColor(41, 44, 48), QColor(252, 252, 252)},
    {"Adwaita dark", QColor(53, 53, 53), QColor(238, 238, 236), QColor(53, 53, 53), QColor(238, 238, 236)},
    {"libadwaita dark", QColor(36, 36, 36), QColor(255, 255, 255), QColor(48, 48, 48), QColor(255, 255, 255)},
    {"Windows dark mode", QColor(30, 30, 30), QColor(255, 255, 255), QColor(60, 60, 60), QColor(255, 255, 255)},
    {"macOS dark", QColor(50, 50, 50), QColor(223, 223, 223), QColor(80, 80, 80), QColor(223, 223, 223)},
};

QPalette PaletteOf(const DarkPalette& dark) {
  QPalette palette(dark.button, dark.window);
  palette.setColor(QPalette::WindowText, dark.windowText);
  palette.setColor(QPalette::ButtonText, dark.buttonText);
  palette.setColor(QPalette::Text, dark.windowText);
  return palette;
}

// The colour most pixels of area have: what lies behind a text there.
QRgb Behind(const QImage& image, const QRect& area) {
  std::map<QRgb, int> counts;
  const QRect inside = area & image.rect();
  for (int y = inside.top(); y <= inside.bottom(); ++y) {
    for (int x = inside.left(); x <= inside.right(); ++x) ++counts[image.pixel(x, y) & 0xFFFFFF];
  }
  const auto fewer = [](const auto& a, const auto& b) { return a.second < b.second; };
  return std::max_element(counts.begin(), counts.end(), fewer)->first;
}

// The largest contrast of a pixel of area against behind: a text's ink.
double InkContrast(const QImage& image, const QRect& area, QRgb behind) {
  double most = 1;
  const QRect inside = area & image.rect();
  for (int y = inside.top(); y <= inside.bottom(); ++y) {
    for (int x = inside.left(); x <= inside.right(); ++x) {
      most = std::max(most, ContrastRatio(QColor(image.pixel(x, y)), QColor(behind)));
    }
  }
  return most;
}

// Under a dark palette the panel follows it, and every text, the axes'
// labels, the title and the legend's, stands out from what lies behind it by
// at least 4.5 to 1, as the axes do from the panel. (The greyed text of a
// hidden curve's row is an inactive control's, which no contrast is asked
// of.)
TEST_F(PlainChartTest, UnderADarkPaletteEveryTextAndTheAxesStandOut) {
  CreateSampleCurves(widget_.Chart());
  for (const DarkPalette& dark : kDarkPalettes) {
    SCOPED_TRACE(dark.name);
    widget_.setPalette(PaletteOf(dark));
    const QImage image = Grab();
    const ChartLayout& layout = widget_.Layout();
    EXPECT_EQ(image.pixel(2, 2) & 0xFFFFFF, dark.button.rgb() & 0xFFFFFF);
    const Drawing drawing = DrawingOf(widget_.Chart(), layout);
    int texts = 0;
    for (const DrawItem& item : drawing.items) {
      const TextItem* text = std::get_if<TextItem>(&item.shape);
      if (text == nullptr || item.colour.role == ColourRole::hiddenText) continue;
      SCOPED_TRACE(text->text);
      ++texts;
      const QRect box = ToQRect(text->box);
      EXPECT_GE(InkContrast(image, box, Behind(image, box)), kReadableContrast);
    }
    EXPECT_GT(texts, 10);
    const QRgb panel = image.pixel(2, 2);
    const QPoint onLeftAxis(layout.plot.left, (layout.plot.top + layout.plot.bottom) / 2);
    EXPECT_GE(ContrastRatio(QColor(image.pixel(onLeftAxis)), QColor(panel)), kReadableContrast);
    // The title stays blue: its strongest pixel more blue than anything else.
    const QRect title = ToQRect(layout.titleBox);
    QRgb ink = panel;
    for (int y = title.top(); y <= title.bottom(); ++y) {
      for (int x = title.left(); x <= title.right(); ++x) {
        if (ContrastRatio(QColor(image.pixel(x, y)), QColor(panel)) > ContrastRatio(QColor(ink), QColor(panel))) {
          ink = image.pixel(x, y);
        }
      }
    }
    EXPECT_GT(qBlue(ink), qRed(ink) + 30);
    EXPECT_GT(qBlue(ink), qGreen(ink) + 30);
  }
}

// The rectangle a zoom drag draws stands out from a dark panel as the axes
// do, rather than in black on it.
TEST_F(PlainChartTest, UnderADarkPaletteTheZoomRectangleStandsOut) {
  CreateSampleCurves(widget_.Chart());
  for (const DarkPalette& dark : kDarkPalettes) {
    SCOPED_TRACE(dark.name);
    widget_.setPalette(PaletteOf(dark));
    const PixelRect& plot = widget_.Layout().plot;
    const QPoint from(plot.left + 20, plot.top + 20), to(plot.left + 120, plot.top + 90);
    QTest::mousePress(&widget_, Qt::LeftButton, {}, from);
    QTest::mouseMove(&widget_, to);
    const QImage image = Grab();
    QTest::mouseRelease(&widget_, Qt::RightButton, {}, to);  // not the drag's button: nothing zooms
    widget_.ClearViews();
    // The band's top edge, a dashed line: its strongest pixel.
    EXPECT_GE(InkContrast(image, QRect(from.x() + 2, from.y(), to.x() - from.x() - 4, 1), dark.button.rgb()),
              kReadableContrast);
  }
}

}  // namespace
