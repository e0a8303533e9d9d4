#include "core/column_hand_over.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <new>
#include <utility>

#include "core/row_values.h"
#include "core/series.h"
#include "core/worker_pool.h"

// First the y values, a few columns at a time, each column's rows let go
// once its values are gathered; then the x: the rows' x in the order once,
// one list that the series of every column with a point in every row
// share. Every list is gathered on all threads, a stretch of places each,
// but for a column with rows without a point.

namespace {

constexpr std::size_t kStretch = 1 << 16;

class ColumnHandOver {
 public:
  ColumnHandOver(RowOrdering& ordering, RowValues& x, std::vector<RowValues>& columns,
                 const std::vector<std::size_t>& points, std::size_t rows, WorkerPool& pool)
      : ordering_(ordering),
        rowX_(x),
        rowYs_(columns),
        points_(points),
        rows_(rows),
        pool_(pool),
        columns_(columns.size()),
        inPlace_(ordering.kind != RowOrdering::kPermuted),
        stretches_((rows + kStretch - 1) / kStretch),
        halfStretches_((rows / 2 + kStretch - 1) / kStretch),
        xs_(columns_),
        ys_(columns_),
        failed_(columns_),
        spare_(std::move(ordering.spare)) {}

  bool Run(const std::vector<TLineSeries*>& series) {
    GatherYs();
    Gather(xs_, 0, columns_, true);  // the columns with holes
    for (RowValues& column : rowYs_) column.Release();
    // Every row is in its place by now.
    std::vector<std::uint32_t>().swap(ordering_.rows);
    ordering_.PutXInPlace(pool_);
    GiveXToFullColumns();
    return GiveToSeries(series);
  }

 private:
  std::size_t RowAt(std::size_t place) const noexcept {
    switch (ordering_.kind) {
      case RowOrdering::kPermuted: return ordering_.RowOf(place);
      case RowOrdering::kReversed: return rows_ - 1 - place;
      default: return place;
    }
  }
  bool Full(std::size_t j) const noexcept { return points_[j] == rows_; }

  // Swaps the places of one stretch of the first half with their mirror.
  void ReverseStretch(std::vector<double>& list, std::size_t task) const noexcept {
    const std::size_t first = task * kStretch, last = std::min(rows_ / 2, first + kStretch);
    for (std::size_t place = first; place < last; ++place) std::swap(list[place], list[rows_ - 1 - place]);
  }

  void GatherYs();
  void Gather(std::vector<std::vector<double>>& lists, std::size_t begin, std::size_t end, bool ofX);
  void MakeList(std::vector<std::vector<double>>& lists, std::size_t j, bool ofX);
  void GiveXToFullColumns();
  void OrderX(std::vector<double>& orderedX);
  bool GiveToSeries(const std::vector<TLineSeries*>& series);

