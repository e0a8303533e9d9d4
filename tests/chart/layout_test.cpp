#include "chart/layout.h"

#include <gtest/gtest.h>

#include <array>
#include <cfloat>
#include <charconv>
#include <cmath>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "chart/series_summary.h"
#include "chart/views.h"
#include "core/column_table.h"
#include "core/number_text.h"
#include "core/sample_curves.h"
#include "fuzz/chart_layout_rules.h"
#include "tests/chart/hard_tables.h"
#include "tests/chart/layout_fixtures.h"

namespace {

// Without a series the title and the plot still get their boxes, but labelledAxes stays false,
// which sets this case apart from a series that holds no points. The title is the default one, as
// nothing here sets it.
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

// An empty series is enough to switch the axis labels on. With no point to give a range, both axes
// fall back to 0 to 0, where a single label remains.
TEST(LayoutChart, DesignTimeSeriesGivesZeroToZeroAxesAndNoLegend) {
  TChart chart;
  AddSeries(chart, {}).ShowInLegend = false;
  const ChartLayout layout = LayoutChart(chart, 410, 293, FakeMetrics(), '.');
  EXPECT_TRUE(layout.labelledAxes);
  for (const AxisLayout* axis : {&layout.x, &layout.y}) {
    EXPECT_EQ(axis->range.min, 0);
    EXPECT_EQ(axis->range.max, 0);
    // Fatal rather than an expectation, because the next line indexes the first label.
    ASSERT_EQ(axis->labels.size(), 1u);
    EXPECT_EQ(axis->labels[0].text, "0");
  }
  EXPECT_FALSE(layout.legend);
  EXPECT_TRUE(layout.lines.empty());
}

// The default title "TChart" has six characters of 6 pixels, so the box is 36 wide and starts at
// (410 - 36) / 2 = 187.
TEST(LayoutChart, TitleCentredAtTheTop) {
  TChart chart;
  const ChartLayout layout = LayoutChart(chart, 410, 293, FakeMetrics(), '.');
  EXPECT_EQ(layout.titleBox.Width(), 6 * 6);
  EXPECT_EQ(layout.titleBox.left, (410 - 36) / 2);
  EXPECT_LT(layout.titleBox.top, 10);
}

// The three curves together span x from -20 to 100 and y from 0 to 500. Those extremes must land
// exactly on the plot's edges, and nothing may fall outside them.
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
    // One more step beyond the first or last label would leave the range, so no multiple of the
    // step is missing at either end.
    EXPECT_LT(axis->labels.front().value - axis->step, axis->range.min);
    EXPECT_GT(axis->labels.back().value + axis->step, axis->range.max);
    for (std::size_t i = 0; i < axis->labels.size(); ++i) {
      const AxisLabel& label = axis->labels[i];
      // std::remainder is exact, so this asks for true multiples in doubles. It holds for
      // whole-number steps like those of these curves; a step of 0.1 would fail at 0.3, whose
      // remainder is about -2.8E-17.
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
  // Pixel rows grow downwards, so the smallest value, 0, sits on the plot's bottom and the
  // largest, 500, on its top.
  EXPECT_EQ(layout.y.labels.front().pixel, plot.bottom);
  EXPECT_EQ(layout.y.labels.back().pixel, plot.top);
  EXPECT_EQ(layout.x.labels.front().text, "-20");
  EXPECT_EQ(layout.x.labels.back().text, "100");

  ASSERT_TRUE(layout.legend);
  EXPECT_EQ(layout.legendBox.top, 29);  // a tenth of the height
  EXPECT_LT(plot.right, layout.legendBox.left);
  // The shadow counts as part of the legend's extent: its right end stays 6 pixels short of the
  // last pixel column, 410 - 1.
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
      // Box edges are inclusive, hence the + 1: the next row starts on the pixel after the
      // previous one's bottom.
      EXPECT_EQ(row.textBox.top, layout.legendRows[i - 1].textBox.bottom + 1);
    }
  }
}

// The left edge is first guessed from a sample of the points; an extreme the
// sample misses must still set the range, the labels and the columns.
TEST(LayoutChart, AnExtremeBetweenTheSampledPointsStillCounts) {
  // The y values run from 0 to 9 except for a single spike. Multiples of 39 near it are 4992 and
  // 5031, so a sample at that spacing sees one-digit values and guesses a left margin far too
  // narrow for "1,000,000".
  TChart chart;
  std::vector<double> xs(10'000), ys(10'000);
  for (std::size_t i = 0; i < xs.size(); ++i) {
    xs[i] = static_cast<double>(i);
    ys[i] = static_cast<double>(i % 10);
  }
  ys[5001] = 1'000'000;  // 10000 / 256 = 39 apart: 5001 is not sampled
  TLineSeries& series = chart.AddSeries(std::make_unique<TLineSeries>());
  series.AddXYs(xs, ys);
  const ChartLayout layout = LayoutChart(chart, 410, 293, FakeMetrics(), '.');
  EXPECT_EQ(layout.y.range.max, 1'000'000);
  EXPECT_EQ(layout.y.labels.back().text, "1,000,000");
  // The margin of 6, nine characters of "1,000,000" at 6 pixels, the tick and one more pixel. A
  // left edge kept from the sampled guess would be smaller.
  EXPECT_EQ(layout.plot.left, 6 + 9 * 6 + ChartLayout::kTick + 1);
  // The columns are those of the final plot.
  const AxisMapping mx(layout.x.range, layout.plot.left, layout.plot.right);
  // Bottom comes before top because the range's minimum maps to the first pixel given. Swapping
  // them would turn the curve upside down.
  const AxisMapping my(layout.y.range, layout.plot.bottom, layout.plot.top);
  std::vector<PixelPoint> expected;
  ReduceToColumns(xs, ys, mx, my, expected);
  ASSERT_EQ(layout.lines.size(), 1u);
  // The reduction is repeated here with the mappings of the finished layout. Points reduced
  // against the guessed left edge would sit in other columns and differ.
  EXPECT_EQ(layout.lines[0].points, expected);
  EXPECT_EQ(layout.lines[0].points.front().x, layout.plot.left);
  EXPECT_EQ(layout.lines[0].points.back().x, layout.plot.right);
}

