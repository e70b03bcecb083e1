// The row-header mark of a table window: where a row-state bitmap goes in a row header.
#pragma once

#include "platform/win/win.h"

// The bitmap's place in the header rectangle: its own size (times the device's bitmap
// multiplier off a raster display), shrunk keeping its aspect ratio when the rectangle is
// narrower or lower, centred in the rectangle.
RECT FetRowHeaderTarget(const RECT& header, int bitmapWidth, int bitmapHeight, int multiplier);
