// The QZ controls answer the standard messages at the Windows 3.x numbers, the library's
// bitmap buttons toggle and group, the dialog class hands owner-draw requests on as the
// library's message, and the tool grid selects and notifies.
#include <cstring>

#include "platform/ctrllib/tests/ctrl_test_support.h"

namespace {

using namespace ctrltest;

// Creates the QZ controls as child windows and checks them through messages, simulated mouse input
// and pixels drawn into a memory bitmap. Make ties a control to an id, and Codes returns the
// notifications recorded for that id. Simulated input is followed by RunUntilIdle before state or
// notifications are read. The dialog test works through OwnerDrawn, a list shared with its dialog
// procedure, which has to be cleared before the dialog is created.
TEST_F(CtrlTest, CheckStatesAtTheWin16Numbers) {
  // The push button is the odd one out: it is sent a check state of 1 but reads back 0, because it
  // keeps none.
  struct Case {
    const char* cls;
    DWORD style;
    WPARAM set;
    LRESULT get;
  } cases[] = {
      {"QZCheckBox21", BS_AUTOCHECKBOX, 1, 1},   {"QZCheckBox21", BS_AUTO3STATE, 2, 2},
      {"QZCheckBox21", 0, 1, 1},                  // a bare check box class is a check box
      {"QZRadioButton21", 0, 1, 1},               {"QZOptionButton21", 0, 1, 1},
      {"QZOptionButton21", QZBS_TOGGLE, 1, 1},    {"QZCommandButton21", 0, 1, 0},
  };
  int id = 50;
  for (const Case& c : cases) {
    HWND b = Make(c.cls, c.style, id++, "Text", 10, 10, 80, 14);
    ASSERT_TRUE(b) << c.cls;
    // 1025 and 1024 are WM_USER + 1 and WM_USER, the 16-bit values of BM_SETCHECK and BM_GETCHECK.
    // They are written as numbers because the Win32 constants have other values.
    SendMessage(b, 1025, c.set, 0);
    EXPECT_EQ(SendMessage(b, 1024, 0, 0), c.get) << c.cls << " " << c.style;
    DestroyWindow(b);
  }
}

TEST_F(CtrlTest, BitmapOptionButtonsToggleAndGroup) {
  // Alignment buttons as a ribbon makes them: a WS_GROUP run of three, then a toggle.
  HWND left = Make("QZOptionButton21", WS_GROUP | WS_TABSTOP, 309, "KeyBitmap|0x00c0c0c0", 10, 10, 24, 22);
  HWND centre = Make("QZOptionButton21", 0, 310, "KeyBitmap|0x00c0c0c0", 34, 10, 24, 22);
  HWND right = Make("QZOptionButton21", 0, 311, "KeyBitmap|0x00c0c0c0", 58, 10, 24, 22);
  HWND bold = Make("QZOptionButton21", WS_GROUP | WS_TABSTOP | QZBS_TOGGLE, 312, "KeyBitmap|0x00c0c0c0",
                   90, 10, 24, 22);
  ASSERT_TRUE(left && centre && right && bold);
  SendMessage(left, BM_SETCHECK, 1, 0);
  // Each step starts from the state the previous one left, so the order matters. WS_GROUP on the
  // bold button ends the alignment group, which is why its clicks leave the right button on, while
  // the final click on left turns right off.
  struct Step {
    HWND click;
    LRESULT left, centre, right, bold;
  } steps[] = {{centre, 0, 1, 0, 0}, {right, 0, 0, 1, 0}, {bold, 0, 0, 1, 1}, {bold, 0, 0, 1, 0},
               {left, 1, 0, 0, 0}};
  for (const Step& s : steps) {
    // Moving the clock on keeps successive clicks, such as the two on bold, from being taken as a
    // double click.
    automation::AdvanceClock(1000);
    automation::ClickWindow(s.click, 5, 5);
    automation::RunUntilIdle();
    EXPECT_EQ(SendMessage(left, 1024, 0, 0), s.left);
    EXPECT_EQ(SendMessage(centre, 1024, 0, 0), s.centre);
    EXPECT_EQ(SendMessage(right, 1024, 0, 0), s.right);
    EXPECT_EQ(SendMessage(bold, 1024, 0, 0), s.bold);
  }
  // Two clicks on the toggle give exactly two notifications, one for turning on and one for
  // turning off.
  EXPECT_EQ(Codes(312), (std::vector<int>{BN_CLICKED, BN_CLICKED}));
  // A toggle showing a mixed state (several objects that differ) turns on when clicked.
  SendMessage(bold, BM_SETCHECK, BST_INDETERMINATE, 0);
  automation::AdvanceClock(1000);
  automation::ClickWindow(bold, 5, 5);
  automation::RunUntilIdle();
  EXPECT_EQ(SendMessage(bold, 1024, 0, 0), 1);
  // Back to off, so that the final check can tell whether the dragged press toggled the button.
  SendMessage(bold, BM_SETCHECK, 0, 0);
  // A press dragged off the button is no click.
  Commands().clear();
  automation::AdvanceClock(1000);
  // The release point (200, 200) is far outside the 24 x 22 button.
  automation::DragWindow(bold, 5, 5, 200, 200);
  automation::RunUntilIdle();
  EXPECT_TRUE(Codes(312).empty());
  EXPECT_EQ(SendMessage(bold, 1024, 0, 0), 0);
}

TEST_F(CtrlTest, BitmapButtonDrawsItsBitmapWithTheKeyAsFace) {
  // The window text carries the bitmap's name and, after the bar, the key colour that is to be
  // replaced by the button face.
  HWND b = Make("QZCommandButton21", 0, 320, "KeyBitmap|0x00c0c0c0", 10, 10, 24, 22);
  HDC screen = GetDC(nullptr);
  HDC mem = CreateCompatibleDC(screen);
  HBITMAP surface = CreateCompatibleBitmap(screen, 24, 22);
  HGDIOBJ old = SelectObject(mem, surface);
  // The draw request is filled in by hand, so the button paints into the memory bitmap and the
  // result doesn't depend on the screen.
  DRAWITEMSTRUCT dis{};
  dis.CtlType = ODT_BUTTON;
  dis.CtlID = 320;
  dis.itemAction = ODA_DRAWENTIRE;
  dis.hwndItem = b;
  dis.hDC = mem;
  dis.rcItem = RECT{0, 0, 24, 22};
  ASSERT_TRUE(CtrlOwnerDraw(&dis));
  // The 8 x 8 bitmap stands centred at (8, 7): its key-coloured border shows the face,
  // its red inside stays red; the outline is black.
  EXPECT_EQ(GetPixel(mem, 8, 7), GetSysColor(COLOR_BTNFACE));
  EXPECT_EQ(GetPixel(mem, 11, 10), RGB(255, 0, 0));
  EXPECT_EQ(GetPixel(mem, 0, 0), RGB(0, 0, 0));
  dis.itemState = ODS_SELECTED;  // pressed: shifted by one pixel
  CtrlOwnerDraw(&dis);
  EXPECT_EQ(GetPixel(mem, 9, 8), GetSysColor(COLOR_BTNFACE));
  // This pixel proves the shift. Unpressed, (15, 14) is bitmap pixel (7, 7) in the key-coloured
  // border; pressed, it is pixel (6, 6) in the red inside.
  EXPECT_EQ(GetPixel(mem, 15, 14), RGB(255, 0, 0));
  SelectObject(mem, old);
  DeleteObject(surface);
  DeleteDC(mem);
  ReleaseDC(nullptr, screen);
}

TEST_F(CtrlTest, ListComboAndEditBehaveAsTheStandardOnes) {
  HWND list = Make("QZListBox21", WS_BORDER | WS_VSCROLL | LBS_NOTIFY | LBS_SORT, 70, "", 10, 10, 100, 80);
  for (const char* s : {"Kunden", "Artikel", "Orte"}) SendMessage(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s));
  char buf[32];
  SendMessage(list, LB_GETTEXT, 0, reinterpret_cast<LPARAM>(buf));
  // LBS_SORT orders the strings as Artikel, Kunden, Orte whatever the order of adding, so index 1
  // below is "Kunden" with 6 characters.
  EXPECT_STREQ(buf, "Artikel");
  EXPECT_EQ(SendMessage(list, LB_GETTEXTLEN, 1, 0), 6);
  SendMessage(list, LB_SETITEMDATA, 2, 77);
  EXPECT_EQ(SendMessage(list, LB_GETITEMDATA, 2, 0), 77);
  SendMessage(list, LB_SETCURSEL, 1, 0);
  EXPECT_EQ(SendMessage(list, LB_GETCURSEL, 0, 0), 1);
  // The point lies in the first row while row 1 is selected, so the double click changes the
  // selection and LBN_SELCHANGE is due. LB_SETCURSEL itself sends no notification, so the list
  // holds only what the mouse caused.
  automation::DoubleClickWindow(list, 20, 3);
  automation::RunUntilIdle();
  EXPECT_EQ(Codes(70), (std::vector<int>{LBN_SETFOCUS, LBN_SELCHANGE, LBN_DBLCLK}));
  SendMessage(list, LB_RESETCONTENT, 0, 0);
  EXPECT_EQ(SendMessage(list, LB_GETCOUNT, 0, 0), 0);

