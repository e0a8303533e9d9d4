#include "core/number_text.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <optional>
#include <string>

#include "core/bytes.h"
#include "core/errors.h"
#include "exact/big_unsigned.h"
#include "exact/decimal_rounding.h"
#include "exact/eighteen_digits.h"
#include "exact/extended.h"
#include "exact/int128.h"
#include "exact/nearest_double.h"
#include "exact/powers_of_ten.h"

namespace {

// Read once at the start of every conversion; relaxed is enough since a
// change only ever comes from the thread that runs the conversions.
std::atomic<char> g_separator{'.'};

}  // namespace

char DecimalSeparator() noexcept { return g_separator.load(std::memory_order_relaxed); }

void SetDecimalSeparator(char separator) noexcept {
  g_separator.store(separator, std::memory_order_relaxed);
}

char DecimalSeparatorFromSymbol(std::string_view symbol) noexcept {
  return symbol.size() == 1 ? symbol.front() : '.';
}

// ---------------------------------------------------------------------------
// Writing

namespace {

// Both stages on the integer D of the exact path: the first 15 of its 18
// digits, one more where the 16th is 5 or above.
DecimalForm FromEighteenDigits(bool negative, EighteenDigits eighteen) noexcept {
  constexpr std::uint64_t kFifteen = 1'000'000'000'000'000;  // 10^15
  DecimalForm form;
  form.negative = negative;
  form.exponent = eighteen.exponent;
  std::uint64_t kept = eighteen.digits / 1000;
  if ((eighteen.digits / 100) % 10 >= 5 && ++kept == kFifteen) {
    kept = kFifteen / 10;
    ++form.exponent;
  }
  for (int i = 14; i >= 0; --i) {
    form.digits[i] = static_cast<char>('0' + kept % 10);
    kept /= 10;
  }
  form.count = 15;
  while (form.count > 1 && form.digits[form.count - 1] == '0') --form.count;
  return form;
}

}  // namespace

DecimalForm ToDecimalForm(double value) noexcept {
  if (const auto eighteen = RoundToEighteenDigits(std::fabs(value))) {
    return FromEighteenDigits(std::signbit(value), *eighteen);
  }
  // Stage one: D, the magnitude rounded to 18 significant digits, halves to
  // even. to_chars with 17 digits after the point rounds the exact binary
  // value that way, and a D that reaches 10^18 comes out as 1.000...e(N), so
  // N is its exponent plus one. The text is "d.ddddddddddddddddde[+-]dd[d]".
  char text[32];
  const char* const end =
      std::to_chars(text, text + sizeof text, std::fabs(value), std::chars_format::scientific, 17)
          .ptr;
  char eighteen[18];
  eighteen[0] = text[0];
  std::memcpy(eighteen + 1, text + 2, 17);
  int exponent = 0;
  std::from_chars(text + 21, end, exponent);
  if (text[20] == '-') exponent = -exponent;

  DecimalForm form;
  form.negative = std::signbit(value);
  form.exponent = exponent + 1;

  // Stage two: to 15 digits, halves up in magnitude (the 16th digit alone
  // decides); fifteen nines carry into a 1 and a power of ten more.
  if (RoundDigitsAt(eighteen, 15, HalfRule::kUp)) {
    eighteen[0] = '1';
    ++form.exponent;
  }
  std::memcpy(form.digits, eighteen, 15);
  form.count = 15;
  while (form.count > 1 && form.digits[form.count - 1] == '0') --form.count;
  return form;
}

std::size_t LayoutNumber(const DecimalForm& form, char separator, char* out) noexcept {
  const char* const digits = form.digits;
  const int k = form.count;
  const int n = form.exponent;
  char* p = out;
  if (form.negative) *p++ = '-';

  if (n > 15 || n < -3) {
    *p++ = digits[0];
    if (k > 1) {
      *p++ = separator;
      p = std::copy(digits + 1, digits + k, p);
    }
    *p++ = 'E';
    int e = n - 1;
    if (e < 0) {
      *p++ = '-';
      e = -e;
    }
    p = std::to_chars(p, p + 3, e).ptr;  // |e| <= 324
  } else if (n >= 1) {
    const int whole = std::min(k, n);
    p = std::copy(digits, digits + whole, p);
    p = std::fill_n(p, n - whole, '0');
    if (k > n) {
      *p++ = separator;
      p = std::copy(digits + n, digits + k, p);
    }
  } else {
    *p++ = '0';
    *p++ = separator;
    p = std::fill_n(p, -n, '0');
    p = std::copy(digits, digits + k, p);
  }
  return static_cast<std::size_t>(p - out);
}