// The two charts hold the same points and differ just in ShowInLegend, so a difference in the plot
// comes from the legend. The left edges agree because the y labels, which set them, are the same.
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
  // Expected row counts by chart height. At 100 the box starts at 10: five rows of 14 with 6 of
  // padding reach 86, while a sixth would reach 100, past the limit of 100 - 8 = 92. At 30 one row
  // with its padding needs 20 pixels from 3, and the limit of 22 leaves 19.
  struct Case {
    int height;
    std::size_t rows;
  } cases[] = {
      {293, 17},  // rows of 14 px from 29 down to 293 - 6 - 2, padding 3 at either end
      {100, 5},
      {30, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.height);
    const ChartLayout layout = LayoutChart(chart, 410, c.height, FakeMetrics(), '.');
    EXPECT_EQ(layout.legendRows.size(), c.rows);
    // When not even one row fits, the legend is dropped as a whole instead of being drawn as an
    // empty box.
    EXPECT_EQ(layout.legend, c.rows > 0);
    if (layout.legend) {
      EXPECT_EQ(layout.legendBox.top, c.height / 10);
      EXPECT_LE(layout.legendBox.bottom + ChartLayout::kShadow, c.height - 1);
      // A chart with a single series lists that series' y values instead of its name, each
      // followed by a blank.
      EXPECT_EQ(layout.legendRows.front().text, "0 ");
    }
  }
}

// A name of 100 characters measures 600 pixels, more than the whole chart. The box is held to 410
// / 2 = 205. The second series is needed to make the legend list names; alone, the first would
// list its points.
TEST(LayoutChart, AVeryWideLegendRowTakesAtMostHalfTheChart) {
  TChart chart;
  AddSeries(chart, {{0, 0}, {1, 1}}).Name = std::string(100, 'n');
  AddSeries(chart, {{0, 1}, {1, 0}});
  const ChartLayout layout = LayoutChart(chart, 410, 293, FakeMetrics(), '.');
  ASSERT_TRUE(layout.legend);
  EXPECT_EQ(layout.legendBox.Width(), 205);
  EXPECT_GT(layout.plot.Width(), 100);
}

TEST(LayoutChart, SeriesWithFewerThanTwoPointsDrawNothing) {
  TChart chart;
  AddSeries(chart, {{1, 1}});
  AddSeries(chart, {{0, 0}, {2, 2}});
  const ChartLayout layout = LayoutChart(chart, 410, 293, FakeMetrics(), '.');
  // The lines skip the series with one point, so an index into lines is not a series index. The
  // remaining line keeps green, the colour of the second series, and does not move up to the first
  // colour.
  ASSERT_EQ(layout.lines.size(), 1u);
  EXPECT_EQ(layout.lines[0].color, clGreen);
}

// A hidden series draws no line and greys its legend row; the axes, the
// labels and the plot stay as with every curve shown.
TEST(LayoutChart, AHiddenSeriesDrawsNoLineAndKeepsTheAxes) {
  TChart chart;
  CreateSampleCurves(chart);
  const ChartLayout shown = LayoutChart(chart, 410, 293, FakeMetrics(), '.');
  for (const std::optional<ChartView> view :
       {std::optional<ChartView>{}, std::optional<ChartView>{ChartView{{0, 50}, {0, 300}}}}) {
    SCOPED_TRACE(view ? "a view" : "all points");
    const ChartLayout all = LayoutChart(chart, 410, 293, FakeMetrics(), '.', view);
    // The flags go by series index and may be shorter than the series list: here they hide series
    // 1, and series 2, which has no flag, stays visible.
    const ChartLayout hidden = LayoutChart(chart, 410, 293, FakeMetrics(), '.', view, nullptr, {false, true});
    ASSERT_EQ(hidden.lines.size(), all.lines.size() - 1);
    EXPECT_EQ(hidden.lines[0].color, clRed);
    EXPECT_EQ(hidden.lines[1].color, clYellow);
    EXPECT_EQ(hidden.lines[1].points, all.lines[2].points);
    EXPECT_EQ(hidden.plot.left, all.plot.left);
    EXPECT_EQ(hidden.plot.right, all.plot.right);
    EXPECT_EQ(hidden.x.range.min, all.x.range.min);
    EXPECT_EQ(hidden.y.range.max, all.y.range.max);
    ASSERT_EQ(hidden.legendRows.size(), 3u);
    for (int s = 0; s < 3; ++s) {
      EXPECT_EQ(hidden.legendRows[static_cast<std::size_t>(s)].series, s);
      // The hidden series keeps its row and its index in the legend, so a click on the row can
      // still find the series and show it again.
      EXPECT_EQ(hidden.legendRows[static_cast<std::size_t>(s)].hidden, s == 1);
    }
  }
}

