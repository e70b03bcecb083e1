/*
 * Checks arrays of equal-sized elements kept in global blocks: creation, locking by index,
 * insertion and deletion. MakeArray fills an array from a vector and Contents reads one back, so
 * an edit is judged by comparing whole vectors. Each successful element lock is paired with an
 * unlock, and the handle returned by an edit replaces the one passed in.
 */
#include "common/global_array.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

HGLOBAL MakeArray(std::vector<int> values) {
  HGLOBAL a = QryArrayCreate(MAKELONG(values.size(), sizeof(int)));
  for (size_t i = 0; i < values.size(); ++i) {
    *static_cast<int*>(QryArrayLock(a, int(i))) = values[i];
    QryArrayUnlock(a);
  }
  return a;
}

std::vector<int> Contents(HGLOBAL a) {
  std::vector<int> out;
  // The words come back swapped: creation takes the count in the low word, the dimensions give it
  // in the high word.
  int count = HIWORD(QryArrayGetDims(a));
  for (int i = 0; i < count; ++i) {
    out.push_back(*static_cast<int*>(QryArrayLock(a, i)));
    QryArrayUnlock(a);
  }
  return out;
}

TEST(GlobalArray, CreateRefusesBadDimensions) {
  EXPECT_EQ(QryArrayCreate(MAKELONG(3, 0)), nullptr);
  // As a word the count -1 is 0xFFFF, and it must be refused, not taken as 65535.
  EXPECT_EQ(QryArrayCreate(MAKELONG(-1, 4)), nullptr);
}

TEST(GlobalArray, EmptyArrayIsAHeadOnlyBlockAndLocksNothing) {
  HGLOBAL a = QryArrayCreate(MAKELONG(0, 161));
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(QryArrayGetDims(a), DWORD(MAKELONG(161, 0)));
  EXPECT_EQ(QryArrayLock(a, 0), nullptr);
  EXPECT_EQ(QryArrayLock(a, -1), nullptr);
  EXPECT_EQ(GlobalFlags(a) & GMEM_LOCKCOUNT, 0u);  // a refused lock leaves the block unlocked
  QryArrayFree(a);
}

TEST(GlobalArray, InsertAndDeleteKeepTheOtherElements) {
  struct Case {
    const char* what;
    std::vector<int> start;
    bool insert;
    int index;
    std::vector<int> expected;
  };
  // An inserted element reads as 0, which marks its place in the expected vectors.
  const Case cases[] = {
      {"insert at 0", {1, 2, 3}, true, 0, {0, 1, 2, 3}},
      {"insert at count appends", {1, 2, 3}, true, 3, {1, 2, 3, 0}},
      {"insert in the middle", {1, 2, 3}, true, 1, {1, 0, 2, 3}},
      {"insert out of range appends", {1, 2}, true, 9, {1, 2, 0}},
      {"insert into empty", {}, true, 0, {0}},
      {"delete first", {1, 2, 3}, false, 0, {2, 3}},
      {"delete -1 removes the last", {1, 2, 3}, false, -1, {1, 2}},
      {"delete past the end removes the last", {1, 2, 3}, false, 7, {1, 2}},
      {"delete from empty keeps it intact", {}, false, 0, {}},
  };
  for (const Case& c : cases) {
    HGLOBAL a = MakeArray(c.start);
    // Only b is used and freed from here on, since the edit may have replaced the block behind a.
    HGLOBAL b = c.insert ? QryArrayInsert(a, c.index) : QryArrayDelete(a, c.index);
    ASSERT_NE(b, nullptr) << c.what;
    EXPECT_EQ(Contents(b), c.expected) << c.what;
    QryArrayFree(b);
  }
}

}  // namespace
