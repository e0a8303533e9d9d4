// The large tables the load is timed on, in the bench and as a process of
// its own: an x and three columns of 15-digit values, about 62 bytes a row.
// x is the row's place; the values are drawn from one fixed stream in file
// order, so every order holds the same points.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "core/number_text.h"

enum class RowOrder { kAscending, kDescending, kRandom };

inline constexpr int kLargeTableColumns = 3;

// Writes the table of rows rows in order to path; false where it could not.
inline bool WriteLargeTable(const std::string& path, int rows, RowOrder order) {
  std::vector<std::uint32_t> place(static_cast<std::size_t>(rows));
  for (std::size_t i = 0; i < place.size(); ++i) place[i] = static_cast<std::uint32_t>(i);
  if (order == RowOrder::kDescending) std::reverse(place.begin(), place.end());
  if (order == RowOrder::kRandom) std::shuffle(place.begin(), place.end(), std::mt19937_64(18));
  std::FILE* out = std::fopen(path.c_str(), "wb");
  if (out == nullptr) return false;
  std::mt19937_64 random(7);
  std::uniform_real_distribution<double> y(-1000, 1000);
  std::string buffer;
  bool written = true;
  for (const std::uint32_t r : place) {
    char row[(kLargeTableColumns + 1) * (kMaxNumberText + 1) + 2];
    char* p = row;
    p += FormatNumber(r, '.', p);
    *p++ = ' ';
    for (int j = 0; j < kLargeTableColumns; ++j) {
      p += FormatNumber(y(random), '.', p);
      *p++ = ' ';
    }
    *p++ = '\r';
    *p++ = '\n';
    buffer.append(row, p);
    if (buffer.size() > (1 << 20)) {
      written = written && std::fwrite(buffer.data(), 1, buffer.size(), out) == buffer.size();
      buffer.clear();
    }
  }
  written = written && std::fwrite(buffer.data(), 1, buffer.size(), out) == buffer.size();
  return std::fclose(out) == 0 && written;
}