  RowOrdering& ordering_;
  RowValues& rowX_;
  std::vector<RowValues>& rowYs_;
  const std::vector<std::size_t>& points_;
  const std::size_t rows_;
  WorkerPool& pool_;
  const std::size_t columns_;
  // Rows that come in order, or in reverse, are the lists of the columns
  // with a point in every row, turned round where they fall.
  const bool inPlace_;
  const std::size_t stretches_, halfStretches_;
  std::vector<std::vector<double>> xs_, ys_;  // of each series
  std::vector<char> failed_;  // one per column, so no two tasks write one
  // The full column whose series takes the rows' x, which the other full
  // columns' series share.
  std::size_t xHolder_ = SIZE_MAX;
  std::vector<double> spare_;
};

// So many columns at once that the rows and the lists together stay within
// a fifth above the points kept. Permuted, a column at a time: the first
// is gathered into the sort's spare list, and the rows of each column with
// a point in every row, once gathered, take the next such column's places:
// memory already in use, not fresh.
void ColumnHandOver::GatherYs() {
  const std::size_t group = !inPlace_ ? 1 : 14 * columns_ > 25 ? (14 * columns_ - 15) / 10 : 1;
  for (std::size_t begin = 0; begin < columns_; begin += group) {
    const std::size_t end = std::min(columns_, begin + group);
    if (!inPlace_ && Full(begin) && !spare_.empty()) {
      ys_[begin] = std::move(spare_);
      ys_[begin].resize(rows_);  // within its capacity
    }
    Gather(ys_, begin, end, false);
    for (std::size_t j = begin; j < end; ++j) {
      if (!inPlace_ && Full(j)) {
        spare_ = rowYs_[j].Take(rows_);
      } else if (Full(j) || failed_[j] != 0) {
        rowYs_[j].Release();  // a column with holes needs their marks for its x
      }
    }
  }
}

// Makes the lists of columns [begin, end), then fills them from the rows of
// each column; or, when ofX, those of the columns with holes from the x of
// their rows.
void ColumnHandOver::Gather(std::vector<std::vector<double>>& lists, std::size_t begin, std::size_t end, bool ofX) {
  pool_.Run(end - begin, [&](std::size_t task) { MakeList(lists, begin + task, ofX); });
  if (inPlace_) {
    if (ordering_.kind == RowOrdering::kReversed && !ofX) {
      pool_.Run((end - begin) * halfStretches_, [&](std::size_t task) {
        const std::size_t j = begin + task / halfStretches_;
        if (failed_[j] == 0 && Full(j)) ReverseStretch(lists[j], task % halfStretches_);
      });
    }
    return;
  }
  pool_.Run((end - begin) * stretches_, [&](std::size_t task) {
    const std::size_t j = begin + task / stretches_, first = task % stretches_ * kStretch;
    if (failed_[j] != 0 || !Full(j) || ofX) return;
    const std::size_t last = std::min(rows_, first + kStretch);
    if (ordering_.indexBits != 0) {
      GatherRowsOf(lists[j].data(), rowYs_[j], ordering_, first, last);
    } else {
      GatherRows(lists[j].data(), rowYs_[j], ordering_.rows.data(), first, last);
    }
  });
}

// One column's list, filled here where the column has holes; a column with
// a point in every row is gathered by Gather, by stretches.
void ColumnHandOver::MakeList(std::vector<std::vector<double>>& lists, std::size_t j, bool ofX) {
  if (failed_[j] != 0 || points_[j] == 0 || (ofX && Full(j))) return;
  if (inPlace_ && Full(j) && !ofX) {
    lists[j] = rowYs_[j].Take(rows_);  // reversed by Gather, by stretches, where it must be
    return;
  }
  try {
    ReserveInLargePages(lists[j], points_[j]);
    lists[j].resize(points_[j]);
  } catch (const std::bad_alloc&) {
    failed_[j] = 1;
    return;
  }
  if (Full(j)) return;
  std::size_t at = 0;
  if (ofX && ordering_.kind == RowOrdering::kPermuted) {  // the sort gave the x by place
    for (std::size_t place = 0; place < rows_; ++place) {
      if (!std::isnan(rowYs_[j][RowAt(place)])) lists[j][at++] = ordering_.XAt(place);
    }
    return;
  }
  RowValues& from = ofX ? rowX_ : rowYs_[j];
  for (std::size_t place = 0; place < rows_; ++place) {
    const std::size_t r = RowAt(place);
    if (!std::isnan(rowYs_[j][r])) lists[j][at++] = from[r];
  }
}

// The columns with a point in every row: the rows' x in the order, one list
// that their series share. In arrival order each series sorts its own, so
// each takes a copy, and the last of them the list itself.
void ColumnHandOver::GiveXToFullColumns() {
  std::vector<std::size_t> fulls;
  for (std::size_t j = 0; j < columns_; ++j) {
    if (Full(j) && failed_[j] == 0) fulls.push_back(j);
  }
  if (fulls.empty()) return;
  std::vector<double> orderedX;
  OrderX(orderedX);
  rowX_.Release();
  if (ordering_.kind != RowOrdering::kArrival) {
    std::vector<double>().swap(spare_);
    xHolder_ = fulls.front();
    xs_[xHolder_] = std::move(orderedX);
    return;
  }
  // The rows a column left over take the first copy: memory in use, not
  // fresh.
  if (fulls.size() > 1 && spare_.size() == rows_) xs_[fulls.front()] = std::move(spare_);
  std::vector<double>().swap(spare_);
  pool_.Run(fulls.size() - 1, [&](std::size_t task) {
    try {
      ReserveInLargePages(xs_[fulls[task]], rows_);
      xs_[fulls[task]] = orderedX;
    } catch (const std::bad_alloc&) {
      failed_[fulls[task]] = 1;
    }
  });
  xs_[fulls.back()] = std::move(orderedX);
}

// The rows' x in the order, into orderedX: the x's own list where the rows
// come in order or in reverse; else the x the sort gave by place.
void ColumnHandOver::OrderX(std::vector<double>& orderedX) {
  if (!inPlace_) {
    orderedX = std::move(ordering_.x);
    return;
  }
  orderedX = rowX_.Take(rows_);
  if (ordering_.kind == RowOrdering::kReversed) {
    pool_.Run(halfStretches_, [&](std::size_t task) { ReverseStretch(orderedX, task); });
  }
}

// Each series takes its lists; in arrival order they are sorted as they go
// in. False when a column failed or its series found no memory.
bool ColumnHandOver::GiveToSeries(const std::vector<TLineSeries*>& series) {
  bool whole = true;
  for (std::size_t j = 0; j < columns_; ++j) {
    try {
      if (failed_[j] != 0) {
        whole = false;
      } else if (ordering_.kind == RowOrdering::kArrival) {
        series[j]->AddXYs(std::move(xs_[j]), std::move(ys_[j]));
      } else if (Full(j) && j != xHolder_) {
        // The holder is given first; where it found no memory, nor does this.
        if (xHolder_ >= j || series[xHolder_]->XValues.Values().size() != rows_) {
          whole = false;
        } else {
          series[j]->TakeYsAtXOf(*series[xHolder_], std::move(ys_[j]));
        }
      } else {
        series[j]->TakeOrderedXYs(std::move(xs_[j]), std::move(ys_[j]));
      }
    } catch (const std::bad_alloc&) {
      whole = false;
    }
  }
  return whole;
}

}  // namespace

bool HandOverColumns(RowOrdering& ordering, RowValues& x, std::vector<RowValues>& columns,
                     const std::vector<std::size_t>& points, std::size_t rows, WorkerPool& pool,
                     const std::vector<TLineSeries*>& series) {
  return ColumnHandOver(ordering, x, columns, points, rows, pool).Run(series);
}
