// Form heaps and arrays: block layout, growth in place, chains of segments, refused frees.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "form/core/form_heap.h"

namespace {

// Each test gets a fresh heap, and the destructor also runs when an ASSERT ends a test early.
// Tests may therefore leave blocks allocated, since the whole heap goes at the end.
struct HeapFixture : ::testing::Test {
  FormHeap heap = FormHeapCreate(0);
  ~HeapFixture() override { FormHeapDestroy(heap); }
  // Reads the word just before a block's data, which holds the block's whole length including
  // these two bytes. Lengths are even, so the low bit is free to mark a block that is not in use.
  WORD SizeWord(void* p) {
    WORD w;
    std::memcpy(&w, static_cast<BYTE*>(p) - 2, 2);
    return w;
  }
};

// The block takes 1018 bytes with its size word, two more than the empty area of 1016, so the
// segment has to grow. It grows by 1024 and no second segment is chained.
TEST_F(HeapFixture, FirstSegmentGrowsInPlaceWhenABlockDoesNotFit) {
  ASSERT_TRUE(heap);
  EXPECT_EQ(FormHeapSegmentArea(heap), 1016);
  void* p = FormHeapAlloc(heap, 1016);
  ASSERT_TRUE(p);
  EXPECT_EQ(FormHeapSegmentArea(heap), 1016 + 1024);
  EXPECT_EQ(FormHeapNextSegment(heap), nullptr);
  EXPECT_EQ(SizeWord(p), 1018);
  EXPECT_EQ(FormHeapOf(p), heap);
  EXPECT_TRUE(FormHeapCheck(heap));
}

// A length is the size plus 2, rounded up to even, and at least 4: 1 gives 3 and then 4, 11 gives
// 13 and then 14. The usable size is the length less 2, so it can exceed the request by a byte or
// more.
TEST_F(HeapFixture, BlockLengthsAndPointers) {
  struct Case {
    WORD size, length;
  } cases[] = {{1, 4}, {2, 4}, {3, 6}, {10, 12}, {11, 14}};
  for (const Case& c : cases) {
    void* p = FormHeapAlloc(heap, c.size);
    ASSERT_TRUE(p) << c.size;
    EXPECT_EQ(SizeWord(p), c.length) << c.size;
    EXPECT_GE(FormHeapBlockSize(p), c.size);
    EXPECT_EQ(FormHeapBlockSize(p), c.length - 2);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % 2, 0u);
  }
}

// The refused requests must leave the segment at 1016 bytes, because the sum after the large block
// starts from that figure.
TEST_F(HeapFixture, SizeLimits) {
  EXPECT_EQ(FormHeapAlloc(heap, 0), nullptr);
  EXPECT_EQ(FormHeapAlloc(heap, 0xFFF7), nullptr);
  EXPECT_EQ(FormHeapAlloc(heap, 0xFFF6), nullptr);  // block of 0xFFF8 exceeds a segment
  EXPECT_EQ(FormHeapAlloc(nullptr, 10), nullptr);
  // Above 0xFC00 a new segment cannot be sized in 16 bits, and a segment that already
  // holds 1016 bytes of area cannot grow to it.
  EXPECT_EQ(FormHeapAlloc(heap, 0xFC01), nullptr);
  EXPECT_EQ(FormHeapAlloc(heap, 0xFEFD), nullptr);
  // A large block grows the first segment in place by its own length.
  EXPECT_TRUE(FormHeapAlloc(heap, 0xF000));
  EXPECT_EQ(FormHeapSegmentArea(heap), 1016 + 0xF002);
  EXPECT_EQ(FormHeapNextSegment(heap), nullptr);
  EXPECT_TRUE(FormHeapCheck(heap));
}

