// The ordering of a table's rows in no order, apart from the parse: 4M rows
// of an x and three columns, x the rows' places shuffled or doubles drawn
// from [-1000, 1000]. The rows sorted with their columns in their own lists,
// beside the sort of the keys alone with the gathering of every column by
// the sorted rows, which it replaces; on one thread, two and every
// processor (arguments 1, 2 and 0).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstddef>
#include <numeric>
#include <random>
#include <vector>

#include "core/row_order.h"
#include "core/row_values.h"
#include "core/worker_pool.h"

namespace {

constexpr std::size_t kSortedRows = 4'000'000;
constexpr std::size_t kSortedColumns = 3;

enum class XShape { kShuffledPlaces, kDoubles };

const std::vector<double>& XOf(XShape shape) {
  static const std::vector<double> places = [] {
    std::vector<double> xs(kSortedRows);
    std::iota(xs.begin(), xs.end(), 0.0);
    std::shuffle(xs.begin(), xs.end(), std::mt19937_64(18));
    return xs;
  }();
  static const std::vector<double> doubles = [] {
    std::vector<double> xs(kSortedRows);
    std::mt19937_64 random(7);
    std::uniform_real_distribution<double> x(-1000, 1000);
    for (double& v : xs) v = x(random);
    return xs;
  }();
  return shape == XShape::kShuffledPlaces ? places : doubles;
}

// The lists by row, as a reading leaves them.
void Fill(RowValues& x, std::vector<RowValues>& columns, const std::vector<double>& xs) {
  x = RowValues();
  x.Grow(kSortedRows, kSortedRows, kSortedRows);
  for (std::size_t r = 0; r < kSortedRows; ++r) x[r] = xs[r];
  columns.assign(kSortedColumns, RowValues());
  for (std::size_t j = 0; j < kSortedColumns; ++j) {
    columns[j].Grow(kSortedRows, kSortedRows, kSortedRows);
    for (std::size_t r = 0; r < kSortedRows; ++r) columns[j][r] = static_cast<double>(r + j);
  }
}

unsigned ThreadsOf(const benchmark::State& state) {
  return state.range(0) == 0 ? ProcessorCount() : static_cast<unsigned>(state.range(0));
}

void BM_SortWithColumns(benchmark::State& state, XShape shape) {
  WorkerPool pool(ThreadsOf(state));
  RowValues x;
  std::vector<RowValues> columns;
  const std::vector<std::size_t> points(kSortedColumns, kSortedRows);
  for (auto _ : state) {
    state.PauseTiming();
    Fill(x, columns, XOf(shape));
    state.ResumeTiming();
    RowOrdering ordering = OrderRowsTogether(false, false, x, columns, points, kSortedRows, pool);
    benchmark::DoNotOptimize(ordering.kind);
    benchmark::DoNotOptimize(columns[kSortedColumns - 1][kSortedRows - 1]);
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(kSortedRows));
}

void BM_SortKeysThenGather(benchmark::State& state, XShape shape) {
  WorkerPool pool(ThreadsOf(state));
  RowValues x;
  std::vector<RowValues> columns;
  for (auto _ : state) {
    state.PauseTiming();
    Fill(x, columns, XOf(shape));
    state.ResumeTiming();
    RowOrdering ordering = OrderRows(false, false, x, kSortedRows, pool);
    for (std::size_t j = 0; j < kSortedColumns; ++j) {
      std::vector<double> gathered;
      ResizeOnThreads(gathered, kSortedRows, pool);
      const std::size_t stretches = pool.Threads() * std::size_t{4};
      pool.Run(stretches, [&](std::size_t task) {
        const std::size_t first = kSortedRows * task / stretches, last = kSortedRows * (task + 1) / stretches;
        if (ordering.indexBits != 0) {
          GatherRowsOf(gathered.data(), columns[j], ordering, first, last);
        } else {
          GatherRows(gathered.data(), columns[j], ordering.rows.data(), first, last);
        }
      });
      benchmark::DoNotOptimize(gathered.data());
    }
    ordering.PutXInPlace(pool);
    benchmark::DoNotOptimize(ordering.x.data());
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(kSortedRows));
}

#define TWINPLOT_ORDER(bench, name, shape) \
  BENCHMARK_CAPTURE(bench, name, shape)->Arg(1)->Arg(2)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime()
TWINPLOT_ORDER(BM_SortWithColumns, shuffled_places, XShape::kShuffledPlaces);
TWINPLOT_ORDER(BM_SortKeysThenGather, shuffled_places, XShape::kShuffledPlaces);
TWINPLOT_ORDER(BM_SortWithColumns, doubles, XShape::kDoubles);
TWINPLOT_ORDER(BM_SortKeysThenGather, doubles, XShape::kDoubles);

}  // namespace
