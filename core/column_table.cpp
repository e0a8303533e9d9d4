#include "core/column_table.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "core/bytes.h"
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
  explicit RowCursor(std::string_view text)
      : text_(text), cr_(Find('\r', 0)), lf_(Find('\n', 0)) {}

  bool Next(std::string_view& row) noexcept {
    const std::size_t size = text_.size();
    if (pos_ >= size) return false;
    // The next CR and LF are looked up only once passed, so every byte is
    // searched once even where one kind never comes again.
    if (cr_ < pos_) cr_ = Find('\r', pos_);
    if (lf_ < pos_) lf_ = Find('\n', pos_);
    const std::size_t end = std::min(cr_, lf_);
    row = text_.substr(pos_, end - pos_);
    pos_ = end;
    if (pos_ < size && text_[pos_] == '\r') ++pos_;
    if (pos_ < size && text_[pos_] == '\n') ++pos_;
    return true;
  }

 private:
  std::size_t Find(char c, std::size_t from) const noexcept {
    if (from >= text_.size()) return text_.size();  // an empty view may have no data at all
    const void* at = std::memchr(text_.data() + from, c, text_.size() - from);
    return at == nullptr ? text_.size() : static_cast<std::size_t>(static_cast<const char*>(at) - text_.data());
  }

  std::string_view text_;
  std::size_t pos_ = 0;
  std::size_t cr_, lf_;
};

// The first space in [p, end), or end: eight bytes at a time, since fields
// are short but a hostile one may be very long.
const char* FindSpace(const char* p, const char* const end) noexcept {
  constexpr std::uint64_t kOnes = 0x0101010101010101, kHighs = 0x8080808080808080;
  while (end - p >= 8) {
    // The first byte lowest, so the first space is the lowest zero byte.
    std::uint64_t word = LoadLittleEndian64(p) ^ (kOnes * ' ');  // a space becomes a zero byte
    // The lowest byte flagged here is the first zero byte; flags above it may be false.
    if (const std::uint64_t zero = (word - kOnes) & ~word & kHighs; zero != 0) {
      return p + (std::countr_zero(zero) >> 3);
    }
    p += 8;
  }
  while (p != end && *p != ' ') ++p;
  return p;
}

// The fields of a row, each followed by one space. A field without a space
// behind it reads as empty and stays, so every later field is the same.
class FieldCursor {
 public:
  explicit FieldCursor(std::string_view row)
      : rest_(row.data()), end_(row.data() + row.size()), space_(FindSpace(rest_, end_)) {}

  bool AtHash() const noexcept { return rest_ != end_ && *rest_ == '#'; }
  // No space is left: whatever remains is the same for every later field.
  bool Stuck() const noexcept { return space_ == end_; }

  std::string_view Take() noexcept {
    if (space_ == end_) return {};
    const std::string_view field(rest_, static_cast<std::size_t>(space_ - rest_));
    rest_ = space_ + 1;
    space_ = FindSpace(rest_, end_);
    return field;
  }

 private:
  const char* rest_;
  const char* end_;
  const char* space_;
};

// Adds to counts[j] the points that row can give column j, at most: the
// room a column may grow to, so that it ends holding no room beyond its points.
void CountRowPoints(std::string_view row, std::vector<std::size_t>& counts) {
  FieldCursor fields(row);
  fields.Take();
  for (std::size_t& count : counts) {
    const bool hash = fields.AtHash();
    if (!hash) ++count;
    if (fields.Stuck()) break;  // the rest of the row is the same for every later column
    fields.Take();
  }
}

// The rows of a text held in memory, up to its first NUL byte.
class MemoryRows {
 public:
  explicit MemoryRows(std::string_view text)
      : text_(text.substr(0, std::min(text.find('\0'), text.size()))) {}

  // Calls each(row) for every row from the first on, until each returns false.
  template <typename Each>
  void ForEach(Each&& each) const {
    RowCursor rows(text_);
    std::string_view row;
    while (rows.Next(row) && each(row)) {
    }
  }
  std::size_t Size() const noexcept { return text_.size(); }

 private:
  std::string_view text_;
};

// The rows of a text read piece by piece into one buffer that is used again,
// so a large table is never held whole. A piece is cut after its last row
// known to be complete; a row longer than the buffer makes it grow.
class ChunkedRows {
 public:
  explicit ChunkedRows(const TableChunkReader& read) : read_(read), buffer_(1 << 20) {}

  template <typename Each>
  void ForEach(Each&& each) {
    std::uint64_t offset = 0;
    std::size_t held = 0;
    bool end = false;
    size_ = 0;
    for (;;) {
      if (held == buffer_.size()) buffer_.resize(buffer_.size() * 2);
      const std::size_t got = read_(offset, buffer_.data() + held, buffer_.size() - held);
      offset += got;
      if (got == 0) end = true;
      if (const void* nul = std::memchr(buffer_.data() + held, '\0', got); nul != nullptr) {
        held = static_cast<std::size_t>(static_cast<const char*>(nul) - buffer_.data());
        end = true;  // the text ends at its first NUL
      } else {
        held += got;
      }
      const std::size_t complete = end ? held : CompleteRows(held);
      RowCursor rows(std::string_view(buffer_.data(), complete));
      std::string_view row;
      while (rows.Next(row)) {
        if (!each(row)) return;
      }
      size_ += complete;
      if (end) return;
      std::memmove(buffer_.data(), buffer_.data() + complete, held - complete);
      held -= complete;
    }
  }
  // The bytes of text the last ForEach went through.
  std::size_t Size() const noexcept { return size_; }

