#include "chart/plot_lines.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <optional>
#include <utility>

#include "chart/series_summary.h"

AxisMapping::AxisMapping(AxisRange range, int pixelAtMin, int pixelAtMax, AxisScale scale) noexcept
    : log_(IsLog(scale)), origin_(pixelAtMin) {
  // In the logarithm every range is finite and far from the doubles' ends.
  if (log_) range = {std::log2(range.min), std::log2(range.max)};
  // The span is taken in halves when it is beyond the doubles, and 2^900
  // times when it is so small that pixels / span would overflow; both scale
  // exactly, and the points, which lie within the range, stay finite.
  const double fullSpan = range.max - range.min;
  if (!std::isfinite(fullSpan)) {
    prescale_ = 0.5;
  } else if (fullSpan < 0x1p-900) {
    prescale_ = 0x1p900;
  }
  min_ = range.min * prescale_;
  const double span = range.max * prescale_ - min_;
  if (span > 0 && std::isfinite(span)) {
    scale_ = (pixelAtMax - pixelAtMin) / span;
  } else {
    origin_ = (pixelAtMin + pixelAtMax) / 2.0;
    min_ = 0;
    prescale_ = 0;
  }
}

int PixelOf(double position) noexcept {
  // Positions lie inside the plot for values inside the range; the clamp only
  // keeps a far-off value from overflowing the conversion. Truncating the
  // biased value rounds halves up without a call into the maths library.
  constexpr double limit = 1 << 30;
  if (!(position > -limit)) return position < 0 ? -(1 << 30) : 0;  // NaN to 0
  if (position > limit) return 1 << 30;
  return static_cast<int>(static_cast<long long>(position + 0.5 + limit) - static_cast<long long>(limit));
}

std::pair<std::size_t, std::size_t> PointsInXRange(std::span<const double> xs, const SeriesSummary* summary,
                                                   double from, double to) {
  std::size_t begin = 0, end = 0;
  if (summary != nullptr) {
    begin = summary->PartitionPoint(xs, 0, [&](double x) { return x < from; });
    end = summary->PartitionPoint(xs, begin, [&](double x) { return x <= to; });
  } else {
    begin = static_cast<std::size_t>(std::lower_bound(xs.begin(), xs.end(), from) - xs.begin());
    end = static_cast<std::size_t>(std::upper_bound(xs.begin() + static_cast<std::ptrdiff_t>(begin), xs.end(), to) -
                                   xs.begin());
  }
  return {begin, end};
}

void ColumnRuns(std::span<const double> xs, std::span<const double> ys, const AxisMapping& mx,
                std::vector<ColumnRun>& out) {
  ColumnRuns(xs, ys, 0, std::min(xs.size(), ys.size()), mx, nullptr, out);
}

namespace {

// The first index in [from, end) whose x is not inColumn, or end; inColumn
// holds for xs[from - 1] and for a prefix of the rest. Starts from the guess
// from + hint and gallops out from it, so that where the columns hold about
// as many points as the one before, a column's end costs two tests.
template <class InColumn>
std::size_t ColumnEnd(std::span<const double> xs, std::size_t from, std::size_t end, std::size_t hint,
                      InColumn inColumn) {
  std::size_t lo = from, hi = end;  // inColumn holds below lo and fails from hi on
  std::size_t probe = std::clamp(from + hint, lo, hi);
  if (probe < hi && inColumn(xs[probe])) {
    lo = probe + 1;
    for (std::size_t step = 1; lo + step - 1 < hi; step *= 2) {
      probe = lo + step - 1;
      if (!inColumn(xs[probe])) {
        hi = probe;
        break;
      }
      lo = probe + 1;
    }
  } else if (probe < hi) {
    hi = probe;
    for (std::size_t step = 1; hi - lo >= step; step *= 2) {
      probe = hi - step;
      if (inColumn(xs[probe])) {
        lo = probe + 1;
        break;
      }
      hi = probe;
    }
  }
  while (lo < hi) {
    const std::size_t mid = lo + (hi - lo) / 2;
    if (inColumn(xs[mid])) lo = mid + 1; else hi = mid;
  }
  return lo;
}

}  // namespace

std::pair<std::size_t, std::size_t> PlaceableInX(std::span<const double> xs, const SeriesSummary* summary,
                                                 AxisScale scale) {
  if (!IsLog(scale)) return {0, xs.size()};
  const std::size_t begin =
      summary != nullptr ? summary->PartitionPoint(xs, 0, [](double x) { return !(x > 0); })
                         : static_cast<std::size_t>(std::partition_point(xs.begin(), xs.end(), [](double x) { return !(x > 0); }) - xs.begin());
  return {begin, xs.size()};
}

