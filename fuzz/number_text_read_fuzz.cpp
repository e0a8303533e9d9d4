// TextToNumber on any bytes, under either decimal separator: it returns a
// finite double or raises EConvertError naming the text or EOverflow, and
// ReadNumber, the reader beneath it, gives the same verdict with its
// shortcut for the common shapes and without it, with its
// 64-bit-significand arithmetic from the hardware and in integers alike.
// The verdict is also held against the grammar written out a second time
// here, apart from the reader, and the value against exact integer
// arithmetic: the nearest double, halfway cases to even.

#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <typeinfo>

#include "core/errors.h"
#include "core/number_text.h"
#include "fuzz/big_number.h"
#include "fuzz/fuzz_check.h"

namespace {

constexpr bool IsDigit(char c) { return c >= '0' && c <= '9'; }

bool SameBits(double a, double b) { return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b); }

// What the grammar makes of a text: whether it is a number at all and, if
// so, value = sign * M * 10^scale.
struct Shape {
  bool number = false;
  bool negative = false;
  std::string digits;  // M without leading zeros: empty when M is zero
  long long scale = 0;
};

Shape ShapeOf(std::string_view t, char separator) {
  Shape shape;
  std::size_t i = 0;
  const auto skipBlanks = [&] {
    while (i < t.size() && t[i] == ' ') ++i;
  };
  bool inFraction = false;
  long long fractionDigits = 0;
  const auto takeDigits = [&] {
    for (; i < t.size() && IsDigit(t[i]); ++i) {
      if (!shape.digits.empty() || t[i] != '0') shape.digits += t[i];
      if (inFraction) ++fractionDigits;
    }
  };

  skipBlanks();
  if (i < t.size() && (t[i] == '+' || t[i] == '-')) shape.negative = t[i++] == '-';
  const std::size_t integerBegin = i;
  takeDigits();
  const bool integerMet = i != integerBegin;
  bool separatorMet = false;
  if (i < t.size() && t[i] == separator) {
    separatorMet = true;
    inFraction = true;
    ++i;
    takeDigits();
  }
  if (!integerMet && !separatorMet) return shape;

  long long exponent = 0;
  if (i < t.size() && (t[i] == 'E' || t[i] == 'e')) {
    ++i;
    bool negativeExponent = false;
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) negativeExponent = t[i++] == '-';
    for (; i < t.size() && IsDigit(t[i]); ++i) {
      if (exponent >= 500) return shape;  // a digit after the one that reached 500
      exponent = exponent * 10 + (t[i] - '0');
    }
    if (negativeExponent) exponent = -exponent;
  }
  skipBlanks();
  if (i != t.size()) return shape;
  shape.number = true;
  shape.scale = exponent - fractionDigits;
  return shape;
}

// Where the 64-bit-significand format overflows, rounding to nearest: half
// a unit above its largest value (2^64 - 1) * 2^16320.
const BigNumber& ExtendedLimit() {
  static const BigNumber limit = [] {
    BigNumber w(UINT64_MAX);
    w.MultiplyAdd(2, 1);  // 2^65 - 1, to be scaled by 2^16319
    return w;
  }();
  return limit;
}

// Checks that the reader's result is the nearest double to M * 10^scale,
// with halfway cases going to the even one.
void CheckNearest(const BigNumber& m, long long scale, double value) {
  const auto compare = [&](std::uint64_t w, long long f) {
    return CompareDecimalWithBinary(m, scale, BigNumber(w), f);
  };
  if (value == 0) {
    FUZZ_CHECK(compare(1, -1075) <= 0);  // at most half the smallest subnormal
    return;
  }
  const auto bits = std::bit_cast<std::uint64_t>(value);
  const auto biased = static_cast<long long>(bits >> 52);
  const std::uint64_t fraction = bits & ((std::uint64_t{1} << 52) - 1);
  // value = w * 2^f; the midpoints to its neighbours lie half a unit away,
  // and the one below a quarter unit away at a power of two (not subnormal).
  const std::uint64_t w = biased == 0 ? fraction : fraction | (std::uint64_t{1} << 52);
  const long long f = biased == 0 ? -1074 : biased - 1075;
  const bool even = (w & 1) == 0;
  const int above = compare(2 * w + 1, f - 1);
  const int below = fraction == 0 && biased > 1 ? compare(4 * w - 1, f - 2) : compare(2 * w - 1, f - 1);
  FUZZ_CHECK(above < 0 || (above == 0 && even));
  FUZZ_CHECK(below > 0 || (below == 0 && even));
}

