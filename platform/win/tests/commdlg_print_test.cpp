// PrintDlg driven as a user would: the print dialog's range and copies with their
// checks, the set-up dialog's printer, orientation and paper, the blocks and DC handed
// back.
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
  a::AnswerMessageBox("Drucken", IDOK);
  a::AnswerDialog("Drucken", [&](HWND dlg) {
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
  a::AnswerDialog("Druckereinrichtung", [&](HWND dlg) {
    a::PickRow(dlg, cmb1, "Orvek Text an FILE:");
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
  a::AnswerDialog("Druckereinrichtung", [&](HWND dlg) {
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

TEST_F(PrintDlgTest, SetupPaperSizeAndSourceGoIntoTheDevMode) {
  std::vector<std::string> sizes, sources, sizesAfterSwitch;
  std::string sizeAfterSwitch;
  a::AnswerDialog("Druckereinrichtung", [&](HWND dlg) {
    for (auto& c : a::DescribeControls(dlg)) {
      if (c.id == cmb2) sizes = c.rows;
      if (c.id == cmb3) sources = c.rows;
    }
    EXPECT_EQ(a::FieldText(dlg, cmb2), "A4 210 x 297 mm");  // the driver's default
    a::PickRow(dlg, cmb2, "A5 148 x 210 mm");
    // Another printer lists its own papers; the one chosen stays where it has it.
    a::PickRow(dlg, cmb1, "Orvek Text an FILE:");
    for (auto& c : a::DescribeControls(dlg))
      if (c.id == cmb2) sizesAfterSwitch = c.rows;
    sizeAfterSwitch = a::FieldText(dlg, cmb2);
    a::PickRow(dlg, cmb1, "Orvek PDF an FILE:");
    a::SetCheck(dlg, rad2, 1);
    a::PressButton(dlg, IDOK);
  });
  pd.Flags = PD_PRINTSETUP;
  ASSERT_TRUE(PrintDlg(&pd));
  EXPECT_EQ(sizes, (std::vector<std::string>{"A4 210 x 297 mm", "Letter 8 1/2 x 11 in", "Legal 8 1/2 x 14 in",
                                             "A3 297 x 420 mm", "A5 148 x 210 mm"}));
  EXPECT_EQ(sources, (std::vector<std::string>{"Automatic"}));
  EXPECT_EQ(sizesAfterSwitch, sizes);
  EXPECT_EQ(sizeAfterSwitch, "A5 148 x 210 mm");
  EXPECT_EQ(Device(), "Orvek PDF");
  auto* dm = static_cast<const DEVMODE*>(GlobalLock(pd.hDevMode));
  ASSERT_TRUE(dm);
  EXPECT_EQ(dm->dmPaperSize, DMPAPER_A5);
  EXPECT_EQ(dm->dmPaperWidth, 1480);
  EXPECT_EQ(dm->dmPaperLength, 2100);
  EXPECT_EQ(dm->dmDefaultSource, DMBIN_ONLYONE);
  EXPECT_EQ(dm->dmOrientation, DMORIENT_LANDSCAPE);
  EXPECT_TRUE((dm->dmFields & (DM_PAPERSIZE | DM_DEFAULTSOURCE | DM_ORIENTATION)) ==
              (DM_PAPERSIZE | DM_DEFAULTSOURCE | DM_ORIENTATION));
  // The block holds the driver's extra bytes its header announces.
  EXPECT_GE(GlobalSize(pd.hDevMode), static_cast<DWORD>(dm->dmSize + dm->dmDriverExtra));
  GlobalUnlock(pd.hDevMode);
  // A printer DC made from the returned DEVMODE prints on the chosen paper, turned.
  HDC dc = CreateDC("PDF", "Orvek PDF", "FILE:", static_cast<const DEVMODE*>(GlobalLock(pd.hDevMode)));
  GlobalUnlock(pd.hDevMode);
  ASSERT_TRUE(dc);
  EXPECT_EQ(GetDeviceCaps(dc, HORZSIZE), 210);
  EXPECT_EQ(GetDeviceCaps(dc, VERTSIZE), 148);
  DeleteDC(dc);
  // The next set-up starts from the paper chosen.
  std::string again;
  a::AnswerDialog("Druckereinrichtung", [&](HWND dlg) {
    again = a::FieldText(dlg, cmb2);
    a::PressButton(dlg, IDCANCEL);
  });
  EXPECT_FALSE(PrintDlg(&pd));
  EXPECT_EQ(again, "A5 148 x 210 mm");
}

}  // namespace
