// Following the table file while another program writes it: rows appended
// to the file are read alone and added to the chart, any other change reads
// the file whole, as "load" does. Only complete rows are read; a row without
// its line end yet waits for it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/column_table.h"
#include "core/table_file.h"

class TChart;

// What one look at the file did to the chart.
struct TableFollowChange {
  enum Kind {
    kNone,      // the file is as it was read
    kAppended,  // new rows added to the series
    kReread,    // the chart was emptied and the file read whole
    kMissing,   // no file under the name: the chart is kept as it is
  } kind = kNone;
  // kAppended: of each series, the first point that is new or moved, its
  // point count where it got none.
  std::vector<std::size_t> firstChanged;
};

class TableFollower {
 public:
  // Follows file, opened with open.
  explicit TableFollower(std::string file = TableFileName, TableFileOpener open = OpenTableFile);

  // Forgets what was read, so that the next Update reads the file whole: for
  // a chart that was changed by other means (a "load").
  void Forget() noexcept { base_.reset(); }

  // Brings chart up to the file as it is now, numbers read with separator.
  // The file must keep its identity, not shrink, and hold the first row and
  // the last row read as they were, for the rows behind them to be read
  // alone; otherwise, and on the first call, chart is emptied and the file
  // read whole, as LoadTable reads it but up to its last line end. A table
  // with no complete row yet leaves chart empty. Throws EFOpenError for a
  // file that is there but cannot be opened, and the errors of ReadTable for
  // a field that is no number: the points read before it stay.
  TableFollowChange Update(TChart& chart, char separator);

  // What is known of the file as last read, for tests: the bytes of its
  // complete rows.
  std::uint64_t RowsEnd() const noexcept { return base_ ? base_->rowsEnd : 0; }

 private:
  // The file as last read.
  struct Base {
    TableFileState state;      // as opened
    std::uint64_t rowsEnd = 0; // after the line end of the last complete row
    std::string firstRow;      // the first bytes of row 0, with its line end
    std::uint64_t lastRowStart = 0;
    std::string lastRow;       // the last complete row, with its line end
    char separator = 0;
    int series = 0;            // the columns of row 0
    bool endsAtNul = false;    // the text ends at a NUL: what follows it counts for nothing
  };
  TableFollowChange ReadWhole(TChart& chart, char separator);
  bool SameEnds(TableFileReader& file) const;
  bool AppendRows(TableFileReader& file, const TableFileState& now, TChart& chart, TableFollowChange& change);

  std::string file_;
  TableFileOpener open_;
  std::optional<Base> base_;
};

// The parts of a table's end that the follower compares: where the complete
// rows end (after the last CR or LF byte), and the start of the last row.
// Reads backwards from size through file, as far as the last row reaches.
struct TableTail {
  std::uint64_t rowsEnd = 0, lastRowStart = 0;
  std::string lastRow;   // [lastRowStart, rowsEnd)
  std::string firstRow;  // from 0, up to and with its line end, at most kFirstRowCompared bytes
};
inline constexpr std::size_t kFirstRowCompared = std::size_t{1} << 16;
TableTail ReadTableTail(TableFileReader& file, std::uint64_t size);