// The verdict on a number of the grammar, decided exactly: M and the value
// within the 64-bit-significand range, the value below 2^1024 - 2^970 where
// a double's rounding reaches infinity, and then the nearest double.
void CheckValue(const Shape& shape, const ReadResult& read) {
  if (shape.digits.empty()) {
    FUZZ_CHECK(read.status == ReadStatus::ok && read.value == 0);
    return;
  }
  const BigNumber m = BigNumber::FromDigits(shape.digits);
  if (CompareDecimalWithBinary(m, 0, ExtendedLimit(), 16319) >= 0 ||
      CompareDecimalWithBinary(m, shape.scale, ExtendedLimit(), 16319) >= 0) {
    FUZZ_CHECK(read.status == ReadStatus::beyond_extended);
    return;
  }
  if (CompareDecimalWithBinary(m, shape.scale, BigNumber((std::uint64_t{1} << 54) - 1), 970) >= 0) {
    FUZZ_CHECK(read.status == ReadStatus::overflow);
    return;
  }
  FUZZ_CHECK(read.status == ReadStatus::ok);
  CheckNearest(m, shape.scale, std::fabs(read.value));
}

void CheckUnder(std::string_view text, char separator) {
  const ReadResult read = ReadNumber(text, separator);
  // The reader without its shortcut, and that with its 64-bit-significand
  // arithmetic in integers, decide the same, to the bit.
  const ReadResult withoutShortcut = ReadNumberWithoutShortcut(text, separator);
  FUZZ_CHECK(withoutShortcut.status == read.status);
  FUZZ_CHECK(read.status != ReadStatus::ok || SameBits(withoutShortcut.value, read.value));
  const ReadResult inIntegers = ReadNumberInIntegers(text, separator);
  FUZZ_CHECK(inIntegers.status == read.status);
  FUZZ_CHECK(read.status != ReadStatus::ok || SameBits(inIntegers.value, read.value));
  const bool readsAsNumber = read.status == ReadStatus::ok || read.status == ReadStatus::overflow ||
                             read.status == ReadStatus::beyond_extended;

  const Shape shape = ShapeOf(text, separator);
  FUZZ_CHECK(shape.number == readsAsNumber);
  if (shape.number) CheckValue(shape, read);
  if (read.status == ReadStatus::ok) {
    FUZZ_CHECK(std::isfinite(read.value));
    FUZZ_CHECK(std::signbit(read.value) == shape.negative);
  }

  try {
    const double value = TextToNumber(text, separator);
    FUZZ_CHECK(read.status == ReadStatus::ok);
    FUZZ_CHECK(SameBits(value, read.value));
  } catch (const EOverflow& error) {
    FUZZ_CHECK(typeid(error) == typeid(EOverflow));
    FUZZ_CHECK(read.status == ReadStatus::overflow);
    FUZZ_CHECK(error.Message() == "Floating point overflow");
  } catch (const EConvertError& error) {
    FUZZ_CHECK(typeid(error) == typeid(EConvertError));
    FUZZ_CHECK(read.status != ReadStatus::ok && read.status != ReadStatus::overflow);
    FUZZ_CHECK(error.Message() == "'" + std::string(text) + "' is not a valid floating point value");
  } catch (...) {
    FUZZ_FAIL("TextToNumber raised neither EConvertError nor EOverflow");
  }

  // Under "," a text without "." reads as its copy with "." for "," does
  // under ".": the reader's two paths for the separators must agree.
  if (separator == ',' && text.find('.') == std::string_view::npos) {
    std::string swapped(text);
    for (char& c : swapped) {
      if (c == ',') c = '.';
    }
    const ReadResult other = ReadNumber(swapped, '.');
    FUZZ_CHECK(other.status == read.status);
    FUZZ_CHECK(read.status != ReadStatus::ok || SameBits(other.value, read.value));
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  CheckUnder(text, '.');
  CheckUnder(text, ',');
  return 0;
}
