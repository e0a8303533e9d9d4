#include "chart/view_state.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "chart/series_summary.h"
#include "core/sample_curves.h"
#include "tests/chart/layout_fixtures.h"

namespace {

// A chart with its summary and its view state, laid out as the widget lays
// it out: at a chart's size in the form, with the fake text measurements.
struct Charted {
  TChart chart;
  ChartSummary summary;
  ChartViewState state;

  void Summarize() { summary = SummarizeChart(chart); }
  ChartPoints Points() const { return {chart, summary}; }
  ChartLayout Layout() const {
    return LayoutChart(chart, 410, 293, FakeMetrics(), '.', state.View(), &summary, state.Hidden());
  }
  ChartView Shown() const { return state.Shown(Points()); }
  PixelPoint Centre() const {
    const PixelRect plot = Layout().plot;
    return {(plot.left + plot.right) / 2, (plot.top + plot.bottom) / 2};
  }
};

bool SameRange(AxisRange a, AxisRange b) { return a.min == b.min && a.max == b.max; }

// Chart 1 of the sample curves, x -20..100; chart 2 of a line from x -1000
// to 1000, further out on both sides; linked from chart 2.
class LinkedChartsTest : public testing::Test {
 protected:
  LinkedChartsTest() {
    CreateSampleCurves(one_.chart);
    one_.Summarize();
    AddSeries(two_.chart, {{-1000, 1}, {0, 3}, {1000, 2}});
    two_.Summarize();
    LinkXAxes(true, two_.state, two_.Points(), one_.state, one_.Points());
  }
  // A change of from's, and what the link rule makes of it.
  void Linked(Charted& from, const ViewChange& change) {
    Charted& other = &from == &one_ ? two_ : one_;
    FollowLinked(change, from.state, from.Points(), other.state, other.Points());
  }
  void ExpectInStep() {
    EXPECT_TRUE(SameRange(one_.Shown().x, two_.Shown().x));
  }

