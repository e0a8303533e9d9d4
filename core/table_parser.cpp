#include "core/table_parser.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <utility>

#include "core/column_hand_over.h"
#include "core/errors.h"
#include "core/row_order.h"
#include "core/series.h"
#include "core/table_rows.h"

namespace {

[[noreturn]] void ThrowNoNumber(const FieldFailure& failure) {
  if (failure.status == ReadStatus::overflow) throw EOverflow("Floating point overflow");
  throw EConvertError("'" + failure.text + "' is not a valid floating point value");
}

// Ends the piece at the NUL that may end the text in it.
void EndAtNul(Piece& piece) noexcept {
  if (const void* nul = std::memchr(piece.text.data(), '\0', piece.text.size()); nul != nullptr) {
    piece.text = piece.text.substr(0, static_cast<std::size_t>(static_cast<const char*>(nul) - piece.text.data()));
    piece.endsText = true;
  }
}

// How many rows the piece holds, up to the NUL that may end the text: one
// for every LF and every CR without an LF behind it, and the last row of
// the text when no line end follows it. Eight bytes at a time.
void CountRows(Piece& piece) noexcept {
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

}  // namespace

TableParser::TableParser(char separator, const TableReading& reading)
    : separator_(separator),
      threads_(reading.pool != nullptr ? reading.pool->Threads()
               : reading.threads == 0  ? ProcessorCount()
                                       : reading.threads),
      pieceBytes_(std::max<std::size_t>(reading.pieceBytes, 1)),
      pool_(reading.pool),
      textBytes_(static_cast<std::size_t>(std::min<std::uint64_t>(reading.textBytes, SIZE_MAX))) {}

// The part cut into pieces, then parsed on one thread or on all.
bool TableParser::Parse(std::string_view part, bool last, const std::function<void()>& alongside) {
  if (stopped_) return false;
  if (!started_ && !Start(part)) return false;
  before_ = seen_;
  part_ = part.data();
  seen_ += part.size();
  partFirstRow_ = rows_;
  std::vector<Piece> pieces = CutIntoPieces(part);
  if (pool_ == nullptr) {
    pool_ = &ownPool_.emplace(static_cast<unsigned>(std::min<std::size_t>(threads_, pieces.size())));
  }
  const bool goesOn = pool_->Threads() == 1 ? ParseInTurn(pieces, alongside) : ParseAtOnce(pieces, last, alongside);
  // The dense columns that a row of the part gave no point turn sparse.
  for (const std::size_t points : points_) {
    if (points != rows_) {
      TurnSparse(false);
      break;
    }
  }
  return goesOn && !stopped_;
}

// The dense columns through the rows' order, every one of them with a point
// in every row by now; each sparse column's points sorted by its series.
void TableParser::Commit(TChart& chart) {
  if (!anyRow_) throw EStringListError(ListIndexMessage(0));
  std::vector<TLineSeries*> series;
  series.reserve(slot_.size());
  for (std::size_t j = 0; j < slot_.size(); ++j) {
    TLineSeries& made = chart.AddSeries(std::make_unique<TLineSeries>());
    made.Clear();
    series.push_back(&made);
  }
  bool outOfMemory = outOfMemory_;
  if (!ys_.empty() && rows_ != 0) {
    RowOrdering ordering;
    try {
      ordering = OrderRowsTogether(ascending_, falling_, x_, ys_, points_, rows_, *pool_);
    } catch (const std::bad_alloc&) {
      ordering = RowOrdering::Of(RowOrdering::kArrival);  // the series sort them, in less room
    }
    std::vector<TLineSeries*> dense(ys_.size());
    for (std::size_t slot = 0; slot < ys_.size(); ++slot) dense[slot] = series[denseColumns_[slot]];
    outOfMemory = !HandOverColumns(ordering, x_, ys_, points_, rows_, *pool_, dense) || outOfMemory;
  }
  x_.Release();
  for (SparseColumn& column : sparse_) {
    if (column.xs.empty()) continue;
    try {
      series[column.column]->AddXYs(std::move(column.xs), std::move(column.ys));
    } catch (const std::bad_alloc&) {
      outOfMemory = true;
    }
    column = SparseColumn();
  }
  sparse_.clear();
  if (std::find(slot_.begin(), slot_.end(), kLost) != slot_.end()) outOfMemory = true;
  if (failure_) ThrowNoNumber(*failure_);
  if (outOfMemory) throw std::bad_alloc();
}

// Row 0 gives the columns: one for every space behind its first.
bool TableParser::Start(std::string_view part) {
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
  // A column starts dense where row 0 gives it a point (or fails there).
  slot_.assign(columns, kSparse);
  denseColumns_.clear();
  FieldCursor fields(first);
  fields.Take();
  for (std::size_t j = 0; j < columns; ++j) {
    if (fields.AtHash() && fields.Stuck()) break;
    if (!fields.AtHash()) {
      slot_[j] = static_cast<std::uint32_t>(denseColumns_.size());
      denseColumns_.push_back(j);
    }
    fields.Take();
  }
  x_ = RowValues();
  ys_.clear();
  ys_.resize(denseColumns_.size());
  points_.assign(denseColumns_.size(), 0);
  sparse_.clear();
  allDense_ = ys_.size() == columns;
  return true;
}

// Pieces of about pieceBytes_, each ending at a row start or at the part's
// end.
std::vector<Piece> TableParser::CutIntoPieces(std::string_view part) const {
  std::vector<Piece> pieces;
  for (std::size_t begin = 0; begin < part.size();) {
    const std::size_t end =
        part.size() - begin <= pieceBytes_ ? part.size() : RowStartFrom(part, begin + pieceBytes_);
    pieces.emplace_back().text = part.substr(begin, end - begin);
    begin = end;
  }
  return pieces;
}

// One after the other, the rows' room grown as they come: no piece needs
// its rows counted first. A piece that stops so that its dense columns turn
// sparse goes on from there as a piece of its own.
bool TableParser::ParseInTurn(std::vector<Piece>& pieces, const std::function<void()>& alongside) {
  for (std::size_t i = 0; i < pieces.size() && !stopped_; ++i) {
    Piece piece = std::move(pieces[i]);
    EndAtNul(piece);
    for (bool more = true; more;) {
      piece.firstRow = rows_;
      ParsePiece(piece, true);
      const std::string_view rest = piece.rest;
      const bool endsText = piece.endsText;
      if (!rest.empty()) piece.endsText = false;
      if (!Keep(piece)) break;
      more = !rest.empty();
      if (more) {
        TurnSparse(true);
        if (stopped_) break;
        piece = Piece();
        piece.text = rest;
        piece.endsText = endsText;
      }
    }
  }
  if (!stopped_ && alongside) alongside();
  return !stopped_;
}

// The pieces placed and their room made, then the task alongside first, so
// that it is under way from the start; then, a task a list, room for as
// many rows again within the lists' capacity, made while these rows are
// parsed; then the pieces, all at once; then joined in file order.
bool TableParser::ParseAtOnce(std::vector<Piece>& pieces, bool last, const std::function<void()>& alongside) {
  const std::size_t rows = PlacePieces(pieces);
  std::size_t bytes = 0;
  for (const Piece& piece : pieces) bytes += piece.text.size();
  if (!DenseRoomFits(rows, bytes)) {
    TurnSparse(true);
    if (stopped_) return false;
  }
  try {
    Grow(rows, seen_, false);
  } catch (const std::bad_alloc&) {
    outOfMemory_ = stopped_ = true;
    return false;
  }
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

// Counts the rows of every piece at once and gives each its first row; the
// pieces behind the one that ends the text go. Returns the rows kept and
// placed.
std::size_t TableParser::PlacePieces(std::vector<Piece>& pieces) const {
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
  return rows;
}

// Room for rows rows in every dense column, which the text's first bytes
// hold; ahead, somewhat more. When a list must grow, its capacity goes to
// the rows the whole text is likely to hold, as those rows spread over
// those bytes tell, a little above, once they are a fair sample (a
// megabyte, or the text); before, and where the text's size is not
// known, half again the rows.
// The rows of room made ahead, and the margin above the likely rows, are
// fewer where there are very many dense columns, so that the room beside
// the rows stays within a megabyte.
void TableParser::Grow(std::size_t rows, std::size_t bytes, bool ahead) {
  if (rows <= grown_) return;
  const std::size_t slack =
      std::clamp<std::size_t>((std::size_t{1} << 17) / std::max<std::size_t>(ys_.size(), 1), 1, 1024);
  std::size_t capacity = rows + rows / 2 + slack;
  if (textBytes_ != 0 && bytes != 0 && bytes >= std::min<std::size_t>(textBytes_, std::size_t{1} << 20)) {
    const double likely = static_cast<double>(rows) * (static_cast<double>(textBytes_) / static_cast<double>(bytes));
    const auto margin = static_cast<double>(std::min<std::size_t>(slack, 64));
    capacity = static_cast<std::size_t>(std::min(likely * 1.02 + margin, static_cast<double>(textBytes_) + 1));
    capacity = std::max(capacity, rows);
  }
  const std::size_t room = ahead ? std::min(std::max(rows, grown_ + grown_ / 2 + slack), capacity) : rows;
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

// Whether the rows of the current part up to rows, over its first bytes
// bytes, could give every dense column its point: each point takes two
// bytes at least. Where they could not, lists of every row for them would
// hold more than four times those bytes, in rows without their points.
bool TableParser::DenseRoomFits(std::size_t rows, std::size_t bytes) const noexcept {
  return ys_.empty() || (rows - partFirstRow_) <= bytes / 2 / ys_.size();
}

// Turns the dense columns without a point in every row kept, or every one,
// sparse: their points in row order into lists of their own. The others
// keep their lists, numbered anew in column order. A column that finds no
// memory for its points stays empty, and the reading stops.
void TableParser::TurnSparse(bool every) {
  std::size_t kept = 0;
  for (std::size_t slot = 0; slot < ys_.size(); ++slot) {
    const std::size_t j = denseColumns_[slot];
    if (!every && points_[slot] == rows_) {
      if (kept != slot) {
        ys_[kept] = std::move(ys_[slot]);
        denseColumns_[kept] = j;
        points_[kept] = points_[slot];
      }
      slot_[j] = static_cast<std::uint32_t>(kept++);
      continue;
    }
    slot_[j] = kSparse;
    try {
      SparseColumn& column = SparseListOf(j);
      column.xs.reserve(points_[slot]);
      column.ys.reserve(points_[slot]);
      for (std::size_t r = 0; r < rows_; ++r) {
        if (const double y = ys_[slot][r]; !std::isnan(y)) {
          column.xs.push_back(x_[r]);
          column.ys.push_back(y);
        }
      }
    } catch (const std::bad_alloc&) {
      if (slot_[j] != kSparse) sparse_[slot_[j] - kSparse - 1] = SparseColumn();
      slot_[j] = kLost;
      outOfMemory_ = stopped_ = true;
    }
    ys_[slot].Release();
  }
  ys_.resize(kept);
  denseColumns_.resize(kept);
  points_.resize(kept);
  allDense_ = ys_.size() == slot_.size();
  if (ys_.empty()) x_.Release();
}

// The list of the sparse points of column, made when it gets its first
// one. Or std::bad_alloc.
SparseColumn& TableParser::SparseListOf(std::size_t column) {
  std::uint32_t& slot = slot_[column];
  if (slot == kSparse) {
    sparse_.emplace_back().column = column;
    slot = kSparse + static_cast<std::uint32_t>(sparse_.size());
  }
  return sparse_[slot - kSparse - 1];
}

// Adds the sparse points of piece to their columns, the room of each grown
// to what the whole text is likely to give it, as for the dense lists; all
// or none of them: false when memory runs out.
bool TableParser::KeepSparse(const Piece& piece) {
  const std::size_t through = before_ + static_cast<std::size_t>(piece.text.data() + piece.text.size() - part_);
  const bool fair = textBytes_ != 0 && through >= std::min<std::size_t>(textBytes_, std::size_t{1} << 20);
  const double scale =
      fair ? static_cast<double>(textBytes_) / static_cast<double>(std::max<std::size_t>(through, 1)) : 1.5;
  std::size_t added = 0;
  try {
    for (; added < piece.sparseColumns.size(); ++added) {
      if (slot_[piece.sparseColumns[added]] == kLost) continue;
      SparseColumn& column = SparseListOf(piece.sparseColumns[added]);
      if (const std::size_t size = column.xs.size(); size == column.xs.capacity()) {
        const auto likely = static_cast<std::size_t>(static_cast<double>(size) * scale * 1.02);
        const std::size_t capacity = std::max(likely, size + size / 8 + 4);
        column.xs.reserve(capacity);
        column.ys.reserve(capacity);
      }
      column.xs.push_back(piece.sparseXs[added]);
      column.ys.push_back(piece.sparseYs[added]);
    }
    return true;
  } catch (const std::bad_alloc&) {
    while (added-- > 0) {
      if (slot_[piece.sparseColumns[added]] == kLost) continue;
      SparseColumn& column = SparseListOf(piece.sparseColumns[added]);
      column.xs.pop_back();
      column.ys.pop_back();
    }
    return false;
  }
}

// Adds what piece read to what is kept; false when the reading stops there.
bool TableParser::Keep(const Piece& piece) {
  if (piece.outOfMemory || !KeepSparse(piece)) {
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

// Parses the rows of piece into their places; with grow, alone, making
// room for them as they come and counting them. Rows in the shape a save
// writes go through ReadPlainRow, in one scan; any other row, and one that
// needs room first, is cut out and parsed field by field.
void TableParser::ParsePiece(Piece& piece, bool grow) noexcept {
  try {
    const char* p = piece.text.data();
    const char* const end = p + piece.text.size();
    // A separator that could be taken for a field's or a row's end would
    // make the one scan read past it, and a "#" one would read a field
    // that gives no point as a number.
    const bool plain =
        allDense_ && separator_ != ' ' && separator_ != '\r' && separator_ != '\n' && separator_ != '#';
    std::size_t r = piece.firstRow;
    for (; p != end; ++r) {
      if (plain && !(grow && r >= grown_)) {
        if (const char* const next = ReadPlainRow(p, end, r, piece)) {
          p = next;
          continue;
        }
      }
      const char* const rowEnd = FindLineEnd(p, end);
      const std::string_view row(p, static_cast<std::size_t>(rowEnd - p));
      p = rowEnd;
      if (p != end && *p == '\r') ++p;
      if (p != end && *p == '\n') ++p;
      if (grow && r >= grown_) {
        const auto inPart = static_cast<std::size_t>(row.data() + row.size() - part_);
        if (!DenseRoomFits(r + 1, inPart)) {
          piece.rest = piece.text.substr(static_cast<std::size_t>(row.data() - piece.text.data()));
          break;
        }
        Grow(r + 1, before_ + inPart, true);
      }
      // A table without sparse columns has its own loop, as lean as if
      // there were none.
      if (!(allDense_ ? ParseRow<true>(row, r, piece) : ParseRow<false>(row, r, piece))) {
        ++r;
        break;
      }
    }
    if (grow) piece.rows = r - piece.firstRow;
  } catch (const std::bad_alloc&) {
    piece.outOfMemory = true;
  }
}

// Row r from p on where every column is dense and it has the shape a save
// writes: an x and a number for each column, each of the common shapes
// followed by its space, then a line end or the piece's end. Returns where
// the next row starts; nullptr for any other row, which ParseRow then reads
// again from its start: of the row only its values may have been put in
// their places, which ParseRow puts again.
const char* TableParser::ReadPlainRow(const char* p, const char* const end, std::size_t r, Piece& piece) noexcept {
  double x;
  p = ReadCommonField(p, end, separator_, x);
  if (p == nullptr) return nullptr;
  ++p;
  const std::size_t columns = ys_.size();
  for (std::size_t slot = 0; slot < columns; ++slot) {
    double y;
    p = ReadCommonField(p, end, separator_, y);  // a "#" is no number of the common shapes
    if (p == nullptr) return nullptr;
    ys_[slot][r] = y;
    ++p;
  }
  if (p != end) {
    if (*p == '\r') {
      ++p;
      if (p != end && *p == '\n') ++p;
    } else if (*p == '\n') {
      ++p;
    } else {
      return nullptr;  // fields beyond the columns, for ParseRow to pass over
    }
  }
  if (columns == 0) return p;  // the x is read for its errors alone
  x_[r] = x;
  if (r == piece.firstRow) {
    piece.firstX = x;
  } else {
    piece.ascending = piece.ascending && piece.lastX <= x;
    piece.falling = piece.falling && piece.lastX > x;
  }
  piece.lastX = x;
  ++piece.wholeRows;
  return p;
}

// The fields of row r: an x, then for each column a number or a "#". A
// failing field ends the piece; the columns from it on get no point. A
// dense column's value goes into its list in the row's place, NaN where it
// gets no point; a sparse column's point into the piece's own points.
// Whole, past a screen: the loop every field of the table runs through,
// kept in one piece for the compiler to keep its cursors in registers.
template <bool kAllDense>
bool TableParser::ParseRow(std::string_view row, std::size_t r, Piece& piece) {
  FieldCursor fields(row);
  const std::string_view xText = fields.Take();
  const ReadResult x = ReadNumber(xText, separator_);
  if (x.status != ReadStatus::ok) {
    piece.failure = FieldFailure{.row = r, .atX = true, .status = x.status, .text = std::string(xText)};
    return false;
  }
  if (slot_.empty()) return true;  // the x is read for its errors alone
  const std::size_t denseCount = ys_.size();
  if (kAllDense || denseCount != 0) x_[r] = x.value;
  if (r == piece.firstRow) {
    piece.firstX = x.value;
  } else {
    piece.ascending = piece.ascending && piece.lastX <= x.value;
    piece.falling = piece.falling && piece.lastX > x.value;
  }
  piece.lastX = x.value;
  // A row that gives every dense column its point is counted once, as
  // such; from its first dense column without one on, their points column
  // by column.
  bool everyColumn = true;
  const auto countBefore = [&](std::size_t slot) {
    if (!std::exchange(everyColumn, false)) return;
    if (piece.points.empty()) piece.points.assign(denseCount, 0);
    for (std::size_t k = 0; k < slot; ++k) ++piece.points[k];
  };
  // The dense columns from slot on get no point from this row.
  const auto noPointsFrom = [&](std::size_t slot) {
    countBefore(slot);
    for (; slot < denseCount; ++slot) ys_[slot][r] = kNoPoint;
  };
  std::size_t nextSlot = 0;  // the dense columns before it are done
  for (std::size_t j = 0; j < slot_.size(); ++j) {
    const std::uint32_t slot = kAllDense ? static_cast<std::uint32_t>(j) : slot_[j];
    if (fields.AtHash()) {
      if (kAllDense || slot < kSparse) {
        countBefore(slot);
        ys_[slot][r] = kNoPoint;
        nextSlot = slot + 1;
      }
      if (fields.Stuck()) {
        noPointsFrom(nextSlot);
        break;
      }
      fields.Take();
      continue;
    }
    const std::string_view yText = fields.Take();
    const ReadResult y = ReadNumber(yText, separator_);
    if (y.status != ReadStatus::ok) {
      noPointsFrom(nextSlot);
      piece.failure = FieldFailure{.row = r, .atX = false, .status = y.status, .text = std::string(yText)};
      return false;
    }
    if (kAllDense || slot < kSparse) {
      ys_[slot][r] = y.value;
      if (!everyColumn) ++piece.points[slot];
      nextSlot = slot + 1;
    } else {
      piece.sparseColumns.push_back(static_cast<std::uint32_t>(j));
      piece.sparseXs.push_back(x.value);
      piece.sparseYs.push_back(y.value);
    }
  }
  if (everyColumn) ++piece.wholeRows;
  return true;
}
