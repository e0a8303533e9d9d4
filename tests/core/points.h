// A series' points as (x, y) pairs, for comparing charts in tests.
#pragma once

#include <utility>
#include <vector>

#include "core/series.h"

using Points = std::vector<std::pair<double, double>>;

inline Points PointsOf(const TLineSeries& series) {
  Points points;
  for (int i = 0; i < series.Count(); ++i) points.emplace_back(series.XValues.Value(i), series.YValues.Value(i));
  return points;
}
