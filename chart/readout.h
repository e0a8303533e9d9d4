// What a chart's readout says while the mouse is over its plot: the values
// at the cursor and, with the x axes linked, each shown curve's y nearest to
// the cursor's x; and where the crosshair of that x runs. Plain arithmetic;
// no toolkit.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "chart/layout.h"
#include "chart/series_summary.h"
#include "core/series.h"

// The index of the point of xs (ascending) whose x is nearest to x, the
// earlier on a tie; none for no point.
std::optional<std::size_t> NearestInX(std::span<const double> xs, double x) noexcept;

// The readout's lines, numbers in the table's number text with separator:
// "x = " and the cursor's x; "y = " and its y where y is given (the cursor
// is over this chart's plot); and with perCurve, for each curve the layout
// draws (series of two points or more, not in hidden), its legend text, ": y
// = " and the y of its point nearest to x.
std::vector<std::string> ReadoutLines(const TChart& chart, double x, std::optional<double> y, bool perCurve,
                                      const std::vector<bool>& hidden, char separator);

// The pixel column of x on layout's plot, where x lies in the range shown;
// none outside it, where no crosshair is drawn.
std::optional<int> CrosshairColumn(const ChartLayout& layout, double x) noexcept;
