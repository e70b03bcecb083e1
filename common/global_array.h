// GlobalArray: a growable array of fixed-size elements in one moveable global block.
//
// Block layout: element size (WORD), count (WORD), then count x size bytes of elements.
// Callers hold only the handle; every call that changes the size may answer a new
// handle, which the caller stores in place of the old one.
#pragma once

#include "platform/win/win.h"

extern "C" {
// count in the low word, element size in the high word; 0 for a size below 1, a
// negative count, or when memory is short. Elements are zeroed.
HGLOBAL QryArrayCreate(LONG countAndSize);
void QryArrayFree(HGLOBAL array);
// Element `index` with the block locked, or null (and the block unlocked again) when
// the index is outside 0..count-1.
void* QryArrayLock(HGLOBAL array, int index);
void QryArrayUnlock(HGLOBAL array);
// Element size in the low word, count in the high word.
DWORD QryArrayGetDims(HGLOBAL array);
// Grows by one zeroed element at `index` (0..count), or at the end for any other index.
// Answers the new handle, or 0 when the block cannot grow (the old one stays valid).
HGLOBAL QryArrayInsert(HGLOBAL array, int index);
// Removes element `index` (the last one when out of range). Answers the new handle,
// or 0 when the shrink fails.
HGLOBAL QryArrayDelete(HGLOBAL array, int index);
}
