// What a reading of a table ends in, to the bit, and the ways of sharing a
// reading among threads that must all end in the same.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "core/column_table.h"
#include "core/errors.h"
#include "core/series.h"
#include "fuzz/table_error.h"

struct TableOutcome {
  std::vector<std::vector<std::uint64_t>> xs, ys;  // the bits of every series' values
  std::string error;                               // class and message; empty when none
  bool operator==(const TableOutcome&) const = default;
};

inline TableOutcome OutcomeOf(const TChart& chart, std::string error) {
  TableOutcome outcome;
  outcome.error = std::move(error);
  for (int j = 0; j < chart.SeriesCount(); ++j) {
    auto& xs = outcome.xs.emplace_back();
    auto& ys = outcome.ys.emplace_back();
    for (const double v : chart.Series(j).XValues.Values()) xs.push_back(std::bit_cast<std::uint64_t>(v));
    for (const double v : chart.Series(j).YValues.Values()) ys.push_back(std::bit_cast<std::uint64_t>(v));
  }
  return outcome;
}

// Reads text shared as reading says; with readSize, through a reader that
// gives at most that many bytes a call, otherwise from memory.
inline TableOutcome ReadShared(std::string_view text, char separator, const TableReading& reading,
                               std::size_t readSize = 0) {
  TChart chart;
  std::string error = ReadingErrorOf([&] {
    if (readSize == 0) {
      ReadTable(text, separator, chart, reading);
    } else {
      const TableChunkReader read = [&](std::uint64_t offset, char* into, std::size_t room) {
        if (offset >= text.size()) return std::size_t{0};
        const std::size_t n = std::min({readSize, room, text.size() - static_cast<std::size_t>(offset)});
        std::memcpy(into, text.data() + offset, n);
        return n;
      };
      ReadTable(read, separator, chart, reading);
    }
  });
  return OutcomeOf(chart, std::move(error));
}

// The serial reading: one thread, the whole text one piece.
inline TableOutcome ReadSerially(std::string_view text, char separator) {
  return ReadShared(text, separator, TableReading{.threads = 1, .pieceBytes = SIZE_MAX});
}

// 1, 2, 3 and 8 threads, pieces from one byte up.
inline std::vector<TableReading> Shares() {
  std::vector<TableReading> shares;
  for (const unsigned threads : {1u, 2u, 3u, 8u}) {
    for (const std::size_t piece : {1, 2, 3, 7, 64, 4096}) shares.push_back({.threads = threads, .pieceBytes = piece});
  }
  return shares;
}
