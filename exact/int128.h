// 128-bit integers in standard C++, for compilers and targets without a
// 128-bit type of their own: UInt128 and, in two's complement, Int128. Both
// convert implicitly from the built-in integers (as the built-in types would)
// and explicitly to them (keeping the low bits) and to and from double.
// Arithmetic wraps modulo 2^128; a quotient or remainder by 0 is not
// defined. Where the compiler has its own 128-bit type it does the wide
// products and the quotients; TWINPLOT_PORTABLE_INT128 keeps to the
// portable code, so that it can be tested there too.
#pragma once

#include <bit>
#include <cmath>
#include <compare>
#include <concepts>
#include <cstdint>
#include <utility>

#include "exact/double_significand.h"

#if defined(__SIZEOF_INT128__) && !defined(TWINPLOT_PORTABLE_INT128)
#define TWINPLOT_NATIVE_INT128 1
#define TWINPLOT_INT128_CODE native_int128
#else
#define TWINPLOT_INT128_CODE portable_int128
#endif

// The two kinds of inline code apart by name, so that one program may hold
// a library built each way (the chart layout's portable test build beside
// the core) without the linker taking one for the other.
inline namespace TWINPLOT_INT128_CODE {

#ifdef TWINPLOT_NATIVE_INT128
inline constexpr bool kNativeInt128 = true;
#else
inline constexpr bool kNativeInt128 = false;
#endif

class UInt128 {
 public:
  constexpr UInt128() noexcept = default;
  constexpr UInt128(std::uint64_t high, std::uint64_t low) noexcept : high_(high), low_(low) {}
  template <std::integral T>
  constexpr UInt128(T value) noexcept  // implicit, as between the built-in types
      : high_(std::cmp_less(value, 0) ? ~std::uint64_t{0} : 0), low_(static_cast<std::uint64_t>(value)) {}
  // Toward 0; value in (-1, 2^128).
  explicit UInt128(double value) noexcept {
    if (value < 0x1p64) {
      low_ = static_cast<std::uint64_t>(value);
      return;
    }
    // An integer of 53 significant bits, shifted into place.
    const DoubleSignificand parts = SignificandOf(value);
    *this = UInt128(parts.significand) << parts.exponent;
  }

  constexpr std::uint64_t High() const noexcept { return high_; }
  constexpr std::uint64_t Low() const noexcept { return low_; }
  constexpr int BitWidth() const noexcept {
    return high_ != 0 ? 128 - std::countl_zero(high_) : 64 - std::countl_zero(low_);
  }

  template <std::integral T>
  explicit constexpr operator T() const noexcept {
    return static_cast<T>(low_);
  }
  // The nearest double, ties to even.
  explicit operator double() const noexcept {
    if (high_ == 0) return static_cast<double>(low_);
    // The top 64 bits round as the whole does when any bit below them is
    // kept as their last bit: 64 bits hold 53, a rounding bit and more.
    const int drop = 64 - std::countl_zero(high_);  // 1 to 64
    const std::uint64_t top = drop == 64 ? high_ : (high_ << (64 - drop)) | (low_ >> drop);
    const std::uint64_t below = drop == 64 ? low_ : low_ << (64 - drop);
    return std::ldexp(static_cast<double>(top | (below != 0 ? 1u : 0u)), drop);
  }

  friend constexpr bool operator==(const UInt128&, const UInt128&) noexcept = default;
  // High half first: the order of the numbers.
  friend constexpr std::strong_ordering operator<=>(const UInt128&, const UInt128&) noexcept = default;

  friend constexpr UInt128 operator+(UInt128 a, UInt128 b) noexcept {
    const std::uint64_t low = a.low_ + b.low_;
    return {a.high_ + b.high_ + (low < a.low_ ? 1u : 0u), low};
  }
  friend constexpr UInt128 operator-(UInt128 a, UInt128 b) noexcept {
    return {a.high_ - b.high_ - (a.low_ < b.low_ ? 1u : 0u), a.low_ - b.low_};
  }
  friend constexpr UInt128 operator*(UInt128 a, UInt128 b) noexcept {
    // The high halves' products with each other fall beyond 2^128.
    const UInt128 low = WideProduct(a.low_, b.low_);
    return {low.high_ + a.low_ * b.high_ + a.high_ * b.low_, low.low_};
  }
  friend constexpr UInt128 operator/(UInt128 a, UInt128 b) noexcept {
    UInt128 rest;
    return Divide(a, b, rest);
  }
  friend constexpr UInt128 operator%(UInt128 a, UInt128 b) noexcept {
    UInt128 rest;
    Divide(a, b, rest);
    return rest;
  }
  // shift from 0 to 127.
  friend constexpr UInt128 operator<<(UInt128 a, int shift) noexcept {
    if (shift == 0) return a;
    if (shift >= 64) return {a.low_ << (shift - 64), 0};
    return {(a.high_ << shift) | (a.low_ >> (64 - shift)), a.low_ << shift};
  }
  friend constexpr UInt128 operator>>(UInt128 a, int shift) noexcept {
    if (shift == 0) return a;
    if (shift >= 64) return {0, a.high_ >> (shift - 64)};
    return {a.high_ >> shift, (a.low_ >> shift) | (a.high_ << (64 - shift))};
  }
  constexpr UInt128& operator+=(UInt128 b) noexcept { return *this = *this + b; }
  constexpr UInt128& operator-=(UInt128 b) noexcept { return *this = *this - b; }
  constexpr UInt128& operator*=(UInt128 b) noexcept { return *this = *this * b; }
  constexpr UInt128& operator/=(UInt128 b) noexcept { return *this = *this / b; }
  constexpr UInt128& operator>>=(int shift) noexcept { return *this = *this >> shift; }
  constexpr UInt128& operator<<=(int shift) noexcept { return *this = *this << shift; }

  // a x b, all 128 bits of it.
  static constexpr UInt128 WideProduct(std::uint64_t a, std::uint64_t b) noexcept {
#ifdef TWINPLOT_NATIVE_INT128
    __extension__ using Native = unsigned __int128;
    const Native p = static_cast<Native>(a) * b;
    return {static_cast<std::uint64_t>(p >> 64), static_cast<std::uint64_t>(p)};
#else
    // From 32-bit halves: a b = ah bh 2^64 + (ah bl + al bh) 2^32 + al bl,
    // each product below 2^64, the middle column's sum below 3 x 2^32.
    constexpr std::uint64_t kHalf = 0xFFFFFFFF;
    const std::uint64_t al = a & kHalf, ah = a >> 32, bl = b & kHalf, bh = b >> 32;
    const std::uint64_t lowest = al * bl, cross1 = ah * bl, cross2 = al * bh, highest = ah * bh;
    const std::uint64_t middle = (lowest >> 32) + (cross1 & kHalf) + (cross2 & kHalf);
    return {highest + (cross1 >> 32) + (cross2 >> 32) + (middle >> 32), (middle << 32) | (lowest & kHalf)};
#endif
  }

 private:
  // a / b, and a % b in rest.
  static constexpr UInt128 Divide(UInt128 a, UInt128 b, UInt128& rest) noexcept {
#ifdef TWINPLOT_NATIVE_INT128
    __extension__ using Native = unsigned __int128;
    const Native n = (static_cast<Native>(a.high_) << 64) | a.low_, d = (static_cast<Native>(b.high_) << 64) | b.low_;
    const Native q = n / d, r = n % d;
    rest = {static_cast<std::uint64_t>(r >> 64), static_cast<std::uint64_t>(r)};
    return {static_cast<std::uint64_t>(q >> 64), static_cast<std::uint64_t>(q)};
#else
    // Long division in binary: b shifted under a's top bit, then down.
    UInt128 quotient;
    if (a >= b) {
      const int top = a.BitWidth() - b.BitWidth();
      UInt128 d = b << top;
      for (int bit = top; bit >= 0; --bit, d >>= 1) {
        if (a >= d) {
          a -= d;
          quotient += UInt128(1) << bit;
        }
      }
    }
    rest = a;
    return quotient;
#endif
  }

  std::uint64_t high_ = 0, low_ = 0;  // in this order for the defaulted comparisons
};

class Int128 {
 public:
  constexpr Int128() noexcept = default;
  template <std::integral T>
  constexpr Int128(T value) noexcept  // implicit, as between the built-in types
      : high_(std::cmp_less(value, 0) ? -1 : 0), low_(static_cast<std::uint64_t>(value)) {}
  // The same bits.
  explicit constexpr Int128(UInt128 bits) noexcept
      : high_(static_cast<std::int64_t>(bits.High())), low_(bits.Low()) {}
  // Toward 0; |value| below 2^127.
  explicit Int128(double value) noexcept
      : Int128(value < 0 ? -Int128(UInt128(-value)) : Int128(UInt128(value))) {}

  explicit constexpr operator UInt128() const noexcept { return {static_cast<std::uint64_t>(high_), low_}; }
  template <std::integral T>
  explicit constexpr operator T() const noexcept {
    return static_cast<T>(low_);
  }
  // The nearest double, ties to even.
  explicit operator double() const noexcept {
    const double magnitude = static_cast<double>(Magnitude());
    return high_ < 0 ? -magnitude : magnitude;
  }
  // |value|, 2^127 for the most negative.
  constexpr UInt128 Magnitude() const noexcept {
    return high_ < 0 ? UInt128(0) - UInt128(*this) : UInt128(*this);
  }

  friend constexpr bool operator==(const Int128&, const Int128&) noexcept = default;
  // The signed high half first: the order of the numbers.
  friend constexpr std::strong_ordering operator<=>(const Int128&, const Int128&) noexcept = default;

  friend constexpr Int128 operator-(Int128 a) noexcept { return Int128(UInt128(0) - UInt128(a)); }
  friend constexpr Int128 operator+(Int128 a, Int128 b) noexcept { return Int128(UInt128(a) + UInt128(b)); }
  friend constexpr Int128 operator-(Int128 a, Int128 b) noexcept { return Int128(UInt128(a) - UInt128(b)); }
  friend constexpr Int128 operator*(Int128 a, Int128 b) noexcept { return Int128(UInt128(a) * UInt128(b)); }
  // Toward 0, the rest with the sign of a.
  friend constexpr Int128 operator/(Int128 a, Int128 b) noexcept {
    const Int128 q(a.Magnitude() / b.Magnitude());
    return (a.high_ < 0) != (b.high_ < 0) ? -q : q;
  }
  friend constexpr Int128 operator%(Int128 a, Int128 b) noexcept {
    const Int128 r(a.Magnitude() % b.Magnitude());
    return a.high_ < 0 ? -r : r;
  }
  // shift from 0 to 127.
  friend constexpr Int128 operator<<(Int128 a, int shift) noexcept { return Int128(UInt128(a) << shift); }
  constexpr Int128& operator+=(Int128 b) noexcept { return *this = *this + b; }
  constexpr Int128& operator-=(Int128 b) noexcept { return *this = *this - b; }
  constexpr Int128& operator*=(Int128 b) noexcept { return *this = *this * b; }
  constexpr Int128& operator/=(Int128 b) noexcept { return *this = *this / b; }

 private:
  std::int64_t high_ = 0;  // the sign and the high bits, then
  std::uint64_t low_ = 0;  // the low bits: the defaulted comparisons order them so
};

}  // inline namespace TWINPLOT_INT128_CODE
