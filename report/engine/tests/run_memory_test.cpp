// Pools of reusable blocks, distinct-value lists and category comparison.
#include "report/engine/model/rpx_run_memory.h"

#include <gtest/gtest.h>

#include "platform/toolslib/toolslib.h"

namespace {

DbNumber Num(int v) {
  DbNumber n;
  ToolsNumFromInt(&n, v);
  return n;
}

TEST(HandlePool, BlocksAreReusedByTheirRealSize) {
  RpxHandlePool* pool = RpxNewHandlePool(2);
  ASSERT_NE(pool, nullptr);
  DWORD size = pool->size;
  EXPECT_EQ(size, 14u);
  HGLOBAL small = GlobalAlloc(GMEM_MOVEABLE, 100);
  HGLOBAL big = GlobalAlloc(GMEM_MOVEABLE, 1000);
  // Putting a block hands it over to the pool. The caller must not use it afterwards, since a full
  // pool frees it at once.
  RpxPutPoolBlock(pool, small);
  RpxPutPoolBlock(pool, big);
  RpxPutPoolBlock(pool, GlobalAlloc(GMEM_MOVEABLE, 10));  // full: freed
  EXPECT_EQ(pool->held, 2);
  // The size goes in as the least needed and comes back as the block's real size. Of the blocks of
  // 100 and 1000 only the second can hold 500.
  DWORD want = 500;
  EXPECT_EQ(RpxGetPoolBlock(pool, &want), big);
  EXPECT_GE(want, 1000u);
  want = 400;  // only a smaller one is left: it grows
  HGLOBAL grown = RpxGetPoolBlock(pool, &want);
  ASSERT_NE(grown, nullptr);
  EXPECT_GE(GlobalSize(grown), 400u);
  EXPECT_EQ(pool->held, 0);
  want = 50;
  HGLOBAL fresh = RpxGetPoolBlock(pool, &want);
  EXPECT_NE(fresh, nullptr);
  RpxPutPoolBlock(pool, fresh);
  RpxFreeHandlePool(pool);
  // The pool frees only what it holds, here fresh. The other two were taken out and belong to the
  // caller; small needs no call of its own because it grew into grown.
  GlobalFree(big);
  GlobalFree(grown);
}

TEST(ValueList, CountsDistinctValuesAndGrowsByAHundred) {
  RpxValueList* list = RpxNewValueList();
  ASSERT_NE(list, nullptr);
  DbNumber null;
  ToolsNumSetNull(&null);
  // A null is not counted, and the memory block is not allocated until the first real value
  // arrives.
  EXPECT_EQ(RpxAddUniqueValue(list, &null), 0u);
  EXPECT_EQ(list->block, nullptr);
  DbNumber one = Num(1);
  EXPECT_EQ(RpxAddUniqueValue(list, &one), 1u);
  // Room for 100 values takes 1300 bytes, 13 for each. The 101st distinct value adds another 1300,
  // while a repeated one only answers the count.
  EXPECT_EQ(list->capacity, 1300u);
  EXPECT_EQ(RpxAddUniqueValue(list, &one), 1u);
  for (int v = 2; v <= 100; ++v) {
    DbNumber n = Num(v);
    RpxAddUniqueValue(list, &n);
  }
  EXPECT_EQ(list->capacity, 1300u);
  DbNumber n101 = Num(101);
  EXPECT_EQ(RpxAddUniqueValue(list, &n101), 101u);
  EXPECT_EQ(list->capacity, 2600u);
  RpxClearValueList(list);
  EXPECT_EQ(list->count, 0u);
  RpxFreeValueList(list);
}

TEST(CategoryValues, Compare) {
  DbNumber null, two = Num(2), three = Num(3);
  ToolsNumSetNull(&null);
  EXPECT_LT(RpxCompareCategoryValues(0, &null, &two), 0);
  EXPECT_EQ(RpxCompareCategoryValues(0, &null, &null), 0);
  EXPECT_GT(RpxCompareCategoryValues(0, &three, &two), 0);
  const BYTE shortDate[] = {2, 9, 9}, longDate[] = {3, 0, 0, 0}, other[] = {2, 9, 0x80};
  // The first byte decides before the rest: 2 sorts below 3, although the 9s after it are larger
  // than the 0s.
  EXPECT_LT(RpxCompareCategoryValues(1, shortDate, longDate), 0);
  EXPECT_LT(RpxCompareCategoryValues(1, shortDate, other), 0);  // unsigned bytes
  RpxCategoryText none{0, nullptr}, a{1, "b"}, b{2, "a"}, c{1, "a"};
  EXPECT_LT(RpxCompareCategoryValues(2, &none, &a), 0);
  EXPECT_EQ(RpxCompareCategoryValues(2, &none, &none), 0);
  EXPECT_LT(RpxCompareCategoryValues(2, &a, &b), 0);  // the order number first
  EXPECT_GT(RpxCompareCategoryValues(2, &a, &c), 0);
  // An unknown kind answers -1 even for a value compared with itself, so that result says nothing
  // about order.
  EXPECT_EQ(RpxCompareCategoryValues(7, &a, &a), -1);
}

}  // namespace
