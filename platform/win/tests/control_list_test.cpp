// LISTBOX and COMBOBOX: every LB_/CB_ message the system sends with its edge values,
// sorting with the Windows collation, selection kinds, owner drawing with the Windows
// 3.x records, keyboard and mouse, and the combo box's edit child and list.
#include <algorithm>

#include "platform/win/tests/dialog_test_support.h"

namespace {

using namespace dlgtest;

// Sends the text in lParam with wParam 0 and hands back the control's answer. For LB_ADDSTRING and
// CB_ADDSTRING that zero means nothing, but for LB_INSERTSTRING it is the row to insert at, so
// Add(l, "0", LB_INSERTSTRING) puts the text first and gets 0.
LRESULT Add(HWND h, const char* text, UINT msg = LB_ADDSTRING) {
  return SendMessage(h, msg, 0, reinterpret_cast<LPARAM>(text));
}
// Reads the rows back one message at a time. The flag is needed because list boxes and combo boxes
// use different message numbers for the same questions.
std::vector<std::string> Rows(HWND h, bool combo = false) {
  std::vector<std::string> v;
  LRESULT n = SendMessage(h, combo ? CB_GETCOUNT : LB_GETCOUNT, 0, 0);
  for (LRESULT i = 0; i < n; ++i) {
    // The get-text messages carry no buffer size, so a row may have at most 63 characters plus the
    // NUL.
    char buf[64] = {};
    SendMessage(h, combo ? CB_GETLBTEXT : LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(buf));
    v.push_back(buf);
  }
  return v;
}

TEST_F(ControlTest, SortedListUsesTheWindowsCollation) {
  HWND l = Make("LISTBOX", LBS_SORT | LBS_NOTIFY, 50, "", 100, 100);
  for (const char* s : {"b", "B", "a", "\xe4", "A", "z"}) Add(l, s);  // ä sorts beside a
  std::vector<std::string> rows = Rows(l);
  // Which form of the letter a comes first is left open; the checks below only ask that a, A and
  // \xe4 all stand before b.
  EXPECT_EQ(rows.front().size(), 1u);
  // A text that is not found gives rows.size(), here 6, so a missing "a" would fail the comparison
  // with b.
  auto pos = [&](const char* s) { return std::find(rows.begin(), rows.end(), s) - rows.begin(); };
  EXPECT_LT(pos("a"), pos("b"));
  EXPECT_LT(pos("A"), pos("b"));
  EXPECT_LT(pos("\xe4"), pos("b"));
  EXPECT_EQ(rows.back(), "z");
  // LB_INSERTSTRING does not sort; -1 appends.
  EXPECT_EQ(Add(l, "0", LB_INSERTSTRING), 0);
  // Six sorted rows and the "0" put in front make seven, so the appended row gets index 7. The
  // list then ends at 7, and index 99 below is refused instead of being taken as an append.
  EXPECT_EQ(SendMessage(l, LB_INSERTSTRING, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>("end")), 7);
  EXPECT_EQ(SendMessage(l, LB_INSERTSTRING, 99, reinterpret_cast<LPARAM>("x")), LB_ERR);
}

TEST_F(ControlTest, ListBoxMessagesAndEdgeValues) {
  HWND l = Make("LISTBOX", LBS_NOTIFY, 50, "", 100, 60);
  // Without LBS_SORT the rows keep the order of adding: Apple 0, apricot 1, Banana 2, apple 3. The
  // expected indices in the table rest on this.
  for (const char* s : {"Apple", "apricot", "Banana", "apple"}) Add(l, s);
  struct Case {
    UINT msg;
    WPARAM wParam;
    // Sent as lParam; null sends 0.
    const char* text;
    LRESULT result;
  } cases[] = {
      {LB_GETCOUNT, 0, nullptr, 4},
      {LB_FINDSTRING, static_cast<WPARAM>(-1), "ap", 0},    // from -1: the first
      {LB_FINDSTRING, 0, "ap", 1},                          // after 0
      {LB_FINDSTRING, 3, "ap", 0},                          // wraps
      {LB_FINDSTRING, static_cast<WPARAM>(-1), "c", LB_ERR},
      {LB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), "APPLE", 0},  // without case
      {LB_FINDSTRINGEXACT, 0, "apple", 3},
      {LB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), "App", LB_ERR},
      {LB_FINDSTRINGEXACT, 99, "banana", 2},                // a start past the end: from the top
      {LB_GETTEXTLEN, 1, nullptr, 7},
      {LB_GETTEXTLEN, 4, nullptr, LB_ERR},
      {LB_GETCURSEL, 0, nullptr, LB_ERR},
      {LB_SETCURSEL, 2, nullptr, 2},
      {LB_GETCURSEL, 0, nullptr, 2},
      {LB_SETCURSEL, static_cast<WPARAM>(-1), nullptr, LB_ERR},  // clears
      {LB_GETCURSEL, 0, nullptr, LB_ERR},
      {LB_SETCURSEL, 9, nullptr, LB_ERR},
      {LB_GETSEL, 0, nullptr, 0},
      {LB_GETSEL, 9, nullptr, LB_ERR},
      {LB_SETSEL, TRUE, nullptr, LB_ERR},       // single selection
      {LB_GETSELCOUNT, 0, nullptr, LB_ERR},
      {LB_SELECTSTRING, static_cast<WPARAM>(-1), "ban", 2},
      {LB_GETCURSEL, 0, nullptr, 2},
      {LB_GETITEMDATA, 9, nullptr, LB_ERR},
      {LB_DELETESTRING, 9, nullptr, LB_ERR},
      {LB_DELETESTRING, 0, nullptr, 3},         // answers the count left
      {LB_GETCURSEL, 0, nullptr, 1},            // the selection moved with its item
  };
  // The cases share one list and must run in this order, since some change its state.
  // LB_SELECTSTRING leaves Banana selected at row 2, and deleting row 0 then shifts it to row 1,
  // which the last case reads. A case added after that one sees only three rows.
  for (const Case& c : cases)
    EXPECT_EQ(SendMessage(l, c.msg, c.wParam, reinterpret_cast<LPARAM>(c.text)), c.result)
        << "LB " << c.msg - WM_USER << " " << static_cast<int>(c.wParam) << " " << (c.text ? c.text : "");
  // The list has LBS_NOTIFY, so the empty log is not merely due to a missing style.
  EXPECT_TRUE(Codes().empty());  // messages do not notify

  // After the deletion the rows are apricot, Banana and apple, so row 1 is Banana.
  EXPECT_EQ(SendMessage(l, LB_SETITEMDATA, 1, 0xDEADBEEF), 0);
  // The cast compares the 32 bits as unsigned; the top bit of this value is set, and a signed
  // answer could read as negative.
  EXPECT_EQ(static_cast<DWORD>(SendMessage(l, LB_GETITEMDATA, 1, 0)), 0xDEADBEEFu);
  char buf[16];
  EXPECT_EQ(SendMessage(l, LB_GETTEXT, 1, reinterpret_cast<LPARAM>(buf)), 6);
  EXPECT_STREQ(buf, "Banana");
  EXPECT_EQ(SendMessage(l, LB_GETTEXT, 7, reinterpret_cast<LPARAM>(buf)), LB_ERR);
  RECT r;
  // The rectangle is in client coordinates, so row 1 starts exactly one row height down only while
  // row 0 is the top row.
  EXPECT_EQ(SendMessage(l, LB_GETITEMRECT, 1, reinterpret_cast<LPARAM>(&r)), 1);
  LRESULT height = SendMessage(l, LB_GETITEMHEIGHT, 0, 0);
  EXPECT_EQ(r.top, height);
  EXPECT_EQ(r.bottom - r.top, height);
  SendMessage(l, LB_RESETCONTENT, 0, 0);
  EXPECT_EQ(SendMessage(l, LB_GETCOUNT, 0, 0), 0);
  EXPECT_EQ(SendMessage(l, LB_GETCURSEL, 0, 0), LB_ERR);
}

