// What reading a table ends in, for the table reader's fuzz targets: the
// points of every series and the error that ended the reading. And the
// bound on the tables they read.
#pragma once

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/column_table.h"
#include "core/errors.h"
#include "core/series.h"
#include "fuzz/fuzz_check.h"
#include "fuzz/table_error.h"

using TablePoints = std::vector<std::pair<double, double>>;

// The error is its class name and message; empty when the reading went
// through.
struct TableOutcome {
  std::vector<TablePoints> series;
  std::string error;
};

// As ReadingErrorOf, and any other error a failure of the target.
template <typename Read>
std::string TableErrorOf(Read read) {
  try {
    return ReadingErrorOf(read);
  } catch (...) {
    FUZZ_FAIL("a table raised an error other than EStringListError, EConvertError, EOverflow, EOutOfMemory");
  }
}

inline bool SameBits(double a, double b) {
  return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b);
}

// What reading text as reading says ends in, read into chart.
inline TableOutcome ReadOutcome(std::string_view text, char separator, const TableReading& reading, TChart& chart) {
  TableOutcome read;
  read.error = TableErrorOf([&] { ReadTable(text, separator, chart, reading); });
  for (int j = 0; j < chart.SeriesCount(); ++j) {
    const TLineSeries& series = chart.Series(j);
    const auto xs = series.XValues.Values();
    const auto ys = series.YValues.Values();
    FUZZ_CHECK(xs.size() == ys.size());
    TablePoints& points = read.series.emplace_back();
    for (std::size_t i = 0; i < xs.size(); ++i) points.emplace_back(xs[i], ys[i]);
  }
  return read;
}

// The same series, points and error, to the bit.
inline bool SameOutcome(const TableOutcome& a, const TableOutcome& b) {
  if (a.error != b.error || a.series.size() != b.series.size()) return false;
  for (std::size_t j = 0; j < a.series.size(); ++j) {
    if (a.series[j].size() != b.series[j].size()) return false;
    for (std::size_t i = 0; i < a.series[j].size(); ++i) {
      const auto& [p, q] = std::pair(a.series[j][i], b.series[j][i]);
      if (!SameBits(p.first, q.first) || !SameBits(p.second, q.second)) return false;
    }
  }
  return true;
}

// Whether text has at most rows rows and at most columns spaces in row 0
// behind its first: past a few rows and columns a table tells the reader
// nothing that a smaller one does not, as every row and column beyond is
// read as those before it are, while each costs every reading of it.
inline bool TableWithin(std::string_view text, std::size_t rows, std::size_t columns) {
  std::size_t seen = 0, rowZeroSpaces = 0;
  for (std::size_t at = 0; at < text.size() && text[at] != '\0';) {
    const std::size_t end = std::min(text.find_first_of(std::string_view("\r\n\0", 3), at), text.size());
    if (seen == 0) rowZeroSpaces = static_cast<std::size_t>(std::count(text.data() + at, text.data() + end, ' '));
    if (++seen > rows) return false;
    at = end;
    if (at < text.size() && text[at] == '\r') ++at;
    if (at < text.size() && text[at] == '\n') ++at;
  }
  return rowZeroSpaces <= columns + 1;
}