namespace {

// The points [begin, end) of one column whose y reach below the smallest
// positive double, for a logarithmic y axis: a run for each stretch of them
// above 0, the first broken where broken says or a point before it is left
// out. With a summary, a stretch of points all above 0, or none, is taken
// from the digest; only the blocks that hold both are read point by point.
// Whether a point after the last stretch is left out.
bool PositiveStretches(std::span<const double> ys, std::size_t begin, std::size_t end, int column, bool broken,
                       const SeriesSummary* summary, std::vector<ColumnRun>& out) {
  constexpr std::size_t kBlock = SeriesSummary::kBlock;
  std::optional<ColumnRun> run;  // the stretch under way
  const auto add = [&](double first, double low, double high, double last) {
    if (!run) {
      run = ColumnRun{column, first, low, high, last, broken};
      broken = false;
      return;
    }
    run->low = std::min(run->low, low);
    run->high = std::max(run->high, high);
    run->last = last;
  };
  const auto leaveOut = [&] {
    if (run) out.push_back(*run);
    run.reset();
    broken = true;
  };
  // [from, to) in order: whole where the digest says all of it lies on one
  // side of 0, else in halves, down to a block read point by point; the
  // digest answers each in a few entries, so a column costs about its
  // changes of sign times the halvings.
  const auto stretch = [&](const auto& self, std::size_t from, std::size_t to) -> void {
    if (summary != nullptr && to - from > kBlock) {
      const AxisRange r = summary->YRange(ys, from, to);
      if (r.min > 0) return add(ys[from], r.min, r.max, ys[to - 1]);
      if (!(r.max > 0)) return leaveOut();
      const std::size_t middle = (from + (to - from) / 2) / kBlock * kBlock;
      if (middle > from) {
        self(self, from, middle);
        return self(self, middle, to);
      }
    }
    for (std::size_t i = from; i < to; ++i) {
      if (ys[i] > 0) add(ys[i], ys[i], ys[i], ys[i]); else leaveOut();
    }
  };
  stretch(stretch, begin, end);
  if (run) out.push_back(*run);
  return broken;
}

}  // namespace

void ColumnRuns(std::span<const double> xs, std::span<const double> ys, std::size_t begin, std::size_t end,
                const AxisMapping& mx, const SeriesSummary* summary, std::vector<ColumnRun>& out,
                AxisScale yScale) {
  out.clear();
  // x ascends and the mapping keeps its order, so the points of one pixel
  // column are a run, whose end a search finds; the last column's count of
  // points is the guess for the next one.
  const auto column = [&](double x) { return PixelOf(mx(x)); };
  const bool logY = IsLog(yScale);
  bool broken = false;  // a point left out since the last run
  std::size_t hint = 1;
  while (begin < end) {
    const int c = column(xs[begin]);
    const std::size_t after = ColumnEnd(xs, begin + 1, end, hint - 1, [&](double x) { return column(x) <= c; });
    const auto [low, high] = summary != nullptr ? summary->YRange(ys, begin, after) : YRangeOf(ys.subspan(begin, after - begin));
    if (logY && !(low > 0)) {
      broken = PositiveStretches(ys, begin, after, c, broken, summary, out);
    } else {
      out.push_back({c, ys[begin], low, high, ys[after - 1], broken});
      broken = false;
    }
    hint = after - begin;
    begin = after;
  }
}

void RunsToPixels(std::span<const ColumnRun> runs, const AxisMapping& my, std::vector<PixelPoint>& out,
                  std::vector<std::size_t>* breaks) {
  out.clear();
  if (breaks != nullptr) breaks->clear();
  std::size_t pieceStart = 0;
  // A piece whose points all map to one pixel still draws that pixel.
  const auto closePiece = [&] {
    if (out.size() == pieceStart + 1) out.push_back(out.back());
  };
  const auto emit = [&](PixelPoint p) {
    if (out.size() == pieceStart || !(out.back() == p)) out.push_back(p);
  };
  // Within a run every segment is vertical: whatever their order, they cover
  // the pixels from the lowest to the highest point, and the run's first and
  // last point join it to its neighbours.
  for (const ColumnRun& run : runs) {
    if (run.broken && out.size() > pieceStart) {
      closePiece();
      pieceStart = out.size();
      if (breaks != nullptr) breaks->push_back(pieceStart);
    }
    emit({run.column, PixelOf(my(run.first))});
    emit({run.column, PixelOf(my(run.low))});
    emit({run.column, PixelOf(my(run.high))});
    emit({run.column, PixelOf(my(run.last))});
  }
  closePiece();
}

