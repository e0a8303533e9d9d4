// LayoutChart on any chart the model can hold with finite values, at any
// size from 0 x 0 to 4000 x 4000 that leaves room for at most a hundred
// labels along each axis, with any text measurements and either decimal
// separator: it ends, and its layout keeps every display rule that
// BrokenLayoutRule checks (labels inside the range, in order, at multiples
// of the smallest step whose labels fit, each on its axis, its box inside
// the chart, neighbours apart where the number text tells them apart;
// legend rows in their box; every pixel column's first, lowest, highest and
// last point kept exactly), on linear axes and on logarithmic ones, which
// it takes wherever the chart has a point they place.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "chart/layout.h"
#include "chart/series_summary.h"
#include "core/series.h"
#include "fuzz/chart_from_bytes.h"
#include "fuzz/chart_layout_rules.h"
#include "fuzz/fuzz_check.h"

namespace {

// The most labels an axis may have room for. Every label is checked against
// exact arithmetic, and a few hundred of them tell a layout apart no better
// than this many: the step ladder, the ends and the range's precision are
// all met with fewer.
constexpr int kLabelsTold = 100;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  TChart chart;
  const FuzzedChart made = ChartFromBytes(data, size, chart);
  // A label is at least a character wide and a line high: a chart with room
  // for more of them along an axis is left out (and not kept).
  if (made.width > kLabelsTold * std::max(made.charWidth, 1) ||
      made.height > kLabelsTold * std::max(made.lineHeight, 1)) {
    return -1;
  }
  const TextMetrics metrics{
      [width = made.charWidth](std::string_view text) { return static_cast<int>(text.size()) * width; },
      made.lineHeight};
  const ChartLayout layout =
      LayoutChart(chart, made.width, made.height, metrics, made.separator, std::nullopt, nullptr, {}, made.scales);
  FUZZ_CHECK(layout.width == made.width && layout.height == made.height);
  const bool placed = PlacedXRange(chart, nullptr, made.scales).has_value();
  FUZZ_CHECK(placed ? layout.x.scale == made.scales.x && layout.y.scale == made.scales.y
                    : !IsLog(layout.x.scale) && !IsLog(layout.y.scale));
  if (const std::string broken = BrokenLayoutRule(chart, layout, metrics, made.separator); !broken.empty()) {
    FUZZ_FAIL(broken.c_str());
  }
  return 0;
}
