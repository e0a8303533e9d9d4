// TextToNumber on any bytes, under either decimal separator: it returns a
// finite double or raises EConvertError naming the text or EOverflow, and
// ReadNumber, the reader beneath it, gives the same verdict. The verdict is
// also held against the grammar written out a second time here, apart from
// the reader, and against the magnitude that the text's digits imply.

#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <typeinfo>

#include "core/errors.h"
#include "core/number_text.h"
#include "fuzz/fuzz_check.h"

namespace {

constexpr bool IsDigit(char c) { return c >= '0' && c <= '9'; }

bool SameBits(double a, double b) { return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b); }

// What the grammar makes of a text: whether it is a number at all and, if
// so, value = sign * M * 10^scale, with M's digit count less leading zeros.
struct Shape {
  bool number = false;
  bool negative = false;
  long long digits = 0;  // 0 when M is zero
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
      if (shape.digits > 0 || t[i] != '0') ++shape.digits;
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

// The decimal exponent of the value's leading digit decides the outcome,
// except next to the two limits, where the digits decide: the largest
// double lies in [1E308, 1E309), the largest 64-bit-significand value in
// [1E4932, 1E4933). Those two decades are left to the unit tests.
void CheckMagnitude(const Shape& shape, const ReadResult& read) {
  if (shape.digits == 0) {
    FUZZ_CHECK(read.status == ReadStatus::ok && read.value == 0);
    return;
  }
  const long long integerExponent = shape.digits - 1;
  const long long valueExponent = integerExponent + shape.scale;
  if (integerExponent > 4932 || valueExponent > 4932) {
    FUZZ_CHECK(read.status == ReadStatus::beyond_extended);
    return;
  }
  if (integerExponent == 4932 || valueExponent == 4932) return;
  if (valueExponent >= 309) {
    FUZZ_CHECK(read.status == ReadStatus::overflow);
  } else if (valueExponent <= 307) {
    FUZZ_CHECK(read.status == ReadStatus::ok);
    const double magnitude = std::fabs(read.value);
    if (valueExponent >= -307) {
      const double decade = std::pow(10.0, static_cast<double>(valueExponent));
      FUZZ_CHECK(magnitude >= decade * (1 - 1e-15) && magnitude <= decade * 10 * (1 + 1e-15));
    } else {
      FUZZ_CHECK(magnitude <= 1e-307 * (1 + 1e-15));  // subnormal, or zero
    }
  }
}

void CheckUnder(std::string_view text, char separator) {
  const ReadResult read = ReadNumber(text, separator);
  const bool readsAsNumber = read.status == ReadStatus::ok || read.status == ReadStatus::overflow ||
                             read.status == ReadStatus::beyond_extended;

  const Shape shape = ShapeOf(text, separator);
  FUZZ_CHECK(shape.number == readsAsNumber);
  if (shape.number) CheckMagnitude(shape, read);
  if (read.status == ReadStatus::ok) {
    FUZZ_CHECK(std::isfinite(read.value));
    FUZZ_CHECK(std::signbit(read.value) == shape.negative);
  }

  SetDecimalSeparator(separator);
  try {
    const double value = TextToNumber(text);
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
  SetDecimalSeparator('.');
  return 0;
}
