// The series' lines in pixels: value to pixel along an axis, the reduction
// of a line to the pixel columns it crosses, and its clipping to a view.
// Plain arithmetic; no toolkit.
#pragma once

#include <cmath>
#include <cstddef>
#include <span>
#include <utility>
#include <vector>

#include "chart/axis_scale.h"
#include "chart/pixels.h"
#include "chart/ranges.h"

class SeriesSummary;

// a + t (b - a), also where b - a is beyond the doubles: the value a fraction
// t of the way along a line, where it is cut at a view's edge or read at a
// pixel.
double Lerp(double a, double b, double t) noexcept;

// The pixel a position along an axis falls in: halves round up; far-off
// positions are held at +-2^30 and NaN at 0.
int PixelOf(double position) noexcept;

// value -> pixel along one axis: the range's ends land on the two given
// pixels; a range of one value lands halfway. Any finite range maps, also
// one whose span is beyond the doubles or below the smallest normal one. On
// a logarithmic axis (range.min above 0) the logarithms of the range's ends
// land there, and a value's logarithm maps between them (to base 2, which
// the maths library takes quicker than base 10, and the same places); a
// value of 0 or below has no place (NaN or -inf).
class AxisMapping {
 public:
  AxisMapping(AxisRange range, int pixelAtMin, int pixelAtMax, AxisScale scale = AxisScale::linear) noexcept;
  double operator()(double value) const noexcept {
    return origin_ + ((log_ ? std::log2(value) : value) * prescale_ - min_) * scale_;
  }

 private:
  bool log_ = false;
  double prescale_ = 1, min_ = 0, origin_ = 0, scale_ = 0;
};

// The indices [begin, end) of the points of xs (ascending) whose x lies in
// [from, to]. With a summary of xs (summary->Count() == xs.size()), searched
// through its digest.
std::pair<std::size_t, std::size_t> PointsInXRange(std::span<const double> xs, const SeriesSummary* summary,
                                                   double from, double to);

// The indices [begin, end) of the points of xs (ascending) that an x axis
// of scale places: all of them, or on a logarithmic one those above 0.
std::pair<std::size_t, std::size_t> PlaceableInX(std::span<const double> xs, const SeriesSummary* summary,
                                                 AxisScale scale);

// The points of one pixel column, in data units: its first, lowest, highest
// and last y. broken: a point left out (one of no place on a logarithmic y
// axis) lies between this run and the one before, so the line breaks there.
struct ColumnRun {
  int column = 0;
  double first = 0, low = 0, high = 0, last = 0;
  bool broken = false;
};
// The runs of xs/ys (equal sizes, xs ascending) in the pixel columns of mx,
// in order: one pass over ys, a search over xs per column that starts
// from the count of points of the column before.
void ColumnRuns(std::span<const double> xs, std::span<const double> ys, const AxisMapping& mx,
                std::vector<ColumnRun>& out);
// The same for the points [begin, end) only; with a summary of xs/ys, reads
// of the points only what the digest does not hold. On a logarithmic y
// axis (yScale) the points of y 0 or below are left out, each breaking the
// runs; only the columns that hold one are read point by point.
void ColumnRuns(std::span<const double> xs, std::span<const double> ys, std::size_t begin, std::size_t end,
                const AxisMapping& mx, const SeriesSummary* summary, std::vector<ColumnRun>& out,
                AxisScale yScale = AxisScale::linear);
// The runs as a polyline in pixels through my: each run's first, lowest,
// highest and last point, without repeating a point; a broken run begins a
// new piece, whose index goes into breaks where given. A piece of one pixel
// draws it twice.
void RunsToPixels(std::span<const ColumnRun> runs, const AxisMapping& my, std::vector<PixelPoint>& out,
                  std::vector<std::size_t>* breaks = nullptr);

// The polyline through xs/ys (equal sizes, xs ascending) mapped to pixels,
// with each run of points that fall into one pixel column reduced to its
// first, lowest, highest and last point, which covers the same pixels as
// every segment when each segment is drawn with both its ends. Fewer than two
// points give no line.
void ReduceToColumns(std::span<const double> xs, std::span<const double> ys, const AxisMapping& mx,
                     const AxisMapping& my, std::vector<PixelPoint>& out);

// The polyline through xs/ys (equal sizes, xs ascending, at least two
// points) where it crosses view, in pixels of plot, where view's ranges span
// from the left to the right and from the bottom to the top edge: reduced to
// pixel columns as ReduceToColumns does for the points inside the view's x
// range, and cut where it leaves the view, at the plot's edge. Its pieces
// begin at 0 and at each index in breaks. On logarithmic axes (scales) the
// line runs straight in the logarithms, and breaks at each point of 0 or
// below on them, which is left out.
void ClipToView(std::span<const double> xs, std::span<const double> ys, const SeriesSummary* summary,
                const ChartView& view, const PixelRect& plot, std::vector<PixelPoint>& points,
                std::vector<std::size_t>& breaks, AxisScales scales = {});

// A place on the panel at full precision, in pixels from its top left
// corner: a pixel's centre lies half a pixel right of and below the corner
// that names it.
class PanelPoint {
 public:
  constexpr PanelPoint() noexcept = default;
  constexpr PanelPoint(double x, double y) noexcept : x_(x), y_(y) {}
  constexpr double x() const noexcept { return x_; }
  constexpr double y() const noexcept { return y_; }

 private:
  double x_ = 0, y_ = 0;
};

// The indices of the points of xs/ys (xs ascending) from begin to end that
// a line through them at eight columns to the pixel of mx needs: in each
// eighth of a column the first, lowest, highest and last, in their order;
// on a logarithmic y axis (yScale) each point of y 0 or below as well, the
// stretches between them taken apart.
std::vector<std::size_t> ColumnPoints(std::span<const double> xs, std::span<const double> ys, std::size_t begin,
                                      std::size_t end, const AxisMapping& mx, AxisScale yScale = AxisScale::linear);

// The part of the segment from (ax, ay) to (bx, by) inside range (x and y),
// as the fractions t0 <= t1 of the way along it; false, when it lies
// outside. Exact in the doubles also for ends far apart beyond them.
bool ClipSegment(double ax, double ay, double bx, double by, const ChartView& range, double& t0, double& t1);

// The polyline through xs/ys (xs ascending) where it crosses shown, through
// the points' own places on plot, where shown's ranges span from the left to
// the right and from the bottom to the top edge's pixel centres, at full
// precision: cut where it leaves the view, one run per unbroken piece, each
// at least two places; of the points in one eighth of a pixel column only the
// first, lowest, highest and last. None for fewer than two points or a plot
// of one pixel's width or height. On logarithmic axes (scales) the runs are
// straight in the logarithms and break at each point of 0 or below there.
std::vector<std::vector<PanelPoint>> ExactRuns(std::span<const double> xs, std::span<const double> ys,
                                               const ChartView& shown, const PixelRect& plot, AxisScales scales = {});
