// LayoutChart on any chart the model can hold with finite values, at any
// size from 0 x 0 to 4000 x 4000, with any text measurements and either
// decimal separator: it ends, and its layout keeps every display rule that
// BrokenLayoutRule checks (labels inside the range, in order, at multiples
// of the smallest step whose labels fit, each on its axis, its box inside
// the chart, neighbours apart where the number text tells them apart;
// legend rows in their box; every pixel column's first, lowest, highest and
// last point kept exactly), on linear axes and on logarithmic ones, which
// it takes wherever the chart has a point they place.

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

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  TChart chart;
  const FuzzedChart made = ChartFromBytes(data, size, chart);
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
