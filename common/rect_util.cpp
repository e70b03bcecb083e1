// Metric rectangles in engine units (see rect_util.h).
#include "common/rect_util.h"

void RpxRectMetricToInches(SHORT* four) {
  for (int i = 0; i < 4; ++i)
    if (four[i]) four[i] = static_cast<SHORT>(static_cast<LONG>(four[i]) * 3937 / 10000);
}