// Sizes from nothing, through ones too small for labels and legend, up to a large window. Wherever
// lines are drawn, their points must stay between the plot's left and right edges.
TEST(LayoutChart, AnySizeGivesASaneLayout) {
  TChart chart;
  CreateSampleCurves(chart);
  for (const auto& [w, h] : std::vector<std::pair<int, int>>{{0, 0}, {1, 1}, {30, 20}, {60, 400}, {4000, 3000}}) {
    SCOPED_TRACE(testing::Message() << w << "x" << h);
    const ChartLayout layout = LayoutChart(chart, w, h, FakeMetrics(), '.');
    for (const SeriesLine& line : layout.lines) {
      for (const PixelPoint& p : line.points) {
        ASSERT_TRUE(p.x >= layout.plot.left && p.x <= layout.plot.right);
      }
    }
  }
}

// Near 1e10 neighbouring doubles are about 1.9E-6 apart, so the added 1E-5 is stored as just five
// such units. A label loop that adds a smaller step to 1e10 would not advance at all, and the
// limit of 50 labels catches one that runs on.
TEST(LayoutChart, ATinyRangeAtAHugeValueStillGetsItsLabels) {
  TChart chart;
  AddSeries(chart, {{1e10, 1e10}, {1e10 + 1e-5, 1e10 + 1e-5}});
  const ChartLayout layout = LayoutChart(chart, 410, 293, FakeMetrics(), '.');
  for (const AxisLayout* axis : {&layout.x, &layout.y}) {
    ASSERT_FALSE(axis->labels.empty());
    EXPECT_LE(axis->labels.size(), 50u);
    EXPECT_EQ(axis->labels.front().text, "10,000,000,000");
  }
}

// Values a table can hold but "#,##0.###" cannot show on a chart of 410 x
// 293: labels hundreds of characters wide, or alike. The plot keeps its
// third, each axis's labels fit beside it and read apart, in the number text
// where they must, and the curve is drawn.
TEST(LayoutChart, LargeAndTinyValuesKeepThePlotAndLabelsThatReadApart) {
  struct Case {
    const char* name;
    const char* table;
    // Whether an axis has to leave "#,##0.###" for the number text. Values such as 1E-7 would read
    // "0" in three decimals, and 1E300 would take hundreds of digits; the row of ordinary values
    // checks that the switch is not made without need.
    bool xInNumberText, yInNumberText;
  } cases[] = {
      {"y up to 1E300", "0 1 \r\n1 1E300 \r\n2 5E299 \r\n", false, true},
      {"y over all the doubles", "0 -1.7976931348623E308 \r\n1 1.7976931348623E308 \r\n", false, true},
      {"x up to 1E300", "0 1 \r\n1E300 2 \r\n", true, false},
      {"x over all the doubles", "-1.7976931348623E308 1 \r\n1.7976931348623E308 2 \r\n", true, false},
      {"one column of 7E299", "0 7E299 \r\n1 7E299 \r\n2 7E299 \r\n", false, true},
      {"y from 1E-7 to 3E-7", "0 1E-7 \r\n1 3E-7 \r\n2 2E-7 \r\n", false, true},
      {"x from 1E-7 to 3E-7", "1E-7 0 \r\n3E-7 1 \r\n", true, false},
      {"subnormal y", "0 0 \r\n1 4.94065645841247E-324 \r\n2 1E-323 \r\n", false, true},
      {"ordinary values", "0 -20 \r\n1 500 \r\n2 33.3333333333333 \r\n", false, false},
  };
  const TextMetrics metrics = FakeMetrics();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TChart chart;
    ReadTable(c.table, chart);
    const ChartLayout layout = LayoutChart(chart, 410, 293, metrics, '.');
    EXPECT_EQ(BrokenLayoutRule(chart, layout, metrics, '.'), "");
    // The labels may not squeeze the plot below a third of the chart's width, here 136 pixels.
    EXPECT_GE(layout.plot.right - layout.plot.left, 410 / 3);
    EXPECT_EQ(layout.x.numberText, c.xInNumberText);
    EXPECT_EQ(layout.y.numberText, c.yInNumberText);
    for (const AxisLayout* axis : {&layout.x, &layout.y}) {
      ASSERT_FALSE(axis->labels.empty());
      EXPECT_FALSE(NeighboursReadTheSame(axis->labels)) << axis->labels[0].text;
      for (const AxisLabel& label : axis->labels) {
        // At 6 pixels a character, 22 characters are 132 pixels. The longest value in these
        // tables, "-1.7976931348623E308", has 20.
        EXPECT_LE(static_cast<int>(label.text.size()), 22) << label.text;
        EXPECT_TRUE(label.box.left >= 0 && label.box.right <= 409) << label.text;
      }
    }
    for (std::size_t i = 1; i < layout.x.labels.size(); ++i) {
      // Strictly less, as the boxes' edges are inclusive: two x labels sharing a pixel column
      // would touch.
      EXPECT_LT(layout.x.labels[i - 1].box.right, layout.x.labels[i].box.left) << layout.x.labels[i].text;
    }
    for (const LegendRow& row : layout.legendRows) {
      EXPECT_LE(metrics.width(row.text), row.textBox.Width()) << row.text;
      EXPECT_LE(row.textBox.right, 409);
    }
    ASSERT_EQ(layout.lines.size(), 1u);
    EXPECT_GE(layout.lines[0].points.size(), 2u);
  }
}

