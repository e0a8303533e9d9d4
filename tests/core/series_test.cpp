/*
 * Checks how a line series keeps its points in order of x, and how a chart owns, numbers and
 * colours its series. The tests for bulk adding and for shared x run the same work twice, once on
 * the series under test and once on a plain series fed point by point, and compare the two. Series
 * belong to their chart, so a reference held by a test lasts only until the owning chart destroys
 * the series or goes away itself. The colour tests depend on the order of adding, since a series
 * gets its colour when it joins a chart.
 */
#include "core/series.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <random>
#include <span>
#include <utility>
#include <vector>

#include "core/errors.h"
#include "tests/core/points.h"

namespace {

// The chart takes ownership and the caller gets a plain reference. The tests rely on that
// reference staying good while further series are added or earlier ones destroyed.
TLineSeries& NewSeries(TChart& chart) { return chart.AddSeries(std::make_unique<TLineSeries>()); }

// The window's charts leave the back wall unpainted.
void LikeTheWindow(TChart& chart) {
  chart.View3D = false;
  // Only a painted wall keeps its colour from new series, so a clear brush leaves the wall out of
  // the choice.
  chart.BackWall.Brush.Style = bsClear;
}

// AddXY returns the index the point landed at: 3 starts the list at 0, 1 goes in front of it at 0,
// and 2 goes between them at 1.
TEST(AddXY, KeepsPointsOrderedByXWithTheirY) {
  TChart chart;
  TLineSeries& s = NewSeries(chart);
  EXPECT_EQ(s.AddXY(3, 30), 0);
  EXPECT_EQ(s.AddXY(1, 10), 0);
  EXPECT_EQ(s.AddXY(2, 20), 1);
  EXPECT_EQ(PointsOf(s), (Points{{1, 10}, {2, 20}, {3, 30}}));
}

// A new point goes behind those with the same x. When the last one arrives the list holds x 1, 1,
// 5, so it lands at index 2.
TEST(AddXY, EqualXKeepsArrivalOrder) {
  TChart chart;
  TLineSeries& s = NewSeries(chart);
  s.AddXY(1, 10);
  s.AddXY(5, 50);
  s.AddXY(1, 20);
  EXPECT_EQ(s.AddXY(1, 30), 2);
  EXPECT_EQ(PointsOf(s), (Points{{1, 10}, {1, 20}, {1, 30}, {5, 50}}));
}

TEST(Clear, LeavesOnlyLaterPoints) {
  TChart chart;
  TLineSeries& s = NewSeries(chart);
  s.AddXY(1, 1);
  s.AddXY(2, 2);
  s.Clear();
  s.AddXY(7, 70);
  EXPECT_EQ(PointsOf(s), (Points{{7, 70}}));
}

TEST(AddXYs, EndsAsAddingOneByOneWould) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  std::mt19937 random(7);
  Points shuffled;
  // y is the arrival number, so a wrong order among equal x shows in the comparison. With 500
  // points on at most 50 values of x, ties are certain.
  for (int i = 0; i < 500; ++i) shuffled.emplace_back(static_cast<double>(random() % 50), i);
  Points descending;
  // x falls from 100 to 1 in runs of three. Simply reversing the list would order x but give the
  // first run's y as 2, 1, 0 where 0, 1, 2 is due.
  for (int i = 0; i < 300; ++i) descending.emplace_back(100 - i / 3, i);  // runs of equal x
  const struct {
    const char* name;
    Points before, added;
  } cases[] = {
      {"ascending", {}, {{1, 1}, {2, 2}, {2, 3}, {9, 4}}},
      {"descending with ties", {}, descending},
      {"random with ties", {}, shuffled},
      {"into points already there", {{5, 0}, {5, 1}, {8, 2}}, {{5, 9}, {1, 8}, {8, 7}, {6, 6}}},
      {"NaN among them", {{2, 0}}, {{3, 1}, {nan, 2}, {1, 3}, {2, 4}}},
      {"descending through 0 and -0, which compare equal", {}, {{1, 0}, {0.0, 1}, {-0.0, 2}, {-1, 3}}},
      {"nothing", {{1, 1}}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TChart chart;
    TLineSeries& oneByOne = NewSeries(chart);
    TLineSeries& bulk = NewSeries(chart);
    std::vector<double> xs, ys;
    // The earlier points go into both series one by one, so only the way the added ones arrive
    // differs.
    for (const auto& [x, y] : c.before) {
      oneByOne.AddXY(x, y);
      bulk.AddXY(x, y);
    }
    for (const auto& [x, y] : c.added) {
      oneByOne.AddXY(x, y);
      xs.push_back(x);
      ys.push_back(y);
    }
    bulk.AddXYs(std::move(xs), std::move(ys));
    const Points expected = PointsOf(oneByOne), got = PointsOf(bulk);
    // The loop below indexes both lists by the size of one, so a difference in size has to end the
    // test here.
    ASSERT_EQ(got.size(), expected.size());
    for (std::size_t i = 0; i < got.size(); ++i) {
      // Plain equality would not do: 0.0 == -0.0 holds, so the sign bit is compared as well, and
      // NaN is unequal even to itself, so two NaN are matched by isnan.
      EXPECT_TRUE(got[i].second == expected[i].second &&
                  std::signbit(got[i].first) == std::signbit(expected[i].first) &&
                  (got[i].first == expected[i].first ||
                   (std::isnan(got[i].first) && std::isnan(expected[i].first))))
          << "point " << i;
    }
  }
}

// The bits of a series' points, so that NaN and -0 compare too.
std::vector<std::uint64_t> BitsOf(const TLineSeries& series) {
  std::vector<std::uint64_t> bits;
  for (int i = 0; i < series.Count(); ++i) {
    bits.push_back(std::bit_cast<std::uint64_t>(series.XValues.Value(i)));
    bits.push_back(std::bit_cast<std::uint64_t>(series.YValues.Value(i)));
  }
  return bits;
}

// Two series of a chart share one list of x, series 0 holding it first. Each
// change of one of them, at index changed, ends as it does on a series with
// a list of its own, and leaves the other's points exactly as they were, a
// span taken of them before the change included.
TEST(SharedX, ChangingOneSeriesLeavesTheOtherAsItWas) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const struct {
    const char* name;
    // Takes a chart and an index, not a series, so that one change can run on the lone series at 0
    // and on either sharer, and so that destroying can be among the changes.
    std::function<void(TChart&, int)> change;
  } changes[] = {
      {"AddXY at the end", [](TChart& c, int i) { c.Series(i).AddXY(9, 90); }},
      {"AddXY with the last x", [](TChart& c, int i) { c.Series(i).AddXY(3, 31); }},
      {"AddXY in the middle", [](TChart& c, int i) { c.Series(i).AddXY(2.5, 25); }},
      {"AddXY in front", [](TChart& c, int i) { c.Series(i).AddXY(-1, -10); }},
      {"AddXY of NaN", [nan](TChart& c, int i) { c.Series(i).AddXY(nan, 1); }},
      {"many AddXY", [](TChart& c, int i) { for (int k = 0; k < 100; ++k) c.Series(i).AddXY(k % 7, k); }},
      {"AddXYs in no order", [](TChart& c, int i) { c.Series(i).AddXYs({4, 0, 2, 3}, {1, 2, 3, 4}); }},
      {"AddXYs ascending", [](TChart& c, int i) { c.Series(i).AddXYs({5, 6}, {1, 2}); }},
      {"AddXYs with NaN", [nan](TChart& c, int i) { c.Series(i).AddXYs({nan, 1}, {5, 6}); }},
      {"AddXYs of nothing", [](TChart& c, int i) { c.Series(i).AddXYs({}, {}); }},
      {"Clear", [](TChart& c, int i) { c.Series(i).Clear(); }},
      {"Clear, then AddXY", [](TChart& c, int i) { c.Series(i).Clear(); c.Series(i).AddXY(1, 5); }},
      {"Clear, then TakeOrderedXYs", [](TChart& c, int i) { c.Series(i).Clear(); c.Series(i).TakeOrderedXYs({1, 2}, {7, 8}); }},
      {"destroyed", [](TChart& c, int i) { c.DestroySeries(i); }},
  };
  for (const auto& change : changes) {
    for (const int changed : {0, 1}) {
      SCOPED_TRACE(testing::Message() << change.name << " of series " << changed);
      TChart chart;
      TLineSeries& holder = NewSeries(chart);
      holder.TakeOrderedXYs({1, 2, 3}, {10, 20, 30});
      TLineSeries& sharer = NewSeries(chart);
      sharer.TakeYsAtXOf(holder, {-1, -2, -3});
      // Equal addresses prove that the x are really shared. With a copy the rest would pass
      // without testing anything about sharing.
      ASSERT_EQ(holder.XValues.Values().data(), sharer.XValues.Values().data());
      ASSERT_EQ(PointsOf(sharer), (Points{{1, -1}, {2, -2}, {3, -3}}));

      // The same points in a series of their own, changed alike.
      TChart alone;
      TLineSeries& own = NewSeries(alone);
      // Copies the points of the series about to change, before it does: for series 1 these are
      // (1, -1), (2, -2), (3, -3).
      for (int i = 0; i < 3; ++i) {
        own.AddXY(holder.XValues[static_cast<std::size_t>(i)],
                  chart.Series(changed).YValues[static_cast<std::size_t>(i)]);
      }
      change.change(alone, 0);

      // Both series are looked up before the change, because destroying series 0 moves the other
      // down to index 0 and an index of 1 would then be out of range.
      const TLineSeries& kept = chart.Series(1 - changed);
      const TLineSeries* changing = &chart.Series(changed);
      const Points keptBefore = PointsOf(kept);
      const std::span<const double> keptX = kept.XValues.Values();
      change.change(chart, changed);
      EXPECT_EQ(PointsOf(kept), keptBefore);
      // Reads through the span taken earlier, so the old x must be neither overwritten nor freed.
      // The next check adds that the kept series still uses that same memory.
      EXPECT_EQ(std::vector<double>(keptX.begin(), keptX.end()), (std::vector<double>{1, 2, 3}));
      EXPECT_EQ(kept.XValues.Values().data(), keptX.data());
      // After the "destroyed" change the lone chart is empty, and own and changing both refer to
      // series that are gone, so they may be read only while one series remains.
      if (alone.SeriesCount() == 1) {
        EXPECT_EQ(BitsOf(*changing), BitsOf(own));
      }
    }
  }
}

