// The values of one column, or the x of the rows, by row, while a table is
// read. Internal to the core.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <utility>
#include <vector>

// What a row without a point holds: no number reads as NaN.
constexpr double kNoPoint = std::numeric_limits<double>::quiet_NaN();

// Asks the system to back the bytes at data with large pages where it has
// them. A table's lists run to hundreds of megabytes, written once each, and
// at a few kilobytes a page the first write to every page is a fault of its
// own: a fifth of a load. Only whole large pages inside the bytes are
// affected; nothing is done for a few megabytes or less.
void AdviseLargePages(void* data, std::size_t bytes) noexcept;

// Makes room for capacity elements in list, advised as above before any is
// written. Or std::bad_alloc.
template <typename T>
void ReserveInLargePages(std::vector<T>& list, std::size_t capacity) {
  if (capacity <= list.capacity()) return;
  list.reserve(capacity);
  AdviseLargePages(list.data() + list.size(), (list.capacity() - list.size()) * sizeof(T));
}

class WorkerPool;

// Has the system make the pages of the bytes at data ready to be written,
// a stretch on each thread of pool at once: the first writes to a fresh
// list, made by one thread, would otherwise wait for the system to clear
// its pages one after the other. Changes no byte; where the system cannot,
// nothing is done.
void PreparePages(void* data, std::size_t bytes, WorkerPool& pool) noexcept;

// list made to hold size elements, value-initialised, its pages prepared on
// the threads of pool first. Or std::bad_alloc.
template <typename T>
void ResizeOnThreads(std::vector<T>& list, std::size_t size, WorkerPool& pool) {
  ReserveInLargePages(list, size);
  if (size > list.size()) PreparePages(list.data() + list.size(), (size - list.size()) * sizeof(T), pool);
  list.resize(size);
}

// One list that a series can take as its own when the rows come in order,
// so that no second copy is made. The tables of many pieces fill it at once
// through a pointer that stays where it is while they do: room is made
// within the capacity only, or between the parsing.
class RowValues {
 public:
  // The value of row row, within the room.
  double& operator[](std::size_t row) noexcept { return data_[row]; }
  // How many rows there is room for.
  std::size_t Room() const noexcept { return values_.size(); }
  // Room for rows rows, and up to room (at least rows) as far as the
  // capacity goes; the capacity raised to at least capacity when it must
  // grow. Or std::bad_alloc.
  void Grow(std::size_t rows, std::size_t room, std::size_t capacity) {
    if (rows <= values_.size()) return;
    if (rows > values_.capacity()) ReserveInLargePages(values_, std::max(room, capacity));
    values_.resize(std::min(room, values_.capacity()));
    data_ = values_.data();
  }
  // Room for up to rows rows within the capacity: the pointer stays, so it
  // may run while the rows before are filled.
  void GrowWithin(std::size_t rows) noexcept {
    rows = std::min(rows, values_.capacity());
    if (rows > values_.size()) values_.resize(rows);
  }
  // The first rows values, as a list of their own; nothing is left.
  std::vector<double> Take(std::size_t rows) noexcept {
    values_.resize(std::min(rows, values_.size()));
    data_ = nullptr;
    return std::move(values_);
  }
  // Takes back a list that Take gave.
  void Give(std::vector<double> values) noexcept {
    values_ = std::move(values);
    data_ = values_.data();
  }
  // Lets go of the list and its memory.
  void Release() noexcept {
    std::vector<double>().swap(values_);
    data_ = nullptr;
  }

 private:
  std::vector<double> values_;
  double* data_ = nullptr;
};

// to[place] = from[rows[place]] for the places [first, last).
void GatherRows(double* to, RowValues& from, const std::uint32_t* rows, std::size_t first, std::size_t last) noexcept;
// The same with the row of each place as rows.RowOf(place) gives it.
template <typename Rows>
void GatherRowsOf(double* to, RowValues& from, const Rows& rows, std::size_t first, std::size_t last) noexcept {
  // As in the other: asked for a few places ahead, so the fetches overlap.
  constexpr std::size_t kAhead = 48;
  std::size_t place = first;
  for (; place + kAhead < last; ++place) {
#if defined(__GNUC__)
    __builtin_prefetch(&from[rows.RowOf(place + kAhead)]);
#endif
    to[place] = from[rows.RowOf(place)];
  }
  for (; place < last; ++place) to[place] = from[rows.RowOf(place)];
}
