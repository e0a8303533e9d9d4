// Two charts' view states, linked or not, over small charts made from the
// bytes, driven through any sequence of the gestures, keys, link toggles,
// hidden curves, steps back and forth and commands that the window turns
// into calls on them. After each step: every range shown is finite and
// ordered; a reset shows every point (of both charts while linked); back
// then forward gives the very view again; linked charts show the same x
// range once a gesture has put them in step; a y-only gesture leaves every
// x range as it was; as many wheel steps out as in, in any deltas, give back
// the view before them, and the history as it was; a command clears the
// views, the history and the hidden curves. Now and then a chart's axes
// turn logarithmic or back, where that leaves a point, linked charts
// sharing the x scale; the ranges shown on a logarithmic axis are above 0,
// and a chart without points has linear axes. The layouts are measured with
// a fake text width, so that a run takes microseconds.

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "chart/layout.h"
#include "chart/series_summary.h"
#include "chart/view_state.h"
#include "core/series.h"
#include "fuzz/chart_from_bytes.h"
#include "fuzz/fuzz_check.h"

namespace {

bool SameRange(AxisRange a, AxisRange b) { return a.min == b.min && a.max == b.max; }
bool Holds(AxisRange outer, AxisRange inner) { return outer.min <= inner.min && outer.max >= inner.max; }
bool Ordered(AxisRange r) { return std::isfinite(r.min) && std::isfinite(r.max) && r.min <= r.max; }

struct FuzzChart {
  TChart chart;
  ChartSummary summary;
  ChartViewState state;
  int width = 0, height = 0, charWidth = 6;
  // Set by the harness: whether this chart's notch row surely begins anew at
  // its next notch, and where a pan under way stands.
  bool freshRow = true;
  bool panClean = false;  // nothing but the pan moved the view since it began
  int panDx = 0;          // the x offset of the pan's last move

  ChartPoints Points() const { return {chart, summary}; }
  ChartView Shown() const { return state.Shown(Points()); }
  // Laid out again only when what the layout shows has changed, as the
  // widget does: most steps change nothing of it.
  const ChartLayout& Layout() {
    const bool same = laidOut_ && revision_ == chart.Revision() && SameView(view_, state.View()) &&
                      hidden_ == state.Hidden() && layout_.width == width && layout_.height == height &&
                      scales_ == state.Scales();
    if (!same) {
      const int w = charWidth;
      const TextMetrics metrics{[w](std::string_view text) { return static_cast<int>(text.size()) * w; }, 12};
      layout_ = LayoutChart(chart, width, height, metrics, '.', state.View(), &summary, state.Hidden(),
                            state.Scales());
      scales_ = state.Scales();
      laidOut_ = true;
      revision_ = chart.Revision();
      view_ = state.View();
      hidden_ = state.Hidden();
    }
    return layout_;
  }
  // New points from the bytes: up to three series of up to eight points.
  void Fill(ChartBytes& bytes) {
    chart.DestroyAllSeries();
    const int count = bytes.Byte() % 4;
    for (int s = 0; s < count; ++s) {
      TLineSeries& series = chart.AddSeries(std::make_unique<TLineSeries>());
      const int points = bytes.Byte() % 9;
      for (int i = 0; i < points; ++i) {
        const double x = bytes.Value();
        series.AddXY(x, bytes.Value());
      }
    }
    summary = SummarizeChart(chart);
  }

 private:
  ChartLayout layout_;
  bool laidOut_ = false;
  std::uint64_t revision_ = 0;
  std::optional<ChartView> view_;
  std::vector<bool> hidden_;
  AxisScales scales_;
};

class Session {
 public:
  // Long enough a sequence for any state the gestures reach; longer inputs
  // would only cost time.
  static constexpr int kMostSteps = 200;

  Session(const std::uint8_t* data, std::size_t size) : bytes_(data, size) {
    for (FuzzChart& c : charts_) {
      c.width = 40 + bytes_.Number(400);
      c.height = 40 + bytes_.Number(300);
      c.charWidth = 4 + bytes_.Byte() % 8;
      c.Fill(bytes_);
    }
    if (bytes_.Byte() & 1) Link(charts_[0]);
  }

  void Run() {
    // Each step reads at least its own byte, so the input runs out.
    for (int steps = 0; steps < kMostSteps && !bytes_.Done(); ++steps) {
      Step();
      CheckRanges();
    }
  }

 private:
  std::uint8_t Byte() { return bytes_.Byte(); }
  FuzzChart& Other(const FuzzChart& c) { return &c == &charts_[0] ? charts_[1] : charts_[0]; }
  bool BothHavePoints() const { return HasPoints(charts_[0].chart) && HasPoints(charts_[1].chart); }

