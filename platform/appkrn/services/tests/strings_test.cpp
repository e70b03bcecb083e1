// The kernel's string and memory helpers: inserts, name splitting, block comparison,
// identifiers and the far heap.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/appkrn/appkrn_services.h"

namespace {

// The size counts every NUL, the block's end marker included. The caller frees the handle.
HGLOBAL Block(const char* bytes, size_t size) {
  HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, size);
  memcpy(GlobalLock(h), bytes, size);
  GlobalUnlock(h);
  return h;
}

// The size is the room for the whole result with its NUL: "ab " and "12345" take 3 + 5 + 1 = 9
// bytes. A refused merge has to leave the text as it was.
TEST(KernelStrings, MergeFillsTheFirstSlotAndRefusesWhatDoesNotFit) {
  struct Case {
    const char* text;
    const char* insert;
    int size;
    BOOL ok;
    const char* result;
  } cases[] = {
      {"File %% not found", "A.JQY", 64, TRUE, "File A.JQY not found"},
      {"%%, %%", "X", 64, TRUE, "X, %%"},               // one slot per call
      {"no slot", "X", 64, FALSE, "no slot"},
      {"%%", "", 64, TRUE, ""},
      {"ab %%", "123456", 9, FALSE, "ab %%"},            // would need 10 bytes
      {"ab %%", "12345", 9, TRUE, "ab 12345"},           // exactly fits
  };
  for (const auto& c : cases) {
    // The merge works in place, so each case gets a writable copy of its literal.
    char buffer[64];
    strcpy(buffer, c.text);
    EXPECT_EQ(STRGMERGETEXT(nullptr, buffer, c.insert, c.size), c.ok) << c.text;
    EXPECT_STREQ(buffer, c.result) << c.text;
  }
}

// Splitting goes by the last dot, so the user stays with the table. A name without a dot lands in
// the second part and empties the first; as the buffers are reused, the empty results also show
// that old contents are overwritten. Joining with an empty user adds no dot.
TEST(KernelStrings, NamesSplitAndJoin) {
  char a[64], b[64];
  STRGEXTRACTTABLECOLUMN("SYSADM.ORDERS.AMOUNT", a, b);
  EXPECT_STREQ(a, "SYSADM.ORDERS");
  EXPECT_STREQ(b, "AMOUNT");
  STRGEXTRACTTABLECOLUMN("AMOUNT", a, b);
  EXPECT_STREQ(a, "");
  EXPECT_STREQ(b, "AMOUNT");
  STRGEXTRACTUSERTABLE("SYSADM.ORDERS", a, b);
  EXPECT_STREQ(a, "SYSADM");
  EXPECT_STREQ(b, "ORDERS");
  STRGEXTRACTUSERTABLE("ORDERS", a, b);
  EXPECT_STREQ(a, "");
  EXPECT_STREQ(b, "ORDERS");
  STRGCONCATUSERTABLE("SYSADM", "ORDERS", a);
  EXPECT_STREQ(a, "SYSADM.ORDERS");
  STRGCONCATUSERTABLE("", "ORDERS", a);
  EXPECT_STREQ(a, "ORDERS");
  FLTLSEPARATEPATHFILE("C:\\DATA\\Q1.JQY", a);
  EXPECT_STREQ(a, "Q1.JQY");
}

TEST(KernelStrings, BlocksCompareByTheirStrings) {
  HGLOBAL ab = Block("A\0B\0", 5);
  HGLOBAL abPadded = Block("A\0B\0\0\0\0", 8);  // blocks grow in steps: the end marker counts
  HGLOBAL ba = Block("B\0A\0", 5);
  // A single NUL is a block of no strings, and compares equal to no block at all.
  HGLOBAL empty = Block("", 1);
  EXPECT_EQ(STRGCOUNTBLOCKSTRINGS(ab), 2);
  EXPECT_EQ(STRGCOUNTBLOCKSTRINGS(empty), 0);
  EXPECT_TRUE(STRGAREBLOCKSEQUAL(ab, abPadded));
  EXPECT_FALSE(STRGAREBLOCKSEQUAL(ab, ba));
  EXPECT_TRUE(STRGAREBLOCKSEQUAL(empty, nullptr));
  for (HGLOBAL h : {ab, abPadded, ba, empty}) GlobalFree(h);
}

// The limit lies between the two long names: 18 characters pass and 19 do not. The last case shows
// that a byte above 127 counts as a letter.
TEST(KernelStrings, IdentifiersAndRandomNames) {
  struct Case {
    const char* name;
    BOOL valid;
  } cases[] = {{"ORDERS", TRUE}, {"_X1", TRUE}, {"1ABC", FALSE}, {"A-B", FALSE}, {"", FALSE},
               {"ABCDEFGHIJKLMNOPQR", TRUE}, {"ABCDEFGHIJKLMNOPQRS", FALSE}, {"K\xC4SE", TRUE}};
  for (const auto& c : cases) EXPECT_EQ(STRGISVALIDSQLIDENTIFIER(c.name), c.valid) << c.name;
  // Nine bytes give eight characters and the NUL, so the helper is expected to fill the whole
  // buffer.
  char id[9];
  STRGGETRANDOMIDENTIFIER(id, sizeof id);
  EXPECT_EQ(strlen(id), 8u);
  EXPECT_TRUE(STRGISVALIDSQLIDENTIFIER(id)) << id;
}

TEST(KernelMemory, CopiesAndTheFarHeap) {
  HGLOBAL h = Block("abcdef", 7);
  // The source block is made without GMEM_DDESHARE, so the flag found on the copy below can only
  // come from this argument.
  HGLOBAL copy = MEMCOPYSEGMENTNF(nullptr, h, GMEM_DDESHARE);
  ASSERT_NE(copy, nullptr);
  EXPECT_STREQ(static_cast<const char*>(GlobalLock(copy)), "abcdef");
  GlobalUnlock(copy);
  EXPECT_EQ(GlobalFlags(copy) & GMEM_DDESHARE, GMEM_DDESHARE);
  GlobalFree(copy);
  GlobalFree(h);

  void* p = JMEMALLOC(100);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(JMEMSIZE(p), 100u);
  EXPECT_EQ(static_cast<char*>(p)[99], 0);  // zeroed
  JMEMFREE(p);
  // Freeing null has to be accepted without effect.
  JMEMFREE(nullptr);
}

}  // namespace
