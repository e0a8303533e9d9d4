/*
 * Computes the ranges a chart would show after a zoom, a pan or another chart's x range, and hands
 * them back as values without changing the chart. Pixels become data values in ValueAtPixel, new
 * ends are interpolated there (between the logarithms on a logarithmic axis), and zooms and pans
 * then pass UsableView, which gives none for a range that cannot be shown. LinkedView takes its x
 * range as given and gets its y range from YRangeInX. ViewHistory is the only part that keeps
 * state: a list of steps that is never empty, and the index of the current one. NearestPoint goes
 * the other way, mapping points to pixels to compare them with the mouse.
 */
#include "chart/views.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "core/number_text.h"

namespace {

// range, the new range of an axis that showed was before the mouse zoomed or
// moved it, if it can be shown: finite, ordered, and wide enough that the
// doubles still tell a few thousand pixels apart; none otherwise. An axis of
// one value keeps its value, whatever the mouse did.
std::optional<AxisRange> Usable(AxisRange range, AxisRange was, AxisScale scale) noexcept {
  if (was.min == was.max) return was;
  if (!std::isfinite(range.min) || !std::isfinite(range.max) || !(range.min < range.max)) return std::nullopt;
  if (IsLog(scale) && !(range.min > 0)) return std::nullopt;
  // Each end is halved before subtracting, because max - min could overflow to infinity for ends
  // near the limits of double.
  const double halfSpan = range.max / 2 - range.min / 2;
  const double magnitude = std::max(std::abs(range.min), std::abs(range.max));
  // The first limit is relative: around 1e6 half the span must be at least 1e-6. The second keeps
  // the half span out of the subnormal numbers, which matters for ranges close to 0.
  if (halfSpan < magnitude * 1e-12 || halfSpan < std::numeric_limits<double>::min()) return std::nullopt;
  return range;
}

// Both axes must be usable or there is no view at all, so a zoom never applies to one axis while
// the other fails. was supplies the ranges of axes that hold a single value.
std::optional<ChartView> UsableView(AxisRange x, AxisRange y, const ChartView& was, AxisScales scales) noexcept {
  const auto ux = Usable(x, was.x, scales.x), uy = Usable(y, was.y, scales.y);
  if (!ux || !uy) return std::nullopt;
  return ChartView{*ux, *uy};
}

// std::clamp needs left <= right and top <= bottom, so ZoomedToRect and ZoomedAround turn away an
// empty plot before they get here.
PixelPoint IntoPlot(PixelPoint p, const PixelRect& plot) noexcept {
  return {std::clamp(p.x, plot.left, plot.right), std::clamp(p.y, plot.top, plot.bottom)};
}

}  // namespace

double ValueAtPixel(AxisRange range, int pixelAtMin, int pixelAtMax, double pixel, AxisScale scale) noexcept {
  if (pixelAtMax == pixelAtMin) return range.min;
  // pixelAtMin may be the larger pixel, as on the y axis, where both differences turn negative.
  // With 0 to 10 from pixel 300 up to 100, pixel 250 gives t = -50 / -200 = 0.25 and the value
  // 2.5.
  const double t = (pixel - pixelAtMin) / (pixelAtMax - pixelAtMin);
  if (!IsLog(scale)) return Lerp(range.min, range.max, t);
  // The ends themselves at their pixels, as their logarithms need not give
  // them back to the bit.
  if (t == 0) return range.min;
  if (t == 1) return range.max;
  return Unscaled(Lerp(Scaled(range.min, scale), Scaled(range.max, scale), t), scale);
}

ZoomAxes AxisLabelsAt(const ChartLayout& layout, PixelPoint p) noexcept {
  const PixelRect& plot = layout.plot;
  if (!layout.labelledAxes || plot.right <= plot.left || plot.bottom <= plot.top) return ZoomAxes::both;
  // Pixels on the plot's edge still belong to the plot. The corner below and to the left matches
  // neither test, so it gives both.
  if (p.y > plot.bottom && p.x >= plot.left && p.x <= plot.right) return ZoomAxes::x;
  if (p.x < plot.left && p.y >= plot.top && p.y <= plot.bottom) return ZoomAxes::y;
  return ZoomAxes::both;
}

ChartView ShownView(const ChartLayout& layout) noexcept { return {layout.x.range, layout.y.range}; }

AxisScales ScalesOf(const ChartLayout& layout) noexcept { return {layout.x.scale, layout.y.scale}; }

PlanePoint ValueAt(const ChartLayout& layout, PixelPoint at) noexcept {
  const PixelRect& plot = layout.plot;
  at = IntoPlot(at, plot);
  return {ValueAtPixel(layout.x.range, plot.left, plot.right, at.x, layout.x.scale),
          ValueAtPixel(layout.y.range, plot.bottom, plot.top, at.y, layout.y.scale)};
}

