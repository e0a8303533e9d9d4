#include "core/sample_curves.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>

#include "core/series.h"

namespace {

TEST(CreateSampleCurves, ReplacesEverySeriesByTheThreeCurves) {
  TChart chart;
  TLineSeries& designTime = chart.AddSeries(std::make_unique<TLineSeries>());
  designTime.SeriesColor = clRed;
  designTime.ShowInLegend = false;
  chart.BackWall.Brush.Style = bsClear;

  for (int run = 0; run < 2; ++run) {
    SCOPED_TRACE(run);
    CreateSampleCurves(chart);
    ASSERT_EQ(chart.SeriesCount(), 3);
    const int counts[] = {36, 71, 101};
    const TColor colours[] = {clRed, clGreen, clYellow};
    for (int j = 0; j < 3; ++j) {
      EXPECT_EQ(chart.Series(j).Count(), counts[j]);
      EXPECT_EQ(chart.Series(j).SeriesColor, colours[j]);
      EXPECT_TRUE(chart.Series(j).ShowInLegend);
    }
  }
}

TEST(CreateSampleCurves, EveryValueIsTheExactDouble) {
  TChart chart;
  CreateSampleCurves(chart);
  const TLineSeries& a = chart.Series(0);
  const TLineSeries& b = chart.Series(1);
  const TLineSeries& c = chart.Series(2);

  const struct {
    const char* name;
    const TLineSeries& series;
    int index;
    double x, y;
  } cases[] = {
      {"A first", a, 0, -10, 33.333333333333336},
      {"A at -9", a, 1, -9, 27},
      {"A last", a, 35, 25, 208.33333333333334},
      {"B first", b, 0, -20, 80},
      {"B at -19", b, 1, -19, 72.2},
      {"B last", b, 70, 50, 500},
      {"C at 0", c, 0, 0, 0},
      {"C at 1", c, 1, 1, 0.06980962574913405},
      {"C at 23, formed in extended precision", c, 23, 23, 1.562924513957095},
      {"C at 30", c, 30, 30, 2},
      {"C at 45", c, 45, 45, 2.8284271247461903},
      {"C at 90", c, 90, 90, 4},
      {"C at 100", c, 100, 100, 3.939231012048832},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    EXPECT_EQ(k.series.XValues.Value(k.index), k.x);
    EXPECT_EQ(k.series.YValues.Value(k.index), k.y);
  }
  // Whole numbers where the division is exact, every x an integer in order.
  for (int i = 0; i < a.Count(); ++i) {
    EXPECT_EQ(a.XValues.Value(i), i - 10);
    if ((i - 10) % 3 == 0) {
      EXPECT_EQ(a.YValues.Value(i), (i - 10) * (i - 10) / 3);
    }
  }
}

constexpr bool kHardwareExtended = std::numeric_limits<long double>::digits == 64;

Extended FromLongDouble(long double x) {
  int exponent = 0;
  const long double fraction = std::frexp(x, &exponent);
  return {static_cast<std::uint64_t>(std::ldexp(fraction, 64)), exponent - 64};
}

TEST(SampleSine, IntegersAndHardwareGiveTheSameDoubles) {
  for (int i = 0; i <= 100; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(std::bit_cast<std::uint64_t>(SampleSine(i)), std::bit_cast<std::uint64_t>(SampleSineInIntegers(i)));
  }
}

TEST(SampleSine, KnownValuesInIntegers) {
  const struct {
    int degrees;
    double value;
  } cases[] = {
      {0, 0}, {1, 0.06980962574913405}, {23, 1.562924513957095}, {30, 2}, {45, 2.8284271247461903},
      {90, 4}, {100, 3.939231012048832},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.degrees);
    EXPECT_EQ(SampleSineInIntegers(c.degrees), c.value);
  }
  // In double arithmetic alone 23 degrees would give one unit less.
  EXPECT_NE(SampleSineInIntegers(23), 4 * std::sin(23 * 3.141592653589793 / 180));
}

TEST(SampleSine, AWiderSineRoundsTheSame) {
  // The table's sines come from 128 bits after the point; 1024 bits must
  // round every one of them to the same 64-bit significand.
  for (int i = 1; i <= 100; ++i) {
    SCOPED_TRACE(i);
    const Extended angle = SampleAngle(i);
    const std::optional<Extended> narrow = ExtendedSine(angle, 128), wide = ExtendedSine(angle, 1024);
    ASSERT_TRUE(narrow.has_value());
    ASSERT_TRUE(wide.has_value());
    EXPECT_EQ(*narrow, *wide);
    EXPECT_EQ(std::bit_cast<std::uint64_t>(ToDouble(Scaled(*wide, 2))),
              std::bit_cast<std::uint64_t>(SampleSineInIntegers(i)));
  }
}

TEST(SampleSine, AnglesAndSinesMatchTheHardware) {
  if constexpr (!kHardwareExtended) GTEST_SKIP() << "long double is not the 64-bit-significand format here";
  for (int i = 1; i <= 100; ++i) {
    SCOPED_TRACE(i);
    const long double angle = static_cast<long double>(i) * 3.14159265358979323846264338327950288L / 180.0L;
    EXPECT_EQ(SampleAngle(i), FromLongDouble(angle));
    // The angle's rounding is the hardware's own; the sine is the C library's
    // and not always correctly rounded (mingw-w64's is one unit low at 16
    // degrees), so it may be one unit of the 64th bit off, never more.
    const Extended hardware = FromLongDouble(std::sin(angle));
    const std::optional<Extended> sine = ExtendedSine(SampleAngle(i), 128);
    ASSERT_TRUE(sine.has_value());
    EXPECT_EQ(hardware.exponent, sine->exponent);
    EXPECT_LE(hardware.significand > sine->significand ? hardware.significand - sine->significand
                                                        : sine->significand - hardware.significand,
              1u);
  }
}

TEST(ExtendedSine, RefusesWhatItCannotDecide) {
  const Extended one = ToExtended(1);
  EXPECT_EQ(ExtendedSine(ToExtended(2), 128), std::nullopt);  // beyond its range
  EXPECT_EQ(ExtendedSine(one, 100), std::nullopt);            // not a whole number of limbs
  EXPECT_EQ(ExtendedSine(one, 64), std::nullopt);             // too few bits to decide anything
  EXPECT_EQ(ExtendedSine(Extended{one.significand, -200}, 128), std::nullopt);  // below the fixed point's reach
  // sin 1 = 0.84147098480789650665..., rounded to 64 bits: 0xD76AA47848677021 * 2^-64.
  EXPECT_EQ(ExtendedSine(one, 128), (Extended{0xD76AA47848677021, -64}));
}

}  // namespace
