// What a chart shows beyond its points: the view, whether its y range is the
// points' own, the views to step back and forth through, the hidden curves,
// the wheel's notches in a row, a pan under way, and the link of its x axis
// with another chart's. Driven by calls that each mean one gesture or
// command, over the chart's layout and points. Plain arithmetic; no toolkit.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "chart/layout.h"
#include "chart/series_summary.h"
#include "chart/views.h"
#include "core/series.h"

// A chart as the view rules read it: its points and their summary, which
// Matches it.
struct ChartPoints {
  const TChart& chart;
  const ChartSummary& summary;
};

// True when some series of chart holds a point: only such a chart leads or
// follows a linked one.
bool HasPoints(const TChart& chart) noexcept;

// True when axes of scales place some point of points (see PlacedRanges).
bool PlacesAPoint(const ChartPoints& points, AxisScales scales);

// How a view enters the history: as a new step, redoing the current one (the
// wheel's notches in a row), or not at all (a pan's moves until it ends).
enum class ViewRecord { push, replace, none };

// What one call did, for the repaint and the link.
struct ViewChange {
  bool shown = false;     // the view or the hidden curves may differ: paint again
  bool movedX = false;    // the x range shown is another: a linked chart follows
  bool reset = false;     // everything shown again: a linked chart too
  ViewRecord record = ViewRecord::none;
};

// Wheel deltas come in eighths of a degree, 120 a notch.
inline constexpr int kNotchAngle = 120;

class ChartViewState {
 public:
  // The part of the plane shown; none while every point is.
  const std::optional<ChartView>& View() const noexcept { return view_; }
  // The ranges shown: the view's, or All's.
  ChartView Shown(const ChartPoints& points) const noexcept;
  const ViewHistory& History() const noexcept { return history_; }
  // hidden[s] true hides series s; series beyond its end are shown.
  const std::vector<bool>& Hidden() const noexcept { return hidden_; }
  bool SeriesHidden(int series) const noexcept;
  bool Linked() const noexcept { return linked_; }
  // Each axis's scale, linear at the start and after a change of the points.
  AxisScales Scales() const noexcept { return scales_; }
  // The ranges of every point the axes place: those of all points on linear
  // axes; on a logarithmic one, of the points above 0 on it.
  PointRanges All(const ChartPoints& points) const;
  // Whether scales may be chosen: they place some point, and while linked a
  // logarithmic x axis places one of the linked chart's too, or it has none.
  bool CanUseScales(const ChartPoints& points, AxisScales scales) const;
  // Makes the axes those of scales, where CanUseScales: every point shown
  // again, no views to go back to (they were of the other scale); the wheel's
  // notches and a pan begin anew. False, nothing changed, otherwise. While
  // linked, the other chart takes the same x scale and both reset (the
  // form's part, see LinkedPointsChanged).
  bool SetScales(const ChartPoints& points, AxisScales scales);

  // A left drag down and right: the rectangle of the pixels a and b of
  // layout, on axes.
  ViewChange ZoomToRect(const ChartPoints& points, const ChartLayout& layout, PixelPoint a, PixelPoint b,
                        ZoomAxes axes);
  // All of x again, y as shown (a left drag along the bottom axis' labels);
  // all of y again, x as shown (along the left axis' labels).
  ViewChange ShowAllX(const ChartPoints& points);
  ViewChange ShowAllY(const ChartPoints& points);
  // The wheel turned by angle (kNotchAngle a notch, positive in) at the pixel
  // at of layout; keys: the axes that Ctrl (x) or Shift (y) choose, both
  // without. Over an axis' labels that axis alone. Notches in a row at one
  // place keep the axes and the anchor they began with and zoom from the
  // view before the first, so that as many out as in, in any deltas, come
  // back to it to the bit.
  ViewChange Wheel(const ChartPoints& points, const ChartLayout& layout, PixelPoint at, int angle, ZoomAxes keys);
  // + (notches 1) and - (notches -1): about the middle, both axes, in a row
  // as the wheel's notches.
  ViewChange KeyZoom(const ChartPoints& points, const ChartLayout& layout, int notches);
  // The arrows: the view moved by the parts fx of its width and fy of its height.
  ViewChange KeyPan(const ChartPoints& points, double fx, double fy);
  // A pan drag on layout: begun, moved by dx, dy pixels from where it began,
  // let go (a step), or cancelled (the view it began on).
  void PanBegin(const ChartLayout& layout);
  ViewChange PanMove(const ChartPoints& points, int dx, int dy);
  ViewChange PanEnd(const ChartPoints& points);
  ViewChange PanCancel(const ChartPoints& points);
  // Everything shown again: Home, 0, a double-click, a drag up and left.
  // Linked to a chart with points, the x range of both charts' points.
  ViewChange Reset(const ChartPoints& points);
  ViewChange Back(const ChartPoints& points);
  ViewChange Forward(const ChartPoints& points);
  // The y range fitted to the shown curves' points inside the x range shown,
  // as a new step; nothing where no such point lies there.
  ViewChange FitYToView(const ChartPoints& points);
  // view shown as a new step, its y range the user's.
  ViewChange SetView(const ChartPoints& points, const std::optional<ChartView>& view);
  // Hides or shows the curve of series, one of count.
  ViewChange SetSeriesHidden(int series, bool hidden, int count);