void ReduceToColumns(std::span<const double> xs, std::span<const double> ys, const AxisMapping& mx,
                     const AxisMapping& my, std::vector<PixelPoint>& out) {
  out.clear();
  if (std::min(xs.size(), ys.size()) < 2) return;
  std::vector<ColumnRun> runs;
  ColumnRuns(xs, ys, mx, runs);
  RunsToPixels(runs, my, out);
}

double Lerp(double a, double b, double t) noexcept {
  const double span = b - a;
  if (std::isfinite(span)) return a + t * span;
  return (a / 2 + t * (b / 2 - a / 2)) * 2;
}

namespace {

// Where the line from (ax, ay) to (bx, by) reaches x = at, ax < at <= bx or
// ax <= at < bx: its y there. In halves only where the span leaves the
// doubles, since halving loses the last bit of a span of subnormal ones.
double YAt(double ax, double ay, double bx, double by, double at) noexcept {
  const double span = bx - ax;
  return Lerp(ay, by, std::isfinite(span) ? (at - ax) / span : (at / 2 - ax / 2) / (bx / 2 - ax / 2));
}

// The line in pixels across and values up, the points inside the view's x
// range reduced to pixel columns: across, every point lies in the plot, since
// the segments to the points beyond the x range are first cut at its ends,
// in values; up, values keep every y finite until the cut at the y range has
// brought them into the plot too. On a logarithmic axis the values are their
// logarithms, in which the lines are straight. broken: the line does not
// join this vertex to the one before, a point of no place lying between.
struct Vertex {
  double px, y;
  bool broken = false;
};

// Stage 1: the line cut across x, at the view's x range.
std::vector<Vertex> CutAcrossX(std::span<const double> xs, std::span<const double> ys, const SeriesSummary* summary,
                               const ChartView& view, const PixelRect& plot, const AxisMapping& mx,
                               AxisScales scales) {
  const std::size_t n = xs.size();
  const auto [i0, i1] = PointsInXRange(xs, summary, view.x.min, view.x.max);
  std::vector<Vertex> line;
  // The x range's ends lie at the plot's edges, or both halfway for a range
  // of one value.
  const bool oneValue = !(view.x.min < view.x.max);
  const double leftEnd = oneValue ? mx(view.x.min) : plot.left, rightEnd = oneValue ? mx(view.x.max) : plot.right;
  const auto sx = [&](double x) { return Scaled(x, scales.x); };
  const auto sy = [&](double y) { return Scaled(y, scales.y); };
  const auto placed = [&](std::size_t i) { return Placeable(xs[i], scales.x) && Placeable(ys[i], scales.y); };
  // a outside or b outside the x range; a segment to a point of no place is
  // no part of the line.
  const auto cutAcross = [&](std::size_t a, std::size_t b) {
    if (!placed(a) || !placed(b)) return;
    const auto yAt = [&](double at) { return YAt(sx(xs[a]), sy(ys[a]), sx(xs[b]), sy(ys[b]), sx(at)); };
    if (xs[a] < view.x.min) line.push_back({leftEnd, yAt(view.x.min)});
    if (xs[b] > view.x.max) line.push_back({rightEnd, yAt(view.x.max)});
  };
  if (i0 > 0 && i0 < n) cutAcross(i0 - 1, i1 > i0 ? i0 : i1);
  if (i1 > i0) {
    std::vector<ColumnRun> runs;
    ColumnRuns(xs, ys, i0, i1, mx, summary, runs, scales.y);
    for (const ColumnRun& run : runs) {
      bool broken = run.broken;
      for (const double y : {run.first, run.low, run.high, run.last}) {
        line.push_back({double(run.column), sy(y), broken});
        broken = false;
      }
    }
    if (i1 < n) cutAcross(i1 - 1, i1);
  }
  return line;
}

// Stage 2: the line cut at the y range, in pixels; a part that leaves it and
// comes back is a new piece, as is one after a break.
void CutAtY(std::span<const Vertex> line, AxisRange yRange, const AxisMapping& my, std::vector<PixelPoint>& points,
            std::vector<std::size_t>& breaks) {
  bool open = false;
  const auto emit = [&](double px, double y) {
    const PixelPoint p{PixelOf(px), PixelOf(my(std::clamp(y, yRange.min, yRange.max)))};
    if (!open) {
      if (!points.empty()) breaks.push_back(points.size());
      points.push_back(p);
      open = true;
    } else if (!(points.back() == p)) {
      points.push_back(p);
    }
  };
  const auto inside = [&](double y) { return y >= yRange.min && y <= yRange.max; };
  for (std::size_t k = 0; k < line.size(); ++k) {
    // A vertex joined to no other draws its pixel alone.
    const bool joinedBefore = k > 0 && !line[k].broken, joinedAfter = k + 1 < line.size() && !line[k + 1].broken;
    if (!joinedBefore && !joinedAfter && inside(line[k].y)) {
      open = false;
      emit(line[k].px, line[k].y);
    }
    if (!joinedBefore) open = false;
    if (k == 0 || !joinedBefore) continue;
    const Vertex a = line[k - 1], b = line[k];
    double enter = 0, leave = 1;
    if (a.y == b.y) {
      if (!inside(a.y)) enter = 2;
    } else {
      const double half = b.y / 2 - a.y / 2;
      const double t0 = (yRange.min / 2 - a.y / 2) / half, t1 = (yRange.max / 2 - a.y / 2) / half;
      enter = std::max(0.0, std::min(t0, t1));
      leave = std::min(1.0, std::max(t0, t1));
    }
    if (enter > leave) {
      open = false;
      continue;
    }
    if (enter > 0) open = false;
    const auto at = [&](double t) { return Vertex{a.px + t * (b.px - a.px), t == 0 ? a.y : t == 1 ? b.y : Lerp(a.y, b.y, t)}; };
    const Vertex from = at(enter), to = at(leave);
    emit(from.px, from.y);
    emit(to.px, to.y);
    if (leave < 1) open = false;
  }
}

// Stage 3: a piece of one pixel still draws that pixel, as a segment from it
// to itself.
void PadOnePixelPieces(std::vector<PixelPoint>& points, std::vector<std::size_t>& breaks) {
  std::vector<PixelPoint> drawn;
  drawn.reserve(points.size() + breaks.size() + 1);
  std::vector<std::size_t> starts;
  for (std::size_t piece = 0; piece <= breaks.size(); ++piece) {
    const std::size_t begin = piece == 0 ? 0 : breaks[piece - 1];
    const std::size_t end = piece < breaks.size() ? breaks[piece] : points.size();
    if (begin == end) continue;
    if (!drawn.empty()) starts.push_back(drawn.size());
    drawn.insert(drawn.end(), points.begin() + static_cast<std::ptrdiff_t>(begin), points.begin() + static_cast<std::ptrdiff_t>(end));
    if (end - begin == 1) drawn.push_back(points[begin]);
  }
  points = std::move(drawn);
  breaks = std::move(starts);
}

}  // namespace

