// The data of a view: the points of the shown curves inside the x range
// shown, put together row by row in x order, as text for a spreadsheet and
// as a column table that "load" reads back. Plain arithmetic; no toolkit.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "chart/ranges.h"
#include "chart/series_summary.h"
#include "core/series.h"

// The points of chart (summarised by summary, which Matches it) with x in x,
// of the series that hidden does not hide (hidden[s] true hides series s;
// series beyond its end are shown). Rows in ascending x: each row holds, per
// shown series, its next point where that point's x is the row's, and
// nothing for that series otherwise, so that a series' points with one x
// take one row each.
struct ViewData {
  const TChart& chart;
  const ChartSummary& summary;
  AxisRange x;
  const std::vector<bool>& hidden;
};

// How many points of the shown curves lie inside the view's x range.
std::size_t ViewPointCount(const ViewData& data);

// The rows as text for a spreadsheet: a header row "x" and each shown
// series' legend text, then one row per x; fields separated by tabs, numbers
// in the table's number text with separator, an empty field where a series
// has no point; every row ended by LF.
std::string ViewDataText(const ViewData& data, char separator);

// The rows as a column table (see WriteTable), "#" where a series has no
// point, one column per shown series: "load" gives each its points again.
std::string ViewDataTable(const ViewData& data, char separator);
