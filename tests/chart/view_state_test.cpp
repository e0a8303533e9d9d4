#include "chart/view_state.h"

#include <gtest/gtest.h>

#include <cmath>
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
    return LayoutChart(chart, 410, 293, FakeMetrics(), '.', state.View(), &summary, state.Hidden(), state.Scales());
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
  one_.state.PointsAdded(one_.Points());
  LinkedPointsChanged(one_.state, one_.Points(), two_.state, two_.Points());
  EXPECT_TRUE(SameView(one_.Shown(), zoomed));
  EXPECT_TRUE(one_.state.History().CanGoBack() && one_.state.SeriesHidden(1));

  // Two shows every point of its own, and after a reset both charts'.
  Linked(two_, two_.state.Reset(two_.Points()));
  two_.chart.Series(0).AddXY(2000, 7);
  two_.Summarize();
  two_.state.PointsAdded(two_.Points());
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

// Logarithmic axes.

constexpr AxisScales kLogXY{AxisScale::logarithmic, AxisScale::logarithmic};

// Where value lies along range, as a part of it, in the logarithm.
double LogPart(AxisRange range, double value) {
  return (std::log10(value) - std::log10(range.min)) / (std::log10(range.max) - std::log10(range.min));
}

// x from 1 to 10^4, y from 10^-2 to 10^6, with a point of each axis at 0
// or below, which the logarithmic axes leave out.
void FillDecades(Charted& c) {
  std::vector<std::pair<double, double>> points{{-5, 3}, {0.5, -2}};
  for (int i = 0; i <= 40; ++i) points.push_back({std::pow(10.0, i / 10.0), std::pow(10.0, i / 5.0 - 2)});
  AddSeries(c.chart, points);
  c.Summarize();
}

TEST(ChartViewState, ScalesAreChosenWhereTheyPlaceAPointAndAChangeOfThePointsMakesThemLinear) {
  Charted c;
  AddSeries(c.chart, {{-2, -1}, {0, 5}});
  c.Summarize();
  const AxisScales logY{AxisScale::linear, AxisScale::logarithmic};
  EXPECT_FALSE(c.state.CanUseScales(c.Points(), kLogXY));
  EXPECT_FALSE(c.state.SetScales(c.Points(), kLogXY));
  EXPECT_TRUE(c.state.Scales() == AxisScales{});
  ASSERT_TRUE(c.state.SetScales(c.Points(), logY));
  // Every point shown again, of those the axes place, with no step back.
  EXPECT_EQ(c.Shown().y.min, 5);
  EXPECT_EQ(c.Shown().x.min, 0);
  EXPECT_FALSE(c.state.History().CanGoBack());
  c.state.PointsChanged();
  EXPECT_TRUE(c.state.Scales() == AxisScales{});
}

