/*
 * Checks the arithmetic behind a chart's views: laying a chart out for a view, clipping its lines,
 * and working out the next view from a rectangle, a zoom, a pan or a linked x range. Where real
 * pixels matter, a test fills a TChart, LayoutChart makes a ChartLayout of it with fake text
 * measurements, and that layout's plot and axis ranges turn pixels into values. Other tests pass
 * bare ranges and a hand-made plot. An empty optional has two meanings: as a view it stands for
 * all points, as the result of a zoom or pan for a refusal. Order of calls matters in ViewHistory,
 * whose answers depend on the steps taken before.
 */
#include "chart/views.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "chart/series_summary.h"
#include "core/sample_curves.h"
#include "tests/chart/layout_fixtures.h"

namespace {

// The view lies inside the sample curves' ranges, so the axes must take its ends exactly instead
// of fitting the points.
TEST(LayoutChart, AViewSetsBothAxesAndTheirLabelsFollowTheStepRule) {
  TChart chart;
  CreateSampleCurves(chart);
  const ChartView view{{10, 40}, {50, 200}};
  const ChartLayout layout = LayoutChart(chart, 410, 293, FakeMetrics(), '.', view);
  EXPECT_EQ(layout.x.range.min, 10);
  EXPECT_EQ(layout.x.range.max, 40);
  EXPECT_EQ(layout.y.range.min, 50);
  EXPECT_EQ(layout.y.range.max, 200);
  // Label sizes from the texts of the view's ends: "10"/"40" and one line.
  const PixelRect& plot = layout.plot;
  // Each step is compared with LabelStep for the same span and pixel length, then with a fixed
  // number, so that a change to the rule itself fails here too.
  EXPECT_EQ(layout.x.step, LabelStep(30, plot.right - plot.left, 12));
  EXPECT_EQ(layout.y.step, LabelStep(150, plot.bottom - plot.top, 12));
  EXPECT_EQ(layout.x.step, 2);
  EXPECT_EQ(layout.y.step, 10);
  // Labels stand at both ends: 10 to 40 by 2 gives 30 / 2 + 1 = 16 of them, and 50 to 200 by 10
  // gives 150 / 10 + 1 = 16.
  ASSERT_EQ(layout.x.labels.size(), 16u);
  EXPECT_EQ(layout.x.labels.front().text, "10");
  EXPECT_EQ(layout.x.labels[1].text, "12");
  EXPECT_EQ(layout.x.labels.back().text, "40");
  EXPECT_EQ(layout.x.labels.front().pixel, plot.left);
  EXPECT_EQ(layout.x.labels.back().pixel, plot.right);
  ASSERT_EQ(layout.y.labels.size(), 16u);
  EXPECT_EQ(layout.y.labels.front().text, "50");
  // Pixel rows grow downwards, so the lowest value belongs to the plot's bottom edge.
  EXPECT_EQ(layout.y.labels.front().pixel, plot.bottom);
  EXPECT_EQ(layout.y.labels.back().text, "200");
  // Every line stays inside the plot; the curves leave it through its top.
  ASSERT_EQ(layout.lines.size(), 3u - 1);  // the sine lies below the view
  for (const SeriesLine& line : layout.lines) {
    for (const PixelPoint& p : line.points) {
      EXPECT_GE(p.x, plot.left);
      EXPECT_LE(p.x, plot.right);
      EXPECT_GE(p.y, plot.top);
      EXPECT_LE(p.y, plot.bottom);
    }
    EXPECT_EQ(line.points.back().y, plot.top);
  }
  EXPECT_EQ(layout.legendRows.size(), 3u);  // the legend lists what the chart holds
}

// The summary may only save work: with it or without it, ranges, plot, points and breaks must be
// equal, and they are compared exactly, without a tolerance.
TEST(LayoutChart, ASummaryChangesNothingInTheLayout) {
  TChart chart;
  for (int s = 0; s < 3; ++s) {
    constexpr std::size_t n = 100'000;
    std::vector<double> xs(n), ys(n);
    for (std::size_t i = 0; i < n; ++i) {
      xs[i] = double(i) * 0.5 - 7;
      // A slow wave with a quick ripple on it. At 100,000 points on a chart 410 pixels wide, over
      // 240 points share a pixel column, and the ripple puts a column's extremes at points inside
      // it, not just at its ends.
      ys[i] = (s + 1) * std::sin(double(i) * 1e-4) + std::sin(double(i) * 0.37) * 0.2;
    }
    chart.AddSeries(std::make_unique<TLineSeries>()).AddXYs(std::move(xs), std::move(ys));
  }
  const ChartSummary summary = SummarizeChart(chart);
  // Three ways to cut: nothing; x alone, as indices 214 to 1214 have y between about -0.2 and 0.6,
  // well inside -1..2.5; and y alone, as x runs from -7 to 49992.5, inside -100..60000, while each
  // wave rises above 0.5.
  for (const std::optional<ChartView> view :
       {std::optional<ChartView>{}, std::optional<ChartView>{ChartView{{100, 600}, {-1, 2.5}}},
        std::optional<ChartView>{ChartView{{-100, 60000}, {-0.5, 0.5}}}}) {
    SCOPED_TRACE(view ? "a view" : "all points");
    const ChartLayout plain = LayoutChart(chart, 410, 293, FakeMetrics(), '.', view);
    const ChartLayout quick = LayoutChart(chart, 410, 293, FakeMetrics(), '.', view, &summary);
    EXPECT_EQ(plain.y.range.min, quick.y.range.min);
    EXPECT_EQ(plain.y.range.max, quick.y.range.max);
    EXPECT_EQ(plain.plot.left, quick.plot.left);
    ASSERT_EQ(plain.lines.size(), quick.lines.size());
    for (std::size_t s = 0; s < plain.lines.size(); ++s) {
      EXPECT_EQ(plain.lines[s].points, quick.lines[s].points);
      EXPECT_EQ(plain.lines[s].breaks, quick.lines[s].breaks);
    }
  }
}

// A series, the view it is clipped to, and the pixels expected. A break is the index in points
// where a new stretch begins: {2} with four points means 0-1 and 2-3 are separate lines, with no
// stroke from 1 to 2.
struct ClipCase {
  const char* name;
  std::vector<double> xs, ys;
  ChartView view;
  std::vector<PixelPoint> points;
  std::vector<std::size_t> breaks;
};

TEST(ClipToView, LinesThatLeaveTheViewAreCutAtThePlotEdge) {
  // Left, top, right, bottom: the view's lowest y falls on row 40 and its highest on row 0.
  const PixelRect plot{0, 0, 100, 40};
  // For "out and back in", the line climbs from (0, 0) to (5, 10) and falls to (10, 0); it crosses
  // the view's top, y = 5, at x 2.5 and 7.5, so at pixels 25 and 75. In "beyond the double range"
  // the ends lie 2e308 apart, which overflows to infinity, so a cut computed from their plain
  // difference would fail. A line that merely touches the corner at (5, 5) still yields a stretch,
  // with both ends on one pixel.
  const ClipCase cases[] = {
      {"inside both ends", {0, 10}, {0, 10}, {{0, 10}, {0, 10}}, {{0, 40}, {100, 0}}, {}},
      {"through, no point inside", {0, 10}, {0, 10}, {{2.5, 7.5}, {2.5, 7.5}}, {{0, 40}, {100, 0}}, {}},
      {"out through the top", {0, 10}, {0, 10}, {{0, 10}, {0, 4}}, {{0, 40}, {40, 0}}, {}},
      {"out and back in", {0, 5, 10}, {0, 10, 0}, {{0, 10}, {0, 5}}, {{0, 40}, {25, 0}, {75, 0}, {100, 40}}, {2}},
      {"in from the left", {-10, 10}, {0, 0}, {{0, 10}, {-1, 1}}, {{0, 20}, {100, 20}}, {}},
      {"beyond the double range", {-1e308, 1e308}, {-1e308, 1e308}, {{-1e307, 1e307}, {-1e307, 1e307}}, {{0, 40}, {100, 0}}, {}},
      {"passes above", {0, 10}, {5, 5}, {{0, 10}, {0, 4}}, {}, {}},
      {"touches a corner", {0, 10}, {10, 0}, {{0, 5}, {0, 5}}, {{100, 0}, {100, 0}}, {}},
  };
  for (const ClipCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<PixelPoint> points;
    std::vector<std::size_t> breaks;
    ClipToView(c.xs, c.ys, nullptr, c.view, plot, points, breaks);
    EXPECT_EQ(points, c.points);
    EXPECT_EQ(breaks, c.breaks);
  }
}

TEST(ClipToView, KeepsFirstLowestHighestAndLastOfEachColumnOfTheView) {
  // Columns of four points each: x 0..0.3 -> pixel 0, 1..1.3 -> pixel 1; the
  // points before and after lie outside the view.
  const std::vector<double> xs{-5, 0, 0.1, 0.2, 0.3, 1, 1.1, 1.2, 1.3, 9};
  const std::vector<double> ys{4, 5, 9, 1, 6, 2, 0, 8, 3, 4};
  std::vector<PixelPoint> points;
  std::vector<std::size_t> breaks;
  // The view is 1.3 wide on pixels 0 to 1, so x 0.3 maps to 0.23 and rounds to column 0, while x 1
  // maps to 0.77 and rounds to column 1.
  ClipToView(xs, ys, nullptr, {{0, 1.3}, {0, 9}}, {0, 0, 1, 9}, points, breaks);
  // A value v lands on row 9 - v. Column 0 holds 5, 9, 1, 6 and gives first 5 at row 4, lowest 1
  // at 8, highest 9 at 0, last 6 at 3: the lowest comes before the highest even though the data
  // has them the other way round.
  EXPECT_EQ(points, (std::vector<PixelPoint>{{0, 4}, {0, 8}, {0, 0}, {0, 3}, {1, 7}, {1, 9}, {1, 1}, {1, 6}}));
  // The two columns are one connected line; thinning the points must not split it.
  EXPECT_TRUE(breaks.empty());
}

TEST(ZoomedToRect, TheRectangleOfPixelsBecomesTheRangesOfTheView) {
  TChart chart;
  AddSeries(chart, {{0, 0}, {100, 50}});
  const ChartLayout layout = LayoutChart(chart, 410, 293, FakeMetrics(), '.');
  const PixelRect& plot = layout.plot;
  const int quarterX = plot.left + (plot.right - plot.left) / 4, halfY = plot.top + (plot.bottom - plot.top) / 2;
  // Any corners in any order; one beyond the plot counts at its edge.
  const auto view = ZoomedToRect(layout, {plot.right + 30, halfY}, {quarterX, plot.bottom + 9});
  ASSERT_TRUE(view.has_value());
  EXPECT_DOUBLE_EQ(view->x.min, ValueAtPixel({0, 100}, plot.left, plot.right, quarterX));
  // The corner 30 pixels past the right edge is held at the edge, and the edge gives back the
  // axis' own end exactly, hence no tolerance here or for y's 0.
  EXPECT_EQ(view->x.max, 100);
  EXPECT_EQ(view->y.min, 0);
  EXPECT_DOUBLE_EQ(view->y.max, ValueAtPixel({0, 50}, plot.bottom, plot.top, halfY));
  // quarterX and halfY are cut to whole pixels, so the values come out near 25, not on it.
  EXPECT_NEAR(view->x.min, 25, 0.5);
  EXPECT_NEAR(view->y.max, 25, 0.5);
  // Laid out again, the view's ranges are the axes'.
  const ChartLayout zoomed = LayoutChart(chart, 410, 293, FakeMetrics(), '.', view);
  EXPECT_EQ(zoomed.x.range.min, view->x.min);
  EXPECT_EQ(zoomed.y.range.max, view->y.max);
}

TEST(ZoomedToRect, TooThinAViewIsRefusedAndAnAxisOfOneValueStays) {
  TChart chart;
  AddSeries(chart, {{0, 3}, {100, 3}});  // all y the same
  const ChartLayout layout = LayoutChart(chart, 410, 293, FakeMetrics(), '.');
  const PixelRect& plot = layout.plot;
  const auto view = ZoomedToRect(layout, {plot.left, plot.top}, {plot.left + 100, plot.bottom});
  ASSERT_TRUE(view.has_value());
  // The y range is 3..3 and has no width to begin with. It must be passed on unchanged, not
  // refused as too thin, or such a chart could not be zoomed along x.
  EXPECT_EQ(view->y.min, 3);
  EXPECT_EQ(view->y.max, 3);
  // A rectangle of one pixel column over an x range of 0.25 at 1e15, where
  // the doubles lie 0.125 apart.
  ChartLayout narrow = layout;
  narrow.x.range = {1e15, 1e15 + 0.25};
  // Both corners lie in the same column, and the next double after 1e15 is half the whole range
  // away, so the view would have no two different ends for x.
  EXPECT_FALSE(ZoomedToRect(narrow, {plot.left, plot.top}, {plot.left, plot.bottom}).has_value());
}

TEST(ZoomedAround, TheValueUnderTheCursorStaysWhereItIs) {
  TChart chart;
  AddSeries(chart, {{-20, 0}, {100, 500}});
  const ChartLayout layout = LayoutChart(chart, 410, 293, FakeMetrics(), '.');
  const PixelRect& plot = layout.plot;
  const PixelPoint at{plot.left + 50, plot.bottom - 30};
  const double ux = ValueAtPixel(layout.x.range, plot.left, plot.right, at.x);
  const double uy = ValueAtPixel(layout.y.range, plot.bottom, plot.top, at.y);
  // A factor below 1 zooms in: 0.5 halves the x range from 120 to 60 and the y range from 500 to
  // 250.
  const auto view = ZoomedAround(layout, at, 0.5);
  ASSERT_TRUE(view.has_value());
  EXPECT_DOUBLE_EQ(view->x.max - view->x.min, 60);
  EXPECT_DOUBLE_EQ(view->y.max - view->y.min, 250);
  ChartLayout zoomed = LayoutChart(chart, 410, 293, FakeMetrics(), '.', view);
  zoomed.plot = plot;  // the same pixels, whatever the new labels' widths
  EXPECT_NEAR(ValueAtPixel(view->x, plot.left, plot.right, at.x), ux, 1e-9);
  EXPECT_NEAR(ValueAtPixel(view->y, plot.bottom, plot.top, at.y), uy, 1e-9);
  // A factor of 2 about a place inside the plot moves all four ends outwards, so the view holds
  // the chart's full ranges; the halved view above does not.
  const auto out = ZoomedAround(layout, at, 2);
  ASSERT_TRUE(out.has_value());
  EXPECT_TRUE(Covers(*out, RangesOf(chart)));
  EXPECT_FALSE(Covers(*view, RangesOf(chart)));
}

TEST(Panned, TheViewFollowsTheMouse) {
  // The plot is 100 pixels wide and 50 high, like the ranges of the view, so one pixel is one unit
  // on both axes.
  const PixelRect plot{10, 0, 110, 50};
  const ChartView from{{0, 100}, {0, 50}};
  const auto right = Panned(from, plot, 10, 0);  // content moves right: the view left
  ASSERT_TRUE(right.has_value());
  EXPECT_DOUBLE_EQ(right->x.min, -10);
  EXPECT_DOUBLE_EQ(right->x.max, 90);
  EXPECT_EQ(right->y.min, 0);
  const auto down = Panned(from, plot, 0, 5);  // content moves down: the view up
  ASSERT_TRUE(down.has_value());
  EXPECT_DOUBLE_EQ(down->y.min, 5);
  EXPECT_DOUBLE_EQ(down->y.max, 55);
  // Minus 100 pixels is the full width of the plot, so the view moves right by its own 0.7e308 and
  // its upper end would be 2.4e308, above the largest double of about 1.8e308. The pan is refused
  // rather than giving an infinite end.
  EXPECT_FALSE(Panned({{1e308, 1.7e308}, {0, 1}}, plot, -100, 0).has_value());  // beyond the double range
}

bool Same(const std::optional<ChartView>& view, ChartView expected) { return SameView(view, expected); }

TEST(ZoomedToRect, OneAxisAloneLeavesTheOtherAsItWas) {
  TChart chart;
  AddSeries(chart, {{0, 0}, {100, 50}});
  const ChartLayout layout = LayoutChart(chart, 410, 293, FakeMetrics(), '.');
  const PixelRect& plot = layout.plot;
  const PixelPoint a{plot.left + 40, plot.top + 20}, b{plot.left + 120, plot.bottom - 30};
  // The zoom on both axes is the reference: an axis zoomed alone must get the same range as here,
  // while the other keeps the layout's, 0..50 or 0..100.
  const auto both = ZoomedToRect(layout, a, b);
  ASSERT_TRUE(both.has_value());
  EXPECT_TRUE(Same(ZoomedToRect(layout, a, b, ZoomAxes::x), ChartView{both->x, {0, 50}}));
  EXPECT_TRUE(Same(ZoomedToRect(layout, a, b, ZoomAxes::y), ChartView{{0, 100}, both->y}));
}

TEST(ZoomedAbout, TheAnchorKeepsItsPlaceOnTheAxesItZooms) {
  const ChartView from{{-20, 100}, {0, 500}};
  const PlanePoint anchor{10, 400};
  struct Case {
    const char* name;
    ZoomAxes axes;
    ChartView expected;
  };
  // Each end's distance from the anchor is multiplied by the factor: x goes to 10 - 30 / 2 = -5
  // and 10 + 90 / 2 = 55, y to 400 - 400 / 2 = 200 and 400 + 100 / 2 = 450.
  const Case cases[] = {
      {"both", ZoomAxes::both, {{-5, 55}, {200, 450}}},
      {"x alone", ZoomAxes::x, {{-5, 55}, {0, 500}}},
      {"y alone", ZoomAxes::y, {{-20, 100}, {200, 450}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_TRUE(Same(ZoomedAbout(from, anchor, 0.5, c.axes), c.expected));
  }
  // A factor of 0 would shrink both ranges to the anchor itself, so there is no view to give.
  EXPECT_FALSE(ZoomedAbout(from, anchor, 0).has_value());
  EXPECT_FALSE(ZoomedAbout({{-1e308, 1e308}, {0, 1}}, {0, 0}, 4).has_value());  // beyond the double range
}

// Notches in and as many out, in any order, come back to the view they
// began on to the bit, wherever the anchor lies; a few notches in are the
// product of their zooms.
TEST(ZoomedByNotches, AsManyOutAsInComeBackToTheBit) {
  const ChartView base{{-20, 100}, {0, 500}};
  // The anchors are the lower corner, a place inside with values that are not exact in binary, and
  // the upper corner.
  for (const PlanePoint anchor : {PlanePoint{-20, 0}, PlanePoint{13.7, 333.3}, PlanePoint{100, 500}}) {
    double notches = 0;
    // The running sums are 1, 2, 2.5, 0.5, 3.5 and 0. Whole and half notches add without rounding,
    // so the sum ends on exactly 0, as asserted below. Each view is worked out from the base and
    // the sum; zooming the previous view again each time would pile up rounding errors.
    for (const double notch : {1.0, 1.0, 0.5, -2.0, 3.0, -3.5}) {
      notches += notch;
      ASSERT_TRUE(ZoomedByNotches(base, anchor, notches).has_value());
    }
    ASSERT_EQ(notches, 0);
    EXPECT_TRUE(Same(ZoomedByNotches(base, anchor, notches), base));
    const auto three = ZoomedByNotches(base, anchor, 3);
    EXPECT_NEAR(three->x.max - three->x.min, 120 * kNotchZoom * kNotchZoom * kNotchZoom, 1e-12);
    EXPECT_NEAR(three->y.max - three->y.min, 500 * kNotchZoom * kNotchZoom * kNotchZoom, 1e-12);
  }
}

TEST(PannedBy, MovesByAPartOfTheView) {
  const ChartView from{{0, 100}, {-10, 10}};
  struct Case {
    const char* name;
    double fx, fy;
    ChartView expected;
  };
  // The part is taken of each axis' own width: 0.1 of 100 moves x by 10, 0.1 of 20 moves y by 2. A
  // positive fx moves the view right, the opposite of a positive dx in Panned, which drags the
  // content right.
  const Case cases[] = {
      {"right", 0.1, 0, {{10, 110}, {-10, 10}}},
      {"left", -0.1, 0, {{-10, 90}, {-10, 10}}},
      {"up", 0, 0.1, {{0, 100}, {-8, 12}}},
      {"down", 0, -0.1, {{0, 100}, {-12, 8}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto moved = PannedBy(from, c.fx, c.fy);
    ASSERT_TRUE(moved.has_value());
    EXPECT_NEAR(moved->x.min, c.expected.x.min, 1e-12);
    EXPECT_NEAR(moved->x.max, c.expected.x.max, 1e-12);
    EXPECT_NEAR(moved->y.min, c.expected.y.min, 1e-12);
    EXPECT_NEAR(moved->y.max, c.expected.y.max, 1e-12);
  }
  // Half of the width 0.7e308 would put the upper end at 2.05e308, past the largest double.
  EXPECT_FALSE(PannedBy({{1e308, 1.7e308}, {0, 1}}, 0.5, 0).has_value());
}

// An axis that a pan does not move keeps its ends to the bit, also where
// min + 1 (max - min) would not give max back; the axis moved still moves.
TEST(Panned, AnAxisNotMovedKeepsItsRangeToTheBit) {
  const AxisRange odd{-3.3, 1e-17};  // -3.3 + (1e-17 + 3.3) is 0
  // Guards the test itself: if Lerp gave back max for this range, the checks below would pass
  // without showing anything.
  ASSERT_NE(Lerp(odd.min, odd.max, 1), odd.max);
  const PixelRect plot{10, 0, 110, 50};
  struct Case {
    const char* name;
    std::optional<ChartView> moved;
    bool xKept;
  };
  // The odd range sits on x in the first view and on y in the second, and each case moves the
  // other axis.
  const ChartView x{odd, {0, 50}}, y{{0, 100}, odd};
  const Case cases[] = {
      {"a drag up and down", Panned(x, plot, 0, 7), true},
      {"a drag sideways", Panned(y, plot, 7, 0), false},
      {"the arrows up and down", PannedBy(x, 0, 0.1), true},
      {"the arrows sideways", PannedBy(y, -0.1, 0), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(c.moved.has_value());
    const AxisRange kept = c.xKept ? c.moved->x : c.moved->y, moved = c.xKept ? c.moved->y : c.moved->x;
    EXPECT_EQ(kept.min, odd.min);
    EXPECT_EQ(kept.max, odd.max);
    // Both other axes begin at 0, so a pan that did nothing at all would fail here.
    EXPECT_NE(moved.min, c.xKept ? x.y.min : y.x.min);
  }
}

// Each axis' label strip: the bottom one below the plot and within its
// width, the left one beside it and within its height; both elsewhere.
TEST(AxisLabelsAt, TheStripOfTheBottomOrTheLeftAxis) {
  TChart chart;
  AddSeries(chart, {{0, 0}, {100, 50}});
  const ChartLayout layout = LayoutChart(chart, 410, 293, FakeMetrics(), '.');
  const PixelRect& p = layout.plot;
  struct Case {
    const char* name;
    PixelPoint at;
    ZoomAxes axes;
  };
  // The plot's edges count towards the strips: column left is still above the bottom labels and
  // row bottom still beside the left ones. One pixel below and left of the corner belongs to
  // neither strip.
  const Case cases[] = {
      {"the plot", {p.left + 5, p.top + 5}, ZoomAxes::both},
      {"below the plot", {p.left, p.bottom + 1}, ZoomAxes::x},
      {"left of the plot", {p.left - 1, p.bottom}, ZoomAxes::y},
      {"below and left of it", {p.left - 1, p.bottom + 1}, ZoomAxes::both},
      {"right of it", {p.right + 1, p.top + 5}, ZoomAxes::both},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(AxisLabelsAt(layout, c.at), c.axes);
  }
  TChart bare;  // no series: four bare axes, no labels
  // The same pixel gave the x axis above, but without labels there is no strip to hit.
  EXPECT_EQ(AxisLabelsAt(LayoutChart(bare, 410, 293, FakeMetrics(), '.'), {p.left, p.bottom + 1}), ZoomAxes::both);
}

// The other chart's x range; y fitted to the points in it, or kept.
TEST(LinkedView, TakesTheXRangeAndFitsOrKeepsY) {
  TChart chart;
  AddSeries(chart, {{0, 0}, {10, 100}, {20, 40}, {30, 60}});
  AddSeries(chart, {{15, -5}, {25, 7}});
  const ChartSummary summary = SummarizeChart(chart);
  const std::optional<ChartView> none;
  const std::optional<ChartView> chosenY = ChartView{{0, 30}, {10, 20}};
  struct Case {
    const char* name;
    std::optional<ChartView> shown;
    AxisRange x;
    bool fitY;
    std::optional<ChartView> expected;
  };
  // Points count, not the lines between them. In 12..26 lie (20, 40), (15, -5) and (25, 7), giving
  // y -5..40, although the first line is still at 88 where x is 12. In 5..12 lies just (10, 100),
  // giving a range of one value. In the last case y is fitted, so the chosen 10..20 is dropped,
  // and x 0..30 with y -5..100 is the range of all points, which is given as no view.
  const Case cases[] = {
      {"fitted to the points inside", none, {12, 26}, true, ChartView{{12, 26}, {-5, 40}}},
      {"fitted, one series' points", none, {5, 12}, true, ChartView{{5, 12}, {100, 100}}},
      {"no point inside: all of y", none, {1, 2}, true, ChartView{{1, 2}, {-5, 100}}},
      {"beyond the points: all of y", none, {-50, 50}, true, ChartView{{-50, 50}, {-5, 100}}},
      {"the user's y is kept", chosenY, {12, 26}, false, ChartView{{12, 26}, {10, 20}}},
      {"all points: no view", chosenY, {0, 30}, true, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_TRUE(SameView(LinkedView(chart, summary, c.shown, c.x, c.fitY), c.expected));
  }
}

TEST(ViewHistory, StepsBackAndForthAndANewStepDropsTheOnesAhead) {
  // The upper end of x serves as the mark by which the checks below tell the views apart.
  const auto view = [](double x) { return std::optional<ChartView>(ChartView{{0, x}, {0, 1}}); };
  ViewHistory history;
  EXPECT_FALSE(history.CanGoBack());
  EXPECT_FALSE(history.Back().has_value());
  history.Push({view(1), false});
  history.Push({view(2), false});
  history.Push({view(2), false});  // the same view again is no step
  history.Push({view(3), true});
  ASSERT_TRUE(history.CanGoBack());
  EXPECT_TRUE(SameView(history.Back()->view, view(2)));
  EXPECT_TRUE(SameView(history.Back()->view, view(1)));
  // Here the step exists but its view is empty, meaning all points; the Back after it finds no
  // step at all. The two must be told apart by looking at the step first.
  EXPECT_FALSE(history.Back()->view.has_value());  // all points, where it began
  EXPECT_FALSE(history.Back().has_value());
  EXPECT_TRUE(SameView(history.Forward()->view, view(1)));
  // The comma runs both calls in order and keeps the second: from view 1 to 2, then to 3.
  const auto third = (history.Forward(), history.Forward());
  EXPECT_TRUE(SameView(third->view, view(3)));
  // The flag pushed along with view 3 comes back with it.
  EXPECT_TRUE(third->fittedY);
  EXPECT_FALSE(history.Forward().has_value());

  // A new step after going back drops the steps ahead.
  history.Back();
  history.Back();
  // Going back twice from 3 stands at 1, so this push leaves all points, 1 and 9, with 2 and 3
  // gone.
  history.Push({view(9), false});
  EXPECT_FALSE(history.CanGoForward());
  EXPECT_TRUE(SameView(history.Back()->view, view(1)));

  // A step redone back to the one before it is one step, not two.
  history.Forward();
  history.Replace({view(8), false});
  EXPECT_TRUE(SameView(history.Current().view, view(8)));
  // The step being replaced follows view 1. Turned into view 1 as well, it merges with that step,
  // so the next Back reaches all points and not view 1 a second time.
  history.Replace({view(1), false});
  EXPECT_TRUE(SameView(history.Current().view, view(1)));
  EXPECT_FALSE(history.Back()->view.has_value());

  history.Clear();
  EXPECT_FALSE(history.CanGoBack() || history.CanGoForward() || history.Current().view.has_value());
}

TEST(ViewHistory, KeepsTheNewestSteps) {
  ViewHistory history;
  for (int i = 1; i <= 3 * static_cast<int>(ViewHistory::kMostSteps); ++i) {
    history.Push({ChartView{{0, double(i)}, {0, 1}}, false});
  }
  std::size_t back = 0;
  std::optional<ViewStep> step;
  // Goes back until there is no step left; the failed last call leaves the history standing at the
  // oldest step it kept.
  while ((step = history.Back())) {
    ++back;
    // The start, with its empty view, has been pushed out by newer steps, so it must not turn up
    // here.
    ASSERT_TRUE(step->view.has_value());
  }
  // The limit counts the current step too, so there is one step back fewer than steps kept.
  EXPECT_EQ(back + 1, ViewHistory::kMostSteps);
  // If the limit were 10, views 1 to 30 would be pushed, 21 to 30 kept, and nine steps back would
  // end at 30 - 10 + 1 = 21.
  EXPECT_EQ(history.Current().view->x.max, 3 * ViewHistory::kMostSteps - ViewHistory::kMostSteps + 1);
}

TEST(NearestPoint, TheNearestDrawnPointWithinTheRadiusOrNone) {
  TChart chart;
  AddSeries(chart, {{0, 0}, {10, 10}, {20, 0}});
  AddSeries(chart, {{0, 10}, {10, 10}, {20, 10}});  // meets the first at (10, 10)
  AddSeries(chart, {{5, 5}});                        // one point: not drawn
  const ChartLayout layout = LayoutChart(chart, 410, 293, FakeMetrics(), '.');
  const AxisMapping mx(layout.x.range, layout.plot.left, layout.plot.right);
  const AxisMapping my(layout.y.range, layout.plot.bottom, layout.plot.top);
  // The pixel on which a value is drawn. The mapping for y runs from bottom to top because rows
  // grow downwards.
  const auto pixel = [&](double x, double y) {
    return PixelPoint{int(std::lround(mx(x))), int(std::lround(my(y)))};
  };
  const ChartSummary summary = SummarizeChart(chart);
  // Runs the same checks without and with the summary: it must not change which point is found.
  for (const ChartSummary* digest : {static_cast<const ChartSummary*>(nullptr), &summary}) {
    PixelPoint at = pixel(20, 0);
    // The distance is measured straight: 2 across and 3 down is about 3.6 pixels, within 4, while
    // 4 and 4 in the next check is about 5.7 and outside, though neither offset alone exceeds the
    // radius.
    EXPECT_EQ(NearestPoint(chart, layout, {at.x - 2, at.y + 3}, 4, digest), (PointHit{0, 2}));
    EXPECT_FALSE(NearestPoint(chart, layout, {at.x - 4, at.y - 4}, 4, digest).has_value());
    EXPECT_EQ(NearestPoint(chart, layout, pixel(10, 10), 4, digest), (PointHit{1, 1}));  // the later on a tie
    // The first series' line passes through (5, 5), but a line between points is no hit, and the
    // third series' lone point is not drawn.
    EXPECT_FALSE(NearestPoint(chart, layout, pixel(5, 5), 4, digest).has_value());
  }
  // A hidden series is not drawn: the first one's points show, also on a tie.
  EXPECT_EQ(NearestPoint(chart, layout, pixel(10, 10), 4, &summary, {false, true}), (PointHit{0, 1}));
  // The list of hidden series may be shorter than the chart's series: here it has one entry for
  // three.
  EXPECT_FALSE(NearestPoint(chart, layout, pixel(20, 0), 4, &summary, {true}).has_value());
  // A point outside the view is not drawn, so it shows nothing.
  const ChartLayout zoomed = LayoutChart(chart, 410, 293, FakeMetrics(), '.', ChartView{{0, 15}, {0, 20}});
  const AxisMapping zx(zoomed.x.range, zoomed.plot.left, zoomed.plot.right);
  // The cursor is exactly where (20, 0) would fall if the axis ran on past the plot's right edge,
  // so it is the view that rules the point out, not the distance.
  EXPECT_FALSE(NearestPoint(chart, zoomed, {int(std::lround(zx(20))), zoomed.plot.bottom}, 4).has_value());
}

TEST(PointText, TheLegendTextAndTheValuesAsTheTableWritesThem) {
  TChart chart;
  AddSeries(chart, {{0, 0}, {1, 1}});
  AddSeries(chart, {{-2.5, 100.0 / 3}, {1e20, 1}});
  // A series without a name is called by its index, counted from 0. Values have 15 significant
  // digits, and the separator passed in replaces the decimal point.
  EXPECT_EQ(PointText(chart, {1, 0}, '.'), "Series 1\nx = -2.5\ny = 33.3333333333333");
  EXPECT_EQ(PointText(chart, {1, 1}, ','), "Series 1\nx = 1E20\ny = 1");
  EXPECT_EQ(PointText(chart, {1, 0}, ','), "Series 1\nx = -2,5\ny = 33,3333333333333");
  chart.Series(0).Name = "Series1";
  EXPECT_EQ(PointText(chart, {0, 1}, '.'), "Series1\nx = 1\ny = 1");
}

// On logarithmic axes a point is found where its logarithms put it, and
// its tooltip gives its own values; a point of no place is found nowhere.
TEST(NearestPoint, OnLogarithmicAxesAtTheLogarithmsPlaceWithThePointsOwnValues) {
  TChart chart;
  AddSeries(chart, {{1, 1}, {10, 100}, {50, -5}, {100, 10000}});
  // The axes take their ranges from the points with a logarithm on both, so (50, -5) has no say in
  // them.
  const ChartLayout layout = LayoutChart(chart, 410, 293, FakeMetrics(), '.', std::nullopt, nullptr, {},
                                         {AxisScale::logarithmic, AxisScale::logarithmic});
  const PixelRect& plot = layout.plot;
  // On x, 10 is halfway between 1 and 100 in the logarithm, and on y 100 is halfway between 1 and
  // 10000, so the second point is drawn in the middle of the plot. The radius of 3 absorbs the
  // rounding to whole pixels.
  const PixelPoint middle{(plot.left + plot.right + 1) / 2, (plot.top + plot.bottom + 1) / 2};
  const auto hit = NearestPoint(chart, layout, middle, 3);
  ASSERT_TRUE(hit.has_value());
  EXPECT_EQ(hit->index, 1);
  EXPECT_EQ(PointText(chart, *hit, '.'), "Series 0\nx = 10\ny = 100");
  // Linear, (50, -5) would lie at the bottom, halfway across.
  for (int x = plot.left; x <= plot.right; ++x) {
    const auto near = NearestPoint(chart, layout, {x, plot.bottom}, 2);
    EXPECT_TRUE(!near || near->index != 2) << x;
  }
}

}  // namespace