  // A pixel near the plot of c: inside, on the labels, or beyond the panel.
  PixelPoint Place(const FuzzChart& c, const ChartLayout& layout) {
    const PixelRect& plot = layout.plot;
    switch (Byte() % 4) {
      case 0: return {plot.left + Byte() % 64, plot.top + Byte() % 64};
      case 1: return {plot.left + Byte() % 64, plot.bottom + Byte() % 12};  // the bottom labels
      case 2: return {plot.left - 1 - Byte() % 12, plot.top + Byte() % 64};  // the left labels
      default: return {Byte() % (c.width + 20) - 10, Byte() % (c.height + 20) - 10};
    }
  }
  static ZoomAxes Keys(std::uint8_t byte) {
    return byte % 3 == 0 ? ZoomAxes::both : byte % 3 == 1 ? ZoomAxes::x : ZoomAxes::y;
  }
  // A wheel's delta: whole notches, or a fine wheel's part of one.
  int Delta() {
    const std::uint8_t b = Byte();
    const int size = (b & 0x40) != 0 ? ((b & 0x3F) + 1) * 120 / 4 : (b & 0x3F) + 1;
    return size * ((b & 0x80) != 0 ? -1 : 1);
  }

  void Link(FuzzChart& from) {
    FuzzChart& other = Other(from);
    LinkXAxes(!from.state.Linked(), from.state, from.Points(), other.state, other.Points());
    if (from.state.Linked()) inStep_ = BothHavePoints();
    if (from.state.Linked() && inStep_) {
      other.freshRow = true;  // it followed
      other.panClean = false;
    }
    if (from.state.Linked() && inStep_) FUZZ_CHECK(SameRange(from.Shown().x, other.Shown().x));
  }

  // Hands c's change to the link rule, as the form does, and checks the
  // charts in step.
  void Announce(FuzzChart& c, const ViewChange& change) {
    FuzzChart& other = Other(c);
    const ChartView otherBefore = other.Shown();
    const ViewChange followed = FollowLinked(change, c.state, c.Points(), other.state, other.Points());
    if (followed.shown) {
      other.freshRow = true;
      other.panClean = false;
    }
    if (!HasPoints(other.chart)) FUZZ_CHECK(!followed.shown && SameView(other.Shown(), otherBefore));
    if (c.state.Linked() && BothHavePoints() && (change.movedX || change.reset)) inStep_ = true;
    if (c.state.Linked() && inStep_) FUZZ_CHECK(SameRange(c.Shown().x, other.Shown().x));
  }

  // A gesture that zooms or moves y alone: neither chart's x range moves.
  void YOnly(FuzzChart& c, const ViewChange& change) {
    const AxisRange x0 = charts_[0].Shown().x, x1 = charts_[1].Shown().x;
    FUZZ_CHECK(!change.movedX);
    Announce(c, change);
    FUZZ_CHECK(SameRange(charts_[0].Shown().x, x0) && SameRange(charts_[1].Shown().x, x1));
  }

  void Step();
  void Gesture(FuzzChart& c, int op);
  void Drag(FuzzChart& c, int op);
  void Reset(FuzzChart& c);
  void BackAndForth(FuzzChart& c);
  void InAndOut(FuzzChart& c);
  void Command(FuzzChart& c);
  void Scales(FuzzChart& c);
  void CheckRanges();

