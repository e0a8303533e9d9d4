#include "chart/label_lattice.h"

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

}  // namespace

namespace {

std::vector<double> ValuesOf(const std::vector<LogMark>& marks) {
  std::vector<double> values;
  for (const LogMark& m : marks) values.push_back(m.mark.value);
  return values;
}

TEST(LogLatticeMarks, OneTwoAndFiveTimesThePowersWhereTheirGapsFitElseEveryFewPowers) {
  struct Case {
    const char* name;
    AxisRange range;
    int pixels;
    std::vector<double> values;
  };
  // 13.2 pixels a label of 12: 400 pixels hold 30 of them, 100 hold 7.
  const Case cases[] = {
      {"six decades, room for 1-2-5", {1, 1e6}, 400,
       {1, 2, 5, 10, 20, 50, 100, 200, 500, 1e3, 2e3, 5e3, 1e4, 2e4, 5e4, 1e5, 2e5, 5e5, 1e6}},
      {"between the powers", {3, 300}, 400, {5, 10, 20, 50, 100, 200}},
      {"twelve decades on 100 pixels: every 2nd power", {1e-6, 1e6}, 100, {1e-6, 1e-4, 1e-2, 1, 1e2, 1e4, 1e6}},
      {"600 decades: every 100th", {5e-301, 2e300}, 100, {1e-300, 1e-200, 1e-100, 1, 1e100, 1e200, 1e300}},
      // The double 1e-300 lies above 10^-300, 1e-299 below 10^-299: a range
      // between them holds neither.
      {"powers the ends' doubles pass", {1e-300, 1e-299}, 100, {2e-300, 5e-300}},
      {"an end a double below a power holds it", {std::nextafter(10.0, 0.0), 1000}, 400, {10, 20, 50, 100, 200, 500, 1000}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<LogMark> marks = LogLatticeMarks(c.range, 0, c.pixels, 12);
    EXPECT_EQ(ValuesOf(marks), c.values);
    for (std::size_t i = 1; i < marks.size(); ++i) EXPECT_GT(marks[i].mark.pixel, marks[i - 1].mark.pixel);
  }
}

TEST(LogLatticeMarks, EachMarkWhereItsLogarithmLiesAndItsExactValueItsMultipleOfItsUnit) {
  // From 1 at pixel 300 up to 10^6 at pixel 0: 50 pixels a decade.
  const std::vector<LogMark> marks = LogLatticeMarks({1, 1e6}, 300, 0, 12);
  ASSERT_EQ(marks.size(), 19u);
  for (const LogMark& m : marks) {
    SCOPED_TRACE(m.mark.value);
    EXPECT_EQ(m.unit.mantissa, 1);
    EXPECT_EQ(static_cast<double>(m.mark.multiple) * std::pow(10.0, m.unit.exponent), m.mark.value);
    EXPECT_EQ(m.mark.pixel, static_cast<int>(std::lround(300 - 50 * std::log10(m.mark.value))));
  }
  EXPECT_EQ(marks[3].mark.pixel, 250);  // 10
  EXPECT_EQ(marks[4].mark.pixel, 235);  // 20: 50 log10(2) = 15.05 above it
}

TEST(LogLatticeMarks, ARangeTooNarrowForThePowersGetsALinearStepMadeForItsTopEnd) {
  // 21 to 49 holds none of the 1-2-5 marks; at the top the logarithm gives
  // a label 21 / 49 of its mean pixels: 171 of 400, room for 12 labels, so
  // the step is 5 where the whole length would give 1.
  const std::vector<LogMark> marks = LogLatticeMarks({21, 49}, 0, 400, 12);
  EXPECT_EQ(ValuesOf(marks), (std::vector<double>{25, 30, 35, 40, 45}));
  for (const LogMark& m : marks) EXPECT_EQ(m.unit, (DecimalStep{5, 0}));
  for (std::size_t i = 1; i < marks.size(); ++i) {
    EXPECT_GE(marks[i].mark.pixel - marks[i - 1].mark.pixel, 13);  // a label and its tenth apart
  }
}

TEST(LogLatticeMarks, NoneForARangeNotAboveZeroAndOneForOneValue) {
  EXPECT_TRUE(LogLatticeMarks({0, 10}, 0, 100, 12).empty());
  EXPECT_TRUE(LogLatticeMarks({-5, 10}, 0, 100, 12).empty());
  const std::vector<LogMark> one = LogLatticeMarks({7, 7}, 0, 100, 12);
  ASSERT_EQ(one.size(), 1u);
  EXPECT_EQ(one[0].mark.value, 7);
  EXPECT_EQ(one[0].mark.pixel, 50);
}

}  // namespace