  // A hidden list as a string store, child 777 of its owner.
  HWND store = CreateWindow("QZListBox21", "", WS_CHILD, 0, 0, 10, 10, parent_, reinterpret_cast<HMENU>(777),
                            GetModuleHandle(nullptr), nullptr);
  SendMessage(store, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>("ROWID"));
  EXPECT_EQ(GetDlgItem(parent_, 777), store);
  EXPECT_EQ(SendMessage(store, LB_GETCOUNT, 0, 0), 1);

  HWND combo = Make("QZComboBox21", WS_VSCROLL | CBS_DROPDOWN, 304, "", 10, 100, 100, 80);
  // The edit field of a drop-down combo box is a child window of its own. Selecting an entry
  // copies its text there, which is what the test reads back.
  HWND edit = GetDlgItem(combo, COMBO_EDIT_ID);
  ASSERT_TRUE(edit);
  SendMessage(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>("Dynamic"));
  SendMessage(combo, CB_SETCURSEL, 0, 0);
  GetWindowText(edit, buf, sizeof buf);
  EXPECT_STREQ(buf, "Dynamic");

  HWND text = Make("QZEdit21", WS_BORDER, 302, "Linked", 10, 200, 100, 14);
  // This is the 16-bit form of the message: both ends are packed into lParam, start in the low
  // word and end in the high word. EM_GETSEL returns them packed the same way.
  SendMessage(text, EM_SETSEL, 0, MAKELONG(1, 3));
  EXPECT_EQ(static_cast<DWORD>(SendMessage(text, EM_GETSEL, 0, 0)), static_cast<DWORD>(MAKELONG(1, 3)));
}

