// How the sorts of rows share a pass among threads. Internal to the core.
#pragma once

#include <algorithm>
#include <cstddef>
#include <utility>

#include "core/worker_pool.h"

// The stretches of count places that the tasks of one pass take: a few for
// each thread, so that one slow thread holds up little, and none so small
// that waking a thread for it costs more than the work; at least one.
struct Stretches {
  Stretches(std::size_t places, const WorkerPool& pool)
      : count(places), tasks(std::max<std::size_t>(1, std::min<std::size_t>(pool.Threads() * 4, (places + 4095) / 4096))) {}
  std::pair<std::size_t, std::size_t> operator[](std::size_t task) const noexcept {
    return {count * task / tasks, count * (task + 1) / tasks};
  }
  std::size_t count, tasks;
};
