// The column table: one row per point position, "x y0 y1 ... " with "#" for a
// series without a point in that row, every field followed by a space and
// every row by CR LF. The "save" and "load" commands.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>

class TChart;
class WorkerPool;

// The table's file, relative to the working directory.
inline const std::string TableFileName = "z.txt";

// The bytes of the table of chart, numbers written with separator: rows
// follow the series with the most points. A long table is written on
// threads threads at once (0: one per processor of the machine); the bytes
// are the same for every choice. Throws EListError when chart has no
// series.
std::string WriteTable(const TChart& chart, char separator, unsigned threads = 0);
std::string WriteTable(const TChart& chart);  // with DecimalSeparator()

// Appends one row of a table to table: x, then per column its value, "#"
// where ys[j] is null, numbers written with separator. For tables whose rows
// are not the points' positions of one series, such as the points of a view
// put together by x.
void AppendTableRow(std::string& table, double x, std::span<const double* const> ys, char separator);

// The most columns a table may have. Each costs a series of a few hundred
// bytes whether or not it gets points, against two bytes of file, so a 50 MB
// row would otherwise claim gigabytes. Far beyond what a chart can show apart.
inline constexpr std::size_t kMaxColumns = 1'000'000;

// How a reading shares its work: the text is cut at row ends into pieces of
// about pieceBytes, parsed on threads threads at once (0: one per processor
// of the machine). A text read piece by piece is held windowBytes at a time,
// 64 MB at most (0: four pieces for each thread). The result is the same for
// every choice. With pool, the reading runs on its threads instead of
// starting its own, and threads is not looked at: a pool kept from one
// reading to the next saves starting threads for each. textBytes, the
// text's size where the caller knows it (0: not known), lets the room for
// the rows be made once.
struct TableReading {
  unsigned threads = 0;
  std::size_t pieceBytes = std::size_t{1} << 18;
  std::size_t windowBytes = 0;
  WorkerPool* pool = nullptr;
  std::uint64_t textBytes = 0;
};

// Adds one series per column of table to chart (its existing series stay),
// numbers read with separator. Reads up to the first NUL byte. Throws
// EStringListError when there is no row, EOutOfMemory beyond kMaxColumns
// (nothing added), EConvertError or EOverflow for a field that is no number;
// the series and points read before the failing field stay in chart. Only
// the calling thread touches chart, once the text is parsed.
void ReadTable(std::string_view table, char separator, TChart& chart, const TableReading& reading = {});
void ReadTable(std::string_view table, TChart& chart);  // with DecimalSeparator()

// The same for a text read piece by piece: read(offset, into, room) puts up
// to room bytes from offset on into into and returns how many, 0 at the end;
// its errors pass through. The text is read once, from its start, one call
// at a time; on more than one thread a call may come from a thread of the
// pool, while rows read before are parsed.
using TableChunkReader = std::function<std::size_t(std::uint64_t offset, char* into, std::size_t room)>;
void ReadTable(const TableChunkReader& read, char separator, TChart& chart, const TableReading& reading = {});
void ReadTable(const TableChunkReader& read, TChart& chart);  // with DecimalSeparator()
