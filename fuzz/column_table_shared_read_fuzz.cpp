// ReadTable on any file contents of a few rows and columns, under either
// decimal separator, shared among 2 and 3 threads in pieces of every row,
// of about a third and of about half the text: it ends in the series, the
// points and the error of the reading on one thread, to the bit.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "core/column_table.h"
#include "core/number_text.h"
#include "core/series.h"
#include "core/worker_pool.h"
#include "fuzz/fuzz_check.h"
#include "fuzz/table_outcome.h"

namespace {

// Pools of 2 and 3 threads kept for every input: starting threads for each
// reading would cost more than the reading of a small table.
WorkerPool& KeptPool(unsigned threads) {
  static WorkerPool two(2), three(3);
  return threads == 2 ? two : three;
}

// The readings on one pool follow each other, so that its threads are
// still looking out for work, not asleep, when the next one comes.
void CheckShared(std::string_view text) {
  const char separators[] = {'.', ','};
  TableOutcome alone[2];
  for (int k = 0; k < 2; ++k) {
    SetDecimalSeparator(separators[k]);
    TChart chart;
    alone[k] = ReadOutcome(text, separators[k], TableReading{.threads = 1, .pieceBytes = SIZE_MAX}, chart);
  }
  for (const unsigned threads : {2u, 3u}) {
    for (int k = 0; k < 2; ++k) {
      SetDecimalSeparator(separators[k]);
      for (const std::size_t piece : {std::size_t{1}, text.size() / 3 + 1, text.size() / 2 + 1}) {
        TChart shared;
        const TableReading reading{.threads = threads, .pieceBytes = piece, .pool = &KeptPool(threads)};
        FUZZ_CHECK(SameOutcome(ReadOutcome(text, separators[k], reading, shared), alone[k]));
      }
    }
  }
  SetDecimalSeparator('.');
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  // Tables of more rows or columns are left out, and not kept: with pieces of
  // a byte, eight rows are a few pieces for every thread.
  if (!TableWithin(text, 8, 4)) return -1;
  CheckShared(text);
  return 0;
}
