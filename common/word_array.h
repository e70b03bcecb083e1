// RPX-Array: a growable array of unsigned 16-bit values kept in ascending order
// without duplicates, in one moveable global block locked for the array's life:
// a 20-byte header, then the elements (element n at offset 20 + 2n).
#pragma once

#include "platform/win/win_types.h"

#pragma pack(push, 1)
struct RpxWordArray {
  char tag[8];  // "ARRAY"
  WORD handle;  // the global block
  DWORD self;   // the block's own far address: (offset 0, the block's handle)
  WORD growth;  // elements added when full, at least 1
  WORD capacity;
  WORD count;
  WORD elements[1];
};
#pragma pack(pop)
static_assert(offsetof(RpxWordArray, elements) == 20);

// A new empty array; capacity and growth below 1 count as 1. Null (after the
// low-memory box) when the block cannot be had.
RpxWordArray* RpxWordArrayCreate(int capacity, int growth);
// Inserts a value in order; its index, or the index of the equal element already
// there. Growing may move the array: *array is updated (null when the grown block
// could not be locked). -1 for no array or when it cannot grow.
int RpxWordArrayAdd(RpxWordArray** array, WORD value);
int RpxWordArrayCount(const RpxWordArray* array);
WORD RpxWordArrayGet(const RpxWordArray* array, int n);
void RpxFreeWordArray(RpxWordArray* array);
