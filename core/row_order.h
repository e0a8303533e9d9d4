// The order that puts rows by ascending x, keeping rows of equal x in their
// order: what inserting their points one by one, each behind every point of
// a lower or equal x, gives every column.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// A key whose unsigned order is the order of x, with 0 and -0 one key, as
// they compare equal. x must not be NaN.
std::uint64_t AscendingKey(double x) noexcept;

class WorkerPool;

// The indexes of keys in ascending key order, equal keys in index order: a
// radix sort, linear in the count, on the threads of pool. Takes the keys'
// storage.
std::vector<std::uint32_t> StableOrder(std::vector<std::uint64_t> keys, WorkerPool& pool);

class RowValues;

// The order the columns of a table take their rows in.
struct RowOrdering {
  enum Kind { kAscending, kReversed, kPermuted, kArrival } kind = kAscending;
  std::vector<std::uint32_t> rows;  // kPermuted: the row of each place
};

// The ordering of rows rows whose x are x: ascending and falling say
// whether the x ascend, or fall with no two equal. Sorts on the threads of
// pool when they do neither; kArrival past the rows an index holds. Or
// std::bad_alloc.
RowOrdering OrderRows(bool ascending, bool falling, RowValues& x, std::size_t rows, WorkerPool& pool);
