// String ids of the design canvas, bands and captions (resources/rptdsgn/canvas.rc).
#pragma once

#define RDXS_ONELINE 24     // "1 Zeile"
#define RDXS_LINES 25       // "%d Zln."
#define RDXS_COUNTWIDTH 26  // "999 Zln.": the room the line count takes
