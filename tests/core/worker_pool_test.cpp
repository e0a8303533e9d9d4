#include "core/worker_pool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <stdexcept>
#include <thread>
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

// Small batches close behind each other, each task writing into a list the
// batch alone owns and lets go once Run returns: a thread late to a batch
// that took a task of the next, or ran one twice, or touched the list after
// its batch ended (the sanitizers tell), fails it.
TEST(WorkerPool, BatchesOfAFewTasksCloseBehindEachOtherRunEachTaskOnce) {
  for (const unsigned threads : {2u, 3u, 8u}) {
    WorkerPool pool(threads);
    for (int batch = 0; batch < 20000; ++batch) {
      const std::size_t count = 2 + static_cast<std::size_t>(batch % 3);
      auto runs = std::make_unique<std::atomic<int>[]>(count);
      pool.Run(count, [&runs, batch](std::size_t i) { runs[i] += batch + 1; });
      for (std::size_t i = 0; i < count; ++i) {
        ASSERT_EQ(runs[i].load(), batch + 1) << "task " << i << " of batch " << batch << " on " << threads;
      }
    }
  }
}

// Workers that went to sleep between batches are woken for the next, and a
// caller that sleeps while a long task ends is woken when it has.
TEST(WorkerPool, SleepingWorkersAndASleepingCallerAreWoken) {
  WorkerPool pool(3);
  for (int round = 0; round < 20; ++round) {
    std::this_thread::sleep_for(std::chrono::milliseconds(2));  // well past the workers' look-out
    std::atomic<int> ended{0};
    pool.Run(6, [&](std::size_t i) {
      if (i == static_cast<std::size_t>(round % 6)) std::this_thread::sleep_for(std::chrono::milliseconds(3));
      ++ended;
    });
    EXPECT_EQ(ended.load(), 6) << "round " << round;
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
