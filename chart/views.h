// What the mouse and the keys do to a chart's view, as plain arithmetic over
// its layout: zooming to a rectangle or about a point, on both axes or one,
// moving the view, the views stepped back and forth through, the view that
// follows another chart's x range, and finding the drawn point nearest to the
// mouse. No toolkit.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "chart/layout.h"
#include "chart/series_summary.h"
#include "core/series.h"

// The value at pixel on an axis whose range runs from pixelAtMin to
// pixelAtMax: the inverse of AxisMapping, also beyond the two pixels, in the
// axis's scale. An axis of one value, or of one pixel, gives range.min
// everywhere.
double ValueAtPixel(AxisRange range, int pixelAtMin, int pixelAtMax, double pixel,
                    AxisScale scale = AxisScale::linear) noexcept;

// The ranges that layout shows, and the scales of its axes.
ChartView ShownView(const ChartLayout& layout) noexcept;
AxisScales ScalesOf(const ChartLayout& layout) noexcept;

// The axes a zoom changes; the others keep their ranges.
enum class ZoomAxes { both, x, y };
// The axis whose label strip of layout holds the pixel p: x for the bottom
// one, y for the left one; both elsewhere, and on a chart of bare axes.
ZoomAxes AxisLabelsAt(const ChartLayout& layout, PixelPoint p) noexcept;

// A place in the chart's plane, in data units.
struct PlanePoint {
  double x = 0, y = 0;
};
// The values at the pixel at of layout's plot (brought into the plot first).
PlanePoint ValueAt(const ChartLayout& layout, PixelPoint at) noexcept;
// The middle of view, on axes of scales.
PlanePoint CentreOf(const ChartView& view, AxisScales scales = {}) noexcept;

// The view of the rectangle with the corners a and b (pixels, each brought
// into the plot first), on axes. None when it would be too thin for the
// doubles to tell its pixels apart or leave the double range (on a
// logarithmic axis, reach 0); an axis of one value stays as it is. In the
// scales of layout's axes.
std::optional<ChartView> ZoomedToRect(const ChartLayout& layout, PixelPoint a, PixelPoint b,
                                      ZoomAxes axes = ZoomAxes::both);
// from scaled by factor (below 1 zooms in) about anchor, on axes: the
// anchor's values keep their place along the axes' ranges, whatever the
// labels then do to the plot's edges; on a logarithmic axis of scales, along
// the logarithms. None as for ZoomedToRect.
std::optional<ChartView> ZoomedAbout(const ChartView& from, PlanePoint anchor, double factor,
                                     ZoomAxes axes = ZoomAxes::both, AxisScales scales = {});
// One notch of the wheel shows this part of each range it zooms.
inline constexpr double kNotchZoom = 0.8;
// base zoomed by notches notches of the wheel (positive in, fractions for
// fine wheels) about anchor, on axes, all in one scaling: with no notches
// net, base itself, so that notches in and as many out come back to it to
// the bit. None as for ZoomedToRect.
std::optional<ChartView> ZoomedByNotches(const ChartView& base, PlanePoint anchor, double notches,
                                         ZoomAxes axes = ZoomAxes::both, AxisScales scales = {});
// The shown view scaled by factor about the values at the pixel at.
std::optional<ChartView> ZoomedAround(const ChartLayout& layout, PixelPoint at, double factor,
                                      ZoomAxes axes = ZoomAxes::both);
// from, laid out on plot, moved with the mouse by dx, dy pixels: what was at
// a pixel is then dx to the right and dy lower; an axis not moved keeps its
// range to the bit. None when it would leave the double range. On axes of
// scales.
std::optional<ChartView> Panned(const ChartView& from, const PixelRect& plot, int dx, int dy, AxisScales scales = {});
// from moved by the parts fx of its width and fy of its height: to larger x
// and larger y where they are positive; an axis not moved keeps its range
// to the bit. None as for Panned. The parts are of the logarithms on a
// logarithmic axis of scales.
std::optional<ChartView> PannedBy(const ChartView& from, double fx, double fy, AxisScales scales = {});
// True when view holds all of ranges.
bool Covers(const ChartView& view, const PointRanges& ranges) noexcept;
// True when a and b are the same ranges, to the bit of each end.
bool SameView(const std::optional<ChartView>& a, const std::optional<ChartView>& b) noexcept;

// The view of chart, summarised by summary (which Matches it), that shows
// the x range x of another chart: its y range fitted to chart's points with
// x in that range when fitY (the chart showed its whole y range, or a y range
// fitted so before), kept from shown otherwise (all's y range where shown is
// none, or where no point lies in x). all: the ranges of every point the
// axes place, where not those of the summary. None where that view shows
// exactly all, as without a view.
std::optional<ChartView> LinkedView(const TChart& chart, const ChartSummary& summary,
                                    const std::optional<ChartView>& shown, AxisRange x, bool fitY,
                                    const PointRanges* all = nullptr, AxisScale yScale = AxisScale::linear);
// The smallest and largest y of chart's points with x in x, over the series
// that hidden (as for NearestPoint) does not hide, on a logarithmic y axis
// (yScale) of those above 0; none where no such point lies in x. summary
// Matches chart.
std::optional<AxisRange> YRangeInX(const TChart& chart, const ChartSummary& summary, AxisRange x,
                                   const std::vector<bool>& hidden = {}, AxisScale yScale = AxisScale::linear);

// One view a chart showed: none for all its points. fittedY: its y range is
// that of the points it shows, not one the user chose, so that a linked x
// range fits it again.
struct ViewStep {
  std::optional<ChartView> view;
  bool fittedY = true;
};
// The views a chart showed, to step back and forth through. It starts with
// the view of all points; a step pushed after stepping back drops the steps
// ahead. Holds at most kMostSteps, dropping the oldest.
class ViewHistory {
 public:
  static constexpr std::size_t kMostSteps = 200;
  const ViewStep& Current() const noexcept { return steps_[at_]; }
  // A new step after the current one; none when it equals the current one.
  void Push(const ViewStep& step);
  // The current step made step, as a wheel's notches or a drag's moves do.
  void Replace(const ViewStep& step);
  // The step before or after the current one, now current; none at an end.
  std::optional<ViewStep> Back();
  std::optional<ViewStep> Forward();
  bool CanGoBack() const noexcept { return at_ > 0; }
  bool CanGoForward() const noexcept { return at_ + 1 < steps_.size(); }
  // Back to the one step of all points.
  void Clear();

 private:
  std::vector<ViewStep> steps_{ViewStep{}};
  std::size_t at_ = 0;
};

struct PointHit {
  int series = -1;
  int index = -1;
  friend bool operator==(const PointHit&, const PointHit&) = default;
};
// Of the points that layout draws (series of two points or more, not hidden,
// inside its ranges), the one nearest to pixel at, if it lies within radius
// pixels; on a tie the later series, drawn on top. summary, when it Matches
// chart, spares the search through the x values. hidden[s] true hides series
// s; series beyond its end are shown.
std::optional<PointHit> NearestPoint(const TChart& chart, const ChartLayout& layout, PixelPoint at, int radius,
                                     const ChartSummary* summary = nullptr, const std::vector<bool>& hidden = {});
// The tooltip of a point: the series' legend text, then "x = " and "y = "
// with the values as the column table writes them.
std::string PointText(const TChart& chart, PointHit hit, char separator);
