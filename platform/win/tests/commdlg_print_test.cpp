// PrintDlg driven as a user would: the print dialog's range and copies with their
// checks, the set-up dialog's printer and orientation, the blocks and DC handed back.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "platform/win/automation_dialog.h"
#include "platform/win/win.h"

namespace {

namespace a = win::automation;

class PrintDlgTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto dir = std::filesystem::path(std::getenv("ORVEK_TEST_TMP")) / "printdlg";
    std::filesystem::create_directories(dir);
    setenv("ORVEK_CONFIG_HOME", dir.c_str(), 1);
    win::FlushProfileCache();
    a::ClearAnswers();
    a::ClearMessageBoxes();
    std::memset(&pd, 0, sizeof pd);
    pd.lStructSize = sizeof pd;
    pd.nMinPage = 1;
    pd.nMaxPage = 9;
    pd.nFromPage = 1;
    pd.nToPage = 9;
    pd.nCopies = 1;
  }
  std::string Device() {
    auto* b = static_cast<const BYTE*>(GlobalLock(pd.hDevNames));
    DEVNAMES dn;
    std::memcpy(&dn, b, sizeof dn);
    std::string s = reinterpret_cast<const char*>(b + dn.wDeviceOffset);
    GlobalUnlock(pd.hDevNames);
    return s;
  }
  void TearDown() override {
    if (pd.hDevMode) GlobalFree(pd.hDevMode);
    if (pd.hDevNames) GlobalFree(pd.hDevNames);
    if (pd.hDC) DeleteDC(pd.hDC);
  }
  PRINTDLG pd;
};

TEST_F(PrintDlgTest, RangeCopiesAndTheDefaultPrinter) {
  a::AnswerMessageBox("Print", IDOK);
  a::AnswerDialog("Print", [&](HWND dlg) {
    a::SetCheck(dlg, rad3, 1);
    a::SetFieldText(dlg, edt1, "2");
    a::SetFieldText(dlg, edt2, "12");  // past the last page: refused
    a::PressButton(dlg, IDOK);
    a::SetFieldText(dlg, edt2, "4");
    a::SetFieldText(dlg, edt3, "3");
    a::SetCheck(dlg, chx2, 1);
    a::PressButton(dlg, IDOK);
  });
  pd.Flags = PD_RETURNDC | PD_NOSELECTION;
  ASSERT_TRUE(PrintDlg(&pd));
  EXPECT_EQ(a::MessageBoxesShown().size(), 1u);
  EXPECT_TRUE(pd.Flags & PD_PAGENUMS);
  EXPECT_TRUE(pd.Flags & PD_COLLATE);
  EXPECT_EQ(pd.nFromPage, 2u);
  EXPECT_EQ(pd.nToPage, 4u);
  EXPECT_EQ(pd.nCopies, 3u);
  EXPECT_EQ(Device(), "Orvek PDF");
  EXPECT_TRUE(pd.hDC);
  EXPECT_TRUE(pd.hDevMode);
}

TEST_F(PrintDlgTest, SetupChoosesPrinterAndOrientation) {
  a::AnswerDialog("Print Setup", [&](HWND dlg) {
    a::PickRow(dlg, cmb1, "Orvek Text on FILE:");
    a::SetCheck(dlg, rad2, 1);
    a::PressButton(dlg, IDOK);
  });
  pd.Flags = PD_PRINTSETUP;
  ASSERT_TRUE(PrintDlg(&pd));
  EXPECT_EQ(Device(), "Orvek Text");
  auto* dm = static_cast<const DEVMODE*>(GlobalLock(pd.hDevMode));
  ASSERT_TRUE(dm);
  EXPECT_EQ(dm->dmOrientation, DMORIENT_LANDSCAPE);
  GlobalUnlock(pd.hDevMode);
  // The same blocks come back into the next call: its setup dialog starts from them.
  bool landscape = false;
  a::AnswerDialog("Print Setup", [&](HWND dlg) {
    landscape = IsDlgButtonChecked(dlg, rad2);
    a::PressButton(dlg, IDCANCEL);
  });
  EXPECT_FALSE(PrintDlg(&pd));
  EXPECT_TRUE(landscape);
  EXPECT_EQ(CommDlgExtendedError(), 0u);
  // PD_RETURNDEFAULT with blocks already held is refused.
  pd.Flags = PD_RETURNDEFAULT;
  EXPECT_FALSE(PrintDlg(&pd));
  EXPECT_EQ(CommDlgExtendedError(), static_cast<DWORD>(PDERR_RETDEFFAILURE));
}

}  // namespace
