#include "core/column_table.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>
#include <optional>
#include <utility>
#include <cstdint>
#include <cstring>
#include <exception>
#include <functional>
#include <memory>
#include <new>
#include <vector>

#include "core/bytes.h"
#include "core/errors.h"
#include "core/number_text.h"
#include "core/row_order.h"
#include "core/series.h"
#include "core/worker_pool.h"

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

namespace {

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

// The first CR or LF in [p, end), or end: eight bytes at a time, as for
// FindSpace below.
const char* FindLineEnd(const char* p, const char* const end) noexcept {
  constexpr std::uint64_t kOnes = 0x0101010101010101, kHighs = 0x8080808080808080;
  while (end - p >= 8) {
    const std::uint64_t word = LoadLittleEndian64(p);
    const std::uint64_t cr = word ^ (kOnes * '\r'), lf = word ^ (kOnes * '\n');
    // The lowest byte flagged in either is the first CR or LF.
    if (const std::uint64_t zero = ((cr - kOnes) & ~cr & kHighs) | ((lf - kOnes) & ~lf & kHighs); zero != 0) {
      return p + (std::countr_zero(zero) >> 3);
    }
    p += 8;
  }
  while (p != end && *p != '\r' && *p != '\n') ++p;
  return p;
}

// Cuts text into rows: a row runs up to the next CR or LF, after which one CR
// and then one LF are skipped, so CR LF, a lone CR and a lone LF each end one
// row. A line end at the very end adds no empty row.
class RowCursor {
 public:
  explicit RowCursor(std::string_view text) : text_(text) {}

