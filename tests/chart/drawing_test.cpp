#include "chart/drawing.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "core/sample_curves.h"
#include "tests/chart/layout_fixtures.h"

namespace {

bool operator==(const PixelRect& a, const PixelRect& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

bool IsCurve(const DrawItem& item) {
  return std::holds_alternative<PixelPolylines>(item.shape) || std::holds_alternative<ExactPolylines>(item.shape);
}

// The places of the items for which holds is true, in drawing order.
std::vector<std::size_t> Where(const Drawing& drawing, const std::function<bool(const DrawItem&)>& holds) {
  std::vector<std::size_t> at;
  for (std::size_t i = 0; i < drawing.items.size(); ++i) {
    if (holds(drawing.items[i])) at.push_back(i);
  }
  return at;
}

std::function<bool(const DrawItem&)> InRole(ColourRole role) {
  return [role](const DrawItem& item) { return item.colour.role == role; };
}

class DrawingTest : public testing::Test {
 protected:
  DrawingTest() {
    chart_.BackWall.Brush.Style = bsClear;
    CreateSampleCurves(chart_);
  }
  ChartLayout Layout(const std::optional<ChartView>& view = std::nullopt, const std::vector<bool>& hidden = {}) {
    return LayoutChart(chart_, 410, 293, FakeMetrics(), '.', view, nullptr, hidden);
  }

  TChart chart_;
};

// The panel is drawn first over the whole chart and the title last, over
// everything; the curves lie over the grid, the axes and their labels, and
// under the legend, in series order and in their series' colours.
TEST_F(DrawingTest, ThePanelFirstTheCurvesOverTheAxesAndUnderTheLegendTheTitleLast) {
  const ChartLayout layout = Layout();
  const Drawing drawing = DrawingOf(chart_, layout);
  ASSERT_FALSE(drawing.items.empty());
  const DrawItem& first = drawing.items.front();
  ASSERT_TRUE(std::holds_alternative<FilledBox>(first.shape));
  EXPECT_TRUE(std::get<FilledBox>(first.shape).box == (PixelRect{0, 0, 409, 292}));
  EXPECT_EQ(first.colour, (ItemColour{ColourRole::panel, clBtnFace}));
  const DrawItem& last = drawing.items.back();
  ASSERT_TRUE(std::holds_alternative<TextItem>(last.shape));
  EXPECT_EQ(std::get<TextItem>(last.shape).text, "TChart");
  EXPECT_EQ(last.colour.role, ColourRole::title);

  const std::vector<std::size_t> curves = Where(drawing, IsCurve);
  ASSERT_EQ(curves.size(), 3u);
  const TColor colours[] = {clRed, clGreen, clYellow};
  for (std::size_t s = 0; s < 3; ++s) {
    const DrawItem& curve = drawing.items[curves[s]];
    EXPECT_EQ(curve.series, static_cast<int>(s));
    EXPECT_EQ(curve.colour, (ItemColour{ColourRole::series, colours[s]}));
  }
  for (const ColourRole under : {ColourRole::grid, ColourRole::axis, ColourRole::axisText}) {
    const std::vector<std::size_t> at = Where(drawing, InRole(under));
    ASSERT_FALSE(at.empty());
    EXPECT_LT(at.back(), curves.front());
  }
  for (const ColourRole over : {ColourRole::legendShadow, ColourRole::legendBox, ColourRole::legendText}) {
    const std::vector<std::size_t> at = Where(drawing, InRole(over));
    ASSERT_FALSE(at.empty());
    EXPECT_GT(at.front(), curves.back());
  }
}

// Every text the layout places is drawn once, in its box, in the role of
// what it labels: the axes' labels centred, the legend's rows at the left of
// theirs and cut at the legend box's inner edge, the title centred.
TEST_F(DrawingTest, EveryTextOfTheLayoutOnceInItsBox) {
  const ChartLayout layout = Layout();
  struct Text {
    PixelRect box;
    std::string text;
    ColourRole role;
    TextAlignment alignment;
  };
  std::vector<Text> expected;
  for (const AxisLayout* axis : {&layout.y, &layout.x}) {
    for (const AxisLabel& label : axis->labels) {
      expected.push_back({label.box, label.text, ColourRole::axisText, TextAlignment::centred});
    }
  }
  for (const LegendRow& row : layout.legendRows) {
    expected.push_back({row.textBox, row.text, ColourRole::legendText, TextAlignment::leftMiddle});
  }
  expected.push_back({layout.titleBox, layout.title, ColourRole::title, TextAlignment::centred});
  ASSERT_GT(expected.size(), 10u);

  const Drawing drawing = DrawingOf(chart_, layout);
  const PixelRect inside{layout.legendBox.left + 1, layout.legendBox.top + 1, layout.legendBox.right - 1,
                         layout.legendBox.bottom - 1};
  std::size_t texts = 0;
  for (const DrawItem& item : drawing.items) {
    const TextItem* text = std::get_if<TextItem>(&item.shape);
    if (text == nullptr) continue;
    ++texts;
    const auto same = [&](const Text& e) {
      return e.box == text->box && e.text == text->text && e.role == item.colour.role && e.alignment == text->alignment;
    };
    EXPECT_EQ(std::count_if(expected.begin(), expected.end(), same), 1) << text->text;
    EXPECT_EQ(text->clip.has_value(), item.colour.role == ColourRole::legendText) << text->text;
    if (text->clip) {
      EXPECT_TRUE(*text->clip == inside);
    }
  }
  EXPECT_EQ(texts, expected.size());
}

// A hidden curve has no item in either detail, whatever else is hidden; its
// legend row stays, greyed, and the rows of the curves shown keep their
// colours.
TEST_F(DrawingTest, AHiddenCurveHasNoItemInEitherDetailAndItsRowIsGreyed) {
  const std::vector<std::vector<bool>> hiddenSets = {{false, true, false}, {true, false, true}, {true, true, true}};
  const std::optional<ChartView> views[] = {std::nullopt, ChartView{{0, 40}, {-2, 200}}};
  for (const std::vector<bool>& hidden : hiddenSets) {
    for (const std::optional<ChartView>& view : views) {
      const ChartLayout layout = Layout(view, hidden);
      for (const LineDetail detail : {LineDetail::pixels, LineDetail::exact}) {
        SCOPED_TRACE(testing::Message() << hidden[0] << hidden[1] << hidden[2] << " view " << view.has_value()
                                        << " exact " << (detail == LineDetail::exact));
        const Drawing drawing = DrawingOf(chart_, layout, detail);
        for (int s = 0; s < 3; ++s) {
          const auto of = [s](const DrawItem& item) { return item.series == s; };
          const std::vector<std::size_t> items = Where(drawing, of);
          const bool isHidden = hidden[static_cast<std::size_t>(s)];
          EXPECT_EQ(std::count_if(items.begin(), items.end(), [&](std::size_t i) { return IsCurve(drawing.items[i]); }),
                    isHidden ? 0 : 1);
          // Its legend row: a symbol in the series' colour and a text.
          const ColourRole symbol = isHidden ? ColourRole::hiddenSymbol : ColourRole::series;
          const ColourRole text = isHidden ? ColourRole::hiddenText : ColourRole::legendText;
          const TColor colour = chart_.Series(s).SeriesColor;
          const auto rowItem = [&](std::size_t i) {
            const DrawItem& item = drawing.items[i];
            return (std::holds_alternative<PixelLine>(item.shape) && item.colour == ItemColour{symbol, colour}) ||
                   (std::holds_alternative<TextItem>(item.shape) && item.colour.role == text);
          };
          EXPECT_EQ(std::count_if(items.begin(), items.end(), rowItem), 2);
        }
      }
    }
  }
}

// Through the pixels, a curve is the layout's line; in exact detail, the
// runs through its series' points. A line of no series of the chart is
// drawn through its pixels in either detail.
TEST_F(DrawingTest, CurvesRunThroughTheLayoutsPixelsOrThroughThePointsOwnPlaces) {
  const std::optional<ChartView> views[] = {std::nullopt, ChartView{{5, 60}, {1, 300}}};
  for (const std::optional<ChartView>& view : views) {
    SCOPED_TRACE(view.has_value());
    ChartLayout layout = Layout(view);
    ASSERT_EQ(layout.lines.size(), 3u);
    const Drawing pixels = DrawingOf(chart_, layout, LineDetail::pixels);
    const Drawing exact = DrawingOf(chart_, layout, LineDetail::exact);
    const std::vector<std::size_t> atPixels = Where(pixels, IsCurve), atExact = Where(exact, IsCurve);
    ASSERT_EQ(atPixels.size(), 3u);
    ASSERT_EQ(atExact.size(), 3u);
    for (std::size_t s = 0; s < 3; ++s) {
      const auto& through = std::get<PixelPolylines>(pixels.items[atPixels[s]].shape);
      EXPECT_TRUE(std::ranges::equal(through.points, layout.lines[s].points));
      EXPECT_TRUE(std::ranges::equal(through.breaks, layout.lines[s].breaks));
      const auto& runs = std::get<ExactPolylines>(exact.items[atExact[s]].shape).runs;
      const auto expected = ExactRuns(chart_.Series(static_cast<int>(s)), layout);
      ASSERT_EQ(runs.size(), expected.size());
      for (std::size_t r = 0; r < runs.size(); ++r) {
        ASSERT_EQ(runs[r].size(), expected[r].size());
        for (std::size_t i = 0; i < runs[r].size(); ++i) {
          EXPECT_EQ(runs[r][i].x(), expected[r][i].x());
          EXPECT_EQ(runs[r][i].y(), expected[r][i].y());
        }
      }
    }
    layout.lines.push_back({clBlue, {{50, 50}, {60, 70}}, {}});
    const Drawing more = DrawingOf(chart_, layout, LineDetail::exact);
    const auto& added = more.items[Where(more, IsCurve).back()];
    ASSERT_TRUE(std::holds_alternative<PixelPolylines>(added.shape));
    EXPECT_TRUE(std::ranges::equal(std::get<PixelPolylines>(added.shape).points, layout.lines.back().points));
    EXPECT_EQ(added.series, -1);
  }
}

// A chart without series draws the plot's four bare axes as one frame and
// no label; a filled back wall lies over the panel, under everything else.
TEST_F(DrawingTest, WithoutSeriesABareFrameAndAFilledBackWallUnderAll) {
  chart_.DestroyAllSeries();
  chart_.BackWall.Brush.Style = bsSolid;
  const ChartLayout layout = Layout();
  const Drawing drawing = DrawingOf(chart_, layout);
  const std::vector<std::size_t> frames = Where(drawing, [](const DrawItem& item) {
    return std::holds_alternative<FramedBox>(item.shape);
  });
  ASSERT_EQ(frames.size(), 1u);
  EXPECT_TRUE(std::get<FramedBox>(drawing.items[frames[0]].shape).box == layout.plot);
  EXPECT_EQ(drawing.items[frames[0]].colour.role, ColourRole::axis);
  EXPECT_TRUE(Where(drawing, InRole(ColourRole::axisText)).empty());
  EXPECT_TRUE(Where(drawing, InRole(ColourRole::grid)).empty());

  const std::vector<std::size_t> walls = Where(drawing, InRole(ColourRole::backWall));
  ASSERT_EQ(walls.size(), 1u);
  EXPECT_EQ(drawing.items[walls[0]].colour.color, clWhite);
  EXPECT_TRUE(std::get<FilledBox>(drawing.items[walls[0]].shape).box == layout.plot);
  EXPECT_LT(walls[0], frames[0]);
  EXPECT_GT(walls[0], Where(drawing, InRole(ColourRole::bevelDark)).back());
}

}  // namespace
