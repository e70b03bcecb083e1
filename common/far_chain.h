// Chains of sub-heaps for the report run's variable-size data.
//
// FarDump: append-only; blocks come back locked and are never freed one by one, so
// the run may keep pointers to them. FarPool: blocks come back as far values
// (handle, segment), unlocked and moveable, and are freed with RpxLocalFree; freed
// space in any sub-heap of the chain is reused. Both keep a table of their
// sub-heaps (16 KB each, reserve 32) in a global block; the header lives in the
// first sub-heap. Destroying a chain frees every sub-heap and the table.
#pragma once

#include "platform/win/win_types.h"

#pragma pack(push, 1)
struct RpxFarChain {
  char tag[8];   // "FarDump" or "FarPool"
  HGLOBAL tableHandle;
  WORD* table;   // locked sub-heap segments, entry 0 the first
  WORD capacity;  // entries of the table
  WORD heaps;     // sub-heaps in the chain; the newest is the last entry
  DWORD bytes;    // total of the sizes handed out
  WORD blocks;    // blocks allocated
};
#pragma pack(pop)

RpxFarChain* RpxFarDumpCreate();
void* RpxFarDumpAlloc(RpxFarChain* dump, UINT bytes);
BOOL RpxFarDumpDestroy(RpxFarChain* dump);

RpxFarChain* RpxFarPoolCreate();
DWORD RpxFarPoolAlloc(RpxFarChain* pool, UINT bytes);
BOOL RpxFarPoolDestroy(RpxFarChain* pool);

// Destroys the sub-heaps listed in a chain's table and frees the table.
void RpxFreeSubHeapArray(HGLOBAL table, WORD entries);