TEST_F(ControlTest, MultipleAndExtendedSelection) {
  HWND m = Make("LISTBOX", LBS_MULTIPLESEL | LBS_NOTIFY, 50, "", 100, 100);
  for (const char* s : {"a", "b", "c", "d"}) Add(m, s);
  // The row goes in the low word of lParam and the new state in wParam; success answers 0, not the
  // row or a count.
  EXPECT_EQ(SendMessage(m, LB_SETSEL, TRUE, MAKELPARAM(1, 0)), 0);
  EXPECT_EQ(SendMessage(m, LB_SETSEL, TRUE, MAKELPARAM(3, 0)), 0);
  EXPECT_EQ(SendMessage(m, LB_SETSEL, TRUE, MAKELPARAM(9, 0)), LB_ERR);
  EXPECT_EQ(SendMessage(m, LB_GETSELCOUNT, 0, 0), 2);
  // Filled with -1 so that a slot the list did not write cannot pass for a row number.
  int items[4] = {-1, -1, -1, -1};
  EXPECT_EQ(SendMessage(m, LB_GETSELITEMS, 4, reinterpret_cast<LPARAM>(items)), 2);
  EXPECT_EQ(items[0], 1);
  EXPECT_EQ(items[1], 3);
  // wParam is the room in the array: with two rows selected but room for one, the answer is 1, the
  // number copied.
  EXPECT_EQ(SendMessage(m, LB_GETSELITEMS, 1, reinterpret_cast<LPARAM>(items)), 1);
  // The single-selection message is refused here, so rows 1 and 3 stay selected.
  EXPECT_EQ(SendMessage(m, LB_SETCURSEL, 0, 0), LB_ERR);
  SendMessage(m, LB_SETSEL, TRUE, MAKELPARAM(0xFFFF, 0));  // -1: all
  EXPECT_EQ(SendMessage(m, LB_GETSELCOUNT, 0, 0), 4);
  // The low word is the first row and the high word the last, both included: clearing 1 to 2 out
  // of four selected rows leaves 0 and 3.
  SendMessage(m, LB_SELITEMRANGE, FALSE, MAKELPARAM(1, 2));
  EXPECT_EQ(SendMessage(m, LB_GETSELCOUNT, 0, 0), 2);
  // A click toggles one item in a multiple-selection list.
  LRESULT h = SendMessage(m, LB_GETITEMHEIGHT, 0, 0);
  // The height is multiplied by 0, so y is 2, inside row 0. That row is still selected after the
  // range call, so the click turns it off and LB_GETSEL answers 0.
  automation::ClickWindow(m, 5, static_cast<int>(h) * 0 + 2);
  automation::RunUntilIdle();
  EXPECT_EQ(SendMessage(m, LB_GETSEL, 0, 0), 0);
  // The click also brings the focus, which is reported before the selection change. None of the
  // selection messages sent above left a code in the log.
  EXPECT_EQ(Codes(), (std::vector<int>{LBN_SETFOCUS, LBN_SELCHANGE}));

  // Extended: a click selects one, Shift+click a range, Ctrl+click adds.
  HWND x = Make("LISTBOX", LBS_EXTENDEDSEL | LBS_NOTIFY, 51, "", 100, 100);
  for (const char* s : {"a", "b", "c", "d", "e"}) Add(x, s);
  int row = static_cast<int>(SendMessage(x, LB_GETITEMHEIGHT, 0, 0));
  // Half a row height aims at the middle of a row, so the clicks here do not depend on the font's
  // exact height.
  automation::ClickWindow(x, 5, row / 2);
  // Without the jump in time the next click could count as the second half of a double click.
  automation::AdvanceClock(1000);
  automation::KeyDown(VK_SHIFT);
  // This hits row 2, and the range runs from row 0, clicked before, so rows 0, 1 and 2 are
  // selected.
  automation::ClickWindow(x, 5, row * 2 + row / 2);
  automation::KeyUp(VK_SHIFT);
  automation::RunUntilIdle();
  EXPECT_EQ(SendMessage(x, LB_GETSELCOUNT, 0, 0), 3);
  automation::AdvanceClock(1000);
  automation::KeyDown(VK_CONTROL);
  // Ctrl adds row 4 and keeps the range, which makes four; row 3 between them must stay
  // unselected.
  automation::ClickWindow(x, 5, row * 4 + row / 2);
  automation::KeyUp(VK_CONTROL);
  automation::RunUntilIdle();
  EXPECT_EQ(SendMessage(x, LB_GETSELCOUNT, 0, 0), 4);
  EXPECT_EQ(SendMessage(x, LB_GETSEL, 3, 0), 0);
}

