#include "core/table_follow.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string_view>
#include <system_error>
#include <utility>

#include "core/errors.h"
#include "core/number_text.h"
#include "core/series.h"
#include "core/table_rows.h"

namespace {

bool IsLineEnd(char c) noexcept { return c == '\r' || c == '\n'; }

// Reads [offset, offset + size) whole, fewer bytes only where the file ends.
std::string ReadRange(TableFileReader& file, std::uint64_t offset, std::size_t size) {
  std::string bytes(size, '\0');
  std::size_t held = 0;
  while (held < size) {
    const std::size_t got = file.Read(offset + held, bytes.data() + held, size - held);
    if (got == 0) break;
    held += got;
  }
  bytes.resize(held);
  return bytes;
}

// The reader a whole read goes through: the file seen only up to the end of
// its complete rows as they were when the load first asked its state, so a
// row without its line end is left for later; and whether the bytes the
// load read hold a NUL. A state other than the first is passed on as it is,
// so the load starts over as for any change.
struct WholeReadSnapshot {
  std::unique_ptr<TableFileReader> file;
  std::optional<TableFileState> first;
  TableTail tail;
  bool nul = false;
};

class CompleteRowsReader final : public TableFileReader {
 public:
  explicit CompleteRowsReader(std::shared_ptr<WholeReadSnapshot> snapshot) : snapshot_(std::move(snapshot)) {}

  std::optional<TableFileState> State() const noexcept override {
    WholeReadSnapshot& s = *snapshot_;
    std::optional<TableFileState> now = s.file->State();
    if (!now) return now;
    if (!s.first) {
      // The tail is read here, before any row, so that what a later look
      // compares is what this reading parsed: the load checks the state
      // again once it has read.
      try {
        s.tail = ReadTableTail(*s.file, now->size);
      } catch (...) {
        return std::nullopt;
      }
      s.first = now;
    }
    if (*now != *s.first) return now;
    TableFileState clipped = *now;
    clipped.size = s.tail.rowsEnd;
    return clipped;
  }

  std::size_t Read(std::uint64_t offset, char* into, std::size_t room) override {
    const std::size_t got = snapshot_->file->Read(offset, into, room);
    if (!snapshot_->nul && std::memchr(into, '\0', got) != nullptr) snapshot_->nul = true;
    return got;
  }

 private:
  std::shared_ptr<WholeReadSnapshot> snapshot_;
};

bool Missing(const std::string& file) {
  std::error_code error;
  return !std::filesystem::exists(file, error) && !error;
}

// Parses the complete rows of rows into the first series of chart, as the
// load reads a row: x, then one field per series, "#" for none. The points of
// a row before a field that is no number stay, as in a load.
void AddRows(std::string_view rows, char separator, TChart& chart, int series, std::vector<std::size_t>& firstChanged) {
  RowCursor cursor(rows);
  std::string_view row;
  while (cursor.Next(row)) {
    FieldCursor fields(row);
    const std::string_view xText = fields.Take();
    const ReadResult x = ReadNumber(xText, separator);
    if (x.status != ReadStatus::ok) (void)TextToNumber(xText, separator);  // raises the load's error
    for (int j = 0; j < series; ++j) {
      if (fields.AtHash()) {
        fields.Take();
        continue;
      }
      const std::string_view yText = fields.Take();
      const ReadResult y = ReadNumber(yText, separator);
      if (y.status != ReadStatus::ok) (void)TextToNumber(yText, separator);
      const auto at = static_cast<std::size_t>(chart.Series(j).AddXY(x.value, y.value));
      std::size_t& first = firstChanged[static_cast<std::size_t>(j)];
      first = std::min(first, at);
    }
  }
}

}  // namespace

// Backwards from size in blocks that double, until the last line end and the
// line end before its row are both held: a row is read once however long.
TableTail ReadTableTail(TableFileReader& file, std::uint64_t size) {
  TableTail tail;
  std::uint64_t from = size;
  std::string held;  // [from, size)
  std::size_t block = 4096;
  std::optional<std::uint64_t> lastEnd;  // the last line-end byte
  std::uint64_t contentEnd = 0;
  while (true) {
    const std::uint64_t start = from > block ? from - block : 0;
    held = ReadRange(file, start, static_cast<std::size_t>(from - start)) + held;
    from = start;
    const auto at = [&](std::uint64_t offset) { return held[static_cast<std::size_t>(offset - from)]; };
    if (!lastEnd) {
      for (std::uint64_t p = size; p > from; --p) {
        if (IsLineEnd(at(p - 1))) {
          lastEnd = p - 1;
          break;
        }
      }
      if (lastEnd) {
        // CR LF is one line end; LF CR and CR CR end an empty row.
        contentEnd = *lastEnd;
        if (at(*lastEnd) == '\n' && *lastEnd > from && at(*lastEnd - 1) == '\r') --contentEnd;
        else if (at(*lastEnd) == '\n' && *lastEnd == from && from != 0) {
          block *= 2;  // the byte before decides: read further back
          lastEnd.reset();
          continue;
        }
      }
    }
    if (lastEnd) {
      std::uint64_t p = contentEnd;
      while (p > from && !IsLineEnd(at(p - 1))) --p;
      if (p > from || from == 0) {
        tail.rowsEnd = *lastEnd + 1;
        tail.lastRowStart = p;
        tail.lastRow = held.substr(static_cast<std::size_t>(p - from), static_cast<std::size_t>(tail.rowsEnd - p));
        break;
      }
    } else if (from == 0) {
      break;  // no line end at all: no complete row
    }
    block = std::min<std::size_t>(block * 2, std::size_t{1} << 26);
  }
  if (tail.rowsEnd != 0) {
    const std::string head = ReadRange(file, 0, static_cast<std::size_t>(std::min<std::uint64_t>(tail.rowsEnd, kFirstRowCompared)));
    std::size_t end = head.find_first_of("\r\n");
    if (end != std::string::npos) {
      ++end;
      if (head[end - 1] == '\r' && end < head.size() && head[end] == '\n') ++end;
    }
    tail.firstRow = head.substr(0, end);
  }
  return tail;
}