// A free that succeeds returns non-null, a refused one null. Each 20-byte block is 22 long, so the
// merged one reads 44 with the free bit set, 45, whichever is freed first.
TEST_F(HeapFixture, NeighboursMergeInEitherOrderAndDoubleFreesAreRefused) {
  for (int order = 0; order < 2; ++order) {
    void* a = FormHeapAlloc(heap, 20);
    void* b = FormHeapAlloc(heap, 20);
    // Without this block the free space behind b would join the merge too, and the expected 44
    // would not hold.
    void* c = FormHeapAlloc(heap, 20);  // keeps b's right neighbour in use
    ASSERT_TRUE(a && b && c);
    EXPECT_TRUE(FormHeapFree(order ? b : a));
    EXPECT_TRUE(FormHeapFree(order ? a : b));
    EXPECT_EQ(SizeWord(a), (22 + 22) | 1);
    EXPECT_EQ(FormHeapFree(a), nullptr);
    // After the merge b points into the middle of a free block, so it no longer names a block.
    EXPECT_EQ(FormHeapFree(b), nullptr);
    // The merged block is found first again.
    EXPECT_EQ(FormHeapAlloc(heap, 42), a);
    FormHeapFree(a);
    FormHeapFree(c);
    EXPECT_TRUE(FormHeapCheck(heap));
  }
}

TEST_F(HeapFixture, FreeRefusesPointersThatAreNoBlocks) {
  auto* p = static_cast<BYTE*>(FormHeapAlloc(heap, 40));
  ASSERT_TRUE(p);
  BYTE* base = p - 10;  // the first block's data lies at offset 10
  int outside = 0;
  // Odd, inside the data, on the size word, in the segment's header, at its start, deep in the
  // block, outside the heap, and null.
  void* cases[] = {p + 1, p + 2, base + 8, base + 6, base, p + 20, &outside, nullptr};
  for (void* q : cases) EXPECT_EQ(FormHeapFree(q), nullptr) << static_cast<BYTE*>(q) - base;
  // Still 40 + 2 with the low bit clear: the refused frees did not change the block.
  EXPECT_EQ(SizeWord(p), 42);
  EXPECT_TRUE(FormHeapFree(p));
}

TEST_F(HeapFixture, FullSegmentsChainAndDestroyingAMiddleOneKeepsTheFront) {
  // Fill the first segment to its limit, then two more.
  std::vector<void*> blocks;
  HGLOBAL third = nullptr;
  while (!third) {
    void* p = FormHeapAlloc(heap, 0x7000);
    ASSERT_TRUE(p);
    blocks.push_back(p);
    HGLOBAL second = FormHeapNextSegment(heap);
    third = second ? FormHeapNextSegment(second) : nullptr;
  }
  HGLOBAL second = FormHeapNextSegment(heap);
  EXPECT_LE(FormHeapSegmentArea(heap), FORMHEAP_MAXAREA);
  // The owner of a block is the first segment, even when the block lies in the third. GlobalHandle
  // gives the segment that really holds it.
  EXPECT_EQ(FormHeapOf(blocks.back()), heap);
  EXPECT_EQ(GlobalHandle(blocks.back()), third);
  EXPECT_TRUE(FormHeapCheck(heap));
  // This cuts the chain at the second segment, so the third is no longer reached from the front
  // either. Only a block of the front segment is used afterwards.
  FormHeapDestroy(second);
  EXPECT_EQ(FormHeapNextSegment(heap), nullptr);
  EXPECT_TRUE(FormHeapCheck(heap));
  EXPECT_TRUE(FormHeapFree(blocks.front()));
}

TEST_F(HeapFixture, ReAllocKeepsLeadingBytesAndClearsTheRest) {
  auto* p = static_cast<BYTE*>(FormHeapAlloc(heap, 8));
  std::memcpy(p, "abcdefgh", 8);
  // Bytes 0 to 7 are carried over and 8 to 19 must read zero. The result replaces the old pointer,
  // as the block may have moved.
  auto* bigger = static_cast<BYTE*>(FormHeapReAlloc(heap, p, 20));
  ASSERT_TRUE(bigger);
  EXPECT_EQ(std::memcmp(bigger, "abcdefgh", 8), 0);
  for (int i = 8; i < 20; ++i) EXPECT_EQ(bigger[i], 0) << i;
  auto* smaller = static_cast<BYTE*>(FormHeapReAlloc(heap, bigger, 3));
  ASSERT_TRUE(smaller);
  EXPECT_EQ(std::memcmp(smaller, "abc", 3), 0);
  // A failed re-allocation leaves the old block.
  EXPECT_EQ(FormHeapReAlloc(heap, smaller, 0), nullptr);
  EXPECT_EQ(std::memcmp(smaller, "abc", 3), 0);
  EXPECT_TRUE(FormHeapCheck(heap));
}

