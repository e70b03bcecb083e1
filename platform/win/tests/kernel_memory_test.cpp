// Global and local memory: sizes, lock counts, reallocation rules, address lookup,
// stale handles, and the moving-block mode.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "platform/win/win.h"

namespace {

// The tests allocate blocks, lock them to reach their bytes, and check what reallocation,
// compaction and freeing do to the handle, the address and the contents. A handle stays the same
// when its block moves, but a pointer from a lock is good only while the block stays put, so the
// tests lock again after a successful reallocation. MovingMode tells whether ORVEK_MOVE_BLOCKS is
// "1", and the MovingBlocks test is skipped without it. The other tests have to hold in both
// modes.
bool MovingMode() {
  const char* v = std::getenv("ORVEK_MOVE_BLOCKS");
  return v && std::strcmp(v, "1") == 0;
}

TEST(GlobalMemory, SizeIsTheRequestRoundedUpToSixteen) {
  struct Case {
    DWORD asked, size;
  } cases[] = {{1, 16}, {4, 16}, {16, 16}, {17, 32}, {65000, 65008}, {65536, 65536}};
  // 65000 is 4062.5 times 16 and so becomes 4063 * 16 = 65008, while exact multiples such as 65536
  // stay as they are.
  for (const auto& c : cases) {
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, c.asked);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(GlobalSize(h), c.size) << c.asked;
    EXPECT_LE(HandleToWord(h), 0xFFFF);
    EXPECT_EQ(GlobalFree(h), nullptr);
  }
}

TEST(GlobalMemory, LockCountsAndFlags) {
  HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE | GMEM_DDESHARE, 4);
  ASSERT_NE(h, nullptr);
  void* p1 = GlobalLock(h);
  void* p2 = GlobalLock(h);
  void* p3 = GlobalLock(h);
  EXPECT_EQ(p1, p2);
  EXPECT_EQ(p2, p3);
  // The flags word also carries the block's attributes, so the count has to be masked out.
  EXPECT_EQ(GlobalFlags(h) & GMEM_LOCKCOUNT, 3u);
  EXPECT_TRUE(GlobalFlags(h) & GMEM_DDESHARE);
  EXPECT_EQ(GlobalHandle(p1), h);
  EXPECT_TRUE(GlobalUnlock(h));   // still locked twice
  EXPECT_TRUE(GlobalUnlock(h));
  EXPECT_FALSE(GlobalUnlock(h));  // now unlocked
  EXPECT_FALSE(GlobalUnlock(h));  // nothing to unlock
  // The extra unlock above must not take the count below zero.
  EXPECT_EQ(GlobalFlags(h) & GMEM_LOCKCOUNT, 0u);
  GlobalFree(h);
}

TEST(GlobalMemory, ZeroInitAndContentsSurviveGrowth) {
  HGLOBAL h = GlobalAlloc(GHND, 100);
  auto* p = static_cast<unsigned char*>(GlobalLock(h));
  for (int i = 0; i < 100; ++i) ASSERT_EQ(p[i], 0);
  std::memset(p, 'x', 100);
  GlobalUnlock(h);
  ASSERT_EQ(GlobalReAlloc(h, 5000, GMEM_MOVEABLE | GMEM_ZEROINIT), h);
  // Growth may have moved the block, so the old pointer can't be used even though the handle is
  // unchanged.
  p = static_cast<unsigned char*>(GlobalLock(h));
  for (int i = 0; i < 100; ++i) ASSERT_EQ(p[i], 'x');
  // The first 100 bytes were rounded up to 112, so bytes 100 to 111 were already part of the old
  // block. Only what lies beyond them is new and must be zero.
  for (int i = 112; i < 5000; ++i) ASSERT_EQ(p[i], 0) << i;
  EXPECT_EQ(GlobalSize(h), 5008u);
  GlobalUnlock(h);
  GlobalFree(h);
}

