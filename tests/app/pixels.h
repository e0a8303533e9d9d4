// For tests that look at a painted chart: its picture, and the pixels of one
// colour in it.
#pragma once

#include <QImage>
#include <QRect>
#include <QWidget>

inline QImage Grab(QWidget* widget) { return widget->grab().toImage().convertToFormat(QImage::Format_RGB32); }

inline int CountPixels(const QImage& image, const QRect& area, QRgb color) {
  int count = 0;
  const QRect inside = area & image.rect();
  for (int y = inside.top(); y <= inside.bottom(); ++y) {
    for (int x = inside.left(); x <= inside.right(); ++x) count += (image.pixel(x, y) & 0xFFFFFF) == (color & 0xFFFFFF);
  }
  return count;
}