TEST_F(HeapFixture, CopyToGlobal) {
  // Five bytes, so that the terminating zero is copied along with the four letters.
  auto* p = static_cast<char*>(FormHeapAlloc(heap, 5));
  std::memcpy(p, "form", 5);
  HGLOBAL copy = FormHeapCopyToGlobal(p);
  ASSERT_TRUE(copy);
  EXPECT_STREQ(static_cast<char*>(GlobalLock(copy)), "form");
  GlobalUnlock(copy);
  GlobalFree(copy);
  EXPECT_EQ(FormHeapCopyToGlobal(nullptr), nullptr);
}

TEST(FormSegment, InitTakesBlocksOf32To65536Bytes) {
  struct Case {
    DWORD size;
    bool ok;
  } cases[] = {{16, false}, {32, true}, {0x10000, true}};
  for (const Case& c : cases) {
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, c.size);
    DWORD r = FormSegmentInit(h);
    EXPECT_EQ(r != 0, c.ok) << c.size;
    if (r) {
      // The area is the block less 10 bytes: 32 gives 22, and 0x10000 gives 0xFFF6, which still
      // fits the low word.
      EXPECT_EQ(LOWORD(r), c.size - 10) << c.size;
    }
    FormHeapDestroy(h);
    if (!r) GlobalFree(h);
  }
}

struct ArrayFixture : HeapFixture {};

TEST_F(ArrayFixture, IndicesInsertAndRemove) {
  EXPECT_EQ(FormArrayCreate(heap, 0, 1), nullptr);
  EXPECT_EQ(FormArrayCreate(heap, 2, -1), nullptr);
  FormArray a = FormArrayCreate(heap, 2, 2);
  ASSERT_TRUE(a);
  EXPECT_EQ(FormArrayInfo(a), MAKELONG(2, 2));
  EXPECT_EQ(FormArrayAt(a, -1), nullptr);
  EXPECT_EQ(FormArrayAt(a, 2), nullptr);
  *static_cast<WORD*>(FormArrayAt(a, 0)) = 10;
  *static_cast<WORD*>(FormArrayAt(a, 1)) = 11;
  // Inserting and removing return the array to use from then on, so the result is stored each
  // time. A new element at the end reads zero.
  a = FormArrayInsert(a, 2);  // index = count appends
  ASSERT_TRUE(a);
  EXPECT_EQ(*static_cast<WORD*>(FormArrayAt(a, 2)), 0);
  a = FormArrayInsert(a, 0);
  *static_cast<WORD*>(FormArrayAt(a, 0)) = 9;
  a = FormArrayInsert(a, -1);
  *static_cast<WORD*>(FormArrayAt(a, 4)) = 13;
  // From 10, 11 the steps give 10, 11, 0, then 9 in front, then 13 at the end, where index -1
  // appends.
  WORD expect[] = {9, 10, 11, 0, 13};
  for (int i = 0; i < 5; ++i) EXPECT_EQ(*static_cast<WORD*>(FormArrayAt(a, i)), expect[i]) << i;
  a = FormArrayRemove(a, -1);  // removes the last
  a = FormArrayRemove(a, 1);
  WORD left[] = {9, 11, 0};
  ASSERT_EQ(HIWORD(FormArrayInfo(a)), 3);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(*static_cast<WORD*>(FormArrayAt(a, i)), left[i]) << i;
  while (HIWORD(FormArrayInfo(a))) a = FormArrayRemove(a, 0);
  // The null is not stored in a, because the empty array still exists and has to be freed.
  EXPECT_EQ(FormArrayRemove(a, 0), nullptr);  // nothing to remove
  FormArrayFree(a);
  EXPECT_TRUE(FormHeapCheck(heap));
}

}  // namespace

namespace {

// Longer than a segment and overlapping: every byte arrives.
TEST(FormHeap, AHugeMoveCarriesBlocksPastASegment) {
  std::vector<unsigned char> bytes(70000 + 16);
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<unsigned char>(i * 7);
  // The expected bytes are saved first, because the move overwrites its own source. The target
  // lies 16 bytes higher, so a plain ascending copy would repeat the first 16 bytes throughout.
  std::vector<unsigned char> expected(bytes.begin(), bytes.begin() + 70000);
  FormHugeMove(bytes.data() + 16, bytes.data(), 70000);
  EXPECT_TRUE(std::equal(expected.begin(), expected.end(), bytes.begin() + 16));
}

}  // namespace
