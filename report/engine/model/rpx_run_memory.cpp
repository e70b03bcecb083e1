// Handle pools, distinct-value lists and category comparison (see rpx_run_memory.h).
#include "report/engine/model/rpx_run_memory.h"

#include <cstring>

#include "platform/toolslib/toolslib.h"

namespace {

// The step is in bytes because a list's capacity is counted in bytes, not in numbers.
constexpr DWORD kValueStep = 100 * sizeof(DbNumber);  // 1,300 bytes

WORD* Slots(RpxHandlePool* pool) {
  return reinterpret_cast<WORD*>(reinterpret_cast<BYTE*>(pool) + offsetof(RpxHandlePool, slots));
}

}  // namespace

RpxHandlePool* RpxNewHandlePool(WORD capacity) {
  // The 10 is the packed header before the slots (2 + 4 + 2 + 2 bytes), so a capacity of 5 gives
  // 20 bytes. Zeroed memory makes each slot start out empty.
  DWORD size = 10 + 2u * capacity;
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, size);
  auto* pool = block ? static_cast<RpxHandlePool*>(GlobalLock(block)) : nullptr;
  if (!pool) {
    if (block) GlobalFree(block);
    return nullptr;
  }
  pool->handle = HandleToWord(block);
  pool->size = size;
  pool->capacity = capacity;
  return pool;
}

void RpxFreeHandlePool(RpxHandlePool* pool) {
  if (!pool) return;
  WORD* slots = Slots(pool);
  for (WORD i = 0; i < pool->capacity; ++i)
    if (slots[i]) GlobalFree(WordToHandle<HGLOBAL>(slots[i]));
  // The handle lives inside the block being released, so it must be read before the unlock.
  HGLOBAL self = WordToHandle<HGLOBAL>(pool->handle);
  GlobalUnlock(self);
  GlobalFree(self);
}

// Takes over the block in every case: it is either stored in the first empty slot or freed, so the
// caller must not use it afterwards.
void RpxPutPoolBlock(RpxHandlePool* pool, HGLOBAL block) {
  if (!block) return;
  if (!pool || pool->held >= pool->capacity) {
    GlobalFree(block);
    return;
  }
  WORD* slots = Slots(pool);
  for (WORD i = 0; i < pool->capacity; ++i) {
    if (!slots[i]) {
      slots[i] = HandleToWord(block);
      ++pool->held;
      return;
    }
  }
  GlobalFree(block);
}

// Tries three sources in turn: the first held block that is big enough, the first held block grown
// to fit, then a new block. With 100 and 400 bytes held, a request for 300 returns the second
// block and sets *size to 400, while a request for 500 grows the first. The block leaves the pool
// and belongs to the caller.
HGLOBAL RpxGetPoolBlock(RpxHandlePool* pool, DWORD* size) {
  if (pool && pool->held) {
    WORD* slots = Slots(pool);
    int smaller = -1;
    for (WORD i = 0; i < pool->capacity; ++i) {
      if (!slots[i]) continue;
      HGLOBAL h = WordToHandle<HGLOBAL>(slots[i]);
      DWORD have = GlobalSize(h);
      if (have >= *size) {
        slots[i] = 0;
        --pool->held;
        *size = have;
        // A reused block keeps its old contents; only newly allocated or added bytes are zeroed.
        return h;
      }
      if (smaller < 0) smaller = i;
    }
    if (smaller >= 0) {
      HGLOBAL h = WordToHandle<HGLOBAL>(slots[smaller]);
      // If growing fails, the old block is still valid and stays in its slot.
      if (HGLOBAL grown = GlobalReAlloc(h, *size, GMEM_MOVEABLE | GMEM_ZEROINIT)) {
        slots[smaller] = 0;
        --pool->held;
        *size = GlobalSize(grown);
        return grown;
      }
    }
  }
  return GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, *size);
}

