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
  void TakeTasks();

  std::mutex mutex_;
  std::condition_variable wake_, done_;
  const std::function<void(std::size_t)>* task_ = nullptr;
  std::size_t count_ = 0, next_ = 0, running_ = 0, finished_ = 0;
  std::atomic<std::uint64_t> batch_{0};  // changed under the lock; read outside it while spinning
  bool stopping_ = false;
  std::exception_ptr error_;
  std::vector<std::thread> workers_;
};

// The processors the process may run on, at least 1.
unsigned ProcessorCount() noexcept;
