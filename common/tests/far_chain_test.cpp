// FarDump and FarPool: new sub-heaps when the newest is full, reuse of freed pool
// space in older sub-heaps, and destruction of every sub-heap of a chain.
#include "common/far_chain.h"

#include <gtest/gtest.h>

#include <cstring>

#include "common/sub_heap.h"
#include "platform/win/win.h"

namespace {

TEST(FarChain, ADumpGetsASecondSubHeapForABlockThatDoesNotFit) {
  int before = RpxSubHeapCount();
  RpxFarChain* dump = RpxFarDumpCreate();
  ASSERT_NE(dump, nullptr);
  EXPECT_STREQ(dump->tag, "FarDump");
  EXPECT_EQ(dump->heaps, 1);
  EXPECT_EQ(dump->capacity, 256);
  auto* a = static_cast<BYTE*>(RpxFarDumpAlloc(dump, 40000));
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a[39999], 0);
  std::memset(a, 0xAA, 40000);
  auto* b = static_cast<BYTE*>(RpxFarDumpAlloc(dump, 30000));
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(dump->heaps, 2);
  EXPECT_NE(RpxSubHeapOf(a), RpxSubHeapOf(b));
  EXPECT_EQ(a[0], 0xAA);  // the first block stays where it was
  EXPECT_EQ(dump->bytes, 70000u);
  EXPECT_EQ(dump->blocks, 2);
  EXPECT_EQ(RpxSubHeapCount(), before + 2);
  EXPECT_EQ(RpxFarDumpDestroy(dump), 1);
  EXPECT_EQ(RpxSubHeapCount(), before);
  EXPECT_EQ(RpxFarDumpDestroy(nullptr), 0);
}

TEST(FarChain, APoolReusesSpaceFreedInAnOlderSubHeap) {
  RpxFarChain* pool = RpxFarPoolCreate();
  ASSERT_NE(pool, nullptr);
  DWORD first = RpxFarPoolAlloc(pool, 30000);
  DWORD second = RpxFarPoolAlloc(pool, 30000);
  DWORD third = RpxFarPoolAlloc(pool, 30000);
  ASSERT_TRUE(first && second && third);
  EXPECT_EQ(HIWORD(first), HIWORD(second));
  EXPECT_NE(HIWORD(third), HIWORD(first));
  EXPECT_EQ(pool->heaps, 2);
  RpxLocalFree(HIWORD(first), LOWORD(first));
  // 30000 bytes no longer fit the newest sub-heap; the first has room again.
  RpxFarPoolAlloc(pool, 30000);
  DWORD again = RpxFarPoolAlloc(pool, 30000);
  EXPECT_EQ(HIWORD(again), HIWORD(first));
  EXPECT_EQ(pool->heaps, 2);
  auto* p = static_cast<BYTE*>(RpxLocalLock(again));
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p[0], 0);
  RpxLocalUnlock(HIWORD(again), LOWORD(again));
  EXPECT_EQ(RpxFarPoolDestroy(pool), 1);
}

TEST(FarChain, TheTableGrowsBeyondTwoHundredFiftySixSubHeaps) {
  RpxFarChain* dump = RpxFarDumpCreate();
  ASSERT_NE(dump, nullptr);
  for (int i = 0; i < 300; ++i) ASSERT_NE(RpxFarDumpAlloc(dump, 60000), nullptr) << i;
  EXPECT_EQ(dump->heaps, 300);  // the first block still fits beside the header
  EXPECT_EQ(dump->capacity, 512);
  int before = RpxSubHeapCount();
  RpxFarDumpDestroy(dump);
  EXPECT_EQ(RpxSubHeapCount(), before - 300);
}

}  // namespace