// Sharing takes the list, not a copy: a series with none shares none, and
// the sharer keeps the x when the holder lets go of them.
TEST(SharedX, TheSharerKeepsTheXWhenTheHolderIsGone) {
  TChart chart;
  TLineSeries& holder = NewSeries(chart);
  holder.TakeOrderedXYs({-2, 0.5, 8}, {1, 2, 3});
  TLineSeries& sharer = NewSeries(chart);
  sharer.TakeYsAtXOf(holder, {4, 5, 6});
  TLineSeries& none = NewSeries(chart);
  // Takes the x of a series without points, with no y to match. This adds a fourth series to the
  // chart, at index 3.
  none.TakeYsAtXOf(chart.AddSeries(std::make_unique<TLineSeries>()), {});
  EXPECT_EQ(none.Count(), 0);
  // From here holder is dangling and the sharer has moved to index 0. The AddXY that follows shows
  // that its x can still grow in order.
  chart.DestroySeries(0);
  EXPECT_EQ(PointsOf(chart.Series(0)), (Points{{-2, 4}, {0.5, 5}, {8, 6}}));
  chart.Series(0).AddXY(1, 7);
  EXPECT_EQ(PointsOf(chart.Series(0)), (Points{{-2, 4}, {0.5, 5}, {1, 7}, {8, 6}}));
}

