// Unsigned integers of up to kWords 64-bit words, for the exact decisions of
// the number reader, the sample sine and the label lattice. Values wrap
// modulo 2^(64 kWords), as the built-in unsigned types do at their width;
// each use picks a width its values never reach. No allocation; usable in
// constant expressions.
#pragma once

#include <algorithm>
#include <array>
#include <bit>
#include <compare>
#include <cstddef>
#include <cstdint>

#include "exact/extended.h"
#include "exact/int128.h"

// Inside the 128-bit integers' namespace: its code is theirs.
inline namespace TWINPLOT_INT128_CODE {

template <int kWords>
class BigUnsigned {
  static_assert(kWords >= 2);

 public:
  static constexpr int kBits = 64 * kWords;

  constexpr BigUnsigned() noexcept = default;
  constexpr explicit BigUnsigned(UInt128 value) noexcept {
    words_[0] = value.Low();
    words_[1] = value.High();
    size_ = words_[1] != 0 ? 2 : words_[0] != 0 ? 1 : 0;
  }

  constexpr bool IsZero() const noexcept { return size_ == 0; }
  // The number of bits up to the top one set; 0 for zero.
  constexpr int BitWidth() const noexcept {
    return size_ == 0 ? 0 : 64 * size_ - std::countl_zero(words_[static_cast<std::size_t>(size_ - 1)]);
  }
  // Bit at, counted from 0; at may lie outside the words (the bit is then 0).
  constexpr bool Bit(int at) const noexcept { return at >= 0 && ((Word(at / 64) >> (at % 64)) & 1) != 0; }
  // The 64 bits from bit at upward, at below 0 reading zeros below bit 0.
  constexpr std::uint64_t Bits(int at) const noexcept {
    if (at <= -64) return 0;
    if (at < 0) return Word(0) << -at;
    const int word = at / 64, shift = at % 64;
    return shift == 0 ? Word(word) : (Word(word) >> shift) | (Word(word + 1) << (64 - shift));
  }
  // Whether any bit below bit at is set.
  constexpr bool AnyBitBelow(int at) const noexcept {
    if (at <= 0) return false;
    const int word = std::min(at / 64, size_);
    for (int i = 0; i < word; ++i) {
      if (words_[static_cast<std::size_t>(i)] != 0) return true;
    }
    const int shift = at % 64;
    return word < size_ && shift != 0 && (Word(word) & ((std::uint64_t{1} << shift) - 1)) != 0;
  }

  constexpr BigUnsigned& operator+=(const BigUnsigned& b) noexcept {
    const int n = std::max(size_, b.size_);
    std::uint64_t carry = 0;
    for (int i = 0; i < n; ++i) {
      const std::size_t k = static_cast<std::size_t>(i);
      const std::uint64_t x = words_[k], y = b.words_[k];  // zero from size_ on
      const std::uint64_t sum = x + y, total = sum + carry;
      carry = static_cast<std::uint64_t>(sum < x) | static_cast<std::uint64_t>(total < sum);  // no branch
      words_[k] = total;
    }
    if (carry != 0 && n < kWords) {
      words_[static_cast<std::size_t>(n)] = 1;
      size_ = n + 1;
    } else {
      Trim(n);  // a carry out of the top word wraps
    }
    return *this;
  }
  // Wraps below zero, as unsigned numbers do.
  constexpr BigUnsigned& operator-=(const BigUnsigned& b) noexcept {
    const int n = b.size_ > size_ ? kWords : size_;
    bool borrow = false;
    for (int i = 0; i < n; ++i) {
      const std::uint64_t x = Word(i), y = b.Word(i);
      const std::uint64_t difference = x - y - (borrow ? 1 : 0);
      borrow = x < y || (borrow && x == y);
      words_[static_cast<std::size_t>(i)] = difference;
    }
    if (borrow) {
      for (int i = n; i < kWords; ++i) words_[static_cast<std::size_t>(i)] = ~std::uint64_t{0};
      size_ = kWords;
    }
    Trim(std::max(n, size_));
    return *this;
  }
  constexpr BigUnsigned& operator*=(std::uint64_t factor) noexcept {
    UInt128 carry = 0;
    for (int i = 0; i < size_; ++i) {
      // A carry below 2^64 and a product up to (2^64 - 1)^2: below 2^128.
      carry += UInt128::WideProduct(words_[static_cast<std::size_t>(i)], factor);
      words_[static_cast<std::size_t>(i)] = carry.Low();
      carry >>= 64;
    }
    if (carry != 0 && size_ < kWords) words_[static_cast<std::size_t>(size_++)] = carry.Low();
    Trim(size_);
    return *this;
  }
  friend constexpr BigUnsigned operator*(const BigUnsigned& a, const BigUnsigned& b) noexcept {
    BigUnsigned product;
    for (int i = 0; i < a.size_; ++i) {
      UInt128 carry = 0;
      for (int j = 0; j < b.size_ && i + j < kWords; ++j) {
        auto& word = product.words_[static_cast<std::size_t>(i + j)];
        carry += UInt128::WideProduct(a.words_[static_cast<std::size_t>(i)], b.words_[static_cast<std::size_t>(j)]);
        carry += word;
        word = carry.Low();
        carry >>= 64;
      }
      if (i + b.size_ < kWords) product.words_[static_cast<std::size_t>(i + b.size_)] = carry.Low();
    }
    product.Trim(std::min(a.size_ + b.size_, kWords));
    return product;
  }
  // Divides by divisor (not 0) and returns the remainder: two steps of 32
  // bits per word, so that no quotient needs more than 64-bit arithmetic.
  constexpr std::uint32_t DivideBy(std::uint32_t divisor) noexcept {
    std::uint64_t rest = 0;
    for (int i = size_ - 1; i >= 0; --i) {
      auto& word = words_[static_cast<std::size_t>(i)];
      const std::uint64_t high = (rest << 32) | (word >> 32);
      const std::uint64_t low = ((high % divisor) << 32) | (word & 0xFFFFFFFF);
      word = (high / divisor) << 32 | (low / divisor);
      rest = low % divisor;
    }
    Trim(size_);
    return static_cast<std::uint32_t>(rest);
  }
  // shift from 0 on; bits beyond the width are lost.
  constexpr BigUnsigned& operator<<=(int shift) noexcept {
    if (size_ == 0) return *this;
    const int words = shift / 64, bits = shift % 64;
    if (words >= kWords) return *this = BigUnsigned();
    const int top = std::min(size_ + words + (bits != 0 ? 1 : 0), kWords);
    // From the top down, word i from words i - words and the one below it,
    // both at or below it, so not yet overwritten.
    std::uint64_t* const w = words_.data();
    int i = top - 1;
    if (bits == 0) {
      for (; i >= words; --i) w[i] = w[i - words];
    } else {
      if (top == size_ + words + 1) {  // the new top word, from the old one alone
        w[i] = w[size_ - 1] >> (64 - bits);
        --i;
      }
      for (; i > words; --i) w[i] = (w[i - words] << bits) | (w[i - words - 1] >> (64 - bits));
      w[words] = w[0] << bits;
    }
    std::fill_n(words_.begin(), words, std::uint64_t{0});
    Trim(top);
    return *this;
  }
  constexpr BigUnsigned& operator>>=(int shift) noexcept {
    // Word i takes the bits from shift + 64 i on, which lie in words i and
    // above, not yet overwritten; above the old top they read as zeros.
    for (int i = 0; i < size_; ++i) words_[static_cast<std::size_t>(i)] = Bits(shift + 64 * i);
    Trim(size_);
    return *this;
  }

  friend constexpr bool operator==(const BigUnsigned& a, const BigUnsigned& b) noexcept {
    return (a <=> b) == 0;
  }
  friend constexpr std::strong_ordering operator<=>(const BigUnsigned& a, const BigUnsigned& b) noexcept {
    if (a.size_ != b.size_) return a.size_ <=> b.size_;
    for (int i = a.size_ - 1; i >= 0; --i) {
      const std::size_t k = static_cast<std::size_t>(i);
      if (a.words_[k] != b.words_[k]) return a.words_[k] <=> b.words_[k];
    }
    return std::strong_ordering::equal;
  }

 private:
  constexpr std::uint64_t Word(int i) const noexcept {
    return i >= 0 && i < size_ ? words_[static_cast<std::size_t>(i)] : 0;
  }
  // The words used: those below from, less the zeros on top.
  constexpr void Trim(int from) noexcept {
    size_ = from;
    while (size_ > 0 && words_[static_cast<std::size_t>(size_ - 1)] == 0) --size_;
  }

  std::array<std::uint64_t, static_cast<std::size_t>(kWords)> words_{};
  int size_ = 0;  // the words from it on are zero, and the one below it is not
};

// value x 2^exponent (value not zero) rounded to a 64-bit significand,
// halves to even.
template <int kWords>
constexpr Extended RoundToExtended(const BigUnsigned<kWords>& value, int exponent) noexcept {
  const int top = value.BitWidth() - 1;
  const std::uint64_t significand = value.Bits(top - 63);
  const bool up = value.Bit(top - 64) && (value.AnyBitBelow(top - 64) || (significand & 1) != 0);
  return extended_detail::Rounded(significand, exponent + top - 63, up);
}

}  // inline namespace TWINPLOT_INT128_CODE
