// Sub-heaps: fixed blocks keep their offsets as handles, moveable blocks move
// only when unlocked, freed space is reused, and stale handles find nothing.
#include "report/engine/model/rpx_sub_heap.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

struct SubHeap {
  WORD heap = RpxCreateSubHeap(32, 4096);
  ~SubHeap() { RpxDestroySubHeap(heap); }
};

TEST(SubHeap, CreateRefusesSizesWithoutRoomForABlock) {
  struct Case {
    WORD reserve, size;
    bool ok;
  } cases[] = {{32, 4096, true}, {32, 16384, true}, {0, 0, false}, {32, 0xFFE0, false}, {32, 8, false}};
  for (const Case& c : cases) {
    WORD h = RpxCreateSubHeap(c.reserve, c.size);
    EXPECT_EQ(h != 0, c.ok) << c.reserve << "+" << c.size;
    if (h) RpxDestroySubHeap(h);
  }
}

TEST(SubHeap, FixedBlocksAreZeroedAndAddressedByTheirOffset) {
  SubHeap s;
  ASSERT_NE(s.heap, 0);
  DWORD a = RpxLocalAlloc(s.heap, LMEM_FIXED | LMEM_ZEROINIT, 24);
  DWORD b = RpxLocalAlloc(s.heap, LMEM_FIXED | LMEM_ZEROINIT, 24);
  ASSERT_NE(a, 0u);
  ASSERT_NE(b, 0u);
  EXPECT_EQ(HIWORD(a), s.heap);
  EXPECT_GE(LOWORD(a), 32);  // the reserve stays untouched
  EXPECT_NE(LOWORD(a), LOWORD(b));
  auto* pa = static_cast<BYTE*>(RpxLocalLock(a));
  for (int i = 0; i < 24; ++i) EXPECT_EQ(pa[i], 0);
  std::memset(pa, 0xAB, 24);
  // The handle is the offset: the block's address less the segment's start.
  auto* pb = static_cast<BYTE*>(RpxLocalLock(b));
  EXPECT_EQ(pb - pa, LOWORD(b) - LOWORD(a));
  EXPECT_EQ(pb[0], 0);
  EXPECT_EQ(RpxLocalSize(s.heap, LOWORD(a)), 24u);
  EXPECT_EQ(RpxSubHeapOf(pa), s.heap);
}

TEST(SubHeap, FreedSpaceIsReusedAndStaleHandlesFindNothing) {
  SubHeap s;
  DWORD a = RpxLocalAlloc(s.heap, LMEM_FIXED, 100);
  DWORD b = RpxLocalAlloc(s.heap, LMEM_FIXED, 100);
  std::memset(RpxLocalLock(a), 7, 100);
  RpxLocalFree(s.heap, LOWORD(a));
  EXPECT_EQ(RpxSubHeapPointer(s.heap, LOWORD(a)), nullptr);
  EXPECT_EQ(RpxSubHeapBlockCount(s.heap), 1);
  DWORD c = RpxLocalAlloc(s.heap, LMEM_FIXED, 40);
  EXPECT_EQ(LOWORD(c), LOWORD(a));  // first fit
  EXPECT_EQ(static_cast<BYTE*>(RpxLocalLock(c))[0], 0);
  // A handle inside a block is not a block.
  EXPECT_EQ(RpxSubHeapPointer(s.heap, LOWORD(b) + 8), nullptr);
}

TEST(SubHeap, FillsItsSegmentAndThenFails) {
  SubHeap s;
  std::vector<WORD> blocks;
  for (;;) {
    DWORD v = RpxLocalAlloc(s.heap, LMEM_FIXED, 1000);
    if (!v) break;
    blocks.push_back(LOWORD(v));
  }
  EXPECT_GE(blocks.size(), 60u);  // the heap grows towards its 64 KB segment
  EXPECT_LE(blocks.size(), 65u);
  RpxLocalFree(s.heap, blocks[3]);
  RpxLocalFree(s.heap, blocks[4]);
  // Two neighbouring free blocks merge to take a larger one.
  DWORD big = RpxLocalAlloc(s.heap, LMEM_FIXED, 1900);
  EXPECT_EQ(LOWORD(big), blocks[3]);
}

