/*
 * Runs batches of counted tasks through one pool and checks that Run returns, or throws, only once
 * each task has had its single turn.
 */
#include "core/worker_pool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <vector>

namespace {

TEST(WorkerPool, RunsEveryTaskOnceBatchAfterBatch) {
  for (const unsigned threads : {1u, 2u, 8u}) {
    WorkerPool pool(threads);
    EXPECT_LE(pool.Threads(), threads);
    // Zero must return without calling the task; 1000 far exceeds the threads, so they must take
    // tasks repeatedly.
    for (const std::size_t count : {0, 1, 5, 1000}) {
      std::vector<std::atomic<int>> runs(count);
      pool.Run(count, [&runs](std::size_t i) { ++runs[i]; });
      for (std::size_t i = 0; i < count; ++i) EXPECT_EQ(runs[i].load(), 1) << "task " << i << " of " << count;
    }
  }
}

TEST(WorkerPool, AFailingTaskRaisesItsErrorAfterTheOthersEnded) {
  WorkerPool pool(4);
  std::atomic<int> ended{0};
  EXPECT_THROW(pool.Run(100,
                        [&ended](std::size_t i) {
                          if (i == 7) throw std::runtime_error("task 7");
                          ++ended;
                        }),
               std::runtime_error);
  // 100 less the thrower: a failure cancels no other task.
  EXPECT_EQ(ended.load(), 99);
  pool.Run(3, [&ended](std::size_t) { ++ended; });  // still usable
  // 99 + 3; the earlier error must not resurface.
  EXPECT_EQ(ended.load(), 102);
}

}  // namespace
