// The summary of a series of 10 million points extended by 1,000 points
// appended, beside the summary made afresh.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

#include "chart/series_summary.h"

namespace {

constexpr std::size_t kPoints = 10'000'000, kAppended = 1000;

// Each x is its own index, so a call that starts at xs.size() keeps the xs ascending and carries
// the same sine wave on.
void Fill(std::vector<double>& xs, std::vector<double>& ys, std::size_t from, std::size_t to) {
  for (std::size_t i = from; i < to; ++i) {
    xs.push_back(double(i));
    ys.push_back(std::sin(double(i) * 0.001) * 100);
  }
}

void BM_SummaryExtendBy1000(benchmark::State& state) {
  std::vector<double> xs, ys;
  // The 1,000 iterations append 1,000,000 points in all, within this spare room, so the vectors
  // never reallocate during the run.
  xs.reserve(kPoints + 2'000'000);
  ys.reserve(kPoints + 2'000'000);
  Fill(xs, ys, 0, kPoints);
  SeriesSummary summary(xs, ys);
  for (auto _ : state) {
    // Making the new points stays off the clock; only extending the summary is timed.
    state.PauseTiming();
    const std::size_t from = xs.size();
    Fill(xs, ys, from, from + kAppended);
    state.ResumeTiming();
    summary.Extend(xs, ys, from);
    benchmark::DoNotOptimize(summary.Count());
  }
}
// The count is fixed because every iteration leaves the series 1,000 points longer.
BENCHMARK(BM_SummaryExtendBy1000)->Iterations(1000)->Unit(benchmark::kMicrosecond);

void BM_SummaryAfresh(benchmark::State& state) {
  std::vector<double> xs, ys;
  Fill(xs, ys, 0, kPoints);
  for (auto _ : state) {
    // The points stay the same here, so each iteration repeats equal work.
    SeriesSummary summary(xs, ys);
    benchmark::DoNotOptimize(summary.Count());
  }
}
BENCHMARK(BM_SummaryAfresh)->Unit(benchmark::kMillisecond);

}  // namespace
