/*
 * Turns a cursor position into the readout's text and the crosshair's pixel column. ReadoutLines
 * formats the cursor's values and asks NearestInX which point each drawn curve contributes;
 * CrosshairColumn maps x through the layout's own axis mapping. Nothing is kept between calls.
 */
#include "chart/readout.h"

#include <algorithm>
#include <cmath>

#include "chart/legend.h"
#include "chart/plot_lines.h"
#include "core/number_text.h"

std::optional<std::size_t> NearestInX(std::span<const double> xs, double x) noexcept {
  if (xs.empty()) return std::nullopt;
  // With xs 1, 3, 6 and x 4, after is 2, and 4 - 3 <= 6 - 4 picks index 1.
  const auto after = static_cast<std::size_t>(std::lower_bound(xs.begin(), xs.end(), x) - xs.begin());
  if (after == 0) return 0;
  if (after == xs.size()) return xs.size() - 1;
  // The earlier of the two on a tie: the later lies no nearer.
  return x - xs[after - 1] <= xs[after] - x ? after - 1 : after;
}

std::vector<std::string> ReadoutLines(const TChart& chart, double x, std::optional<double> y, bool perCurve,
                                      const std::vector<bool>& hidden, char separator) {
  // One buffer serves every number, as text copies it into a string before the next.
  char number[kMaxNumberText];
  const auto text = [&](double value) { return std::string(number, FormatNumber(value, separator, number)); };
  std::vector<std::string> lines{"x = " + text(x)};
  if (y) lines.push_back("y = " + text(*y));
  if (!perCurve) return lines;
  for (int s = 0; s < chart.SeriesCount(); ++s) {
    const TLineSeries& series = chart.Series(s);
    if (series.Count() < 2 || (static_cast<std::size_t>(s) < hidden.size() && hidden[static_cast<std::size_t>(s)])) {
      continue;
    }
    const auto at = NearestInX(series.XValues.Values(), x);
    if (!at) continue;
    lines.push_back(SeriesLegendText(chart, s) + ": y = " + text(series.YValues.Values()[*at]));
  }
  return lines;
}

std::optional<int> CrosshairColumn(const ChartLayout& layout, double x) noexcept {
  const AxisRange range = layout.x.range;
  // Written negated so that a NaN x also gives none.
  if (!(x >= range.min && x <= range.max)) return std::nullopt;
  const AxisMapping mx = XMapping(layout);
  const double pixel = std::round(mx(x));
  return std::clamp(static_cast<int>(pixel), layout.plot.left, layout.plot.right);
}
