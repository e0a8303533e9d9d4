// Painting a chart into an image: the chart after "create" against a chart of
// three series of a million points each, through the widget (whose layout is
// kept between paints of an unchanged chart) and through layout and paint
// from scratch, as the first paint after a change does.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <cmath>
#include <memory>
#include <vector>

#include "app/chart_widget.h"
#include "core/number_text.h"
#include "core/sample_curves.h"

namespace {

constexpr int kWidth = 410, kHeight = 293;

void FillSampleCurves(TChart& chart) { CreateSampleCurves(chart); }

void FillMillions(TChart& chart) {
  chart.DestroyAllSeries();
  constexpr std::size_t n = 1'000'000;
  for (int s = 0; s < 3; ++s) {
    std::vector<double> xs(n), ys(n);
    for (std::size_t i = 0; i < n; ++i) {
      xs[i] = static_cast<double>(i);
      ys[i] = (s + 1) * std::sin(static_cast<double>(i) * 1e-5) + std::sin(static_cast<double>(i) * 0.37) * 0.2;
    }
    chart.AddSeries(std::make_unique<TLineSeries>()).AddXYs(std::move(xs), std::move(ys));
  }
}

void PaintWidget(benchmark::State& state, void (*fill)(TChart&)) {
  TChartWidget widget;
  widget.resize(kWidth, kHeight);
  fill(widget.Chart());
  QImage image(kWidth, kHeight, QImage::Format_RGB32);
  for (auto _ : state) {
    widget.render(&image);
    benchmark::DoNotOptimize(image.constBits());
  }
}

void LayoutAndPaint(benchmark::State& state, void (*fill)(TChart&)) {
  TChartWidget widget;  // for its font and palette
  widget.resize(kWidth, kHeight);
  TChart& chart = widget.Chart();
  fill(chart);
  QImage image(kWidth, kHeight, QImage::Format_RGB32);
  for (auto _ : state) {
    QPainter painter(&image);
    painter.setFont(widget.font());
    const ChartLayout layout = LayoutChart(chart, kWidth, kHeight, MetricsOf(painter.fontMetrics()), DecimalSeparator());
    PaintChart(painter, chart, layout, widget.palette());
    benchmark::DoNotOptimize(image.constBits());
  }
}

// The one reading of the points that the first paint after a change makes.
void ReadColumns(benchmark::State& state) {
  TChart chart;
  FillMillions(chart);
  const AxisMapping columns({0, 999'999}, 40, 380);
  std::vector<ColumnRun> runs;
  for (auto _ : state) {
    for (int s = 0; s < chart.SeriesCount(); ++s) {
      ColumnRuns(chart.Series(s).XValues.Values(), chart.Series(s).YValues.Values(), columns, runs);
      benchmark::DoNotOptimize(runs.data());
    }
  }
}

BENCHMARK(ReadColumns)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(PaintWidget, after_create, FillSampleCurves)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(PaintWidget, three_million_points, FillMillions)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(LayoutAndPaint, after_create, FillSampleCurves)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(LayoutAndPaint, three_million_points, FillMillions)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char* argv[]) {
  benchmark::Initialize(&argc, argv);
  if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication application(argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
