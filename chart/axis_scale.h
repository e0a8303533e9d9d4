// The scale of a chart's axis: linear, or logarithmic, where a value's place
// along the axis is its logarithm and only values above 0 have one. Plain
// arithmetic; no toolkit.
#pragma once

#include <cmath>

#include "chart/ranges.h"

enum class AxisScale { linear, logarithmic };

struct AxisScales {
  AxisScale x = AxisScale::linear, y = AxisScale::linear;
  friend bool operator==(const AxisScales&, const AxisScales&) = default;
};

inline bool IsLog(AxisScale scale) noexcept { return scale == AxisScale::logarithmic; }

// Whether value has a place on an axis of scale: every value on a linear
// one, those above 0 on a logarithmic one.
inline bool Placeable(double value, AxisScale scale) noexcept { return !IsLog(scale) || value > 0; }

// Where value lies along an axis of scale, in the unit the axis is linear
// in: the value itself, or its decimal logarithm (a value of no place gives
// NaN or -inf, which nothing placed compares with).
inline double Scaled(double value, AxisScale scale) noexcept { return IsLog(scale) ? std::log10(value) : value; }
// The value at a place along the axis: the inverse of Scaled.
inline double Unscaled(double place, AxisScale scale) noexcept {
  return IsLog(scale) ? std::pow(10.0, place) : place;
}
inline AxisRange Scaled(AxisRange range, AxisScale scale) noexcept {
  return {Scaled(range.min, scale), Scaled(range.max, scale)};
}
inline AxisRange Unscaled(AxisRange range, AxisScale scale) noexcept {
  return {Unscaled(range.min, scale), Unscaled(range.max, scale)};
}