TEST(TChart, DestroyingMovesLaterSeriesDown) {
  TChart chart;
  TLineSeries& a = NewSeries(chart);
  TLineSeries& b = NewSeries(chart);
  TLineSeries& c = NewSeries(chart);
  chart.DestroySeries(0);
  ASSERT_EQ(chart.SeriesCount(), 2);
  EXPECT_EQ(&chart.Series(0), &b);
  EXPECT_EQ(&chart.Series(1), &c);
  // b got green as the second series added and keeps it at index 0: moving down does not colour a
  // series anew.
  EXPECT_EQ(b.SeriesColor, clGreen);
  (void)a;
}

TEST(TChart, IndexOutsideTheListRaisesListError) {
  TChart chart;
  NewSeries(chart).AddXY(1, 2);
  // Turns the outcome of a call into text, so that the index named in the message is checked too.
  // An exception of another type passes through and fails the test.
  const auto message = [](auto&& call) {
    try {
      call();
    } catch (const EListError& e) {
      return std::string(e.what());
    }
    return std::string("no error");
  };
  EXPECT_EQ(message([&] { chart.Series(1); }), "List index out of bounds (1)");
  EXPECT_EQ(message([&] { chart.Series(-1); }), "List index out of bounds (-1)");
  EXPECT_EQ(message([&] { chart.DestroySeries(3); }), "List index out of bounds (3)");
  EXPECT_EQ(message([&] { chart.Series(0).XValues.Value(1); }), "List index out of bounds (1)");
  EXPECT_EQ(message([&] { chart.Series(0).YValues.Value(-2); }), "List index out of bounds (-2)");
}