// x from 100000000 to 100000000.000002 beside the short labels of a y from
// 1 to 2: "#,##0.###" writes every bottom label "100,000,000", and the first
// of them, centred on the plot's left edge, would stand out of the chart.
// The number text tells them apart at the step its own width leaves (the
// double nearest to the upper end lies below 100000000.000002), and
// every label lies inside the chart, none over another.
TEST(LayoutChart, ANarrowXRangeAtAHundredMillionReadsApartInsideTheChart) {
  TChart chart;
  ReadTable("100000000 1 \r\n100000000.000002 2 \r\n", chart);
  const TextMetrics metrics = FakeMetrics();
  const ChartLayout layout = LayoutChart(chart, 410, 293, metrics, '.');
  EXPECT_EQ(BrokenLayoutRule(chart, layout, metrics, '.'), "");
  EXPECT_TRUE(layout.x.numberText);
  std::vector<std::string> texts;
  for (const AxisLabel& label : layout.x.labels) texts.push_back(label.text);
  EXPECT_EQ(texts, (std::vector<std::string>{"100000000", "100000000.000001"}));
  for (const AxisLayout* axis : {&layout.x, &layout.y}) {
    ASSERT_GE(axis->labels.size(), 2u);
    EXPECT_FALSE(NeighboursReadTheSame(axis->labels)) << axis->labels[0].text;
    for (const AxisLabel& label : axis->labels) {
      EXPECT_TRUE(label.box.left >= 0 && label.box.top >= 0 && label.box.right <= 409 && label.box.bottom <= 292)
          << label.text << " at " << label.box.left << ".." << label.box.right;
    }
  }
  for (std::size_t i = 1; i < layout.x.labels.size(); ++i) {
    EXPECT_LT(layout.x.labels[i - 1].box.right, layout.x.labels[i].box.left) << layout.x.labels[i].text;
  }
}

// The table text holds no decimal separator, so the comma passed to LayoutChart affects the label
// texts alone and ReadTable reads the same values under either setting.
TEST(LayoutChart, NumberTextLabelsSayTheirMultipleOfTheStep) {
  TChart chart;
  ReadTable("0 1E-7 \r\n1 3E-7 \r\n", chart);
  const ChartLayout layout = LayoutChart(chart, 410, 293, FakeMetrics(), ',');
  ASSERT_TRUE(layout.y.numberText);
  ASSERT_GE(layout.y.labels.size(), 2u);
  EXPECT_EQ(layout.y.labels.front().text, "1E-7");
  EXPECT_EQ(layout.y.labels.back().text, "3E-7");
  EXPECT_EQ(layout.y.labels[1].text, NumberLabelText(layout.y.labels[1].value, ','));
}

// About 55 notches of the wheel into the sample curves: "#,##0.###" would
// write every label alike ("321.078"); the number text tells them apart.
TEST(LayoutChart, ADeepZoomLabelsEveryTickApart) {
  TChart chart;
  CreateSampleCurves(chart);
  const TextMetrics metrics = FakeMetrics();
  ChartLayout layout = LayoutChart(chart, 410, 293, metrics, '.');
  bool numbered = false;
  // If a notch keeps 0.8 of the span, 55 of them leave about 4.7E-6 of it. The x span of 120
  // shrinks to about 0.00056, less than the 0.001 that three decimals can tell apart.
  for (int notch = 0; notch < 55; ++notch) {
    SCOPED_TRACE(notch);
    // Taken from the latest layout on each pass, because the plot's edges move as the labels
    // change in width.
    const PixelPoint middle{(layout.plot.left + layout.plot.right) / 2, (layout.plot.top + layout.plot.bottom) / 2};
    const auto view = ZoomedAround(layout, middle, 0.8);
    ASSERT_TRUE(view.has_value());
    layout = LayoutChart(chart, 410, 293, metrics, '.', *view);
    EXPECT_GE(layout.plot.right - layout.plot.left, 410 / 3);
    for (const AxisLayout* axis : {&layout.x, &layout.y}) {
      EXPECT_FALSE(NeighboursReadTheSame(axis->labels)) << axis->labels.front().text;
      numbered = numbered || axis->numberText;
    }
  }
  EXPECT_TRUE(numbered);
}

// A legend text too wide for the room the plot leaves: a point's y in the
// number text, and cut short where that is too wide as well.
TEST(LayoutChart, LegendTextsTooWideAreWrittenInTheNumberTextOrCut) {
  TChart chart;
  ReadTable("0 1.7976931348623E308 \r\n1 -1E300 \r\n2 12.5 \r\n", chart);
  // Lays the same chart out at a given width and returns its legend texts. With one series these
  // are the y values of its points.
  const auto texts = [&](int width) {
    return Texts(LayoutChart(chart, width, 293, FakeMetrics(), '.').legendRows);
  };
  EXPECT_EQ(texts(410), (std::vector<std::string>{"1.7976931348623E308 ", "-1E300 ", "12.5 "}));
  // Six pixels a character, the box's padding, symbol and gap 24 pixels.
  const std::vector<std::string> narrow = texts(300);
  ASSERT_EQ(narrow.size(), 3u);
  // The ellipsis takes three bytes in UTF-8, so it is compared as the last three bytes.
  // FakeMetrics counts bytes too, which makes it 18 pixels wide in this test.
  EXPECT_EQ(narrow[0].substr(narrow[0].size() - 3), "\u2026");
  EXPECT_TRUE(std::string("1.7976931348623E308 ").starts_with(narrow[0].substr(0, narrow[0].size() - 3)));
  EXPECT_EQ(narrow[1], "-1E300 ");
  EXPECT_EQ(narrow[2], "12.5 ");
}

