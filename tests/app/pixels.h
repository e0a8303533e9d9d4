// Counting the pixels of one colour, for tests that look at a painted chart.
#pragma once

#include <QImage>
#include <QRect>

inline int CountPixels(const QImage& image, const QRect& area, QRgb color) {
  int count = 0;
  const QRect inside = area & image.rect();
  for (int y = inside.top(); y <= inside.bottom(); ++y) {
    for (int x = inside.left(); x <= inside.right(); ++x) count += (image.pixel(x, y) & 0xFFFFFF) == (color & 0xFFFFFF);
  }
  return count;
}
