// Value-axis scaling over the ranges a user's data can have.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>

#include "platform/chartsrv/chart_scale.h"

using chartsrv::AxisScale;

namespace {

struct LinearCase {
  double min, max;
  bool includeZero;
  double axisMin, axisMax, step;
};

TEST(ChartScale, LinearRangesGetRoundEndsAndSteps) {
  const LinearCase cases[] = {
      {0, 100, true, 0, 100, 20},
      {3, 97, true, 0, 100, 20},
      {-35, 80, true, -40, 80, 20},             // negative values keep their own side
      {-250, -10, true, -250, 0, 50},           // all negative: the baseline on top
      {7, 7, false, 3, 11, 1},                  // one value: a range around it
      {0, 0, true, 0, 1, 0.2},                  // all zero
      {-5, -5, false, -8, -2, 1},
      {1000, 1010, false, 1000, 1010, 2},       // close together: zero left out
      {1000, 1010, true, 0, 1200, 200},
      {0.001, 0.0042, true, 0, 0.005, 0.001},   // small magnitudes
      {1e-300, 4e-300, true, 0, 4e-300, 5e-301},
      {0.3, 0.7, false, 0, 0.7, 0.1},             // quotients just off a whole number
      {2.5e9, 9.1e9, true, 0, 1e10, 2e9},       // large magnitudes
      {40, 100, false, 0, 100, 20},             // far from zero in proportion: zero included
  };
  for (const LinearCase& c : cases) {
    AxisScale s = chartsrv::ScaleLinear(c.min, c.max, c.includeZero);
    SCOPED_TRACE(testing::Message() << c.min << ".." << c.max);
    EXPECT_NEAR(s.minimum, c.axisMin, std::fabs(c.step) * 1e-9);
    EXPECT_NEAR(s.maximum, c.axisMax, std::fabs(c.step) * 1e-9);
    EXPECT_NEAR(s.step, c.step, std::fabs(c.step) * 1e-9);
    EXPECT_LE(s.minimum, c.min);
    EXPECT_GE(s.maximum, c.max);
    EXPECT_GE(s.Ticks(), 1);
    EXPECT_LE(s.Ticks(), 8);
  }
}

TEST(ChartScale, ExtremeAndMissingRangesStayFinite) {
  AxisScale huge = chartsrv::ScaleLinear(-DBL_MAX, DBL_MAX, true);
  EXPECT_TRUE(std::isfinite(huge.minimum) && std::isfinite(huge.maximum) && std::isfinite(huge.step));
  EXPECT_LE(huge.Ticks(), 10);
  AxisScale none = chartsrv::ScaleLinear(1, 0, true);  // no finite value at all
  EXPECT_EQ(none.minimum, 0);
  EXPECT_EQ(none.maximum, 1);
}

TEST(ChartScale, LogAxesSpanWholeDecades) {
  struct Case {
    double min, max, axisMin, axisMax;
  } cases[] = {{1, 1000, 1, 1000}, {3, 450, 1, 1000}, {0.02, 7, 0.01, 10}, {5, 5, 1, 10}, {1e-5, 1e5, 1e-5, 1e5}};
  for (const Case& c : cases) {
    AxisScale s = chartsrv::ScaleLog(c.min, c.max);
    SCOPED_TRACE(testing::Message() << c.min << ".." << c.max);
    EXPECT_TRUE(s.log);
    EXPECT_DOUBLE_EQ(s.minimum, c.axisMin);
    EXPECT_DOUBLE_EQ(s.maximum, c.axisMax);
  }
  AxisScale empty = chartsrv::ScaleLog(1, 0);
  EXPECT_DOUBLE_EQ(empty.minimum, 1);
  EXPECT_DOUBLE_EQ(empty.maximum, 10);
}

TEST(ChartScale, FixedRangesKeepTheirEnds) {
  AxisScale s = chartsrv::ScaleFixed(-3, 17);
  EXPECT_EQ(s.minimum, -3);
  EXPECT_EQ(s.maximum, 17);
  EXPECT_DOUBLE_EQ(s.step, 5);
}

}  // namespace