  Charted one_, two_;
};

TEST_F(LinkedChartsTest, EveryResetShowsBothChartsEveryPointAndBackUndoesIt) {
  // Linked, chart 1 shows chart 2's x range, its y fitted to its points.
  EXPECT_TRUE(SameRange(one_.Shown().x, {-1000, 1000}));
  EXPECT_TRUE(SameRange(one_.Shown().y, {0, 500}));
  struct Case {
    const char* name;
    Charted* chart;
    bool keepsY;  // the chart's y range, of the user's zoom, stays
    std::function<ViewChange(Charted&)> reset;
  };
  const Case cases[] = {
      {"a reset of chart 1", &one_, false, [](Charted& c) { return c.state.Reset(c.Points()); }},
      {"a reset of chart 2", &two_, false, [](Charted& c) { return c.state.Reset(c.Points()); }},
      {"all of x in chart 1", &one_, true, [](Charted& c) { return c.state.ShowAllX(c.Points()); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Charted& chart = *c.chart;
    const PixelPoint centre = chart.Centre();
    Linked(chart, chart.state.ZoomToRect(chart.Points(), chart.Layout(), {centre.x - 40, centre.y - 30}, centre,
                                         ZoomAxes::both));
    const ChartView zoomed = chart.Shown();
    ASSERT_LT(zoomed.x.max - zoomed.x.min, 1000);
    ExpectInStep();
    Linked(chart, c.reset(chart));
    ExpectInStep();
    EXPECT_TRUE(SameRange(one_.Shown().x, {-1000, 1000}));
    EXPECT_TRUE(SameRange(two_.Shown().x, {-1000, 1000}));
    EXPECT_FALSE(two_.state.View().has_value());  // its own points reach furthest
    EXPECT_TRUE(SameRange(one_.Shown().y, c.keepsY ? zoomed.y : AxisRange{0, 500}));
    EXPECT_TRUE(SameRange(two_.Shown().y, {1, 3}));
    // Back in the chart that reset: its zoom again, and the other's x with it.
    Linked(chart, chart.state.Back(chart.Points()));
    EXPECT_TRUE(SameView(chart.Shown(), zoomed));
    ExpectInStep();
    Linked(chart, chart.state.Reset(chart.Points()));
  }
}

// Defects seen with a chart whose points lie within the other's x range:
// a zoom out must not stop at its own points, nor a y-only gesture move x.
TEST_F(LinkedChartsTest, AZoomOutNeverNarrowsAndAYOnlyGestureNeverMovesEitherXRange) {
  const ChartView before1 = one_.Shown(), before2 = two_.Shown();
  const PixelRect plot = one_.Layout().plot;
  const PixelPoint centre = one_.Centre();
  struct Case {
    const char* name;
    std::function<std::vector<ViewChange>()> gesture;
  };
  const Case cases[] = {
      {"y alone to a rectangle",
       [&] { return std::vector{one_.state.ZoomToRect(one_.Points(), one_.Layout(), {plot.left + 9, plot.top + 20},
                                                      centre, ZoomAxes::y)}; }},
      {"the wheel with Shift, in and out",
       [&] {
         return std::vector{one_.state.Wheel(one_.Points(), one_.Layout(), centre, 120, ZoomAxes::y),
                            one_.state.Wheel(one_.Points(), one_.Layout(), centre, -120, ZoomAxes::y)};
       }},
      {"the wheel with Shift, out past every point",
       [&] { return std::vector{one_.state.Wheel(one_.Points(), one_.Layout(), centre, -360, ZoomAxes::y)}; }},
      {"the wheel over the left axis' labels",
       [&] {
         return std::vector{one_.state.Wheel(one_.Points(), one_.Layout(), {plot.left - 5, centre.y}, 240,
                                             ZoomAxes::both)};
       }},
      {"the arrows up and down",
       [&] {
         return std::vector{one_.state.KeyPan(one_.Points(), 0, 0.1), one_.state.KeyPan(one_.Points(), 0, -0.1)};
       }},
      {"a pan straight down",
       [&] {
         one_.state.PanBegin(one_.Layout());
         return std::vector{one_.state.PanMove(one_.Points(), 0, 17), one_.state.PanEnd(one_.Points())};
       }},
      {"all of y", [&] { return std::vector{one_.state.ShowAllY(one_.Points())}; }},
      {"- : out", [&] { return std::vector{one_.state.KeyZoom(one_.Points(), one_.Layout(), -1)}; }},
      {"the wheel out twice",
       [&] {
         return std::vector{one_.state.Wheel(one_.Points(), one_.Layout(), centre, -120, ZoomAxes::both),
                            one_.state.Wheel(one_.Points(), one_.Layout(), centre, -120, ZoomAxes::both)};
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const bool couldGoBack2 = two_.state.History().CanGoBack();
    for (const ViewChange& change : c.gesture()) Linked(one_, change);
    EXPECT_TRUE(SameRange(one_.Shown().x, before1.x));
    EXPECT_TRUE(SameView(two_.Shown(), before2));
    EXPECT_EQ(two_.state.History().CanGoBack(), couldGoBack2);  // chart 2 saw no gesture at all
  }
}

// The wheel's notches: as many out as in, in any deltas, give back the view
// and the history to the bit.
TEST(ChartViewState, AsManyNotchesOutAsInInAnyDeltasGiveBackTheVeryView) {
  Charted c;
  CreateSampleCurves(c.chart);
  c.Summarize();
  struct Case {
    const char* name;
    std::vector<int> in, out;
  };
  const Case cases[] = {
      {"notches", {120, 120, 240}, {-240, -120, -120}},
      {"touchpad steps of 40", std::vector<int>(26, 40), std::vector<int>(26, -40)},
      {"mixed", {1, 7, 40, 119, 300}, {-300, -8, -159}},
  };
  for (const std::optional<ChartView> start : {std::optional<ChartView>(), std::optional(ChartView{{0, 40}, {0, 9}})}) {
    for (const Case& t : cases) {
      SCOPED_TRACE(std::string(t.name) + (start ? " from a view" : " from all points"));
      c.state.PointsChanged();
      if (start) c.state.SetView(c.Points(), start);
      const bool couldGoBack = c.state.History().CanGoBack();
      const PixelPoint at{c.Centre().x - 70, c.Centre().y + 25};
      for (const int delta : t.in) ASSERT_TRUE(c.state.Wheel(c.Points(), c.Layout(), at, delta, ZoomAxes::both).shown);
      ASSERT_FALSE(SameView(c.state.View(), start));
      for (const int delta : t.out) c.state.Wheel(c.Points(), c.Layout(), at, delta, ZoomAxes::both);
      EXPECT_TRUE(SameView(c.state.View(), start));
      EXPECT_EQ(c.state.History().CanGoBack(), couldGoBack);
    }
  }
}

// Notches in a row at one place keep the axes they began with, though the
// plot's edge moves under the cursor: here onto the bottom axis' labels.
TEST(ChartViewState, NotchesInARowKeepTheirAxesWhereverThePlotsEdgeMoves) {
  Charted c;
  CreateSampleCurves(c.chart);
  c.Summarize();
  for (const ZoomAxes keys : {ZoomAxes::both, ZoomAxes::y}) {
    c.state.PointsChanged();
    const ChartLayout first = c.Layout();
    const PixelPoint at{first.plot.left - 1, first.plot.bottom + 2};
    ASSERT_EQ(AxisLabelsAt(first, at), ZoomAxes::both);
    c.state.Wheel(c.Points(), first, at, 120, keys);
    ChartLayout moved = c.Layout();
    moved.plot.left = at.x - 3;  // narrower labels: the cursor over the bottom ones
    ASSERT_EQ(AxisLabelsAt(moved, at), ZoomAxes::x);
    c.state.Wheel(c.Points(), moved, at, 120, keys);
    const ChartView shown = c.Shown();
    EXPECT_NEAR(shown.y.max - shown.y.min, 500 * kNotchZoom * kNotchZoom, 1e-9);
    if (keys == ZoomAxes::y) {
      EXPECT_TRUE(SameRange(shown.x, {-20, 100}));
    }
    c.state.Wheel(c.Points(), moved, at, -240, keys);
    EXPECT_FALSE(c.state.View().has_value());
  }
  // Begun over an axis' labels, they keep that axis when the edge moves away.
  c.state.PointsChanged();
  const ChartLayout first = c.Layout();
  const PixelPoint at{first.plot.left + 30, first.plot.bottom + 2};
  c.state.Wheel(c.Points(), first, at, 120, ZoomAxes::both);
  ChartLayout moved = c.Layout();
  moved.plot.bottom = at.y + 1;
  c.state.Wheel(c.Points(), moved, at, 120, ZoomAxes::both);
  EXPECT_TRUE(SameRange(c.Shown().y, {0, 500}));
}

// A command clears the views, the history and the hidden curves; a chart
// without points neither leads nor follows.
TEST_F(LinkedChartsTest, PointsChangedClearAllAndAChartWithoutPointsFollowsNothing) {
  const PixelPoint centre = one_.Centre();
  Linked(one_, one_.state.ZoomToRect(one_.Points(), one_.Layout(), {centre.x - 50, centre.y - 40}, centre,
                                     ZoomAxes::both));
  one_.state.SetSeriesHidden(1, true, one_.chart.SeriesCount());
  ASSERT_TRUE(one_.state.View() && one_.state.History().CanGoBack() && one_.state.SeriesHidden(1));
  one_.state.PointsChanged();
  EXPECT_FALSE(one_.state.View() || one_.state.History().CanGoBack() || one_.state.SeriesHidden(1));
  EXPECT_TRUE(one_.state.Hidden().empty());

  two_.chart.DestroyAllSeries();
  two_.Summarize();
  two_.state.PointsChanged();
  LinkedPointsChanged(one_.state, one_.Points(), two_.state, two_.Points());
  Linked(one_, one_.state.ZoomToRect(one_.Points(), one_.Layout(), {centre.x - 50, centre.y - 40}, centre,
                                     ZoomAxes::both));
  EXPECT_FALSE(two_.state.View().has_value());
  const ChartView zoomed = one_.Shown();
  Linked(two_, two_.state.Reset(two_.Points()));
  EXPECT_TRUE(SameView(one_.Shown(), zoomed));
  // Its reset shows chart 1's own points alone.
  Linked(one_, one_.state.Reset(one_.Points()));
  EXPECT_FALSE(one_.state.View().has_value());
}

// Points added to a followed chart: its zoom and history stay, a chart
// showing every point shows the new ones, and a linked reset reaches them.
TEST_F(LinkedChartsTest, PointsAddedKeepTheViewAndTheLinkSeesThem) {
  const PixelPoint centre = one_.Centre();
  Linked(one_, one_.state.ZoomToRect(one_.Points(), one_.Layout(), {centre.x - 50, centre.y - 40}, centre,
                                     ZoomAxes::both));
  const ChartView zoomed = one_.Shown();
  one_.state.SetSeriesHidden(1, true, one_.chart.SeriesCount());
  one_.chart.Series(0).AddXY(500, 900);
  one_.Summarize();
  one_.state.PointsAdded();
  LinkedPointsChanged(one_.state, one_.Points(), two_.state, two_.Points());
  EXPECT_TRUE(SameView(one_.Shown(), zoomed));
  EXPECT_TRUE(one_.state.History().CanGoBack() && one_.state.SeriesHidden(1));

  // Two shows every point of its own, and after a reset both charts'.
  Linked(two_, two_.state.Reset(two_.Points()));
  two_.chart.Series(0).AddXY(2000, 7);
  two_.Summarize();
  two_.state.PointsAdded();
  LinkedPointsChanged(one_.state, one_.Points(), two_.state, two_.Points());
  EXPECT_EQ(two_.Shown().y.max, 7);
  Linked(one_, one_.state.Reset(one_.Points()));
  EXPECT_TRUE(SameRange(one_.Shown().x, AxisRange{-1000, 2000}));
  EXPECT_TRUE(SameRange(two_.Shown().x, AxisRange{-1000, 2000}));
}

}  // namespace

namespace {

// The y range of the points of chart's series not in hidden with x in x,
// read point by point.
std::optional<AxisRange> YRangeByHand(const TChart& chart, AxisRange x, const std::vector<bool>& hidden) {
  std::optional<AxisRange> y;
  for (int s = 0; s < chart.SeriesCount(); ++s) {
    if (static_cast<std::size_t>(s) < hidden.size() && hidden[static_cast<std::size_t>(s)]) continue;
    const TLineSeries& series = chart.Series(s);
    for (int i = 0; i < series.Count(); ++i) {
      const double px = series.XValues.Value(i), py = series.YValues.Value(i);
      if (px < x.min || px > x.max) continue;
      y = y ? AxisRange{std::min(y->min, py), std::max(y->max, py)} : AxisRange{py, py};
    }
  }
  return y;
}

// Fitting y to the view reads the shown curves inside the x range shown, not
// the hidden one that set the y range, and is a step to go back from.
TEST(ChartViewState, FitYToTheViewFitsTheShownCurvesInsideTheXRangeAsAStep) {
  struct Case {
    const char* name;
    std::optional<ChartView> view;  // shown before
    std::vector<bool> hidden;
  };
  const Case cases[] = {
      {"every point, the tallest curve hidden", std::nullopt, {false, true, false}},
      {"a zoom of x and y, all shown", ChartView{{0, 10}, {-50, 50}}, {}},
      {"a zoom of x, the first two hidden", ChartView{{30, 60}, {0, 500}}, {true, true, false}},
      {"a stretch between points of one curve", ChartView{{24.2, 24.8}, {0, 500}}, {false, true, true}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Charted one;
    CreateSampleCurves(one.chart);
    one.Summarize();
    if (c.view) one.state.SetView(one.Points(), c.view);
    for (std::size_t s = 0; s < c.hidden.size(); ++s) {
      one.state.SetSeriesHidden(static_cast<int>(s), c.hidden[s], one.chart.SeriesCount());
    }
    const ChartView before = one.Shown();
    const auto expected = YRangeByHand(one.chart, before.x, c.hidden);
    const ViewChange change = one.state.FitYToView(one.Points());
    if (!expected) {
      EXPECT_FALSE(change.shown);
      EXPECT_TRUE(SameView(one.Shown(), before));
      continue;
    }
    EXPECT_TRUE(change.shown);
    EXPECT_FALSE(change.movedX);
    EXPECT_TRUE(SameRange(one.Shown().x, before.x));
    EXPECT_TRUE(SameRange(one.Shown().y, *expected));
    EXPECT_FALSE(SameRange(one.Shown().y, before.y));
    one.state.Back(one.Points());
    EXPECT_TRUE(SameView(one.Shown(), before));
  }
}

// Fitted to every curve over all of x, the view is that of every point: no
// view, no new step.
TEST(ChartViewState, FitYToTheViewOfEveryPointIsNoStep) {
  Charted one;
  CreateSampleCurves(one.chart);
  one.Summarize();
  one.state.FitYToView(one.Points());
  EXPECT_FALSE(one.state.View().has_value());
  EXPECT_FALSE(one.state.History().CanGoBack());
}

}  // namespace