TEST_F(CtrlTest, ToolboxSelectsAndNotifies) {
  HWND grid = Make("QZToolbox", 0, 300, "", 10, 10, 72, 48);
  // Three columns by two rows of 24-pixel cells exactly fill the 72 x 48 window. Buttons are
  // numbered along the rows, from 0 to 5, so 4 is valid and 9 is refused without disturbing the
  // selection.
  SendMessage(grid, TBXM_SETGRID, 0, MAKELONG(3, 2));
  SendMessage(grid, TBXM_SETCELLSIZE, 0, MAKELONG(24, 24));
  EXPECT_EQ(SendMessage(grid, TBXM_GETSEL, 0, 0), -1);
  SendMessage(grid, TBXM_SELECT, 4, 1);
  EXPECT_EQ(SendMessage(grid, TBXM_GETSEL, 0, 0), 4);
  SendMessage(grid, TBXM_SELECT, 9, 1);  // no such button
  EXPECT_EQ(SendMessage(grid, TBXM_GETSEL, 0, 0), 4);
  automation::ClickWindow(grid, 30, 5);  // column 1, row 0
  automation::RunUntilIdle();
  EXPECT_EQ(SendMessage(grid, TBXM_GETSEL, 0, 0), 1);
  // Only the click is reported; the TBXM_SELECT messages before it left no notification.
  EXPECT_EQ(Codes(300), std::vector<int>{TBXN_PICKED});
}

