// "save" and "load" on the table file, over what the platform gives
// (table_file.h): the parts that are the same on every system.
#include <algorithm>
#include <cstdint>
#include <optional>

#include "core/column_table.h"
#include "core/errors.h"
#include "core/number_text.h"
#include "core/series.h"
#include "core/table_file.h"
#include "core/worker_pool.h"

namespace {

// How many times a load reads a file that changes under it before it gives
// up: enough to ride out another program's occasional save, and a bound on
// one that never stops writing.
constexpr int kLoadAttempts = 5;

}  // namespace

void SaveTable(const TChart& chart, const std::string& file, char separator) {
  WriteTableFile(file, WriteTable(chart, separator));
}

void SaveTable(const TChart& chart, const std::string& file) { SaveTable(chart, file, DecimalSeparator()); }

void LoadTable(TChart& chart, const std::string& file) { LoadTable(chart, file, OpenTableFile); }

void LoadTable(TChart& chart, const std::string& file, const TableFileOpener& open) {
  LoadTable(chart, file, DecimalSeparator(), open);
}

// The reading goes once over the bytes the file held when it was opened, no
// further than its size then, and the file must still be in that state when
// it has ended; otherwise the load starts over, with the chart as empty as
// before the first attempt. A file that another takes the name of meanwhile
// is still whole, and is read to its end.
void LoadTable(TChart& chart, const std::string& file, char separator, const TableFileOpener& open,
               const TableReading& reading) {
  chart.DestroyAllSeries();
  TableReading shared = reading;
  for (int attempt = 0; attempt < kLoadAttempts; ++attempt) {
    const std::unique_ptr<TableFileReader> table = open(file);
    const std::optional<TableFileState> opened = table->State();
    const auto unchanged = [&] {
      const std::optional<TableFileState> now = table->State();
      return opened && now && *now == *opened;
    };
    const TableChunkReader read = [&](std::uint64_t offset, char* into, std::size_t room) -> std::size_t {
      if (!opened || offset >= opened->size) return 0;
      return table->Read(offset, into, static_cast<std::size_t>(std::min<std::uint64_t>(room, opened->size - offset)));
    };
    // Four pieces for each thread, while they stay in the processors'
    // caches, and a quarter of the file at most, so that the window adds
    // little to the room of the points it gives; a piece at least.
    if (reading.windowBytes == 0 && opened) {
      const std::uint64_t threads = reading.pool != nullptr ? reading.pool->Threads()
                                    : reading.threads == 0  ? ProcessorCount()
                                                            : reading.threads;
      const std::uint64_t piece = std::min<std::uint64_t>(reading.pieceBytes, opened->size);
      const std::uint64_t pieces = piece > opened->size / 4 / threads ? opened->size : 4 * threads * piece;
      shared.windowBytes = static_cast<std::size_t>(std::max(std::min(opened->size / 4, pieces), piece));
    }
    if (opened) shared.textBytes = opened->size;
    try {
      ReadTable(read, separator, chart, shared);
      if (unchanged()) return;
    } catch (...) {
      // What failed on a file in one state is the file's fault; on a file
      // that changed meanwhile, it may be the change's.
      if (unchanged()) throw;
    }
    chart.DestroyAllSeries();
  }
  throw EFOpenError(FileKeptChangingMessage(file));
}
