// Rounding a decimal digit string at a position, the one carry loop that the
// number text and the axis labels share. Standard C++ only; no allocation.
#pragma once

#include <algorithm>
#include <cstddef>
#include <span>

// What a dropped part of exactly one half does: the number text rounds it up
// in magnitude, the "#,##0.###" labels to the even neighbour.
enum class HalfRule { kUp, kToEven };

// Rounds digits ('0' to '9', most significant first) to its first keep of
// them by what follows: one is added to the kept digits where the dropped
// ones stand above a half, or at a half and rule says so. The kept digits are
// rewritten in place, the dropped ones left as they are. True where the
// carry runs past the first digit: the kept ones are then all '0' and the
// value is a 1 before them (keep 0 rounds to 0 or to that 1).
constexpr bool RoundDigitsAt(std::span<char> digits, std::size_t keep, HalfRule rule) noexcept {
  if (keep >= digits.size()) return false;
  const auto dropped = digits.subspan(keep);
  bool up = dropped[0] >= '5';
  if (rule == HalfRule::kToEven && dropped[0] == '5' &&
      std::all_of(dropped.begin() + 1, dropped.end(), [](char c) { return c == '0'; })) {
    up = keep > 0 && (digits[keep - 1] - '0') % 2 == 1;  // nothing kept counts as an even 0
  }
  if (!up) return false;
  std::size_t i = keep;
  while (i > 0 && digits[i - 1] == '9') digits[--i] = '0';
  if (i == 0) return true;
  ++digits[i - 1];
  return false;
}
