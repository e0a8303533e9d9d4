#include "core/worker_pool.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#ifdef __linux__
#include <sched.h>
#endif
#include <utility>

namespace {

// How long a thread looks out for work before it sleeps.
constexpr std::chrono::microseconds kSpin{100};

// The tasks one batch can count in the low half of its claim word.
constexpr std::size_t kMostTasks = 0xffffffffu;

constexpr std::uint64_t Word(std::uint32_t batch, std::size_t low) { return std::uint64_t{batch} << 32 | low; }
constexpr std::uint32_t BatchOf(std::uint64_t word) { return static_cast<std::uint32_t>(word >> 32); }
constexpr std::size_t LowOf(std::uint64_t word) { return static_cast<std::size_t>(word & kMostTasks); }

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

// Sequentially consistent, as is finished_'s load in Run: each pairs with a
// store to sleepers_ or callerAsleep_ on the other side, and an acquire load
// alone may be taken before the store of its own thread, so that a sleeper
// and its waker might each miss the other.
std::uint32_t WorkerPool::LatestBatch() const noexcept { return BatchOf(claim_.load(std::memory_order_seq_cst)); }

// The tasks of a batch are tiny as often as not (a small table's pieces), so
// that a batch costs what its hand-over costs: it takes no lock while the
// threads look out for work, and a worker still on its way when the others
// have claimed every task is not waited for.
void WorkerPool::Run(std::size_t count, const std::function<void(std::size_t)>& task) {
  if (count == 0) return;
  if (count == 1) {
    task(0);  // no thread to wake for it
    return;
  }
  if (count > kMostTasks) {
    for (std::size_t first = 0; first < count; first += kMostTasks) {
      const std::function<void(std::size_t)> part = [&](std::size_t i) { task(first + i); };
      Run(std::min(kMostTasks, count - first), part);
    }
    return;
  }
  const std::uint32_t batch = LatestBatch() + 1;
  error_ = nullptr;  // no task runs between batches to set it
  finished_.store(0, std::memory_order_relaxed);
  task_.store(&task, std::memory_order_relaxed);
  limit_.store(Word(batch, count), std::memory_order_relaxed);
  claim_.store(Word(batch, 0), std::memory_order_seq_cst);
  // A worker counts itself asleep under the lock before it looks at claim_
  // a last time: taking the lock here waits until it sleeps or has seen it.
  if (sleepers_.load(std::memory_order_seq_cst) != 0) {
    { std::lock_guard lock(mutex_); }
    wake_.notify_all();
  }
  TakeTasks(batch);
  const auto ended = [&] { return finished_.load(std::memory_order_seq_cst) == count; };
  // The last tasks are often a moment from their end: waiting that out
  // costs less than going to sleep and being woken.
  for (const auto until = std::chrono::steady_clock::now() + kSpin; !ended() && std::chrono::steady_clock::now() < until;) {
    std::this_thread::yield();
  }
  if (!ended()) {
    std::unique_lock lock(mutex_);
    callerAsleep_.store(true, std::memory_order_seq_cst);
    done_.wait(lock, ended);
    callerAsleep_.store(false, std::memory_order_relaxed);
  }
  if (error_) std::rethrow_exception(std::exchange(error_, nullptr));
}

// A claim compares the batch of claim_ and of limit_ with the one asked
// for, so it holds only while that batch is on; a batch number comes round
// again after 2^32 batches, far beyond any thread's pause between a look and
// its claim.
void WorkerPool::TakeTasks(std::uint32_t batch) {
  for (;;) {
    std::uint64_t claim = claim_.load(std::memory_order_acquire);
    const std::uint64_t limit = limit_.load(std::memory_order_acquire);
    do {
      if (BatchOf(claim) != batch || BatchOf(limit) != batch || LowOf(claim) >= LowOf(limit)) return;
    } while (!claim_.compare_exchange_weak(claim, claim + 1, std::memory_order_acq_rel, std::memory_order_acquire));
    try {
      (*task_.load(std::memory_order_relaxed))(LowOf(claim));
    } catch (...) {
      std::lock_guard lock(mutex_);
      if (!error_) error_ = std::current_exception();
    }
    // The caller counts itself asleep under the lock before it looks at
    // finished_ a last time, as the workers do with claim_.
    if (finished_.fetch_add(1, std::memory_order_seq_cst) + 1 == LowOf(limit) &&
        callerAsleep_.load(std::memory_order_seq_cst)) {
      { std::lock_guard lock(mutex_); }
      done_.notify_all();
    }
  }
}

void WorkerPool::Work() {
  std::uint32_t seen = 0;
  for (;;) {
    // A reading runs its batches close behind each other: a worker that
    // looks out for the next a moment before it sleeps is there at once,
    // not a wake-up later.
    for (const auto until = std::chrono::steady_clock::now() + kSpin;
         LatestBatch() == seen && std::chrono::steady_clock::now() < until;) {
      std::this_thread::yield();
    }
    if (LatestBatch() == seen) {
      std::unique_lock lock(mutex_);
      sleepers_.fetch_add(1, std::memory_order_seq_cst);
      wake_.wait(lock, [&] { return stopping_ || LatestBatch() != seen; });
      sleepers_.fetch_sub(1, std::memory_order_relaxed);
      if (stopping_) return;
    }
    seen = LatestBatch();
    TakeTasks(seen);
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
