#include "core/column_table.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "core/errors.h"
#include "core/number_text.h"
#include "core/series.h"

// ---------------------------------------------------------------------------
// Writing

std::string WriteTable(const TChart& chart) {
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

  const char separator = DecimalSeparator();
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

namespace {

// Cuts text into rows: a row runs up to the next CR or LF, after which one CR
// and then one LF are skipped, so CR LF, a lone CR and a lone LF each end one
// row. A line end at the very end adds no empty row.
class RowCursor {
 public:
  explicit RowCursor(std::string_view text) : text_(text) {}

  bool Next(std::string_view& row) noexcept {
    const std::size_t size = text_.size();
    if (pos_ >= size) return false;
    std::size_t end = pos_;
    while (end < size && text_[end] != '\r' && text_[end] != '\n') ++end;
    row = text_.substr(pos_, end - pos_);
    pos_ = end;
    if (pos_ < size && text_[pos_] == '\r') ++pos_;
    if (pos_ < size && text_[pos_] == '\n') ++pos_;
    return true;
  }

 private:
  std::string_view text_;
  std::size_t pos_ = 0;
};

// The fields of a row, each followed by one space. A field without a space
// behind it reads as empty and stays, so every later field is the same.
class FieldCursor {
 public:
  explicit FieldCursor(std::string_view row) : rest_(row) {}

  bool AtHash() const noexcept { return !rest_.empty() && rest_.front() == '#'; }
  // No space is left: whatever remains is the same for every later field.
  bool Stuck() const noexcept { return space_ == std::string_view::npos; }

  std::string_view Take() noexcept {
    if (space_ == std::string_view::npos) return {};
    const std::string_view field = rest_.substr(0, space_);
    rest_.remove_prefix(space_ + 1);
    space_ = rest_.find(' ');
    return field;
  }

 private:
  std::string_view rest_;
  std::size_t space_ = rest_.find(' ');
};

// For each column, the rows that can give it a point: room to reserve, so the
// points' storage is allocated once and at its final size.
std::vector<std::size_t> CountPoints(std::string_view text, std::size_t columns) {
  std::vector<std::size_t> counts(columns);
  RowCursor rows(text);
  std::string_view row;
  while (rows.Next(row)) {
    FieldCursor fields(row);
    if (fields.Stuck()) break;  // an empty x: the reading ends at this row
    fields.Take();
    for (std::size_t j = 0; j < columns; ++j) {
      const bool hash = fields.AtHash();
      if (fields.Stuck()) {
        if (!hash) ++counts[j];
        break;
      }
      if (!hash) ++counts[j];
      fields.Take();
    }
  }
  return counts;
}

struct Column {
  TLineSeries* series;
  std::vector<double> xs, ys;
};

}  // namespace

void ReadTable(std::string_view table, TChart& chart) {
  table = table.substr(0, std::min(table.find('\0'), table.size()));
  RowCursor rows(table);
  std::string_view row;
  if (!rows.Next(row)) throw EStringListError(ListIndexMessage(0));

  // One column for every space of row 0 behind its first.
  const std::size_t first = row.find(' ');
  const std::size_t columnCount =
      first == std::string_view::npos
          ? 0
          : static_cast<std::size_t>(std::count(row.begin() + static_cast<std::ptrdiff_t>(first) + 1,
                                                row.end(), ' '));

  std::vector<Column> columns(columnCount);
  const std::vector<std::size_t> counts = CountPoints(table, columnCount);
  for (std::size_t j = 0; j < columnCount; ++j) {
    TLineSeries& series = chart.AddSeries(std::make_unique<TLineSeries>());
    series.Clear();
    columns[j].series = &series;
    columns[j].xs.reserve(counts[j]);
    columns[j].ys.reserve(counts[j]);
  }

  // The points are gathered in arrival order and handed to their series in
  // one piece, which orders them as adding them one by one would; so also
  // when a field fails, after which what was read stays.
  const auto handOver = [&columns] {
    for (Column& column : columns) {
      column.series->AddXYs(std::move(column.xs), std::move(column.ys));
    }
  };
  try {
    do {
      FieldCursor fields(row);
      const double x = TextToNumber(fields.Take());
      for (Column& column : columns) {
        if (fields.AtHash()) {
          if (fields.Stuck()) break;
          fields.Take();
          continue;
        }
        const double y = TextToNumber(fields.Take());
        column.xs.push_back(x);
        column.ys.push_back(y);
      }
    } while (rows.Next(row));
  } catch (...) {
    handOver();
    throw;
  }
  handOver();
}
