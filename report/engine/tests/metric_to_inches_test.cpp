// Metric rectangles: hundredths of a millimetre to thousandths of an inch.
#include "report/engine/model/rpx_model.h"

#include <gtest/gtest.h>

TEST(RectUtil, MetricToInchesTruncatesAndKeepsZeros) {
  SHORT four[4] = {2540, 0, -100, 1};
  RpxRectMetricToInches(four);
  EXPECT_EQ(four[0], 999);
  EXPECT_EQ(four[1], 0);
  EXPECT_EQ(four[2], -39);
  EXPECT_EQ(four[3], 0);
  SHORT big[4] = {32000, 32000, 32000, 32000};  // the product needs 32 bits
  RpxRectMetricToInches(big);
  EXPECT_EQ(big[0], 12598);
}
