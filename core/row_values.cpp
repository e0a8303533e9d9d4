#include "core/row_values.h"

// Reads all over from, so each is asked for a few places ahead, and the
// memory fetches overlap.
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