  // The chart's points changed (a command): no view, no history, every
  // curve, linear axes.
  void PointsChanged();
  // Points were added to the chart's series, or its table read again while
  // it is followed: the view, the history and the hidden curves stay, so a
  // zoomed view stays where it is and a chart showing every point shows the
  // new ones too. The wheel's notches in a row start over, as their base
  // was the points before. The link's range of the other chart's points is
  // LinkedPointsChanged's. An axis whose scale places none of points any
  // more turns linear, as the layout then shows it, and the views, made on
  // that scale, are forgotten. Where logarithmic x and y together place no
  // point, the one that still does alone is kept, x before y.
  void PointsAdded(const ChartPoints& points);

  // The link rule of two charts' x axes, one setting for both.
  // Turned on from from's menu: other takes from's x range, and its x
  // scale where it places a point on it; else both x axes turn linear. A
  // chart without points keeps its linear axes.
  friend void LinkXAxes(bool on, ChartViewState& from, const ChartPoints& fromPoints, ChartViewState& other,
                        const ChartPoints& otherPoints);
  // What leader's change does to follower while linked: every other x range
  // of leader's is follower's too, recorded as leader's was, follower's y
  // fitted to its points in it where it showed its whole or a fitted y range
  // and kept where its user chose one; after a reset follower too shows all
  // its points. A chart without points follows nothing. The change made to
  // follower.
  friend ViewChange FollowLinked(const ViewChange& change, ChartViewState& leader, const ChartPoints& leaderPoints,
                                 ChartViewState& follower, const ChartPoints& followerPoints);
  // Tells two charts, after a command changed either's points, the x range
  // of the other's points, which their resets show while linked.
  friend void LinkedPointsChanged(ChartViewState& a, const ChartPoints& aPoints, ChartViewState& b,
                                  const ChartPoints& bPoints);

 private:
  // The x range a reset shows: all points', with the linked chart's too.
  AxisRange WholeX(const ChartPoints& points) const noexcept;
  // None where view shows exactly all points, as without a view.
  std::optional<ChartView> Plain(const ChartPoints& points, const std::optional<ChartView>& view) const;
  // Shows step, records it, and says what changed from before.
  ViewChange Show(const ChartPoints& points, const ViewStep& step, ViewRecord record);
  void Remember(ViewRecord record);
  // Notches of angle about at (the middle where none) on axes, in a row.
  ViewChange Notches(const ChartPoints& points, const ChartLayout& layout, std::optional<PixelPoint> at,
                     ZoomAxes axes, int angle);
  // Takes the x range x of a linked chart, as FollowLinked says.
  void Follow(const ChartPoints& points, AxisRange x, ViewRecord record, bool reset);
  // The views forgotten: none, no history, no notches or pan under way.
  void ForgetViews();

  std::optional<ChartView> view_;
  bool fittedY_ = true;  // the y range shown is the points', not the user's
  ViewHistory history_;
  std::vector<bool> hidden_;
  bool linked_ = false;
  std::optional<AxisRange> linkedX_;  // the linked chart's points' x range, while it has any
  bool linkedLogX_ = true;            // the linked chart places a point on a logarithmic x axis, or has none
  AxisScales scales_;

  // All's ranges for one revision of the points and one choice of scales:
  // on a logarithmic y axis the points of a series of both signs are read
  // one by one, so once, not at every gesture.
  mutable struct {
    const TChart* chart = nullptr;
    std::uint64_t revision = 0;
    std::size_t series = 0;
    AxisScales scales;
    PointRanges ranges;
  } placed_;

  // Notches of the wheel, or of + and -, in a row about one anchor.
  struct NotchRow {
    bool live = false;
    std::optional<PixelPoint> at;  // none: the keys, about the middle
    ZoomAxes keys = ZoomAxes::both;
    bool onAxis = false;  // began over an axis' labels
    ZoomAxes axes = ZoomAxes::both;
    PlanePoint anchor;
    ViewStep before;
    ChartView base;                 // the ranges shown before the first notch
    std::int64_t angle = 0;         // summed exactly: as many out as in make none
    std::optional<ChartView> made;  // the view the last notch made
  } notches_;

  // A pan drag: moved on the plot where it began, though the labels of the
  // views it makes may move the plot's edge.
  struct PanDrag {
    bool live = false;
    ViewStep from;
    ChartView fromShown;
    PixelRect plot;
  } pan_;
};

// The link rule, declared with the class as its friends.
void LinkXAxes(bool on, ChartViewState& from, const ChartPoints& fromPoints, ChartViewState& other,
               const ChartPoints& otherPoints);
ViewChange FollowLinked(const ViewChange& change, ChartViewState& leader, const ChartPoints& leaderPoints,
                        ChartViewState& follower, const ChartPoints& followerPoints);
void LinkedPointsChanged(ChartViewState& a, const ChartPoints& aPoints, ChartViewState& b, const ChartPoints& bPoints);