TEST(GlobalMemory, ReallocationThatMayNotMove) {
  struct Case {
    const char* what;
    UINT allocFlags;
    bool locked;
    UINT reallocFlags;
    bool mayMove;
  } cases[] = {
      {"locked moveable, flags 0", GMEM_MOVEABLE, true, 0, false},
      {"fixed, flags 0", GMEM_FIXED, false, 0, false},
      {"locked moveable, GMEM_MOVEABLE", GMEM_MOVEABLE, true, GMEM_MOVEABLE, true},
      {"unlocked moveable, flags 0", GMEM_MOVEABLE, false, 0, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The 20 bytes are rounded up to 32, which is why the first reallocation below fits in place
    // and the one to 4000 doesn't.
    HGLOBAL h = GlobalAlloc(c.allocFlags, 20);
    auto* p = static_cast<char*>(GlobalLock(h));
    std::strcpy(p, "kept");
    if (!c.locked) GlobalUnlock(h);
    // Within the rounded size the block grows in place whatever the flags.
    EXPECT_EQ(GlobalReAlloc(h, 32, c.reallocFlags), h);
    HGLOBAL r = GlobalReAlloc(h, 4000, c.reallocFlags);
    if (c.mayMove) {
      EXPECT_EQ(r, h);
      EXPECT_EQ(GlobalSize(h), 4000u);
    } else {
      EXPECT_EQ(r, nullptr);
      EXPECT_EQ(GlobalSize(h), 32u);  // unchanged and still usable
      // A refused reallocation leaves the block where it was, so the pointer from before the call
      // still works.
      EXPECT_STREQ(p, "kept");
    }
    char* now = static_cast<char*>(GlobalLock(h));
    EXPECT_STREQ(now, "kept");
    // The locked cases now hold two locks, the one from the start and the one just taken, so the
    // loop unlocks until no lock is left.
    while (GlobalUnlock(h)) {
    }
    GlobalFree(h);
  }
}

TEST(GlobalMemory, GlobalHandleFindsInnerAddressesOnly) {
  HGLOBAL a = GlobalAlloc(GMEM_MOVEABLE, 64);
  HGLOBAL b = GlobalAlloc(GMEM_FIXED, 10);
  auto* pa = static_cast<char*>(GlobalLock(a));
  auto* pb = static_cast<char*>(GlobalLock(b));
  EXPECT_EQ(GlobalHandle(pa), a);
  // Offset 63 is the last byte of the 64-byte block, so the lookup covers the whole range and not
  // just the start.
  EXPECT_EQ(GlobalHandle(pa + 63), a);
  EXPECT_EQ(GlobalHandle(pb + 5), b);
  int onStack = 0;
  EXPECT_EQ(GlobalHandle(&onStack), nullptr);
  GlobalUnlock(a);
  GlobalFree(a);
  // Freeing must also take the address range out of the lookup.
  EXPECT_EQ(GlobalHandle(pa), nullptr);
  GlobalFree(b);
}

TEST(GlobalMemory, StaleHandlesFailCleanly) {
  HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, 8);
  ASSERT_EQ(GlobalFree(h), nullptr);
  EXPECT_EQ(GlobalLock(h), nullptr);
  EXPECT_FALSE(GlobalUnlock(h));
  EXPECT_EQ(GlobalSize(h), 0u);
  EXPECT_EQ(GlobalReAlloc(h, 16, GMEM_MOVEABLE), nullptr);
  EXPECT_EQ(GlobalFree(h), h);  // a second free reports the bad handle
  EXPECT_EQ(GlobalLock(WordToHandle<HGLOBAL>(0xFFFF)), nullptr);
  // The value is not handed out again at once.
  HGLOBAL next = GlobalAlloc(GMEM_MOVEABLE, 8);
  // If the value came back at once, a stale handle would silently reach the new block.
  EXPECT_NE(next, h);
  GlobalFree(next);
}

TEST(GlobalMemory, ZeroSizesAndModify) {
  // A fixed block of no bytes is refused, while a moveable one yields a handle without memory that
  // a later reallocation can fill.
  EXPECT_EQ(GlobalAlloc(GMEM_FIXED, 0), nullptr);
  HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, 0);  // a discarded block
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(GlobalLock(h), nullptr);
  EXPECT_TRUE(GlobalFlags(h) & GMEM_DISCARDED);
  ASSERT_EQ(GlobalReAlloc(h, 10, GMEM_MOVEABLE), h);
  EXPECT_NE(GlobalLock(h), nullptr);
  EXPECT_EQ(GlobalReAlloc(h, 0, GMEM_MOVEABLE), nullptr);  // locked: cannot be discarded
  // The lock has to go first, because the same request to shrink to 0 only succeeds on an unlocked
  // block.
  GlobalUnlock(h);
  EXPECT_EQ(GlobalReAlloc(h, 0, GMEM_MOVEABLE), h);
  EXPECT_EQ(GlobalSize(h), 0u);
  // With GMEM_MODIFY only the attributes change, and the 0 isn't taken as a new size.
  EXPECT_EQ(GlobalReAlloc(h, 0, GMEM_MODIFY | GMEM_DISCARDABLE), h);
  EXPECT_TRUE(GlobalFlags(h) & GMEM_DISCARDABLE);
  GlobalFree(h);
}

