#include "chart/label_placement.h"

#include <gtest/gtest.h>

#include <array>
#include <cfloat>
#include <cmath>
#include <random>
#include <string>
#include <vector>

namespace {

std::vector<std::string> Texts(const std::vector<AxisLabel>& labels) {
  std::vector<std::string> texts;
  for (const AxisLabel& label : labels) texts.push_back(label.text);
  return texts;
}

TEST(AxisLabels, ASubnormalSpanIsLabelledEvenly) {
  const AxisRange range{0, 4.94065645841247e-324};
  const auto labels = AxisLabels(range, LabelStepOf(range, 300, 12), 0, 300, 23, '.');
  // 0 to 9 times 5e-325, all of which read 0 in the label format.
  ASSERT_EQ(labels.size(), 10u);
  for (std::size_t i = 0; i < labels.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(labels[i].multiple, static_cast<LabelMultiple>(i));
    EXPECT_EQ(labels[i].text, "0");
    EXPECT_TRUE(labels[i].value >= range.min && labels[i].value <= range.max);
    // 5e-325 of a span of 4.94065645841247e-324 on 300 pixels.
    EXPECT_NEAR(labels[i].pixel, 300 * 0.5 / 4.94065645841247 * static_cast<double>(i), 0.51);
  }
}

TEST(AxisLabels, ASpanBeyondTheDoublesIsLabelled) {
  const AxisRange range{-1.7976931348623e308, 1.7976931348623e308};
  const auto labels = AxisLabels(range, {5, 307}, 0, 400, 100, ',');
  ASSERT_EQ(labels.size(), 7u);  // -1.5e308 to 1.5e308
  const std::string thousands = [] {
    std::string t;
    for (int i = 0; i < 102; ++i) t += ".000";
    return t;
  }();
  EXPECT_EQ(labels.front().text, "-150" + thousands);
  EXPECT_EQ(labels[3].text, "0");
  EXPECT_EQ(labels[3].pixel, 200);
  EXPECT_EQ(labels.back().text, "150" + thousands);
  EXPECT_EQ(labels.back().value, 1.5e308);
}

TEST(AxisLabels, OneUlpAt1e20GetsItsMultiplesOf1000Exactly) {
  const AxisRange range{1e20, 1e20 + 16384};
  const auto labels = AxisLabels(range, LabelStepOf(range, 300, 12), 300, 0, 23, '.');
  ASSERT_EQ(labels.size(), 17u);
  for (std::size_t i = 0; i < labels.size(); ++i) {
    SCOPED_TRACE(i);
    const std::string thousands = std::to_string(i / 10) + std::to_string(i % 10);
    EXPECT_EQ(labels[i].text, "100,000,000,000,000,0" + thousands + ",000");
    // The doubles there are 16384 apart: each value is an end of the range.
    EXPECT_TRUE(labels[i].value == range.min || labels[i].value == range.max);
    EXPECT_NEAR(labels[i].pixel, 300 - 300 * 1000.0 * static_cast<double>(i) / 16384, 0.51);
  }
}


TEST(AxisLabels, MultiplesOfTwentyDigitsKeepEveryDigit) {
  // 1e22 and the double after it, 2^21 apart, in thousands: the multiples
  // run from 10^19, past what 64 bits hold in decimal, with the zeros inside
  // their digits kept.
  const AxisRange range{1e22, 1e22 + 2097152};
  const auto labels = AxisLabels(range, {1, 3}, 0, 3554, 3000, '.');
  ASSERT_EQ(labels.size(), 2098u);
  const struct {
    std::size_t i;
    const char* text;
  } cases[] = {
      {0, "10,000,000,000,000,000,000,000"},     {1, "10,000,000,000,000,000,001,000"},
      {7, "10,000,000,000,000,000,007,000"},     {999, "10,000,000,000,000,000,999,000"},
      {1000, "10,000,000,000,000,001,000,000"}, {2097, "10,000,000,000,000,002,097,000"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.i);
    EXPECT_EQ(labels[c.i].text, c.text);
    EXPECT_EQ(labels[c.i].multiple, LabelMultiple(10'000'000'000'000'000'000u) + static_cast<int>(c.i));
  }
  EXPECT_EQ(NumberLabelText(labels[2097], {1, 3}, ','), "1E22");
}
TEST(AxisLabels, EndsThatAreADecimalsNearestDoubleAreLabelled) {
  // The double 0.1 lies above a tenth, 0.7 below seven tenths.
  const auto labels = AxisLabels({0.1, 0.7}, {1, -1}, 0, 60, 100, '.');
  EXPECT_EQ(Texts(labels), (std::vector<std::string>{"0.1", "0.2", "0.3", "0.4", "0.5", "0.6", "0.7"}));
  EXPECT_EQ(labels.front().pixel, 0);
  EXPECT_EQ(labels.back().pixel, 60);
}

TEST(AxisLabels, BelowAThousandthTheExactMultipleRoundsHalfToEven) {
  const auto labels = AxisLabels({0, 0.003}, {5, -4}, 0, 60, 100, '.');
  EXPECT_EQ(Texts(labels), (std::vector<std::string>{"0", "0", "0.001", "0.002", "0.002", "0.002", "0.003"}));
}

TEST(AxisLabels, NoMoreThanAskedForAndOneForOneValue) {
  EXPECT_EQ(AxisLabels({0, 100}, {1, 0}, 0, 100, 5, '.').size(), 5u);
  EXPECT_TRUE(AxisLabels({0, 100}, {1, 0}, 0, 100, 0, '.').empty());
  const auto one = AxisLabels({-0.0, 0.0}, {}, 10, 20, 5, '.');
  ASSERT_EQ(one.size(), 1u);
  EXPECT_EQ(one[0].text, "0");
  EXPECT_EQ(one[0].pixel, 15);
}

// A label in the number text says its multiple of the step exactly, rounded
// to 15 digits with halves up, where the nearest double would not (below the
// normal doubles) or "#,##0.###" would write hundreds of digits.
TEST(NumberLabelText, TheMultipleOfTheStepToFifteenDigits) {
  struct Case {
    const char* name;
    long long multiple;
    DecimalStep step;
    char separator;
    const char* text;
  } cases[] = {
      {"small", 3, {1, -7}, '.', "3E-7"},
      {"below the normal doubles", 3, {5, -325}, '.', "1.5E-324"},
      {"huge", 18, {1, 307}, '.', "1.8E308"},
      {"negative, comma", -12, {5, -2}, ',', "-0,6"},
      {"sixteen digits, half up", 1234567890123465, {1, 0}, '.', "1.23456789012347E15"},
      {"sixteen nines carry", 9999999999999999, {1, 0}, '.', "1E16"},
      {"fixed form", 123456, {2, -3}, '.', "246.912"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    AxisLabel label;
    label.multiple = c.multiple;
    label.value = 12345;  // not read: the multiple says it
    EXPECT_EQ(NumberLabelText(label, c.step, c.separator), c.text);
  }
  // Without a step, a label is its value.
  AxisLabel one;
  one.value = 7e299;
  EXPECT_EQ(NumberLabelText(one, DecimalStep{}, '.'), "7E299");
  EXPECT_EQ(NumberLabelText(-1.7976931348623157e308, ','), "-1,79769313486232E308");
}

TEST(NeighboursReadTheSame, OnlyNeighboursCount) {
  const auto labels = [](std::vector<std::string> texts) {
    std::vector<AxisLabel> out;
    for (std::string& text : texts) out.push_back({0, std::move(text), {}, 0, 0});
    return out;
  };
  EXPECT_TRUE(NeighboursReadTheSame(labels({"0", "321.078", "321.078"})));
  EXPECT_FALSE(NeighboursReadTheSame(labels({"0", "1", "0"})));
  EXPECT_FALSE(NeighboursReadTheSame(labels({"5"})));
}

// The form is decided on the marks, before a text is written: what the
// digits rounded to a form say of neighbours is what the texts written in
// it then read, for axes of every kind of step, near 0 and far from it.
TEST(MarksReadAlike, AsTheTextsWrittenInTheFormRead) {
  std::mt19937_64 random(20270102);
  for (int n = 0; n < 4000; ++n) {
    const DecimalStep step{std::array{1, 2, 5}[random() % 3], static_cast<int>(random() % 60) - 40};
    // Around a multiple near 0 or one of many digits, of either sign.
    const long long around = random() % 2 ? static_cast<long long>(random() % 2000) - 1000
                                          : static_cast<long long>(random() >> 12) * (random() % 2 ? 1 : -1);
    std::vector<LatticeMark> marks;
    const int count = 2 + static_cast<int>(random() % 6);
    for (int i = 0; i < count; ++i) marks.push_back({0, i, LabelMultiple(around) + i});
    for (LatticeMark& mark : marks) mark.value = static_cast<double>(mark.multiple) * step.Value();
    for (const LabelForm form : {LabelForm::kGrouped, LabelForm::kNumberText}) {
      SCOPED_TRACE(testing::Message() << around << " x " << step.mantissa << "E" << step.exponent
                                      << (form == LabelForm::kGrouped ? " grouped" : " number text"));
      ASSERT_EQ(MarksReadAlike(marks, step, form), NeighboursReadTheSame(WrittenLabels(marks, step, form, '.')));
    }
  }
}

TEST(KeepLabelsInside, LeavesOutFromTheEndsOrAll) {
  const auto labels = [](std::vector<int> lefts) {
    std::vector<AxisLabel> out;
    for (const int left : lefts) out.push_back({0, std::to_string(left), {left, 0, left + 9, 9}, left + 5, left});
    return out;
  };
  const auto kept = [](std::vector<AxisLabel> all) {
    KeepLabelsInside(all, 100, 10);
    std::vector<std::string> texts;
    for (const AxisLabel& label : all) texts.push_back(label.text);
    return texts;
  };
  EXPECT_EQ(kept(labels({0, 30, 90})), (std::vector<std::string>{"0", "30", "90"}));  // to the last pixel
  EXPECT_EQ(kept(labels({-1, 30, 91})), (std::vector<std::string>{"30"}));
  EXPECT_EQ(kept(labels({-5, -1})), (std::vector<std::string>{}));
  std::vector<AxisLabel> between = labels({0, 30, 60});
  between[1].box.bottom = 10;  // a line too high for the chart
  EXPECT_EQ(kept(between), (std::vector<std::string>{}));
}

}  // namespace
