#include "chart/legend.h"

#include <algorithm>
#include <charconv>
#include <cstddef>

#include "chart/axis_labels.h"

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
    rows.push_back({SeriesLegendText(chart, s), series.SeriesColor, {}, {}, s});
  }
  return rows;
}

