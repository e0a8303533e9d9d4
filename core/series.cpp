#include "core/series.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstdint>
#include <numeric>

#include "core/errors.h"

double TChartValueList::Value(int index) const {
  if (index < 0 || index >= Count()) throw EListError(ListIndexMessage(index));
  return values_[static_cast<std::size_t>(index)];
}

// ---------------------------------------------------------------------------

TLineSeries::TLineSeries() = default;

void TLineSeries::Changed() noexcept {
  if (parent_ != nullptr) ++parent_->revision_;
}

int TLineSeries::AddXY(double x, double y) {
  auto& xs = XValues.values_;
  auto& ys = YValues.values_;
  std::size_t at = xs.size();
  if (at != 0 && !(x >= xs.back())) {
    // Behind the last point whose x is <= x, or first when there is none.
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
  Changed();
  return static_cast<int>(at);
}

namespace {

// Reorders xs and ys together, stably by ascending x; none of xs is NaN.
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
  auto& ownX = XValues.values_;
  auto& ownY = YValues.values_;
  // NaN compares false both ways, so its place is where insertion leaves it.
  if (std::any_of(xs.begin(), xs.end(), isNan) || std::any_of(ownX.begin(), ownX.end(), isNan)) {
    for (std::size_t i = 0; i < xs.size(); ++i) AddXY(xs[i], ys[i]);
    return;
  }
  // Inserting one by one behind every x that is <= the new one keeps equal x
  // in arrival order: that is a stable ordering of the old points then the new.
  if (ownX.empty()) {
    ownX = std::move(xs);
    ownY = std::move(ys);
  } else {
    ownX.insert(ownX.end(), xs.begin(), xs.end());
    ownY.insert(ownY.end(), ys.begin(), ys.end());
  }
  if (ownX.size() <= UINT32_MAX) {
    StableOrderByX<std::uint32_t>(ownX, ownY);
  } else {
    StableOrderByX<std::size_t>(ownX, ownY);
  }
  Changed();
}

void TLineSeries::Clear() {
  std::vector<double>().swap(XValues.values_);
  std::vector<double>().swap(YValues.values_);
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

TLineSeries& TChart::AddSeries(std::unique_ptr<TLineSeries> series) {
  assert(series != nullptr && series->parent_ == nullptr);
  if (series->SeriesColor == clAutomatic) series->SeriesColor = FreeAutomaticColor();
  series->parent_ = this;
  series_.push_back(std::move(series));
  ++revision_;
  return *series_.back();
}

void TChart::AddSeries(TLineSeries& series) {
  assert(series.parent_ != nullptr);
  if (series.parent_ == this) return;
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
