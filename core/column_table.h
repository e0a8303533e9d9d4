// The column table: one row per point position, "x y0 y1 ... " with "#" for a
// series without a point in that row, every field followed by a space and
// every row by CR LF. The "save" and "load" commands.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

class TChart;
class TableFileReader;

// The table's file, relative to the working directory.
inline const std::string TableFileName = "z.txt";

// The bytes of the table of chart: rows follow the series with the most
// points. Throws EListError when chart has no series.
std::string WriteTable(const TChart& chart);
// The most columns a table may have. Each costs a series of a few hundred
// bytes whether or not it gets points, against two bytes of file, so a 50 MB
// row would otherwise claim gigabytes. Far beyond what a chart can show apart.
inline constexpr std::size_t kMaxColumns = 1'000'000;

// Adds one series per column of table to chart (its existing series stay).
// Reads up to the first NUL byte. Throws EStringListError when there is no
// row, EOutOfMemory beyond kMaxColumns (nothing added), EConvertError or
// EOverflow for a field that is no number; the series and points read before
// the failing field stay in chart.
void ReadTable(std::string_view table, TChart& chart);

// The same for a text read piece by piece: read(offset, into, room) puts up
// to room bytes from offset on into into and returns how many, 0 at the end;
// its errors pass through. The text is read from its start for row 0, again
// to count the room its columns need, and again to read them.
using TableChunkReader = std::function<std::size_t(std::uint64_t offset, char* into, std::size_t room)>;
void ReadTable(const TableChunkReader& read, TChart& chart);

// "save": writes the table of chart to file, as a whole, so a failure leaves
// the old table (see WriteTableFile). Throws EListError, EFCreateError or
// EWriteError.
void SaveTable(const TChart& chart, const std::string& file = TableFileName);
// "load": destroys every series of chart, then reads file into it as it was
// when opened; a file that changes meanwhile is read again from the start, a
// few times at most. Throws EFOpenError and the errors of ReadTable.
void LoadTable(TChart& chart, const std::string& file = TableFileName);
// The same, opening the file with open for each attempt.
using TableFileOpener = std::function<std::unique_ptr<TableFileReader>(const std::string& file)>;
void LoadTable(TChart& chart, const std::string& file, const TableFileOpener& open);