// Every hard table, loaded, lays out by the display rules at every size
// from nothing to 4000 x 4000, under its decimal separator.
TEST(LayoutChart, EveryHardTableKeepsTheDisplayRules) {
  for (const HardTable& table : HardTables()) {
    SCOPED_TRACE(table.name);
    // Must come before ReadTable, which reads the numbers by this setting: "0,5" needs the comma.
    // LayoutChart instead gets the separator as an argument.
    SetDecimalSeparator(table.separator);
    TChart chart;
    ASSERT_NO_THROW(ReadTable(table.text, chart));
    for (const auto& [w, h] : std::vector<std::pair<int, int>>{{0, 0}, {1, 1}, {30, 20}, {410, 293}, {4000, 4000}}) {
      SCOPED_TRACE(testing::Message() << w << "x" << h);
      const ChartLayout layout = LayoutChart(chart, w, h, FakeMetrics(), table.separator);
      EXPECT_EQ(BrokenLayoutRule(chart, layout, FakeMetrics(), table.separator), "");
      // Labels are demanded at the ordinary chart size alone, and not of the table whose series
      // has no point.
      if (w == 410 && chart.Series(0).Count() > 0) {
        // A plot area that the labels leave room for has labels on both axes.
        if (layout.plot.Width() > 1) {
          EXPECT_FALSE(layout.x.labels.empty());
        }
        EXPECT_FALSE(layout.y.labels.empty());
      }
    }
  }
  // The setting outlives this test, so it goes back to the point for the tests that run after it
  // in the same process.
  SetDecimalSeparator('.');
}

TEST(LayoutChart, TheHangingTableOfSubnormalsGetsLabelsAndALine) {
  TChart chart;
  ReadTable("0 0 \r\n1 4.94065645841247E-324 \r\n", chart);
  const ChartLayout layout = LayoutChart(chart, 410, 293, FakeMetrics(), '.');
  // The y span is the smallest positive double, and half of it rounds to 0. A step obtained by
  // dividing the span would vanish, yet both ends need a label.
  EXPECT_GT(layout.y.labels.size(), 1u);
  ASSERT_EQ(layout.lines.size(), 1u);
  // From the bottom left corner to the top right one.
  EXPECT_EQ(layout.lines[0].points.front(), (PixelPoint{layout.plot.left, layout.plot.bottom}));
  EXPECT_EQ(layout.lines[0].points.back(), (PixelPoint{layout.plot.right, layout.plot.top}));
}

// Every third series gets a name of 300 characters, 1800 pixels wide, and the y values reach 499 x
// 1E300. Crowding, overlong texts and huge numbers thus meet in one layout.
TEST(LayoutChart, ManySeriesAndLongNamesKeepTheRules) {
  TChart chart;
  for (int s = 0; s < 500; ++s) {
    TLineSeries& series = AddSeries(chart, {{s, -s}, {s + 1.5, s * 1e300}});
    if (s % 3 == 0) series.Name = std::string(300, static_cast<char>('a' + s % 26));
  }
  for (const auto& [w, h] : std::vector<std::pair<int, int>>{{0, 0}, {60, 40}, {410, 293}, {4000, 4000}}) {
    SCOPED_TRACE(testing::Message() << w << "x" << h);
    const ChartLayout layout = LayoutChart(chart, w, h, FakeMetrics(), ',');
    EXPECT_EQ(BrokenLayoutRule(chart, layout, FakeMetrics(), ','), "");
    if (layout.legend) {
      // Half the width is the legend's limit at each size here; at 410 that is 205 pixels, however
      // long the names.
      EXPECT_LE(layout.legendBox.Width(), w / 2);
    }
  }
}

// x over a few units in the last place, its one multiple of the step far
// from the double nearest to it: two labels hundreds of pixels wide beside
// a plot that keeps its third. Centred on the multiple's own tick, the label
// would stand out of the chart, so it is left out, though centred where the
// nearest double lies it would have fitted.
TEST(LayoutChart, ALabelLeftOutWhereItsMultipleStandsTooNearTheEdge) {
  struct Case {
    const char* name;
    std::vector<std::pair<double, double>> points;
    int width, charWidth, lineHeight;
  } cases[] = {
      {"three subnormal units", {{1.4014954128811925e-309, 1.4014954128812024e-309}, {1.4014954128812073e-309, 1e-96}},
       154, 6, 12},
      {"one unit", {{3.2161617112483767e-57, 0}, {std::nextafter(3.2161617112483767e-57, 1.0), 2}}, 410, 15, 12},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TChart chart;
    AddSeries(chart, c.points);
    const TextMetrics metrics{[w = c.charWidth](std::string_view text) { return static_cast<int>(text.size()) * w; },
                              c.lineHeight};
    const ChartLayout layout = LayoutChart(chart, c.width, 293, metrics, '.');
    EXPECT_EQ(BrokenLayoutRule(chart, layout, metrics, '.'), "");
    ASSERT_TRUE(layout.x.numberText);
    EXPECT_TRUE(layout.x.labels.empty());
    const PixelRect& plot = layout.plot;
    const std::vector<LatticeMark> marks = LatticeMarks(layout.x.range, layout.x.decimalStep, plot.left, plot.right, 2);
    ASSERT_EQ(marks.size(), 1u);
    std::vector<AxisLabel> labels = WrittenLabels(marks, layout.x.decimalStep, LabelForm::kNumberText, '.');
    BoxBottomLabels(labels, plot.bottom + ChartLayout::kTick + 1, c.lineHeight,
                    [&](const std::string& text) { return metrics.width(text); });
    EXPECT_LT(labels[0].box.left, 0);
    const int nearestPixel = PixelOf(AxisMapping(layout.x.range, plot.left, plot.right)(marks[0].value));
    EXPECT_GT(std::abs(nearestPixel - marks[0].pixel), 5);
  }
}