TEST_F(CtrlTest, OwnControlsKeepTheirFontAndRedrawOnlyWhenAsked) {
  HFONT font = static_cast<HFONT>(GetStockObject(ANSI_VAR_FONT));
  int id = 400;
  for (const char* cls : {"PicList21", "LinkCtl21", "QZToolbox", "Orvek:Ruler21"}) {
    HWND w = Make(cls, 0, id++, "", 10, 10, 100, 40);
    ASSERT_TRUE(w) << cls;
    // Painting now clears the update region left by creation. Otherwise GetUpdateRect would report
    // an area whether or not WM_SETFONT caused one.
    UpdateWindow(w);
    RECT r;
    SendMessage(w, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    EXPECT_FALSE(GetUpdateRect(w, &r, FALSE)) << cls;
    EXPECT_EQ(reinterpret_cast<HFONT>(SendMessage(w, WM_GETFONT, 0, 0)), font) << cls;
    // A null font is accepted and read back as 0, and TRUE in lParam asks for the redraw that the
    // call above declined.
    SendMessage(w, WM_SETFONT, 0, TRUE);
    EXPECT_TRUE(GetUpdateRect(w, &r, FALSE)) << cls;
    EXPECT_EQ(SendMessage(w, WM_GETFONT, 0, 0), 0) << cls;
    DestroyWindow(w);
  }
}

// A dialog of the library's class whose procedure knows only the library's owner-draw message.
std::vector<int>& OwnerDrawn() {
  static std::vector<int> v;
  return v;
}
// Handles only the set-up and the library's owner-draw message, so an id gets into OwnerDrawn only
// if the dialog class has translated the request. The pointer in lParam is checked before it is
// read, and the remaining messages go to CtrlDefDlgProc.
BOOL CALLBACK OwnerDrawDlgProc(HWND h, UINT m, WPARAM w, LPARAM l) {
  if (m == WM_INITDIALOG) {
    SendMessage(h, CTLM_DIALOGSETUP, 1, 0);
    return TRUE;
  }
  if (m == CTLM_OWNERDRAW && l) {
    OwnerDrawn().push_back(static_cast<int>(reinterpret_cast<DRAWITEMSTRUCT*>(l)->CtlID));
    return TRUE;
  }
  return CtrlDefDlgProc(h, m, w, l);
}

TEST_F(CtrlTest, DialogClassHandsOwnerDrawOnAsTheLibraryMessage) {
  OwnerDrawn().clear();
  HWND dlg = CreateDialogParam(GetModuleHandle(nullptr), "QZDialog", parent_, OwnerDrawDlgProc, 0);
  ASSERT_TRUE(dlg);
  char cls[64];
  GetClassName(dlg, cls, sizeof cls);
  EXPECT_STREQ(cls, "BorDlgQZDialog21");
  for (int id : {70, 71, 73, 90, 10, 11, 1}) EXPECT_TRUE(GetDlgItem(dlg, id)) << id;
  // The low word is the default button's id, 1, and the high word the flag that there is one.
  EXPECT_EQ(static_cast<DWORD>(SendMessage(dlg, DM_GETDEFID, 0, 0)), static_cast<DWORD>(MAKELONG(1, DC_HASDEFID)));
  EXPECT_EQ(SendMessage(GetDlgItem(dlg, 11), 1025, 1, 0), 0);
  EXPECT_EQ(SendMessage(GetDlgItem(dlg, 11), 1024, 0, 0), 1);
  // The list needs an item before the dialog is painted, since an empty owner-draw list has no
  // item to request drawing for.
  SendDlgItemMessage(dlg, 70, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>("Kunden"));
  ShowWindow(dlg, SW_SHOWNORMAL);
  UpdateWindow(dlg);
  automation::RunUntilIdle();
  // This has to stop the test when nothing was recorded, because front() on an empty vector is
  // undefined.
  ASSERT_FALSE(OwnerDrawn().empty());
  EXPECT_EQ(OwnerDrawn().front(), 70);
  // The set-up message gave every control the dialog's font.
  EXPECT_EQ(SendDlgItemMessage(dlg, 73, WM_GETFONT, 0, 0), SendMessage(dlg, WM_GETFONT, 0, 0));
  DestroyWindow(dlg);
}

}  // namespace