TEST_F(ControlTest, ListKeyboardMouseAndNotifications) {
  HWND l = Make("LISTBOX", LBS_NOTIFY | WS_VSCROLL, 50, "", 100, 60);
  for (const char* s : {"one", "two", "three", "four", "five", "six", "seven", "eight"}) Add(l, s);
  SetFocus(l);
  // Taking the focus notifies too, so the log is emptied after SetFocus to leave only the codes
  // the keys cause.
  DlgLog().clear();
  struct Step {
    const char* key;
    // The row expected after the key. -2 stands for any row past 1, because a page depends on how
    // many rows fit; -3 stands for one row above the previous result.
    int sel;
  } steps[] = {{"Down", 0}, {"Down", 1}, {"End", 7}, {"Home", 0}, {"PgDn", -2}, {"Up", -3}};
  int prev = -1;
  for (const Step& s : steps) {
    automation::PressChord(s.key);
    automation::RunUntilIdle();
    int sel = static_cast<int>(SendMessage(l, LB_GETCURSEL, 0, 0));
    if (s.sel >= 0) {
      EXPECT_EQ(sel, s.sel) << s.key;
    } else if (s.sel == -2) {
      EXPECT_GT(sel, 1) << s.key;
    } else {
      EXPECT_EQ(sel, prev - 1) << s.key;
    }
    prev = sel;
  }
  // One notification per key: every step moves the selection, even the first Down, which goes from
  // no selection to row 0.
  EXPECT_EQ(Codes().size(), 6u);
  for (int c : Codes()) EXPECT_EQ(c, LBN_SELCHANGE);
  // The selection was scrolled into view.
  SendMessage(l, LB_SETCURSEL, 7, 0);
  EXPECT_GT(SendMessage(l, LB_GETTOPINDEX, 0, 0), 0);
  // A list's scroll position is the top row itself, unlike the multi-line edit, whose tests expect
  // a scale of 0 to 100.
  EXPECT_EQ(GetScrollPos(l, SB_VERT), SendMessage(l, LB_GETTOPINDEX, 0, 0));
  // A character selects the next row starting with it.
  SendMessage(l, LB_SETCURSEL, 0, 0);
  // The search starts after the selected row: from "one" the first t finds "two" at row 1, the
  // second goes on to "three" at row 2.
  automation::TypeChar('t');
  automation::RunUntilIdle();
  EXPECT_EQ(SendMessage(l, LB_GETCURSEL, 0, 0), 1);
  automation::TypeChar('t');
  automation::RunUntilIdle();
  EXPECT_EQ(SendMessage(l, LB_GETCURSEL, 0, 0), 2);
  // Click and double click.
  SendMessage(l, LB_SETTOPINDEX, 0, 0);
  DlgLog().clear();
  int row = static_cast<int>(SendMessage(l, LB_GETITEMHEIGHT, 0, 0));
  automation::AdvanceClock(1000);
  // Row 0 was just made the top row, so this point lies two pixels into row 1. The selection was
  // at row 2, so the first click changes it and the second gives only LBN_DBLCLK.
  automation::DoubleClickWindow(l, 5, row + 2);
  automation::RunUntilIdle();
  EXPECT_EQ(SendMessage(l, LB_GETCURSEL, 0, 0), 1);
  EXPECT_EQ(Codes(), (std::vector<int>{LBN_SELCHANGE, LBN_DBLCLK}));
  // Without LBS_NOTIFY there are no selection notifications.
  HWND quiet = Make("LISTBOX", 0, 51, "", 100, 60);
  Add(quiet, "x");
  automation::AdvanceClock(1000);
  automation::ClickWindow(quiet, 5, 2);
  automation::RunUntilIdle();
  EXPECT_EQ(SendMessage(quiet, LB_GETCURSEL, 0, 0), 0);
  // Only the selection code is ruled out; the selection itself still moved, as the check above
  // shows.
  for (int c : Codes(51)) EXPECT_NE(c, LBN_SELCHANGE);
}

