/*
 * Checks how series and a widget size become a chart layout, going from the parts to the whole:
 * label steps and texts, value ranges and legend rows, then LayoutChart, which combines them, and
 * last the column reduction and pixel mapping that shape its lines. FakeMetrics stands in for a
 * font with 6 px per character and 12 px per line, so box positions can be worked out by hand.
 * Where results are too many to list, they are held against BrokenLayoutRule or a plain
 * point-by-point computation. The decimal separator is passed as an argument, except to ReadTable,
 * which goes by the global setting.
 */
#include "app/chart_layout.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <cfloat>
#include <cmath>
#include <memory>
#include <numbers>
#include <vector>

#include "app/chart_widget.h"
#include "app/series_summary.h"
#include "core/column_table.h"
#include "core/number_text.h"
#include "core/sample_curves.h"
#include "fuzz/chart_layout_rules.h"
#include "tests/app/hard_tables.h"
#include "tests/app/layout_fixtures.h"

namespace {

// The step is the smallest 1, 2 or 5 times a power of ten that is not below range / labels that
// fit. With 13 px labels on 300 px the spacing is 13 + 1 = 14, in whole numbers, so 21 fit; 1e6 /
// 21 = 47619 gives 50000. A step that equals the need is enough: with one label, a range of 20
// gets 20, but 21 gets 50.
TEST(LabelStep, SmallestOneTwoFiveStepWhoseLabelsFit) {
  struct Case {
    double range;
    int length, labelSize;
    double step;
  } cases[] = {
      // labels that fit: floor(length / (size + size / 10))
      {120, 380, 20, 10},     // 17 fit, 7.06 needed
      {500, 250, 13, 50},     // 17 fit, 29.4 needed
      {100, 100, 10, 20},     // 9 fit, 11.1 needed
      {4, 100, 10, 1},        // a range of 1 or more never goes below 1
      {3, 1000, 10, 1},       //
      {0.5, 100, 10, 0.1},    // below 1: 0.0556 needed
      {0.999, 1000, 10, 0.02},
      {0.05, 100, 10, 0.01},
      {1e-7, 100, 10, 2e-8},
      {0.3, 33, 10, 0.1},     // 3 fit: 0.3 / 0.1 rounds to just below 3
      {10, 11, 10, 10},       // exactly one label fits
      {10, 10, 10, 10},       // none fits: one is assumed
      {20, 11, 10, 20},
      {21, 11, 10, 50},
      {1e6, 300, 13, 50000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.range << " on " << c.length << " px, labels " << c.labelSize);
    // Compared within a few units in the last place, since steps such as 0.1 or 2e-8 have no exact
    // double and may come out of a calculation.
    EXPECT_DOUBLE_EQ(LabelStep(c.range, c.length, c.labelSize), c.step);
  }
}

// Zero stands for "no step". A range of a single value, a negative one and an infinite one all end
// here instead of dividing or searching without end.
TEST(LabelStep, NoStepForAnEmptyOrEndlessRange) {
  EXPECT_EQ(LabelStep(0, 300, 10), 0);
  EXPECT_EQ(LabelStep(-1, 300, 10), 0);
  EXPECT_EQ(LabelStep(INFINITY, 300, 10), 0);
}

// The step is kept as a mantissa and a decimal exponent because as a double it could be lost. With
// one label, the span from -DBL_MAX to DBL_MAX is about 3.6e308 and needs 5e308, beyond the
// largest double; the smallest subnormal needs 5e-325, which would round to zero.
TEST(LabelStepOf, ExactStepsForSpansTheDoublesCannotHold) {
  struct Case {
    const char* name;
    AxisRange range;
    int length, labelSize;
    DecimalStep step;
  } cases[] = {
      // 22 labels fit on 300 px of 12 px labels.
      {"smallest subnormal", {0, 4.94065645841247e-324}, 300, 12, {5, -325}},
      {"subnormal", {-1e-320, 1e-320}, 300, 12, {1, -321}},
      {"beyond the doubles", {-1.7976931348623e308, 1.7976931348623e308}, 300, 12, {2, 307}},
      {"beyond the doubles, one label", {-DBL_MAX, DBL_MAX}, 10, 12, {5, 308}},
      {"one ulp at 1e20", {1e20, 1e20 + 16384}, 300, 12, {1, 3}},
      {"one ulp at the largest", {std::nextafter(DBL_MAX, 0.0), DBL_MAX}, 300, 12, {1, 291}},
      {"old and new agree", {0, 500}, 250, 13, {5, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const DecimalStep step = LabelStepOf(c.range, c.length, c.labelSize);
    EXPECT_EQ(step.mantissa, c.step.mantissa);
    EXPECT_EQ(step.exponent, c.step.exponent);
  }
  // A default DecimalStep is the "no step" of this function, returned for equal ends, an endless
  // range and NaN.
  EXPECT_EQ(LabelStepOf({1, 1}, 300, 12), DecimalStep{});
  EXPECT_EQ(LabelStepOf({0, INFINITY}, 300, 12), DecimalStep{});
  EXPECT_EQ(LabelStepOf({NAN, 1}, 300, 12), DecimalStep{});
  // Value() may overflow to infinity or underflow to zero while the step itself is valid, so a
  // test for "no step" must look at the mantissa and exponent, not at Value(). The extra
  // parentheses keep the macro from splitting the braces at their comma.
  EXPECT_EQ((DecimalStep{5, 308}).Value(), INFINITY);
  EXPECT_EQ((DecimalStep{2, -8}).Value(), 2e-8);
  EXPECT_EQ((DecimalStep{5, -325}).Value(), 0);
}

std::vector<std::string> Texts(const std::vector<AxisLabel>& labels) {
  std::vector<std::string> texts;
  for (const AxisLabel& label : labels) texts.push_back(label.text);
  return texts;
}

TEST(AxisLabels, ASubnormalSpanIsLabelledEvenly) {
  const AxisRange range{0, 4.94065645841247e-324};
  // The arguments after the step are the pixels of the range's two ends, the largest number of
  // labels and the decimal separator. 4.94 / 0.5 is 9.88, so the multiples 0 to 9 lie inside.
  const auto labels = AxisLabels(range, LabelStepOf(range, 300, 12), 0, 300, 23, '.');
  // 0 to 9 times 5e-325, all of which read 0 in the label format.
  ASSERT_EQ(labels.size(), 10u);
  for (std::size_t i = 0; i < labels.size(); ++i) {
    SCOPED_TRACE(i);
    // The multiple is what tells these labels apart. As doubles, 0 to 4 times 5e-325 round to zero
    // and 5 to 9 times to the smallest subnormal, so pixels taken from the values would fall on
    // the two ends instead of about 30 apart.
    EXPECT_EQ(labels[i].multiple, static_cast<LabelMultiple>(i));
    EXPECT_EQ(labels[i].text, "0");
    EXPECT_TRUE(labels[i].value >= range.min && labels[i].value <= range.max);
    // 5e-325 of a span of 4.94065645841247e-324 on 300 pixels.
    EXPECT_NEAR(labels[i].pixel, 300 * 0.5 / 4.94065645841247 * static_cast<double>(i), 0.51);
  }
}

TEST(AxisLabels, ASpanBeyondTheDoublesIsLabelled) {
  const AxisRange range{-1.7976931348623e308, 1.7976931348623e308};
  // The maximum minus the minimum overflows to infinity here, so the positions cannot come from a
  // plain subtraction. 1.797 / 0.5 is 3.59, which gives the multiples -3 to 3, with zero in the
  // middle at pixel 200.
  const auto labels = AxisLabels(range, {5, 307}, 0, 400, 100, ',');
  ASSERT_EQ(labels.size(), 7u);  // -1.5e308 to 1.5e308
  // 150 followed by 102 groups of three zeros is 1.5e308. The nearest double is not that round, so
  // the text has to come from the decimal multiple; written from the double, it would show other
  // digits.
  const std::string thousands = [] {
    std::string t;
    for (int i = 0; i < 102; ++i) t += ".000";
    return t;
  }();
  EXPECT_EQ(labels.front().text, "-150" + thousands);
  EXPECT_EQ(labels[3].text, "0");
  EXPECT_EQ(labels[3].pixel, 200);
  EXPECT_EQ(labels.back().text, "150" + thousands);
  EXPECT_EQ(labels.back().value, 1.5e308);
}

TEST(AxisLabels, OneUlpAt1e20GetsItsMultiplesOf1000Exactly) {
  const AxisRange range{1e20, 1e20 + 16384};
  // The pixels run from 300 to 0, as on a left axis, where larger values lie higher up. 16384 /
  // 1000 allows the multiples 0 to 16 above 1e20, hence 17 labels.
  const auto labels = AxisLabels(range, LabelStepOf(range, 300, 12), 300, 0, 23, '.');
  ASSERT_EQ(labels.size(), 17u);
  for (std::size_t i = 0; i < labels.size(); ++i) {
    SCOPED_TRACE(i);
    // The two digits that change: i = 5 gives "05" and so 100,000,000,000,000,005,000.
    const std::string thousands = std::to_string(i / 10) + std::to_string(i % 10);
    EXPECT_EQ(labels[i].text, "100,000,000,000,000,0" + thousands + ",000");
    // The doubles there are 16384 apart: each value is an end of the range.
    EXPECT_TRUE(labels[i].value == range.min || labels[i].value == range.max);
    EXPECT_NEAR(labels[i].pixel, 300 - 300 * 1000.0 * static_cast<double>(i) / 16384, 0.51);
  }
}

TEST(AxisLabels, EndsThatAreADecimalsNearestDoubleAreLabelled) {
  // The double 0.1 lies above a tenth, 0.7 below seven tenths.
  const auto labels = AxisLabels({0.1, 0.7}, {1, -1}, 0, 60, 100, '.');
  EXPECT_EQ(Texts(labels), (std::vector<std::string>{"0.1", "0.2", "0.3", "0.4", "0.5", "0.6", "0.7"}));
  EXPECT_EQ(labels.front().pixel, 0);
  EXPECT_EQ(labels.back().pixel, 60);
}

TEST(AxisLabels, BelowAThousandthTheExactMultipleRoundsHalfToEven) {
  // The step is finer than the three decimals shown, so texts repeat. The exact multiples 0.0005,
  // 0.0015 and 0.0025 are ties and go to the even digit: 0, 0.002 and 0.002.
  const auto labels = AxisLabels({0, 0.003}, {5, -4}, 0, 60, 100, '.');
  EXPECT_EQ(Texts(labels), (std::vector<std::string>{"0", "0", "0.001", "0.002", "0.002", "0.002", "0.003"}));
}

TEST(AxisLabels, NoMoreThanAskedForAndOneForOneValue) {
  // There are 101 multiples in this range; the limit cuts the list to five, and a limit of zero
  // gives none.
  EXPECT_EQ(AxisLabels({0, 100}, {1, 0}, 0, 100, 5, '.').size(), 5u);
  EXPECT_TRUE(AxisLabels({0, 100}, {1, 0}, 0, 100, 0, '.').empty());
  // A single value has no step but still gets one label, halfway between the pixels: (10 + 20) / 2
  // = 15. Its negative zero is written without a sign.
  const auto one = AxisLabels({-0.0, 0.0}, {}, 10, 20, 5, '.');
  ASSERT_EQ(one.size(), 1u);
  EXPECT_EQ(one[0].text, "0");
  EXPECT_EQ(one[0].pixel, 15);
}

// The thousands separator is whichever of point and comma is not the decimal one. Trailing zeros
// are dropped, so 0.5 stays "0.5" and 2.0004 becomes "2". The sign is decided after rounding, and
// rounding looks at the double's real value, not at the decimal number in the source.
TEST(LabelText, GroupedThousandsAndUpToThreeDecimals) {
  struct Case {
    double value;
    char separator;
    const char* text;
  } cases[] = {
      {0, '.', "0"},
      {-0.0, '.', "0"},
      {-0.0004, '.', "0"},  // rounds to zero: no sign
      {0.5, '.', "0.5"},
      {-20, '.', "-20"},
      {100, '.', "100"},
      {999, '.', "999"},
      {1000, '.', "1,000"},
      {-1000, '.', "-1,000"},
      {33.333333333333336, '.', "33.333"},
      {12345.6789, '.', "12,345.679"},
      {1234567.891, '.', "1,234,567.891"},
      {2.0004, '.', "2"},
      {1.0005, '.', "1"},      // the double lies just below the half
      {2.0005, '.', "2.001"},  // and this one just above it
      {0.0015, '.', "0.002"},
      {1e15, '.', "1,000,000,000,000,000"},
      {1234.5, ',', "1.234,5"},
      {0.25, ',', "0,25"},
      {-1234567, ',', "-1.234.567"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(LabelText(c.value, c.separator), c.text);
  }
}

// Without points the ranges are 0 to 0, not the infinities a search for extremes would start from.
// An empty series next to filled ones must not pull zero into the range either: x stays 3 to 7.
TEST(RangesOf, SmallestToLargestOfAllPointsWithoutMargin) {
  TChart none;
  TChart empty;
  AddSeries(empty, {});
  TChart two;
  AddSeries(two, {});  // a series without points does not count
  AddSeries(two, {{5, -1}, {7, 3}});
  AddSeries(two, {{6, 10}, {3, 2}});
  struct Case {
    const char* name;
    // A reference, so the cases look at the charts built above and do not copy them.
    const TChart& chart;
    AxisRange x, y;
  } cases[] = {
      {"no series", none, {0, 0}, {0, 0}},
      {"no points", empty, {0, 0}, {0, 0}},
      {"two series", two, {3, 7}, {-1, 10}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const PointRanges r = RangesOf(c.chart);
    EXPECT_EQ(r.x.min, c.x.min);
    EXPECT_EQ(r.x.max, c.x.max);
    EXPECT_EQ(r.y.min, c.y.min);
    EXPECT_EQ(r.y.max, c.y.max);
  }
}

// Other tests build on these numbers: the 120 and 500 of the label steps, and the curves that
// touch the plot edges.
TEST(RangesOf, SampleCurvesSpanMinus20To100And0To500) {
  TChart chart;
  CreateSampleCurves(chart);
  const PointRanges r = RangesOf(chart);
  EXPECT_EQ(r.x.min, -20);
  EXPECT_EQ(r.x.max, 100);
  EXPECT_EQ(r.y.min, 0);
  EXPECT_EQ(r.y.max, 500);
}

std::vector<std::string> Texts(const std::vector<LegendRow>& rows) {
  std::vector<std::string> texts;
  for (const LegendRow& row : rows) texts.push_back(row.text);
  return texts;
}

TEST(LegendRows, OneRowPerListedSeriesNamedByItsIndex) {
  TChart chart;
  CreateSampleCurves(chart);
  const auto rows = LegendRows(chart, 10, '.');
  EXPECT_EQ(Texts(rows), (std::vector<std::string>{"Series 0", "Series 1", "Series 2"}));
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0].color, clRed);
  EXPECT_EQ(rows[1].color, clGreen);
  EXPECT_EQ(rows[2].color, clYellow);

  chart.Series(1).ShowInLegend = false;
  // The number in a default name is the series' index in the chart, not its place in the legend,
  // so hiding series 1 does not rename series 2.
  EXPECT_EQ(Texts(LegendRows(chart, 10, '.')), (std::vector<std::string>{"Series 0", "Series 2"}));
  chart.Series(2).Name = "Sine";
  EXPECT_EQ(Texts(LegendRows(chart, 10, '.')), (std::vector<std::string>{"Series 0", "Sine"}));
  EXPECT_EQ(Texts(LegendRows(chart, 1, '.')), (std::vector<std::string>{"Series 0"}));
}

// With one series the rows are its points in order of x, not of insertion: x = 1 comes first with
// 1234.5, although it was added second. The second argument caps the number of rows here too.
TEST(LegendRows, OneSeriesListsItsPointsYFollowedByABlank) {
  TChart chart;
  AddSeries(chart, {{2, 0.25}, {1, 1234.5}, {3, -7}});
  EXPECT_EQ(Texts(LegendRows(chart, 10, '.')), (std::vector<std::string>{"1,234.5 ", "0.25 ", "-7 "}));
  EXPECT_EQ(Texts(LegendRows(chart, 10, ',')), (std::vector<std::string>{"1.234,5 ", "0,25 ", "-7 "}));
  EXPECT_EQ(Texts(LegendRows(chart, 2, '.')), (std::vector<std::string>{"1,234.5 ", "0.25 "}));
  EXPECT_TRUE(LegendRows(chart, 0, '.').empty());
}

TEST(LegendRows, NoRowsWithoutSeriesOrPoints) {
  TChart none;
  EXPECT_TRUE(LegendRows(none, 10, '.').empty());
  TChart designTime;
  AddSeries(designTime, {}).ShowInLegend = false;
  EXPECT_TRUE(LegendRows(designTime, 10, '.').empty());
}

TEST(LegendRows, AMillionPointSeriesReadsOnlyTheRowsThatFit) {
  TChart chart;
  std::vector<double> xs(1'000'000), ys(1'000'000);
  for (std::size_t i = 0; i < xs.size(); ++i) xs[i] = ys[i] = static_cast<double>(i);
  chart.AddSeries(std::make_unique<TLineSeries>()).AddXYs(std::move(xs), std::move(ys));
  const auto rows = LegendRows(chart, 3, '.');
  EXPECT_EQ(Texts(rows), (std::vector<std::string>{"0 ", "1 ", "2 "}));
}

TEST(LayoutChart, WithoutSeriesFourBareAxesAndNothingElse) {
  TChart chart;
  const ChartLayout layout = LayoutChart(chart, 410, 293, FakeMetrics(), '.');
  EXPECT_EQ(layout.title, "TChart");
  EXPECT_FALSE(layout.labelledAxes);
  EXPECT_TRUE(layout.x.labels.empty());
  EXPECT_TRUE(layout.y.labels.empty());
  EXPECT_FALSE(layout.legend);
  EXPECT_TRUE(layout.lines.empty());
  EXPECT_GT(layout.plot.top, layout.titleBox.bottom);
}

// A series is enough to turn the labelled axes on, even without points; a chart without series has
// bare ones. The range 0 to 0 has no step and gets the single label for one value.
TEST(LayoutChart, DesignTimeSeriesGivesZeroToZeroAxesAndNoLegend) {
  TChart chart;
  AddSeries(chart, {}).ShowInLegend = false;
  const ChartLayout layout = LayoutChart(chart, 410, 293, FakeMetrics(), '.');
  EXPECT_TRUE(layout.labelledAxes);
  for (const AxisLayout* axis : {&layout.x, &layout.y}) {
    EXPECT_EQ(axis->range.min, 0);
    EXPECT_EQ(axis->range.max, 0);
    ASSERT_EQ(axis->labels.size(), 1u);
    EXPECT_EQ(axis->labels[0].text, "0");
  }
  EXPECT_FALSE(layout.legend);
  EXPECT_TRUE(layout.lines.empty());
}

TEST(LayoutChart, TitleCentredAtTheTop) {
  TChart chart;
  const ChartLayout layout = LayoutChart(chart, 410, 293, FakeMetrics(), '.');
  // "TChart" has six characters of 6 px, so the box is 36 wide and starts at (410 - 36) / 2 = 187.
  EXPECT_EQ(layout.titleBox.Width(), 6 * 6);
  EXPECT_EQ(layout.titleBox.left, (410 - 36) / 2);
  EXPECT_LT(layout.titleBox.top, 10);
}

TEST(LayoutChart, SampleCurvesTouchThePlotEdgesAndLabelMultiplesOfTheStep) {
  TChart chart;
  CreateSampleCurves(chart);
  const ChartLayout layout = LayoutChart(chart, 410, 293, FakeMetrics(), '.');
  const PixelRect& plot = layout.plot;

  ASSERT_EQ(layout.lines.size(), 3u);
  // Curve B runs from (-20, 80) to (50, 500): the left edge and the top.
  EXPECT_EQ(layout.lines[1].points.front().x, plot.left);
  EXPECT_EQ(layout.lines[1].points.back().y, plot.top);
  // Curve C from (0, 0) on the bottom edge to (100, 3.94) on the right one.
  EXPECT_EQ(layout.lines[2].points.front().y, plot.bottom);
  EXPECT_EQ(layout.lines[2].points.back().x, plot.right);
  for (const SeriesLine& line : layout.lines) {
    for (const PixelPoint& p : line.points) {
      ASSERT_TRUE(p.x >= plot.left && p.x <= plot.right && p.y >= plot.top && p.y <= plot.bottom);
    }
  }

  for (const AxisLayout* axis : {&layout.x, &layout.y}) {
    ASSERT_GT(axis->step, 0);
    ASSERT_FALSE(axis->labels.empty());
    // One more step beyond either end would leave the range, so no multiple that belongs on the
    // axis is left out.
    EXPECT_LT(axis->labels.front().value - axis->step, axis->range.min);
    EXPECT_GT(axis->labels.back().value + axis->step, axis->range.max);
    for (std::size_t i = 0; i < axis->labels.size(); ++i) {
      const AxisLabel& label = axis->labels[i];
      // Exact, because both ranges are wider than 1 and their steps are therefore whole numbers,
      // which doubles add and divide without error.
      EXPECT_EQ(std::remainder(label.value, axis->step), 0) << label.value;
      EXPECT_EQ(label.text, LabelText(label.value, '.'));
      if (i > 0) {
        EXPECT_EQ(label.value - axis->labels[i - 1].value, axis->step);
      }
    }
  }
  // The step follows the axis length: the left axis is 293 px minus the
  // title and the bottom labels, labels 12 px high.
  EXPECT_EQ(layout.y.step, LabelStep(500, plot.bottom - plot.top, 12));
  // Both 0 and 500 are multiples of the step, so the outer labels lie right on the plot's edges.
  EXPECT_EQ(layout.y.labels.front().pixel, plot.bottom);
  EXPECT_EQ(layout.y.labels.back().pixel, plot.top);
  EXPECT_EQ(layout.x.labels.front().text, "-20");
  EXPECT_EQ(layout.x.labels.back().text, "100");

  ASSERT_TRUE(layout.legend);
  EXPECT_EQ(layout.legendBox.top, 29);  // a tenth of the height
  EXPECT_LT(plot.right, layout.legendBox.left);
  // The shadow belongs to the legend's extent: it ends 6 px before the last pixel column, 409.
  EXPECT_EQ(layout.legendBox.right + ChartLayout::kShadow, 410 - 1 - 6);
  EXPECT_EQ(Texts(layout.legendRows), (std::vector<std::string>{"Series 0", "Series 1", "Series 2"}));
  // Rows stacked one below the other inside the box, each symbol before its text.
  const PixelRect& box = layout.legendBox;
  for (std::size_t i = 0; i < layout.legendRows.size(); ++i) {
    const LegendRow& row = layout.legendRows[i];
    EXPECT_TRUE(row.symbol.left > box.left && row.symbol.right < row.textBox.left);
    EXPECT_TRUE(row.textBox.top > box.top && row.textBox.bottom < box.bottom && row.textBox.right < box.right);
    EXPECT_GE(row.textBox.Width(), 6 * static_cast<int>(row.text.size()));
    EXPECT_TRUE(row.symbol.top >= row.textBox.top && row.symbol.top <= row.textBox.bottom);
    if (i > 0) {
      // Box edges are inclusive, so a row that starts one pixel below the previous bottom touches
      // it without a gap or an overlap.
      EXPECT_EQ(row.textBox.top, layout.legendRows[i - 1].textBox.bottom + 1);
    }
  }
}

// The left edge is first guessed from a sample of the points; an extreme the
// sample misses must still set the range, the labels and the columns.
TEST(LayoutChart, AnExtremeBetweenTheSampledPointsStillCounts) {
  TChart chart;
  std::vector<double> xs(10'000), ys(10'000);
  for (std::size_t i = 0; i < xs.size(); ++i) {
    xs[i] = static_cast<double>(i);
    ys[i] = static_cast<double>(i % 10);
  }
  ys[5001] = 1'000'000;  // 10000 / 256 = 39 apart: 5001 is not sampled
  TLineSeries& series = chart.AddSeries(std::make_unique<TLineSeries>());
  // Passed without std::move, since both vectors are needed again for the expected columns below.
  series.AddXYs(xs, ys);
  const ChartLayout layout = LayoutChart(chart, 410, 293, FakeMetrics(), '.');
  EXPECT_EQ(layout.y.range.max, 1'000'000);
  EXPECT_EQ(layout.y.labels.back().text, "1,000,000");
  // The margin of 6, the nine characters of "1,000,000" at 6 px, the tick and one pixel. Had the
  // plot kept an edge guessed from the sampled values, which are at most 9, it would start much
  // further left.
  EXPECT_EQ(layout.plot.left, 6 + 9 * 6 + ChartLayout::kTick + 1);
  // The columns are those of the final plot.
  const AxisMapping mx(layout.x.range, layout.plot.left, layout.plot.right);
  const AxisMapping my(layout.y.range, layout.plot.bottom, layout.plot.top);
  std::vector<PixelPoint> expected;
  // Reducing the points again with the final edges shows that no columns computed for the first
  // guess have survived.
  ReduceToColumns(xs, ys, mx, my, expected);
  ASSERT_EQ(layout.lines.size(), 1u);
  EXPECT_EQ(layout.lines[0].points, expected);
  EXPECT_EQ(layout.lines[0].points.front().x, layout.plot.left);
  EXPECT_EQ(layout.lines[0].points.back().x, layout.plot.right);
}

// The two charts differ in nothing but ShowInLegend, so the left edges must agree and the
// difference on the right is the legend's.
TEST(LayoutChart, TheLegendNarrowsThePlot) {
  TChart listed, unlisted;
  AddSeries(listed, {{0, 0}, {1, 1}});
  AddSeries(unlisted, {{0, 0}, {1, 1}});
  AddSeries(listed, {{0, 0}, {1, 1}});
  AddSeries(unlisted, {{0, 0}, {1, 1}});
  for (int s = 0; s < 2; ++s) unlisted.Series(s).ShowInLegend = false;
  const ChartLayout with = LayoutChart(listed, 410, 293, FakeMetrics(), '.');
  const ChartLayout without = LayoutChart(unlisted, 410, 293, FakeMetrics(), '.');
  ASSERT_TRUE(with.legend);
  EXPECT_FALSE(without.legend);
  EXPECT_LT(with.plot.right, without.plot.right);
  EXPECT_EQ(with.plot.left, without.plot.left);
}

TEST(LayoutChart, LegendRowsThatDoNotFitAreLeftOut) {
  TChart chart;
  std::vector<std::pair<double, double>> points;
  for (int i = 0; i < 100; ++i) points.push_back({i, i});
  AddSeries(chart, points);
  struct Case {
    int height;
    std::size_t rows;
  } cases[] = {
      {293, 17},  // rows of 14 px from 29 down to 293 - 6 - 2, padding 3 at either end
      {100, 5},
      {30, 0},
  };
  // Worked out for a height of 100: the legend starts at 10 and may reach 92, the padding takes 6
  // of those 82, and 76 / 14 leaves 5 rows. For 30 it is 13 / 14, no row at all, and then there is
  // no legend, not even an empty box.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.height);
    const ChartLayout layout = LayoutChart(chart, 410, c.height, FakeMetrics(), '.');
    EXPECT_EQ(layout.legendRows.size(), c.rows);
    EXPECT_EQ(layout.legend, c.rows > 0);
    if (layout.legend) {
      EXPECT_EQ(layout.legendBox.top, c.height / 10);
      EXPECT_LE(layout.legendBox.bottom + ChartLayout::kShadow, c.height - 1);
      EXPECT_EQ(layout.legendRows.front().text, "0 ");
    }
  }
}

TEST(LayoutChart, AVeryWideLegendRowTakesAtMostHalfTheChart) {
  TChart chart;
  AddSeries(chart, {{0, 0}, {1, 1}}).Name = std::string(100, 'n');
  AddSeries(chart, {{0, 1}, {1, 0}});
  const ChartLayout layout = LayoutChart(chart, 410, 293, FakeMetrics(), '.');
  ASSERT_TRUE(layout.legend);
  // 100 characters would take 600 px; the box stops at 410 / 2.
  EXPECT_EQ(layout.legendBox.Width(), 205);
  EXPECT_GT(layout.plot.Width(), 100);
}

TEST(LayoutChart, SeriesWithFewerThanTwoPointsDrawNothing) {
  TChart chart;
  AddSeries(chart, {{1, 1}});
  AddSeries(chart, {{0, 0}, {2, 2}});
  const ChartLayout layout = LayoutChart(chart, 410, 293, FakeMetrics(), '.');
  ASSERT_EQ(layout.lines.size(), 1u);
  // The one line is that of the second series, so an index into lines is not a series index. The
  // colour still follows the position in the chart: green belongs to series 1.
  EXPECT_EQ(layout.lines[0].color, clGreen);
}

TEST(LayoutChart, AnySizeGivesASaneLayout) {
  TChart chart;
  CreateSampleCurves(chart);
  for (const auto& [w, h] : std::vector<std::pair<int, int>>{{0, 0}, {1, 1}, {30, 20}, {60, 400}, {4000, 3000}}) {
    SCOPED_TRACE(testing::Message() << w << "x" << h);
    const ChartLayout layout = LayoutChart(chart, w, h, FakeMetrics(), '.');
    for (const SeriesLine& line : layout.lines) {
      for (const PixelPoint& p : line.points) {
        // In charts too small for their title and labels, a plot whose left edge had passed its
        // right one would fail this for whatever point is drawn.
        ASSERT_TRUE(p.x >= layout.plot.left && p.x <= layout.plot.right);
      }
    }
  }
}

TEST(LayoutChart, ATinyRangeAtAHugeValueStillGetsItsLabels) {
  TChart chart;
  // Doubles near 1e10 are about 1.9e-6 apart, so this range holds just five steps from one double
  // to the next. Labels found by adding a smaller step to a double would not move on; the bound of
  // 50 guards against that. At three decimals the first label reads as the plain round number.
  AddSeries(chart, {{1e10, 1e10}, {1e10 + 1e-5, 1e10 + 1e-5}});
  const ChartLayout layout = LayoutChart(chart, 410, 293, FakeMetrics(), '.');
  for (const AxisLayout* axis : {&layout.x, &layout.y}) {
    ASSERT_FALSE(axis->labels.empty());
    EXPECT_LE(axis->labels.size(), 50u);
    EXPECT_EQ(axis->labels.front().text, "10,000,000,000");
  }
}

// Every hard table, loaded, lays out by the display rules at every size
// from nothing to 4000 x 4000, under its decimal separator.
TEST(LayoutChart, EveryHardTableKeepsTheDisplayRules) {
  for (const HardTable& table : HardTables()) {
    SCOPED_TRACE(table.name);
    // Set before the table is read, because ReadTable takes no separator of its own, while
    // LayoutChart and the rules are given the same one below.
    SetDecimalSeparator(table.separator);
    TChart chart;
    ASSERT_NO_THROW(ReadTable(table.text, chart));
    for (const auto& [w, h] : std::vector<std::pair<int, int>>{{0, 0}, {1, 1}, {30, 20}, {410, 293}, {4000, 4000}}) {
      SCOPED_TRACE(testing::Message() << w << "x" << h);
      const ChartLayout layout = LayoutChart(chart, w, h, FakeMetrics(), table.separator);
      // BrokenLayoutRule returns a text about the broken rule, or an empty one if the layout keeps
      // them all.
      EXPECT_EQ(BrokenLayoutRule(chart, layout, FakeMetrics(), table.separator), "");
      if (w == 410 && chart.Series(0).Count() > 0) {
        // A plot area that the labels leave room for has labels on both axes.
        if (layout.plot.Width() > 1) {
          EXPECT_FALSE(layout.x.labels.empty());
        }
        EXPECT_FALSE(layout.y.labels.empty());
      }
    }
  }
  // The setting outlives this test, and the table in the next one is written with a decimal point.
  SetDecimalSeparator('.');
}

TEST(LayoutChart, TheHangingTableOfSubnormalsGetsLabelsAndALine) {
  TChart chart;
  // The y values span a single subnormal. The step its labels need is zero as a double, so a loop
  // that adds it would not get anywhere.
  ReadTable("0 0 \r\n1 4.94065645841247E-324 \r\n", chart);
  const ChartLayout layout = LayoutChart(chart, 410, 293, FakeMetrics(), '.');
  EXPECT_GT(layout.y.labels.size(), 1u);
  ASSERT_EQ(layout.lines.size(), 1u);
  // From the bottom left corner to the top right one.
  EXPECT_EQ(layout.lines[0].points.front(), (PixelPoint{layout.plot.left, layout.plot.bottom}));
  EXPECT_EQ(layout.lines[0].points.back(), (PixelPoint{layout.plot.right, layout.plot.top}));
}

TEST(LayoutChart, ManySeriesAndLongNamesKeepTheRules) {
  TChart chart;
  for (int s = 0; s < 500; ++s) {
    // Makes y run from -499 to about 5e302, far apart in size on one axis, while every third
    // series has a name of 300 characters, wider than half of the smaller charts.
    TLineSeries& series = AddSeries(chart, {{s, -s}, {s + 1.5, s * 1e300}});
    if (s % 3 == 0) series.Name = std::string(300, static_cast<char>('a' + s % 26));
  }
  for (const auto& [w, h] : std::vector<std::pair<int, int>>{{0, 0}, {60, 40}, {410, 293}, {4000, 4000}}) {
    SCOPED_TRACE(testing::Message() << w << "x" << h);
    const ChartLayout layout = LayoutChart(chart, w, h, FakeMetrics(), ',');
    EXPECT_EQ(BrokenLayoutRule(chart, layout, FakeMetrics(), ','), "");
    if (layout.legend) {
      EXPECT_LE(layout.legendBox.Width(), w / 2);
    }
  }
}

// Text measurements that a font can give too: nothing wide or high, or more
// than the chart.
TEST(LayoutChart, AnyTextMetricsKeepTheRules) {
  TChart chart;
  CreateSampleCurves(chart);
  for (const auto& [charWidth, lineHeight] : std::vector<std::pair<int, int>>{{0, 0}, {1, 1}, {0, 30}, {50, 0}, {500, 500}}) {
    SCOPED_TRACE(testing::Message() << charWidth << "/" << lineHeight);
    // The init capture is needed because a structured binding cannot be captured by name before
    // C++20. Sizes of zero matter since the number of labels that fit is length / (size + size /
    // 10), which has no value for a size of zero.
    const TextMetrics metrics{[cw = charWidth](std::string_view text) { return static_cast<int>(text.size()) * cw; },
                              lineHeight};
    const ChartLayout layout = LayoutChart(chart, 410, 293, metrics, '.');
    EXPECT_EQ(BrokenLayoutRule(chart, layout, metrics, '.'), "");
  }
}

TEST(ReduceToColumns, PointsInColumnsOfTheirOwnStayAsTheyAre) {
  const std::vector<double> xs{0, 1, 2, 3, 4}, ys{0, 4, 1, 3, 2};
  // The y mapping is given 40 for the minimum and 0 for the maximum, so larger values get smaller
  // pixel rows: y = 4 lands on 0 and y = 1 on 30.
  const AxisMapping mx({0, 4}, 10, 50), my({0, 4}, 40, 0);
  std::vector<PixelPoint> out;
  ReduceToColumns(xs, ys, mx, my, out);
  EXPECT_EQ(out, (std::vector<PixelPoint>{{10, 40}, {20, 0}, {30, 30}, {40, 10}, {50, 20}}));
}

TEST(ReduceToColumns, FewerThanTwoPointsGiveNoLine) {
  const std::vector<double> one{1};
  // Filled beforehand to show that the output is cleared even when there is no line to put into
  // it.
  std::vector<PixelPoint> out{{1, 1}};
  ReduceToColumns(one, one, AxisMapping({0, 2}, 0, 10), AxisMapping({0, 2}, 10, 0), out);
  EXPECT_TRUE(out.empty());
}

TEST(ReduceToColumns, KeepsFirstLowestHighestAndLastOfEachColumn) {
  // Columns of four points each: 0..3 -> 0, 4..7 -> 1.
  const std::vector<double> xs{0, 0.1, 0.2, 0.3, 1, 1.1, 1.2, 1.3};
  const std::vector<double> ys{5, 9, 1, 6, 2, 0, 8, 3};
  const AxisMapping mx({0, 1.3}, 0, 1), my({0, 9}, 0, 9);
  std::vector<PixelPoint> out;
  ReduceToColumns(xs, ys, mx, my, out);
  // The lowest comes before the highest whatever their order in the data: column 0 meets 9 before
  // 1, yet gives 5, 1, 9, 6. The same strip of pixels is covered either way, and the first and
  // last points keep the joins to the neighbouring columns.
  EXPECT_EQ(out, (std::vector<PixelPoint>{{0, 5}, {0, 1}, {0, 9}, {0, 6}, {1, 2}, {1, 0}, {1, 8}, {1, 3}}));
}

// The reduced polyline paints exactly the pixels of the whole one, also
// where a column's extremes are met from either side.
TEST(ReduceToColumns, PaintsTheSamePixelsAsEverySegment) {
  constexpr int n = 200'000;
  std::vector<double> xs(n), ys(n);
  for (int i = 0; i < n; ++i) {
    xs[static_cast<std::size_t>(i)] = i;
    // The two waves add up to at most 120 in size, which fits the y mapping's range, so no point
    // falls outside the image.
    ys[static_cast<std::size_t>(i)] = std::sin(i * 0.0007) * 100 + std::sin(i * 0.37) * 20;
  }
  const AxisMapping mx({0, n - 1}, 0, 299), my({-120, 120}, 199, 0);
  std::vector<PixelPoint> reduced;
  ReduceToColumns(xs, ys, mx, my, reduced);
  // 200,000 points share 300 columns, some 667 in each, and at most four of those are kept.
  EXPECT_LE(reduced.size(), 4u * 300);

  const auto paint = [](const std::vector<PixelPoint>& points) {
    QImage image(300, 200, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    // A pen of width 0 is one pixel wide whatever the scale, so the images compare which pixels
    // the segments cover, not how thick they are.
    painter.setPen(QPen(Qt::black, 0));
    DrawSegments(painter, points);
    return image;
  };
  std::vector<PixelPoint> all;
  for (int i = 0; i < n; ++i) {
    all.push_back({static_cast<int>(std::lround(mx(xs[static_cast<std::size_t>(i)]))),
                   static_cast<int>(std::lround(my(ys[static_cast<std::size_t>(i)])))});
  }
  const std::vector<PixelPoint>& few = reduced;
  EXPECT_TRUE(paint(all) == paint(few));
}

// The runs of the columns, whatever the spacing of the points from one
// column to the next, are those of a point-by-point walk.
TEST(ColumnRuns, AgreeWithAWalkThroughEveryPoint) {
  struct Case {
    const char* name;
    // The gaps are zero or more, which keeps the x values ascending as they are summed up.
    double (*gap)(std::size_t i);  // from point i - 1 to point i
  };
  const Case cases[] = {
      {"even", [](std::size_t) { return 1.0; }},
      {"growing", [](std::size_t i) { return double(i % 5000) * 0.01; }},
      {"bursts", [](std::size_t i) { return i % 997 == 0 ? 3000.0 : i % 3 == 0 ? 0.0 : 0.25; }},
      {"runs of equal x", [](std::size_t i) { return i % 250 == 0 ? 40.0 : 0.0; }},
  };
  constexpr std::size_t n = 60'000;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<double> xs(n), ys(n);
    for (std::size_t i = 0; i < n; ++i) {
      xs[i] = i == 0 ? 0 : xs[i - 1] + c.gap(i);
      ys[i] = std::sin(double(i) * 0.37) * 10 + double(i % 11);
    }
    const AxisMapping mx({xs.front(), xs.back()}, 3, 402);
    // The plain walk opens a run when the column changes and leaves out columns without points. In
    // "bursts" a gap of 3000 passes over about six columns, so ColumnRuns has to skip them as
    // well.
    std::vector<ColumnRun> expected;
    for (std::size_t i = 0; i < n; ++i) {
      const int column = PixelOf(mx(xs[i]));
      if (expected.empty() || expected.back().column != column) {
        expected.push_back({column, ys[i], ys[i], ys[i], ys[i]});
      } else {
        ColumnRun& run = expected.back();
        // The right side is built from the old run before it is assigned, so the first value, the
        // lowest and the highest carry over while the last is replaced.
        run = {column, run.first, std::min(run.low, ys[i]), std::max(run.high, ys[i]), ys[i]};
      }
    }
    const SeriesSummary summary(xs, ys);
    // The same runs are expected with and without the summary, which may save work but not change
    // a result. The cast gives both list entries one type.
    for (const SeriesSummary* digest : {static_cast<const SeriesSummary*>(nullptr), &summary}) {
      std::vector<ColumnRun> runs;
      ColumnRuns(xs, ys, 0, n, mx, digest, runs);
      // Stops here on a different count, so the loop below cannot read past the shorter list.
      ASSERT_EQ(runs.size(), expected.size());
      for (std::size_t k = 0; k < runs.size(); ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(runs[k].column, expected[k].column);
        // Exact comparison is right for these doubles: they are picked from the data, not
        // calculated.
        EXPECT_EQ(runs[k].first, expected[k].first);
        EXPECT_EQ(runs[k].low, expected[k].low);
        EXPECT_EQ(runs[k].high, expected[k].high);
        EXPECT_EQ(runs[k].last, expected[k].last);
      }
    }
  }
}

TEST(AxisMapping, EndsLandOnTheGivenPixelsAndOneValueHalfway) {
  const AxisMapping m({-20, 100}, 40, 280);
  EXPECT_EQ(m(-20), 40);
  EXPECT_EQ(m(100), 280);
  EXPECT_EQ(m(40), 160);
  // Equal ends would divide by zero, so one value is put halfway, the same place where AxisLabels
  // puts its label.
  EXPECT_EQ(AxisMapping({3, 3}, 0, 100)(3), 50);
  // A span beyond the double range still maps.
  const AxisMapping huge({-1.5e308, 1.5e308}, 0, 100);
  // The span of 3e308 is infinite as a double, and dividing by it would put every value on the
  // first pixel.
  EXPECT_EQ(huge(0), 50);
  EXPECT_EQ(huge(1.5e308), 100);
  // So does a span of one subnormal.
  const AxisMapping tiny({0, 4.94065645841247e-324}, 0, 100);
  EXPECT_EQ(tiny(0), 0);
  EXPECT_EQ(tiny(4.94065645841247e-324), 100);
  // Reversed pixels as on a y axis, with a span that is subnormal too: the maximum belongs on 0
  // and zero still in the middle.
  const AxisMapping minusTiny({-1e-320, 1e-320}, 100, 0);
  EXPECT_EQ(minusTiny(0), 50);
  EXPECT_EQ(minusTiny(1e-320), 0);
}

}  // namespace
