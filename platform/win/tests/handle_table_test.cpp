/*
 * Checks how the handle table numbers, reuses and limits its handles, and how the packing macros
 * lay out their words and bytes. The table hands back the caller's own pointers, which here refer
 * to local integers.
 */
#include "platform/win/handle_table.h"

#include <gtest/gtest.h>

#include "platform/win/win.h"

namespace {

TEST(HandleTable, ValuesStartAtOneAndFreedValuesAreReusedLast) {
  win::HandleTable<HWND, int> table;
  int a = 1, b = 2, c = 3;
  HWND ha = table.Add(&a);
  HWND hb = table.Add(&b);
  EXPECT_EQ(HandleToWord(ha), 1);
  EXPECT_EQ(HandleToWord(hb), 2);
  EXPECT_EQ(table.Remove(ha), &a);
  EXPECT_EQ(table.Get(ha), nullptr);  // stale
  HWND hc = table.Add(&c);
  EXPECT_EQ(HandleToWord(hc), 1);  // only free value; reused
  EXPECT_EQ(table.Get(hc), &c);
}

TEST(HandleTable, HoldsAtMost65535Handles) {
  win::HandleTable<HGLOBAL, int> table;
  int x = 0;
  // The same pointer may be added repeatedly and gets a new handle each time. Zero is no handle,
  // which leaves 65535 values in 16 bits.
  for (int i = 0; i < 0xFFFF; ++i) ASSERT_NE(table.Add(&x), nullptr);
  EXPECT_EQ(table.Add(&x), nullptr);
  EXPECT_EQ(table.Count(), 0xFFFFu);
}

TEST(WinTypes, PackingMacrosKeepWindows16Semantics) {
  LPARAM l = MAKELPARAM(0x1234, 0xFFFF);
  EXPECT_EQ(LOWORD(l), 0x1234);
  EXPECT_EQ(HIWORD(l), 0xFFFF);
  EXPECT_EQ(RGB(1, 2, 3), 0x030201u);
  EXPECT_EQ(GetVersion() & 0xFF, 3u);
}

}  // namespace

namespace {

TEST(HandleTable, ValuesBelowTheFirstAreNeverHandedOut) {
  win::HandleTable<HGDIOBJ, int> table(32);
  int x = 0;
  HGDIOBJ h = table.Add(&x);
  EXPECT_EQ(HandleToWord(h), 32);
  // With a first value of 32, the word 5 finds nothing.
  EXPECT_EQ(table.Get(WordToHandle<HGDIOBJ>(5)), nullptr);
  EXPECT_EQ(table.Remove(WordToHandle<HGDIOBJ>(5)), nullptr);
}

}  // namespace
