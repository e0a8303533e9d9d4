// The scanning of a table's text: where its rows and their fields begin and
// end. Internal to the core. The scans for a space and a line end are
// defined here, inline, since the parser calls them for every field.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "core/bytes.h"

// The first space in [p, end), or end.
inline const char* FindSpace(const char* p, const char* const end) noexcept {
  // Eight bytes at a time, since fields are short but a hostile one may be
  // very long.
  constexpr std::uint64_t kOnes = 0x0101010101010101, kHighs = 0x8080808080808080;
  while (end - p >= 8) {
    // The first byte lowest, so the first space is the lowest zero byte.
    std::uint64_t word = LoadLittleEndian64(p) ^ (kOnes * ' ');  // a space becomes a zero byte
    // The lowest byte flagged here is the first zero byte; flags above it may be false.
    if (const std::uint64_t zero = (word - kOnes) & ~word & kHighs; zero != 0) {
      return p + (std::countr_zero(zero) >> 3);
    }
    p += 8;
  }
  while (p != end && *p != ' ') ++p;
  return p;
}

// The first CR or LF in [p, end), or end.
inline const char* FindLineEnd(const char* p, const char* const end) noexcept {
  // Eight bytes at a time, as for FindSpace above.
  constexpr std::uint64_t kOnes = 0x0101010101010101, kHighs = 0x8080808080808080;
  while (end - p >= 8) {
    const std::uint64_t word = LoadLittleEndian64(p);
    const std::uint64_t cr = word ^ (kOnes * '\r'), lf = word ^ (kOnes * '\n');
    // The lowest byte flagged in either is the first CR or LF.
    if (const std::uint64_t zero = ((cr - kOnes) & ~cr & kHighs) | ((lf - kOnes) & ~lf & kHighs); zero != 0) {
      return p + (std::countr_zero(zero) >> 3);
    }
    p += 8;
  }
  while (p != end && *p != '\r' && *p != '\n') ++p;
  return p;
}

// Cuts text into rows: a row runs up to the next CR or LF, after which one CR
// and then one LF are skipped, so CR LF, a lone CR and a lone LF each end one
// row. A line end at the very end adds no empty row.
class RowCursor {
 public:
  explicit RowCursor(std::string_view text) : text_(text) {}

  // The next row into row; false at the end of the text.
  bool Next(std::string_view& row) noexcept {
    const std::size_t size = text_.size();
    if (pos_ >= size) return false;
    const char* const begin = text_.data();
    const auto end = static_cast<std::size_t>(FindLineEnd(begin + pos_, begin + size) - begin);
    row = text_.substr(pos_, end - pos_);
    pos_ = end;
    if (pos_ < size && text_[pos_] == '\r') ++pos_;
    if (pos_ < size && text_[pos_] == '\n') ++pos_;
    return true;
  }

 private:
  std::string_view text_;
  std::size_t pos_ = 0;
};

// The fields of a row, each followed by one space. A field without a space
// behind it reads as empty and stays, so every later field is the same.
class FieldCursor {
 public:
  explicit FieldCursor(std::string_view row)
      : rest_(row.data()), end_(row.data() + row.size()), space_(FindSpace(rest_, end_)) {}

  // Whether the next field starts with '#'.
  bool AtHash() const noexcept { return rest_ != end_ && *rest_ == '#'; }
  // No space is left: whatever remains is the same for every later field.
  bool Stuck() const noexcept { return space_ == end_; }

  // The next field, empty once no space is left.
  std::string_view Take() noexcept {
    if (space_ == end_) return {};
    const std::string_view field(rest_, static_cast<std::size_t>(space_ - rest_));
    rest_ = space_ + 1;
    space_ = FindSpace(rest_, end_);
    return field;
  }

 private:
  const char* rest_;
  const char* end_;
  const char* space_;
};

// The row start at or after target in text, or text's end.
std::size_t RowStartFrom(std::string_view text, std::size_t target) noexcept;

// Where the held bytes text can be cut so that the rows before the cut are
// those of the whole text; 0 when no row is whole yet.
std::size_t CompleteRows(std::string_view text) noexcept;
