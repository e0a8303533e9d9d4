/*
 * Keeps what one chart shows: its view, whether y is fitted, its scales, its hidden series and the
 * history of steps. Most actions end the running row of wheel notches or key zooms, work out a new
 * view and hand it to Show, which stores it, records it and reports what moved. FollowLinked takes
 * that report and brings a linked chart to the same x range. Points are passed in with each call,
 * so after they or the scales change, LinkedPointsChanged has to run before the linked state can
 * be relied on.
 */
#include "chart/view_state.h"

#include <algorithm>

namespace {

bool SameRange(AxisRange a, AxisRange b) noexcept { return a.min == b.min && a.max == b.max; }

// True when outer holds all of inner.
bool Holds(AxisRange outer, AxisRange inner) noexcept { return outer.min <= inner.min && outer.max >= inner.max; }

}  // namespace

bool HasPoints(const TChart& chart) noexcept {
  for (int s = 0; s < chart.SeriesCount(); ++s) {
    if (chart.Series(s).Count() > 0) return true;
  }
  return false;
}

bool PlacesAPoint(const ChartPoints& points, AxisScales scales) {
  return PlacedXRange(points.chart, &points.summary, scales).has_value();
}

PointRanges ChartViewState::All(const ChartPoints& points) const {
  // On two linear axes every point counts, and the summary already holds that range.
  if (!IsLog(scales_.x) && !IsLog(scales_.y)) return points.summary.ranges;
  // The placed ranges are kept until the chart, its revision, its number of series or the scales
  // differ, as working them out may read whole series.
  if (placed_.chart != &points.chart || placed_.revision != points.summary.revision ||
      placed_.series != points.summary.series.size() || !(placed_.scales == scales_)) {
    placed_.chart = &points.chart;
    placed_.revision = points.summary.revision;
    placed_.series = points.summary.series.size();
    placed_.scales = scales_;
    placed_.ranges = PlacedRanges(points.chart, &points.summary, scales_).value_or(PointRanges{});
  }
  return placed_.ranges;
}

bool ChartViewState::CanUseScales(const ChartPoints& points, AxisScales scales) const {
  if (!IsLog(scales.x) && !IsLog(scales.y)) return true;
  if (!PlacesAPoint(points, scales)) return false;
  // linkedLogX_ is the other chart's answer as of the last LinkedPointsChanged; only a logarithmic
  // x asks for it, since y scales are not shared.
  return !linked_ || !IsLog(scales.x) || linkedLogX_;
}

bool ChartViewState::SetScales(const ChartPoints& points, AxisScales scales) {
  if (!CanUseScales(points, scales)) return false;
  // Choosing the scales already in use keeps the view and the history.
  if (scales == scales_) return true;
  scales_ = scales;
  ForgetViews();
  return true;
}

// Leaves the scales, the hidden series and the link alone. No view goes with a fitted y, a rule
// that Show and Follow keep too.
void ChartViewState::ForgetViews() {
  view_.reset();
  fittedY_ = true;
  history_.Clear();
  notches_ = {};
  pan_ = {};
}

ChartView ChartViewState::Shown(const ChartPoints& points) const noexcept {
  // Without a view the ranges are taken afresh on each call, so the chart grows with points added
  // to it.
  if (view_) return *view_;
  const PointRanges all = All(points);
  return ChartView{all.x, all.y};
}

bool ChartViewState::SeriesHidden(int series) const noexcept {
  return series >= 0 && static_cast<std::size_t>(series) < hidden_.size() && hidden_[static_cast<std::size_t>(series)];
}

AxisRange ChartViewState::WholeX(const ChartPoints& points) const noexcept {
  const AxisRange own = All(points).x;
  // A chart without points has the range 0..0, which must not be merged in. Otherwise an own range
  // of 0..10 and a linked one of 5..20 give 0..20.
  if (!linked_ || !linkedX_ || !HasPoints(points.chart)) return own;
  return {std::min(own.min, linkedX_->min), std::max(own.max, linkedX_->max)};
}

// A view equal to all the chart's own points becomes no view, so that it goes on showing all when
// points are added. It is compared with All, not WholeX: where the linked chart reaches further,
// the view stays.
std::optional<ChartView> ChartViewState::Plain(const ChartPoints& points, const std::optional<ChartView>& view) const {
  const PointRanges all = All(points);
  if (view && SameView(view, ChartView{all.x, all.y})) return std::nullopt;
  return view;
}

// Stores the current view_ and fittedY_, so it must run after both are set; ViewRecord::none
// leaves the history as it is.
void ChartViewState::Remember(ViewRecord record) {
  if (record == ViewRecord::push) history_.Push({view_, fittedY_});
  if (record == ViewRecord::replace) history_.Replace({view_, fittedY_});
}

