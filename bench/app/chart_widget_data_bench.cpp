// The data of a view through the chart widget, as "Copy data" and "Save
// data as…" take it: three series of ten million points each, a third of
// the x range shown, so ten million points lie in the view.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QTemporaryDir>
#include <cmath>
#include <memory>
#include <vector>

#include "app/chart_widget.h"

namespace {

constexpr std::size_t kPoints = 10'000'000;

void FillThird(TChartWidget& widget) {
  TChart& chart = widget.Chart();
  for (int s = 0; s < 3; ++s) {
    std::vector<double> xs(kPoints), ys(kPoints);
    for (std::size_t i = 0; i < kPoints; ++i) {
      xs[i] = static_cast<double>(i);
      ys[i] = (s + 1) * std::sin(static_cast<double>(i) * 1e-6) + std::sin(static_cast<double>(i) * 0.37) * 0.2;
    }
    chart.AddSeries(std::make_unique<TLineSeries>()).AddXYs(std::move(xs), std::move(ys));
  }
  widget.Summarize();
  widget.SetView(ChartView{{0, static_cast<double>(kPoints / 3)}, {-4, 4}});
}

void CopyData(benchmark::State& state) {
  TChartWidget widget;
  widget.resize(410, 293);
  FillThird(widget);
  for (auto _ : state) {
    widget.CopyData();
    benchmark::DoNotOptimize(QGuiApplication::clipboard()->mimeData());
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(kPoints));
}

void SaveData(benchmark::State& state) {
  TChartWidget widget;
  widget.resize(410, 293);
  FillThird(widget);
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("view.txt"));
  for (auto _ : state) widget.SaveData(path);
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(kPoints));
}

BENCHMARK(CopyData)->Unit(benchmark::kMillisecond)->Name("CopyData/10M_visible");
BENCHMARK(SaveData)->Unit(benchmark::kMillisecond)->Name("SaveData/10M_visible");

}  // namespace
