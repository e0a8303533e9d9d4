/*
 * Checks which rows LegendRows lists for a chart and how FittedLegendText shortens one row's text
 * to a given width. The rows depend on the chart: several series are listed by name, a single one
 * by the y values of its points, up to the number of rows asked for. Fitting is tested apart from
 * the chart, with a width function of its own.
 */
#include "chart/legend.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/sample_curves.h"
#include "tests/chart/layout_fixtures.h"

namespace {

TEST(LegendRows, OneRowPerListedSeriesNamedByItsIndex) {
  TChart chart;
  CreateSampleCurves(chart);
  const auto rows = LegendRows(chart, 10, '.');
  EXPECT_EQ(Texts(rows), (std::vector<std::string>{"Series 0", "Series 1", "Series 2"}));
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0].color, clRed);
  EXPECT_EQ(rows[1].color, clGreen);
  EXPECT_EQ(rows[2].color, clYellow);
  // Each names its series, for a click on it to hide or show.
  for (int s = 0; s < 3; ++s) EXPECT_EQ(rows[static_cast<std::size_t>(s)].series, s);

  // Hiding a series in the legend removes its row without renumbering the others: the last one is
  // still "Series 2".
  chart.Series(1).ShowInLegend = false;
  EXPECT_EQ(Texts(LegendRows(chart, 10, '.')), (std::vector<std::string>{"Series 0", "Series 2"}));
  chart.Series(2).Name = "Sine";
  EXPECT_EQ(Texts(LegendRows(chart, 10, '.')), (std::vector<std::string>{"Series 0", "Sine"}));
  EXPECT_EQ(Texts(LegendRows(chart, 1, '.')), (std::vector<std::string>{"Series 0"}));
}

// The points are added with x = 2, 1, 3 and are listed by ascending x, so 1234.5 comes first. The
// separator passed in also decides the grouping mark: "1,234.5" becomes "1.234,5".
TEST(LegendRows, OneSeriesListsItsPointsYFollowedByABlank) {
  TChart chart;
  AddSeries(chart, {{2, 0.25}, {1, 1234.5}, {3, -7}});
  EXPECT_EQ(Texts(LegendRows(chart, 10, '.')), (std::vector<std::string>{"1,234.5 ", "0.25 ", "-7 "}));
  EXPECT_EQ(Texts(LegendRows(chart, 10, ',')), (std::vector<std::string>{"1.234,5 ", "0,25 ", "-7 "}));
  EXPECT_EQ(Texts(LegendRows(chart, 2, '.')), (std::vector<std::string>{"1,234.5 ", "0.25 "}));
  EXPECT_TRUE(LegendRows(chart, 0, '.').empty());
  for (const LegendRow& row : LegendRows(chart, 10, '.')) EXPECT_EQ(row.series, -1);  // a point's row names none
}

TEST(LegendRows, NoRowsWithoutSeriesOrPoints) {
  TChart none;
  EXPECT_TRUE(LegendRows(none, 10, '.').empty());
  TChart designTime;
  AddSeries(designTime, {}).ShowInLegend = false;
  EXPECT_TRUE(LegendRows(designTime, 10, '.').empty());
}

// The limit of 3 is far below the number of points, and the rows must be the first three in x
// order.
TEST(LegendRows, AMillionPointSeriesReadsOnlyTheRowsThatFit) {
  TChart chart;
  std::vector<double> xs(1'000'000), ys(1'000'000);
  for (std::size_t i = 0; i < xs.size(); ++i) xs[i] = ys[i] = static_cast<double>(i);
  chart.AddSeries(std::make_unique<TLineSeries>()).AddXYs(std::move(xs), std::move(ys));
  const auto rows = LegendRows(chart, 3, '.');
  EXPECT_EQ(Texts(rows), (std::vector<std::string>{"0 ", "1 ", "2 "}));
}

// Six pixels a character: the text as it is where it fits, a point's y in
// the number text where that fits, and otherwise as many whole characters
// as fit before the ellipsis (itself one character of three bytes here).
TEST(FittedLegendText, NumberTextThenCutWithAnEllipsis) {
  const auto width = [](std::string_view text) {
    int characters = 0;
    // Counts characters, not bytes: UTF-8 continuation bytes have the top bits 10 and are skipped.
    // An ellipsis, three bytes, thus measures 6 pixels.
    for (const char c : text) characters += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    return characters * 6;
  };
  const std::string big = LabelText(1e300, '.') + ' ';
  // An empty y marks a name, which has no number text to try and is cut directly. A room of 60
  // holds ten characters: "1E300 " fits with six, while "1.7976931348623E308 " has twenty and
  // keeps nine before the ellipsis. A text exactly as wide as the room stays whole, and the
  // ellipsis is returned even where the room is narrower than it.
  struct Case {
    const char* name;
    std::string text;
    std::optional<double> y;
    char separator;
    int room;
    std::string fitted;
  } cases[] = {
      {"fits", "12.5 ", 12.5, '.', 30, "12.5 "},
      {"a point's y in the number text", big, 1e300, '.', 60, "1E300 "},
      {"with the comma", LabelText(-1.5e300, ',') + ' ', -1.5e300, ',', 60, "-1,5E300 "},
      {"the number text cut", LabelText(1.7976931348623e308, '.') + ' ', 1.7976931348623e308, '.', 60,
       "1.7976931\u2026"},
      {"a name cut", "Series with a long name", std::nullopt, '.', 48, "Series \u2026"},
      {"cut between whole characters", "\u00e9\u00e9\u00e9\u00e9\u00e9", std::nullopt, '.', 18, "\u00e9\u00e9\u2026"},
      {"no room for a character", "abc", std::nullopt, '.', 5, "\u2026"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(FittedLegendText(c.text, c.y, c.room, c.separator, width), c.fitted);
  }
}

}  // namespace
