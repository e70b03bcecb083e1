// FarDump and FarPool chains of sub-heaps (see far_chain.h).
#include "common/far_chain.h"

#include <cstring>

#include "common/low_memory_box.h"
#include "common/sub_heap.h"
#include "platform/win/win.h"

namespace {

constexpr WORD kReserve = 32;
constexpr WORD kHeapSize = 16384;
// Counted in table entries, not bytes: 256 entries of one WORD take 512 bytes.
constexpr WORD kTableStep = 256;

// The chain's header is allocated inside its own first sub-heap, while the table of segments is a
// separate global block that stays locked as long as the chain uses it. Each step runs only if the
// one before succeeded, so a null `entries` stands for a failure anywhere.
RpxFarChain* Create(const char* tag) {
  WORD heap = RpxCreateSubHeap(kReserve, kHeapSize);
  DWORD v = heap ? RpxLocalAlloc(heap, LMEM_MOVEABLE | LMEM_ZEROINIT, sizeof(RpxFarChain)) : 0;
  auto* chain = v ? static_cast<RpxFarChain*>(RpxLocalLock(v)) : nullptr;
  HGLOBAL table = chain ? GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, kTableStep * sizeof(WORD)) : nullptr;
  auto* entries = table ? static_cast<WORD*>(GlobalLock(table)) : nullptr;
  if (!entries) {
    if (table) GlobalFree(table);
    // Destroying the sub-heap also releases the header if it was already allocated there.
    if (heap) RpxDestroySubHeap(heap);
    RpxLowMemoryBox(tag);
    return nullptr;
  }
  std::strcpy(chain->tag, tag);
  chain->tableHandle = table;
  chain->table = entries;
  chain->capacity = kTableStep;
  chain->heaps = 1;
  entries[0] = heap;
  return chain;
}

// Appends a new sub-heap to the chain; its segment, 0 on failure.
WORD AddSubHeap(RpxFarChain* chain) {
  // A null table marks a chain that can no longer grow; both allocators check for it too.
  if (!chain->table) return 0;
  if (chain->heaps >= chain->capacity) {
    // Unlocked so that the block may move while growing. From a capacity of 256 the new size is
    // 512 + 512 = 1024 bytes, room for 512 segments.
    GlobalUnlock(chain->tableHandle);
    DWORD bytes = static_cast<DWORD>(chain->capacity) * 2 + kTableStep * 2;
    HGLOBAL grown = GlobalReAlloc(chain->tableHandle, bytes, GMEM_MOVEABLE | GMEM_ZEROINIT);
    if (!grown) {
      // A failed reallocation leaves the old block valid, so it is locked again and the existing
      // sub-heaps remain usable.
      chain->table = static_cast<WORD*>(GlobalLock(chain->tableHandle));
      return 0;
    }
    auto* entries = static_cast<WORD*>(GlobalLock(grown));
    if (!entries) {
      GlobalFree(grown);
      chain->tableHandle = nullptr;
      chain->table = nullptr;
      return 0;
    }
    chain->tableHandle = grown;
    chain->table = entries;
    chain->capacity = static_cast<WORD>(chain->capacity + kTableStep);
  }
  // Made only after the table has room, so a new sub-heap always finds a slot and is not lost.
  WORD heap = RpxCreateSubHeap(kReserve, kHeapSize);
  if (!heap) return 0;
  // The last entry is the one both allocators try first, so the new sub-heap becomes the current
  // one.
  chain->table[chain->heaps++] = heap;
  return heap;
}

BOOL Destroy(RpxFarChain* chain) {
  if (!chain) return FALSE;
  // The header lives in the first sub-heap: take what is needed before it goes.
  HGLOBAL table = chain->tableHandle;
  WORD heaps = chain->heaps;
  RpxFreeSubHeapArray(table, heaps);
  return TRUE;
}

}  // namespace

// The table must arrive with one lock still held on it: the lock taken here for reading has its
// own unlock, and the second unlock releases the chain's.
void RpxFreeSubHeapArray(HGLOBAL table, WORD entries) {
  if (!table) return;
  if (auto* segments = static_cast<WORD*>(GlobalLock(table))) {
    for (WORD i = 0; i < entries; ++i)
      if (segments[i]) RpxDestroySubHeap(segments[i]);
    GlobalUnlock(table);
  }
  GlobalUnlock(table);  // the lock held for the chain's life
  GlobalFree(table);
}

RpxFarChain* RpxFarDumpCreate() { return Create("FarDump"); }
RpxFarChain* RpxFarPoolCreate() { return Create("FarPool"); }
BOOL RpxFarDumpDestroy(RpxFarChain* dump) { return Destroy(dump); }
BOOL RpxFarPoolDestroy(RpxFarChain* pool) { return Destroy(pool); }

// Only the newest sub-heap is tried before another is added; room left in earlier ones is not
// looked for. The block is returned locked, so its address holds until the chain is destroyed.
void* RpxFarDumpAlloc(RpxFarChain* dump, UINT bytes) {
  if (!dump || !dump->table) return nullptr;
  WORD heap = dump->table[dump->heaps - 1];
  DWORD v = RpxLocalAlloc(heap, LMEM_MOVEABLE | LMEM_ZEROINIT, bytes);
  if (!v) {
    heap = AddSubHeap(dump);
    v = heap ? RpxLocalAlloc(heap, LMEM_MOVEABLE | LMEM_ZEROINIT, bytes) : 0;
  }
  void* p = v ? RpxLocalLock(v) : nullptr;
  if (!p) {
    // The high word of the value is the sub-heap's segment and the low word the handle within it.
    if (v) RpxLocalFree(HIWORD(v), LOWORD(v));
    RpxLowMemoryBox("RPX-FarDump");
    return nullptr;
  }
  dump->bytes += bytes;
  ++dump->blocks;
  return p;
}

// Unlike the dump, this searches the older sub-heaps before adding one. With three, the order is
// 2, 0, 1, then a new one at 3. The answer is a handle value, not a pointer, so the caller has to
// lock it.
DWORD RpxFarPoolAlloc(RpxFarChain* pool, UINT bytes) {
  if (!pool || !pool->table) return 0;
  DWORD v = RpxLocalAlloc(pool->table[pool->heaps - 1], LMEM_MOVEABLE | LMEM_ZEROINIT, bytes);
  for (WORD i = 0; !v && i + 1 < pool->heaps; ++i)
    v = RpxLocalAlloc(pool->table[i], LMEM_MOVEABLE | LMEM_ZEROINIT, bytes);
  if (!v) {
    WORD heap = AddSubHeap(pool);
    v = heap ? RpxLocalAlloc(heap, LMEM_MOVEABLE | LMEM_ZEROINIT, bytes) : 0;
  }
  if (!v) {
    RpxLowMemoryBox("RPX-FarPool");
    return 0;
  }
  // Counts the bytes asked for, and only once the allocation has succeeded.
  pool->bytes += bytes;
  ++pool->blocks;
  return v;
}