ViewChange ChartViewState::Show(const ChartPoints& points, const ViewStep& step, ViewRecord record) {
  // Taken before view_ changes, to tell whether x moved. A zoom in y alone reports no move in x,
  // and FollowLinked then leaves the other chart be.
  const AxisRange was = Shown(points).x;
  view_ = Plain(points, step.view);
  fittedY_ = view_ ? step.fittedY : true;
  Remember(record);
  return {true, !SameRange(Shown(points).x, was), false, record};
}

ViewChange ChartViewState::ZoomToRect(const ChartPoints& points, const ChartLayout& layout, PixelPoint a,
                                      PixelPoint b, ZoomAxes axes) {
  notches_.live = false;
  const auto view = ZoomedToRect(layout, a, b, axes);
  if (!view) return {};
  // Only a zoom along x keeps y fitted; a rectangle that sets y makes it the user's own.
  return Show(points, {view, axes == ZoomAxes::x && fittedY_}, ViewRecord::push);
}

ViewChange ChartViewState::ShowAllX(const ChartPoints& points) {
  notches_.live = false;
  return Show(points, {ChartView{WholeX(points), Shown(points).y}, fittedY_}, ViewRecord::push);
}

ViewChange ChartViewState::ShowAllY(const ChartPoints& points) {
  notches_.live = false;
  return Show(points, {ChartView{Shown(points).x, All(points).y}, true}, ViewRecord::push);
}

ViewChange ChartViewState::Wheel(const ChartPoints& points, const ChartLayout& layout, PixelPoint at, int angle,
                                 ZoomAxes keys) {
  if (angle == 0) return {};
  const NotchRow& z = notches_;
  // The row goes on at the same place over the same view, whatever the
  // labels' widths have since done to the plot's edges; over an axis' labels
  // whatever keys are held.
  const bool goesOn = z.live && z.at == at && (z.onAxis || z.keys == keys) && SameView(z.made, view_);
  // Goes on with the row's own axes, which over an axis' labels can differ from the keys now held.
  if (goesOn) return Notches(points, layout, at, z.axes, angle);
  const ZoomAxes axis = AxisLabelsAt(layout, at);
  notches_.live = false;
  ViewChange change = Notches(points, layout, at, axis != ZoomAxes::both ? axis : keys, angle);
  // Set after Notches, which starts the row anew and would overwrite both.
  notches_.keys = keys;
  notches_.onAxis = axis != ZoomAxes::both;
  return change;
}

ViewChange ChartViewState::KeyZoom(const ChartPoints& points, const ChartLayout& layout, int notches) {
  // A row with a place belongs to the wheel and ends here; a row begun by keys goes on, so that
  // two notches in and two out lead back to the start.
  if (notches_.at) notches_.live = false;
  return Notches(points, layout, std::nullopt, ZoomAxes::both, notches * kNotchAngle);
}

// The row's notches are summed in whole eighths of a degree and each zooms
// its base by the sum, so that the sum's return to zero is its base. Out
// beyond the base (sum below zero), an axis that then holds every point
// shows just every point, and the next notch begins anew.
ViewChange ChartViewState::Notches(const ChartPoints& points, const ChartLayout& layout,
                                   std::optional<PixelPoint> at, ZoomAxes axes, int angle) {
  NotchRow& z = notches_;
  // A view changed by anything else since the last notch also starts a new row, as the old base no
  // longer fits what is shown.
  if (!z.live || !SameView(z.made, view_) || z.axes != axes) {
    const ChartView shown = Shown(points);
    z = NotchRow{true, at, ZoomAxes::both, false, axes, at ? ValueAt(layout, *at) : CentreOf(shown, scales_),
                 {view_, fittedY_}, shown, 0, view_};
  }
  // The first notch pushes a step and later ones replace it, so that a row of notches is one step
  // in the history.
  const bool first = z.angle == 0 && SameView(z.made, z.before.view);
  const std::int64_t sum = z.angle + angle;
  const auto view = ZoomedByNotches(z.base, z.anchor, static_cast<double>(sum) / kNotchAngle, axes, scales_);
  if (!view) return {};
  // Counted only once the zoom has worked, so a refused notch leaves the sum as it was.
  z.angle = sum;
  // At zero the step from before the row is put back itself, so three notches in and three out
  // leave no rounding behind.
  ViewStep step = sum == 0 ? z.before : ViewStep{view, axes == ZoomAxes::x && z.before.fittedY};
  // Only a notch outward can snap to all points. From -3 to -2 the sum is still below zero, but
  // the view is growing smaller.
  if (sum < 0 && angle < 0) {
    const AxisRange wholeX = WholeX(points), allY = All(points).y;
    const bool x = axes != ZoomAxes::y && Holds(view->x, wholeX), y = axes != ZoomAxes::x && Holds(view->y, allY);
    if ((axes == ZoomAxes::both && x && y) || (axes == ZoomAxes::x && x) || (axes == ZoomAxes::y && y)) {
      // An axis the row does not zoom keeps its range; a zoomed one gets exactly the whole range.
      step.view = ChartView{axes == ZoomAxes::y ? view->x : wholeX, axes == ZoomAxes::x ? view->y : allY};
      step.fittedY = axes != ZoomAxes::x || z.before.fittedY;
      z.live = false;
    }
  }
  const ViewChange change = Show(points, step, first ? ViewRecord::push : ViewRecord::replace);
  // Read back from view_, as Show may have turned the view into none; comparing with the view
  // passed in would end the row at the next notch.
  z.made = view_;
  return change;
}

