// The digit rounding against the same rounding done on whole numbers.
#include "exact/decimal_rounding.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cstdint>
#include <random>
#include <string>

namespace {

// digits rounded to keep of them: the text of the kept digits, and whether
// the carry ran past the first.
struct Rounded {
  std::string kept;
  bool carried = false;
  friend bool operator==(const Rounded&, const Rounded&) = default;
};

Rounded Round(std::string digits, std::size_t keep, HalfRule rule) {
  const bool carried = RoundDigitsAt(digits, keep, rule);
  return {digits.substr(0, keep), carried};
}

TEST(RoundDigitsAt, HalvesByTheRuleAndTheRestByTheDroppedPart) {
  const struct {
    const char* digits;
    std::size_t keep;
    HalfRule rule;
    Rounded rounded;
  } cases[] = {
      {"1234", 2, HalfRule::kUp, {"12", false}},
      {"1250", 2, HalfRule::kUp, {"13", false}},        // a half goes up
      {"1250", 2, HalfRule::kToEven, {"12", false}},    // or to the even neighbour
      {"1350", 2, HalfRule::kToEven, {"14", false}},
      {"1251", 2, HalfRule::kToEven, {"13", false}},    // past the half
      {"1299", 2, HalfRule::kToEven, {"13", false}},
      {"1995", 3, HalfRule::kUp, {"200", false}},       // the carry runs on
      {"9996", 3, HalfRule::kUp, {"000", true}},        // and past the first digit
      {"9995", 3, HalfRule::kToEven, {"000", true}},
      {"5", 0, HalfRule::kUp, {"", true}},              // nothing kept: 0 or 1
      {"5", 0, HalfRule::kToEven, {"", false}},         // a half of 1 rounds to the even 0
      {"51", 0, HalfRule::kToEven, {"", true}},
      {"4999", 0, HalfRule::kUp, {"", false}},
      {"123", 3, HalfRule::kUp, {"123", false}},        // nothing dropped
      {"123", 7, HalfRule::kToEven, {"123", false}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.digits << " to " << c.keep << (c.rule == HalfRule::kUp ? " up" : " even"));
    EXPECT_EQ(Round(c.digits, c.keep, c.rule), c.rounded);
  }
}

TEST(RoundDigitsAt, AsWholeNumbersRound) {
  // n / 10^drop rounded by its remainder, in 64 bits: the digit strings of
  // up to 18 digits, leading zeros and all.
  std::mt19937_64 random(20270102);
  for (int n = 0; n < 200000; ++n) {
    const auto size = static_cast<std::size_t>(1 + random() % 18);
    std::string digits;
    // Runs of nines and zeros make the carries and the halves.
    for (std::size_t i = 0; i < size; ++i) {
      const auto pick = random() % 4;
      digits += pick == 0 ? '9' : pick == 1 ? '0' : pick == 2 ? '5' : static_cast<char>('0' + random() % 10);
    }
    const auto keep = static_cast<std::size_t>(random() % (size + 1));
    const HalfRule rule = random() % 2 ? HalfRule::kUp : HalfRule::kToEven;
    std::uint64_t value = 0, unit = 1, whole = 1;
    std::from_chars(digits.data(), digits.data() + digits.size(), value);
    for (std::size_t i = keep; i < size; ++i) unit *= 10;
    for (std::size_t i = 0; i < keep; ++i) whole *= 10;
    const std::uint64_t quotient = value / unit, twiceRest = 2 * (value % unit);
    const bool up = twiceRest > unit || (twiceRest == unit && (rule == HalfRule::kUp || quotient % 2 == 1));
    const std::uint64_t rounded = quotient + (up ? 1 : 0);
    Rounded expected{std::string(keep, '0'), rounded == whole};
    const std::string text = std::to_string(rounded % whole);
    if (keep > 0) expected.kept.replace(keep - text.size(), text.size(), text);
    ASSERT_EQ(Round(digits, keep, rule), expected) << digits << " to " << keep << (rule == HalfRule::kUp ? " up" : " even");
  }
}

static_assert([] {
  char digits[] = {'2', '9', '5'};
  return !RoundDigitsAt(digits, 2, HalfRule::kToEven) && digits[0] == '3' && digits[1] == '0';
}());

}  // namespace