// x from 5.2E-14 above -2, within a billionth of the step of it, to
// -1.99976: in the number text, as "#,##0.###" writes both ends "-2". The
// first label says its multiple, -2, at the left end, its value the end.
TEST(LayoutChart, ALabelJustBeyondAnEndInTheNumberTextSaysItsMultiple) {
  TChart chart;
  AddSeries(chart, {{-1.9999999999999478, 0}, {-1.9997625388059532, 1}});
  const ChartLayout layout = LayoutChart(chart, 410, 293, FakeMetrics(), '.');
  EXPECT_EQ(BrokenLayoutRule(chart, layout, FakeMetrics(), '.'), "");
  ASSERT_TRUE(layout.x.numberText);
  std::vector<std::string> texts;
  for (const AxisLabel& label : layout.x.labels) texts.push_back(label.text);
  EXPECT_EQ(texts, (std::vector<std::string>{"-2", "-1.9998"}));
  EXPECT_EQ(layout.x.labels.front().value, -1.9999999999999478);
  EXPECT_EQ(layout.x.labels.front().pixel, layout.plot.left);
}

// Text measurements that a font can give too: nothing wide or high, or more
// than the chart.
TEST(LayoutChart, AnyTextMetricsKeepTheRules) {
  TChart chart;
  CreateSampleCurves(chart);
  // Character width and line height. With 500 pixels a character, the title alone would take 3000
  // in a chart of 410; with 0, code that divides by a text's size would fail.
  for (const auto& [charWidth, lineHeight] : std::vector<std::pair<int, int>>{{0, 0}, {1, 1}, {0, 30}, {50, 0}, {500, 500}}) {
    SCOPED_TRACE(testing::Message() << charWidth << "/" << lineHeight);
    const TextMetrics metrics{[cw = charWidth](std::string_view text) { return static_cast<int>(text.size()) * cw; },
                              lineHeight};
    const ChartLayout layout = LayoutChart(chart, 410, 293, metrics, '.');
    EXPECT_EQ(BrokenLayoutRule(chart, layout, metrics, '.'), "");
  }
}

// The rules' test of a label's value, one power of five per axis and each
// midpoint's sum in 128 bits, against the plain sum of terms it replaced:
// the nearest double to q x step, its neighbours, and 0, for steps across
// the doubles' exponents.
TEST(LayoutRules, TheNearestDoubleAsTheSumOfTermsFindsIt) {
  using namespace layout_rules;
  // The slow reference. A value is nearest to q x step if that product passes neither midpoint
  // between the value and its two neighbours. Doubling the product avoids halving: the sign of 2 x
  // q x step - value - next tells the side. For q = 3, step 1 and value 0, the upper sum is about
  // 6 and positive, so 0 is refused. An exact tie gives sign 0 and is accepted.
  const auto bySumOfTerms = [](double value, LabelMultiple q, DecimalStep step) {
    for (const double toward : {-INFINITY, INFINITY}) {
      const double next = std::nextafter(value, toward);
      // The largest double has no finite neighbour above it, so just the midpoint below can rule
      // it out.
      if (!std::isfinite(next)) continue;
      Term twice = MultipleTerm(q, step);
      twice.twos += 1;
      const int side = SignOfTerms({twice, DoubleTerm(value, -1), DoubleTerm(next, -1)});
      if (toward > 0 ? side > 0 : side < 0) return false;
    }
    return true;
  };
  // A fixed seed makes the sequence the same on each run, so a failure can be repeated.
  std::mt19937_64 random(15);
  int rejected = 0;
  for (int n = 0; n < 3000; ++n) {
    // Steps of 1, 2 or 5 times a power of ten from -380 to 380, reaching past both ends of the
    // doubles.
    const DecimalStep step{std::array{1, 2, 5}[random() % 3], static_cast<int>(random() % 761) - 380};
    // The random shift spreads q over all bit lengths up to 64; a plain random number would almost
    // always be a huge one.
    LabelMultiple q = static_cast<LabelMultiple>(random() >> (random() % 64));
    // A quarter of the multiples grow to about 104 bits. Times a mantissa of at most 5 they stay
    // below 2^107, so the product formed next cannot overflow 128 bits. Raising the shift uses up
    // that room.
    if (random() % 4 == 0) q = (q << 40) + static_cast<LabelMultiple>(random());
    if (random() % 2 == 0) q = -q;
    // The nearest double, from the exact decimal's text.
    const UInt128 magnitude = q.Magnitude() * UInt128(static_cast<unsigned>(step.mantissa));
    std::string digits;
    // Digits come out last first and are put in front. The test for an empty string lets a product
    // of zero still give "0".
    for (UInt128 rest = magnitude; rest != 0 || digits.empty(); rest /= 10) {
      digits.insert(digits.begin(), static_cast<char>('0' + static_cast<int>(rest % 10)));
    }
    // For q = -12 and a step of 5E-3 the text is "-60e-3". It is the exact product, so from_chars
    // rounds once and yields the nearest double.
    const std::string text = (q < 0 ? "-" : "") + digits + "e" + std::to_string(step.exponent);
    double value = 0;
    if (std::from_chars(text.data(), text.data() + text.size(), value).ec != std::errc()) continue;  // beyond the doubles
    const StepMultiples multiples(step);
    // The right answer, the doubles on either side of it, and 0, which is far off unless the
    // product is zero or tiny.
    for (const double candidate : {value, std::nextafter(value, -INFINITY), std::nextafter(value, INFINITY), 0.0}) {
      if (!std::isfinite(candidate)) continue;
      SCOPED_TRACE(testing::Message() << std::hexfloat << candidate << " for " << text);
      const bool expected = bySumOfTerms(candidate, q, step);
      EXPECT_EQ(multiples.NearestTo(candidate, q), expected);
      // Checks the reference against from_chars as well, so that both methods being wrong in the
      // same way would not pass unseen.
      if (candidate == value) {
        EXPECT_TRUE(expected);
      }
      rejected += !expected;
    }
  }
  // Guards against a test in which nearly every candidate is accepted, which would say little
  // about refusing wrong values.
  EXPECT_GT(rejected, 3000);  // the neighbours, mostly
}