ViewChange ChartViewState::KeyPan(const ChartPoints& points, double fx, double fy) {
  notches_.live = false;
  const auto view = PannedBy(Shown(points), fx, fy, scales_);
  if (!view) return {};
  // Panning sideways leaves a fitted y fitted; any move in y ends that.
  return Show(points, {view, fittedY_ && fy == 0}, ViewRecord::push);
}

void ChartViewState::PanBegin(const ChartLayout& layout) {
  notches_.live = false;
  // Keeps the view and the plot as they were at the start, so that later changes to the layout do
  // not disturb the drag.
  pan_ = {true, {view_, fittedY_}, ShownView(layout), layout.plot};
}

ViewChange ChartViewState::PanMove(const ChartPoints& points, int dx, int dy) {
  if (!pan_.live) return {};
  // dx and dy count from the start of the drag, not from the last move: moves of 5 and then 8 pan
  // by 8 in all, and rounding does not add up.
  const auto view = Panned(pan_.fromShown, pan_.plot, dx, dy, scales_);
  if (!view) return {};
  return Show(points, {view, pan_.from.fittedY && dy == 0}, ViewRecord::none);
}

ViewChange ChartViewState::PanEnd(const ChartPoints& points) {
  if (!pan_.live) return {};
  pan_.live = false;
  // The moves showed the view; the release makes it a step.
  if (SameView(pan_.from.view, view_)) return {};
  Remember(ViewRecord::push);
  // x is compared with the start of the drag, not the last move, so that FollowLinked records a
  // step for the linked chart as well.
  return {true, !SameRange(Shown(points).x, pan_.fromShown.x), false, ViewRecord::push};
}

ViewChange ChartViewState::PanCancel(const ChartPoints& points) {
  if (!pan_.live) return {};
  pan_.live = false;
  // The moves recorded nothing, so putting the old view back leaves the history untouched.
  return Show(points, pan_.from, ViewRecord::none);
}

ViewChange ChartViewState::Reset(const ChartPoints& points) {
  notches_.live = false;
  ViewChange change = Show(points, {ChartView{WholeX(points), All(points).y}, true}, ViewRecord::push);
  // Makes FollowLinked act even if x did not move, so that the linked chart drops its own view
  // too.
  change.reset = true;
  return change;
}

ViewChange ChartViewState::Back(const ChartPoints& points) {
  notches_.live = false;
  const auto step = history_.Back();
  // Recorded as none, since the history has already moved to this step; a push would add it a
  // second time.
  return step ? Show(points, *step, ViewRecord::none) : ViewChange{};
}

ViewChange ChartViewState::Forward(const ChartPoints& points) {
  notches_.live = false;
  const auto step = history_.Forward();
  return step ? Show(points, *step, ViewRecord::none) : ViewChange{};
}

ViewChange ChartViewState::FitYToView(const ChartPoints& points) {
  notches_.live = false;
  const AxisRange x = Shown(points).x;
  // Hidden series are passed along so that y fits the curves on show.
  const auto y = YRangeInX(points.chart, points.summary, x, hidden_, scales_.y);
  if (!y) return {};
  return Show(points, {ChartView{x, *y}, true}, ViewRecord::push);
}

ViewChange ChartViewState::SetView(const ChartPoints& points, const std::optional<ChartView>& view) {
  notches_.live = false;
  // With no view given, Show shows all points and sets y as fitted despite the false here.
  return Show(points, {view, false}, ViewRecord::push);
}

ViewChange ChartViewState::SetSeriesHidden(int series, bool hidden, int count) {
  if (series < 0 || series >= count) return {};
  notches_.live = false;
  hidden_.resize(static_cast<std::size_t>(count), false);
  hidden_[static_cast<std::size_t>(series)] = hidden;
  // Reports no move in x, as hiding a series leaves the view as it is.
  return {true, false, false, ViewRecord::none};
}

void ChartViewState::PointsChanged() {
  ForgetViews();
  // Hiding goes by index, and an old index could hide an unrelated series among the new points.
  hidden_.clear();
  scales_ = {};
}

