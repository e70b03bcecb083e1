// String lists: counting, indexing and sizes, appending behind a prefix, removing every
// equal string, moving, replacing, and the round trip through a list box.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "form/core/form_strlist.h"

namespace {

const char kList[] = "Nord\0Sued\0Ost\0Sued\0";  // closed by the literal's NUL

// Takes an explicit length, because the lists hold NULs inside that would end an ordinary string
// conversion.
std::string Text(const void* p, size_t n) { return std::string(static_cast<const char*>(p), n); }

TEST(FormStrList, WalksStopAtTheEmptyString) {
  EXPECT_EQ(FormStrListCount(kList), 4);
  EXPECT_EQ(FormStrListCount(""), 0);
  EXPECT_EQ(FormStrListCount(nullptr), 0);
  // The strings take 5 + 5 + 4 + 5 bytes with their NULs, and the closing NUL makes 20. An empty
  // list is that closing NUL alone, hence 1 below.
  EXPECT_EQ(FormStrListSize(kList), static_cast<int>(sizeof kList));
  EXPECT_EQ(FormStrListSize(""), 1);
  // The first two strings with a closing NUL of their own: 5 + 5 + 1 = 11.
  EXPECT_EQ(FormStrListPrefixSize(kList, 2), 11);
  EXPECT_STREQ(FormStrListAt(kList, 2), "Ost");
  EXPECT_EQ(FormStrListAt(kList, 4), nullptr);
  EXPECT_TRUE(FormStrListContains(kList, "Ost"));
  EXPECT_FALSE(FormStrListContains(kList, "ost"));  // exact
  // An empty string is what ends a list, so it can't be an item of one.
  EXPECT_FALSE(FormStrListContains(kList, ""));
}

TEST(FormStrList, AppendAndRemoveBehindAPrefix) {
  FormHeap heap = FormHeapCreate(1024);
  ASSERT_TRUE(heap);
  void* block = FormStrListAppend(heap, nullptr, 2, "Nord");
  ASSERT_TRUE(block);
  static_cast<char*>(block)[0] = 'P';
  // The pointer is replaced by each result, since a block that grows may move.
  block = FormStrListAppend(heap, block, 2, "Sued");
  block = FormStrListAppend(heap, block, 2, "Nord");
  ASSERT_TRUE(block);
  // Two prefix bytes, three strings of 5 and the closing NUL make 18. The test writes only the
  // first prefix byte; the second is expected to be zero from the start.
  EXPECT_EQ(Text(block, 2 + 16), std::string("P\0Nord\0Sued\0Nord\0\0", 18));
  // Both copies of Nord go and the prefix is carried over, leaving 2 + 5 + 1 = 8 bytes. The result
  // is kept apart from the old block, which is passed in once more below; null there means that
  // nothing matched.
  void* without = FormStrListRemove(heap, 2, block, "Nord");
  ASSERT_TRUE(without);
  EXPECT_EQ(Text(without, 2 + 6), std::string("P\0Sued\0\0", 8));
  EXPECT_EQ(FormStrListRemove(heap, 2, block, "West"), nullptr);
  FormHeapDestroy(heap);
}

TEST(FormStrList, MoveReplaceAndRemoveInPlaceOrAnew) {
  char list[sizeof kList];
  std::memcpy(list, kList, sizeof list);
  // With TRUE the item moves one place towards the front: Ost goes from index 2 to 1, and the list
  // keeps its 20 bytes.
  FormStrListMoveItem(list, "Ost", TRUE);
  EXPECT_EQ(Text(list, sizeof list), std::string("Nord\0Ost\0Sued\0Sued\0\0", sizeof list));
  FormStrListMoveItem(list, "Nord", TRUE);  // first: stays
  EXPECT_STREQ(FormStrListAt(list, 0), "Nord");

  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, sizeof kList);
  std::memcpy(GlobalLock(block), kList, sizeof kList);
  GlobalUnlock(block);
  // Each Sued grows by two bytes, so the list needs 5 + 7 + 4 + 7 + 1 = 24 where the block was
  // allocated for 20. The handle returned must therefore replace the old one.
  block = FormStrListReplace(block, "Sued", "Sueden");  // every one
  auto* p = static_cast<const char*>(GlobalLock(block));
  EXPECT_EQ(Text(p, 24), std::string("Nord\0Sueden\0Ost\0Sueden\0\0", 24));
  EXPECT_EQ(FormStrListIndexOf(p, "Ost"), 2);
  GlobalUnlock(block);
  EXPECT_EQ(FormStrListRemoveGlobal(block, "West"), nullptr);  // absent: the block stays
  // The item is present this time, so the result takes the place of the old handle. The null of
  // the call before was not assigned, as that would have lost a block still in use.
  block = FormStrListRemoveGlobal(block, "Sueden");
  ASSERT_TRUE(block);
  EXPECT_EQ(FormStrListCount(static_cast<LPCSTR>(GlobalLock(block))), 2);
  GlobalUnlock(block);
  GlobalFree(block);
}

