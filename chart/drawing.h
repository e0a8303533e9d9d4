// What a chart draws, in the order it is drawn: the one list that every
// picture of a chart comes from, on the screen, in an image at any scale and
// as SVG. A surface's back-end decides only how each item looks there.
// Plain data over the layout; no painting, no toolkit.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "chart/layout.h"
#include "chart/pixels.h"
#include "chart/plot_lines.h"
#include "core/series.h"

// Whose colour an item is drawn in. The back-end gives each role its colour
// on its surface, from the desktop's palette where the chart fixes none.
enum class ColourRole : std::uint8_t {
  panel,         // the chart's panel (colour: the chart's Color)
  bevelLight,    // the raised bevel's top and left edges (colour: the panel's)
  bevelDark,     // its right and bottom edges (colour: the panel's)
  backWall,      // the plot's back wall where it is filled (colour: its brush's)
  axis,          // the axes and their ticks, or the bare frame of a chart without series
  axisText,      // the axes' labels
  grid,          // the dotted grid lines
  title,         // the chart's title
  legendShadow,  // the legend box's shadow
  legendBox,     // the legend box's inside
  legendFrame,   // the legend box's frame
  legendText,    // a legend row's text
  series,        // a curve and its legend symbol (colour: the series')
  hiddenSymbol,  // the legend symbol of a hidden curve, greyed (colour: the series')
  hiddenText,    // the legend text of a hidden curve, greyed
};

struct ItemColour {
  ColourRole role = ColourRole::panel;
  TColor color = clBlack;  // the model's colour, for the roles that have one
  friend bool operator==(const ItemColour&, const ItemColour&) = default;
};

// The pixels of box, filled.
struct FilledBox {
  PixelRect box;
};
// A frame one pixel wide over the edge pixels of box.
struct FramedBox {
  PixelRect box;
};
// A line one pixel wide from the pixel from to the pixel to, both drawn;
// dotted, one pixel drawn and two left, counted from from.
struct PixelLine {
  PixelPoint from, to;
  bool dotted = false;
};
// Polylines through pixels, each segment drawn with both its end pixels; the
// pieces begin at 0 and at each index in breaks. The layout's own line,
// which a screen paints anew at every repaint: not copied.
struct PixelPolylines {
  std::span<const PixelPoint> points;
  std::span<const std::size_t> breaks;
};
// Polylines through places at full precision, one per run.
struct ExactPolylines {
  std::vector<std::vector<PanelPoint>> runs;
};
enum class TextAlignment : std::uint8_t {
  centred,     // centred in its box both ways
  leftMiddle,  // at the box's left edge, centred in its height
};
// One line of text in box, cut at the edge of clip where one is given.
struct TextItem {
  PixelRect box;
  std::string text;
  TextAlignment alignment = TextAlignment::centred;
  std::optional<PixelRect> clip;
};

struct DrawItem {
  ItemColour colour;
  std::variant<FilledBox, FramedBox, PixelLine, PixelPolylines, ExactPolylines, TextItem> shape;
  int series = -1;  // the series whose curve or legend row this draws; -1 for the rest
};

struct Drawing {
  int width = 0, height = 0;
  TColor panel = clBtnFace;  // the panel's colour, which the colours of what lies on it follow
  std::vector<DrawItem> items;  // in drawing order: later ones lie over earlier ones
};

// How the curves are drawn: through the pixels the layout reduced them to,
// for a surface of the layout's own resolution, or through the points' own
// places, for a finer one.
enum class LineDetail { pixels, exact };

// What chart draws as layout places it: the panel with its bevel, the back
// wall where it is filled, the grid, axes, ticks and labels (or the bare
// frame of a chart without series), each of the layout's lines (so no hidden
// curve), the legend and the title. With exact detail each line is drawn
// through its series' points (ExactRuns); a line of no series of chart
// through its pixels all the same. The drawing refers to the layout's lines,
// so it lives no longer than the layout, unchanged.
Drawing DrawingOf(const TChart& chart, const ChartLayout& layout, LineDetail detail = LineDetail::pixels);

// The line of series as layout shows it, through its points' own places on
// the panel at full precision (ExactRuns of plot_lines over the layout's
// ranges and plot).
std::vector<std::vector<PanelPoint>> ExactRuns(const TLineSeries& series, const ChartLayout& layout);