TEST_F(ControlTest, OwnerHearsKeysFirstWithWantKeyboardInput) {
  HWND l = Make("LISTBOX", LBS_WANTKEYBOARDINPUT | LBS_NOTIFY, 50, "", 100, 100);
  for (const char* s : {"a", "b", "c", "d"}) Add(l, s);
  SendMessage(l, LB_SETCURSEL, 1, 0);
  SetFocus(l);
  struct Case {
    UINT vk;
    LRESULT answer;  // -2 handled, -1 default, n: go to item n
    // The selection after the key, starting from row 1: a handled key leaves it at 1, the default
    // moves it down to 2, and answer 0 sends it to row 0. Each case builds on the one before.
    int sel;
  } cases[] = {{VK_DOWN, -2, 1}, {VK_DOWN, -1, 2}, {VK_DOWN, 0, 0}};
  for (const Case& c : cases) {
    // Read before the key is pressed, because the owner is told the caret as it was then and the
    // key may move it.
    LRESULT caret = SendMessage(l, LB_GETCARETINDEX, 0, 0);
    KeyToItemAnswer() = c.answer;
    DlgLog().clear();
    automation::PressKey(c.vk);
    automation::RunUntilIdle();
    EXPECT_EQ(SendMessage(l, LB_GETCURSEL, 0, 0), c.sel) << c.answer;
    // Without this flag the checks inside the loop would pass when no message came at all.
    bool asked = false;
    for (const Msg& m : DlgLog())
      if (m.msg == WM_VKEYTOITEM) {
        asked = true;
        EXPECT_EQ(m.wParam, c.vk);
        EXPECT_EQ(HIWORD(m.lParam), caret);  // Windows 3.x: MAKELONG(list, caret)
        EXPECT_EQ(LOWORD(m.lParam), HandleToWord(l));
      }
    EXPECT_TRUE(asked);
  }
}

TEST_F(ControlTest, RedrawOffAroundFills) {
  HWND l = Make("LISTBOX", LBS_NOTIFY, 50, "", 100, 60);
  SendMessage(l, WM_SETREDRAW, FALSE, 0);
  for (int i = 0; i < 50; ++i) Add(l, "row");
  // Empties the update region after the filling, so that whatever GetUpdateRect finds below can
  // only come from turning redraw back on.
  ValidateRect(l, nullptr);
  SendMessage(l, WM_SETREDRAW, TRUE, 0);
  RECT r;
  EXPECT_TRUE(GetUpdateRect(l, &r, FALSE));  // turning it on repaints once
  EXPECT_EQ(SendMessage(l, LB_GETCOUNT, 0, 0), 50);
}