// On a logarithmic axis the middle is that of the logarithms: for 1 to 100 it is 10, not 50.5.
PlanePoint CentreOf(const ChartView& view, AxisScales scales) noexcept {
  const auto middle = [](AxisRange r, AxisScale scale) {
    return IsLog(scale) ? Unscaled(Lerp(Scaled(r.min, scale), Scaled(r.max, scale), 0.5), scale) : Lerp(r.min, r.max, 0.5);
  };
  return {middle(view.x, scales.x), middle(view.y, scales.y)};
}

std::optional<ChartView> ZoomedToRect(const ChartLayout& layout, PixelPoint a, PixelPoint b, ZoomAxes axes) {
  const PixelRect& plot = layout.plot;
  if (plot.right <= plot.left || plot.bottom <= plot.top) return std::nullopt;
  a = IntoPlot(a, plot);
  b = IntoPlot(b, plot);
  const ChartView was = ShownView(layout);
  const AxisScale sx = layout.x.scale, sy = layout.y.scale;
  // The corners may come in any order, so the smaller pixel gives the lower end. A rectangle
  // without width makes both ends equal, which Usable refuses unless the axis holds one value.
  AxisRange x{ValueAtPixel(was.x, plot.left, plot.right, std::min(a.x, b.x), sx),
              ValueAtPixel(was.x, plot.left, plot.right, std::max(a.x, b.x), sx)};
  // Pixels grow downwards while y grows upwards, so the larger pixel gives the smaller value.
  AxisRange y{ValueAtPixel(was.y, plot.bottom, plot.top, std::max(a.y, b.y), sy),
              ValueAtPixel(was.y, plot.bottom, plot.top, std::min(a.y, b.y), sy)};
  // This must come before UsableView: an axis left out of the zoom takes its old range back, so a
  // drag too thin along that axis does not spoil the zoom.
  if (axes == ZoomAxes::y) x = was.x;
  if (axes == ZoomAxes::x) y = was.y;
  return UsableView(x, y, was, ScalesOf(layout));
}

std::optional<ChartView> ZoomedAbout(const ChartView& from, PlanePoint anchor, double factor, ZoomAxes axes,
                                     AxisScales scales) {
  if (!(factor > 0) || !std::isfinite(factor)) return std::nullopt;
  // In the axis's own unit: on a logarithmic one the anchor keeps its
  // place along the logarithms.
  const auto scaled = [factor](AxisRange r, double u, AxisScale scale) {
    // Interpolating from the anchor to each end keeps the anchor's share of the range. With 0 to
    // 10, anchor 4 and factor 0.5 the ends become 2 and 7, and 4 still lies 40% of the way along.
    if (!IsLog(scale)) return AxisRange{Lerp(u, r.min, factor), Lerp(u, r.max, factor)};
    const double lu = Scaled(u, scale);
    return AxisRange{Unscaled(Lerp(lu, Scaled(r.min, scale), factor), scale),
                     Unscaled(Lerp(lu, Scaled(r.max, scale), factor), scale)};
  };
  return UsableView(axes == ZoomAxes::y ? from.x : scaled(from.x, anchor.x, scales.x),
                    axes == ZoomAxes::x ? from.y : scaled(from.y, anchor.y, scales.y), from, scales);
}

std::optional<ChartView> ZoomedByNotches(const ChartView& base, PlanePoint anchor, double notches, ZoomAxes axes,
                                         AxisScales scales) {
  // Returned as it is, since interpolating with factor 1 need not give the ends back to the bit.
  if (notches == 0) return base;
  // Positive notches shrink the ranges and negative ones widen them: 2 give the factor 0.64, -1
  // gives 1.25. One power for the whole sum avoids the rounding that would build up notch by
  // notch.
  return ZoomedAbout(base, anchor, std::pow(kNotchZoom, notches), axes, scales);
}

std::optional<ChartView> ZoomedAround(const ChartLayout& layout, PixelPoint at, double factor, ZoomAxes axes) {
  const PixelRect& plot = layout.plot;
  if (plot.right <= plot.left || plot.bottom <= plot.top) return std::nullopt;
  return ZoomedAbout(ShownView(layout), ValueAt(layout, at), factor, axes, ScalesOf(layout));
}

