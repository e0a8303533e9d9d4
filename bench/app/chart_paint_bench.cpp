// Painting a chart into an image: the chart after "create", the reference,
// against charts of three series of a million and of ten million points,
// through the widget (whose layout is kept between paints of an unchanged
// chart and view) and through layout and paint from scratch, as the first
// paint after a change or a new view does. The series' digest is built once
// when they change; its building is measured apart. Charts of points above
// 0 are painted on linear and on logarithmic axes alike, the one to be
// read beside the other.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <cmath>
#include <memory>
#include <optional>
#include <vector>

#include "app/chart_painter.h"
#include "app/chart_widget.h"
#include "chart/series_summary.h"
#include "core/number_text.h"
#include "core/sample_curves.h"

namespace {

constexpr int kWidth = 410, kHeight = 293;

void FillSampleCurves(TChart& chart) { CreateSampleCurves(chart); }

// Three curves of n points, a slow wave with a fast ripple; aboveZero lifts
// them above 0 and starts x at 1, so that every point has its place on
// logarithmic axes, as on linear ones.
void FillPoints(TChart& chart, std::size_t n, bool aboveZero = false) {
  chart.DestroyAllSeries();
  for (int s = 0; s < 3; ++s) {
    std::vector<double> xs(n), ys(n);
    const double slow = 10.0 / static_cast<double>(n);
    const double x0 = aboveZero ? 1 : 0, y0 = aboveZero ? s + 2 : 0;
    for (std::size_t i = 0; i < n; ++i) {
      xs[i] = x0 + static_cast<double>(i);
      ys[i] = y0 + (s + 1) * std::sin(static_cast<double>(i) * slow) + std::sin(static_cast<double>(i) * 0.37) * 0.2;
    }
    chart.AddSeries(std::make_unique<TLineSeries>()).AddXYs(std::move(xs), std::move(ys));
  }
}
void FillMillion(TChart& chart) { FillPoints(chart, 1'000'000); }
void FillTenMillion(TChart& chart) { FillPoints(chart, 10'000'000); }

void FillPositiveTenMillion(TChart& chart) { FillPoints(chart, 10'000'000, true); }

constexpr AxisScales kLinear{};
constexpr AxisScales kLogarithmic{AxisScale::logarithmic, AxisScale::logarithmic};

// A hundredth of the x range, in the middle, over the whole y range.
std::optional<ChartView> Hundredth(const TChart& chart) {
  const PointRanges all = RangesOf(chart);
  const double span = all.x.max - all.x.min, middle = all.x.min + span / 2;
  return ChartView{{middle - span / 200, middle + span / 200}, all.y};
}
std::optional<ChartView> Whole(const TChart&) { return std::nullopt; }

// Repaints of an unchanged chart: the widget keeps its layout.
void Repaint(benchmark::State& state, void (*fill)(TChart&), std::optional<ChartView> (*view)(const TChart&),
             AxisScales scales = kLinear) {
  TChartWidget widget;
  widget.resize(kWidth, kHeight);
  fill(widget.Chart());
  widget.Summarize();
  if (!widget.SetScales(scales)) state.SkipWithError("no point placed on these axes");
  widget.SetView(view(widget.Chart()));
  QImage image(kWidth, kHeight, QImage::Format_RGB32);
  for (auto _ : state) {
    widget.render(&image);
    benchmark::DoNotOptimize(image.constBits());
  }
}

// The first paint after a change or of a new view: layout and paint.
void FirstPaint(benchmark::State& state, void (*fill)(TChart&), std::optional<ChartView> (*view)(const TChart&),
                AxisScales scales = kLinear) {
  TChartWidget widget;  // for its font and palette
  widget.resize(kWidth, kHeight);
  TChart& chart = widget.Chart();
  fill(chart);
  const ChartSummary summary = SummarizeChart(chart);
  const std::optional<ChartView> shown = view(chart);
  QImage image(kWidth, kHeight, QImage::Format_RGB32);
  QImage scratch;  // kept between paints, as the widget keeps its own
  for (auto _ : state) {
    QPainter painter(&image);
    painter.setFont(widget.font());
    const ChartLayout layout = LayoutChart(chart, kWidth, kHeight, MetricsOf(painter.fontMetrics()), DecimalSeparator(),
                                           shown, &summary, {}, scales);
    PaintChart(painter, chart, layout, widget.palette(), 0, &scratch);
    benchmark::DoNotOptimize(image.constBits());
  }
}

// The same without the digest: every point read.
void FirstPaintReadingEveryPoint(benchmark::State& state, void (*fill)(TChart&)) {
  TChartWidget widget;
  widget.resize(kWidth, kHeight);
  TChart& chart = widget.Chart();
  fill(chart);
  QImage image(kWidth, kHeight, QImage::Format_RGB32);
  QImage scratch;  // kept between paints, as the widget keeps its own
  for (auto _ : state) {
    QPainter painter(&image);
    painter.setFont(widget.font());
    const ChartLayout layout = LayoutChart(chart, kWidth, kHeight, MetricsOf(painter.fontMetrics()), DecimalSeparator());
    PaintChart(painter, chart, layout, widget.palette(), 0, &scratch);
    benchmark::DoNotOptimize(image.constBits());
  }
}

// Building the digest of every series, once per change of the chart.
void Summarize(benchmark::State& state, void (*fill)(TChart&)) {
  TChart chart;
  fill(chart);
  std::size_t bytes = 0, points = 0;
  for (auto _ : state) {
    const ChartSummary summary = SummarizeChart(chart);
    bytes = 0;
    for (const SeriesSummary& s : summary.series) bytes += s.Bytes();
    benchmark::DoNotOptimize(summary.series.data());
  }
  for (int s = 0; s < chart.SeriesCount(); ++s) points += static_cast<std::size_t>(chart.Series(s).Count());
  state.counters["digest_per_points_bytes"] = static_cast<double>(bytes) / (16.0 * static_cast<double>(points));
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(points));
}