TEST_F(ControlTest, OwnerDrawVariableListWithoutStrings) {
  HWND l = Make("LISTBOX", LBS_OWNERDRAWVARIABLE | LBS_SORT | LBS_NOTIFY, 50, "", 100, 100);
  // Without LBS_HASSTRINGS the lParam is kept as the item's data and is not a pointer to text. The
  // values are added out of order so that the sorting shows.
  for (DWORD v : {30u, 10u, 20u}) SendMessage(l, LB_ADDSTRING, 0, static_cast<LPARAM>(v));
  // Sorted through WM_COMPAREITEM on the item data.
  EXPECT_EQ(SendMessage(l, LB_GETITEMDATA, 0, 0), 10);
  EXPECT_EQ(SendMessage(l, LB_GETITEMDATA, 2, 0), 30);
  // One WM_MEASUREITEM per item, with the owner's heights.
  int measures = 0, compares = 0;
  for (const Msg& m : DlgLog()) {
    // Each comparison adds 0 or 1.
    measures += m.msg == WM_MEASUREITEM;
    compares += m.msg == WM_COMPAREITEM;
  }
  EXPECT_EQ(measures, 3);
  EXPECT_GT(compares, 0);
  EXPECT_EQ(SendMessage(l, LB_FINDSTRING, static_cast<WPARAM>(-1), 20), 1);  // by data
  char data[4];
  // A list without strings copies the four bytes of item data instead of text, which just fill
  // this buffer.
  EXPECT_EQ(SendMessage(l, LB_GETTEXT, 0, reinterpret_cast<LPARAM>(data)), 4);
  // Painting asks the owner to draw each item with the Windows 3.x record.
  SendMessage(l, LB_SETCURSEL, 1, 0);
  // Drops what earlier painting recorded; UpdateWindow then paints before it returns, so the
  // records can be read straight away.
  Drawn().clear();
  InvalidateRect(l, nullptr, TRUE);
  UpdateWindow(l);
  const std::vector<DRAWITEMSTRUCT>& drawn = Drawn();
  // A fatal check, because the lines below index into the records.
  ASSERT_EQ(drawn.size(), 3u);
  EXPECT_EQ(drawn[1].CtlType, static_cast<UINT>(ODT_LISTBOX));
  EXPECT_EQ(drawn[1].CtlID, 50u);
  EXPECT_EQ(drawn[1].itemID, 1u);
  EXPECT_EQ(drawn[1].itemAction, static_cast<UINT>(ODA_DRAWENTIRE));
  // itemState is a set of flags, so one bit is tested and others, such as the focus, may be set as
  // well.
  EXPECT_TRUE(drawn[1].itemState & ODS_SELECTED);
  EXPECT_FALSE(drawn[0].itemState & ODS_SELECTED);
  EXPECT_EQ(drawn[1].itemData, 20u);
  EXPECT_EQ(drawn[1].hwndItem, l);
  EXPECT_EQ(drawn[0].rcItem.bottom - drawn[0].rcItem.top, 10);  // item 0 measured 10
  EXPECT_EQ(drawn[1].rcItem.top, drawn[0].rcItem.bottom);
  // Removing items tells the owner.
  Deleted().clear();
  SendMessage(l, LB_RESETCONTENT, 0, 0);
  std::vector<DWORD> deleted;
  for (const DELETEITEMSTRUCT& d : Deleted()) {
    deleted.push_back(d.itemData);
    EXPECT_EQ(d.CtlType, static_cast<UINT>(ODT_LISTBOX));
    EXPECT_EQ(d.hwndItem, l);
  }
  // The owner is told in row order, 10, 20, 30, and not in the order of adding, 30, 10, 20.
  EXPECT_EQ(deleted, (std::vector<DWORD>{10, 20, 30}));
}

TEST_F(ControlTest, ComboBoxKindsAndTheirChildren) {
  HWND dropdown = Make("COMBOBOX", CBS_DROPDOWN | CBS_AUTOHSCROLL, 50, "", 120, 100);
  HWND droplist = Make("COMBOBOX", CBS_DROPDOWNLIST | CBS_SORT, 51, "", 120, 100);
  HWND simple = Make("COMBOBOX", CBS_SIMPLE, 52, "", 120, 100);
  HWND edit = GetDlgItem(dropdown, COMBO_EDIT_ID);
  ASSERT_TRUE(edit);
  char cls[16];
  GetClassName(edit, cls, sizeof cls);
  EXPECT_STREQ(cls, "EDIT");
  EXPECT_TRUE(GetDlgItem(simple, COMBO_EDIT_ID));
  EXPECT_FALSE(GetDlgItem(droplist, COMBO_EDIT_ID));
  // A drop-down is as tall as its field; a simple combo box keeps its height.
  RECT r;
  GetWindowRect(dropdown, &r);
  // The height of 100 given at creation includes the dropped list, so the closed window must come
  // out smaller.
  EXPECT_LT(r.bottom - r.top, 100);
  GetWindowRect(simple, &r);
  EXPECT_EQ(r.bottom - r.top, 100);
  (void)cls;
}