TEST(MovingBlocks, ReallocationMovesAndPoisonsTheOldCopy) {
  if (!MovingMode()) GTEST_SKIP() << "runs with ORVEK_MOVE_BLOCKS=1";
  HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, 64);
  auto* before = static_cast<unsigned char*>(GlobalLock(h));
  std::memset(before, 'a', 64);
  // A locked block wouldn't move, so the lock is released before the reallocation, and again
  // before the first compaction.
  GlobalUnlock(h);
  ASSERT_EQ(GlobalReAlloc(h, 32, 0), h);  // even a shrink moves an unlocked block
  auto* after = static_cast<unsigned char*>(GlobalLock(h));
  EXPECT_NE(after, before);
  EXPECT_EQ(after[0], 'a');
  EXPECT_EQ(before[0], 0xDD);  // the stale copy reads poison (still held in quarantine)
  GlobalUnlock(h);
  GlobalCompact(0);
  auto* compacted = static_cast<unsigned char*>(GlobalLock(h));
  EXPECT_NE(compacted, after);
  // Byte 31 is the last one left after the shrink to 32, so the whole remaining content was
  // copied.
  EXPECT_EQ(compacted[31], 'a');
  // A locked block stays where it is at compaction.
  GlobalCompact(0);
  // The lock taken after the first compaction is still held, which pins the block. This call adds
  // a second lock, hence the two unlocks below.
  EXPECT_EQ(GlobalLock(h), compacted);
  GlobalUnlock(h);
  GlobalUnlock(h);
  GlobalFree(h);
  EXPECT_EQ(compacted[0], 0xDD);
}

TEST(LocalMemory, SixteenBitHandlesRoundingAndLocks) {
  HLOCAL h = LocalAlloc(LHND, 10);
  ASSERT_NE(h, nullptr);
  EXPECT_LE(reinterpret_cast<uintptr_t>(h), 0xFFFFu);
  // Local blocks round more finely than global ones: 10 becomes 12 here, not 16.
  EXPECT_EQ(LocalSize(h), 12u);
  auto* p = static_cast<char*>(LocalLock(h));
  EXPECT_EQ(p[9], 0);
  std::strcpy(p, "record");
  EXPECT_EQ(LocalHandle(p + 3), h);
  EXPECT_EQ(LocalFlags(h) & LMEM_LOCKCOUNT, 1u);
  EXPECT_EQ(LocalReAlloc(h, 600, 0), nullptr);  // locked, may not move
  EXPECT_FALSE(LocalUnlock(h));
  // This succeeds where the call above failed, because the lock is gone and the flag permits a
  // move.
  ASSERT_EQ(LocalReAlloc(h, 600, LMEM_MOVEABLE), h);
  EXPECT_STREQ(static_cast<char*>(LocalLock(h)), "record");
  LocalUnlock(h);
  // 0x10000 is 65536, one more than a 16-bit size can express.
  EXPECT_EQ(LocalAlloc(LMEM_MOVEABLE, 0x10000), nullptr);  // beyond a 64 KB segment
  EXPECT_EQ(LocalFree(h), nullptr);
  EXPECT_EQ(LocalLock(h), nullptr);
}

TEST(LocalMemory, FixedBlocksKeepTheirAddress) {
  HLOCAL h = LocalAlloc(LPTR, 40);
  void* p = LocalLock(h);
  // The lock is released on purpose, so that only the block's being fixed can keep its address
  // through the compaction.
  LocalUnlock(h);
  // 400 bytes don't fit in a block of 40, and flags of 0 don't let a fixed block move, so the
  // request fails and the block stays as it was.
  EXPECT_EQ(LocalReAlloc(h, 400, 0), nullptr);
  LocalCompact(0);
  EXPECT_EQ(LocalLock(h), p);
  LocalUnlock(h);
  LocalFree(h);
}

}  // namespace
