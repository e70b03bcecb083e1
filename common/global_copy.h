// A copy of a global block: same size and contents, new flags.
#pragma once

#include "platform/win/win_types.h"

// 0 when the source cannot be locked or the copy cannot be allocated or locked.
HGLOBAL RpxCopyGlobal(HGLOBAL source, UINT flags);
