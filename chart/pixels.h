// Places on a chart's panel, in whole pixels.
#pragma once

// A rectangle of pixels, all four edges included.
struct PixelRect {
  int left = 0, top = 0, right = -1, bottom = -1;
  int Width() const noexcept { return right - left + 1; }
  int Height() const noexcept { return bottom - top + 1; }
};

struct PixelPoint {
  int x = 0, y = 0;
  friend bool operator==(const PixelPoint&, const PixelPoint&) = default;
};
