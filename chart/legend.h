// What a chart's legend lists: one row per series, or, for a chart of one
// series, one row per point. Plain arithmetic; no toolkit.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "chart/pixels.h"
#include "core/series.h"

// The text that names series index of chart in a legend of several series:
// its name, or "Series <index>".
std::string SeriesLegendText(const TChart& chart, int index);

struct LegendRow {
  std::string text;
  TColor color = clBlack;
  PixelRect symbol;   // a short line in color across its middle
  PixelRect textBox;  // the text, left-aligned and centred vertically
  int series = -1;      // the series a row of several series names; -1 for a point's row
  bool hidden = false;  // the series' curve is hidden: the row is greyed
};
// At most maxRows legend rows, their boxes left empty: for two or more
// series one per series shown in the legend, its name or "Series <index>";
// for exactly one series one per point, its y as a label (separator the
// decimal separator) followed by a blank. Reads only the rows it returns.
std::vector<LegendRow> LegendRows(const TChart& chart, int maxRows, char separator);

// The ellipsis that ends a text cut short.
inline constexpr std::string_view kEllipsis = "\u2026";
// A legend text that is wider than room pixels by width, as it is written
// instead: for a point's row (y given) its y in the table's number text and
// a blank; where that is still too wide, or for any other row, as many of its
// first characters (whole UTF-8 ones) as fit before kEllipsis. text as it is
// where it fits.
std::string FittedLegendText(const std::string& text, std::optional<double> y, int room, char separator,
                             const std::function<int(std::string_view)>& width);
