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
#include "core/worker_pool.h"

// ---------------------------------------------------------------------------
// Writing

void AppendTableRow(std::string& table, double x, std::span<const double* const> ys, char separator) {
  const std::size_t begin = table.size();
  table.resize(begin + (ys.size() + 1) * (kMaxNumberText + 1) + 2);
  char* const start = table.data() + begin;
  char* p = start;
  p += FormatNumber(x, separator, p);
  *p++ = ' ';
  for (const double* y : ys) {
    if (y != nullptr) {
      p += FormatNumber(*y, separator, p);
    } else {
      *p++ = '#';
    }
    *p++ = ' ';
  }
  *p++ = '\r';
  *p++ = '\n';
  table.resize(begin + static_cast<std::size_t>(p - start));
}

std::string WriteTable(const TChart& chart) { return WriteTable(chart, DecimalSeparator()); }

namespace {

// The rows a task of a save writes: about a megabyte of text, so that a
// million rows keep every processor busy, and a thread is started only for
// tables long enough to repay it.
constexpr std::size_t kBlockRows = std::size_t{1} << 14;

}  // namespace

// The rows in blocks, each written on a thread of its own into a text of its
// own, then joined in order: the bytes are the same for any number of
// threads. Each block's text is let go as soon as it is joined, so the
// texts together stay near the one table's size.
std::string WriteTable(const TChart& chart, char separator, unsigned threads) {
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
  const auto writeRows = [&](std::string& text, std::size_t first, std::size_t last) {
    text.reserve((last - first) * std::min<std::size_t>(rowMax, 64));
    std::vector<const double*> row(columns.size());
    for (std::size_t r = first; r < last; ++r) {
      for (std::size_t j = 0; j < columns.size(); ++j) row[j] = r < columns[j].size() ? &columns[j][r] : nullptr;
      AppendTableRow(text, xs[r], row, separator);
    }
  };
  const std::size_t blocks = (xs.size() + kBlockRows - 1) / kBlockRows;
  std::string table;
  if (threads == 0) threads = ProcessorCount();
  if (blocks < 2 || threads == 1) {
    writeRows(table, 0, xs.size());
    return table;
  }
  WorkerPool pool(static_cast<unsigned>(std::min<std::size_t>(threads, blocks)));
  std::vector<std::string> texts(blocks);
  pool.Run(blocks, [&](std::size_t b) {
    writeRows(texts[b], b * kBlockRows, std::min(xs.size(), (b + 1) * kBlockRows));
  });
  std::size_t bytes = 0;
  for (const std::string& text : texts) bytes += text.size();
  table.reserve(bytes);
  for (std::string& text : texts) {
    table += text;
    std::string().swap(text);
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

namespace {

// Fills into from filled on, up to its size or the end of the text.
void Fill(const TableChunkReader& read, std::vector<char>& into, std::size_t& filled, std::uint64_t& at, bool& ended) {
  while (!ended && filled < into.size()) {
    const std::size_t got = read(at, into.data() + filled, into.size() - filled);
    at += got;
    filled += got;
    ended = got == 0;
  }
}

// The bytes a window holds: as asked, or four pieces for each thread; 64 MB
// at most.
std::size_t WindowBytes(const TableParser& parser, const TableReading& reading) noexcept {
  constexpr std::size_t kMostWindow = std::size_t{1} << 26;
  return reading.windowBytes != 0
             ? std::min(reading.windowBytes, kMostWindow)
             : std::min(parser.PieceBytes(), kMostWindow / 4 / parser.Threads()) * parser.Threads() * 4;
}

// The text as it is read: the window held, and the next one read ahead.
struct TextWindows {
  TextWindows(const TableChunkReader& reader, std::size_t bytes) : read(reader), buffer(bytes) {}

  const TableChunkReader& read;
  std::vector<char> buffer, next;
  std::uint64_t offset = 0;  // of the text read so far
  std::size_t held = 0;      // bytes of buffer that hold text
  bool end = false;          // the text is read to its end
};

// The rows left uncut start the next window, read on behind them while this
// one is parsed. A failing read is raised only when its rows are wanted:
// rows before it that stop the reading come first. False once the reading
// has stopped.
bool ParseReadingAhead(TableParser& parser, TextWindows& text, std::size_t cut) {
  text.next.resize(text.buffer.size());
  std::size_t nextHeld = text.held - cut;
  std::memcpy(text.next.data(), text.buffer.data() + cut, nextHeld);
  std::exception_ptr failed;
  const std::function<void()> readAhead = [&] {
    try {
      Fill(text.read, text.next, nextHeld, text.offset, text.end);
    } catch (...) {
      failed = std::current_exception();
    }
  };
  if (!parser.Parse(std::string_view(text.buffer.data(), cut), false, readAhead)) return false;
  if (failed) std::rethrow_exception(failed);
  text.buffer.swap(text.next);
  text.held = nextHeld;
  return true;
}

// Reads the next window, cuts it after its last whole row and parses that;
// a row longer than the window makes it grow. False once the reading has
// stopped.
bool ParseNextWindow(TableParser& parser, TextWindows& text, bool ahead) {
  Fill(text.read, text.buffer, text.held, text.offset, text.end);
  const std::string_view held(text.buffer.data(), text.held);
  std::size_t cut = text.end ? text.held : CompleteRows(held);
  if (cut == 0 && !text.end) {
    if (held.find('\0') == std::string_view::npos) {
      text.buffer.resize(text.buffer.size() * 2);
      return true;
    }
    cut = text.held;  // the text ends at its NUL, inside this row
    text.end = true;
  }
  if (ahead && !text.end) return ParseReadingAhead(parser, text, cut);
  if (!parser.Parse(held.substr(0, cut), text.end) || text.end) return false;
  std::memmove(text.buffer.data(), text.buffer.data() + cut, text.held - cut);
  text.held -= cut;
  return true;
}

}  // namespace

// The text is read once, a window at a time, each window parsed while
// nothing else is held of the text. On more than one thread the next window
// is read while one is parsed, into a second buffer that starts with the
// rows the first left uncut; each then holds half the room.
void ReadTable(const TableChunkReader& read, char separator, TChart& chart, const TableReading& reading) {
  TableParser parser(separator, reading);
  const std::size_t window = WindowBytes(parser, reading);
  const bool ahead = parser.Threads() > 1;
  TextWindows text(read, std::max<std::size_t>(ahead ? window / 2 : window, 16));
  while (ParseNextWindow(parser, text, ahead)) {
  }
  std::vector<char>().swap(text.buffer);
  std::vector<char>().swap(text.next);
  parser.Commit(chart);
}

void ReadTable(const TableChunkReader& read, TChart& chart) { ReadTable(read, DecimalSeparator(), chart); }
