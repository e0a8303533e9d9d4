#include "chart/label_text.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <string_view>
#include <utility>

#include "core/number_text.h"
#include "exact/decimal_rounding.h"

namespace {

// digits x 10^exponent rounded to three decimals, halves to even: the
// digits below the third decimal dropped, what is kept rounded.
void RoundToThousandths(std::string& digits, int& exponent) {
  if (exponent >= -3) return;
  const std::size_t drop = static_cast<std::size_t>(-3 - exponent);
  if (drop > digits.size()) digits.insert(0, drop - digits.size(), '0');
  const std::size_t keep = digits.size() - drop;
  const bool carried = RoundDigitsAt(digits, keep, HalfRule::kToEven);
  digits.resize(keep);
  if (carried) digits.insert(0, 1, '1');
  exponent = -3;
}

// The sign, digits and decimal exponent of an exact decimal as "#,##0.###":
// rounded to three decimals, halves to even; groups of three digits; no
// trailing zeros after the separator; no sign on a value that rounds to 0.
std::string DecimalLabelText(bool negative, std::string digits, int exponent, char separator) {
  RoundToThousandths(digits, exponent);
  // The whole part is the digits before the decimals and then exponent
  // zeros; the text is sized once and written in place, as a label of the
  // largest doubles runs to 400 characters.
  const std::size_t zeros = exponent > 0 ? static_cast<std::size_t>(exponent) : 0;
  const std::size_t fractionDigits = exponent < 0 ? static_cast<std::size_t>(-exponent) : 0;
  if (digits.size() <= fractionDigits) digits.insert(0, fractionDigits + 1 - digits.size(), '0');
  std::string_view lead = std::string_view(digits).substr(0, digits.size() - fractionDigits);
  std::string_view fraction = std::string_view(digits).substr(digits.size() - fractionDigits);
  // Leading zeros go, down to one "0" where the whole part is zero.
  while (lead.size() > 1 && lead.front() == '0') lead.remove_prefix(1);
  const bool wholeZero = lead.front() == '0';
  const std::size_t trailingZeros = wholeZero ? 0 : zeros;
  while (!fraction.empty() && fraction.back() == '0') fraction.remove_suffix(1);

  const char group = separator == ',' ? '.' : ',';
  const bool sign = negative && (!wholeZero || !fraction.empty());
  const std::size_t wholeSize = lead.size() + trailingZeros;
  const std::size_t size = (sign ? 1 : 0) + wholeSize + (wholeSize - 1) / 3 + (fraction.empty() ? 0 : 1 + fraction.size());
  std::string text(size, '0');
  char* out = text.data();
  if (sign) *out++ = '-';
  // The whole part in groups of three from the right: lead's digits, then
  // its zeros, already in place, a group at a time.
  std::size_t nextGroup = (wholeSize - 1) % 3 + 1;  // digits before the next group separator
  for (std::size_t i = 0; i < lead.size(); ++i) {
    if (i == nextGroup) *out++ = group, nextGroup += 3;
    *out++ = lead[i];
  }
  for (std::size_t i = lead.size(); i < wholeSize;) {
    if (i == nextGroup) *out++ = group, nextGroup += 3;
    const std::size_t run = std::min(nextGroup, wholeSize) - i;
    out += run;
    i += run;
  }
  if (!fraction.empty()) {
    *out++ = separator;
    for (const char digit : fraction) *out++ = digit;
  }
  return text;
}

// The multiple of a mark to 15 significant digits, halves up, laid out as
// the number text lays out its digits: 0.d1 d2 ... x 10^exponent. Zero, with
// no digits to lay out, has a count of 0.
DecimalForm NumberTextDigits(LabelMultiple multiple, DecimalStep step) {
  DecimalForm form;
  if (multiple == 0) return form;
  std::string digits = MultipleDigits(multiple, step);
  form.negative = multiple < 0;
  form.exponent = static_cast<int>(digits.size()) + step.exponent;
  if (digits.size() > 15) {
    if (RoundDigitsAt(digits, 15, HalfRule::kUp)) {
      digits[0] = '1';  // all nines carried into one digit more
      ++form.exponent;
    }
    digits.resize(15);
  }
  while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
  form.count = static_cast<int>(digits.size());
  std::copy(digits.begin(), digits.end(), form.digits);
  return form;
}

bool SameNumberText(const DecimalForm& a, const DecimalForm& b) {
  return a.negative == b.negative && a.count == b.count && a.exponent == b.exponent &&
         std::equal(a.digits, a.digits + a.count, b.digits);
}

// The multiple of a mark rounded to thousandths, as "#,##0.###" reads it:
// its digits without leading zeros, and a sign only where they are not 0.
struct Thousandths {
  bool negative = false;
  std::string digits;
  friend bool operator==(const Thousandths&, const Thousandths&) = default;
};

Thousandths ThousandthsOf(LabelMultiple multiple, DecimalStep step) {
  Thousandths rounded{multiple < 0, MultipleDigits(multiple, step)};
  int exponent = step.exponent;
  RoundToThousandths(rounded.digits, exponent);
  const std::size_t lead = rounded.digits.find_first_not_of('0');
  rounded.digits.erase(0, std::min(lead, rounded.digits.size()));
  if (rounded.digits.empty()) rounded.negative = false;
  return rounded;
}

}  // namespace