// The rules' tick of a multiple, against the pixel the lattice gives it, on
// ranges from a few units in the last place to many steps wide, along
// either direction: within the pixel that the rules allow for rounding.
TEST(LayoutRules, ATickIsWhereTheLatticePutsItsMultiple) {
  using namespace layout_rules;
  std::mt19937_64 random(27);
  int checked = 0;
  for (int n = 0; n < 400; ++n) {
    const double start = std::ldexp(static_cast<double>(random() % 1000 + 1), static_cast<int>(random() % 2100) - 1100);
    double end = start;
    for (int units = static_cast<int>(random() % 6) + 1; units > 0; --units) end = std::nextafter(end, INFINITY);
    if (random() % 3 == 0) end = start * (1 + static_cast<double>(random() % 1000) / 100);
    const AxisRange range{start, end};
    const int length = static_cast<int>(random() % 400) + 1, labelSize = static_cast<int>(random() % 150) + 1;
    const bool down = random() % 2 == 0;
    const int atMin = down ? 500 : 7, atMax = down ? atMin - length : atMin + length;
    const DecimalStep step = LabelStepOf(range, length, labelSize);
    SCOPED_TRACE(testing::Message() << std::hexfloat << range.min << ".." << range.max << " on " << atMin << ".." << atMax);
    for (const LatticeMark& mark : LatticeMarks(range, step, atMin, atMax, LabelsThatFit(length, labelSize) + 1)) {
      EXPECT_LE(std::abs(TickOf(mark.multiple, step, mark.value, range, atMin, atMax) - mark.pixel), 1);
      ++checked;
    }
  }
  EXPECT_GT(checked, 400);
}

}  // namespace