  bool Next(std::string_view& row) noexcept {
    const std::size_t size = text_.size();
    if (pos_ >= size) return false;
    const char* const begin = text_.data();
    const auto end = static_cast<std::size_t>(FindLineEnd(begin + pos_, begin + size) - begin);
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

// Which bytes begin a row: the one after an LF, and the one after a CR that
// is not an LF. So the rows of a piece cut there are those of the whole text.
// The row start at or after target in text, or text's end: rows are short,
// and a long one is looked through only once, by the piece it ends.
std::size_t RowStartFrom(std::string_view text, std::size_t target) noexcept {
  if (target == 0) return 0;
  for (std::size_t q = target - 1; q < text.size(); ++q) {
    if (text[q] == '\n') return q + 1;
    if (text[q] == '\r') return q + 1 < text.size() && text[q + 1] == '\n' ? q + 2 : q + 1;
  }
  return text.size();
}

// The values of one column, or the x of the rows, by row, in one list that
// a series can take as its own when the rows come in order, so that no
// second copy is made. A row without a point holds kNoPoint. The tables of
// many pieces fill it at once through a pointer that stays where it is
// while they do: room is made within the capacity only, or between the
// parsing.
constexpr double kNoPoint = std::numeric_limits<double>::quiet_NaN();  // no number reads as NaN

class RowValues {
 public:
  double& operator[](std::size_t row) noexcept { return data_[row]; }
  std::size_t Room() const noexcept { return values_.size(); }
  // Room for rows rows, and up to room (at least rows) as far as the
  // capacity goes; the capacity raised to at least capacity when it must
  // grow. Or std::bad_alloc.
  void Grow(std::size_t rows, std::size_t room, std::size_t capacity) {
    if (rows <= values_.size()) return;
    if (rows > values_.capacity()) values_.reserve(std::max(room, capacity));
    values_.resize(std::min(room, values_.capacity()));
    data_ = values_.data();
  }
  // Room for up to rows rows within the capacity: the pointer stays, so it
  // may run while the rows before are filled.
  void GrowWithin(std::size_t rows) noexcept {
    rows = std::min(rows, values_.capacity());
    if (rows > values_.size()) values_.resize(rows);
  }
  // The first rows values, as a list of their own; nothing is left.
  std::vector<double> Take(std::size_t rows) noexcept {
    values_.resize(std::min(rows, values_.size()));
    data_ = nullptr;
    return std::move(values_);
  }
  void Release() noexcept {
    std::vector<double>().swap(values_);
    data_ = nullptr;
  }

 private:
  std::vector<double> values_;
  double* data_ = nullptr;
};

// to[place] = from[rows[place]] for the places [first, last): reads all
// over from, so each is asked for a few places ahead, and the memory
// fetches overlap.
void GatherRows(double* to, RowValues& from, const std::uint32_t* rows, std::size_t first, std::size_t last) noexcept {
  constexpr std::size_t kAhead = 48;
  std::size_t place = first;
  for (; place + kAhead < last; ++place) {
#if defined(__GNUC__)
    __builtin_prefetch(&from[rows[place + kAhead]]);
#endif
    to[place] = from[rows[place]];
  }
  for (; place < last; ++place) to[place] = from[rows[place]];
}

// The field where a reading stopped.
struct FieldFailure {
  std::size_t row = 0;  // in the table
  bool atX = false;     // the row then gives no point at all
  ReadStatus status = ReadStatus::ok;
  std::string text;
};

[[noreturn]] void ThrowNoNumber(const FieldFailure& failure) {
  if (failure.status == ReadStatus::overflow) throw EOverflow("Floating point overflow");
  throw EConvertError("'" + failure.text + "' is not a valid floating point value");
}

// A run of whole rows of the text, parsed by one task; on cache lines of
// its own, since its task writes it row by row.
struct alignas(64) Piece {
  std::string_view text;
  std::size_t rows = 0, firstRow = 0;
  bool endsText = false;  // holds the NUL that ends the text
  bool outOfMemory = false;
  // Whether the x of its rows kept ascend, or fall with no two equal, and
  // the first and last of them.
  bool ascending = true, falling = true;
  double firstX = 0, lastX = 0;
  std::optional<FieldFailure> failure;
  // Of each column, from rows without a point for every column; empty while
  // there is none.
  std::vector<std::size_t> points;
  std::size_t wholeRows = 0;        // rows with a point for every column
};

// The table's rows parsed in pieces on every thread into the x of each row
// and each column's value in it, then handed to the series in one piece per
// column. The rows come in parts, each a run of whole rows following the
// last; the text ends at its first NUL.
class TableParser {
 public:
  TableParser(char separator, const TableReading& reading)
      : separator_(separator),
        threads_(reading.pool != nullptr ? reading.pool->Threads()
                 : reading.threads == 0  ? ProcessorCount()
                                         : reading.threads),
        pieceBytes_(std::max<std::size_t>(reading.pieceBytes, 1)),
        pool_(reading.pool),
        textBytes_(static_cast<std::size_t>(std::min<std::uint64_t>(reading.textBytes, SIZE_MAX))) {}

  std::size_t Threads() const noexcept { return threads_; }
  std::size_t PieceBytes() const noexcept { return pieceBytes_; }

  // Parses the next rows; false once the reading has stopped, at an error or
  // the end of the text. part ends at a row start or where the text ends,
  // and last says it ends the text. alongside, when given and the reading
  // goes on, runs on a thread of the pool while the rows are parsed (the
  // next rows are read meanwhile); it must not throw.
  bool Parse(std::string_view part, bool last, const std::function<void()>& alongside = {}) {
    if (stopped_) return false;
    if (!started_ && !Start(part)) return false;
    before_ = seen_;
    part_ = part.data();
    seen_ += part.size();
    std::vector<Piece> pieces;
    for (std::size_t begin = 0; begin < part.size();) {
      const std::size_t end =
          part.size() - begin <= pieceBytes_ ? part.size() : RowStartFrom(part, begin + pieceBytes_);
      pieces.emplace_back().text = part.substr(begin, end - begin);
      begin = end;
    }
    if (pool_ == nullptr) {
      pool_ = &ownPool_.emplace(static_cast<unsigned>(std::min<std::size_t>(threads_, pieces.size())));
    }

    if (pool_->Threads() == 1) {
      // One after the other, the rows' room grown as they come: no piece
      // needs its rows counted first.
      for (Piece& piece : pieces) {
        EndAtNul(piece);
        piece.firstRow = rows_;
        ParsePiece(piece, true);
        if (!Keep(piece)) break;
      }
      if (!stopped_ && alongside) alongside();
      return !stopped_;
    }

    pool_->Run(pieces.size(), [&pieces](std::size_t i) { CountRows(pieces[i]); });
    std::size_t rows = rows_;
    for (std::size_t i = 0; i < pieces.size(); ++i) {
      pieces[i].firstRow = rows;
      rows += pieces[i].rows;
      if (pieces[i].endsText) {
        pieces.resize(i + 1);
        break;
      }
    }
    try {
      Grow(rows, seen_, false);
    } catch (const std::bad_alloc&) {
      outOfMemory_ = stopped_ = true;
      return false;
    }
    // The task alongside first, so that it is under way from the start;
    // then, a task a list, room for as many rows again within the lists'
    // capacity, made while these rows are parsed.
    const std::size_t first = alongside ? 1 : 0;
    const std::size_t lists = last || ys_.empty() ? 0 : ys_.size() + 1;
    const std::size_t roomAhead = rows + (rows - rows_);
    pool_->Run(first + lists + pieces.size(), [&](std::size_t i) {
      if (i < first) {
        alongside();
      } else if (i < first + lists) {
        (i == first ? x_ : ys_[i - first - 1]).GrowWithin(roomAhead);
      } else {
        ParsePiece(pieces[i - first - lists], false);
      }
    });
    for (const Piece& piece : pieces) {
      if (!Keep(piece)) break;
    }
    return !stopped_;
  }

  // Makes one series in chart for each column and gives it its points, in
  // ascending x and equal x in row order; then raises what stopped the
  // reading. A column that finds no memory for its points stays empty and
  // the others still get theirs; then std::bad_alloc is raised, unless a
  // field stopped the reading.
  void Commit(TChart& chart) {
    if (!anyRow_) throw EStringListError(ListIndexMessage(0));
    std::vector<TLineSeries*> series;
    series.reserve(ys_.size());
    for (std::size_t j = 0; j < ys_.size(); ++j) {
      TLineSeries& made = chart.AddSeries(std::make_unique<TLineSeries>());
      made.Clear();
      series.push_back(&made);
    }
    bool outOfMemory = outOfMemory_;
    if (!ys_.empty() && rows_ != 0) {
      Ordering ordering;
      try {
        ordering = Order();
      } catch (const std::bad_alloc&) {
        ordering = Ordering{.kind = Ordering::kArrival, .rows = {}};  // the series sort them, in less room
      }
      outOfMemory = !HandOver(ordering, series) || outOfMemory;
    }
    x_.Release();
    if (failure_) ThrowNoNumber(*failure_);
    if (outOfMemory) throw std::bad_alloc();
  }

 private:
  // Row 0 gives the columns: one for every space behind its first.
  bool Start(std::string_view part) {
    started_ = true;
    const std::size_t rowEnd = std::min(part.find_first_of(std::string_view("\r\n\0", 3)), part.size());
    if (part.empty() || part[0] == '\0') {
      stopped_ = true;
      return false;
    }
    anyRow_ = true;
    const std::string_view first = part.substr(0, rowEnd);
    const std::size_t space = first.find(' ');
    const std::string_view behindX = space == std::string_view::npos ? std::string_view() : first.substr(space + 1);
    const auto columns = static_cast<std::size_t>(std::count(behindX.begin(), behindX.end(), ' '));
    if (columns > kMaxColumns) throw EOutOfMemory("Out of memory");
    x_ = RowValues();
    ys_.clear();
    ys_.resize(columns);
    points_.assign(columns, 0);
    return true;
  }

  // Room for rows rows in every column, which the text's first bytes
  // hold; ahead, somewhat more. When a list must grow, its capacity goes to
  // the rows the whole text is likely to hold, as those rows spread over
  // those bytes tell, a little above, once they are a fair sample (a
  // megabyte, or the text); before, and where the text's size is not
  // known, half again the rows.
  void Grow(std::size_t rows, std::size_t bytes, bool ahead) {
    if (rows <= grown_) return;
    std::size_t capacity = rows + rows / 2 + 1024;
    if (textBytes_ != 0 && bytes != 0 && bytes >= std::min<std::size_t>(textBytes_, std::size_t{1} << 20)) {
      const double likely = static_cast<double>(rows) * (static_cast<double>(textBytes_) / static_cast<double>(bytes));
      capacity = static_cast<std::size_t>(std::min(likely * 1.02 + 64, static_cast<double>(textBytes_) + 1));
      capacity = std::max(capacity, rows);
    }
    const std::size_t room = ahead ? std::min(std::max(rows, grown_ + grown_ / 2 + 1024), capacity) : rows;
    if (ys_.empty()) {
      grown_ = room;
      return;
    }
    x_.Grow(rows, room, capacity);
    grown_ = x_.Room();
    for (RowValues& column : ys_) {
      column.Grow(rows, room, capacity);
      grown_ = std::min(grown_, column.Room());
    }
  }

  // Adds what piece read to what is kept; false when the reading stops there.
  bool Keep(const Piece& piece) {
    if (piece.outOfMemory) {
      rows_ = piece.firstRow;
      outOfMemory_ = stopped_ = true;
      return false;
    }
    for (std::size_t j = 0; j < points_.size(); ++j) {
      points_[j] += (piece.points.empty() ? 0 : piece.points[j]) + piece.wholeRows;
    }
    const bool keepsX =
        piece.rows != 0 && (!piece.failure || piece.failure->row > piece.firstRow || !piece.failure->atX);
    if (keepsX) {
      ascending_ = ascending_ && piece.ascending && (rows_ == 0 || lastX_ <= piece.firstX);
      falling_ = falling_ && piece.falling && (rows_ == 0 || lastX_ > piece.firstX);
      lastX_ = piece.lastX;
    }
    if (piece.failure) {
      rows_ = piece.failure->row + (piece.failure->atX ? 0 : 1);
      failure_ = piece.failure;
      stopped_ = true;
      return false;
    }
    rows_ += piece.rows;
    stopped_ = piece.endsText;
    return !stopped_;
  }

  // Ends the piece at the NUL that may end the text in it.
  static void EndAtNul(Piece& piece) noexcept {
    if (const void* nul = std::memchr(piece.text.data(), '\0', piece.text.size()); nul != nullptr) {
      piece.text = piece.text.substr(0, static_cast<std::size_t>(static_cast<const char*>(nul) - piece.text.data()));
      piece.endsText = true;
    }
  }

  // How many rows the piece holds, up to the NUL that may end the text: one
  // for every LF and every CR without an LF behind it, and the last row of
  // the text when no line end follows it. Eight bytes at a time.
  static void CountRows(Piece& piece) noexcept {
    EndAtNul(piece);
    const std::size_t size = piece.text.size();
    if (size == 0) return;
    const char* const p = piece.text.data();
    // The top bit of each byte of x that is zero, and of no other.
    const auto zeroBytes = [](std::uint64_t x) {
      constexpr std::uint64_t kLows = 0x7F7F7F7F7F7F7F7F;
      return ~(((x & kLows) + kLows) | x | kLows);
    };
    constexpr std::uint64_t kOnes = 0x0101010101010101;
    std::size_t ends = 0, i = 0;
    for (; i + 9 <= size; i += 8) {
      const std::uint64_t word = LoadLittleEndian64(p + i), next = LoadLittleEndian64(p + i + 1);
      const std::uint64_t lf = zeroBytes(word ^ (kOnes * '\n')), cr = zeroBytes(word ^ (kOnes * '\r'));
      const std::uint64_t lfBehind = zeroBytes(next ^ (kOnes * '\n'));
      // One bit a byte, moved to its foot and summed into the top byte.
      ends += static_cast<std::size_t>(((((lf >> 7) + ((cr & ~lfBehind) >> 7)) * kOnes) >> 56));
    }
    for (; i + 1 < size; ++i) {
      ends += static_cast<std::size_t>(p[i] == '\n') + static_cast<std::size_t>(p[i] == '\r' && p[i + 1] != '\n');
    }
    piece.rows = ends + 1;  // the last byte ends the last row, or that row has no line end
  }

  // Parses the rows of piece into their places; with grow, alone, making
  // room for them as they come and counting them.
  void ParsePiece(Piece& piece, bool grow) noexcept {
    try {
      RowCursor rows(piece.text);
      std::string_view row;
      std::size_t r = piece.firstRow;
      for (; rows.Next(row); ++r) {
        if (grow && r >= grown_) Grow(r + 1, before_ + static_cast<std::size_t>(row.data() + row.size() - part_), true);
        if (!ParseRow(row, r, piece)) {
          ++r;
          break;
        }
      }
      if (grow) piece.rows = r - piece.firstRow;
    } catch (const std::bad_alloc&) {
      piece.outOfMemory = true;
    }
  }

  // The fields of row r: an x, then for each column a number or a "#". A
  // failing field ends the piece; the columns from it on get no point.
  bool ParseRow(std::string_view row, std::size_t r, Piece& piece) {
    FieldCursor fields(row);
    const std::string_view xText = fields.Take();
    const ReadResult x = ReadNumber(xText, separator_);
    if (x.status != ReadStatus::ok) {
      piece.failure = FieldFailure{.row = r, .atX = true, .status = x.status, .text = std::string(xText)};
      return false;
    }
    if (ys_.empty()) return true;  // the x is read for its errors alone
    x_[r] = x.value;
    if (r == piece.firstRow) {
      piece.firstX = x.value;
    } else {
      piece.ascending = piece.ascending && piece.lastX <= x.value;
      piece.falling = piece.falling && piece.lastX > x.value;
    }
    piece.lastX = x.value;
    // A row that gives every column its point is counted once, as such;
    // from its first column without one on, its points column by column.
    bool everyColumn = true;
    const auto countBefore = [&](std::size_t j) {
      if (!std::exchange(everyColumn, false)) return;
      if (piece.points.empty()) piece.points.assign(ys_.size(), 0);
      for (std::size_t k = 0; k < j; ++k) ++piece.points[k];
    };
    for (std::size_t j = 0; j < ys_.size(); ++j) {
      if (fields.AtHash()) {
        countBefore(j);
        ys_[j][r] = kNoPoint;
        if (fields.Stuck()) {
          for (++j; j < ys_.size(); ++j) ys_[j][r] = kNoPoint;
          break;
        }
        fields.Take();
        continue;
      }
      const std::string_view yText = fields.Take();
      const ReadResult y = ReadNumber(yText, separator_);
      if (y.status != ReadStatus::ok) {
        countBefore(j);
        for (std::size_t k = j; k < ys_.size(); ++k) ys_[k][r] = kNoPoint;
        piece.failure = FieldFailure{.row = r, .atX = false, .status = y.status, .text = std::string(yText)};
        return false;
      }
      ys_[j][r] = y.value;
      if (!everyColumn) ++piece.points[j];
    }
    if (everyColumn) ++piece.wholeRows;
    return true;
  }

  // The order the columns take their rows in.
  struct Ordering {
    enum Kind { kAscending, kReversed, kPermuted, kArrival } kind = kAscending;
    std::vector<std::uint32_t> rows;  // kPermuted: the row of each place
  };

  Ordering Order() {
    if (ascending_) return {};
    // Falling x, none equal to the next, come in reverse; equal x would
    // have to keep their row order, which the sort sees to.
    if (falling_) return Ordering{.kind = Ordering::kReversed, .rows = {}};
    if (rows_ > UINT32_MAX) return Ordering{.kind = Ordering::kArrival, .rows = {}};
    Ordering ordering{.kind = Ordering::kPermuted, .rows = {}};
    std::vector<std::uint64_t> keys(rows_);
    constexpr std::size_t kStretch = 1 << 16;
    pool_->Run((rows_ + kStretch - 1) / kStretch, [&](std::size_t task) {
      const std::size_t first = task * kStretch, last = std::min(rows_, first + kStretch);
      for (std::size_t r = first; r < last; ++r) keys[r] = AscendingKey(x_[r]);
    });
    ordering.rows = StableOrder(std::move(keys), *pool_);
    return ordering;
  }

  // Gives each series the points of its column in the order. First the y
  // values, a few columns at a time, each column's rows let go once its
  // values are gathered; then the x: the rows' x in the order once, which
  // every column with a point in every row takes a copy of, and the last of
  // them the list itself. Every list is gathered on all threads, a stretch
  // of places each, but for a column with rows without a point. A column
  // whose lists find no memory stays empty; false then.
  bool HandOver(const Ordering& ordering, const std::vector<TLineSeries*>& series) {
    const std::size_t columns = ys_.size();
    const auto rowAt = [this, &ordering](std::size_t place) {
      switch (ordering.kind) {
        case Ordering::kPermuted: return std::size_t{ordering.rows[place]};
        case Ordering::kReversed: return rows_ - 1 - place;
        default: return place;
      }
    };
    std::vector<std::vector<double>> xs(columns), ys(columns);
    std::vector<char> failed(columns);  // one per column, so no two tasks write one
    const auto full = [this](std::size_t j) { return points_[j] == rows_; };
    constexpr std::size_t kStretch = 1 << 16;
    const std::size_t stretches = (rows_ + kStretch - 1) / kStretch;
    // Rows that come in order, or in reverse, are the lists of the columns
    // with a point in every row, turned round where they fall.
    const bool inPlace = ordering.kind != Ordering::kPermuted;
    const std::size_t halfStretches = (rows_ / 2 + kStretch - 1) / kStretch;
    // Swaps the places of one stretch of the first half with their mirror.
    const auto ReverseStretch = [this](std::vector<double>& list, std::size_t task) {
      const std::size_t first = task * kStretch, last = std::min(rows_ / 2, first + kStretch);
      for (std::size_t place = first; place < last; ++place) std::swap(list[place], list[rows_ - 1 - place]);
    };

    // Makes the lists of columns [begin, end), then fills them from the rows
    // of each column; or, when ofX, those of the columns with holes from
    // the x of their rows.
    const auto gather = [&](std::vector<std::vector<double>>& lists, std::size_t begin, std::size_t end, bool ofX) {
      pool_->Run(end - begin, [&](std::size_t task) {
        const std::size_t j = begin + task;
        if (failed[j] != 0 || points_[j] == 0 || (ofX && full(j))) return;
        if (inPlace && full(j) && !ofX) {
          lists[j] = ys_[j].Take(rows_);  // reversed below, by stretches, where it must be
          return;
        }
        try {
          lists[j].resize(points_[j]);
        } catch (const std::bad_alloc&) {
          failed[j] = 1;
          return;
        }
        if (full(j)) return;  // gathered below, by stretches
        RowValues& from = ofX ? x_ : ys_[j];
        std::size_t at = 0;
        for (std::size_t place = 0; place < rows_; ++place) {
          const std::size_t r = rowAt(place);
          if (!std::isnan(ys_[j][r])) lists[j][at++] = from[r];
        }
      });
      if (inPlace) {
        if (ordering.kind == Ordering::kReversed && !ofX) {
          pool_->Run((end - begin) * halfStretches, [&](std::size_t task) {
            const std::size_t j = begin + task / halfStretches;
            if (failed[j] == 0 && full(j)) ReverseStretch(lists[j], task % halfStretches);
          });
        }
        return;
      }
      pool_->Run((end - begin) * stretches, [&](std::size_t task) {
        const std::size_t j = begin + task / stretches, first = task % stretches * kStretch;
        if (failed[j] != 0 || !full(j) || ofX) return;
        RowValues& from = ys_[j];
        double* const to = lists[j].data();
        const std::size_t last = std::min(rows_, first + kStretch);
        GatherRows(to, from, ordering.rows.data(), first, last);
      });
    };

    // So many columns at once that the rows and the lists together stay
    // within a fifth above the points kept.
    // Permuted, a column at a time, and the rows of each column with a
    // point in every row, once gathered, take the next such column's
    // places: memory already in use, not fresh.
    const std::size_t group = !inPlace ? 1 : 14 * columns > 25 ? (14 * columns - 15) / 10 : 1;
    std::vector<double> spare;
    for (std::size_t begin = 0; begin < columns; begin += group) {
      const std::size_t end = std::min(columns, begin + group);
      if (!inPlace && full(begin) && !spare.empty()) {
        ys[begin] = std::move(spare);
        ys[begin].resize(rows_);  // within its capacity
      }
      gather(ys, begin, end, false);
      for (std::size_t j = begin; j < end; ++j) {
        if (!inPlace && full(j)) {
          spare = ys_[j].Take(rows_);
        } else if (full(j) || failed[j] != 0) {
          ys_[j].Release();  // a column with holes needs their marks for its x
        }
      }
    }
    gather(xs, 0, columns, true);  // the columns with holes
    for (RowValues& column : ys_) column.Release();

    std::vector<std::size_t> fulls;
    for (std::size_t j = 0; j < columns; ++j) {
      if (full(j) && failed[j] == 0) fulls.push_back(j);
    }
    if (!fulls.empty()) {
      std::vector<double> orderedX;
      if (inPlace) {
        orderedX = x_.Take(rows_);
        if (ordering.kind == Ordering::kReversed) {
          pool_->Run(halfStretches, [&](std::size_t task) { ReverseStretch(orderedX, task); });
        }
      } else {
        try {
          if (spare.size() == rows_) orderedX = std::move(spare);
          orderedX.resize(rows_);
        } catch (const std::bad_alloc&) {
          for (const std::size_t j : fulls) failed[j] = 1;
          fulls.clear();
        }
      }
      if (!fulls.empty()) {
        if (!inPlace) {
          pool_->Run(stretches, [&](std::size_t task) {
            const std::size_t first = task * kStretch, last = std::min(rows_, first + kStretch);
            GatherRows(orderedX.data(), x_, ordering.rows.data(), first, last);
          });
        }
        x_.Release();
        pool_->Run(fulls.size() - 1, [&](std::size_t task) {
          try {
            xs[fulls[task]] = orderedX;
          } catch (const std::bad_alloc&) {
            failed[fulls[task]] = 1;
          }
        });
        xs[fulls.back()] = std::move(orderedX);
      }
    }

    bool whole = true;
    for (std::size_t j = 0; j < columns; ++j) {
      try {
        if (failed[j] != 0) {
          whole = false;
        } else if (ordering.kind == Ordering::kArrival) {
          series[j]->AddXYs(std::move(xs[j]), std::move(ys[j]));
        } else {
          series[j]->TakeOrderedXYs(std::move(xs[j]), std::move(ys[j]));
        }
      } catch (const std::bad_alloc&) {
        whole = false;
      }
    }
    return whole;
  }

  char separator_;
  std::size_t threads_, pieceBytes_;
  WorkerPool* pool_;                  // the reading's own or one it was given
  std::optional<WorkerPool> ownPool_;
  bool started_ = false, anyRow_ = false, stopped_ = false, outOfMemory_ = false;
  RowValues x_;
  std::vector<RowValues> ys_;
  std::vector<std::size_t> points_;  // of each column
  std::size_t rows_ = 0;             // parsed and kept
  std::size_t grown_ = 0;            // rows there is room for in every list
  std::size_t textBytes_;            // the whole text's, 0 when not known
  std::size_t seen_ = 0;             // bytes of the parts so far
  std::size_t before_ = 0;           // bytes before the current part
  const char* part_ = nullptr;       // the current part's first byte
  bool ascending_ = true, falling_ = true;  // the x of the rows kept
  double lastX_ = 0;
  std::optional<FieldFailure> failure_;
};

// Where the held bytes can be cut so that the rows before the cut are those
// of the whole text: after the last LF, or else after the last CR that is
// not the last byte held (the LF that may follow it is not here yet).
std::size_t CompleteRows(std::string_view text) noexcept {
  if (const std::size_t lf = text.rfind('\n'); lf != std::string_view::npos) return lf + 1;
  if (text.size() < 2) return 0;
  if (const std::size_t cr = text.rfind('\r', text.size() - 2); cr != std::string_view::npos) return cr + 1;
  return 0;
}

}  // namespace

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