std::string LabelText(double value, char separator) {
  if (!std::isfinite(value)) return NumberLabelText(value, separator);
  // Fixed form with three decimals, correctly rounded from the double; the
  // largest double has 309 integer digits.
  char fixed[400];
  const auto end = std::to_chars(fixed, fixed + sizeof fixed, value, std::chars_format::fixed, 3).ptr;
  std::string_view digits(fixed, static_cast<std::size_t>(end - fixed));
  const bool negative = digits.front() == '-';
  if (negative) digits.remove_prefix(1);
  std::string plain;
  plain.reserve(digits.size());
  for (const char c : digits) {
    if (c != '.') plain += c;
  }
  return DecimalLabelText(negative, std::move(plain), -3, separator);
}

std::string NumberLabelText(double value, char separator) {
  char text[kMaxNumberText];
  return std::string(text, FormatNumber(value, separator, text));
}

std::string MarkText(const LatticeMark& mark, DecimalStep step, LabelForm form, char separator) {
  if (form == LabelForm::kGrouped) {
    if (step.mantissa == 0) return LabelText(mark.value, separator);
    return DecimalLabelText(mark.multiple < 0, MultipleDigits(mark.multiple, step), step.exponent, separator);
  }
  if (step.mantissa == 0 || mark.multiple == 0) return NumberLabelText(mark.value, separator);
  char text[kMaxNumberText];
  return std::string(text, LayoutNumber(NumberTextDigits(mark.multiple, step), separator, text));
}

bool MarksReadAlike(const std::vector<LatticeMark>& marks, DecimalStep step, LabelForm form) {
  if (marks.size() < 2 || step.mantissa == 0) return false;
  if (form == LabelForm::kGrouped) {
    // Multiples of a thousandth or more are written exactly: no two alike.
    if (step.exponent >= -3) return false;
    Thousandths before = ThousandthsOf(marks[0].multiple, step);
    for (std::size_t i = 1; i < marks.size(); ++i) {
      Thousandths next = ThousandthsOf(marks[i].multiple, step);
      if (next == before) return true;
      before = std::move(next);
    }
    return false;
  }
  DecimalForm before = NumberTextDigits(marks[0].multiple, step);
  for (std::size_t i = 1; i < marks.size(); ++i) {
    const DecimalForm next = NumberTextDigits(marks[i].multiple, step);
    if (SameNumberText(next, before)) return true;
    before = next;
  }
  return false;
}