std::optional<ChartView> Panned(const ChartView& from, const PixelRect& plot, int dx, int dy, AxisScales scales) {
  if (plot.right <= plot.left || plot.bottom <= plot.top) return std::nullopt;
  // Not moved, an axis keeps its ends: its pixels' values need not give
  // them back to the bit.
  const auto at = [](AxisRange r, int atMin, int atMax, double pixel, AxisScale scale) {
    return ValueAtPixel(r, atMin, atMax, pixel, scale);
  };
  // The new ends are the old values found dx pixels back from the plot's edges. With 0 to 10 on
  // pixels 100 to 300 and dx = 20, pixels 80 and 280 give -1 to 9, so the content moves right.
  const AxisRange x = dx == 0 ? from.x
                              : AxisRange{at(from.x, plot.left, plot.right, double(plot.left) - dx, scales.x),
                                          at(from.x, plot.left, plot.right, double(plot.right) - dx, scales.x)};
  const AxisRange y = dy == 0 ? from.y
                              : AxisRange{at(from.y, plot.bottom, plot.top, double(plot.bottom) - dy, scales.y),
                                          at(from.y, plot.bottom, plot.top, double(plot.top) - dy, scales.y)};
  return UsableView(x, y, from, scales);
}

std::optional<ChartView> PannedBy(const ChartView& from, double fx, double fy, AxisScales scales) {
  // min + 1 (max - min) need not be max: an axis not moved keeps its ends.
  const auto moved = [](AxisRange r, double f, AxisScale scale) {
    if (f == 0) return r;
    // The shift is made in the axis's own unit: 0 to 8 moved by 0.25 becomes 2 to 10, while a
    // logarithmic 1 to 100 moved by 0.5 becomes 10 to 1000.
    const AxisRange u = Scaled(r, scale);
    return Unscaled(AxisRange{Lerp(u.min, u.max, f), Lerp(u.min, u.max, 1 + f)}, scale);
  };
  return UsableView(moved(from.x, fx, scales.x), moved(from.y, fy, scales.y), from, scales);
}

bool SameView(const std::optional<ChartView>& a, const std::optional<ChartView>& b) noexcept {
  if (!a || !b) return a.has_value() == b.has_value();
  return a->x.min == b->x.min && a->x.max == b->x.max && a->y.min == b->y.min && a->y.max == b->y.max;
}

std::optional<AxisRange> YRangeInX(const TChart& chart, const ChartSummary& summary, AxisRange x,
                                   const std::vector<bool>& hidden, AxisScale yScale) {
  std::optional<AxisRange> fitted;
  for (int s = 0; s < chart.SeriesCount(); ++s) {
    if (static_cast<std::size_t>(s) < hidden.size() && hidden[static_cast<std::size_t>(s)]) continue;
    const auto xs = chart.Series(s).XValues.Values(), ys = chart.Series(s).YValues.Values();
    const SeriesSummary& digest = summary.series[static_cast<std::size_t>(s)];
    // The points are taken as the half-open run of indices from begin to end; an empty run leaves
    // the series out of the fit.
    const auto [begin, end] = PointsInXRange(xs, &digest, x.min, x.max);
    if (begin >= end) continue;
    AxisRange r = digest.YRange(ys, begin, end);
    // A lowest y above 0 means every point in the run can be placed, so the range from the summary
    // will do. Otherwise it has to be found again: y values -3, 2 and 5 give 2 to 5.
    if (IsLog(yScale) && !(r.min > 0)) {
      // Points of both kinds: those above 0 read one by one.
      std::optional<AxisRange> placed;
      for (std::size_t i = begin; i < end; ++i) {
        if (ys[i] > 0) placed = placed ? AxisRange{std::min(placed->min, ys[i]), std::max(placed->max, ys[i])} : AxisRange{ys[i], ys[i]};
      }
      if (!placed) continue;
      r = *placed;
    }
    fitted = fitted ? AxisRange{std::min(fitted->min, r.min), std::max(fitted->max, r.max)} : r;
  }
  return fitted;
}

std::optional<ChartView> LinkedView(const TChart& chart, const ChartSummary& summary,
                                    const std::optional<ChartView>& shown, AxisRange x, bool fitY,
                                    const PointRanges* placed, AxisScale yScale) {
  const PointRanges& all = placed != nullptr ? *placed : summary.ranges;
  AxisRange y = shown ? shown->y : all.y;
  if (fitY) {
    // The empty list hides nothing, so the points of every series count here. Where the fit finds
    // no point, y stays as set above.
    if (const auto fitted = YRangeInX(chart, summary, x, {}, yScale)) y = *fitted;
  }
  const ChartView view{x, y};
  if (SameView(view, ChartView{all.x, all.y})) return std::nullopt;
  return view;
}

