// The parsing of a table's text: cut at row ends into pieces, the pieces
// parsed on a pool of threads and joined in file order, and the columns then
// committed to a chart. Internal to the core.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/column_table.h"
#include "core/number_text.h"
#include "core/row_values.h"
#include "core/worker_pool.h"

class TChart;

// The field where a reading stopped.
struct FieldFailure {
  std::size_t row = 0;  // in the table
  bool atX = false;     // the row then gives no point at all
  ReadStatus status = ReadStatus::ok;
  std::string text;
};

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
  // Of each dense column, from rows without a point for every dense column;
  // empty while there is none.
  std::vector<std::size_t> points;
  std::size_t wholeRows = 0;        // rows with a point for every dense column
  // The points of the sparse columns, in row order: column, x and y.
  std::vector<std::uint32_t> sparseColumns;
  std::vector<double> sparseXs, sparseYs;
  // Where a piece parsed alone stopped so that its dense columns could turn
  // sparse: the rows from there on; empty where it did not.
  std::string_view rest;
};

// The points of a column read as a sparse one, in row order: what a row
// without a point gives it costs nothing.
struct SparseColumn {
  std::size_t column = 0;
  std::vector<double> xs, ys;
};

// The table's rows parsed in pieces on every thread, then handed to the
// series in one piece per column. The rows come in parts, each a run of
// whole rows following the last; the text ends at its first NUL. A column
// with a point in every row so far is dense: the x of each row and its
// value there, in lists the pieces fill at once in their rows' places. The
// others are sparse: each piece keeps their points, joined in file order,
// so that a row without a point costs such a column nothing. A dense
// column turns sparse once a row gives it no point, and all of them where
// the rows of a part could not give every dense column its point.
class TableParser {
 public:
  // Numbers read with separator, the work shared as reading says.
  TableParser(char separator, const TableReading& reading);

  // The threads the rows are parsed on.
  std::size_t Threads() const noexcept { return threads_; }
  // The bytes of a piece, at least 1.
  std::size_t PieceBytes() const noexcept { return pieceBytes_; }

  // Parses the next rows; false once the reading has stopped, at an error or
  // the end of the text. part ends at a row start or where the text ends,
  // and last says it ends the text. alongside, when given and the reading
  // goes on, runs on a thread of the pool while the rows are parsed (the
  // next rows are read meanwhile); it must not throw. Throws EOutOfMemory
  // beyond kMaxColumns.
  bool Parse(std::string_view part, bool last, const std::function<void()>& alongside = {});

  // Makes one series in chart for each column and gives it its points, in
  // ascending x and equal x in row order; then raises what stopped the
  // reading. A column that finds no memory for its points stays empty and
  // the others still get theirs; then std::bad_alloc is raised, unless a
  // field stopped the reading.
  void Commit(TChart& chart);

 private:
  bool Start(std::string_view part);
  std::vector<Piece> CutIntoPieces(std::string_view part) const;
  bool ParseInTurn(std::vector<Piece>& pieces, const std::function<void()>& alongside);
  bool ParseAtOnce(std::vector<Piece>& pieces, bool last, const std::function<void()>& alongside);
  std::size_t PlacePieces(std::vector<Piece>& pieces) const;
  void Grow(std::size_t rows, std::size_t bytes, bool ahead);
  bool DenseRoomFits(std::size_t rows, std::size_t bytes) const noexcept;
  void TurnSparse(bool every);
  bool Keep(const Piece& piece);
  bool KeepSparse(const Piece& piece);
  void ParsePiece(Piece& piece, bool grow) noexcept;
  const char* ReadPlainRow(const char* p, const char* end, std::size_t r, Piece& piece) noexcept;
  template <bool kAllDense>
  bool ParseRow(std::string_view row, std::size_t r, Piece& piece);

  char separator_;
  std::size_t threads_, pieceBytes_;
  WorkerPool* pool_;                  // the reading's own or one it was given
  std::optional<WorkerPool> ownPool_;
  bool started_ = false, anyRow_ = false, stopped_ = false, outOfMemory_ = false;
  // Of each column: its dense list, below kSparse; or kSparse and, above
  // it, one more than the list of its sparse points, while it has some;
  // kLost for one that found no memory for them when it turned sparse.
  static constexpr std::uint32_t kSparse = 0x80000000, kLost = UINT32_MAX;
  std::vector<std::uint32_t> slot_;
  bool allDense_ = true;
  SparseColumn& SparseListOf(std::size_t column);
  std::vector<std::size_t> denseColumns_;   // the column of each dense list
  RowValues x_;                              // of every row, while a column is dense
  std::vector<RowValues> ys_;                // of each dense column
  std::vector<std::size_t> points_;          // of each dense column
  std::vector<SparseColumn> sparse_;         // of the sparse columns with points
  std::size_t partFirstRow_ = 0;             // the first row of the current part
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
