#include "chart/drawing.h"

#include <type_traits>
#include <utility>

// The list runs in the order a chart is painted, each part over the ones
// before it: the panel and its bevel, the back wall, the grid under the axes
// and their labels, the curves over the grid, the legend over the curves,
// the title last.

namespace {

bool Drawable(const PixelRect& r) { return r.right >= r.left && r.bottom >= r.top; }

// The items of a drawing, added in their order.
class DrawingBuilder {
 public:
  explicit DrawingBuilder(Drawing& drawing) : drawing_(drawing) {}

  void Fill(ItemColour colour, const PixelRect& box, int series = -1) { Add(colour, FilledBox{box}, series); }
  void Frame(ItemColour colour, const PixelRect& box) { Add(colour, FramedBox{box}); }
  void Line(ItemColour colour, PixelPoint from, PixelPoint to, int series = -1) {
    Add(colour, PixelLine{from, to, false}, series);
  }
  void Dotted(ItemColour colour, PixelPoint from, PixelPoint to) { Add(colour, PixelLine{from, to, true}); }
  void Text(ItemColour colour, const PixelRect& box, const std::string& text, TextAlignment alignment,
            std::optional<PixelRect> clip = std::nullopt, int series = -1) {
    Add(colour, TextItem{box, text, alignment, clip}, series);
  }
  template <class Shape>
  void Add(ItemColour colour, Shape&& shape, int series = -1) {
    // Made in its place, not moved in from a temporary.
    DrawItem& item = drawing_.items.emplace_back();
    item.colour = colour;
    item.shape.template emplace<std::decay_t<Shape>>(std::forward<Shape>(shape));
    item.series = series;
  }

 private:
  Drawing& drawing_;
};

constexpr ItemColour Role(ColourRole role, TColor color = clBlack) { return {role, color}; }

// The panel, its raised bevel of one pixel, and the back wall where filled.
void AddPanel(DrawingBuilder& out, const TChart& chart, const ChartLayout& layout) {
  const int w = layout.width, h = layout.height;
  out.Fill(Role(ColourRole::panel, chart.Color), {0, 0, w - 1, h - 1});
  if (w > 1 && h > 1) {
    out.Line(Role(ColourRole::bevelLight, chart.Color), {0, 0}, {w - 1, 0});
    out.Line(Role(ColourRole::bevelLight, chart.Color), {0, 0}, {0, h - 1});
    out.Line(Role(ColourRole::bevelDark, chart.Color), {w - 1, 0}, {w - 1, h - 1});
    out.Line(Role(ColourRole::bevelDark, chart.Color), {0, h - 1}, {w - 1, h - 1});
  }
  if (chart.BackWall.Brush.Style != bsClear && Drawable(layout.plot)) {
    out.Fill(Role(ColourRole::backWall, chart.BackWall.Brush.Color), layout.plot);
  }
}

// The grid under the left and bottom axes, their ticks and labels; or,
// without series, the plot's four bare axes.
void AddAxes(DrawingBuilder& out, const ChartLayout& layout) {
  const PixelRect& plot = layout.plot;
  if (!Drawable(plot)) return;
  if (!layout.labelledAxes) {
    out.Frame(Role(ColourRole::axis), plot);
    return;
  }
  for (const AxisLabel& label : layout.y.labels) {
    out.Dotted(Role(ColourRole::grid), {plot.left, label.pixel}, {plot.right, label.pixel});
  }
  for (const AxisLabel& label : layout.x.labels) {
    out.Dotted(Role(ColourRole::grid), {label.pixel, plot.top}, {label.pixel, plot.bottom});
  }
  out.Line(Role(ColourRole::axis), {plot.left, plot.top}, {plot.left, plot.bottom});
  out.Line(Role(ColourRole::axis), {plot.left, plot.bottom}, {plot.right, plot.bottom});
  for (const AxisLabel& label : layout.y.labels) {
    out.Line(Role(ColourRole::axis), {plot.left - ChartLayout::kTick, label.pixel}, {plot.left - 1, label.pixel});
    out.Text(Role(ColourRole::axisText), label.box, label.text, TextAlignment::centred);
  }
  for (const AxisLabel& label : layout.x.labels) {
    out.Line(Role(ColourRole::axis), {label.pixel, plot.bottom + 1}, {label.pixel, plot.bottom + ChartLayout::kTick});
    out.Text(Role(ColourRole::axisText), label.box, label.text, TextAlignment::centred);
  }
}

// Each line of the layout in its series' colour, in series order: a hidden
// curve has none, so it is drawn in no detail.
void AddCurves(DrawingBuilder& out, const TChart& chart, const ChartLayout& layout, LineDetail detail) {
  for (const SeriesLine& line : layout.lines) {
    const bool ofSeries = line.series >= 0 && line.series < chart.SeriesCount();
    if (detail == LineDetail::exact && ofSeries) {
      ExactPolylines runs{ExactRuns(chart.Series(line.series), layout)};
      if (!runs.runs.empty()) out.Add(Role(ColourRole::series, line.color), std::move(runs), line.series);
    } else {
      out.Add(Role(ColourRole::series, line.color), PixelPolylines{line.points, line.breaks}, line.series);
    }
  }
}

// The legend: its shadow, its white box in a frame, and each row's symbol
// and text, the text cut at the box's inner edge; a hidden curve's row
// greyed.
void AddLegend(DrawingBuilder& out, const ChartLayout& layout) {
  if (!layout.legend) return;
  const PixelRect& box = layout.legendBox;
  constexpr int s = ChartLayout::kShadow;
  out.Fill(Role(ColourRole::legendShadow), {box.left + s, box.top + s, box.right + s, box.bottom + s});
  out.Fill(Role(ColourRole::legendBox), box);
  out.Frame(Role(ColourRole::legendFrame), box);
  const PixelRect inside{box.left + 1, box.top + 1, box.right - 1, box.bottom - 1};
  for (const LegendRow& row : layout.legendRows) {
    const ItemColour symbol = Role(row.hidden ? ColourRole::hiddenSymbol : ColourRole::series, row.color);
    out.Line(symbol, {row.symbol.left, row.symbol.top}, {row.symbol.right, row.symbol.top}, row.series);
    out.Text(Role(row.hidden ? ColourRole::hiddenText : ColourRole::legendText), row.textBox, row.text,
             TextAlignment::leftMiddle, inside, row.series);
  }
}

}  // namespace

Drawing DrawingOf(const TChart& chart, const ChartLayout& layout, LineDetail detail) {
  Drawing drawing;
  drawing.width = layout.width;
  drawing.height = layout.height;
  drawing.panel = chart.Color;
  // Room for every item at once: the panel, bevel, wall, axes, legend box
  // and title, three for each label (grid, tick, text), two for each legend
  // row, one for each line.
  drawing.items.reserve(16 + 3 * (layout.x.labels.size() + layout.y.labels.size()) + 2 * layout.legendRows.size() +
                        layout.lines.size());
  DrawingBuilder out(drawing);
  AddPanel(out, chart, layout);
  AddAxes(out, layout);
  AddCurves(out, chart, layout, detail);
  AddLegend(out, layout);
  if (!layout.title.empty()) out.Text(Role(ColourRole::title), layout.titleBox, layout.title, TextAlignment::centred);
  return drawing;
}

std::vector<std::vector<PanelPoint>> ExactRuns(const TLineSeries& series, const ChartLayout& layout) {
  return ExactRuns(series.XValues.Values(), series.YValues.Values(), ChartView{layout.x.range, layout.y.range},
                   layout.plot, AxisScales{layout.x.scale, layout.y.scale});
}