std::size_t FormatNumber(double value, char separator, char* out) noexcept {
  auto put = [out](std::string_view text) {
    std::memcpy(out, text.data(), text.size());
    return text.size();
  };
  if (value == 0) return put("0");
  if (std::isnan(value)) return put("NAN");
  if (std::isinf(value)) return put(value > 0 ? "INF" : "-INF");
  return LayoutNumber(ToDecimalForm(value), separator, out);
}

std::string NumberToText(double value, char separator) {
  char text[kMaxNumberText];
  return std::string(text, FormatNumber(value, separator, text));
}

std::string NumberToText(double value) { return NumberToText(value, DecimalSeparator()); }

// ---------------------------------------------------------------------------
// Reading

namespace {

constexpr bool IsDigit(char c) noexcept { return static_cast<unsigned char>(c - '0') < 10; }

// Eight digits at a time, as one 64-bit word with the first digit lowest:
// all eight are digits when no byte leaves 0x30..0x39 after adding 6 or as it is.
bool EightDigits(const char* p, std::uint64_t& word) noexcept {
  word = LoadLittleEndian64(p);
  return (((word & 0xF0F0F0F0F0F0F0F0) | (((word + 0x0606060606060606) & 0xF0F0F0F0F0F0F0F0) >> 4)) ==
          0x3333333333333333);
}

// The value of eight digit values 0 to 9 in a word, the first in the lowest
// byte: pairs, then quadruples, then the whole are combined by multiplications.
std::uint64_t EightDigitValues(std::uint64_t word) noexcept {
  word = word * 10 + (word >> 8);                         // byte pairs: 10 * d[2k] + d[2k+1]
  constexpr std::uint64_t kMask = 0x000000FF000000FF;
  constexpr std::uint64_t kHigh = 100 + (1000000ULL << 32);  // pairs 0 and 2 into place
  constexpr std::uint64_t kLow = 1 + (10000ULL << 32);       // pairs 1 and 3 into place
  return (((word & kMask) * kHigh) + (((word >> 16) & kMask) * kLow)) >> 32;
}

// The value of eight digit characters, each less '0' first.
std::uint64_t EightDigitValue(std::uint64_t word) noexcept { return EightDigitValues(word - 0x3030303030303030); }

// Takes the digits from p on into m (which wraps past 19 digits) and
// returns where they end.
[[gnu::always_inline]] inline const char* TakeDigits(const char* p, const char* const end,
                                                   std::uint64_t& m) noexcept {
  std::uint64_t value = m;
  std::uint64_t word;
  while (end - p >= 8 && EightDigits(p, word)) {
    value = value * 100000000 + EightDigitValue(word);
    p += 8;
  }
  while (p != end && IsDigit(*p)) value = value * 10 + static_cast<unsigned>(*p++ - '0');
  m = value;
  return p;
}

// The digits of M without its leading zeros: what is left of the integer
// part, then the fraction part, read as one sequence.
struct Significand {
  std::string_view head, tail;
  std::size_t size() const noexcept { return head.size() + tail.size(); }
  char operator[](std::size_t i) const noexcept {
    return i < head.size() ? head[i] : tail[i - head.size()];
  }
};

// The 64-bit-significand format overflows, rounding to nearest, from
// (2 - 2^-64) * 2^16383 = (2^65 - 1) * 2^16319 on: an integer of 4933
// decimal digits, 1.18973149535723176505...E4932. Its digits, made at
// compile time nine at a time from the right.
constexpr int kExtendedLimitExponent = 4932;

constexpr std::size_t kExtendedLimitDigits = kExtendedLimitExponent + 1;

constexpr std::array<char, kExtendedLimitDigits> kExtendedLimit = [] {
  BigUnsigned<256> limit(UInt128(1, ~std::uint64_t{0}));  // 2^65 - 1
  limit <<= 16319;                                       // below 2^16384
  std::array<char, kExtendedLimitDigits> text{};
  for (std::size_t end = text.size(); end > 0;) {
    std::uint32_t nine = limit.DivideBy(1000000000);
    for (int d = 0; d < 9 && end > 0; ++d, nine /= 10) text[--end] = static_cast<char>('0' + nine % 10);
  }
  return text;
}();

// Whether digits followed by zeros, read as an integer of 4933 digits, lies
// below the overflow limit. digits has at most 4933 of them.
bool BelowExtendedLimit(const Significand& digits) noexcept {
  const auto& limit = kExtendedLimit;
  for (std::size_t i = 0; i < digits.size(); ++i) {
    if (digits[i] != limit[i]) return digits[i] < limit[i];
  }
  return std::any_of(limit.begin() + static_cast<std::ptrdiff_t>(digits.size()), limit.end(),
                     [](char c) { return c != '0'; });
}

// The dropped 11 bits of an extended value's significand say how close it
// lies to halfway between two doubles (0x400), and below 2^-1022 the double
// keeps fewer bits; near halfway or there, ExtendedProduct leaves the reading
// to the exact path.
std::optional<double> NearestFromExtended(Extended x) noexcept {
  if (x.exponent + 63 < -1022) return std::nullopt;
  const std::uint64_t below = x.significand & 0x7FF;
  if (below >= 0x400 - 3 && below <= 0x400 + 3) return std::nullopt;
  return ToDouble(x);  // infinite from 2^1024 - 2^970 on
}

// m * 10^scale as the nearest double, formed with a 64-bit significand: the
// rounded power and the rounded product or quotient together stay within two
// units of the last of its 64 bits, so the double it rounds to is the
// nearest one unless it lies that close to halfway between two doubles, or
// is subnormal, where the rounding falls elsewhere. Those are left to the
// exact reading (nothing is returned), as are powers beyond the table.
std::optional<double> ExtendedProductInIntegers(std::uint64_t m, long long scale) noexcept {
  if (scale < -kLargestPowerOfTen || scale > kLargestPowerOfTen) return std::nullopt;
  const Extended power = kExtendedPowersOfTen[static_cast<std::size_t>(scale < 0 ? -scale : scale)];
  return NearestFromExtended(scale >= 0 ? Multiply(ToExtended(m), power) : Divide(ToExtended(m), power));
}

// The same with the hardware's long double, where that is the 64-bit-significand format.
constexpr bool kHardwareExtended = std::numeric_limits<long double>::digits == 64;

// The significands of the powers, exact integers in [2^63, 2^64).
const std::array<long double, kLargestPowerOfTen + 1>& LongDoubleSignificands() noexcept {
  static const std::array<long double, kLargestPowerOfTen + 1> significands = [] {
    std::array<long double, kLargestPowerOfTen + 1> table{};
    for (std::size_t k = 0; k < table.size(); ++k) table[k] = static_cast<long double>(kExtendedPowersOfTen[k].significand);
    return table;
  }();
  return significands;
}

// The hardware multiplies or divides the significands alone, m shifted to
// its top bit, which rounds as the whole numbers would; the product lies in
// [2^126, 2^128) and the quotient in (1/2, 2), so a fixed power of two
// brings either to [2^62, 2^64) exactly, and then to y in [2^63, 2^64),
// where y is the rounded significand. Its last 11 bits are y less y rounded
// to a multiple of 2^11, which adding and taking away 2^74 does: they come
// out centred, within 1024 either way of zero, 1024 away being halfway.
std::optional<double> ExtendedProductInHardware(std::uint64_t m, long long scale) noexcept {
  if (scale < -kLargestPowerOfTen || scale > kLargestPowerOfTen) return std::nullopt;
  const auto k = static_cast<std::size_t>(scale < 0 ? -scale : scale);
  const Extended operand = ToExtended(m);
  const long double a = static_cast<long double>(operand.significand), b = LongDoubleSignificands()[k];
  long double y = scale >= 0 ? a * b * 0x1p-64L : a / b * 0x1p63L;
  // The value is y * 2^(top - 63).
  int top = operand.exponent + (scale >= 0 ? kExtendedPowersOfTen[k].exponent + 64 + 63 : -kExtendedPowersOfTen[k].exponent);
  if (y < 0x1p63L) {
    y *= 2;
    --top;
  }
  if (top < -1022) return std::nullopt;
  const long double below = y - ((y + 0x1p74L) - 0x1p74L);
  if (std::fabs(below) >= 0x400 - 3) return std::nullopt;
  if (top >= 1024) return std::numeric_limits<double>::infinity();
  // Rounded once to a double in [1, 2], then scaled exactly (or to infinity).
  return static_cast<double>(y * 0x1p-63L) * std::bit_cast<double>(static_cast<std::uint64_t>(top + 1023) << 52);
}

// std::from_chars on a number in its grammar, known to lie below 10^309.
ReadResult FromChars(const char* begin, const char* end, long long exponent10) noexcept {
  double value = 0;
  if (std::from_chars(begin, end, value).ec == std::errc::result_out_of_range) {
    if (exponent10 > 0) return {0, ReadStatus::overflow};
    return {0};  // below half the smallest subnormal
  }
  return {value};
}

// Correct rounding to a double never needs more than 767 significant digits
// and whether any non-zero digit follows them; 800 leaves room.
constexpr std::size_t kKeptDigits = 800;

// The double nearest to digits * 10^(exponent10 - size + 1), where
// -400 <= exponent10 <= 308 is the decimal exponent of the leading digit.
ReadResult NearestDouble(const Significand& digits, long long exponent10) noexcept {
  const std::size_t size = digits.size();
  char text[kKeptDigits + 2 + 24];
  std::size_t kept = std::min(size, kKeptDigits);
  for (std::size_t i = 0; i < kept; ++i) text[i] = digits[i];
  if (kept < size) {
    bool sticky = false;
    for (std::size_t i = kept; i < size && !sticky; ++i) sticky = digits[i] != '0';
    if (sticky) text[kept++] = '1';
  }
  char* p = text + kept;
  *p++ = 'e';
  p = std::to_chars(p, text + sizeof text, exponent10 - static_cast<long long>(kept) + 1).ptr;
  return FromChars(text, p, exponent10);
}

// The reader's stages below are each a function of their own and inlined
// into Read: as calls, passing the parts through memory, they cost the
// reader a tenth more instructions per number.

// A number text taken apart by the grammar, before any value is formed.
struct NumberParts {
  bool negative = false;
  std::string_view integer, fraction;  // the digits before and after the separator
  bool separatorSeen = false;
  int exponent = 0;       // as written after "E", below 5000 in magnitude
  std::uint64_t m = 0;    // M as it comes; it wraps past 19 digits and is used only below that
  std::string_view number;  // from the first digit or the separator to the end of the exponent

