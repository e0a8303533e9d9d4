/*
 * Draws a dense curve twice through the same painter code, once reduced and once with each sample
 * rounded to its pixel, and compares the two images.
 */
#include "app/paint_raster.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <cmath>
#include <vector>

#include "chart/plot_lines.h"

namespace {

// The reduced polyline paints exactly the pixels of the whole one, also
// where a column's extremes are met from either side.
TEST(ReduceToColumns, PaintsTheSamePixelsAsEverySegment) {
  constexpr int n = 200'000;
  std::vector<double> xs(n), ys(n);
  for (int i = 0; i < n; ++i) {
    xs[static_cast<std::size_t>(i)] = i;
    // The fast sine repeats about every 17 samples, so a column of some 667 samples holds dozens
    // of swings.
    ys[static_cast<std::size_t>(i)] = std::sin(i * 0.0007) * 100 + std::sin(i * 0.37) * 20;
  }
  // The y pixels run from 199 down to 0 because image rows grow downwards.
  const AxisMapping mx({0, n - 1}, 0, 299), my({-120, 120}, 199, 0);
  std::vector<PixelPoint> reduced;
  ReduceToColumns(xs, ys, mx, my, reduced);
  // Without this bound, a reduction that dropped nothing would pass the image comparison.
  EXPECT_LE(reduced.size(), 4u * 300);

  const auto paint = [](const std::vector<PixelPoint>& points) {
    QImage image(300, 200, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setPen(QPen(Qt::black, 0));
    DrawSegments(painter, points);
    return image;
  };
  std::vector<PixelPoint> all;
  for (int i = 0; i < n; ++i) {
    all.push_back({static_cast<int>(std::lround(mx(xs[static_cast<std::size_t>(i)]))),
                   static_cast<int>(std::lround(my(ys[static_cast<std::size_t>(i)])))});
  }
  const std::vector<PixelPoint>& few = reduced;
  EXPECT_TRUE(paint(all) == paint(few));
}

}  // namespace
