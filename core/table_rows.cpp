#include "core/table_rows.h"

// Which bytes begin a row: the one after an LF, and the one after a CR that
// is not an LF. So the rows of a piece cut there are those of the whole text.
// Rows are short, and a long one is looked through only once, by the piece
// it ends.
std::size_t RowStartFrom(std::string_view text, std::size_t target) noexcept {
  if (target == 0) return 0;
  for (std::size_t q = target - 1; q < text.size(); ++q) {
    if (text[q] == '\n') return q + 1;
    if (text[q] == '\r') return q + 1 < text.size() && text[q + 1] == '\n' ? q + 2 : q + 1;
  }
  return text.size();
}

// After the last LF, or else after the last CR that is not the last byte
// held (the LF that may follow it is not here yet).
std::size_t CompleteRows(std::string_view text) noexcept {
  if (const std::size_t lf = text.rfind('\n'); lf != std::string_view::npos) return lf + 1;
  if (text.size() < 2) return 0;
  if (const std::size_t cr = text.rfind('\r', text.size() - 2); cr != std::string_view::npos) return cr + 1;
  return 0;
}
