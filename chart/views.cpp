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
std::optional<AxisRange> Usable(AxisRange range, AxisRange was) noexcept {
  if (was.min == was.max) return was;
  if (!std::isfinite(range.min) || !std::isfinite(range.max) || !(range.min < range.max)) return std::nullopt;
  const double halfSpan = range.max / 2 - range.min / 2;
  const double magnitude = std::max(std::abs(range.min), std::abs(range.max));
  if (halfSpan < magnitude * 1e-12 || halfSpan < std::numeric_limits<double>::min()) return std::nullopt;
  return range;
}

std::optional<ChartView> UsableView(AxisRange x, AxisRange y, const ChartView& was) noexcept {
  const auto ux = Usable(x, was.x), uy = Usable(y, was.y);
  if (!ux || !uy) return std::nullopt;
  return ChartView{*ux, *uy};
}

PixelPoint IntoPlot(PixelPoint p, const PixelRect& plot) noexcept {
  return {std::clamp(p.x, plot.left, plot.right), std::clamp(p.y, plot.top, plot.bottom)};
}

}  // namespace

double ValueAtPixel(AxisRange range, int pixelAtMin, int pixelAtMax, double pixel) noexcept {
  if (pixelAtMax == pixelAtMin) return range.min;
  return Lerp(range.min, range.max, (pixel - pixelAtMin) / (pixelAtMax - pixelAtMin));
}

ChartView ShownView(const ChartLayout& layout) noexcept { return {layout.x.range, layout.y.range}; }

std::optional<ChartView> ZoomedToRect(const ChartLayout& layout, PixelPoint a, PixelPoint b) {
  const PixelRect& plot = layout.plot;
  if (plot.right <= plot.left || plot.bottom <= plot.top) return std::nullopt;
  a = IntoPlot(a, plot);
  b = IntoPlot(b, plot);
  const ChartView was = ShownView(layout);
  const AxisRange x{ValueAtPixel(was.x, plot.left, plot.right, std::min(a.x, b.x)),
                    ValueAtPixel(was.x, plot.left, plot.right, std::max(a.x, b.x))};
  const AxisRange y{ValueAtPixel(was.y, plot.bottom, plot.top, std::max(a.y, b.y)),
                    ValueAtPixel(was.y, plot.bottom, plot.top, std::min(a.y, b.y))};
  return UsableView(x, y, was);
}

std::optional<ChartView> ZoomedAround(const ChartLayout& layout, PixelPoint at, double factor) {
  const PixelRect& plot = layout.plot;
  if (plot.right <= plot.left || plot.bottom <= plot.top || !(factor > 0)) return std::nullopt;
  at = IntoPlot(at, plot);
  const ChartView was = ShownView(layout);
  const double ux = ValueAtPixel(was.x, plot.left, plot.right, at.x);
  const double uy = ValueAtPixel(was.y, plot.bottom, plot.top, at.y);
  return UsableView({Lerp(ux, was.x.min, factor), Lerp(ux, was.x.max, factor)},
                    {Lerp(uy, was.y.min, factor), Lerp(uy, was.y.max, factor)}, was);
}

std::optional<ChartView> Panned(const ChartView& from, const PixelRect& plot, int dx, int dy) {
  if (plot.right <= plot.left || plot.bottom <= plot.top) return std::nullopt;
  const AxisRange x{ValueAtPixel(from.x, plot.left, plot.right, double(plot.left) - dx),
                    ValueAtPixel(from.x, plot.left, plot.right, double(plot.right) - dx)};
  const AxisRange y{ValueAtPixel(from.y, plot.bottom, plot.top, double(plot.bottom) - dy),
                    ValueAtPixel(from.y, plot.bottom, plot.top, double(plot.top) - dy)};
  return UsableView(x, y, from);
}

bool Covers(const ChartView& view, const PointRanges& ranges) noexcept {
  return view.x.min <= ranges.x.min && view.x.max >= ranges.x.max && view.y.min <= ranges.y.min &&
         view.y.max >= ranges.y.max;
}

std::optional<PointHit> NearestPoint(const TChart& chart, const ChartLayout& layout, PixelPoint at, int radius,
                                     const ChartSummary* summary) {
  const PixelRect& plot = layout.plot;
  if (!layout.labelledAxes || plot.right <= plot.left || plot.bottom <= plot.top) return std::nullopt;
  if (summary != nullptr && !summary->Matches(chart)) summary = nullptr;
  const ChartView view = ShownView(layout);
  const AxisMapping mx(view.x, plot.left, plot.right), my(view.y, plot.bottom, plot.top);
  // The x values that can lie within radius, a pixel to spare on each side,
  // and inside the shown range.
  const double from = std::max(view.x.min, ValueAtPixel(view.x, plot.left, plot.right, at.x - radius - 1.0));
  const double to = std::min(view.x.max, ValueAtPixel(view.x, plot.left, plot.right, at.x + radius + 1.0));
  std::optional<PointHit> best;
  double bestDistance = double(radius) * radius;
  for (int s = 0; s < chart.SeriesCount(); ++s) {
    const TLineSeries& series = chart.Series(s);
    if (series.Count() < 2) continue;
    const auto xs = series.XValues.Values(), ys = series.YValues.Values();
    const SeriesSummary* digest = summary != nullptr ? &summary->series[static_cast<std::size_t>(s)] : nullptr;
    const auto [begin, end] = PointsInXRange(xs, digest, from, to);
    for (std::size_t i = begin; i < end; ++i) {
      if (!(ys[i] >= view.y.min && ys[i] <= view.y.max)) continue;
      const double dx = mx(xs[i]) - at.x, dy = my(ys[i]) - at.y;
      const double distance = dx * dx + dy * dy;
      if (distance <= bestDistance) {
        bestDistance = distance;
        best = PointHit{s, static_cast<int>(i)};
      }
    }
  }
  return best;
}

std::string PointText(const TChart& chart, PointHit hit, char separator) {
  const TLineSeries& series = chart.Series(hit.series);
  char number[kMaxNumberText];
  const auto text = [&](double value) { return std::string(number, FormatNumber(value, separator, number)); };
  return SeriesLegendText(chart, hit.series) + "\nx = " + text(series.XValues.Value(hit.index)) +
         "\ny = " + text(series.YValues.Value(hit.index));
}
