// RPX-Array (see word_array.h).
#include "common/word_array.h"

#include <cstring>

#include "common/low_memory_box.h"
#include "platform/win/win.h"

namespace {

constexpr const char* kCaption = "RPX-Array";

// The header takes 20 bytes and each element two, so a capacity of 4 needs 28.
DWORD BytesFor(WORD capacity) { return static_cast<DWORD>(capacity) * 2 + 20; }

}  // namespace

RpxWordArray* RpxWordArrayCreate(int capacity, int growth) {
  if (capacity < 1) capacity = 1;
  if (growth < 1) growth = 1;
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, BytesFor(static_cast<WORD>(capacity)));
  auto* a = block ? static_cast<RpxWordArray*>(GlobalLock(block)) : nullptr;
  if (!a) {
    if (block) GlobalFree(block);
    RpxLowMemoryBox(kCaption);
    return nullptr;
  }
  std::strcpy(a->tag, "ARRAY");
  a->handle = HandleToWord(block);
  a->self = MAKELONG(0, a->handle);
  a->growth = static_cast<WORD>(growth);
  a->capacity = static_cast<WORD>(capacity);
  a->count = 0;
  return a;
}

int RpxWordArrayAdd(RpxWordArray** array, WORD value) {
  if (!array || !*array) return -1;
  RpxWordArray* a = *array;
  // Tested before the search, so even a value already present can make the array grow. With
  // capacity 4, the add at count 3 grows it.
  if (a->count + 1 >= a->capacity) {
    HGLOBAL block = WordToHandle<HGLOBAL>(a->handle);
    WORD grown = static_cast<WORD>(a->capacity + a->growth);
    // A locked block could not be moved, so the lock is given up first; from here a must not be
    // used until the block is locked again.
    GlobalUnlock(block);
    HGLOBAL moved = GlobalReAlloc(block, BytesFor(grown), GMEM_MOVEABLE | GMEM_ZEROINIT);
    // A failed reallocation leaves the old block intact, so it is locked again and the caller
    // keeps its elements.
    if (!moved) {
      *array = static_cast<RpxWordArray*>(GlobalLock(block));
      RpxLowMemoryBox(kCaption);
      return -1;
    }
    a = static_cast<RpxWordArray*>(GlobalLock(moved));
    if (!a) {
      GlobalFree(moved);
      *array = nullptr;
      RpxLowMemoryBox(kCaption);
      return -1;
    }
    a->handle = HandleToWord(moved);
    a->self = MAKELONG(0, a->handle);
    a->capacity = grown;
    *array = a;
  }
  int i = 0;
  while (i < a->count && a->elements[i] < value) ++i;
  if (i < a->count && a->elements[i] == value) return i;
  // The ranges overlap, hence memmove; at the end of the array nothing is moved.
  std::memmove(&a->elements[i + 1], &a->elements[i], (a->count - i) * sizeof(WORD));
  a->elements[i] = value;
  ++a->count;
  return i;
}

int RpxWordArrayCount(const RpxWordArray* array) { return array ? array->count : -1; }

// The caller must pass an array and an index below its count.
WORD RpxWordArrayGet(const RpxWordArray* array, int n) { return array->elements[n]; }

void RpxFreeWordArray(RpxWordArray* array) {
  if (!array) return;
  // The handle lies inside the block itself, so it is read before the block is unlocked and freed.
  HGLOBAL block = WordToHandle<HGLOBAL>(array->handle);
  GlobalUnlock(block);
  GlobalFree(block);
}
