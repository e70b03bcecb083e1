// Entries of list boxes and combo boxes read whole: a long entry, an empty one, and
// indexes that name no entry.
#include <gtest/gtest.h>

#include <string>

#include "common/list_text.h"

namespace {

TEST(ListItemText, ReadsListAndComboEntriesAndNothingForNoEntry) {
  HWND list = CreateWindow("LISTBOX", "", WS_POPUP | LBS_HASSTRINGS, 0, 0, 200, 200, nullptr, nullptr, nullptr, nullptr);
  HWND combo =
      CreateWindow("COMBOBOX", "", WS_POPUP | CBS_DROPDOWNLIST, 0, 0, 200, 200, nullptr, nullptr, nullptr, nullptr);
  ASSERT_TRUE(list && combo);
  // Long enough to show an entry that is cut to a small fixed buffer.
  const std::string longEntry(700, 'x');
  // Neither control has a sort style, so the entries keep the indexes 0, 1 and 2 in this order,
  // and 3 is the first index without an entry.
  for (const char* entry : {"ASC\tNAME", "", longEntry.c_str()}) {
    SendMessage(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(entry));
    SendMessage(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(entry));
  }
  for (bool isCombo : {false, true}) {
    HWND control = isCombo ? combo : list;
    SCOPED_TRACE(isCombo ? "combo box" : "list box");
    EXPECT_EQ(ListItemText(control, 0, isCombo), "ASC\tNAME");
    EXPECT_EQ(ListItemText(control, 1, isCombo), "");
    EXPECT_EQ(ListItemText(control, 2, isCombo), longEntry);
    // No entry and an empty entry both answer an empty string, so a caller cannot tell them apart
    // by the text.
    EXPECT_EQ(ListItemText(control, 3, isCombo), "");
    EXPECT_EQ(ListItemText(control, -1, isCombo), "");
  }
  DestroyWindow(combo);
  DestroyWindow(list);
}

}  // namespace
