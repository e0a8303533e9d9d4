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
// The x of a key: the inverse of AscendingKey, but 0 for the key of -0.
double KeyValue(std::uint64_t key) noexcept;

class WorkerPool;

// The indexes of keys in ascending key order, equal keys in index order: a
// radix sort, linear in the count, on the threads of pool. Leaves keys
// sorted.
std::vector<std::uint32_t> StableOrder(std::vector<std::uint64_t>& keys, WorkerPool& pool);

class RowValues;

// The order the columns of a table take their rows in.
struct RowOrdering {
  enum Kind { kAscending, kReversed, kPermuted, kArrival } kind = kAscending;
  std::vector<std::uint32_t> rows;  // kPermuted: the row of each place
  std::vector<double> x;            // kPermuted: the x of each place
  std::vector<double> spare;        // kPermuted: room for as many values, to gather a column into
};

// The ordering of rows rows whose x are x: ascending and falling say
// whether the x ascend, or fall with no two equal. Sorts on the threads of
// pool when they do neither, taking x's list for the x by place; kArrival
// past the rows an index holds. Or std::bad_alloc, x as it was.
RowOrdering OrderRows(bool ascending, bool falling, RowValues& x, std::size_t rows, WorkerPool& pool);