void ViewHistory::Push(const ViewStep& step) {
  // Leaves before the resize, so pushing the view already shown keeps the steps ahead, and the
  // current step keeps its fittedY.
  if (SameView(step.view, Current().view)) return;
  steps_.resize(at_ + 1);
  // The list was just cut to end at the current step, so a full one loses its oldest step and at_
  // must be set from the new size.
  if (steps_.size() == kMostSteps) steps_.erase(steps_.begin());
  steps_.push_back(step);
  at_ = steps_.size() - 1;
}

// Drops the steps ahead as Push does, but overwrites the current step, even the first. If the
// result equals the step before, the current one goes: with at_ 3, resize(at_--) leaves 3 steps
// and at_ 2.
void ViewHistory::Replace(const ViewStep& step) {
  steps_.resize(at_ + 1);
  steps_[at_] = step;
  // Come back to the step before: one step, not two alike.
  if (at_ > 0 && SameView(steps_[at_ - 1].view, step.view)) steps_.resize(at_--);
}

std::optional<ViewStep> ViewHistory::Back() {
  // The check must come first: at_ is unsigned and would wrap around below 0.
  if (!CanGoBack()) return std::nullopt;
  return steps_[--at_];
}

std::optional<ViewStep> ViewHistory::Forward() {
  if (!CanGoForward()) return std::nullopt;
  return steps_[++at_];
}

// One default step remains rather than an empty list, because Current reads steps_[at_] without a
// check.
void ViewHistory::Clear() {
  steps_.assign(1, ViewStep{});
  at_ = 0;
}

bool Covers(const ChartView& view, const PointRanges& ranges) noexcept {
  return view.x.min <= ranges.x.min && view.x.max >= ranges.x.max && view.y.min <= ranges.y.min &&
         view.y.max >= ranges.y.max;
}

std::optional<PointHit> NearestPoint(const TChart& chart, const ChartLayout& layout, PixelPoint at, int radius,
                                     const ChartSummary* summary, const std::vector<bool>& hidden) {
  const PixelRect& plot = layout.plot;
  if (!layout.labelledAxes || plot.right <= plot.left || plot.bottom <= plot.top) return std::nullopt;
  // A summary that does not match would pair its digests with the wrong points, so the search then
  // does without one.
  if (summary != nullptr && !summary->Matches(chart)) summary = nullptr;
  const ChartView view = ShownView(layout);
  const AxisMapping mx = XMapping(layout), my = YMapping(layout);
  // The x values that can lie within radius, a pixel to spare on each side,
  // and inside the shown range.
  const double from = std::max(view.x.min, ValueAtPixel(view.x, plot.left, plot.right, at.x - radius - 1.0, layout.x.scale));
  const double to = std::min(view.x.max, ValueAtPixel(view.x, plot.left, plot.right, at.x + radius + 1.0, layout.x.scale));
  std::optional<PointHit> best;
  // Squared distances are compared, which needs no root. Starting at the radius itself lets a
  // point exactly on it count: with radius 5, a point 3 and 4 pixels off gives 25 and is taken.
  double bestDistance = double(radius) * radius;
  for (int s = 0; s < chart.SeriesCount(); ++s) {
    const TLineSeries& series = chart.Series(s);
    if (series.Count() < 2 || (static_cast<std::size_t>(s) < hidden.size() && hidden[static_cast<std::size_t>(s)])) {
      continue;
    }
    const auto xs = series.XValues.Values(), ys = series.YValues.Values();
    const SeriesSummary* digest = summary != nullptr ? &summary->series[static_cast<std::size_t>(s)] : nullptr;
    const auto [begin, end] = PointsInXRange(xs, digest, from, to);
    for (std::size_t i = begin; i < end; ++i) {
      // Written as a negation so that a NaN y is skipped too. The x values were already limited to
      // the shown range by from and to.
      if (!(ys[i] >= view.y.min && ys[i] <= view.y.max)) continue;
      const double dx = mx(xs[i]) - at.x, dy = my(ys[i]) - at.y;
      const double distance = dx * dx + dy * dy;
      // Equality lets a later point replace an earlier one at the same distance, within a series
      // as well as between series.
      if (distance <= bestDistance) {
        bestDistance = distance;
        best = PointHit{s, static_cast<int>(i)};
      }
    }
  }
  return best;
}

// hit must name an existing point of chart, as its indices are not checked here.
std::string PointText(const TChart& chart, PointHit hit, char separator) {
  const TLineSeries& series = chart.Series(hit.series);
  char number[kMaxNumberText];
  // Both values are written into the one buffer, so each call copies its text into a string of its
  // own before the next overwrites it.
  const auto text = [&](double value) { return std::string(number, FormatNumber(value, separator, number)); };
  return SeriesLegendText(chart, hit.series) + "\nx = " + text(series.XValues.Value(hit.index)) +
         "\ny = " + text(series.YValues.Value(hit.index));
}
