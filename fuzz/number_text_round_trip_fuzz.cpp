// Every double, taken from eight bytes as its bit pattern, under either
// decimal separator: NumberToText writes at most 22 characters in the table
// form (no trailing zero after the separator, no separator without a digit
// behind it, at most 15 significant digits, "E" exactly outside 0.0001 to
// 1E15), and TextToNumber reads it back, with or without the reader's
// shortcut, to a value that agrees with it to the digits written: written again, it gives the same text. The digits are
// checked against the two-stage rounding in exact integer arithmetic. Zero reads
// back, INF, -INF and NAN do not read, and only a text beyond the largest
// double raises EOverflow.

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <string_view>

#include "core/errors.h"
#include "core/number_text.h"
#include "fuzz/big_number.h"
#include "fuzz/fuzz_check.h"

namespace {

constexpr bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The written text taken apart: its significant digits and the decimal
// exponent of the first of them (1.5 has 0, 0.015 has -2, 1.5E20 has 20).
struct Written {
  bool negative = false;
  std::string digits;
  long long exponent = 0;
};

// Checks the layout of a text written for a finite, non-zero value.
Written TakeApart(std::string_view text, char separator) {
  FUZZ_CHECK(text.size() <= 22);  // "-d.ddddddddddddddE-ddd"
  Written written;
  std::size_t i = 0;
  if (text.starts_with('-')) {
    written.negative = true;
    ++i;
  }
  const std::size_t exponentAt = std::min(text.find('E'), text.size());
  const std::string_view mantissa = text.substr(i, exponentAt - i);
  const std::size_t separatorAt = std::min(mantissa.find(separator), mantissa.size());
  const std::string_view integer = mantissa.substr(0, separatorAt);
  const std::string_view fraction = mantissa.substr(std::min(separatorAt + 1, mantissa.size()));
  FUZZ_CHECK(!integer.empty() && std::all_of(integer.begin(), integer.end(), IsDigit));
  FUZZ_CHECK(std::all_of(fraction.begin(), fraction.end(), IsDigit));
  if (separatorAt != mantissa.size()) FUZZ_CHECK(!fraction.empty() && !fraction.ends_with('0'));

  if (exponentAt != text.size()) {
    // Scientific: one non-zero digit before the separator, an exponent
    // without plus sign or leading zeros, for N - 1 >= 15 or N - 1 <= -5.
    FUZZ_CHECK(integer.size() == 1 && integer != "0");
    std::string_view exponent = text.substr(exponentAt + 1);
    const bool negativeExponent = exponent.starts_with('-');
    if (negativeExponent) exponent.remove_prefix(1);
    FUZZ_CHECK(!exponent.empty() && !exponent.starts_with('0'));
    FUZZ_CHECK(std::all_of(exponent.begin(), exponent.end(), IsDigit));
    int e = 0;
    std::from_chars(exponent.data(), exponent.data() + exponent.size(), e);
    written.exponent = negativeExponent ? -e : e;
    FUZZ_CHECK(written.exponent >= 15 || written.exponent <= -5);
    written.digits = std::string(integer).append(fraction);
  } else if (integer == "0") {
    // Below one: "0", the separator, at most three zeros, the digits.
    const std::size_t zeros = std::min(fraction.find_first_not_of('0'), fraction.size());
    FUZZ_CHECK(zeros < fraction.size() && zeros <= 3);
    written.exponent = -static_cast<long long>(zeros) - 1;
    written.digits = fraction.substr(zeros);
  } else {
    // An integer part of at most 15 digits, the first not zero.
    FUZZ_CHECK(!integer.starts_with('0') && integer.size() <= 15);
    written.exponent = static_cast<long long>(integer.size()) - 1;
    written.digits = std::string(integer).append(fraction);
  }
  FUZZ_CHECK(written.digits.size() <= 15);
  return written;
}

// The digits are the two-stage rounding of x. With T the 15 digits as an
// integer and N = exponent + 1, the 18-digit D of the first stage, the
// nearest integer to |x| * 10^(18 - N) with halves to even, must lie in
// [1000 T - 500, 1000 T + 499] for the second stage to give T; that is
// 1000 T - 500.5 <= |x| * 10^(18 - N) < 1000 T + 499.5. A T of 10^14 may
// also come from a D of 999999999999999500 or more one decade lower.
void CheckDigits(const Written& written, double x) {
  std::string padded = written.digits;
  padded.resize(15, '0');
  std::uint64_t t = 0;
  std::from_chars(padded.data(), padded.data() + padded.size(), t);

  // 2|x| = w * 2^f exactly.
  const auto bits = std::bit_cast<std::uint64_t>(std::fabs(x));
  const auto biased = static_cast<long long>(bits >> 52);
  const std::uint64_t fraction = bits & ((std::uint64_t{1} << 52) - 1);
  const BigNumber w(biased == 0 ? fraction : fraction | (std::uint64_t{1} << 52));
  const long long f = (biased == 0 ? -1074 : biased - 1075) + 1;

  const long long n = written.exponent + 1;
  const int low = written.digits == "1"
                      ? CompareDecimalWithBinary(BigNumber(2000000000000000000 - 1001), n - 19, w, f)
                      : CompareDecimalWithBinary(BigNumber(2000 * t - 1001), n - 18, w, f);
  FUZZ_CHECK(low <= 0);
  FUZZ_CHECK(CompareDecimalWithBinary(BigNumber(2000 * t + 999), n - 18, w, f) > 0);
}

// The digits of 2^1024 - 2^970, half a unit above the largest double, where
// rounding to a double reaches infinity; the long double holds it exactly.
const std::string& OverflowDigits() {
  static const std::string digits = [] {
    const long double limit = std::ldexp(static_cast<long double>((std::uint64_t{1} << 54) - 1), 970);
    char text[64];
    const char* const end = std::to_chars(text, text + sizeof text, limit, std::chars_format::scientific, 30).ptr;
    std::string d(text, static_cast<std::size_t>(end - text));
    FUZZ_CHECK(d.ends_with("e+308"));
    return d.substr(0, 1) + d.substr(2, 30);
  }();
  return digits;
}

// Whether the written value is at or above 2^1024 - 2^970. The limit has
// more significant digits than any text, so the two are never equal.
bool BeyondLargestDouble(const Written& written) {
  if (written.exponent != 308) return written.exponent > 308;
  std::string padded = written.digits;
  padded.resize(OverflowDigits().size(), '0');
  return padded > OverflowDigits();
}

void CheckUnreadable(const std::string& text, char separator) {
  try {
    TextToNumber(text, separator);
    FUZZ_FAIL("the text of a value that is no number was read");
  } catch (const EConvertError& error) {
    FUZZ_CHECK(error.Message() == "'" + text + "' is not a valid floating point value");
  }
}

void CheckUnder(double x, char separator) {
  const std::string text = NumberToText(x, separator);
  char formatted[22];
  FUZZ_CHECK(std::string_view(formatted, FormatNumber(x, separator, formatted)) == text);
  // The reader's shortcut, which these texts take, decides as the reader without it.
  const ReadResult read = ReadNumber(text, separator), exact = ReadNumberWithoutShortcut(text, separator);
  FUZZ_CHECK(read.status == exact.status);
  FUZZ_CHECK(std::bit_cast<std::uint64_t>(read.value) == std::bit_cast<std::uint64_t>(exact.value));

  if (std::isnan(x)) {
    FUZZ_CHECK(text == "NAN");
    CheckUnreadable(text, separator);
    return;
  }
  if (std::isinf(x)) {
    FUZZ_CHECK(text == (x > 0 ? "INF" : "-INF"));
    CheckUnreadable(text, separator);
    return;
  }
  if (x == 0) {
    FUZZ_CHECK(text == "0");
    const double back = TextToNumber(text, separator);
    FUZZ_CHECK(back == 0 && !std::signbit(back));
    return;
  }

  const Written written = TakeApart(text, separator);
  FUZZ_CHECK(written.negative == (x < 0));
  CheckDigits(written, x);
  const bool beyond = BeyondLargestDouble(written);
  try {
    const double back = TextToNumber(text, separator);
    FUZZ_CHECK(!beyond);
    FUZZ_CHECK(std::isfinite(back) && std::signbit(back) == std::signbit(x));
    FUZZ_CHECK(NumberToText(back, separator) == text);
    // x lies within half a unit of the text's 15th digit, plus half a unit
    // of its 18th from the first rounding stage, and that unit is at most
    // 1e-14 of the value; back lies within half a unit of its own last
    // place, 2^-53 of it, or half the smallest subnormal.
    const double bound = (0.5005e-14 + 0x1p-53) * std::max(std::fabs(x), std::fabs(back)) +
                         std::numeric_limits<double>::denorm_min();
    FUZZ_CHECK(std::fabs(back - x) <= bound);
  } catch (const EOverflow& error) {
    FUZZ_CHECK(beyond);
    FUZZ_CHECK(error.Message() == "Floating point overflow");
  } catch (const EConvertError&) {
    FUZZ_FAIL("the text written for a finite value does not read");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::uint64_t bits = 0;
  std::memcpy(&bits, data, std::min(size, sizeof bits));
  const double x = std::bit_cast<double>(bits);
  CheckUnder(x, '.');
  CheckUnder(x, ',');

  // The separator is the only difference between the two texts.
  std::string point = NumberToText(x, '.');
  std::replace(point.begin(), point.end(), '.', ',');
  FUZZ_CHECK(NumberToText(x, ',') == point);
  return 0;
}
