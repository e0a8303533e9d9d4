// This build of the layout has long double no wider than double and the
// portable 128-bit integers; were it not, its tests would prove nothing
// about machines without the x87 format or a compiler's own 128-bit type.
#include <gtest/gtest.h>

#include <limits>

#include "exact/int128.h"

TEST(NarrowLongDouble, LongDoubleIsNoWiderThanDouble) {
  EXPECT_EQ(std::numeric_limits<long double>::digits, std::numeric_limits<double>::digits);
  EXPECT_EQ(sizeof(long double), sizeof(double));
}

TEST(NarrowLongDouble, Int128IsThePortableCode) { EXPECT_FALSE(kNativeInt128); }
