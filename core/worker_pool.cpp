#include "core/worker_pool.h"

#include <chrono>
#include <cstdint>
#ifdef __linux__
#include <sched.h>
#endif
#include <utility>

namespace {

// How long a thread looks out for work before it sleeps.
constexpr std::chrono::microseconds kSpin{100};

}  // namespace

WorkerPool::WorkerPool(unsigned threads) {
  workers_.reserve(threads > 1 ? threads - 1 : 0);
  for (unsigned i = 1; i < threads; ++i) {
    try {
      workers_.emplace_back([this] { Work(); });
    } catch (...) {
      break;  // the system has no more threads or memory for one: fewer do it
    }
  }
}

// A plain flag under the lock, not a stop token: waits on a stop token were
// seen to hang for good under MinGW's threads.
WorkerPool::~WorkerPool() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  for (std::thread& worker : workers_) worker.join();
}

void WorkerPool::Run(std::size_t count, const std::function<void(std::size_t)>& task) {
  if (count == 0) return;
  if (count == 1) {
    task(0);  // no thread to wake for it
    return;
  }
  {
    std::lock_guard lock(mutex_);
    task_ = &task;
    count_ = count;
    next_ = 0;
    finished_ = 0;
    error_ = nullptr;
    ++batch_;
  }
  wake_.notify_all();
  TakeTasks();
  std::unique_lock lock(mutex_);
  const auto ended = [this] { return finished_ == count_ && running_ == 0; };
  // The last tasks are often a moment from their end: waiting that out
  // costs less than going to sleep and being woken.
  for (const auto until = std::chrono::steady_clock::now() + kSpin; !ended() && std::chrono::steady_clock::now() < until;) {
    lock.unlock();
    std::this_thread::yield();
    lock.lock();
  }
  done_.wait(lock, ended);
  task_ = nullptr;
  if (error_) std::rethrow_exception(std::exchange(error_, nullptr));
}

// Takes tasks of the batch until none is left.
void WorkerPool::TakeTasks() {
  std::unique_lock lock(mutex_);
  ++running_;
  while (next_ < count_) {
    const std::size_t index = next_++;
    lock.unlock();
    std::exception_ptr error;
    try {
      (*task_)(index);
    } catch (...) {
      error = std::current_exception();
    }
    lock.lock();
    if (error && !error_) error_ = error;
    ++finished_;
  }
  --running_;
  if (finished_ == count_ && running_ == 0) done_.notify_all();
}

void WorkerPool::Work() {
  std::uint64_t seen = 0;
  for (;;) {
    // A reading runs its batches close behind each other: a worker that
    // looks out for the next a moment before it sleeps is there at once,
    // not a wake-up later.
    for (const auto until = std::chrono::steady_clock::now() + kSpin;
         batch_.load(std::memory_order_relaxed) == seen && std::chrono::steady_clock::now() < until;) {
      std::this_thread::yield();
    }
    {
      std::unique_lock lock(mutex_);
      wake_.wait(lock, [&] { return stopping_ || (batch_ != seen && task_ != nullptr); });
      if (stopping_) return;
      seen = batch_;
    }
    TakeTasks();
  }
}

// The processors this process may run on: those it is held to where the
// system tells (taskset, a container's share), else all of the machine's.
unsigned ProcessorCount() noexcept {
#ifdef __linux__
  cpu_set_t allowed;
  if (sched_getaffinity(0, sizeof allowed, &allowed) == 0 && CPU_COUNT(&allowed) > 0) {
    return static_cast<unsigned>(CPU_COUNT(&allowed));
  }
#endif
  const unsigned count = std::thread::hardware_concurrency();
  return count == 0 ? 1 : count;
}