// The reference: the chart after "create".
BENCHMARK_CAPTURE(Repaint, after_create, FillSampleCurves, Whole)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(FirstPaint, after_create, FillSampleCurves, Whole)->Unit(benchmark::kMicrosecond);

BENCHMARK_CAPTURE(FirstPaint, 3x1M_whole, FillMillion, Whole)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(Repaint, 3x1M_whole, FillMillion, Whole)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(FirstPaint, 3x1M_hundredth, FillMillion, Hundredth)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(Repaint, 3x1M_hundredth, FillMillion, Hundredth)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(FirstPaintReadingEveryPoint, 3x1M_whole, FillMillion)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(Summarize, 3x1M, FillMillion)->Unit(benchmark::kMillisecond);

BENCHMARK_CAPTURE(FirstPaint, 3x10M_whole, FillTenMillion, Whole)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(Repaint, 3x10M_whole, FillTenMillion, Whole)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(FirstPaint, 3x10M_hundredth, FillTenMillion, Hundredth)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(Repaint, 3x10M_hundredth, FillTenMillion, Hundredth)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(FirstPaintReadingEveryPoint, 3x10M_whole, FillTenMillion)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(Summarize, 3x10M, FillTenMillion)->Unit(benchmark::kMillisecond);

// Logarithmic axes beside linear ones, on the same points above 0.
BENCHMARK_CAPTURE(FirstPaint, 3x10M_above0_whole_linear, FillPositiveTenMillion, Whole, kLinear)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(FirstPaint, 3x10M_above0_whole_log, FillPositiveTenMillion, Whole, kLogarithmic)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(Repaint, 3x10M_above0_whole_linear, FillPositiveTenMillion, Whole, kLinear)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(Repaint, 3x10M_above0_whole_log, FillPositiveTenMillion, Whole, kLogarithmic)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(FirstPaint, 3x10M_above0_hundredth_linear, FillPositiveTenMillion, Hundredth, kLinear)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(FirstPaint, 3x10M_above0_hundredth_log, FillPositiveTenMillion, Hundredth, kLogarithmic)
    ->Unit(benchmark::kMicrosecond);
// The curves that swing through 0, on logarithmic axes: the columns that
// hold a point left out are read point by point.
BENCHMARK_CAPTURE(FirstPaint, 3x10M_whole_log, FillTenMillion, Whole, kLogarithmic)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char* argv[]) {
  benchmark::Initialize(&argc, argv);
  if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication application(argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
