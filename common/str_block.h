// StrBlock: NUL-terminated strings one after the other in a moveable global block,
// closed by an empty string. An empty block is one zeroed byte. Compares are exact.
#pragma once

#include "platform/win/win.h"

extern "C" {
// A new empty block (one zeroed byte), or 0 when memory is short.
HGLOBAL QryStrBlockCreate();
// 1-based position of the first string equal to `text`, -1 when absent.
int QryStrBlockIndex(HGLOBAL block, LPCSTR text);
BOOL QryStrBlockContains(HGLOBAL block, LPCSTR text);
// Appends `text` and answers the new handle. When the block cannot grow, the old
// block is freed and 0 is answered, so that no caller keeps a handle to a block that
// silently lacks the string.
HGLOBAL QryStrBlockAppend(HGLOBAL block, LPCSTR text);
}
