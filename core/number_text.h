// The text form of numbers in the column table: at most 15 significant
// digits, a decimal separator given or the process-wide one, "E" exponents outside
// 0.0001 <= |x| < 1e15. Locale-free; no allocation beyond a returned string.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// The separator both conversions use. "." until set.
char DecimalSeparator() noexcept;
void SetDecimalSeparator(char separator) noexcept;
// A locale's decimal symbol as bytes: a symbol of exactly one byte is the
// separator, anything else gives '.'.
char DecimalSeparatorFromSymbol(std::string_view symbol) noexcept;

inline constexpr std::size_t kMaxNumberText = 22;

// 0.d1 d2 ... dk x 10^exponent, k from 1 to 15, d1 and dk not '0'.
struct DecimalForm {
  bool negative = false;
  int count = 0;
  int exponent = 0;
  char digits[15] = {};
};
// The two-stage rounding of a finite, non-zero value.
DecimalForm ToDecimalForm(double value) noexcept;
// Writes form as fixed or scientific text into out (room for kMaxNumberText
// bytes) and returns its length.
std::size_t LayoutNumber(const DecimalForm& form, char separator, char* out) noexcept;

// Writes the text of value into out (room for kMaxNumberText), returns its length.
std::size_t FormatNumber(double value, char separator, char* out) noexcept;
// The text of value with separator, as a string.
std::string NumberToText(double value, char separator);
// NumberToText with DecimalSeparator().
std::string NumberToText(double value);

enum class ReadStatus {
  ok,
  no_digits,            // neither a digit nor the separator before the exponent
  exponent_too_long,    // a digit after the exponent reached 500
  trailing_character,   // anything but blanks after the number
  beyond_extended,      // the digits or the value beyond the 64-bit-significand range
  overflow,             // within that range, but rounds to an infinite double
};
struct ReadResult {
  double value = 0;  // the nearest double; meaningful only with ok
  ReadStatus status = ReadStatus::ok;
};
// Reads text with the given separator; never throws, never allocates. The
// common shapes (a sign, up to 19 digits with the separator among them, an
// exponent of up to three digits, no blanks) take a shortcut; every other
// text, and the few values the shortcut cannot decide, are read as
// ReadNumberWithoutShortcut reads them.
ReadResult ReadNumber(std::string_view text, char separator) noexcept;
// The shortcut alone on a field of a table's row: the number from p on, up
// to the first space, where its text is of the common shapes and the
// shortcut decides it; its value into value and the space returned. Else
// nullptr, and ReadNumber on the field's text decides. Reads nothing
// outside [p, end); separator is not a space, CR or LF, which would be
// taken for the number's end or its row's.
const char* ReadCommonField(const char* p, const char* end, char separator, double& value) noexcept;
// The reader without that shortcut: the grammar taken apart in full, then
// the value by exact operands, the 64-bit-significand product, or the
// digits. The same result as ReadNumber for every text.
ReadResult ReadNumberWithoutShortcut(std::string_view text, char separator) noexcept;
// ReadNumberWithoutShortcut with the 64-bit-significand arithmetic done in
// integers alone, which is what it does where long double is not that
// format. The same result for every text.
ReadResult ReadNumberInIntegers(std::string_view text, char separator) noexcept;
// ReadNumber; throws EConvertError naming the text as passed, or EOverflow.
double TextToNumber(std::string_view text, char separator);
// TextToNumber with DecimalSeparator().
double TextToNumber(std::string_view text);