RpxValueList* RpxNewValueList() {
  HLOCAL h = LocalAlloc(LMEM_MOVEABLE | LMEM_ZEROINIT, sizeof(RpxValueList));
  auto* list = h ? static_cast<RpxValueList*>(LocalLock(h)) : nullptr;
  if (!list) {
    if (h) LocalFree(h);
    return nullptr;
  }
  list->handle = h;
  return list;
}

void RpxClearValueList(RpxValueList* list) {
  if (!list) return;
  if (list->block) {
    GlobalUnlock(list->block);
    GlobalFree(list->block);
  }
  list->block = nullptr;
  list->values = nullptr;
  list->capacity = 0;
  list->count = 0;
}

void RpxFreeValueList(RpxValueList* list) {
  if (!list) return;
  RpxClearValueList(list);
  // Read the handle first, since the list itself is the memory being unlocked and freed.
  HLOCAL h = list->handle;
  LocalUnlock(h);
  LocalFree(h);
}

// Answers the count after the call. A null value, a duplicate or a failed growth leaves it
// unchanged, so the result alone does not tell these apart.
DWORD RpxAddUniqueValue(RpxValueList* list, const DbNumber* value) {
  if (!list) return 0;
  if (!value || ToolsNumIsNull(value)) return list->count;
  for (DWORD i = 0; i < list->count; ++i)
    if (ToolsNumCompare(&list->values[i], value) == 0) return list->count;
  // With 100 numbers stored, the next needs 1,313 bytes against 1,300, so the capacity becomes
  // 2,600.
  if ((list->count + 1) * sizeof(DbNumber) > list->capacity) {
    DWORD grown = list->capacity + kValueStep;
    HGLOBAL block;
    if (list->block) {
      // The block stays locked between calls; it is unlocked here so that it can move, which makes
      // the old values pointer stale.
      GlobalUnlock(list->block);
      block = GlobalReAlloc(list->block, grown, GMEM_MOVEABLE | GMEM_ZEROINIT);
      if (!block) {
        // The old block survives a failed reallocation, so locking it again restores the list as
        // it was.
        list->values = static_cast<DbNumber*>(GlobalLock(list->block));
        return list->count;
      }
    } else {
      block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, grown);
      if (!block) return list->count;
    }
    auto* values = static_cast<DbNumber*>(GlobalLock(block));
    // By now the old block may already have been replaced, so the list is reset to empty instead
    // of keeping a stale pointer.
    if (!values) {
      GlobalFree(block);
      list->block = nullptr;
      list->values = nullptr;
      list->capacity = 0;
      list->count = 0;
      return 0;
    }
    list->block = block;
    list->values = values;
    list->capacity = grown;
  }
  list->values[list->count++] = *value;
  return list->count;
}

int RpxCompareCategoryValues(int kind, const void* a, const void* b) {
  switch (kind) {
    case 0: {
      auto* x = static_cast<const DbNumber*>(a);
      auto* y = static_cast<const DbNumber*>(b);
      bool nx = !x || ToolsNumIsNull(x), ny = !y || ToolsNumIsNull(y);
      // Missing values are equal to each other and sort before all real ones.
      if (nx || ny) return nx == ny ? 0 : (nx ? -1 : 1);
      return ToolsNumCompare(x, y);
    }
    case 1: {
      auto* x = static_cast<const BYTE*>(a);
      auto* y = static_cast<const BYTE*>(b);
      // The length byte decides first, so "b" sorts before "aa"; bytes are compared only at equal
      // length. Unlike the other kinds, both pointers must be non-null.
      if (x[0] != y[0]) return x[0] < y[0] ? -1 : 1;
      return std::memcmp(x + 1, y + 1, x[0]);
    }
    case 2: {
      auto* x = static_cast<const RpxCategoryText*>(a);
      auto* y = static_cast<const RpxCategoryText*>(b);
      bool mx = !x || !x->text, my = !y || !y->text;
      if (mx || my) return mx == my ? 0 : (mx ? -1 : 1);
      // The order number outranks the text, which only breaks ties.
      if (x->order != y->order) return x->order < y->order ? -1 : 1;
      return lstrcmp(x->text, y->text);
    }
  }
  return -1;
}
