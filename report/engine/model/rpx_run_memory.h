// Memory utilities the report run uses: pools of reusable global blocks, lists of
// distinct numbers, and the comparison of crosstab category values.
#pragma once

#include "platform/numlib/numlib.h"
#include "platform/win/win.h"

#pragma pack(push, 1)
struct RpxHandlePool {
  WORD handle;  // the pool's own global block
  DWORD size;   // bytes of that block
  WORD capacity;
  WORD held;
  WORD slots[1];  // capacity global handles, 0 = empty
};
#pragma pack(pop)

RpxHandlePool* RpxNewHandlePool(WORD capacity);
void RpxFreeHandlePool(RpxHandlePool* pool);
void RpxPutPoolBlock(RpxHandlePool* pool, HGLOBAL block);
HGLOBAL RpxGetPoolBlock(RpxHandlePool* pool, DWORD* size);

struct RpxValueList {
  HLOCAL handle;
  DWORD capacity;  // bytes of the value block
  HGLOBAL block;
  DWORD count;
  DbNumber* values;  // the locked value block
};

RpxValueList* RpxNewValueList();
void RpxClearValueList(RpxValueList* list);
void RpxFreeValueList(RpxValueList* list);
DWORD RpxAddUniqueValue(RpxValueList* list, const DbNumber* value);

// A text category value: its order number and text (null for none).
struct RpxCategoryText {
  WORD order;
  LPCSTR text;
};
// kind 0: DbNumbers; 1: length-prefixed byte strings; 2: RpxCategoryText.
int RpxCompareCategoryValues(int kind, const void* a, const void* b);
