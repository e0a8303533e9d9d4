// What the mouse does to a chart's view, as plain arithmetic over its
// layout: zooming to a rectangle or around a point, moving the view, and
// finding the drawn point nearest to the mouse. No toolkit.
#pragma once

#include <optional>
#include <string>

#include "chart/layout.h"
#include "chart/series_summary.h"
#include "core/series.h"

// The value at pixel on an axis whose range runs from pixelAtMin to
// pixelAtMax: the inverse of AxisMapping, also beyond the two pixels. An axis
// of one value, or of one pixel, gives range.min everywhere.
double ValueAtPixel(AxisRange range, int pixelAtMin, int pixelAtMax, double pixel) noexcept;

// The ranges that layout shows.
ChartView ShownView(const ChartLayout& layout) noexcept;

// The view of the rectangle with the corners a and b (pixels, each brought
// into the plot first). None when it would be too thin for the doubles to
// tell its pixels apart or leave the double range; an axis of one value
// stays as it is.
std::optional<ChartView> ZoomedToRect(const ChartLayout& layout, PixelPoint a, PixelPoint b);
// The shown view scaled by factor (below 1 zooms in) around the values at the
// pixel at (brought into the plot), which stay where they are. None as for
// ZoomedToRect.
std::optional<ChartView> ZoomedAround(const ChartLayout& layout, PixelPoint at, double factor);
// from, laid out on plot, moved with the mouse by dx, dy pixels: what was at
// a pixel is then dx to the right and dy lower. None when it would leave the
// double range.
std::optional<ChartView> Panned(const ChartView& from, const PixelRect& plot, int dx, int dy);
// True when view holds all of ranges.
bool Covers(const ChartView& view, const PointRanges& ranges) noexcept;

struct PointHit {
  int series = -1;
  int index = -1;
  friend bool operator==(const PointHit&, const PointHit&) = default;
};
// Of the points that layout draws (series of two points or more, inside its
// ranges), the one nearest to pixel at, if it lies within radius pixels; on a
// tie the later series, drawn on top. summary, when it Matches chart, spares
// the search through the x values.
std::optional<PointHit> NearestPoint(const TChart& chart, const ChartLayout& layout, PixelPoint at, int radius,
                                     const ChartSummary* summary = nullptr);
// The tooltip of a point: the series' legend text, then "x = " and "y = "
// with the values as the column table writes them.
std::string PointText(const TChart& chart, PointHit hit, char separator);