  std::size_t DigitCount() const noexcept { return integer.size() + fraction.size(); }
  // value = M * 10^Scale()
  long long Scale() const noexcept { return exponent - static_cast<long long>(fraction.size()); }
  double Sign() const noexcept { return negative ? -1.0 : 1.0; }
};

// Steps 1 to 8 of the grammar: blanks, sign, integer digits, separator and
// fraction digits, exponent, blanks, end. ok, or the rule that failed.
[[gnu::always_inline]] inline ReadStatus ScanNumber(std::string_view text, char separator,
                                                   NumberParts& parts) noexcept {
  const char* p = text.data();
  const char* const end = p + text.size();
  while (p != end && *p == ' ') ++p;
  if (p != end && (*p == '+' || *p == '-')) parts.negative = *p++ == '-';

  const char* const integerBegin = p;
  p = TakeDigits(p, end, parts.m);
  parts.integer = std::string_view(integerBegin, static_cast<std::size_t>(p - integerBegin));
  if (p != end && *p == separator) {
    parts.separatorSeen = true;
    const char* const fractionBegin = ++p;
    p = TakeDigits(p, end, parts.m);
    parts.fraction = std::string_view(fractionBegin, static_cast<std::size_t>(p - fractionBegin));
  }
  if (parts.integer.empty() && !parts.separatorSeen) return ReadStatus::no_digits;

  if (p != end && (*p == 'E' || *p == 'e')) {
    ++p;
    bool negative = false;
    if (p != end && (*p == '+' || *p == '-')) negative = *p++ == '-';
    // The digit that brings the exponent to 500 or more is its last.
    while (p != end && IsDigit(*p)) {
      if (parts.exponent >= 500) return ReadStatus::exponent_too_long;
      parts.exponent = parts.exponent * 10 + (*p++ - '0');
    }
    if (negative) parts.exponent = -parts.exponent;
  }
  parts.number = std::string_view(integerBegin, static_cast<std::size_t>(p - integerBegin));

  while (p != end && *p == ' ') ++p;
  return p == end ? ReadStatus::ok : ReadStatus::trailing_character;
}

// Up to 19 digits that make zero, or an M of at most 53 bits with an exact
// power of ten: one exact operand and one exact power, a single rounding.
[[gnu::always_inline]] inline std::optional<ReadResult> ReadExactOperands(const NumberParts& parts) noexcept {
  if (parts.DigitCount() > 19) return std::nullopt;
  if (parts.m == 0) return ReadResult{parts.Sign() * 0.0};
  const long long scale = parts.Scale();
  if (parts.m > (std::uint64_t{1} << 53) || scale < -22 || scale > 22) return std::nullopt;
  const double v = static_cast<double>(parts.m);
  const auto k = static_cast<std::size_t>(scale < 0 ? -scale : scale);
  return ReadResult{parts.Sign() * (scale >= 0 ? v * kExactPowersOfTen[k] : v / kExactPowersOfTen[k])};
}

// M's digits without its leading zeros.
[[gnu::always_inline]] inline Significand SignificantDigits(const NumberParts& parts) noexcept {
  Significand digits{parts.integer.substr(std::min(parts.integer.find_first_not_of('0'), parts.integer.size())),
                     parts.fraction};
  if (digits.head.empty()) {
    digits.tail = parts.fraction.substr(std::min(parts.fraction.find_first_not_of('0'), parts.fraction.size()));
  }
  return digits;
}

// The verdict where M alone, or the value, lies beyond the extended range,
// beyond the doubles, or below 10^-399 (which rounds to zero); nothing
// where the value is to be formed.
[[gnu::always_inline]] inline std::optional<ReadResult> ReadOutOfRange(const Significand& digits, long long exponent10, double sign) noexcept {
  const long long integerExponent = static_cast<long long>(digits.size()) - 1;
  for (const long long e : {integerExponent, exponent10}) {
    if (e > kExtendedLimitExponent || (e == kExtendedLimitExponent && !BelowExtendedLimit(digits))) {
      return ReadResult{0, ReadStatus::beyond_extended};
    }
  }
  if (exponent10 > 308) return ReadResult{0, ReadStatus::overflow};
  if (exponent10 < -400) return ReadResult{sign * 0.0};
  return std::nullopt;
}

// The nearest double to the number exactly: the text as it stands when
// from_chars can read it so, else its digits.
[[gnu::always_inline]] inline ReadResult ReadExactly(const NumberParts& parts, const Significand& digits, long long exponent10,
                       char separator) noexcept {
  const std::string_view number = parts.number;
  ReadResult result;
  if (separator == '.') {
    result = FromChars(number.data(), number.data() + number.size(), exponent10);
  } else if (char copy[64]; number.size() <= sizeof copy) {
    std::copy(number.begin(), number.end(), copy);
    if (parts.separatorSeen) copy[parts.integer.size()] = '.';
    result = FromChars(copy, copy + number.size(), exponent10);
  } else {
    result = NearestDouble(digits, exponent10);
  }
  result.value *= parts.Sign();
  return result;
}

// The reader, with the 64-bit-significand arithmetic done by product: the
// grammar first, then the value by the first path that decides it.
template <std::optional<double> (*product)(std::uint64_t, long long)>
ReadResult Read(std::string_view text, char separator) noexcept {
  NumberParts parts;
  if (const ReadStatus status = ScanNumber(text, separator, parts); status != ReadStatus::ok) return {0, status};
  if (const auto result = ReadExactOperands(parts)) return *result;

  const Significand digits = SignificantDigits(parts);
  if (digits.size() == 0) return {parts.Sign() * 0.0};
  const long long exponent10 = static_cast<long long>(digits.size()) - 1 + parts.Scale();
  if (const auto result = ReadOutOfRange(digits, exponent10, parts.Sign())) return *result;

  if (parts.DigitCount() <= 19) {
    if (const auto value = product(parts.m, parts.Scale())) {
      if (std::isinf(*value)) return {0, ReadStatus::overflow};
      return {parts.Sign() * *value};
    }
  }
  return ReadExactly(parts, digits, exponent10, separator);
}

// ---------------------------------------------------------------------------
// The shortcut for the common shapes: a sign, up to 19 digits with the
// separator among them, and an exponent of up to three digits, with nothing
// before or after. It follows the grammar's steps in the same order, so
// where it reads a text it reads it as Read would; anything else it leaves.
// Its digits are taken eight bytes at a time, with no byte looked at alone.

// The next one to eight bytes as one word, the first lowest: a single load
// on a little-endian machine, where the compiler does not always see that
// bytes gathered one by one make one.
template <int count>
[[gnu::always_inline]] inline std::uint64_t LoadBytes(const char* p) noexcept {
  if constexpr (std::endian::native == std::endian::little) {
    std::uint64_t word = 0;
    std::memcpy(&word, p, count);
    return word;
  } else {
    std::uint64_t word = 0;
    for (int i = 0; i < count; ++i) word |= std::uint64_t{static_cast<unsigned char>(p[i])} << (8 * i);
    return word;
  }
}

// The bytes from p to end, eight at most, in a word with the first byte
// lowest and zeros past end; nothing is read outside begin to end. Where
// fewer than eight are left, the eight that end at end are read and shifted
// down, or, in a text shorter than eight, two loads of four or two bytes
// that overlap in the middle, or the one byte.
[[gnu::always_inline]] inline std::uint64_t LoadUpToEight(const char* p, const char* begin, const char* end) noexcept {
  const std::ptrdiff_t left = end - p;
  if (left >= 8) return LoadBytes<8>(p);
  if (left <= 0) return 0;
  if (end - begin >= 8) return LoadBytes<8>(end - 8) >> (8 * (8 - left));
  if (left >= 4) return LoadBytes<4>(p) | LoadBytes<4>(end - 4) << (8 * (left - 4));
  if (left >= 2) return LoadBytes<2>(p) | LoadBytes<2>(end - 2) << (8 * (left - 2));
  return LoadBytes<1>(p);
}

constexpr std::array<std::uint64_t, 9> kSmallPowersOfTen = {
    1, 10, 100, 1000, 10000, 100000, 1000000, 10000000, 100000000};

constexpr std::uint64_t kZeroDigits = 0x3030303030303030;  // '0' in every byte

// How many of a word's bytes, less '0' each, are digit values from the
// first (lowest) on: 0 to 8. The bytes are less '0' by an exclusive or,
// which is the same for digits and keeps the bytes apart; a digit is then
// below 10. Its low seven bits plus 0x76 reach the top bit from 10 on, and
// the top bit itself marks the bytes from 0x80 on; no sum carries into the
// next byte.
[[gnu::always_inline]] inline int LeadingDigitCount(std::uint64_t values) noexcept {
  const std::uint64_t notDigit = (((values & 0x7F7F7F7F7F7F7F7F) + 0x7676767676767676) | values) & 0x8080808080808080;
  return std::countr_zero(notDigit) >> 3;  // 8 where every byte is a digit
}

// The value of the first length digit values of a word: moved to the top
// bytes, with zeros as leading digits below; in two shifts, as one of 64
// (for no digit) is not defined.
[[gnu::always_inline]] inline std::uint64_t LeadingDigitValue(std::uint64_t values, int length) noexcept {
  const int half = 32 - 4 * length;
  return EightDigitValues(values << half << half);
}

// Takes the run of digits from p on into m (which wraps past 19 digits) and
// count, eight bytes at a time.
[[gnu::always_inline]] inline void TakeDigitRun(const char*& p, const char* begin, const char* end, std::uint64_t& m,
                                                int& count) noexcept {
  for (;;) {
    const std::uint64_t values = LoadUpToEight(p, begin, end) ^ kZeroDigits;
    const int length = LeadingDigitCount(values);
    m = m * kSmallPowersOfTen[static_cast<std::size_t>(length)] + LeadingDigitValue(values, length);
    p += length;
    count += length;
    if (length < 8) return;
  }
}

// The digits of a number from p on, up to its exponent: M, and how many
// digits stand before and after the separator; p moves past them. The
// first word holds the integer part and, in the common shapes, the
// separator and the start of the fraction.
struct Digits {
  std::uint64_t m = 0;  // wraps past 19 digits
  int integer = 0, fraction = 0;
};

// kRoomy: sixteen bytes or more from p on, so the two words are loaded as
// they stand.
template <bool kRoomy>
[[gnu::always_inline]] inline Digits TakeDigits(const char*& p, const char* begin, const char* end,
                                               char separator) noexcept {
  Digits digits;
  const std::uint64_t first = (kRoomy ? LoadBytes<8>(p) : LoadUpToEight(p, begin, end)) ^ kZeroDigits;
  const int integer = LeadingDigitCount(first);
  if (integer == 8) [[unlikely]] {
    // Eight integer digits or more: run by run after the first eight.
    digits.m = EightDigitValues(first);
    digits.integer = 8;
    p += 8;
    if (p != end && IsDigit(*p)) TakeDigitRun(p, begin, end, digits.m, digits.integer);
    if (p != end && *p == separator) {
      ++p;
      TakeDigitRun(p, begin, end, digits.m, digits.fraction);
    }
    return digits;
  }
  digits.integer = integer;
  if ((!kRoomy && end - p == integer) ||
      static_cast<unsigned char>(first >> (8 * integer)) != (static_cast<unsigned char>(separator) ^ 0x30)) {
    digits.m = LeadingDigitValue(first, integer);
    p += integer;
    return digits;
  }
  // The separator taken out of the word: the integer digits move up a byte
  // over it, and a zero comes in below them as a leading digit. The digits
  // then run on into the next word, which is loaded from a place known at
  // once rather than from where the separator turned out to be.
  const std::uint64_t below = (std::uint64_t{1} << (8 * integer)) - 1;
  const std::uint64_t folded = ((first & below) << 8) | (first & ~((below << 8) | 0xFF));
  const int length = LeadingDigitCount(folded);
  digits.fraction = length - 1 - integer;
  if (length < 8) {
    digits.m = LeadingDigitValue(folded, length);
    p += length;
    return digits;
  }
  const std::uint64_t second = (kRoomy ? LoadBytes<8>(p + 8) : LoadUpToEight(p + 8, begin, end)) ^ kZeroDigits;
  const int more = LeadingDigitCount(second);
  digits.m = EightDigitValues(folded) * kSmallPowersOfTen[static_cast<std::size_t>(more)] + LeadingDigitValue(second, more);
  digits.fraction += more;
  p += 8 + more;
  // Sixteen bytes of digits and the separator are the most a table's
  // number has. Whether more follow is asked of the byte behind them, a
  // branch rather than a further word whose count the number's end, and so
  // the next field's start, would wait for.
  if (more == 8 && p != end && IsDigit(*p)) [[unlikely]] {
    TakeDigitRun(p, begin, end, digits.m, digits.fraction);
  }
  return digits;
}

// The exponent after "E" or "e", if any, of at most three digits: all are
// taken, as two make less than 500. p moves past it.
[[gnu::always_inline]] inline int TakeShortExponent(const char*& p, const char* end) noexcept {
  int exponent = 0;
  if (p == end || (*p | 0x20) != 'e') [[likely]] return 0;
  ++p;
  bool negative = false;
  if (p != end && (*p == '+' || *p == '-')) negative = *p++ == '-';
  for (int digits = 0; digits < 3 && p != end && IsDigit(*p); ++digits) exponent = exponent * 10 + (*p++ - '0');
  return negative ? -exponent : exponent;
}

// M * 10^scale with its sign, for an M of at most 19 digits, into value:
// from one exact operand and one exact power where it can, as a single
// rounding, else from the product; false where neither decides.
[[gnu::always_inline]] inline bool CommonShapeValue(std::uint64_t m, int scale, bool negative, double& value) noexcept {
  const std::uint64_t sign = negative ? std::uint64_t{1} << 63 : 0;
  const auto signed_ = [sign, &value](double magnitude) {
    value = std::bit_cast<double>(std::bit_cast<std::uint64_t>(magnitude) | sign);
    return true;
  };
  // A zero M is exact too, and gives a zero of the sign.
  if (m <= (std::uint64_t{1} << 53) && scale >= -22 && scale <= 22) [[likely]] {
    const double v = static_cast<double>(m);
    return signed_(scale < 0 ? v / kExactPowersOfTen[static_cast<std::size_t>(-scale)]
                             : v * kExactPowersOfTen[static_cast<std::size_t>(scale)]);
  }
  if (m == 0) return signed_(0.0);
  if (const auto product = NearestDoubleByProduct(m, scale)) return signed_(*product);
  return false;
}

// The value of a number of the common shapes from p on into value, and
// where its text ends; nullptr for Read to decide. A text ends at end; a
// field (kField) at the space that follows it, with the bytes up to end
// there to be looked at. Those bytes are only ever taken as digits, a sign,
// the separator or an exponent, so unless the separator is a space, a field
// ends where ReadNumber's text of it would.
template <bool kField>
[[gnu::always_inline]] inline const char* ReadCommonShape(const char* p, const char* const end, char separator,
                                                          double& value) noexcept {
  const char* const begin = p;
  if (p == end || *p == ' ') return nullptr;
  const bool negative = *p == '-';
  if (negative || *p == '+') ++p;
  // A field mostly has a row's other fields behind it.
  const Digits digits = kField && end - p >= 16 ? TakeDigits<true>(p, begin, end, separator)
                                                : TakeDigits<false>(p, begin, end, separator);
  const int count = digits.integer + digits.fraction;
  if (count == 0 || count > 19) return nullptr;
  int exponent = 0;
  if constexpr (kField) {
    if (p == end || *p != ' ') [[unlikely]] {
      exponent = TakeShortExponent(p, end);
      if (p == end || *p != ' ') return nullptr;
    }
  } else {
    exponent = TakeShortExponent(p, end);
    if (p != end) return nullptr;
  }
  return CommonShapeValue(digits.m, exponent - digits.fraction, negative, value) ? p : nullptr;
}

[[gnu::noinline]] ReadResult ReadWithoutShortcut(std::string_view text, char separator) noexcept {
  if constexpr (kHardwareExtended) {
    return Read<ExtendedProductInHardware>(text, separator);
  } else {
    return Read<ExtendedProductInIntegers>(text, separator);
  }
}

}  // namespace

ReadResult ReadNumber(std::string_view text, char separator) noexcept {
  if (double value; ReadCommonShape<false>(text.data(), text.data() + text.size(), separator, value) != nullptr) {
    return {value};
  }
  return ReadWithoutShortcut(text, separator);
}

const char* ReadCommonField(const char* p, const char* end, char separator, double& value) noexcept {
  return ReadCommonShape<true>(p, end, separator, value);
}

ReadResult ReadNumberWithoutShortcut(std::string_view text, char separator) noexcept {
  return ReadWithoutShortcut(text, separator);
}

ReadResult ReadNumberInIntegers(std::string_view text, char separator) noexcept {
  return Read<ExtendedProductInIntegers>(text, separator);
}

double TextToNumber(std::string_view text) { return TextToNumber(text, DecimalSeparator()); }

double TextToNumber(std::string_view text, char separator) {
  const ReadResult result = ReadNumber(text, separator);
  switch (result.status) {
    case ReadStatus::ok:
      return result.value;
    case ReadStatus::overflow:
      throw EOverflow("Floating point overflow");
    default: {
      std::string message;
      message.reserve(text.size() + 40);
      message.append("'").append(text).append("' is not a valid floating point value");
      throw EConvertError(std::move(message));
    }
  }
}