TEST(SubHeap, MoveableBlocksKeepTheirHandleAndContentsAcrossMoves) {
  SubHeap s;
  DWORD m = RpxLocalAlloc(s.heap, LMEM_MOVEABLE | LMEM_ZEROINIT, 16);
  ASSERT_NE(m, 0u);
  EXPECT_EQ(LOWORD(m) % 8, 2);
  std::memcpy(RpxLocalLock(m), "fifteen chars..", 16);
  RpxLocalUnlock(s.heap, LOWORD(m));
  // A fixed block right behind it forces a grown block to move.
  RpxLocalAlloc(s.heap, LMEM_FIXED, 16);
  DWORD m2 = RpxLocalReAlloc(s.heap, LOWORD(m), 4000, LMEM_MOVEABLE | LMEM_ZEROINIT);
  ASSERT_EQ(m2, m);
  auto* p = static_cast<char*>(RpxLocalLock(m));
  EXPECT_STREQ(p, "fifteen chars..");
  EXPECT_EQ(p[3999], 0);
  EXPECT_EQ(RpxLocalSize(s.heap, LOWORD(m)), 4000u);
  // While locked it cannot move, so growing past its neighbour fails.
  ASSERT_NE(RpxLocalAlloc(s.heap, LMEM_FIXED, 50000), 0u);
  EXPECT_EQ(RpxLocalReAlloc(s.heap, LOWORD(m), 8000, LMEM_MOVEABLE), 0u);
  EXPECT_STREQ(static_cast<char*>(RpxSubHeapPointer(s.heap, LOWORD(m))), "fifteen chars..");
  RpxLocalUnlock(s.heap, LOWORD(m));
  RpxLocalFree(s.heap, LOWORD(m));
  EXPECT_EQ(RpxSubHeapPointer(s.heap, LOWORD(m)), nullptr);
}

TEST(SubHeap, DerefFollowsTheHandleEntry) {
  SubHeap s;
  DWORD m = RpxLocalAlloc(s.heap, LMEM_MOVEABLE, 32);
  auto* data = static_cast<BYTE*>(RpxSubHeapPointer(s.heap, LOWORD(m)));
  ASSERT_NE(data, nullptr);
  // The segment's start, found through a fixed block whose handle is its offset.
  DWORD f = RpxLocalAlloc(s.heap, LMEM_FIXED, 8);
  BYTE* segmentBase = static_cast<BYTE*>(RpxSubHeapPointer(s.heap, LOWORD(f))) - LOWORD(f);
  WORD dataOffset = static_cast<WORD>(data - segmentBase);
  BYTE* entry = segmentBase + LOWORD(m);
  WORD word;
  std::memcpy(&word, entry, 2);
  EXPECT_EQ(word, dataOffset);
  EXPECT_EQ(RpxLocalDeref(entry), data);
}

TEST(SubHeap, FixedBlocksGrowInPlaceOrMoveOnlyWhenAllowed) {
  SubHeap s;
  DWORD a = RpxLocalAlloc(s.heap, LMEM_FIXED, 16);
  DWORD b = RpxLocalAlloc(s.heap, LMEM_FIXED, 16);
  std::strcpy(static_cast<char*>(RpxLocalLock(a)), "keep");
  EXPECT_EQ(RpxLocalReAlloc(s.heap, LOWORD(a), 64, 0), 0u);
  DWORD moved = RpxLocalReAlloc(s.heap, LOWORD(a), 64, LMEM_MOVEABLE);
  ASSERT_NE(moved, 0u);
  EXPECT_NE(LOWORD(moved), LOWORD(a));
  EXPECT_STREQ(static_cast<char*>(RpxLocalLock(moved)), "keep");
  // Shrinking always works in place.
  EXPECT_EQ(RpxLocalReAlloc(s.heap, LOWORD(b), 8, 0), b);
}

TEST(SubHeap, DestroyingReleasesTheSegment) {
  int before = RpxSubHeapCount();
  WORD h = RpxCreateSubHeap(32, 4096);
  EXPECT_EQ(RpxSubHeapCount(), before + 1);
  RpxDestroySubHeap(h);
  EXPECT_EQ(RpxSubHeapCount(), before);
  EXPECT_EQ(RpxLocalAlloc(h, 0, 8), 0u);
}

}  // namespace
