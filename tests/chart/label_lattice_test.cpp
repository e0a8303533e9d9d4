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
