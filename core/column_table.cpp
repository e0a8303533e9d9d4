#include "core/column_table.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <exception>
#include <functional>
#include <span>
#include <vector>

#include "core/number_text.h"
#include "core/series.h"
#include "core/table_parser.h"
#include "core/table_rows.h"

// ---------------------------------------------------------------------------
// Writing

std::string WriteTable(const TChart& chart) { return WriteTable(chart, DecimalSeparator()); }

std::string WriteTable(const TChart& chart, char separator) {
  // The first of the series with the most points gives the rows and their x.
  int key = 0;
  for (int j = 1; j < chart.SeriesCount(); ++j) {
    if (chart.Series(j).Count() > chart.Series(key).Count()) key = j;
  }
  const TLineSeries& keySeries = chart.Series(key);  // EListError for a chart without series

  std::vector<std::span<const double>> columns;
  columns.reserve(static_cast<std::size_t>(chart.SeriesCount()));
  for (int j = 0; j < chart.SeriesCount(); ++j) columns.push_back(chart.Series(j).YValues.Values());
  const std::span<const double> xs = keySeries.XValues.Values();

  const std::size_t rowMax = (columns.size() + 1) * (kMaxNumberText + 1) + 2;
  std::string table;
  table.reserve(xs.size() * std::min<std::size_t>(rowMax, 64));
  for (std::size_t r = 0; r < xs.size(); ++r) {
    const std::size_t begin = table.size();
    table.resize(begin + rowMax);
    char* const start = table.data() + begin;
    char* p = start;
    p += FormatNumber(xs[r], separator, p);
    *p++ = ' ';
    for (const auto& ys : columns) {
      if (r < ys.size()) {
        p += FormatNumber(ys[r], separator, p);
      } else {
        *p++ = '#';
      }
      *p++ = ' ';
    }
    *p++ = '\r';
    *p++ = '\n';
    table.resize(begin + static_cast<std::size_t>(p - start));
  }
  return table;
}

// ---------------------------------------------------------------------------
// Reading

void ReadTable(std::string_view table, char separator, TChart& chart, const TableReading& reading) {
  TableReading sized = reading;
  if (sized.textBytes == 0) sized.textBytes = table.size();
  TableParser parser(separator, sized);
  parser.Parse(table, true);
  parser.Commit(chart);
}

void ReadTable(std::string_view table, TChart& chart) { ReadTable(table, DecimalSeparator(), chart); }

// The text is read once, a window at a time, each window cut after its last
// whole row and parsed while nothing else is held of the text; a row longer
// than the window makes it grow. On more than one thread the next window is
// read while one is parsed, into a second buffer that starts with the rows
// the first left uncut; each then holds half the room.
void ReadTable(const TableChunkReader& read, char separator, TChart& chart, const TableReading& reading) {
  TableParser parser(separator, reading);
  constexpr std::size_t kMostWindow = std::size_t{1} << 26;
  const std::size_t window =
      reading.windowBytes != 0
          ? std::min(reading.windowBytes, kMostWindow)
          : std::min(parser.PieceBytes(), kMostWindow / 4 / parser.Threads()) * parser.Threads() * 4;
  const bool ahead = parser.Threads() > 1;
  std::vector<char> buffer(std::max<std::size_t>(ahead ? window / 2 : window, 16)), next;
  std::uint64_t offset = 0;
  std::size_t held = 0;
  bool end = false;
  // Fills into from held on, up to its size or the end of the text.
  const auto fill = [&read](std::vector<char>& into, std::size_t& filled, std::uint64_t& at, bool& ended) {
    while (!ended && filled < into.size()) {
      const std::size_t got = read(at, into.data() + filled, into.size() - filled);
      at += got;
      filled += got;
      ended = got == 0;
    }
  };
  for (;;) {
    fill(buffer, held, offset, end);
    const std::string_view text(buffer.data(), held);
    std::size_t cut = end ? held : CompleteRows(text);
    if (cut == 0 && !end) {
      if (text.find('\0') == std::string_view::npos) {
        buffer.resize(buffer.size() * 2);
        continue;
      }
      cut = held;  // the text ends at its NUL, inside this row
      end = true;
    }
    if (!ahead || end) {
      if (!parser.Parse(text.substr(0, cut), end) || end) break;
      std::memmove(buffer.data(), buffer.data() + cut, held - cut);
      held -= cut;
      continue;
    }
    // The rows left uncut start the next window, read on behind them
    // while this one is parsed. A failing read is raised only when its
    // rows are wanted: rows before it that stop the reading come first.
    next.resize(buffer.size());
    std::size_t nextHeld = held - cut;
    std::memcpy(next.data(), buffer.data() + cut, nextHeld);
    std::exception_ptr failed;
    const std::function<void()> readAhead = [&] {
      try {
        fill(next, nextHeld, offset, end);
      } catch (...) {
        failed = std::current_exception();
      }
    };
    if (!parser.Parse(text.substr(0, cut), false, readAhead)) break;
    if (failed) std::rethrow_exception(failed);
    buffer.swap(next);
    held = nextHeld;
  }
  std::vector<char>().swap(buffer);
  std::vector<char>().swap(next);
  parser.Commit(chart);
}

void ReadTable(const TableChunkReader& read, TChart& chart) { ReadTable(read, DecimalSeparator(), chart); }
