/*
 * Grows, shrinks and indexes a counted array held in one global block, with element size and count
 * in a four-byte head. The routines that read the head lock the block themselves and unlock it
 * before returning, except that QryArrayLock leaves the block of a found element locked until
 * QryArrayUnlock. Insert and delete reallocate, so element pointers taken earlier must not be used
 * after them.
 */
#include "common/global_array.h"

#include <cstring>

namespace {

struct ArrayHead {
  WORD elementSize;
  WORD count;
};
static_assert(sizeof(ArrayHead) == 4);

constexpr DWORD kHeadSize = sizeof(ArrayHead);

}  // namespace

HGLOBAL QryArrayCreate(LONG countAndSize) {
  // Read as signed, so a count word of 0x8000 or more turns negative and is refused below.
  SHORT count = static_cast<SHORT>(LOWORD(countAndSize));
  WORD size = HIWORD(countAndSize);
  if (size < 1 || count < 0) return nullptr;
  HGLOBAL array = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, kHeadSize + DWORD(count) * size);
  if (!array) return nullptr;
  auto* head = static_cast<ArrayHead*>(GlobalLock(array));
  head->elementSize = size;
  head->count = static_cast<WORD>(count);
  GlobalUnlock(array);
  return array;
}

void QryArrayFree(HGLOBAL array) {
  if (array) GlobalFree(array);
}

void* QryArrayLock(HGLOBAL array, int index) {
  if (!array) return nullptr;
  auto* head = static_cast<ArrayHead*>(GlobalLock(array));
  if (!head) return nullptr;
  if (index < 0 || index >= head->count) {
    GlobalUnlock(array);
    return nullptr;
  }
  return reinterpret_cast<BYTE*>(head) + kHeadSize + DWORD(index) * head->elementSize;
}

void QryArrayUnlock(HGLOBAL array) {
  if (array) GlobalUnlock(array);
}

DWORD QryArrayGetDims(HGLOBAL array) {
  if (!array) return 0;
  auto* head = static_cast<ArrayHead*>(GlobalLock(array));
  if (!head) return 0;
  // The reverse of QryArrayCreate's argument: size low, count high.
  DWORD dims = MAKELONG(head->elementSize, head->count);
  GlobalUnlock(array);
  return dims;
}

HGLOBAL QryArrayInsert(HGLOBAL array, int index) {
  if (!array) return nullptr;
  DWORD dims = QryArrayGetDims(array);
  WORD size = LOWORD(dims), count = HIWORD(dims);
  // Size 0 also stands for a block that could not be locked; at 0xFFFF one more element would wrap
  // the count to 0.
  if (size == 0 || count == 0xFFFF) return nullptr;
  HGLOBAL grown = GlobalReAlloc(array, kHeadSize + DWORD(count + 1) * size,
                                GMEM_MOVEABLE | GMEM_ZEROINIT);
  if (!grown) return nullptr;
  auto* head = static_cast<ArrayHead*>(GlobalLock(grown));
  BYTE* elements = reinterpret_cast<BYTE*>(head) + kHeadSize;
  if (index < 0 || index > count) index = count;
  // With 3 elements of 4 bytes and index 1, 8 bytes move from offset 4 to offset 8; at index 3
  // nothing moves.
  std::memmove(elements + DWORD(index + 1) * size, elements + DWORD(index) * size,
               DWORD(count - index) * size);
  // The move leaves old bytes in the gap, and GMEM_ZEROINIT clears only what the reallocation
  // added at the end.
  std::memset(elements + DWORD(index) * size, 0, size);
  head->count = count + 1;
  GlobalUnlock(grown);
  return grown;
}

HGLOBAL QryArrayDelete(HGLOBAL array, int index) {
  if (!array) return nullptr;
  DWORD dims = QryArrayGetDims(array);
  WORD size = LOWORD(dims), count = HIWORD(dims);
  // An empty array stays as it is: there is nothing to remove.
  if (count == 0) return array;
  if (index < 0 || index >= count) index = count - 1;
  auto* head = static_cast<ArrayHead*>(GlobalLock(array));
  BYTE* elements = reinterpret_cast<BYTE*>(head) + kHeadSize;
  std::memmove(elements + DWORD(index) * size, elements + DWORD(index + 1) * size,
               DWORD(count - index - 1) * size);
  head->count = count - 1;
  GlobalUnlock(array);
  return GlobalReAlloc(array, kHeadSize + DWORD(count - 1) * size, GMEM_MOVEABLE);
}
