// This build of the layout has long double no wider than double; were it
// not, its tests would prove nothing about machines without the x87 format.
#include <gtest/gtest.h>

#include <limits>

TEST(NarrowLongDouble, LongDoubleIsNoWiderThanDouble) {
  EXPECT_EQ(std::numeric_limits<long double>::digits, std::numeric_limits<double>::digits);
  EXPECT_EQ(sizeof(long double), sizeof(double));
}
