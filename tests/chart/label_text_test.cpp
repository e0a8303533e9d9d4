#include "chart/label_text.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <string>
#include <vector>

namespace {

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

}  // namespace
