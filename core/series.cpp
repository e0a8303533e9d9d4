#include "core/series.h"

#include <algorithm>
#include <atomic>
#include <cassert>
#include <cmath>
#include <cstdint>
#include <numeric>
#include <utility>

#include "core/errors.h"

double TChartValueList::Value(int index) const {
  if (index < 0 || index >= Count()) throw EListError(ListIndexMessage(index));
  return (*values_)[static_cast<std::size_t>(index)];
}

std::vector<double>& TChartValueList::Own() {
  if (values_.use_count() == 1) [[likely]] {
    // The last other holder may have let go on another thread: what it read
    // comes before what this one writes.
    std::atomic_thread_fence(std::memory_order_acquire);
    return *values_;
  }
  return OwnAnew();
}

std::vector<double>& TChartValueList::OwnAnew() {
  if (!values_) {
    values_ = std::make_shared<std::vector<double>>();
  } else {
    // Twice the values, as a list that grows by doubling would have: the
    // appends after a table's load copy once, not at every point.
    auto copy = std::make_shared<std::vector<double>>();
    copy->reserve(2 * values_->size() + 1);
    copy->assign(values_->begin(), values_->end());
    values_ = std::move(copy);
  }
  return *values_;
}

TChartValueList::Store TChartValueList::Hold(std::vector<double> values) {
  if (values.empty()) return nullptr;
  return std::make_shared<std::vector<double>>(std::move(values));
}

// ---------------------------------------------------------------------------

TLineSeries::TLineSeries() = default;

void TLineSeries::Changed() noexcept {
  if (parent_ != nullptr) ++parent_->revision_;
}

namespace {

// Ordered insertion into two parallel lists: behind the last x that is <= x,
// or first when there is none. Either both lists grow or, when memory runs
// out, neither does.
std::size_t InsertOrdered(std::vector<double>& xs, std::vector<double>& ys, double x, double y) {
  std::size_t at = xs.size();
  if (at != 0 && !(x >= xs.back())) {
    while (at > 0 && !(xs[at - 1] <= x)) --at;
  }
  const auto offset = static_cast<std::ptrdiff_t>(at);
  xs.insert(xs.begin() + offset, x);
  try {
    ys.insert(ys.begin() + offset, y);
  } catch (...) {
    xs.erase(xs.begin() + offset);
    throw;
  }
  return at;
}

}  // namespace

int TLineSeries::AddXY(double x, double y) {
  // Both lists held alone before either changes: a copy that finds no
  // memory leaves the points as they were.
  std::vector<double>& xs = XValues.Own();
  std::vector<double>& ys = YValues.Own();
  const std::size_t at = InsertOrdered(xs, ys, x, y);
  Changed();
  return static_cast<int>(at);
}

namespace {

// Reorders xs and ys together, stably by ascending x; none of xs is NaN.
// Memory running out may leave xs reordered and ys not: callers order
// lists of their own and drop them then.
// Runs that arrive ascending or descending cost one pass; any other order
// sorts a permutation of Index, so the extra memory stays below the points'
// own.
template <typename Index>
void StableOrderByX(std::vector<double>& xs, std::vector<double>& ys) {
  if (std::is_sorted(xs.begin(), xs.end())) return;

  if (std::is_sorted(xs.begin(), xs.end(), std::greater<>())) {
    // Reversing puts equal x in reverse arrival order; reverse each such run back.
    std::reverse(xs.begin(), xs.end());
    std::reverse(ys.begin(), ys.end());
    for (std::size_t begin = 0; begin < xs.size();) {
      std::size_t end = begin + 1;
      while (end < xs.size() && xs[end] == xs[begin]) ++end;
      // Both lists: x that compare equal may still differ, as 0 and -0 do.
      for (auto* values : {&xs, &ys}) {
        std::reverse(values->begin() + static_cast<std::ptrdiff_t>(begin),
                     values->begin() + static_cast<std::ptrdiff_t>(end));
      }
      begin = end;
    }
    return;
  }

  std::vector<Index> order(xs.size());
  std::iota(order.begin(), order.end(), Index{0});
  std::stable_sort(order.begin(), order.end(), [&xs](Index a, Index b) { return xs[a] < xs[b]; });
  for (auto* values : {&xs, &ys}) {
    std::vector<double> sorted;
    sorted.reserve(values->size());
    for (const Index i : order) sorted.push_back((*values)[i]);
    values->swap(sorted);
  }
}

}  // namespace

