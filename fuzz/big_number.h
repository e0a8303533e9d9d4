// Unsigned integers of any size, just enough to compare a decimal number
// M * 10^n exactly with a binary one w * 2^f, or two sums of such numbers:
// no division, no subtraction.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

class BigNumber {
 public:
  explicit BigNumber(std::uint64_t value = 0) {
    limbs_ = {static_cast<std::uint32_t>(value), static_cast<std::uint32_t>(value >> 32)};
    Trim();
  }

  // The value of a string of decimal digits.
  static BigNumber FromDigits(std::string_view digits) {
    BigNumber number;
    for (std::size_t at = 0; at < digits.size(); at += 9) {
      const std::string_view chunk = digits.substr(at, 9);
      std::uint32_t scale = 1, value = 0;
      for (const char c : chunk) {
        scale *= 10;
        value = value * 10 + static_cast<std::uint32_t>(c - '0');
      }
      number.MultiplyAdd(scale, value);
    }
    return number;
  }

  // *this = *this * factor + addend.
  void MultiplyAdd(std::uint32_t factor, std::uint32_t addend) {
    std::uint64_t carry = addend;
    for (std::uint32_t& limb : limbs_) {
      carry += std::uint64_t{limb} * factor;
      limb = static_cast<std::uint32_t>(carry);
      carry >>= 32;
    }
    if (carry != 0) limbs_.push_back(static_cast<std::uint32_t>(carry));
    Trim();
  }

  void MultiplyByPowerOfFive(long long exponent) {
    constexpr std::uint32_t kFiveTo13 = 1220703125;  // the largest power of 5 below 2^32
    for (; exponent >= 13; exponent -= 13) MultiplyAdd(kFiveTo13, 0);
    std::uint32_t rest = 1;
    for (; exponent > 0; --exponent) rest *= 5;
    MultiplyAdd(rest, 0);
  }

  void ShiftLeft(long long bits) {
    if (limbs_.empty()) return;
    limbs_.insert(limbs_.begin(), static_cast<std::size_t>(bits / 32), 0);
    const int shift = static_cast<int>(bits % 32);
    if (shift == 0) return;
    std::uint32_t carry = 0;
    for (std::uint32_t& limb : limbs_) {
      const std::uint32_t next = limb >> (32 - shift);
      limb = (limb << shift) | carry;
      carry = next;
    }
    if (carry != 0) limbs_.push_back(carry);
  }

  void Add(const BigNumber& other) {
    if (other.limbs_.size() > limbs_.size()) limbs_.resize(other.limbs_.size(), 0);
    std::uint64_t carry = 0;
    for (std::size_t i = 0; i < limbs_.size(); ++i) {
      carry += std::uint64_t{limbs_[i]} + (i < other.limbs_.size() ? other.limbs_[i] : 0u);
      limbs_[i] = static_cast<std::uint32_t>(carry);
      carry >>= 32;
    }
    if (carry != 0) limbs_.push_back(static_cast<std::uint32_t>(carry));
  }

  // -1, 0 or 1 as a is below, equal to or above b.
  friend int Compare(const BigNumber& a, const BigNumber& b) {
    if (a.limbs_.size() != b.limbs_.size()) return a.limbs_.size() < b.limbs_.size() ? -1 : 1;
    for (std::size_t i = a.limbs_.size(); i-- > 0;) {
      if (a.limbs_[i] != b.limbs_[i]) return a.limbs_[i] < b.limbs_[i] ? -1 : 1;
    }
    return 0;
  }

 private:
  void Trim() {
    while (!limbs_.empty() && limbs_.back() == 0) limbs_.pop_back();
  }

  std::vector<std::uint32_t> limbs_;  // least significant first, no zero on top
};

// Compares m * 10^n with w * 2^f exactly: -1, 0 or 1.
inline int CompareDecimalWithBinary(BigNumber m, long long n, BigNumber w, long long f) {
  // m * 5^n * 2^n against w * 2^f: move the fives and the twos to whichever
  // side keeps every exponent non-negative.
  if (n >= 0) {
    m.MultiplyByPowerOfFive(n);
  } else {
    w.MultiplyByPowerOfFive(-n);
  }
  if (n >= f) {
    m.ShiftLeft(n - f);
  } else {
    w.ShiftLeft(f - n);
  }
  return Compare(m, w);
}