void ClipToView(std::span<const double> xs, std::span<const double> ys, const SeriesSummary* summary,
                const ChartView& view, const PixelRect& plot, std::vector<PixelPoint>& points,
                std::vector<std::size_t>& breaks, AxisScales scales) {
  points.clear();
  breaks.clear();
  const std::size_t n = std::min(xs.size(), ys.size());
  if (n < 2) return;
  // Up, the cut works in the y axis's own unit, in which it is linear.
  const AxisRange yRange = Scaled(view.y, scales.y);
  const AxisMapping mx(view.x, plot.left, plot.right, scales.x), my(yRange, plot.bottom, plot.top);
  if (summary != nullptr && summary->Count() != n) summary = nullptr;
  const std::vector<Vertex> line = CutAcrossX(xs.first(n), ys.first(n), summary, view, plot, mx, scales);
  CutAtY(line, yRange, my, points, breaks);
  PadOnePixelPieces(points, breaks);
}

std::vector<std::size_t> ColumnPoints(std::span<const double> xs, std::span<const double> ys, std::size_t begin,
                                      std::size_t end, const AxisMapping& mx, AxisScale yScale) {
  std::vector<std::size_t> kept;
  for (std::size_t i = begin; i < end;) {
    // A point of no place on the y axis is kept, for the line to break at.
    if (!Placeable(ys[i], yScale)) {
      kept.push_back(i++);
      continue;
    }
    const double column = std::floor(mx(xs[i]) * 8);
    std::size_t low = i, high = i, j = i + 1;
    for (; j < end && Placeable(ys[j], yScale) && std::floor(mx(xs[j]) * 8) == column; ++j) {
      if (ys[j] < ys[low]) low = j;
      if (ys[j] > ys[high]) high = j;
    }
    const std::size_t picks[] = {i, std::min(low, high), std::max(low, high), j - 1};
    for (const std::size_t k : picks) {
      if (kept.empty() || kept.back() != k) kept.push_back(k);
    }
    i = j;
  }
  return kept;
}

