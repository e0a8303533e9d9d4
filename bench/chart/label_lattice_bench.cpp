// The label lattice of one axis, 3,554 pixels long (a 4,000-pixel chart's
// plot), on the ranges that send it down its exact path: subnormal ends,
// a span beyond the doubles, one unit in the last place at 1e20, and the
// largest doubles; the chart after "create" as the reference. Each range is
// laid out as a left axis (labels a 13-pixel line high) and as a bottom axis
// (labels as wide as the wider text of the range's ends, at 7 pixels a
// character), step and labels both.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "chart/label_placement.h"

namespace {

constexpr int kLength = 3554;
constexpr double kTiny = 4.94065645841247e-324;

enum class Side { kLeft, kBottom };

void Axis(benchmark::State& state, AxisRange range, Side side) {
  int labelSize = 13;
  if (side == Side::kBottom) {
    const auto characters = std::max(LabelText(range.min, '.').size(), LabelText(range.max, '.').size());
    labelSize = 7 * static_cast<int>(characters);
  }
  const int fit = LabelsThatFit(kLength, labelSize);
  std::size_t labels = 0;
  for (auto _ : state) {
    const DecimalStep step = LabelStepOf(range, kLength, labelSize);
    const auto axis = AxisLabels(range, step, 0, kLength, fit + 1, '.');
    labels = axis.size();
    benchmark::DoNotOptimize(axis.data());
  }
  state.counters["labels"] = static_cast<double>(labels);
}

#define AXIS_BENCHMARKS(name, ...)                                                              \
  BENCHMARK_CAPTURE(Axis, name##_left, AxisRange{__VA_ARGS__}, Side::kLeft)->Unit(benchmark::kMicrosecond); \
  BENCHMARK_CAPTURE(Axis, name##_bottom, AxisRange{__VA_ARGS__}, Side::kBottom)->Unit(benchmark::kMicrosecond)

AXIS_BENCHMARKS(after_create_x, -20, 100);
AXIS_BENCHMARKS(after_create_y, 0, 500);
AXIS_BENCHMARKS(subnormal, 0, kTiny);
AXIS_BENCHMARKS(subnormal_both_x, 0, 1e-320);
AXIS_BENCHMARKS(subnormal_both_y, -kTiny, 1e-321);
AXIS_BENCHMARKS(span_beyond_the_doubles, -1.7976931348623e308, 1.7976931348623e308);
AXIS_BENCHMARKS(one_ulp_at_1e20, 1e20, 1e20 + 16384);
AXIS_BENCHMARKS(near_the_largest, 1.7976931348622e308, 1.7976931348623e308);
AXIS_BENCHMARKS(whole_doubles, -DBL_MAX, DBL_MAX);

}  // namespace
