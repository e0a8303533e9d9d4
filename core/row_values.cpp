#include "core/row_values.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#ifdef __linux__
#include <sys/mman.h>
#endif

#include "core/worker_pool.h"

#if defined(__linux__) && defined(MADV_HUGEPAGE)
#define TWINPLOT_ADVISE_LARGE_PAGES 1
#endif

void AdviseLargePages([[maybe_unused]] void* data, [[maybe_unused]] std::size_t bytes) noexcept {
#ifdef TWINPLOT_ADVISE_LARGE_PAGES
  // Large pages of 2 MB, as x86-64 and most ARM systems have them; where the
  // system has none, or other sizes, the advice changes nothing.
  constexpr std::uintptr_t kLargePage = std::uintptr_t{1} << 21;
  if (bytes < 2 * kLargePage) return;
  const auto begin = reinterpret_cast<std::uintptr_t>(data);
  const std::uintptr_t first = (begin + kLargePage - 1) & ~(kLargePage - 1), last = (begin + bytes) & ~(kLargePage - 1);
  if (first < last) madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
#endif
}

void PreparePages([[maybe_unused]] void* data, [[maybe_unused]] std::size_t bytes,
                  [[maybe_unused]] WorkerPool& pool) noexcept {
#if defined(TWINPLOT_ADVISE_LARGE_PAGES) && defined(MADV_POPULATE_WRITE)
  // In stretches of whole large pages, a few for each thread.
  constexpr std::uintptr_t kLargePage = std::uintptr_t{1} << 21;
  const auto begin = reinterpret_cast<std::uintptr_t>(data);
  const std::uintptr_t first = (begin + kLargePage - 1) & ~(kLargePage - 1), last = (begin + bytes) & ~(kLargePage - 1);
  if (pool.Threads() == 1 || last <= first + 2 * kLargePage) return;
  const std::size_t pages = (last - first) / kLargePage;
  const std::size_t tasks = std::min<std::size_t>(pages, pool.Threads() * std::size_t{4});
  const auto prepare = [&](std::size_t task) {
    const std::uintptr_t from = first + pages * task / tasks * kLargePage;
    const std::uintptr_t to = first + pages * (task + 1) / tasks * kLargePage;
    madvise(reinterpret_cast<void*>(from), to - from, MADV_POPULATE_WRITE);  // a refusal leaves the pages to the writes
  };
  try {
    pool.Run(tasks, std::cref(prepare));
  } catch (...) {
    // Only a help: the writes still get their pages.
  }
#endif
}

// Reads all over from, so each is asked for a few places ahead, and the
// memory fetches overlap.
void GatherRows(double* to, RowValues& from, const std::uint32_t* rows, std::size_t first, std::size_t last) noexcept {
  constexpr std::size_t kAhead = 48;
  std::size_t place = first;
  for (; place + kAhead < last; ++place) {
#if defined(__GNUC__)
    __builtin_prefetch(&from[rows[place + kAhead]]);
#endif
    to[place] = from[rows[place]];
  }
  for (; place < last; ++place) to[place] = from[rows[place]];
}
