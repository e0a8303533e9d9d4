#include "core/number_text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <string_view>

#include "core/errors.h"

namespace {

// Sets the separator for one test and puts "." back afterwards.
class SeparatorScope {
 public:
  explicit SeparatorScope(char separator) { SetDecimalSeparator(separator); }
  // Puts back "." and not the separator found at the start, so scopes do not nest: the end of an
  // inner one would leave the outer one with ".".
  ~SeparatorScope() { SetDecimalSeparator('.'); }
};

// Steps towards zero, so for a negative number the result is the larger neighbour.
double Below(double v) { return std::nextafter(v, 0.0); }
double Above(double v) { return std::nextafter(v, std::numeric_limits<double>::infinity()); }

struct WriteCase {
  const char* name;
  double value;
  const char* text;
};

// Results have at most 15 significant digits without trailing zeros. The form is chosen after
// rounding: 999999999999999.5 carries to 1E15 and leaves the fixed range, while the double just
// below 0.0001 rounds up into it. Rounding goes by two stages: 186.0150773201525 gives
// 186015077320152500 at 18 digits, and the 16th digit, a 5, then lifts the 15 kept ones to
// 186.015077320153.
TEST(NumberToText, WritesTheTableForm) {
  const WriteCase cases[] = {
      {"100/3", 100.0 / 3, "33.3333333333333"},
      {"361/5", 361.0 / 5, "72.2"},
      {"4 sin 1 degree", 0.06980962574913405, "0.069809625749134"},
      {"the double above it", Above(0.06980962574913405), "0.0698096257491341"},
      {"4 sin 45 degrees", 2.8284271247461903, "2.82842712474619"},
      {"1/3", 1.0 / 3, "0.333333333333333"},
      {"625/3", 625.0 / 3, "208.333333333333"},
      {"500", 500, "500"},
      {"-20", -20, "-20"},
      {"-0.5", -0.5, "-0.5"},
      {"zero", 0.0, "0"},
      {"negative zero", -0.0, "0"},
      {"0.0001", 0.0001, "0.0001"},
      {"just below 0.0001 rounds up into the fixed range", Below(0.0001), "0.0001"},
      {"0.0000999999999999999", 0.0000999999999999999, "9.99999999999999E-5"},
      {"0.00001", 0.00001, "1E-5"},
      {"0.00012345", 0.00012345, "0.00012345"},
      {"0.00000015", 0.00000015, "1.5E-7"},
      {"1e14", 1e14, "100000000000000"},
      {"999999999999999.4", 999999999999999.4, "999999999999999"},
      {"999999999999999.5", 999999999999999.5, "1E15"},
      {"1e15", 1e15, "1E15"},
      {"1e16", 1e16, "1E16"},
      {"1e100", 1e100, "1E100"},
      {"123456789012345678", 123456789012345678.0, "1.23456789012346E17"},
      {"half up at the 16th digit", 100000000000000.5, "100000000000001"},
      {"half up, odd 15th digit", 123456789012344.5, "123456789012345"},
      {"half up in scientific form", 1234567890123465.0, "1.23456789012347E15"},
      {"two stages: 18 digits end in 500", 186.0150773201525, "186.015077320153"},
      {"largest double", std::numeric_limits<double>::max(), "1.79769313486232E308"},
      {"smallest subnormal", std::numeric_limits<double>::denorm_min(), "4.94065645841247E-324"},
      {"infinity", std::numeric_limits<double>::infinity(), "INF"},
      {"negative infinity", -std::numeric_limits<double>::infinity(), "-INF"},
      {"NaN", std::numeric_limits<double>::quiet_NaN(), "NAN"},
      {"negative NaN", -std::numeric_limits<double>::quiet_NaN(), "NAN"},
      {"longest text", -1.2345678901234567e-300, "-1.23456789012346E-300"},
      {"integer part padded with zeros", 1.5e14, "150000000000000"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(NumberToText(c.value), c.text);
  }
}

TEST(NumberToText, UsesTheCurrentSeparator) {
  const SeparatorScope comma(',');
  // The last row has no fraction, so no separator appears in it.
  const WriteCase cases[] = {
      {"100/3", 100.0 / 3, "33,3333333333333"},
      {"-0.5", -0.5, "-0,5"},
      {"0.00000015", 0.00000015, "1,5E-7"},
      {"1e15", 1e15, "1E15"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(NumberToText(c.value), c.text);
  }
}

// The second argument wins over the current separator, which is a comma throughout this test.
TEST(NumberToText, TakesTheSeparatorGivenWhateverTheCurrentOne) {
  const SeparatorScope comma(',');
  EXPECT_EQ(NumberToText(100.0 / 3, '.'), "33.3333333333333");
  EXPECT_EQ(NumberToText(-0.5, ';'), "-0;5");
  EXPECT_EQ(NumberToText(0.00000015, ','), "1,5E-7");
}

// The first two values part at the 16th digit. 1.562924513957095 has a 5 there and rounds up to
// ...710, whose zero is dropped; 1.5629245139570949 has a 4 and rounds down to ...709.
TEST(NumberToText, SampleCurveSineValues) {
  EXPECT_EQ(NumberToText(1.562924513957095), "1.5629245139571");
  EXPECT_EQ(NumberToText(1.5629245139570949), "1.56292451395709");
  EXPECT_EQ(NumberToText(3.939231012048832), "3.93923101204883");
}

// An independent reading of the two-stage rounding: the exact decimal digits
// of the double, rounded half-even to 18 digits by string arithmetic, then
// the 16th digit alone rounds to 15.
std::string Oracle(double value) {
  // No double has more than 767 significant digits, so 780 after the point give the value exactly,
  // with zeros behind. Sign, point and exponent add only a few characters, well within the buffer.
  char exact[1200];
  const auto end = std::to_chars(exact, exact + sizeof exact, std::fabs(value),
                                 std::chars_format::scientific, 780).ptr;
  std::string digits(1, exact[0]);
  const char* e = std::find(exact, end, 'e');
  digits.append(static_cast<const char*>(exact + 2), e);
  // from_chars takes no plus sign, so parsing starts behind the sign and the sign is applied by
  // hand. The added 1 makes the exponent count the digits before the point: 72.2 is written as
  // 7.22e+01 and gets 2.
  int exponent = 0;
  std::from_chars(e + 2, end, exponent);
  exponent = (e[1] == '-' ? -exponent : exponent) + 1;
  // Cuts to the first keep digits and adds one to the last of them. Nines at the end turn to zeros
  // as the carry moves left.
  auto roundUp = [&](std::size_t keep) {
    digits.resize(keep);
    std::size_t i = keep;
    while (i > 0 && digits[i - 1] == '9') digits[--i] = '0';
    // Every kept digit was a nine: 999 has become 000, then 1000, and loses its last zero to keep
    // the length. The value is ten times larger in its leading place, so the exponent grows by
    // one.
    if (i == 0) {
      digits.insert(digits.begin(), '1');
      digits.pop_back();
      ++exponent;
    } else {
      ++digits[i - 1];
    }
  };
  // digits[18] is the 19th digit, the first one dropped. Only with nothing but zeros after it is a
  // 5 there an exact tie, and a tie goes up only when the 18th digit is odd.
  const bool tail = digits.find_first_not_of('0', 19) != std::string::npos;
  const char d19 = digits[18];
  if (d19 > '5' || (d19 == '5' && (tail || (digits[17] - '0') % 2 == 1))) {
    roundUp(18);
  } else {
    digits.resize(18);
  }
  // Half up, not half even: a 5 rounds up whatever the 15th digit is. The 17th and 18th digits
  // have no say.
  if (digits[15] >= '5') {
    roundUp(15);
  } else {
    digits.resize(15);
  }
  while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
  const int k = static_cast<int>(digits.size());
  std::string text = std::signbit(value) ? "-" : "";
  // 1e14 has exponent 15 and stays fixed, 1e15 has 16 and does not. At the lower end 0.0001 has -3
  // and stays fixed, 0.00001 has -4 and does not.
  if (exponent > 15 || exponent < -3) {
    text += digits.substr(0, 1);
    if (k > 1) text += "." + digits.substr(1);
    text += "E" + std::to_string(exponent - 1);
  } else if (exponent >= 1) {
    // There may be fewer digits than places before the point, since trailing zeros are gone. 500
    // arrives as "5" with exponent 3, and the next line appends two zeros. 72.2 arrives as "722"
    // with exponent 2 and is split after the second digit.
    text += digits.substr(0, static_cast<std::size_t>(std::min(k, exponent)));
    text.append(static_cast<std::size_t>(std::max(0, exponent - k)), '0');
    if (k > exponent) text += "." + digits.substr(static_cast<std::size_t>(exponent));
  } else {
    // For 0.00012345 the exponent is -3, which puts three zeros between the point and 12345.
    text += "0." + std::string(static_cast<std::size_t>(-exponent), '0') + digits;
  }
  return text;
}

TEST(NumberToText, AgreesWithExactDecimalDigitsOnRandomDoubles) {
  // The seed is fixed, so a failure comes back on the next run with the same values.
  std::mt19937_64 random(20261222);
  for (int i = 0; i < 20000; ++i) {
    double value;
    // Random bits rather than random numbers spread the values over the whole range of exponents,
    // subnormals included.
    const std::uint64_t bits = random();
    std::memcpy(&value, &bits, sizeof value);
    // Oracle has no answer for these: infinity and NaN have no digits, and it would write a minus
    // sign before a negative zero.
    if (!std::isfinite(value) || value == 0) continue;
    const std::string text = NumberToText(value);
    ASSERT_EQ(text, Oracle(value)) << "bits " << bits;
    ASSERT_LE(text.size(), kMaxNumberText);
  }
}

struct ReadCase {
  const char* text;
  double value;
};

// The reader as the build uses it (long double where that has a 64-bit
// significand), the same without its shortcut for the common shapes, and
// without it worked out in integers alone: every reading test runs on each.
struct Reader {
  const char* name;
  // Since C++17 noexcept belongs to the pointer's type, so only functions that are declared
  // noexcept fit into the table.
  ReadResult (*read)(std::string_view, char) noexcept;
};
const Reader kReaders[] = {
    {"AsBuilt", ReadNumber}, {"WithoutShortcut", ReadNumberWithoutShortcut}, {"InIntegers", ReadNumberInIntegers}};
// Named in test lists by its name, not by the bytes of its pointers.
void PrintTo(const Reader& reader, std::ostream* out) { *out << reader.name; }

class ReadNumberTest : public testing::TestWithParam<Reader> {
 protected:
  static ReadResult Read(std::string_view text, char separator) { return GetParam().read(text, separator); }
};
INSTANTIATE_TEST_SUITE_P(EachReader, ReadNumberTest, testing::ValuesIn(kReaders),
                         [](const testing::TestParamInfo<Reader>& param) { return std::string(param.param.name); });

// What TextToNumber decides rests on ReadNumber; the integer arithmetic must
// decide the same, to the bit.
void ExpectSameVerdict(std::string_view text) {
  // Reads with the current separator, as TextToNumber does when given none. The values are
  // compared only where reading succeeded, and by their bits, which tells -0 from 0.
  const ReadResult built = ReadNumber(text, DecimalSeparator());
  const ReadResult integers = ReadNumberInIntegers(text, DecimalSeparator());
  EXPECT_EQ(built.status, integers.status) << text;
  if (built.status == ReadStatus::ok) {
    EXPECT_EQ(std::bit_cast<std::uint64_t>(built.value), std::bit_cast<std::uint64_t>(integers.value)) << text;
  }
}

TEST(TextToNumber, ReadsValidTexts) {
  // An exponent mark without digits counts for nothing, and a lone separator reads as zero. Spaces
  // around the number are allowed, and a number too small for a double becomes 0 without an error.
  const ReadCase cases[] = {
      {" 12 ", 12},   {"+7", 7},        {"00012", 12},   {"5.", 5},
      {".5", 0.5},    {".", 0},         {"1E", 1},       {"1e+", 1},
      {"1.5", 1.5},   {"2.5e-3", 0.0025}, {"-20", -20}, {"1E-999", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(TextToNumber(c.text), c.value);
    ExpectSameVerdict(c.text);
  }
  // -0 == 0 holds, so only the sign bit can show that the minus sign was kept.
  EXPECT_TRUE(std::signbit(TextToNumber("-0")));
  EXPECT_EQ(TextToNumber("33.3333333333333"), 33.3333333333333);
  EXPECT_EQ(TextToNumber("4.94065645841247E-324"), std::numeric_limits<double>::denorm_min());
  EXPECT_EQ(TextToNumber("1.7976931348623157E308"), std::numeric_limits<double>::max());
  // Leading zeros of the exponent do not count towards its length.
  EXPECT_EQ(TextToNumber("1E00000000000000000000000000000005"), 1e5);
  for (const char* text : {"-0", "33.3333333333333", "4.94065645841247E-324", "1.7976931348623157E308",
                           "1E00000000000000000000000000000005"}) {
    ExpectSameVerdict(text);
  }
}

TEST(TextToNumber, RejectsInvalidTextsNamingThemExactly) {
  // Only plain spaces at the ends are skipped, so a tab is refused, as are spaces inside. 1E4999
  // is refused as invalid and not as an overflow, because it lies beyond even the extended range.
  const char* const texts[] = {"1,5", "1.2.3", "1 2",  "- 5",   "0x10",   "INF",  "NAN",
                               "\t1", "",      "+",    "E5",    "1E5000", "1E-5000",
                               "1E4999", " 1 x", "1e--1", "1..", "١"};
  for (const char* text : texts) {
    SCOPED_TRACE(text);
    ExpectSameVerdict(text);
    try {
      TextToNumber(text);
      ADD_FAILURE() << "no error";
    } catch (const EConvertError& e) {
      // The message quotes the text as it was given, with its leading space in " 1 x".
      EXPECT_EQ(std::string(e.what()), "'" + std::string(text) + "' is not a valid floating point value");
    }
  }
}

TEST(TextToNumber, RaisesOverflowBeyondTheDoubleRange) {
  // The largest double written with 15 digits, 1.79769313486232E308, was rounded up and so no
  // longer reads back. The long text lies just above 2^1024 - 2^970, the midpoint between the
  // largest double and 2^1024, while the one after the loop lies just below it.
  for (const char* text : {"1E999", "1E500", "1E0500", "1.79769313486232E308", "-1E309",
                           "1.7976931348623158079372897140530341507994E308"}) {
    SCOPED_TRACE(text);
    ExpectSameVerdict(text);
    try {
      TextToNumber(text);
      ADD_FAILURE() << "no error";
    } catch (const EOverflow& e) {
      EXPECT_STREQ(e.what(), "Floating point overflow");
    }
  }
  // Just below 2^1024 - 2^970 still rounds to the largest double.
  EXPECT_EQ(TextToNumber("1.797693134862315807937289714053034150799E308"),
            std::numeric_limits<double>::max());
  ExpectSameVerdict("1.797693134862315807937289714053034150799E308");
}

TEST_P(ReadNumberTest, TheExtendedRangeEndsWhereItsRoundingOverflows) {
  // (2^65 - 1) * 2^16319 = 1.1897314953572317650535115898294886679660...E4932
  const struct {
    const char* text;
    ReadStatus status;
  } cases[] = {
      {"1.18973149535723176505E4932", ReadStatus::overflow},
      {"1.1897314953572317650535115898294886679660E4932", ReadStatus::overflow},
      {"1.189731495357231765054E4932", ReadStatus::beyond_extended},
      {"1.2E4932", ReadStatus::beyond_extended},
      {"9E4931", ReadStatus::overflow},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(Read(c.text, '.').status, c.status);
  }
}

TEST_P(ReadNumberTest, LongDigitStrings) {
  const std::string zeros(5000, '0');
  // The digits alone beyond the range, even though the fraction scales them down.
  EXPECT_EQ(Read("0." + zeros + "1", '.').value, 0.0);
  EXPECT_EQ(Read("1" + zeros + ".0", '.').status, ReadStatus::beyond_extended);
  EXPECT_EQ(Read("1" + zeros.substr(0, 4950) + "." + zeros, '.').status,
            ReadStatus::beyond_extended);
  // 1E400 is too large for a double but not for the extended range, so the exponent can still
  // bring it back to exactly 1.
  EXPECT_EQ(Read("1" + zeros.substr(0, 400) + "E-400", '.').value, 1.0);
  EXPECT_EQ(Read(zeros + "42", '.').value, 42.0);

  // Halfway between 1 and the next double: ties to even, and a non-zero
  // digit far behind the kept ones breaks the tie upwards.
  const std::string half = "1.00000000000000011102230246251565404236316680908203125";
  EXPECT_EQ(Read(half, '.').value, 1.0);
  EXPECT_EQ(Read(half + std::string(900, '0'), '.').value, 1.0);
  EXPECT_EQ(Read(half + std::string(900, '0') + "1", '.').value, Above(1.0));
}

TEST_P(ReadNumberTest, GivesTheNearestDoubleOnRandomTexts) {
  // Up to 19 significant digits with exponents over the whole double range,
  // including the texts the table holds; std::from_chars rounds correctly.
  std::mt19937_64 random(1222);
  for (int i = 0; i < 200000; ++i) {
    char buffer[48];
    // The remainder is taken before the shift. It has at most 19 digits, and the random shift
    // makes short numbers as likely to turn up as long ones.
    char* end = std::to_chars(buffer, buffer + 24, random() % 10000000000000000000ULL >> (random() % 64)).ptr;
    if (random() % 2) {  // a separator somewhere among the digits
      // The separator may come before the first digit but never after the last.
      char* const at = buffer + random() % static_cast<std::size_t>(end - buffer);
      std::memmove(at + 1, at, static_cast<std::size_t>(end - at));
      *at = '.';
      ++end;
    }
    *end++ = 'E';
    end = std::to_chars(end, buffer + sizeof buffer, static_cast<int>(random() % 680) - 340).ptr;
    const std::string text(buffer, end);
    double expected = 0;
    // Out of range covers results too large and too small alike, and leaves expected unset, so
    // there is nothing to compare.
    if (std::from_chars(text.data(), text.data() + text.size(), expected).ec == std::errc::result_out_of_range) {
      continue;
    }
    const ReadResult got = Read(text, '.');
    ASSERT_EQ(got.status, ReadStatus::ok) << text;
    ASSERT_EQ(std::bit_cast<std::uint64_t>(got.value), std::bit_cast<std::uint64_t>(expected)) << text;
  }
}

TEST_P(ReadNumberTest, SubnormalsAndUnderflow) {
  // Half the smallest subnormal is about 2.47E-324: 3E-324 lies above it and rounds up, 2E-324
  // lies below and becomes 0.
  EXPECT_EQ(Read("3E-324", '.').value, std::numeric_limits<double>::denorm_min());
  EXPECT_EQ(Read("2E-324", '.').value, 0.0);
  EXPECT_EQ(Read("1E-320", '.').value, 1e-320);
  EXPECT_TRUE(std::signbit(Read("-1E-999", '.').value));
}

TEST(TextToNumber, FollowsTheCurrentSeparator) {
  const SeparatorScope comma(',');
  EXPECT_EQ(TextToNumber("33,3333333333333"), 33.3333333333333);
  EXPECT_EQ(TextToNumber("-20"), -20);
  // Under a comma the point is just a character that does not belong to the number.
  EXPECT_THROW(TextToNumber("33.3333333333333"), EConvertError);
  for (const char* text : {"33,3333333333333", "-20", "33.3333333333333"}) ExpectSameVerdict(text);
}

TEST(TextToNumber, TakesTheSeparatorGivenWhateverTheCurrentOne) {
  const SeparatorScope comma(',');
  EXPECT_EQ(TextToNumber("33.3333333333333", '.'), 33.3333333333333);
  EXPECT_EQ(TextToNumber("-0;5", ';'), -0.5);
  try {
    TextToNumber("33,3333333333333", '.');
    ADD_FAILURE() << "read under the wrong separator";
  } catch (const EConvertError& error) {
    EXPECT_STREQ(error.what(), "'33,3333333333333' is not a valid floating point value");
  }
}

// TextToNumber raises the same EConvertError for all of these, so only the status tells them
// apart. An exponent of 4999 is still read and fails by the size of the number; 5000 is refused
// for itself.
TEST_P(ReadNumberTest, NamesTheRuleThatFailed) {
  EXPECT_EQ(Read("", '.').status, ReadStatus::no_digits);
  EXPECT_EQ(Read("-E1", '.').status, ReadStatus::no_digits);
  EXPECT_EQ(Read("1E5000", '.').status, ReadStatus::exponent_too_long);
  EXPECT_EQ(Read("1.5x", '.').status, ReadStatus::trailing_character);
  EXPECT_EQ(Read("1E4999", '.').status, ReadStatus::beyond_extended);
}

// ReadNumber, with its shortcut for the common shapes, gives what the
// reader without it gives: the same verdict and the same bits. The text is
// read from a heap block of its own size, so that a sanitizer sees a byte
// read beyond it.
void ExpectAsWithoutShortcut(std::string_view text, char separator) {
  const std::unique_ptr<char[]> block(new char[text.size()]);
  std::copy(text.begin(), text.end(), block.get());
  const std::string_view copy(block.get(), text.size());
  const ReadResult fast = ReadNumber(copy, separator);
  const ReadResult exact = ReadNumberWithoutShortcut(copy, separator);
  ASSERT_EQ(fast.status, exact.status) << "'" << text << "' under '" << separator << "'";
  if (exact.status == ReadStatus::ok) {
    ASSERT_EQ(std::bit_cast<std::uint64_t>(fast.value), std::bit_cast<std::uint64_t>(exact.value))
        << "'" << text << "' under '" << separator << "'";
  }
}

// Texts at the edges of the shortcut and of the grammar.
const char* const kHardTexts[] = {
    // The table's shapes, the separator at every place of the first word.
    "33.3333333333333", "-33.3333333333333", "0.069809625749134", "-0.000123456789012345", "1.5629245139571",
    "1234567.891", "1234567.", "12345678.9", "123456789012345", "999999999999999", "1.23456789012346E17",
    "9.99999999999999E-5", "1.5E-7", "4.94065645841247E-324", "1.79769313486232E308", "5000123", "-20", "72.2",
    // Halfway between two doubles: 2^53 + 1, 2^53 + 3, 2^51 + 1/4, and
    // just above and below them.
    "9007199254740993", "9007199254740995", "2251799813685248.25", "2251799813685248.251", "2251799813685248.249",
    "0.5", "502177.5", "65497790156343450.5", "1.00000000000000011102230246251565404236316680908203125",
    // 19 and 20 digits, leading zeros counted among them.
    "9999999999999999999", "1844674407370955161.5", "18446744073709551615", "12345678901234567890",
    "0.000000000000000001", "0.0000000000000000001", "00000000000000000001", "000000000000000000001",
    // Exponents at the limits of the doubles and of the grammar.
    "1E308", "1E309", "1.7976931348623157E308", "1.7976931348623158E308", "1.7976931348623159E308", "1E-307",
    "2.2250738585072014E-308", "2.2250738585072011E-308", "1E-308", "1E-324", "3E-324", "2E-324", "1E-325",
    "9999999999999999999E-343", "1e22", "1e23", "1E999", "1E-999", "1E0500", "1E500", "1E5000", "1e", "1e+", "5E-0",
    // Zeros and signs.
    "0", "-0", "+0", "-0.0", "0E999", "-.0", ".5", "+.5", "5.",
    // The grammar's rejections, and what the shortcut leaves to the full reader.
    "", "+", "-", ".", "-.", "E5", "e", "1,5", "1.2.3", "1 2", "- 5", " 1", "1 ", " 1 ", "\t1", "0x10", "INF", "NAN",
    "--1", "1..", "1e--1", "1E+-1", "1.5x", "1.5E3x", "12345678901234567.5", "1.2345678901234567E-5",
};

TEST(ReadNumberShortcut, HardCasesReadAsWithoutIt) {
  for (const char* text : kHardTexts) {
    ExpectAsWithoutShortcut(text, '.');
    ExpectAsWithoutShortcut(text, ',');
  }
  // The decimal symbol: a comma, and symbols that the grammar meets in
  // other roles too.
  for (const char* text : {"33,3333333333333", "-0,5", "1,5E-7", ",5", "5,", "1,2,3"}) ExpectAsWithoutShortcut(text, ',');
  for (const char separator : {' ', 'e', 'E', '5', '-', '+', '\0'}) {
    for (const char* text : {"1 5", " 5", "5 ", "1e5", "1E5", "155", "1-5", "-1-5", "1+5", "1e+5"}) {
      ExpectAsWithoutShortcut(text, separator);
    }
    ExpectAsWithoutShortcut(std::string_view("1\0" "5", 3), separator);
  }
}

// Texts near the common shapes: a sign or none, digit runs of every length
// around eight and nineteen, the separator or not, an exponent of zero to
// four digits, now and then a blank or another character put in.
std::string NearlyCommonText(std::mt19937_64& random, char separator) {
  const auto pick = [&random](int n) { return static_cast<int>(random() % static_cast<std::uint64_t>(n)); };
  const auto digits = [&](std::string& text, int count) {
    for (int i = 0; i < count; ++i) text += static_cast<char>('0' + pick(10));
  };
  std::string text;
  if (pick(16) == 0) text += ' ';
  text += std::string_view("-+  ").substr(static_cast<std::size_t>(pick(4)), 1);
  if (text.back() == ' ') text.pop_back();
  digits(text, pick(4) == 0 ? pick(24) : pick(9));
  if (pick(4) != 0) {
    text += separator;
    digits(text, pick(4) == 0 ? pick(24) : pick(17));
  }
  if (pick(4) == 0) {
    text += pick(2) == 0 ? 'E' : 'e';
    if (pick(2) == 0) text += pick(2) == 0 ? '-' : '+';
    const int exponent = pick(3) == 0 ? pick(1000) : pick(30);
    if (pick(8) == 0) text += '0';
    if (pick(8) != 0) text += std::to_string(exponent);
  }
  if (pick(16) == 0) text += ' ';
  if (!text.empty() && pick(16) == 0) {
    text[static_cast<std::size_t>(pick(static_cast<int>(text.size())))] = " .,+-eEx0\t"[pick(10)];
  }
  return text;
}

TEST(ReadNumberShortcut, ReadsAsWithoutItOnGeneratedTexts) {
  std::mt19937_64 random(20270102);
  for (int i = 0; i < 200000; ++i) {
    const char separator = i % 8 == 7 ? ',' : '.';
    ExpectAsWithoutShortcut(NearlyCommonText(random, separator), separator);
  }
  // And every kind of double as the table holds it.
  for (int i = 0; i < 100000; ++i) {
    const std::uint64_t bits = random();
    const double value = std::bit_cast<double>(bits);
    if (!std::isfinite(value)) continue;
    ExpectAsWithoutShortcut(NumberToText(value, '.'), '.');
    ExpectAsWithoutShortcut(NumberToText(value, ','), ',');
  }
}

// ReadCommonField on a field and what follows it in its row, from a heap
// block of exactly their size: where it decides, it stops at the field's
// space and gives the bits the reader without the shortcut gives the
// field's text; it never decides a field without a space behind it.
void ExpectFieldAsItsText(std::string_view field, std::string_view behind, char separator) {
  const std::string bytes = std::string(field) + std::string(behind);
  const std::unique_ptr<char[]> block(new char[bytes.size()]);
  std::copy(bytes.begin(), bytes.end(), block.get());
  const char* const begin = block.get();
  const char* const end = begin + bytes.size();
  const char* const space = std::find(begin, end, ' ');
  double value = 0;
  const char* const stop = ReadCommonField(begin, end, separator, value);
  if (stop == nullptr) return;
  ASSERT_EQ(stop, space) << "'" << bytes << "' under '" << separator << "'";
  const ReadResult text =
      ReadNumberWithoutShortcut(std::string_view(begin, static_cast<std::size_t>(space - begin)), separator);
  ASSERT_EQ(text.status, ReadStatus::ok) << "'" << bytes << "' under '" << separator << "'";
  ASSERT_EQ(std::bit_cast<std::uint64_t>(value), std::bit_cast<std::uint64_t>(text.value))
      << "'" << bytes << "' under '" << separator << "'";
}

// What may stand behind a field in a row: its space and more fields, a
// line end, the end of the text, or bytes that would carry a number on.
constexpr std::string_view kBehindField[] = {" ", " 5 ", " # ", "", "\r\n", "\n", "5", "E", "e5 ", ". ", ", ",
                                             "\t ", "# ", "x ", std::string_view("\0 ", 2)};

TEST(ReadCommonField, ReadsAFieldAsReadNumberReadsItsText) {
  for (const char* text : kHardTexts) {
    for (const std::string_view behind : kBehindField) {
      ExpectFieldAsItsText(text, behind, '.');
      ExpectFieldAsItsText(text, behind, ',');
    }
  }
  // Separators that the grammar meets in other roles too.
  for (const char separator : {'e', 'E', '5', '-', '+', '#', '\0'}) {
    for (const char* text : {"1e5", "1E5", "155", "1-5", "-1-5", "1+5", "1e+5", "1#5", "#5"}) {
      for (const std::string_view behind : kBehindField) ExpectFieldAsItsText(text, behind, separator);
    }
  }
  std::mt19937_64 random(20270103);
  for (int i = 0; i < 100000; ++i) {
    const char separator = i % 8 == 7 ? ',' : '.';
    const std::string_view behind = kBehindField[random() % std::size(kBehindField)];
    ExpectFieldAsItsText(NearlyCommonText(random, separator), behind, separator);
  }
}

// The fields a save writes are decided by it, not left to the full reader:
// up to 15 digits and a power that a double holds exactly.
TEST(ReadCommonField, DecidesTheFieldsASaveWrites) {
  std::mt19937_64 random(20270104);
  std::uniform_real_distribution<double> exponent(-3, 15);
  for (int i = 0; i < 20000; ++i) {
    const double magnitude = std::pow(10.0, exponent(random));
    const double value = i % 2 == 0 ? magnitude : -magnitude;
    for (const char separator : {'.', ','}) {
      const std::string row = NumberToText(value, separator) + " 1 \r\n";
      double read = 0;
      const char* const stop = ReadCommonField(row.data(), row.data() + row.size(), separator, read);
      ASSERT_NE(stop, nullptr) << row;
      EXPECT_EQ(*stop, ' ') << row;
      const ReadResult text =
          ReadNumberWithoutShortcut(std::string_view(row).substr(0, static_cast<std::size_t>(stop - row.data())), separator);
      EXPECT_EQ(std::bit_cast<std::uint64_t>(read), std::bit_cast<std::uint64_t>(text.value)) << row;
    }
  }
  for (const char* field : {"0", "-20", "72.2", "5000123", "1.5E-7", "9.99999999999999E-5", "1.23456789012346E17"}) {
    const std::string row = std::string(field) + " ";
    double read = 0;
    EXPECT_EQ(ReadCommonField(row.data(), row.data() + row.size(), '.', read), row.data() + row.size() - 1) << field;
  }
}

// Anything but a single byte falls back to "."; the first byte of a longer symbol is not used.
TEST(DecimalSeparatorFromSymbol, TakesExactlyOneByte) {
  EXPECT_EQ(DecimalSeparatorFromSymbol("."), '.');
  EXPECT_EQ(DecimalSeparatorFromSymbol(","), ',');
  EXPECT_EQ(DecimalSeparatorFromSymbol(""), '.');
  EXPECT_EQ(DecimalSeparatorFromSymbol(",,"), '.');
  EXPECT_EQ(DecimalSeparatorFromSymbol("\xd9\xab"), '.');  // a two-byte symbol in UTF-8
}

}  // namespace
