// The form on a screen that announces another resolution. Each run of this
// program is given one way of announcing it (the toolkit reads them once, at
// start) and the pixels per inch that it amounts to, in TWINPLOT_TEST_PPI.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFont>
#include <QFontMetrics>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <cmath>

#include "app/chart_widget.h"
#include "app/form1.h"
#include "app/form_scaling.h"
#include "app/screen_resolution.h"

namespace {

int AnnouncedPixelsPerInch() { return qEnvironmentVariableIntValue("TWINPLOT_TEST_PPI"); }

// Logical pixels are whole, so a length of the screen can be met to within
// half a logical pixel, no closer.
void ExpectNear(double logical, double ratio, int device, const char* what) {
  SCOPED_TRACE(what);
  EXPECT_LE(std::abs(logical * ratio - device), ratio / 2 + 1e-9) << logical << " x " << ratio << " for " << device;
}

class Form1ScalingTest : public testing::Test {
 protected:
  void SetUp() override {
    ppi_ = AnnouncedPixelsPerInch();
    ASSERT_GT(ppi_, 0) << "TWINPLOT_TEST_PPI is not set";
    screen_ = QGuiApplication::primaryScreen();
    ASSERT_NE(screen_, nullptr);
    ratio_ = screen_->devicePixelRatio();
  }

  int ppi_ = 0;
  const QScreen* screen_ = nullptr;
  double ratio_ = 1;
};

TEST_F(Form1ScalingTest, TheScreenAmountsToTheAnnouncedPixelsPerInch) {
  EXPECT_EQ(ScreenPixelsPerInch(screen_), ppi_);
}

TEST_F(Form1ScalingTest, FontAndChildrenScaleOnceInPixelsOfTheScreen) {
  TForm1 form;
  const QFont font = form.font();
  const double logicalFontPixels =
      font.pixelSize() > 0 ? font.pixelSize() : font.pointSizeF() * screen_->logicalDotsPerInchY() / 72;
  EXPECT_NEAR(logicalFontPixels * ratio_, ScaledFontPixels(ppi_), 1e-6);

  struct Case {
    QWidget* child;
    const char* name;
    ChildBounds stored;
  } cases[] = {
      {form.Button1, "Button1", {20, 13, 124, 40}},  {form.Button2, "Button2", {171, 13, 124, 40}},
      {form.Button3, "Button3", {306, 13, 124, 40}}, {form.Chart1, "Chart1", {20, 65, 410, 293}},
      {form.Chart2, "Chart2", {452, 65, 410, 293}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // In pixels of the screen each edge stands within a pixel of the stored
    // one times ppi / 96, and in the toolkit's whole logical pixels within
    // half of one more; at 96 exactly where it was laid out.
    const QRect at = c.child->geometry();
    const double scale = ppi_ / 96.0, slack = ppi_ == 96 ? 0 : 1 + ratio_ / 2;
    const int edges[][2] = {{at.x(), c.stored.left},
                            {at.y(), c.stored.top},
                            {at.x() + at.width(), c.stored.left + c.stored.width},
                            {at.y() + at.height(), c.stored.top + c.stored.height}};
    for (const auto& [logical, stored] : edges) {
      EXPECT_LE(std::abs(logical * ratio_ - stored * scale), slack) << logical << " x " << ratio_ << " for " << stored;
    }
  }
  // The text grew with them: the caption still fits its button.
  EXPECT_LE(QFontMetrics(form.Button1->font()).horizontalAdvance(form.Button1->text()), form.Button1->width());
}

TEST_F(Form1ScalingTest, TheOuterFrameKeepsItsSizeAndStaysOnTheScreen) {
  TForm1 form;
  form.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
  QApplication::processEvents();
  QTest::qWait(100);  // the frame is fitted once the window has been shown
  const QRect outer = form.frameGeometry();
  const QRect area = screen_->availableGeometry();
  const int areaRight = static_cast<int>(std::lround((area.x() + area.width()) * ratio_));
  const int areaBottom = static_cast<int>(std::lround((area.y() + area.height()) * ratio_));
  EXPECT_TRUE(area.contains(outer)) << "frame " << outer.x() << "," << outer.y() << " " << outer.width() << "x"
                                    << outer.height();
  if (areaRight >= 961 && areaBottom >= 472) {
    ExpectNear(outer.width(), ratio_, 961, "outer width");
    ExpectNear(outer.height(), ratio_, 472, "outer height");
  }
  if (197 + 961 <= areaRight && 106 + 472 <= areaBottom) {
    ExpectNear(outer.x(), ratio_, 197, "outer left");
    ExpectNear(outer.y(), ratio_, 106, "outer top");
  } else {
    // Moved in, so that its right or bottom edge meets the screen's.
    EXPECT_TRUE(outer.x() + outer.width() == area.x() + area.width() ||
                outer.y() + outer.height() == area.y() + area.height());
  }
  // Children larger than the window: scroll bars reach them.
  auto* scroller = form.findChild<QScrollArea*>();
  ASSERT_NE(scroller, nullptr);
  const QRect chart2 = form.Chart2->geometry();
  EXPECT_EQ(scroller->horizontalScrollBar()->isVisible(), chart2.x() + chart2.width() > scroller->width());
  EXPECT_EQ(scroller->verticalScrollBar()->isVisible(), chart2.y() + chart2.height() > scroller->height());
}

}  // namespace