TEST_F(ControlTest, ComboBoxMessagesAndEdgeValues) {
  HWND c = Make("COMBOBOX", CBS_DROPDOWN | CBS_AUTOHSCROLL, 50, "", 120, 100);
  HWND edit = GetDlgItem(c, COMBO_EDIT_ID);
  for (const char* s : {"Red", "Green", "Blue"}) Add(c, s, CB_ADDSTRING);
  struct Case {
    UINT msg;
    WPARAM wParam;
    LPARAM lParam;
    LRESULT result;
    const char* editText;  // null: not checked
  } cases[] = {
      {CB_GETCOUNT, 0, 0, 3, nullptr},
      {CB_GETCURSEL, 0, 0, CB_ERR, ""},
      {CB_SETCURSEL, 1, 0, 1, "Green"},
      {CB_GETCURSEL, 0, 0, 1, nullptr},
      {CB_SETCURSEL, static_cast<WPARAM>(-1), 0, CB_ERR, ""},  // -1 clears the edit too
      {CB_GETCURSEL, 0, 0, CB_ERR, nullptr},
      {CB_SETCURSEL, 7, 0, CB_ERR, ""},
      {CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>("blue"), 2, nullptr},
      {CB_FINDSTRING, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>("gr"), 1, nullptr},
      {CB_SELECTSTRING, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>("r"), 0, "Red"},
      {CB_GETLBTEXTLEN, 1, 0, 5, nullptr},
      {CB_GETLBTEXTLEN, 5, 0, CB_ERR, nullptr},
      {CB_SETITEMDATA, 2, 77, 0, nullptr},
      {CB_GETITEMDATA, 2, 0, 77, nullptr},
      {CB_INSERTSTRING, 0, reinterpret_cast<LPARAM>("Black"), 0, nullptr},
      {CB_DELETESTRING, 0, 0, 3, nullptr},
      {0x401, 4, 0, TRUE, nullptr},  // CB_LIMITTEXT by number: the edit's limit
      {CB_SETEDITSEL, 0, MAKELPARAM(0, 2), TRUE, nullptr},
      {CB_GETEDITSEL, 0, 0, MAKELONG(0, 2), nullptr},
      {CB_GETDROPPEDSTATE, 0, 0, FALSE, nullptr},
  };
  // The cases run in order on one combo box and leave state behind. "Black" is inserted at 0 and
  // deleted again, so the rows end as Red, Green, Blue; the limit of 4 set near the end governs
  // the typing below.
  for (const Case& k : cases) {
    EXPECT_EQ(SendMessage(c, k.msg, k.wParam, k.lParam), k.result) << "CB " << k.msg - WM_USER;
    if (k.editText) {
      EXPECT_EQ(Get(edit), k.editText) << "CB " << k.msg - WM_USER;
    }
  }
  EXPECT_TRUE(Codes().empty());
  // The edit took the limit.
  SetFocus(edit);
  // Selecting the whole text makes the typing replace "Red". With the limit of 4, a to d go in and
  // e and f are refused.
  SendMessage(edit, EM_SETSEL, 0, MAKELPARAM(0, 0xFFFF));
  automation::TypeText("abcdef");
  automation::RunUntilIdle();
  EXPECT_EQ(Get(edit), "abcd");
  std::vector<int> codes = Codes();
  EXPECT_EQ(codes.front(), CBN_SETFOCUS);
  // Only the presence of these codes is checked, since typing several characters can report them
  // more than once.
  EXPECT_NE(std::find(codes.begin(), codes.end(), CBN_EDITUPDATE), codes.end());
  EXPECT_NE(std::find(codes.begin(), codes.end(), CBN_EDITCHANGE), codes.end());
  // Down in the edit moves the selection and shows it.
  DlgLog().clear();
  // Gives Down a known starting row. The message itself is silent, so the single code expected
  // below belongs to the key.
  SendMessage(c, CB_SETCURSEL, 0, 0);
  automation::PressKey(VK_DOWN);
  automation::RunUntilIdle();
  EXPECT_EQ(SendMessage(c, CB_GETCURSEL, 0, 0), 1);
  EXPECT_EQ(Get(c), "Green");
  EXPECT_EQ(Codes(), (std::vector<int>{CBN_SELCHANGE}));
  // Dropping down and closing up.
  DlgLog().clear();
  SendMessage(c, CB_SHOWDROPDOWN, TRUE, 0);
  EXPECT_TRUE(SendMessage(c, CB_GETDROPPEDSTATE, 0, 0));
  SendMessage(c, CB_SHOWDROPDOWN, FALSE, 0);
  EXPECT_FALSE(SendMessage(c, CB_GETDROPPEDSTATE, 0, 0));
  // Nothing was picked while the list was down, so closing reports a cancel before the close-up.
  EXPECT_EQ(Codes(), (std::vector<int>{CBN_DROPDOWN, CBN_SELENDCANCEL, CBN_CLOSEUP}));
  // Focus leaving the combo box.
  DlgLog().clear();
  // The focus sits in the edit child, yet the combo box reports the loss to its own parent, and
  // just once.
  SetFocus(parent);
  EXPECT_EQ(Codes(), (std::vector<int>{CBN_KILLFOCUS}));
  SendMessage(c, CB_RESETCONTENT, 0, 0);
  EXPECT_EQ(SendMessage(c, CB_GETCOUNT, 0, 0), 0);
  EXPECT_EQ(Get(c), "");
}