TableFollower::TableFollower(std::string file, TableFileOpener open) : file_(std::move(file)), open_(std::move(open)) {}

TableFollowChange TableFollower::ReadWhole(TChart& chart, char separator) {
  base_.reset();
  // A file that is gone leaves the chart as it is, not emptied as a load would.
  if (Missing(file_)) return TableFollowChange{.kind = TableFollowChange::kMissing, .firstChanged = {}};
  std::shared_ptr<WholeReadSnapshot> last;
  const TableFileOpener open = [&](const std::string& name) -> std::unique_ptr<TableFileReader> {
    last = std::make_shared<WholeReadSnapshot>();
    last->file = open_(name);
    return std::make_unique<CompleteRowsReader>(last);
  };
  TableFollowChange change{.kind = TableFollowChange::kReread, .firstChanged = {}};
  try {
    LoadTable(chart, file_, separator, open);
  } catch (const EStringListError&) {
    // No complete row yet: the chart waits, empty, for the first.
    if (!last || !last->first || last->tail.rowsEnd != 0) throw;
  } catch (const EFOpenError&) {
    if (!Missing(file_)) throw;
    change.kind = TableFollowChange::kMissing;
    return change;
  }
  Base base;
  base.state = *last->first;
  base.rowsEnd = last->tail.rowsEnd;
  base.firstRow = std::move(last->tail.firstRow);
  base.lastRowStart = last->tail.lastRowStart;
  base.lastRow = std::move(last->tail.lastRow);
  base.separator = separator;
  base.series = chart.SeriesCount();
  base.endsAtNul = last->nul;
  base_ = std::move(base);
  return change;
}

bool TableFollower::SameEnds(TableFileReader& file) const {
  const Base& base = *base_;
  return ReadRange(file, base.lastRowStart, base.lastRow.size()) == base.lastRow &&
         ReadRange(file, 0, base.firstRow.size()) == base.firstRow;
}

// The rows behind the last one read, when the file is the one read, grown,
// with its first and last rows as they were; false where it must be read
// whole.
bool TableFollower::AppendRows(TableFileReader& file, const TableFileState& now, TChart& chart,
                               TableFollowChange& change) {
  Base& base = *base_;
  if (now.volume != base.state.volume || now.file != base.state.file || now.size <= base.state.size) return false;
  if (base.rowsEnd == 0 || base.endsAtNul || !SameEnds(file)) return false;
  std::string added = ReadRange(file, base.rowsEnd, static_cast<std::size_t>(now.size - base.rowsEnd));
  if (added.find('\0') != std::string::npos) return false;
  // An LF right behind a last row that ended in CR belongs to that row.
  std::size_t skip = 0;
  if (base.lastRow.back() == '\r' && !added.empty() && added.front() == '\n') skip = 1;
  std::size_t complete = added.find_last_of("\r\n");
  complete = complete == std::string::npos ? skip : std::max(complete + 1, skip);
  const std::string_view rows = std::string_view(added).substr(skip, complete - skip);

  change.kind = TableFollowChange::kAppended;
  change.firstChanged.clear();
  for (int j = 0; j < chart.SeriesCount(); ++j) change.firstChanged.push_back(static_cast<std::size_t>(chart.Series(j).Count()));
  // What is known moves on before the rows are parsed: a failing field
  // stops the following anyway, and the rows before it stay added.
  base.state = now;
  if (skip != 0) {
    base.lastRow += '\n';
  }
  if (!rows.empty()) {
    // The last complete row of rows, with its line end.
    std::size_t start = rows.size() - 1;
    if (rows[start] == '\n' && start > 0 && rows[start - 1] == '\r') --start;
    while (start > 0 && !IsLineEnd(rows[start - 1])) --start;
    base.lastRowStart = base.rowsEnd + skip + start;
    base.lastRow = std::string(rows.substr(start));
  }
  base.rowsEnd += complete;
  AddRows(rows, base.separator, chart, base.series, change.firstChanged);
  return true;
}

TableFollowChange TableFollower::Update(TChart& chart, char separator) {
  if (!base_ || base_->separator != separator || base_->series != chart.SeriesCount()) return ReadWhole(chart, separator);
  std::unique_ptr<TableFileReader> file;
  try {
    file = open_(file_);
  } catch (const EFOpenError&) {
    if (!Missing(file_)) throw;
    // Read whole once it is back, whatever it then holds.
    base_.reset();
    return TableFollowChange{.kind = TableFollowChange::kMissing, .firstChanged = {}};
  }
  const std::optional<TableFileState> now = file->State();
  if (!now) return ReadWhole(chart, separator);
  if (*now == base_->state) {
    // A write within the clock's tick may leave the state as it was: the
    // rows compared still tell a rewrite of theirs.
    if (SameEnds(*file)) return {};
    file.reset();
    return ReadWhole(chart, separator);
  }
  TableFollowChange change;
  if (AppendRows(*file, *now, chart, change)) return change;
  file.reset();
  return ReadWhole(chart, separator);
}
