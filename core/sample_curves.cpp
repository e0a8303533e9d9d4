#include "core/sample_curves.h"

#include <cmath>
#include <limits>
#include <memory>

#include "core/series.h"

namespace {

// The sine curve is formed with a 64-bit significand and rounded to a double
// once at the end; in plain double arithmetic i = 23 would come out one unit
// lower in the last place (1.5629245139570949 instead of 1.562924513957095).
static_assert(std::numeric_limits<long double>::digits == 64,
              "the sample sine needs the 64-bit-significand long double");

// Pi rounded to 64 significant bits.
constexpr long double kPi = 3.14159265358979323846264338327950288L;

TLineSeries& NewSeries(TChart& chart) {
  TLineSeries& series = chart.AddSeries(std::make_unique<TLineSeries>());
  series.Clear();
  return series;
}

}  // namespace

void CreateSampleCurves(TChart& chart) {
  chart.DestroyAllSeries();

  TLineSeries& a = NewSeries(chart);
  for (int i = -10; i <= 25; ++i) a.AddXY(i, (i * i) / 3.0);

  TLineSeries& b = NewSeries(chart);
  for (int i = -20; i <= 50; ++i) b.AddXY(i, (i * i) / 5.0);

  TLineSeries& c = NewSeries(chart);
  for (int i = 0; i <= 100; ++i) {
    const long double angle = static_cast<long double>(i) * kPi / 180.0L;
    c.AddXY(i, static_cast<double>(4.0L * std::sin(angle)));
  }
}