// The list a combo box dropped down: a visible pop-up of the list class.
HWND DroppedList() {
  char name[32];
  // Walks the top-level windows from the top of the z-order and returns the first match, so it
  // suits tests with one list down at a time. The class name is compared without case.
  for (HWND h = GetTopWindow(nullptr); h; h = GetWindow(h, GW_HWNDNEXT))
    if (IsWindowVisible(h) && GetClassName(h, name, sizeof name) && lstrcmpi(name, "COMBOLBOX") == 0) return h;
  return nullptr;
}

// A dropped list shows its first row right under its border, and a press on its scroll
// bar's arrow scrolls it and leaves it down.
TEST_F(ControlTest, ADroppedListStartsAtItsTopAndScrollsByItsArrow) {
  HWND c = Make("COMBOBOX", CBS_DROPDOWNLIST | WS_VSCROLL, 50, "", 120, 100);
  // The temporary string lives until the call ends, which is enough because SendMessage returns
  // only when the message has been handled.
  for (int i = 0; i < 20; ++i) Add(c, ("Row " + std::to_string(i)).c_str(), CB_ADDSTRING);
  SendMessage(c, CB_SETCURSEL, 0, 0);
  automation::ClickWindow(c, 10, 5);
  automation::RunUntilIdle();
  HWND list = DroppedList();
  ASSERT_TRUE(list);
  RECT window;
  GetWindowRect(list, &window);
  POINT client{0, 0};
  ClientToScreen(list, &client);
  // The distance from the window's top to the client area's origin, both in screen coordinates.
  EXPECT_EQ(client.y - window.top, GetSystemMetrics(SM_CYBORDER)) << "nothing but the border above the rows";
  // A window DC starts at the window's corner, border included, so the border height is added to
  // reach the first row.
  HDC dc = GetWindowDC(list);
  EXPECT_EQ(GetPixel(dc, 4, GetSystemMetrics(SM_CYBORDER) + 1), GetSysColor(COLOR_HIGHLIGHT))
      << "the first row, selected, at the top";
  ReleaseDC(list, dc);
  // The arrow is expected to move the top row from 0 to 1, so the start is pinned down first.
  ASSERT_EQ(SendMessage(list, LB_GETTOPINDEX, 0, 0), 0);
  // Screen coordinates half a scroll bar's width in from the right edge and 4 pixels above the
  // bottom, which falls on the down arrow.
  POINT arrow{static_cast<SHORT>(window.right - GetSystemMetrics(SM_CXVSCROLL) / 2),
              static_cast<SHORT>(window.bottom - 4)};
  automation::AdvanceClock(1000);
  automation::MouseDown(arrow.x, arrow.y);
  automation::MouseUp(arrow.x, arrow.y);
  automation::RunUntilIdle();
  EXPECT_TRUE(SendMessage(c, CB_GETDROPPEDSTATE, 0, 0));
  EXPECT_EQ(SendMessage(list, LB_GETTOPINDEX, 0, 0), 1);
  // Scrolling moves the rows only; the selection stays.
  EXPECT_EQ(SendMessage(c, CB_GETCURSEL, 0, 0), 0);
  // A press outside still closes it.
  automation::AdvanceClock(1000);
  automation::MouseDown(window.left - 20, window.bottom + 20);
  automation::MouseUp(window.left - 20, window.bottom + 20);
  automation::RunUntilIdle();
  EXPECT_FALSE(SendMessage(c, CB_GETDROPPEDSTATE, 0, 0));
}

TEST_F(ControlTest, DropDownListPicksWithTheMouseAndKeys) {
  HWND c = Make("COMBOBOX", CBS_DROPDOWNLIST, 50, "", 120, 100);
  for (const char* s : {"North", "East", "South", "West"}) Add(c, s, CB_ADDSTRING);
  // This kind has no edit child, so messages meant for the edit are refused.
  EXPECT_EQ(SendMessage(c, CB_LIMITTEXT, 10, 0), CB_ERR);
  EXPECT_EQ(SendMessage(c, CB_GETEDITSEL, 0, 0), CB_ERR);
  // A click on the field drops the list; a click on a row picks it and closes.
  automation::ClickWindow(c, 10, 5);
  automation::RunUntilIdle();
  ASSERT_TRUE(SendMessage(c, CB_GETDROPPEDSTATE, 0, 0));
  HWND list = DroppedList();
  ASSERT_TRUE(list);
  int row = static_cast<int>(SendMessage(c, CB_GETITEMHEIGHT, 0, 0));
  automation::AdvanceClock(1000);
  // Two pixels into row 2: with a row height of 13, y is 28, inside 26 to 38. That row is "South".
  automation::ClickWindow(list, 5, row * 2 + 2);
  automation::RunUntilIdle();
  EXPECT_FALSE(SendMessage(c, CB_GETDROPPEDSTATE, 0, 0));
  EXPECT_EQ(SendMessage(c, CB_GETCURSEL, 0, 0), 2);
  char buf[16];
  EXPECT_EQ(GetWindowText(c, buf, sizeof buf), 5);
  EXPECT_STREQ(buf, "South");
  std::vector<int> codes = Codes();
  EXPECT_NE(std::find(codes.begin(), codes.end(), CBN_SELCHANGE), codes.end());
  EXPECT_EQ(codes.back(), CBN_CLOSEUP);
  // A pick ends with CBN_SELENDOK before the close-up, where closing without one gives
  // CBN_SELENDCANCEL.
  EXPECT_EQ(codes[codes.size() - 2], CBN_SELENDOK);
  // A letter picks the next row starting with it; F4 toggles the list.
  automation::TypeChar('w');
  automation::RunUntilIdle();
  EXPECT_EQ(SendMessage(c, CB_GETCURSEL, 0, 0), 3);
  automation::PressKey(VK_F4);
  automation::RunUntilIdle();
  EXPECT_TRUE(SendMessage(c, CB_GETDROPPEDSTATE, 0, 0));
  automation::PressKey(VK_F4);
  automation::RunUntilIdle();
  EXPECT_FALSE(SendMessage(c, CB_GETDROPPEDSTATE, 0, 0));
}