  ChartBytes bytes_;
  FuzzChart charts_[2];
  bool inStep_ = false;  // linked, and a gesture has given both the same x range since the last command
};

void Session::Step() {
  const std::uint8_t op = Byte();
  FuzzChart& c = charts_[op >> 7];
  // The two highest op values of each chart choose its scales.
  if ((op & 0x7F) >= 126) return Scales(c);
  const int kind = (op & 0x7F) % 18;
  if (kind < 9 || kind > 11) c.panClean = false;
  if (kind < 9) {
    Gesture(c, kind);
  } else if (kind < 12) {
    Drag(c, kind);
  } else {
    switch (kind) {
      case 12: Reset(c); break;
      case 13: BackAndForth(c); break;
      case 14: InAndOut(c); break;
      case 15: Command(c); break;
      case 16: Link(c); break;
      default: {
        const ViewChange change = c.state.SetSeriesHidden(Byte() % 4, (Byte() & 1) != 0, c.chart.SeriesCount());
        FUZZ_CHECK(!change.movedX);
        Announce(c, change);
      }
    }
  }
}

// The gestures of one call each.
void Session::Gesture(FuzzChart& c, int op) {
  const ChartLayout& layout = c.Layout();
  const bool fresh = c.freshRow;
  c.freshRow = op != 5 && op != 6;  // every other gesture ends a row of notches
  switch (op) {
    case 0:
    case 1:
    case 2: {
      const PixelPoint a = Place(c, layout), b = Place(c, layout);
      const ZoomAxes axes = op == 0 ? ZoomAxes::both : op == 1 ? ZoomAxes::x : ZoomAxes::y;
      const ViewChange change = c.state.ZoomToRect(c.Points(), layout, a, b, axes);
      return axes == ZoomAxes::y ? YOnly(c, change) : Announce(c, change);
    }
    case 3: return Announce(c, c.state.ShowAllX(c.Points()));
    case 4: return YOnly(c, c.state.ShowAllY(c.Points()));
    case 5: {
      const PixelPoint at = Place(c, layout);
      const ZoomAxes keys = Keys(Byte());
      const ZoomAxes label = AxisLabelsAt(layout, at);
      const ViewChange change = c.state.Wheel(c.Points(), layout, at, Delta(), keys);
      // A row begun here zooms the axis under the cursor, else the keys'.
      return fresh && (label == ZoomAxes::y || (label == ZoomAxes::both && keys == ZoomAxes::y))
                 ? YOnly(c, change)
                 : Announce(c, change);
    }
    case 6: return Announce(c, c.state.KeyZoom(c.Points(), layout, (Byte() & 1) != 0 ? 1 : -1));
    case 7: {
      const double fx = Byte() % 3 * 0.1 - 0.1, fy = Byte() % 3 * 0.1 - 0.1;
      const ViewChange change = c.state.KeyPan(c.Points(), fx, fy);
      return fx == 0 ? YOnly(c, change) : Announce(c, change);
    }
    default: {
      const ViewChange change = c.state.SetView(c.Points(), c.Shown());
      FUZZ_CHECK(!change.movedX);
      return Announce(c, change);
    }
  }
}

// A pan: begun, moved, let go or cancelled; other steps may come between.
// Its beginning ends a row of notches; its moves, release and cancel leave
// alone a row begun during the pan, and without a pan under way they do
// nothing at all.
void Session::Drag(FuzzChart& c, int op) {
  switch (op) {
    case 9: {
      const std::uint8_t how = Byte();
      if (how % 4 == 0) {
        c.state.PanBegin(c.Layout());
        c.freshRow = true;
        c.panClean = true;
        c.panDx = 0;
        return;
      }
      const int dx = (how & 0x10) != 0 ? 0 : Byte() % 200 - 100, dy = Byte() % 200 - 100;
      const ViewChange change = c.state.PanMove(c.Points(), dx, dy);
      const bool yOnly = c.panClean && dx == 0 && c.panDx == 0;
      if (change.shown) c.panDx = dx;
      return yOnly ? YOnly(c, change) : Announce(c, change);
    }
    case 10: {
      const bool yOnly = c.panClean && c.panDx == 0;
      const ViewChange change = c.state.PanEnd(c.Points());
      return yOnly ? YOnly(c, change) : Announce(c, change);
    }
    default: {
      const bool yOnly = c.panClean && c.panDx == 0;
      const ViewChange change = c.state.PanCancel(c.Points());
      return yOnly ? YOnly(c, change) : Announce(c, change);
    }
  }
}

// Home, 0, a double-click, a drag up and left, "Reset view": every point
// shown, of both charts while linked, over the x range of both.
void Session::Reset(FuzzChart& c) {
  c.freshRow = true;
  Announce(c, c.state.Reset(c.Points()));
  FuzzChart& other = Other(c);
  const bool both = c.state.Linked() && BothHavePoints();
  for (FuzzChart* chart : {&c, &other}) {
    if (chart != &c && !both) continue;
    const ChartView shown = chart->Shown();
    const PointRanges all = chart->state.All(chart->Points());
    FUZZ_CHECK(Holds(shown.x, all.x) && SameRange(shown.y, all.y));
  }
  if (!both) {
    FUZZ_CHECK(!c.state.View().has_value());
    return;
  }
  const AxisRange x0 = charts_[0].state.All(charts_[0].Points()).x, x1 = charts_[1].state.All(charts_[1].Points()).x;
  FUZZ_CHECK(SameRange(c.Shown().x, {std::min(x0.min, x1.min), std::max(x0.max, x1.max)}));
}

// Back, then forward: the very view shown before, where it is the
// history's current step (a view the other chart's steps gave this one is
// no step of its own).
void Session::BackAndForth(FuzzChart& c) {
  c.freshRow = true;
  const bool recorded = SameView(c.state.History().Current().view, c.state.View());
  const std::optional<ChartView> before = c.state.View();
  const ViewChange back = c.state.Back(c.Points());
  Announce(c, back);
  if ((Byte() & 3) == 0) return;  // back alone
  const ViewChange forward = c.state.Forward(c.Points());
  Announce(c, forward);
  if (back.shown && recorded) FUZZ_CHECK(forward.shown && SameView(c.state.View(), before));
}

// The wheel turned in by some deltas at one place, then out by as many in
// other deltas: where the notches begin a row and each went in, the view
// before them again, and the history as it was.
void Session::InAndOut(FuzzChart& c) {
  const bool fresh = c.freshRow;
  c.freshRow = false;
  const PixelPoint at = Place(c, c.Layout());
  const ZoomAxes keys = Keys(Byte());
  const std::optional<ChartView> before = c.state.View();
  const bool recorded = SameView(c.state.History().Current().view, before);
  const bool couldGoBack = c.state.History().CanGoBack();
  const AxisRange otherX = Other(c).Shown().x;
  const bool inStep = c.state.Linked() && inStep_;
  int total = 0;
  bool allIn = true;
  for (int n = 1 + Byte() % 6; n > 0; --n) {
    const int delta = 1 + Byte() % 240;
    total += delta;
    const ViewChange change = c.state.Wheel(c.Points(), c.Layout(), at, delta, keys);
    allIn = allIn && change.shown;
    Announce(c, change);
  }
  // Out in steps of another size, at most a dozen, the last one what is left.
  const int step = std::max(1 + Byte() % 240, (total + 11) / 12);
  while (total > 0) {
    const int delta = std::min(step, total);
    total -= delta;
    Announce(c, c.state.Wheel(c.Points(), c.Layout(), at, -delta, keys));
  }
  if (!fresh || !allIn) return;
  FUZZ_CHECK(SameView(c.state.View(), before));
  if (recorded) FUZZ_CHECK(c.state.History().CanGoBack() == couldGoBack);
  if (inStep) FUZZ_CHECK(SameRange(Other(c).Shown().x, otherX));
}

// "create" or "load": new points, and no view, history or hidden curve left
// in the chart, or in both while linked.
void Session::Command(FuzzChart& c) {
  FuzzChart& other = Other(c);
  c.Fill(bytes_);
  c.state.PointsChanged();
  const bool linked = c.state.Linked();
  if (linked) other.state.PointsChanged();
  LinkedPointsChanged(c.state, c.Points(), other.state, other.Points());
  inStep_ = false;
  for (FuzzChart* chart : {&c, &other}) {
    chart->panClean = false;
    // An unlinked chart is not told of the command: a row of notches on it
    // goes on.
    if (chart != &c && !linked) continue;
    chart->freshRow = true;
    const ChartViewState& s = chart->state;
    FUZZ_CHECK(!s.View() && !s.History().CanGoBack() && !s.History().CanGoForward() && s.Hidden().empty());
  }
}

// The axes made logarithmic or linear, as the menu makes them: chosen where
// they place a point, the linked chart taking the x scale; both then show
// every point they place, as after a reset.
void Session::Scales(FuzzChart& c) {
  const std::uint8_t b = Byte();
  const AxisScales scales{(b & 1) != 0 ? AxisScale::logarithmic : AxisScale::linear,
                          (b & 2) != 0 ? AxisScale::logarithmic : AxisScale::linear};
  FuzzChart& other = Other(c);
  const bool can = c.state.CanUseScales(c.Points(), scales), changed = !(c.state.Scales() == scales);
  FUZZ_CHECK(c.state.SetScales(c.Points(), scales) == can);
  if (!can) return;
  if (changed) FUZZ_CHECK(!c.state.View() && !c.state.History().CanGoBack());
  // The other chart is asked with c's new y scale.
  LinkedPointsChanged(c.state, c.Points(), other.state, other.Points());
  if (c.state.Linked() && HasPoints(other.chart)) {
    FUZZ_CHECK(other.state.SetScales(other.Points(), {scales.x, other.state.Scales().y}));
  }
  LinkedPointsChanged(c.state, c.Points(), other.state, other.Points());
  for (FuzzChart* chart : {&c, &other}) chart->panClean = false;
  Reset(c);
}

void Session::CheckRanges() {
  for (const FuzzChart& c : charts_) {
    const ChartView shown = c.Shown();
    FUZZ_CHECK(Ordered(shown.x) && Ordered(shown.y));
    if (IsLog(c.state.Scales().x) && HasPoints(c.chart)) FUZZ_CHECK(shown.x.min > 0);
    if (IsLog(c.state.Scales().y) && HasPoints(c.chart)) FUZZ_CHECK(shown.y.min > 0);
    // A chart without points is drawn linear, and says so.
    if (!HasPoints(c.chart)) FUZZ_CHECK(c.state.Scales() == AxisScales{});
  }
  if (charts_[0].state.Linked() && BothHavePoints()) {
    FUZZ_CHECK(charts_[0].state.Scales().x == charts_[1].state.Scales().x);
  }
  if (charts_[0].state.Linked() && inStep_) FUZZ_CHECK(SameRange(charts_[0].Shown().x, charts_[1].Shown().x));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Session session(data, size);
  session.Run();
  return 0;
}