TEST(FormStrList, ThroughAListBoxAndBack) {
  // Without LBS_SORT the box keeps its items in the order of insertion, which the comparison with
  // kList after the round trip relies on.
  HWND box = CreateWindow("LISTBOX", "", WS_POPUP, 0, 0, 100, 100, nullptr, nullptr, nullptr, nullptr);
  ASSERT_TRUE(box);
  FormStrListFillControl(box, kList, TRUE, FALSE);
  EXPECT_EQ(SendMessage(box, LB_GETCOUNT, 0, 0), 4);
  DWORD size = 0;
  HGLOBAL block = FormStrListFromControl(box, 3, &size, FALSE);
  ASSERT_TRUE(block);
  // The size counts two bytes beyond the length of each string: 3 + 2 + 6 + 6 + 5 + 6 = 28. The
  // zeroed prefix and the list itself take 3 + 20 = 23 of them.
  EXPECT_EQ(size, 3u + 2 + (4 + 2) + (4 + 2) + (3 + 2) + (4 + 2));
  auto* p = static_cast<const char*>(GlobalLock(block));
  EXPECT_EQ(Text(p, 3), std::string(3, '\0'));
  EXPECT_EQ(Text(p + 3, sizeof kList), Text(kList, sizeof kList));
  GlobalUnlock(block);
  GlobalFree(block);
  // An item is found by its part behind the tab, exactly.
  SendMessage(box, LB_RESETCONTENT, 0, 0);
  SendMessage(box, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>("KUNDEN\tCUSTOMERS"));
  SendMessage(box, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>("KUNDEN\tCUSTOMER"));
  // CUSTOMERS at index 0 begins with the text sought but is not equal to it, so the answer is 1.
  // The last argument asks for the found item to be selected too.
  EXPECT_EQ(FormListFindItem(box, 0, "CUSTOMER", FALSE, TRUE), 1);
  EXPECT_EQ(SendMessage(box, LB_GETCURSEL, 0, 0), 1);
  // The text sought may have a tab of its own; what stands before it is ignored, so x does not
  // prevent the match.
  EXPECT_EQ(FormListFindItem(box, 0, "x\tCUSTOMERS", FALSE, FALSE), 0);
  EXPECT_EQ(FormListFindItem(box, 0, "CUSTOM", FALSE, FALSE), -1);
  DestroyWindow(box);
}

// A combo box of tables and a list box of the chosen ones, as the form's dialogs pair them.
TEST(FormStrList, ComboItemsCompletedAndTakenIntoAList) {
  HWND dialog = CreateWindow("STATIC", "", WS_POPUP, 0, 0, 300, 200, nullptr, nullptr, nullptr, nullptr);
  HWND combo = CreateWindow("COMBOBOX", "", WS_CHILD | CBS_DROPDOWN, 0, 0, 100, 100, dialog,
                            reinterpret_cast<HMENU>(10), nullptr, nullptr);
  HWND list = CreateWindow("LISTBOX", "", WS_CHILD, 100, 0, 100, 100, dialog, reinterpret_cast<HMENU>(11), nullptr,
                           nullptr);
  ASSERT_TRUE(combo && list);
  FormStrListFillControl(combo, "KUNDEN\0KURSE\0ORDERS\0", TRUE, TRUE);
  // Only KURSE at index 1 begins with KUR; KUNDEN differs in the third letter.
  SetWindowText(combo, "KUR");
  FormComboAutoComplete(combo);
  EXPECT_EQ(SendMessage(combo, CB_GETCURSEL, 0, 0), 1);
  char text[32] = "";
  GetWindowText(combo, text, sizeof text);
  EXPECT_STREQ(text, "KUR");  // the typed text stays, the item is selected
  SetWindowText(combo, "XYZ");
  SendMessage(combo, CB_SETCURSEL, static_cast<WPARAM>(-1), 0);
  FormComboAutoComplete(combo);
  EXPECT_EQ(SendMessage(combo, CB_GETCURSEL, 0, 0), CB_ERR);

  // The rows share one list box and run in order, so each count includes what earlier rows added.
  // ORDERS is added by the first row, and KUNDEN, item 0 of the combo box, by the last.
  struct {
    const char* typed;
    int selected;
    int listCount;
    int listSelection;
  } cases[] = {
      {"ORDERS", -1, 1, 0},   // the edit text names an item
      {"ORDERS", 2, 1, 0},    // already there: selected, not added twice
      {"ORD", -1, 1, 0},      // no item of that name: nothing taken
      {"", 0, 2, 1},          // the selected item
  };
  for (auto& c : cases) {
    SetWindowText(combo, c.typed);
    SendMessage(combo, CB_SETCURSEL, static_cast<WPARAM>(c.selected), 0);
    // Setting the selection to -1 also empties the edit field of a combo box, so the typed text
    // has to be put in again.
    if (c.selected < 0) SetWindowText(combo, c.typed);
    FormComboToList(dialog, 10, 11);
    EXPECT_EQ(SendMessage(list, LB_GETCOUNT, 0, 0), c.listCount) << c.typed << " " << c.selected;
    EXPECT_EQ(SendMessage(list, LB_GETCURSEL, 0, 0), c.listSelection) << c.typed << " " << c.selected;
  }
  // Of the three tables KURSE alone is not yet in the list, so the count goes from 2 to 3; the
  // selection returns to the first item.
  FormListAddMissing(dialog, 10, 11);
  EXPECT_EQ(SendMessage(list, LB_GETCOUNT, 0, 0), 3);
  EXPECT_EQ(SendMessage(list, LB_GETCURSEL, 0, 0), 0);
  DestroyWindow(dialog);
}

}  // namespace