TEST_F(ControlTest, ListTabStopsAreDialogUnits) {
  HWND l = Make("LISTBOX", LBS_USETABSTOPS, 50, "", 180, 40);
  int stop = 40;
  SendMessage(l, LB_SETTABSTOPS, 1, reinterpret_cast<LPARAM>(&stop));
  // The leading tab pushes the W to the first stop.
  Add(l, "\tW");
  UpdateWindow(l);
  // A horizontal dialog unit is a quarter of the base width: with a base of 8, stop 40 lies at 40
  // * 8 / 4 = 80 pixels.
  int x = MulDiv(stop, LOWORD(GetDialogBaseUnits()), 4);
  int row = static_cast<int>(SendMessage(l, LB_GETITEMHEIGHT, 0, 0));
  HDC dc = GetDC(l);
  // Looks for a pure black pixel in the first row, from the first column up to but not including
  // the last. It relies on the text being drawn black, so the row must not be selected.
  auto inked = [&](int from, int to) {
    for (int px = from; px < to; ++px)
      for (int y = 0; y < row; ++y)
        if (GetPixel(dc, px, y) == RGB(0, 0, 0)) return true;
    return false;
  };
  // Covers columns 0 to x - 2; the check after it starts at x - 1, which allows the letter one
  // pixel of leeway.
  EXPECT_FALSE(inked(0, x - 1));        // nothing before the stop
  EXPECT_TRUE(inked(x - 1, x + 16));   // the W right at it
  ReleaseDC(l, dc);
}

TEST_F(ControlTest, OwnerDrawnComboNamesTheComboBox) {
  HWND c = Make("COMBOBOX", CBS_DROPDOWNLIST | CBS_OWNERDRAWFIXED | CBS_HASSTRINGS, 50, "", 120, 100);
  // The selection field is measured as item -1 (the test owner answers 10 + id, so 9),
  // the fixed list items as item 0.
  HWND c2 = Make("COMBOBOX", CBS_DROPDOWNLIST | CBS_OWNERDRAWFIXED, 51, "", 120, 100);
  // The owner answers 10 - 1 = 9 for the field, and the combo box makes the field 6 higher than
  // that. List rows get the owner's height unchanged, 10 + 0.
  EXPECT_EQ(SendMessage(c2, CB_GETITEMHEIGHT, static_cast<WPARAM>(-1), 0), 9 + 6);
  EXPECT_EQ(SendMessage(c2, CB_GETITEMHEIGHT, 0, 0), 10);
  Add(c, "Arial", CB_ADDSTRING);
  // The list stays closed, so the records below come from painting the field, which shows item 0.
  SendMessage(c, CB_SETCURSEL, 0, 0);
  Drawn().clear();
  InvalidateRect(c, nullptr, TRUE);
  UpdateWindow(c);
  // Guards against an empty record list, with which the loop would check nothing.
  bool drew = false;
  for (const DRAWITEMSTRUCT& item : Drawn()) {
    const DRAWITEMSTRUCT* d = &item;
    EXPECT_EQ(d->CtlType, static_cast<UINT>(ODT_COMBOBOX));
    EXPECT_EQ(d->CtlID, 50u);
    EXPECT_EQ(d->hwndItem, c);
    EXPECT_EQ(d->itemID, 0u);
    drew = true;
  }
  EXPECT_TRUE(drew);
  char buf[16];
  // CBS_HASSTRINGS keeps the text even though the owner draws it, so the answer is the string and
  // its length, not item data.
  EXPECT_EQ(SendMessage(c, CB_GETLBTEXT, 0, reinterpret_cast<LPARAM>(buf)), 5);
  EXPECT_STREQ(buf, "Arial");
}

}  // namespace