// Points read again under kept views (a followed table): an axis whose
// scale places none of them any more is linear, and says so, its views
// gone with the scale they were made on; one that still places some keeps
// its scale and its view.
TEST(ChartViewState, PointsAddedThatLeaveALogarithmicAxisNoPointMakeItLinear) {
  constexpr AxisScale lin = AxisScale::linear, log = AxisScale::logarithmic;
  struct Case {
    const char* name;
    AxisScales before;
    std::vector<std::pair<double, double>> points;  // read again
    AxisScales after;
  };
  const Case cases[] = {
      {"y, a point above 0 left", {lin, log}, {{1, -1}, {2, 3}}, {lin, log}},
      {"y, none above 0", {lin, log}, {{1, -1}, {2, 0}}, {lin, lin}},
      {"x, none above 0", {log, lin}, {{-2, 5}, {0, 6}}, {lin, lin}},
      {"both, no point above 0 on both, x kept", kLogXY, {{1, -1}, {-1, 2}}, {log, lin}},
      {"both, none above 0 on x, y kept", kLogXY, {{-3, 1}, {-1, 2}}, {lin, log}},
      {"both, no point at all", kLogXY, {}, {lin, lin}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Charted chart;
    AddSeries(chart.chart, {{1, 1}, {10, 100}, {100, 10}});
    chart.Summarize();
    ASSERT_TRUE(chart.state.SetScales(chart.Points(), c.before));
    const ChartView zoomed{{2, 50}, {2, 50}};
    chart.state.SetView(chart.Points(), zoomed);
    chart.chart.DestroyAllSeries();
    AddSeries(chart.chart, c.points);
    chart.Summarize();
    chart.state.PointsAdded(chart.Points());
    EXPECT_TRUE(chart.state.Scales() == c.after);
    EXPECT_EQ(chart.Layout().x.scale, c.after.x);
    EXPECT_EQ(chart.Layout().y.scale, c.after.y);
    const bool kept = c.after == c.before;
    EXPECT_EQ(chart.state.View().has_value(), kept);
    EXPECT_EQ(chart.state.History().CanGoBack(), kept);
  }
}

TEST(ChartViewState, OnLogarithmicAxesTheWheelZoomsAboutTheValueUnderTheCursorInTheLogarithm) {
  Charted c;
  FillDecades(c);
  ASSERT_TRUE(c.state.SetScales(c.Points(), kLogXY));
  const ChartView all = c.Shown();
  EXPECT_EQ(all.x.min, 1);
  EXPECT_EQ(all.y.min, 0.01);
  const ChartLayout layout = c.Layout();
  const PixelPoint at{c.Centre().x + 60, c.Centre().y - 30};
  const PlanePoint under = ValueAt(layout, at);
  for (const int delta : {120, 120, 240}) ASSERT_TRUE(c.state.Wheel(c.Points(), c.Layout(), at, delta, ZoomAxes::both).shown);
  const ChartView zoomed = c.Shown();
  EXPECT_NEAR(LogPart(zoomed.x, under.x), LogPart(all.x, under.x), 1e-9);
  EXPECT_NEAR(LogPart(zoomed.y, under.y), LogPart(all.y, under.y), 1e-9);
  // Four notches of 0.8 leave 0.8^4 of each range's decades.
  const double decades = std::log10(zoomed.x.max / zoomed.x.min);
  EXPECT_NEAR(decades, 4 * std::pow(kNotchZoom, 4), 1e-9);
  for (const int delta : {-240, -120, -120}) c.state.Wheel(c.Points(), c.Layout(), at, delta, ZoomAxes::both);
  EXPECT_FALSE(c.state.View().has_value());
}

TEST(ChartViewState, OnLogarithmicAxesKeysAndDragsMoveTheViewByPartsOfItsDecades) {
  Charted c;
  FillDecades(c);
  ASSERT_TRUE(c.state.SetScales(c.Points(), kLogXY));
  c.state.KeyPan(c.Points(), 0.1, 0);
  // A tenth of 4 decades to the right; y as it was.
  EXPECT_NEAR(std::log10(c.Shown().x.min), 0.4, 1e-12);
  EXPECT_NEAR(std::log10(c.Shown().x.max), 4.4, 1e-12);
  EXPECT_EQ(c.Shown().y.min, 0.01);
  // A drag by a quarter of the plot's height downwards shows a quarter of
  // the decades higher.
  const ChartLayout layout = c.Layout();
  const int quarter = (layout.plot.bottom - layout.plot.top) / 4;
  c.state.PanBegin(layout);
  c.state.PanMove(c.Points(), 0, quarter);
  c.state.PanEnd(c.Points());
  const double moved = 8.0 * quarter / (layout.plot.bottom - layout.plot.top);
  EXPECT_NEAR(std::log10(c.Shown().y.min), -2 + moved, 1e-12);
  EXPECT_NEAR(std::log10(c.Shown().y.max), 6 + moved, 1e-12);
  // Back steps through the views of the logarithm.
  c.state.Back(c.Points());
  EXPECT_NEAR(std::log10(c.Shown().x.min), 0.4, 1e-12);
  EXPECT_EQ(c.Shown().y.min, 0.01);
}

TEST(ChartViewState, FitYToTheViewOnALogarithmicAxisFitsThePointsAboveZero) {
  Charted c;
  AddSeries(c.chart, {{1, 4}, {2, -7}, {3, 0}, {4, 9}, {5, 1000}});
  c.Summarize();
  const AxisScales logY{AxisScale::linear, AxisScale::logarithmic};
  ASSERT_TRUE(c.state.SetScales(c.Points(), logY));
  c.state.SetView(c.Points(), ChartView{{1, 4}, {1, 100}});
  ASSERT_TRUE(c.state.FitYToView(c.Points()).shown);
  EXPECT_EQ(c.Shown().y.min, 4);
  EXPECT_EQ(c.Shown().y.max, 9);
}

TEST_F(LinkedChartsTest, LinkedChartsShareTheXScaleWhereBothPlaceAPointOnIt) {
  // Chart 2 reaches from x -1000 to 1000, chart 1 from -20 to 100: both
  // have x above 0.
  LinkXAxes(false, two_.state, two_.Points(), one_.state, one_.Points());
  const AxisScales logX{AxisScale::logarithmic, AxisScale::linear};
  ASSERT_TRUE(two_.state.SetScales(two_.Points(), logX));
  LinkXAxes(true, two_.state, two_.Points(), one_.state, one_.Points());
  EXPECT_TRUE(one_.state.Scales() == logX);
  // Linked, a reset shows both charts' placed x from 1 to 1000.
  Linked(two_, two_.state.Reset(two_.Points()));
  EXPECT_EQ(one_.Shown().x.min, 1);
  EXPECT_EQ(one_.Shown().x.max, 1000);
  ExpectInStep();

  // A chart with no x above 0 takes no logarithmic x: linked, neither does
  // the other, and turning the link on makes both linear.
  one_.chart.DestroyAllSeries();
  AddSeries(one_.chart, {{-3, 1}, {-1, 2}});
  one_.Summarize();
  one_.state.PointsChanged();
  LinkedPointsChanged(one_.state, one_.Points(), two_.state, two_.Points());
  EXPECT_FALSE(two_.state.CanUseScales(two_.Points(), logX));
  EXPECT_TRUE(two_.state.CanUseScales(two_.Points(), {AxisScale::linear, AxisScale::logarithmic}));
  LinkXAxes(false, two_.state, two_.Points(), one_.state, one_.Points());
  LinkXAxes(true, two_.state, two_.Points(), one_.state, one_.Points());
  EXPECT_EQ(two_.state.Scales().x, AxisScale::linear);
}

}  // namespace
