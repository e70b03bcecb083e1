// Sub-heaps: private local heaps, each in a segment of its own.
//
// The report engine keeps its object model outside any module's data segment, in
// heaps that a window owns and throws away as a whole.
// A sub-heap is named by a 16-bit segment number; a block inside it by a far value
// MAKELONG(local handle, segment). Fixed blocks have handle = offset, so their
// handle is a stable 16-bit address within the segment (the engine's object ids).
// Moveable blocks have a handle that names a handle-table entry whose first word is
// the block's current offset; they may move on reallocation (always, in the
// moving-block debug mode ORVEK_MOVE_BLOCKS=1, unless locked).
//
// The segment's memory is reserved at its full 64 KB when the heap is made and
// never moves, so a pointer to a fixed or locked block stays valid for the
// sub-heap's life, as a far pointer to a locked segment does.
#pragma once

#include "platform/win/win_types.h"

#ifndef LMEM_FIXED
#define LMEM_FIXED 0x0000
#define LMEM_MOVEABLE 0x0002
#define LMEM_NOCOMPACT 0x0010
#define LMEM_NODISCARD 0x0020
#define LMEM_ZEROINIT 0x0040
#define LMEM_MODIFY 0x0080
#endif

// Heap segments, handles and far values.
WORD RpxCreateSubHeap(WORD reserve, WORD size);
BOOL RpxDestroySubHeap(WORD heap);
DWORD RpxLocalAlloc(WORD heap, UINT flags, UINT bytes);
DWORD RpxLocalReAlloc(WORD heap, WORD handle, UINT bytes, UINT flags);
BOOL RpxLocalFree(WORD heap, WORD handle);
void* RpxLocalLock(DWORD farValue);
BOOL RpxLocalUnlock(WORD heap, WORD handle);
UINT RpxLocalSize(WORD heap, WORD handle);
// The data of a moveable block from a pointer to its handle-table entry, unlocked.
void* RpxLocalDeref(void* entry);

// Helpers of this layer (no Windows counterpart needed by the callers).
// The data address of a block without touching its lock count; null for a bad value.
void* RpxSubHeapPointer(WORD heap, WORD handle);
// The segment whose memory holds an address, 0 when none does.
WORD RpxSubHeapOf(const void* address);
// Number of blocks in use (moveable handle entries not counted); -1 for a bad heap.
int RpxSubHeapBlockCount(WORD heap);
// Number of live sub-heaps in the process.
int RpxSubHeapCount();

inline WORD RpxFarHandle(DWORD farValue) { return LOWORD(farValue); }
inline WORD RpxFarSegment(DWORD farValue) { return HIWORD(farValue); }
