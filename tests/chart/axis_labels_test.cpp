#include "chart/axis_labels.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <string>
#include <vector>

namespace {

TEST(LabelStep, SmallestOneTwoFiveStepWhoseLabelsFit) {
  struct Case {
    double range;
    int length, labelSize;
    double step;
  } cases[] = {
      // labels that fit: floor(length / (size + size / 10))
      {120, 380, 20, 10},     // 17 fit, 7.06 needed
      {500, 250, 13, 50},     // 17 fit, 29.4 needed
      {100, 100, 10, 20},     // 9 fit, 11.1 needed
      {4, 100, 10, 1},        // a range of 1 or more never goes below 1
      {3, 1000, 10, 1},       //
      {0.5, 100, 10, 0.1},    // below 1: 0.0556 needed
      {0.999, 1000, 10, 0.02},
      {0.05, 100, 10, 0.01},
      {1e-7, 100, 10, 2e-8},
      {0.3, 33, 10, 0.1},     // 3 fit: 0.3 / 0.1 rounds to just below 3
      {10, 11, 10, 10},       // exactly one label fits
      {10, 10, 10, 10},       // none fits: one is assumed
      {20, 11, 10, 20},
      {21, 11, 10, 50},
      {1e6, 300, 13, 50000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.range << " on " << c.length << " px, labels " << c.labelSize);
    EXPECT_DOUBLE_EQ(LabelStep(c.range, c.length, c.labelSize), c.step);
  }
}

TEST(LabelStep, NoStepForAnEmptyOrEndlessRange) {
  EXPECT_EQ(LabelStep(0, 300, 10), 0);
  EXPECT_EQ(LabelStep(-1, 300, 10), 0);
  EXPECT_EQ(LabelStep(INFINITY, 300, 10), 0);
}

TEST(LabelStepOf, ExactStepsForSpansTheDoublesCannotHold) {
  struct Case {
    const char* name;
    AxisRange range;
    int length, labelSize;
    DecimalStep step;
  } cases[] = {
      // 22 labels fit on 300 px of 12 px labels.
      {"smallest subnormal", {0, 4.94065645841247e-324}, 300, 12, {5, -325}},
      {"subnormal", {-1e-320, 1e-320}, 300, 12, {1, -321}},
      {"beyond the doubles", {-1.7976931348623e308, 1.7976931348623e308}, 300, 12, {2, 307}},
      {"beyond the doubles, one label", {-DBL_MAX, DBL_MAX}, 10, 12, {5, 308}},
      {"one ulp at 1e20", {1e20, 1e20 + 16384}, 300, 12, {1, 3}},
      {"one ulp at the largest", {std::nextafter(DBL_MAX, 0.0), DBL_MAX}, 300, 12, {1, 291}},
      {"old and new agree", {0, 500}, 250, 13, {5, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const DecimalStep step = LabelStepOf(c.range, c.length, c.labelSize);
    EXPECT_EQ(step.mantissa, c.step.mantissa);
    EXPECT_EQ(step.exponent, c.step.exponent);
  }
  EXPECT_EQ(LabelStepOf({1, 1}, 300, 12), DecimalStep{});
  EXPECT_EQ(LabelStepOf({0, INFINITY}, 300, 12), DecimalStep{});
  EXPECT_EQ(LabelStepOf({NAN, 1}, 300, 12), DecimalStep{});
  EXPECT_EQ((DecimalStep{5, 308}).Value(), INFINITY);
  EXPECT_EQ((DecimalStep{2, -8}).Value(), 2e-8);
  EXPECT_EQ((DecimalStep{5, -325}).Value(), 0);
}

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

TEST(LabelText, GroupedThousandsAndUpToThreeDecimals) {
  struct Case {
    double value;
    char separator;
    const char* text;
  } cases[] = {
      {0, '.', "0"},
      {-0.0, '.', "0"},
      {-0.0004, '.', "0"},  // rounds to zero: no sign
      {0.5, '.', "0.5"},
      {-20, '.', "-20"},
      {100, '.', "100"},
      {999, '.', "999"},
      {1000, '.', "1,000"},
      {-1000, '.', "-1,000"},
      {33.333333333333336, '.', "33.333"},
      {12345.6789, '.', "12,345.679"},
      {1234567.891, '.', "1,234,567.891"},
      {2.0004, '.', "2"},
      {1.0005, '.', "1"},      // the double lies just below the half
      {2.0005, '.', "2.001"},  // and this one just above it
      {0.0015, '.', "0.002"},
      {1e15, '.', "1,000,000,000,000,000"},
      {1234.5, ',', "1.234,5"},
      {0.25, ',', "0,25"},
      {-1234567, ',', "-1.234.567"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(LabelText(c.value, c.separator), c.text);
  }
}

// A value that is not finite has no digits to group: it reads as the
// number text writes it, with either separator.
TEST(LabelText, ValuesThatAreNotFiniteAsTheNumberTextWritesThem) {
  struct Case {
    double value;
    const char* text;
  } cases[] = {{INFINITY, "INF"}, {-INFINITY, "-INF"}, {NAN, "NAN"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(LabelText(c.value, '.'), c.text);
    EXPECT_EQ(LabelText(c.value, ','), c.text);
  }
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

}  // namespace
