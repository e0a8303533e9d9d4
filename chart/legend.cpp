/*
 * Builds the legend's rows without their boxes, and shortens a row's text to a pixel width. A
 * chart of one series gets a row per point, any other a row per series shown in the legend. The
 * layout passes each row's text through FittedLegendText, with the point's y value where rows are
 * points.
 */
#include "chart/legend.h"

#include <algorithm>
#include <charconv>
#include <cstddef>

#include "chart/label_text.h"

std::string SeriesLegendText(const TChart& chart, int index) {
  const TLineSeries& series = chart.Series(index);
  if (!series.Name.empty()) return series.Name;
  char digits[16];
  const auto end = std::to_chars(digits, digits + sizeof digits, index).ptr;
  return "Series " + std::string(digits, end);
}

std::vector<LegendRow> LegendRows(const TChart& chart, int maxRows, char separator) {
  std::vector<LegendRow> rows;
  if (maxRows <= 0) return rows;
  // Row i is point i here, which PlaceLegend relies on to find the row's y value; ShowInLegend is
  // not consulted.
  if (chart.SeriesCount() == 1) {
    const TLineSeries& series = chart.Series(0);
    const int count = std::min(series.Count(), maxRows);
    rows.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
      rows.push_back({LabelText(series.YValues[static_cast<std::size_t>(i)], separator) + ' ',
                      series.SeriesColor, {}, {}});
    }
    return rows;
  }
  for (int s = 0; s < chart.SeriesCount() && static_cast<int>(rows.size()) < maxRows; ++s) {
    const TLineSeries& series = chart.Series(s);
    if (!series.ShowInLegend) continue;
    // Skipped series take no row, so the row carries s itself.
    rows.push_back({SeriesLegendText(chart, s), series.SeriesColor, {}, {}, s});
  }
  return rows;
}

std::string FittedLegendText(const std::string& text, std::optional<double> y, int room, char separator,
                             const std::function<int(std::string_view)>& width) {
  if (width(text) <= room) return text;
  std::string whole = text;
  if (y) {
    // From here on the number text replaces the grouped one, so a cut shortens the number text.
    whole = NumberLabelText(*y, separator) + ' ';
    if (width(whole) <= room) return whole;
  }
  // The longest run of whole characters that fits before the ellipsis, found
  // by halving over the byte counts that end a character.
  const auto cut = [&](std::size_t bytes) { return whole.substr(0, bytes) + std::string(kEllipsis); };
  const auto endsCharacter = [&](std::size_t bytes) {
    return bytes == 0 || bytes >= whole.size() || (static_cast<unsigned char>(whole[bytes]) & 0xC0) != 0x80;
  };
  std::size_t low = 0, high = whole.size();  // cut(low) is taken; cut(high) is too wide
  while (high - low > 1) {
    std::size_t middle = low + (high - low) / 2;
    while (middle > low && !endsCharacter(middle)) --middle;
    // The middle fell inside the character starting at low, so its end is tried: for "€5" (3 + 1
    // bytes), 2 steps back to 0, then forward to 3.
    if (middle == low) {
      middle = low + (high - low) / 2;
      while (middle < high && !endsCharacter(middle)) ++middle;
      if (middle == high) break;
    }
    if (width(cut(middle)) <= room) {
      low = middle;
    } else {
      high = middle;
    }
  }
  // With low still 0 this is the ellipsis alone, returned unmeasured even if wider than room.
  return cut(low);
}