bool ClipSegment(double ax, double ay, double bx, double by, const ChartView& range, double& t0, double& t1) {
  // In halves where a difference would leave the doubles; else whole, since
  // halving loses the last bit of a difference of subnormal ones.
  t0 = 0, t1 = 1;
  const double whole[] = {bx - ax, by - ay, ax - range.x.min, range.x.max - ax, ay - range.y.min, range.y.max - ay};
  const bool halve = !std::all_of(std::begin(whole), std::end(whole), [](double d) { return std::isfinite(d); });
  const double h = halve ? 0.5 : 1;
  const double dx = bx * h - ax * h, dy = by * h - ay * h;
  const double p[] = {-dx, dx, -dy, dy};
  const double q[] = {ax * h - range.x.min * h, range.x.max * h - ax * h, ay * h - range.y.min * h,
                      range.y.max * h - ay * h};
  for (int k = 0; k < 4; ++k) {
    if (p[k] == 0) {
      if (q[k] < 0) return false;
      continue;
    }
    const double r = q[k] / p[k];
    if (p[k] < 0) {
      t0 = std::max(t0, r);
    } else {
      t1 = std::min(t1, r);
    }
  }
  return t0 <= t1;
}

std::vector<std::vector<PanelPoint>> ExactRuns(std::span<const double> xs, std::span<const double> ys,
                                               const ChartView& shown, const PixelRect& plot, AxisScales scales) {
  std::vector<std::vector<PanelPoint>> runs;
  const std::size_t n = std::min(xs.size(), ys.size());
  if (n < 2 || plot.right <= plot.left || plot.bottom <= plot.top) return runs;
  // The segments are cut and placed in each axis's own unit, in which they
  // are straight: the values, or their logarithms.
  const auto sx = [&](double x) { return Scaled(x, scales.x); };
  const auto sy = [&](double y) { return Scaled(y, scales.y); };
  const ChartView scaled{Scaled(shown.x, scales.x), Scaled(shown.y, scales.y)};
  const AxisMapping mx(scaled.x, plot.left, plot.right), my(scaled.y, plot.bottom, plot.top);
  const AxisMapping columns(shown.x, plot.left, plot.right, scales.x);
  // The points of the shown x range and one on either side, whose segments
  // cross its edges.
  auto [begin, end] = PointsInXRange(xs.first(n), nullptr, shown.x.min, shown.x.max);
  if (begin > 0) --begin;
  if (end < n) ++end;
  const std::vector<std::size_t> points = ColumnPoints(xs, ys, begin, end, columns, scales.y);
  const auto placed = [&](std::size_t i) { return Placeable(xs[i], scales.x) && Placeable(ys[i], scales.y); };
  // A fraction t along a segment, taken between its ends' pixels where they
  // are finite: between values the doubles may hold no place near it, as in
  // a range of a few subnormal ones.
  const auto along = [](const AxisMapping& m, double a, double b, double t) {
    const double pa = m(a), pb = m(b);
    return std::isfinite(pa) && std::isfinite(pb) ? Lerp(pa, pb, t) : m(Lerp(a, b, t));
  };
  const auto at = [&](std::size_t a, std::size_t b, double t) {
    return PanelPoint(along(mx, sx(xs[a]), sx(xs[b]), t) + 0.5, along(my, sy(ys[a]), sy(ys[b]), t) + 0.5);
  };
  const auto place = [&](double x, double y) { return PanelPoint(mx(sx(x)) + 0.5, my(sy(y)) + 0.5); };
  std::vector<PanelPoint> run;
  const auto close = [&] {
    if (run.size() >= 2) runs.push_back(std::move(run));
    run.clear();
  };
  for (std::size_t k = 0; k + 1 < points.size(); ++k) {
    const std::size_t a = points[k], b = points[k + 1];
    double t0 = 0, t1 = 1;
    if (!placed(a) || !placed(b) || !ClipSegment(sx(xs[a]), sy(ys[a]), sx(xs[b]), sy(ys[b]), scaled, t0, t1)) {
      close();
      continue;
    }
    if (t0 > 0) close();
    if (run.empty()) run.push_back(t0 > 0 ? at(a, b, t0) : place(xs[a], ys[a]));
    run.push_back(t1 < 1 ? at(a, b, t1) : place(xs[b], ys[b]));
    if (t1 < 1) close();
  }
  close();
  return runs;
}
