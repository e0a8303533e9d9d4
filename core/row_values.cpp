#include "core/row_values.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <utility>

#include "core/platform.h"
#include "core/worker_pool.h"

namespace {

// The whole large pages in [data, data + bytes), as [first, last).
std::pair<std::uintptr_t, std::uintptr_t> WholePages(void* data, std::size_t bytes, std::uintptr_t page) noexcept {
  const auto begin = reinterpret_cast<std::uintptr_t>(data);
  return {(begin + page - 1) & ~(page - 1), (begin + bytes) & ~(page - 1)};
}

}  // namespace

void AdviseLargePages(void* data, std::size_t bytes) noexcept {
  const std::uintptr_t page = LargePageBytes();
  if (page == 0 || bytes < 2 * page) return;
  const auto [first, last] = WholePages(data, bytes, page);
  if (first < last) AdviseLargePagesIn(reinterpret_cast<void*>(first), last - first);
}

void PreparePages(void* data, std::size_t bytes, WorkerPool& pool) noexcept {
  // In stretches of whole large pages, a few for each thread.
  const std::uintptr_t page = LargePageBytes();
  if (page == 0 || pool.Threads() == 1) return;
  const std::pair<std::uintptr_t, std::uintptr_t> whole = WholePages(data, bytes, page);
  const std::uintptr_t first = whole.first, last = whole.second;  // named apart: the lambda below takes first
  if (last <= first + 2 * page) return;
  const std::size_t pages = (last - first) / page;
  const std::size_t tasks = std::min<std::size_t>(pages, pool.Threads() * std::size_t{4});
  const auto prepare = [&](std::size_t task) {
    const std::uintptr_t from = first + pages * task / tasks * page;
    const std::uintptr_t to = first + pages * (task + 1) / tasks * page;
    PopulatePagesIn(reinterpret_cast<void*>(from), to - from);  // a refusal leaves the pages to the writes
  };
  try {
    pool.Run(tasks, std::cref(prepare));
  } catch (...) {
    // Only a help: the writes still get their pages.
  }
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
