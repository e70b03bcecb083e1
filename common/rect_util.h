// Rectangles given in hundredths of a millimetre turned into thousandths of an
// inch, as the engine's dialogs and the form document take metric input.
#pragma once

#include "platform/win/win_types.h"

// Each nonzero value of the four becomes v * 3937 / 10000 (32-bit, truncating).
void RpxRectMetricToInches(SHORT* four);