namespace {

constexpr AxisScales kLogX{AxisScale::logarithmic, AxisScale::linear};
constexpr AxisScales kLogY{AxisScale::linear, AxisScale::logarithmic};
constexpr AxisScales kLogXY{AxisScale::logarithmic, AxisScale::logarithmic};

std::vector<double> LabelValues(const AxisLayout& axis) {
  std::vector<double> values;
  for (const AxisLabel& label : axis.labels) values.push_back(label.value);
  return values;
}

std::vector<std::string> LabelTexts(const AxisLayout& axis) {
  std::vector<std::string> texts;
  for (const AxisLabel& label : axis.labels) texts.push_back(label.text);
  return texts;
}

// y = 10^(x - 6) for x = 0..12: on a logarithmic y axis a straight line, its
// labels at the powers of ten in the number text, which 1E-6 needs.
TEST(LayoutChart, ALogarithmicYAxisFromAMillionthToAMillionIsLabelledAtPowersInTheNumberText) {
  TChart chart;
  std::vector<std::pair<double, double>> points;
  for (int x = 0; x <= 12; ++x) points.push_back({x, std::pow(10.0, x - 6)});
  AddSeries(chart, points);
  const ChartLayout layout = LayoutChart(chart, 410, 293, FakeMetrics(), '.', std::nullopt, nullptr, {}, kLogY);
  EXPECT_EQ(BrokenLayoutRule(chart, layout, FakeMetrics(), '.'), "");
  EXPECT_EQ(layout.y.scale, AxisScale::logarithmic);
  EXPECT_TRUE(layout.y.numberText);
  const std::vector<std::string> texts = LabelTexts(layout.y);
  ASSERT_FALSE(texts.empty());
  EXPECT_EQ(texts.front(), "1E-6");
  EXPECT_EQ(texts.back(), "1000000");
  for (const double value : LabelValues(layout.y)) {
    const double decade = std::log10(value);
    EXPECT_EQ(decade, std::round(decade)) << value;
  }
  // Straight: each point a twelfth of the plot's height above the one before.
  ASSERT_EQ(layout.lines.size(), 1u);
  const std::vector<PixelPoint>& line = layout.lines[0].points;
  ASSERT_EQ(line.size(), 13u);
  const double rise = double(layout.plot.bottom - layout.plot.top) / 12;
  for (int i = 0; i <= 12; ++i) EXPECT_NEAR(line[static_cast<std::size_t>(i)].y, layout.plot.bottom - i * rise, 0.5 + 1e-9);
}

TEST(LayoutChart, OnALogarithmicAxisPointsOfZeroOrBelowLeaveTheRangeAndBreakTheLine) {
  TChart chart;
  AddSeries(chart, {{-1, 50}, {0, 7}, {1, 2}, {2, -3}, {3, 0}, {4, 20}, {5, 200}});
  AddSeries(chart, {{-2, -1}, {6, 8}});
  for (const auto& [scales, x, y] : {std::tuple{kLogY, AxisRange{-1, 6}, AxisRange{2, 200}},
                                     std::tuple{kLogX, AxisRange{1, 6}, AxisRange{-3, 200}},
                                     std::tuple{kLogXY, AxisRange{1, 6}, AxisRange{2, 200}}}) {
    SCOPED_TRACE(IsLog(scales.x) ? (IsLog(scales.y) ? "both" : "x") : "y");
    const ChartLayout layout = LayoutChart(chart, 410, 293, FakeMetrics(), '.', std::nullopt, nullptr, {}, scales);
    EXPECT_EQ(BrokenLayoutRule(chart, layout, FakeMetrics(), '.'), "");
    EXPECT_EQ(layout.x.range.min, x.min);
    EXPECT_EQ(layout.x.range.max, x.max);
    EXPECT_EQ(layout.y.range.min, y.min);
    EXPECT_EQ(layout.y.range.max, y.max);
    // The first series breaks at y -3 and 0 on a logarithmic y axis.
    ASSERT_FALSE(layout.lines.empty());
    EXPECT_EQ(layout.lines[0].breaks.size(), IsLog(scales.y) ? 1u : 0u);
  }
}

TEST(LayoutChart, LogarithmicScalesThatLeaveNoPointAreLaidOutLinear) {
  TChart chart;
  AddSeries(chart, {{-1, -5}, {0, 3}});
  const ChartLayout logY = LayoutChart(chart, 410, 293, FakeMetrics(), '.', std::nullopt, nullptr, {}, kLogXY);
  const ChartLayout linear = LayoutChart(chart, 410, 293, FakeMetrics(), '.');
  EXPECT_EQ(logY.x.scale, AxisScale::linear);
  EXPECT_EQ(logY.y.scale, AxisScale::linear);
  EXPECT_EQ(LabelTexts(logY.y), LabelTexts(linear.y));
  EXPECT_EQ(logY.lines[0].points, linear.lines[0].points);
  // A view that reaches 0 on an axis makes that one linear.
  AddSeries(chart, {{1, 1}, {10, 100}});
  const ChartLayout viewed = LayoutChart(chart, 410, 293, FakeMetrics(), '.', ChartView{{0, 10}, {1, 100}}, nullptr,
                                         {}, kLogXY);
  EXPECT_EQ(viewed.x.scale, AxisScale::linear);
  EXPECT_EQ(viewed.y.scale, AxisScale::logarithmic);
}

// Charts of random points of either sign, spread over many decades, with and
// without a digest, at several sizes: every display rule holds on every
// choice of logarithmic axes.
TEST(LayoutChart, LogarithmicAxesKeepTheDisplayRulesOverRandomCharts) {
  std::mt19937_64 random(22);
  std::uniform_real_distribution<double> exponent(-12, 12), unit(0, 1);
  for (int round = 0; round < 60; ++round) {
    TChart chart;
    const int seriesCount = 1 + static_cast<int>(random() % 3);
    for (int s = 0; s < seriesCount; ++s) {
      std::vector<double> xs, ys;
      double x = (unit(random) - 0.3) * std::pow(10.0, exponent(random) / 3);
      const int n = 2 + static_cast<int>(random() % 3000);
      for (int i = 0; i < n; ++i) {
        x += std::pow(10.0, exponent(random) / 4);
        xs.push_back(x);
        const double magnitude = std::pow(10.0, round % 2 == 0 ? exponent(random) : exponent(random) / 6);
        ys.push_back(unit(random) < 0.1 * (round % 3) ? -magnitude : magnitude);
      }
      chart.AddSeries(std::make_unique<TLineSeries>()).AddXYs(std::move(xs), std::move(ys));
    }
    const ChartSummary summary = SummarizeChart(chart);
    const int width = 150 + static_cast<int>(random() % 700), height = 100 + static_cast<int>(random() % 500);
    for (const AxisScales scales : {kLogX, kLogY, kLogXY}) {
      for (const ChartSummary* digest : {static_cast<const ChartSummary*>(nullptr), &summary}) {
        SCOPED_TRACE(round);
        const ChartLayout layout =
            LayoutChart(chart, width, height, FakeMetrics(), ',', std::nullopt, digest, {}, scales);
        EXPECT_EQ(layout.x.scale, scales.x);
        EXPECT_EQ(layout.y.scale, scales.y);
        EXPECT_EQ(BrokenLayoutRule(chart, layout, FakeMetrics(), ','), "");
      }
    }
  }
}

}  // namespace
