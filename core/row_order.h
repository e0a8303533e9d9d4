// The order that puts rows by ascending x, keeping rows of equal x in their
// order: what inserting their points one by one, each behind every point of
// a lower or equal x, gives every column.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <vector>

// A key whose unsigned order is the order of x, with 0 and -0 one key, as
// they compare equal. x must not be NaN. Inline, as KeyValue: the sorts
// make one for every row, several times over.
inline std::uint64_t AscendingKey(double x) noexcept {
  if (x == 0) return std::uint64_t{1} << 63;  // +0 and -0 alike
  const auto bits = std::bit_cast<std::uint64_t>(x);
  // Negative numbers count down as their bits count up.
  return (bits >> 63) != 0 ? ~bits : bits | (std::uint64_t{1} << 63);
}
// The x of a key: the inverse of AscendingKey, but 0 for the key of -0.
inline double KeyValue(std::uint64_t key) noexcept {
  return std::bit_cast<double>((key >> 63) != 0 ? key & ~(std::uint64_t{1} << 63) : ~key);
}

class WorkerPool;

// The indexes of keys in ascending key order, equal keys in index order: a
// radix sort, linear in the count, on the threads of pool. Leaves keys
// sorted.
std::vector<std::uint32_t> StableOrder(std::vector<std::uint64_t>& keys, WorkerPool& pool);

class RowValues;

// The order the columns of a table take their rows in.
struct RowOrdering {
  enum Kind { kAscending, kReversed, kPermuted, kArrival } kind = kAscending;
  // kPermuted: the row of each place, and its x. Where the sort could keep
  // the rows in the low bits of its words, rows stays empty and x holds the
  // words until PutXInPlace: RowOf and XAt read either.
  std::vector<std::uint32_t> rows;
  std::vector<double> x;
  std::vector<double> spare;  // kPermuted: room for as many values, to gather a column into

  // What the sort leaves for the x to be told from its words; and the rows
  // whose x is -0, which shares its key with 0, ascending.
  int indexBits = 0, keyLow = 0;  // indexBits 0: x holds the x and rows the rows
  std::uint64_t keyShared = 0;
  std::vector<std::uint32_t> minusZeros;

  static RowOrdering Of(Kind kind) {
    RowOrdering ordering;
    ordering.kind = kind;
    return ordering;
  }
  std::size_t RowOf(std::size_t place) const noexcept {
    const std::uint64_t mask = (std::uint64_t{1} << indexBits) - 1;
    return indexBits == 0 ? rows[place] : static_cast<std::size_t>(WordAt(place) & mask);
  }
  double XAt(std::size_t place) const noexcept {
    return indexBits == 0 ? x[place] : XOfKey(keyShared | ((WordAt(place) >> indexBits) << keyLow), RowOf(place));
  }
  std::uint64_t WordAt(std::size_t place) const noexcept { return std::bit_cast<std::uint64_t>(x[place]); }
  double XOfKey(std::uint64_t key, std::size_t row) const noexcept;
  // Puts the x of each place into x, on the threads of pool; RowOf no
  // longer answers where the words held the rows.
  void PutXInPlace(WorkerPool& pool);
};

// The ordering of rows rows whose x are x: ascending and falling say
// whether the x ascend, or fall with no two equal. Sorts on the threads of
// pool when they do neither, taking x's list for the x by place; kArrival
// past the rows an index holds. Or std::bad_alloc, x as it was.
RowOrdering OrderRows(bool ascending, bool falling, RowValues& x, std::size_t rows, WorkerPool& pool);

// As OrderRows, but where the rows come in no order and every one of two or
// more columns has a point in every row, x and columns are sorted together
// in their own lists, equal x in row order, and the ordering is kAscending.
// The x keep their bits, -0 its sign. Takes a list of a 32-bit number a row
// besides, for the time of the sort.
// Where the keys crowd too few of the bins that deal them out, or the room
// cannot be had, the lists are left as they were and OrderRows decides.
RowOrdering OrderRowsTogether(bool ascending, bool falling, RowValues& x, std::vector<RowValues>& columns,
                              const std::vector<std::size_t>& points, std::size_t rows, WorkerPool& pool);