void ChartViewState::PointsAdded(const ChartPoints& points) {
  notches_ = {};
  // While the scales still place a point, the view and the history are kept.
  if (!(IsLog(scales_.x) || IsLog(scales_.y)) || PlacesAPoint(points, scales_)) return;
  const AxisScales logX{AxisScale::logarithmic, AxisScale::linear}, logY{AxisScale::linear, AxisScale::logarithmic};
  // Gives up as little as it can: from two logarithmic axes it tries x alone, then y alone, then
  // both linear. A lone point at x -1, y 3 ends with y logarithmic.
  scales_ = IsLog(scales_.x) && PlacesAPoint(points, logX)   ? logX
            : IsLog(scales_.y) && PlacesAPoint(points, logY) ? logY
                                                              : AxisScales{};
  ForgetViews();
}

void ChartViewState::Follow(const ChartPoints& points, AxisRange x, ViewRecord record, bool reset) {
  notches_.live = false;
  const bool fitY = reset || fittedY_;
  const PointRanges all = All(points);
  // On a reset the chart's own view is withheld, so that only the leader's x counts.
  view_ = LinkedView(points.chart, points.summary, reset ? std::nullopt : view_, x, fitY, &all, scales_.y);
  fittedY_ = !view_ || fitY;
  Remember(record);
}

void LinkXAxes(bool on, ChartViewState& from, const ChartPoints& fromPoints, ChartViewState& other,
               const ChartPoints& otherPoints) {
  from.linked_ = other.linked_ = on;
  // One x scale for both: from's, where the other can take it; else both
  // linear. A chart without points stays linear, as it is drawn, and takes
  // the scale when points it places come (the form's part).
  if (on && !(from.scales_.x == other.scales_.x) && HasPoints(otherPoints.chart)) {
    // Only the x scale is taken over; other keeps its y scale, which also decides whether a point
    // is placed.
    const AxisScales taken{from.scales_.x, other.scales_.y};
    if (PlacesAPoint(otherPoints, taken)) {
      other.scales_ = taken;
      other.ForgetViews();
    } else {
      from.scales_.x = AxisScale::linear;
      from.ForgetViews();
    }
  }
  // Runs after the scales are settled, as the ranges it hands over depend on them, and before
  // Follow. With on false it clears them.
  LinkedPointsChanged(from, fromPoints, other, otherPoints);
  if (on && HasPoints(fromPoints.chart) && HasPoints(otherPoints.chart)) {
    other.Follow(otherPoints, from.Shown(fromPoints).x, ViewRecord::push, false);
  }
}

ViewChange FollowLinked(const ViewChange& change, ChartViewState& leader, const ChartPoints& leaderPoints,
                        ChartViewState& follower, const ChartPoints& followerPoints) {
  // Done before the early returns, so that the linked ranges are renewed even when nothing moved.
  LinkedPointsChanged(leader, leaderPoints, follower, followerPoints);
  if (!leader.linked_ || !(change.movedX || change.reset)) return {};
  if (!HasPoints(leaderPoints.chart) || !HasPoints(followerPoints.chart)) return {};
  const AxisRange was = follower.Shown(followerPoints).x;
  // Passes on the leader's record, so a push, a replacement or a mere move does the same to the
  // follower's history.
  follower.Follow(followerPoints, leader.Shown(leaderPoints).x, change.record, change.reset);
  return {true, !SameRange(follower.Shown(followerPoints).x, was), change.reset, change.record};
}

// Gives each chart what it needs to know of the other: its whole x range, and whether it can take
// a logarithmic x axis. Unlinked, there is no range and no objection.
void LinkedPointsChanged(ChartViewState& a, const ChartPoints& aPoints, ChartViewState& b,
                         const ChartPoints& bPoints) {
  const auto whole = [](const ChartViewState& state, const ChartPoints& points) {
    // Uses All rather than WholeX, which already includes the other chart's range and would hand a
    // chart its own points back.
    return HasPoints(points.chart) ? std::optional<AxisRange>(state.All(points).x) : std::nullopt;
  };
  // A chart without points takes any scale; one with them, a logarithmic x
  // axis where it places a point there.
  const auto logX = [](const ChartViewState& state, const ChartPoints& points) {
    return !HasPoints(points.chart) || PlacesAPoint(points, {AxisScale::logarithmic, state.scales_.y});
  };
  a.linkedX_ = a.linked_ ? whole(b, bPoints) : std::nullopt;
  b.linkedX_ = b.linked_ ? whole(a, aPoints) : std::nullopt;
  a.linkedLogX_ = !a.linked_ || logX(b, bPoints);
  b.linkedLogX_ = !b.linked_ || logX(a, aPoints);
}
