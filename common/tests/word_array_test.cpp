// RPX-Array: sorted unique insertion, growth by the step, and the block that
// moves as it grows.
#include "common/word_array.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/win/win.h"

namespace {

std::vector<WORD> Elements(const RpxWordArray* a) {
  std::vector<WORD> out;
  for (int i = 0; i < RpxWordArrayCount(a); ++i) out.push_back(RpxWordArrayGet(a, i));
  return out;
}

TEST(WordArray, InsertsInOrderAndAnswersTheIndexOfAnEqualElement) {
  RpxWordArray* a = RpxWordArrayCreate(4, 4);
  ASSERT_NE(a, nullptr);
  EXPECT_STREQ(a->tag, "ARRAY");
  std::vector<int> indices;
  // The second 5 is found at index 1, behind the 3 inserted before it, and adds nothing. The
  // address of a is passed because growing may move the array.
  for (WORD v : {5, 3, 5, 9}) indices.push_back(RpxWordArrayAdd(&a, v));
  EXPECT_EQ(indices, (std::vector<int>{0, 0, 1, 2}));
  EXPECT_EQ(Elements(a), (std::vector<WORD>{3, 5, 9}));
  // With three elements and a capacity of 4 this add also grows the block, so the elements must
  // survive the move.
  EXPECT_EQ(RpxWordArrayAdd(&a, 0xFFFF), 3);  // unsigned order
  EXPECT_EQ(RpxWordArrayAdd(&a, 0), 0);
  EXPECT_EQ(Elements(a), (std::vector<WORD>{0, 3, 5, 9, 0xFFFF}));
  RpxFreeWordArray(a);
}

TEST(WordArray, CapacityAndGrowthOfZeroCountAsOne) {
  RpxWordArray* a = RpxWordArrayCreate(0, 0);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->capacity, 1);
  EXPECT_EQ(a->growth, 1);
  for (WORD v = 10; v > 0; --v) ASSERT_GE(RpxWordArrayAdd(&a, v), 0);
  // A slot is kept spare: the first add already grows 1 to 2, and the tenth, at count 9, grows 10
  // to 11.
  EXPECT_EQ(a->capacity, 11);  // one more each time it filled up
  // The handle must be that of the block as last moved, holding at least 2 * 11 + 20 = 42 bytes.
  EXPECT_EQ(GlobalSize(WordToHandle<HGLOBAL>(a->handle)) >= 2u * 11 + 20, true);
  EXPECT_EQ(a->self, static_cast<DWORD>(MAKELONG(0, a->handle)));
  EXPECT_EQ(Elements(a), (std::vector<WORD>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
  RpxFreeWordArray(a);
}

TEST(WordArray, NullArraysAnswerMinusOne) {
  RpxWordArray* none = nullptr;
  EXPECT_EQ(RpxWordArrayAdd(&none, 1), -1);
  EXPECT_EQ(RpxWordArrayAdd(nullptr, 1), -1);
  EXPECT_EQ(RpxWordArrayCount(nullptr), -1);
  RpxFreeWordArray(nullptr);
}

}  // namespace
