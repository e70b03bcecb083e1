/*
 * Checks blocks of zero-terminated strings laid end to end in global memory: their layout, and the
 * search for a string by its position. Block builds one by repeated appends.
 */
#include "common/str_block.h"

#include <gtest/gtest.h>

namespace {

HGLOBAL Block(std::initializer_list<const char*> strings) {
  HGLOBAL b = QryStrBlockCreate();
  // An append may return another handle, so the result must replace the old one.
  for (const char* s : strings) b = QryStrBlockAppend(b, s);
  return b;
}

TEST(StrBlock, EmptyBlockIsOneZeroByte) {
  HGLOBAL b = QryStrBlockCreate();
  ASSERT_NE(b, nullptr);
  EXPECT_GE(GlobalSize(b), 1u);
  EXPECT_EQ(*static_cast<char*>(GlobalLock(b)), '\0');
  GlobalUnlock(b);
  // The closing empty string is not an entry.
  EXPECT_EQ(QryStrBlockIndex(b, ""), -1);
  GlobalFree(b);
}

TEST(StrBlock, AppendLaysStringsOutClosedByAnEmptyString) {
  HGLOBAL b = Block({"NAME", "ASC", "CITY", "DESC"});
  const char* p = static_cast<const char*>(GlobalLock(b));
  // The 20 bytes are 5 + 4 + 5 + 5 for the strings with their zeros, and 1 for the closing empty
  // string.
  EXPECT_EQ(std::string(p, 20), std::string("NAME\0ASC\0CITY\0DESC\0\0", 20));
  GlobalUnlock(b);
  GlobalFree(b);
}

TEST(StrBlock, IndexIsOneBasedExactAndFindsTheFirst) {
  HGLOBAL b = Block({"ORDERS", "customers", "ORDERS", "SYSADM.ITEMS"});
  EXPECT_EQ(QryStrBlockIndex(b, "ORDERS"), 1);
  EXPECT_EQ(QryStrBlockIndex(b, "customers"), 2);
  EXPECT_EQ(QryStrBlockIndex(b, "CUSTOMERS"), -1);  // case-sensitive
  EXPECT_EQ(QryStrBlockIndex(b, "SYSADM.ITEMS"), 4);
  EXPECT_EQ(QryStrBlockIndex(b, "ORDER"), -1);
  EXPECT_TRUE(QryStrBlockContains(b, "customers"));
  EXPECT_FALSE(QryStrBlockContains(b, "ITEMS"));
  GlobalFree(b);
}

}  // namespace
