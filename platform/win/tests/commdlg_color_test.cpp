// ChooseColor driven as a user would: a basic colour clicked, values typed, a custom
// colour added and kept, the hook, cancel.
#include <gtest/gtest.h>

#include "platform/win/automation_dialog.h"
#include "platform/win/win.h"

namespace {

namespace a = win::automation;

LPARAM g_custData = 0;
UINT CALLBACK Hook(HWND, UINT msg, WPARAM, LPARAM lParam) {
  if (msg == WM_INITDIALOG) g_custData = reinterpret_cast<CHOOSECOLOR*>(lParam)->lCustData;
  return 0;
}

TEST(ChooseColor, PickTypeAddAndCancel) {
  COLORREF custom[16] = {};
  CHOOSECOLOR cc{};
  cc.lStructSize = sizeof cc;
  cc.lpCustColors = custom;
  cc.rgbResult = RGB(1, 2, 3);
  cc.Flags = CC_RGBINIT | CC_ENABLEHOOK;
  cc.lpfnHook = Hook;
  cc.lCustData = 42;
  std::string shownRed;
  a::AnswerDialog("Farbe", [&](HWND dlg) {
    shownRed = a::FieldText(dlg, COLOR_RED);
    // A click on the first basic colour, then a colour typed in and added.
    RECT r;
    GetWindowRect(GetDlgItem(dlg, COLOR_BOX1 + 8), &r);  // RGB(255, 0, 0)
    a::Click(r.left + 2, r.top + 2);
    a::RunUntilIdle();
    a::SetFieldText(dlg, COLOR_GREEN, "200");
    a::PressButton(dlg, COLOR_ADD);
    a::PressButton(dlg, IDOK);
  });
  ASSERT_TRUE(ChooseColor(&cc));
  EXPECT_EQ(shownRed, "1");
  EXPECT_EQ(g_custData, 42);
  EXPECT_EQ(cc.rgbResult, RGB(255, 200, 0));
  EXPECT_EQ(custom[0], RGB(255, 200, 0));
  // Cancel leaves the record alone; an out-of-range value is not taken.
  a::AnswerDialog("Farbe", [&](HWND dlg) {
    a::SetFieldText(dlg, COLOR_BLUE, "300");
    a::PressButton(dlg, IDCANCEL);
  });
  cc.Flags = CC_RGBINIT;
  EXPECT_FALSE(ChooseColor(&cc));
  EXPECT_EQ(CommDlgExtendedError(), 0u);
  EXPECT_EQ(cc.rgbResult, RGB(255, 200, 0));
  a::AnswerDialog("Farbe", [&](HWND dlg) {
    a::SetFieldText(dlg, COLOR_BLUE, "300");
    a::PressButton(dlg, IDOK);
  });
  ASSERT_TRUE(ChooseColor(&cc));
  EXPECT_EQ(cc.rgbResult, RGB(255, 200, 0));
  cc.lStructSize = 1;
  EXPECT_FALSE(ChooseColor(&cc));
  EXPECT_EQ(CommDlgExtendedError(), static_cast<DWORD>(CDERR_STRUCTSIZE));
}

}  // namespace
