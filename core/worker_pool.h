// A few threads that run the numbered tasks of one batch at a time, the
// calling thread among them: the load parses the pieces of its table on them.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

class WorkerPool {
 public:
  // threads counts the calling thread, so 1 starts none; fewer when the
  // system cannot start them all.
  explicit WorkerPool(unsigned threads);
  WorkerPool(const WorkerPool&) = delete;
  WorkerPool& operator=(const WorkerPool&) = delete;
  ~WorkerPool();

  unsigned Threads() const noexcept { return static_cast<unsigned>(workers_.size()) + 1; }

  // Runs task(0) ... task(count - 1), each once, on the pool and the calling
  // thread, and returns when all have ended. The first exception a task
  // raises is raised here, after the others have ended.
  void Run(std::size_t count, const std::function<void(std::size_t)>& task);

 private:
  void Work();
  // Runs tasks of the batch numbered batch while any is left unclaimed.
  void TakeTasks(std::uint32_t batch);
  std::uint32_t LatestBatch() const noexcept;

  // A task is claimed by counting up the low half of claim_, whose high half
  // is the batch it counts for: a thread that comes late to a batch claims
  // nothing of the next, and none waits for a thread that claimed nothing.
  // limit_ holds the batch and its count the same way. Only a task that was
  // claimed and has ended is counted in finished_.
  std::atomic<std::uint64_t> claim_{0}, limit_{0};
  std::atomic<std::size_t> finished_{0};
  std::atomic<const std::function<void(std::size_t)>*> task_{nullptr};
  // Who sleeps: workers waiting for a batch, the caller waiting for its end.
  // Read without the lock, so that a batch wakes no one when all look out.
  std::atomic<unsigned> sleepers_{0};
  std::atomic<bool> callerAsleep_{false};

  std::mutex mutex_;  // for the sleeps, the first error and stopping_
  std::condition_variable wake_, done_;
  bool stopping_ = false;
  std::exception_ptr error_;
  std::vector<std::thread> workers_;
};

// The processors the process may run on, at least 1.
unsigned ProcessorCount() noexcept;