void TLineSeries::AddXYs(std::vector<double> xs, std::vector<double> ys) {
  assert(xs.size() == ys.size());
  if (xs.empty()) return;
  const auto isNan = [](double v) { return std::isnan(v); };
  const std::span<const double> ownX = XValues.Values(), ownY = YValues.Values();
  // The new lists are made apart and take the place of the old ones only
  // when whole, so memory running out anywhere leaves the series as it was.
  std::vector<double> newX, newY;
  // NaN compares false both ways, so its place is where insertion leaves it.
  if (std::any_of(xs.begin(), xs.end(), isNan) || std::any_of(ownX.begin(), ownX.end(), isNan)) {
    newX.assign(ownX.begin(), ownX.end());
    newY.assign(ownY.begin(), ownY.end());
    for (std::size_t i = 0; i < xs.size(); ++i) InsertOrdered(newX, newY, xs[i], ys[i]);
  } else {
    // Inserting one by one behind every x that is <= the new one keeps equal
    // x in arrival order: that is a stable ordering of the old points then
    // the new.
    if (ownX.empty()) {
      newX = std::move(xs);
      newY = std::move(ys);
    } else {
      newX.reserve(ownX.size() + xs.size());
      newY.reserve(ownY.size() + ys.size());
      newX.assign(ownX.begin(), ownX.end());
      newX.insert(newX.end(), xs.begin(), xs.end());
      newY.assign(ownY.begin(), ownY.end());
      newY.insert(newY.end(), ys.begin(), ys.end());
    }
    if (newX.size() <= UINT32_MAX) {
      StableOrderByX<std::uint32_t>(newX, newY);
    } else {
      StableOrderByX<std::size_t>(newX, newY);
    }
  }
  TChartValueList::Store heldX = TChartValueList::Hold(std::move(newX));
  TChartValueList::Store heldY = TChartValueList::Hold(std::move(newY));
  XValues.values_.swap(heldX);
  YValues.values_.swap(heldY);
  Changed();
}

void TLineSeries::TakeOrderedXYs(std::vector<double> xs, std::vector<double> ys) {
  assert(xs.size() == ys.size() && Count() == 0);
  if (xs.empty()) return;
  TChartValueList::Store heldX = TChartValueList::Hold(std::move(xs));
  TChartValueList::Store heldY = TChartValueList::Hold(std::move(ys));
  XValues.values_ = std::move(heldX);
  YValues.values_ = std::move(heldY);
  Changed();
}

void TLineSeries::TakeYsAtXOf(const TLineSeries& xOf, std::vector<double> ys) {
  assert(Count() == 0 && ys.size() == static_cast<std::size_t>(xOf.Count()));
  if (ys.empty()) return;
  TChartValueList::Store heldY = TChartValueList::Hold(std::move(ys));
  XValues.values_ = xOf.XValues.values_;
  YValues.values_ = std::move(heldY);
  Changed();
}

void TLineSeries::Clear() {
  // Lets go of the lists: one shared stays with the series that share it.
  XValues.values_.reset();
  YValues.values_.reset();
  Changed();
}

// ---------------------------------------------------------------------------

TChart::~TChart() = default;

TLineSeries& TChart::Series(int index) {
  if (index < 0 || index >= SeriesCount()) throw EListError(ListIndexMessage(index));
  return *series_[static_cast<std::size_t>(index)];
}

const TLineSeries& TChart::Series(int index) const {
  return const_cast<TChart*>(this)->Series(index);
}

TColor TChart::FreeAutomaticColor() const noexcept {
  bool taken[std::size(kAutomaticColors)] = {};
  std::size_t left = std::size(kAutomaticColors);
  const auto take = [&](TColor color) {
    for (std::size_t k = 0; k < std::size(kAutomaticColors); ++k) {
      if (kAutomaticColors[k] == color && !taken[k]) {
        taken[k] = true;
        --left;
      }
    }
  };
  // The panel, and the back wall where it is painted, would hide a series of their colour.
  take(Color);
  if (BackWall.Brush.Style != bsClear) take(BackWall.Brush.Color);
  for (const auto& series : series_) {
    if (left == 0) break;
    take(series->SeriesColor);
  }
  for (std::size_t k = 0; k < std::size(kAutomaticColors); ++k) {
    if (!taken[k]) return kAutomaticColors[k];
  }
  return clRed;
}

void TChart::ReserveOneMore() {
  // Growing by doubling, as push_back would, keeps a million attachments linear.
  if (series_.size() == series_.capacity()) series_.reserve(std::max<std::size_t>(2 * series_.capacity(), 4));
}

TLineSeries& TChart::AddSeries(std::unique_ptr<TLineSeries> series) {
  assert(series != nullptr && series->parent_ == nullptr);
  // The room first: past it nothing can fail, so a series is attached whole or not at all.
  ReserveOneMore();
  if (series->SeriesColor == clAutomatic) series->SeriesColor = FreeAutomaticColor();
  series->parent_ = this;
  series_.push_back(std::move(series));
  ++revision_;
  return *series_.back();
}

void TChart::AddSeries(TLineSeries& series) {
  assert(series.parent_ != nullptr);
  if (series.parent_ == this) return;
  // Room here before the series leaves its chart, so that it cannot be lost between the two.
  ReserveOneMore();
  AddSeries(series.parent_->Detach(series));
}

std::unique_ptr<TLineSeries> TChart::Detach(TLineSeries& series) {
  const auto it = std::find_if(series_.begin(), series_.end(),
                               [&series](const auto& held) { return held.get() == &series; });
  assert(it != series_.end());
  std::unique_ptr<TLineSeries> owned = std::move(*it);
  series_.erase(it);
  owned->parent_ = nullptr;
  ++revision_;
  return owned;
}

void TChart::DestroySeries(int index) {
  if (index < 0 || index >= SeriesCount()) throw EListError(ListIndexMessage(index));
  series_.erase(series_.begin() + index);
  ++revision_;
}

void TChart::DestroyAllSeries() noexcept {
  series_.clear();
  ++revision_;
}