 private:
  // Where the held bytes can be cut so that the rows before the cut are those
  // of the whole text: after the last LF, or else after the last CR that is
  // not the last byte held (the LF that may follow it is not here yet).
  // Searched from the end, where the last row ends, so little is looked at.
  std::size_t CompleteRows(std::size_t held) const noexcept {
    const std::string_view text(buffer_.data(), held);
    if (const std::size_t lf = text.rfind('\n'); lf != std::string_view::npos) return lf + 1;
    if (held < 2) return 0;
    if (const std::size_t cr = text.rfind('\r', held - 2); cr != std::string_view::npos) return cr + 1;
    return 0;
  }

  const TableChunkReader& read_;
  std::vector<char> buffer_;
  std::size_t size_ = 0;
};

// For each column, how many points it can get from the rows. A row without
// "#" gives every column a point or stops the reading, so such rows are only
// counted; rows with "#" are looked at field by field. Every point takes at
// least two bytes of text, so a count beyond that means the reading stops
// early, and the rows are then counted field by field to keep the room
// within the points the text can give.
template <typename Rows>
std::vector<std::size_t> CountPoints(Rows& rows, std::size_t columns) {
  std::vector<std::size_t> counts(columns);
  if (columns == 0) return counts;
  std::size_t plainRows = 0;
  rows.ForEach([&](std::string_view row) {
    if (std::memchr(row.data(), '#', row.size()) == nullptr) {
      ++plainRows;
    } else {
      CountRowPoints(row, counts);
    }
    return true;
  });
  const std::size_t limit = rows.Size() / 2;
  bool fits = plainRows == 0 || columns <= limit / plainRows;
  std::size_t total = fits ? plainRows * columns : 0;
  for (std::size_t& count : counts) {
    total += count;
    count += plainRows;
  }
  if (fits && total <= limit) return counts;

  std::fill(counts.begin(), counts.end(), 0);
  rows.ForEach([&](std::string_view row) {
    CountRowPoints(row, counts);
    return true;
  });
  return counts;
}

// A column's points in arrival order. The room grows by doubling up to the
// count the text can give, so a reading that stops early has claimed little,
// and one that reads to the end holds no room beyond its points.
struct Column {
  TLineSeries* series = nullptr;
  std::size_t most = 0;
  std::vector<double> xs, ys;

  // Either both lists take the point or, when memory runs out, neither.
  void Add(double x, double y) {
    if (xs.size() == xs.capacity() || ys.size() == ys.capacity()) {
      const std::size_t room =
          std::max(xs.size() + 1, std::min(most, std::max<std::size_t>(2 * xs.capacity(), 64)));
      xs.reserve(room);
      ys.reserve(room);
    }
    xs.push_back(x);  // within the room: cannot fail
    ys.push_back(y);
  }
};

template <typename Rows>
void ReadRows(Rows& rows, TChart& chart) {
  std::string first;
  bool any = false;
  rows.ForEach([&](std::string_view row) {
    first = row;
    any = true;
    return false;
  });
  if (!any) throw EStringListError(ListIndexMessage(0));

  // One column for every space of row 0 behind its first.
  const std::size_t space = first.find(' ');
  const std::size_t columnCount =
      space == std::string::npos
          ? 0
          : static_cast<std::size_t>(std::count(first.begin() + static_cast<std::ptrdiff_t>(space) + 1,
                                                first.end(), ' '));
  if (columnCount > kMaxColumns) throw EOutOfMemory("Out of memory");

  std::vector<Column> columns(columnCount);
  const std::vector<std::size_t> counts = CountPoints(rows, columnCount);
  for (std::size_t j = 0; j < columnCount; ++j) {
    TLineSeries& series = chart.AddSeries(std::make_unique<TLineSeries>());
    series.Clear();
    columns[j].series = &series;
    columns[j].most = counts[j];
  }

  // The points are gathered in arrival order and handed to their series in
  // one piece, which orders them as adding them one by one would; so also
  // when a field fails, after which what was read stays. A column whose
  // ordering finds no memory leaves its series empty and the others still
  // get theirs; the first such failure is raised after them all.
  const auto handOver = [&columns] {
    bool outOfMemory = false;
    for (Column& column : columns) {
      try {
        column.series->AddXYs(std::move(column.xs), std::move(column.ys));
      } catch (const std::bad_alloc&) {
        outOfMemory = true;
      }
    }
    return outOfMemory;
  };
  try {
    rows.ForEach([&](std::string_view row) {
      FieldCursor fields(row);
      const double x = TextToNumber(fields.Take());
      for (Column& column : columns) {
        if (fields.AtHash()) {
          if (fields.Stuck()) break;
          fields.Take();
          continue;
        }
        column.Add(x, TextToNumber(fields.Take()));
      }
      return true;
    });
  } catch (...) {
    // The room was grown for a reading to the end; keep only what was read.
    for (Column& column : columns) {
      column.xs.shrink_to_fit();
      column.ys.shrink_to_fit();
    }
    handOver();
    throw;  // the error that stopped the reading, whatever the hand-over met
  }
  if (handOver()) throw std::bad_alloc();
}

}  // namespace

void ReadTable(std::string_view table, TChart& chart) {
  MemoryRows rows(table);
  ReadRows(rows, chart);
}

void ReadTable(const TableChunkReader& read, TChart& chart) {
  ChunkedRows rows(read);
  ReadRows(rows, chart);
}
