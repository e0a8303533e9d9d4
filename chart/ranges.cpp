#include "chart/ranges.h"

#include <cstddef>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// The smallest and largest of values (not empty). This loop is what the
// first paint after loading millions of rows spends its time on, so it runs
// in independent lanes, two doubles to a register where SSE2 is there.
AxisRange MinMax(const double* values, std::size_t n) noexcept {
  double lo = values[0], hi = values[0];
  std::size_t i = 0;
#if defined(__SSE2__)
  if (n >= 8) {
    __m128d lo0 = _mm_set1_pd(lo), lo1 = lo0, lo2 = lo0, lo3 = lo0;
    __m128d hi0 = lo0, hi1 = lo0, hi2 = lo0, hi3 = lo0;
    for (; i + 8 <= n; i += 8) {
      const __m128d a = _mm_loadu_pd(values + i), b = _mm_loadu_pd(values + i + 2);
      const __m128d c = _mm_loadu_pd(values + i + 4), d = _mm_loadu_pd(values + i + 6);
      lo0 = _mm_min_pd(lo0, a), lo1 = _mm_min_pd(lo1, b), lo2 = _mm_min_pd(lo2, c), lo3 = _mm_min_pd(lo3, d);
      hi0 = _mm_max_pd(hi0, a), hi1 = _mm_max_pd(hi1, b), hi2 = _mm_max_pd(hi2, c), hi3 = _mm_max_pd(hi3, d);
    }
    double lanes[2];
    _mm_storeu_pd(lanes, _mm_min_pd(_mm_min_pd(lo0, lo1), _mm_min_pd(lo2, lo3)));
    lo = std::min(lanes[0], lanes[1]);
    _mm_storeu_pd(lanes, _mm_max_pd(_mm_max_pd(hi0, hi1), _mm_max_pd(hi2, hi3)));
    hi = std::max(lanes[0], lanes[1]);
  }
#endif
  for (; i < n; ++i) {
    lo = values[i] < lo ? values[i] : lo;
    hi = values[i] > hi ? values[i] : hi;
  }
  return {lo, hi};
}

}  // namespace

AxisRange YRangeOf(std::span<const double> values) noexcept { return MinMax(values.data(), values.size()); }

PointRanges RangesOf(const TChart& chart) {
  return MergedRanges(chart, [](int, std::span<const double> ys) { return YRangeOf(ys); });
}

AxisRange XRangeOf(const TChart& chart) {
  return MergedRanges(chart, [](int, std::span<const double>) { return AxisRange{}; }).x;
}