TEST(TChart, SeventeenSeriesTakeTheSixteenColoursThenRed) {
  TChart chart;
  LikeTheWindow(chart);
  for (int i = 0; i < 17; ++i) NewSeries(chart);
  for (int i = 0; i < 16; ++i) EXPECT_EQ(chart.Series(i).SeriesColor, kAutomaticColors[i]) << i;
  EXPECT_EQ(chart.Series(16).SeriesColor, clRed);
}

TEST(TChart, ANewSeriesTakesTheFirstFreeColour) {
  TChart chart;
  LikeTheWindow(chart);
  // These take red, green and yellow. With green given back, the next series fills that gap and
  // the one after goes on to blue.
  for (int i = 0; i < 3; ++i) NewSeries(chart);
  chart.DestroySeries(1);  // the green one
  EXPECT_EQ(NewSeries(chart).SeriesColor, clGreen);
  EXPECT_EQ(NewSeries(chart).SeriesColor, clBlue);
}

TEST(TChart, SkipsThePanelAndAPaintedBackWall) {
  TChart chart;
  chart.Color = clRed;
  chart.BackWall.Brush = {clGreen, bsSolid};
  EXPECT_EQ(NewSeries(chart).SeriesColor, clYellow);
  // The wall's colour is still green, but unpainted it no longer counts, while red stays taken by
  // the panel.
  chart.BackWall.Brush.Style = bsClear;
  EXPECT_EQ(NewSeries(chart).SeriesColor, clGreen);
}

TEST(TChart, AttachingMovesASeriesBetweenCharts) {
  TChart left, right;
  LikeTheWindow(left);
  LikeTheWindow(right);
  NewSeries(left);
  TLineSeries& moved = NewSeries(left);
  moved.AddXY(1, 1);
  NewSeries(right);

  // Ownership passes from left to right without making a new series, so the reference, the point
  // and the address all stay as they were.
  right.AddSeries(moved);
  EXPECT_EQ(left.SeriesCount(), 1);
  ASSERT_EQ(right.SeriesCount(), 2);
  EXPECT_EQ(&right.Series(1), &moved);
  EXPECT_EQ(moved.ParentChart(), &right);
  EXPECT_EQ(moved.SeriesColor, clGreen);  // a concrete colour stays
  EXPECT_EQ(moved.Count(), 1);

  right.AddSeries(moved);  // already there: nothing happens
  EXPECT_EQ(right.SeriesCount(), 2);
  EXPECT_EQ(&right.Series(1), &moved);
}

TEST(TChart, EveryChangeCountsAsARevision) {
  TChart chart;
  auto last = chart.Revision();
  // Compares with the revision seen at the previous call and then remembers the current one, so
  // each check covers just the step before it. The last check, with no step between, shows that
  // asking alone does not count as a change.
  const auto changed = [&] {
    const bool moved = chart.Revision() != last;
    last = chart.Revision();
    return moved;
  };
  TLineSeries& s = NewSeries(chart);
  EXPECT_TRUE(changed());
  s.AddXY(1, 1);
  EXPECT_TRUE(changed());
  s.AddXYs({2}, {2});
  EXPECT_TRUE(changed());
  s.Clear();
  EXPECT_TRUE(changed());
  chart.DestroyAllSeries();
  EXPECT_TRUE(changed());
  EXPECT_FALSE(changed());
}

}  // namespace
