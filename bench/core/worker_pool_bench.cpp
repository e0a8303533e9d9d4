// The hand-over of a batch: Run of a few tasks that do next to nothing, as
// a small table's pieces are, on pools of 2 and 3 threads, the batches
// close behind each other or each after a pause that outlasts the workers'
// look-out for work, so that they are woken from their sleep.
#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <thread>

#include "core/worker_pool.h"

namespace {

void BM_PoolRunOfAFewTasks(benchmark::State& state) {
  static WorkerPool two(2), three(3);
  WorkerPool& pool = state.range(0) == 2 ? two : three;
  const auto tasks = static_cast<std::size_t>(state.range(1));
  const bool pause = state.range(2) != 0;
  std::atomic<std::size_t> done{0};
  for (auto _ : state) {
    if (pause) {
      state.PauseTiming();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
      state.ResumeTiming();
    }
    pool.Run(tasks, [&done](std::size_t i) { done.fetch_add(i + 1, std::memory_order_relaxed); });
  }
  benchmark::DoNotOptimize(done.load());
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
}
// Arguments: the pool's threads, the batch's tasks, whether the workers
// sleep before each batch (a millisecond's pause each, so fewer rounds).
BENCHMARK(BM_PoolRunOfAFewTasks)->ArgsProduct({{2, 3}, {2, 8}, {0}})->UseRealTime();
BENCHMARK(BM_PoolRunOfAFewTasks)->ArgsProduct({{2, 3}, {2, 8}, {1}})->UseRealTime()->Iterations(1000);

}  // namespace
