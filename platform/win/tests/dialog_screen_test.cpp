// The look of the controls: a dialog with every control kind, filled in and painted
// on the headless screen, compared with a reference image in dialog_ref/ through the
// one reference-image helper (tolerance, ORVEK_UPDATE_REFS and the difference images
// are its own). The client area is compared (the frame belongs to the window frames).
// A group box repainted on its own is compared with the controls it frames.
#include <algorithm>

#include "platform/win/tests/dialog_test_support.h"
#include "tests/support/screen_reference.h"

namespace {

using namespace dlgtest;

void Compare(const char* name, HWND hwnd) {
  orvek_test::ExpectMatchesReference(orvek_test::ClientImage(hwnd), "platform/win/tests/dialog_ref", name);
}

TEST_F(DialogTest, EveryControlKindInTheWindows3Look) {
  HWND dlg = CreateDialogParam(Program(), "AllControls", nullptr, LoggingDlgProc, 0);
  ASSERT_TRUE(dlg);
  SetDlgItemText(dlg, IDC_NAME, "Customers");
  SetDlgItemText(dlg, IDC_NOTES, "A multi-line edit whose text wraps at words.");
  for (const char* s : {"Orders", "Articles", "Customers", "Invoices", "Suppliers", "Stock"})
    SendDlgItemMessage(dlg, IDC_LIST, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s));
  SendDlgItemMessage(dlg, IDC_LIST, LB_SETCURSEL, 1, 0);
  for (int id : {IDC_COMBO, IDC_DROPLIST, IDC_SIMPLE})
    for (const char* s : {"Arial", "Courier", "Times"})
      SendDlgItemMessage(dlg, id, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s));
  SendDlgItemMessage(dlg, IDC_COMBO, CB_SETCURSEL, 0, 0);
  SendDlgItemMessage(dlg, IDC_DROPLIST, CB_SETCURSEL, 2, 0);
  CheckDlgButton(dlg, IDC_CHECK, 1);
  CheckDlgButton(dlg, IDC_THREE, 2);
  CheckRadioButton(dlg, IDC_RADIO1, IDC_RADIO3, IDC_RADIO2);
  SetScrollRange(GetDlgItem(dlg, IDC_SCROLL), SB_CTL, 0, 10, FALSE);
  SetScrollPos(GetDlgItem(dlg, IDC_SCROLL), SB_CTL, 3, TRUE);
  ShowWindow(dlg, SW_SHOWNORMAL);
  SendMessage(dlg, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(GetDlgItem(dlg, IDC_NAME)), 1);
  automation::RunUntilIdle();
  Compare("all_controls", dlg);

  // Pressed and disabled states.
  SendDlgItemMessage(dlg, IDC_APPLY, BM_SETSTATE, TRUE, 0);
  EnableWindow(GetDlgItem(dlg, IDCANCEL), FALSE);
  EnableWindow(GetDlgItem(dlg, IDC_THREE), FALSE);
  SendMessage(dlg, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(GetDlgItem(dlg, IDC_LIST)), 1);
  automation::RunUntilIdle();
  Compare("all_controls_states", dlg);
}

// Pixels that differ between two images inside `area` (client coordinates of both).
int Differing(const orvek_test::ScreenImage& a, const orvek_test::ScreenImage& b, RECT area) {
  if (a.width != b.width || a.height != b.height) return -1;
  int n = 0;
  for (int y = std::max<int>(area.top, 0); y < std::min<int>(area.bottom, a.height); ++y)
    for (int x = std::max<int>(area.left, 0); x < std::min<int>(area.right, a.width); ++x)
      n += a.pixels[static_cast<size_t>(y) * a.width + x] != b.pixels[static_cast<size_t>(y) * a.width + x];
  return n;
}

// A window's rectangle in its parent's client coordinates.
RECT InParent(HWND h) {
  RECT r;
  GetWindowRect(h, &r);
  MapWindowPoints(nullptr, GetParent(h), reinterpret_cast<POINT*>(&r), 2);
  return r;
}

// A group box paints after the controls it frames when it comes later in the parent's
// children or is repainted alone (a new caption, an invalidation): it must leave their
// rectangles as they were, and a shorter caption must leave nothing of the longer one.
TEST_F(ControlTest, GroupBoxLeavesTheFramedControlsInsideIt) {
  HWND edit = CreateWindow("EDIT", "Framed text", WS_CHILD | WS_VISIBLE | WS_BORDER, 30, 40, 150, 24, parent, nullptr,
                           nullptr, nullptr);
  HWND check = CreateWindow("BUTTON", "Over the caption", WS_CHILD | WS_VISIBLE | BS_AUTOCHECKBOX, 24, 10, 140, 16,
                            parent, nullptr, nullptr, nullptr);
  ASSERT_TRUE(edit && check);
  automation::RunUntilIdle();
  orvek_test::ScreenImage controls = orvek_test::ClientImage(parent);
  HWND group = CreateWindow("BUTTON", "Range", WS_CHILD | WS_VISIBLE | BS_GROUPBOX, 20, 10, 200, 80, parent, nullptr,
                            nullptr, nullptr);
  ASSERT_TRUE(group);
  automation::RunUntilIdle();
  for (const char* step : {"shown", "invalidated"}) {
    orvek_test::ScreenImage now = orvek_test::ClientImage(parent);
    EXPECT_EQ(Differing(now, controls, InParent(edit)), 0) << step << ": the group box painted over the edit";
    EXPECT_EQ(Differing(now, controls, InParent(check)), 0) << step << ": the group box painted over the check box";
    InvalidateRect(group, nullptr, TRUE);
    automation::RunUntilIdle();
  }

  ShowWindow(check, SW_HIDE);
  SetWindowText(group, "A caption much longer than the next");
  automation::RunUntilIdle();
  SetWindowText(group, "Short");
  automation::RunUntilIdle();
  orvek_test::ScreenImage alone = orvek_test::ClientImage(parent);
  RedrawWindow(parent, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
  automation::RunUntilIdle();
  RECT all{0, 0, static_cast<SHORT>(alone.width), static_cast<SHORT>(alone.height)};
  EXPECT_EQ(Differing(alone, orvek_test::ClientImage(parent), all), 0) << "the new caption shows a rest of the old one";
}

TEST_F(DialogTest, MessageBoxLook) {
  static bool compared = false;
  automation::WhenIdle([] {
    HWND box = GetActiveWindow();
    automation::RunUntilIdle();
    EXPECT_EQ(GetWindowLong(GetDlgItem(box, IDYES), GWL_STYLE) & 0x0F, BS_DEFPUSHBUTTON);
    EXPECT_EQ(GetFocus(), GetDlgItem(box, IDYES));
    Compare("message_box", box);
    compared = true;
    automation::PressKey(VK_ESCAPE);
  });
  EXPECT_EQ(MessageBox(nullptr, "The report has changed.\nSave the changes?", "Designer",
                       MB_YESNOCANCEL | MB_ICONQUESTION),
            IDCANCEL);
  EXPECT_TRUE(compared);
}

}  // namespace
