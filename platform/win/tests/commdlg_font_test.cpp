// ChooseFont driven as a user would: the fields start from the LOGFONT, a face, style and
// size picked, effects, mixed values left alone, the size limit, the hook's Apply.
#include <gtest/gtest.h>

#include <cstring>

#include "platform/win/automation_dialog.h"
#include "platform/win/win.h"

namespace {

namespace a = win::automation;

int g_applies = 0;
LOGFONT g_applied{};
// Stands in for an owner that handles the Apply button, psh3. It asks the still open dialog for
// its current choice, which lands in g_applied, and returns 1 to mark the command as handled;
// other messages get 0 and go on to the dialog.
UINT CALLBACK Hook(HWND dlg, UINT msg, WPARAM wParam, LPARAM) {
  if (msg == WM_COMMAND && LOWORD(wParam) == psh3) {
    ++g_applies;
    SendMessage(dlg, WM_CHOOSEFONT_GETLOGFONT, 0, reinterpret_cast<LPARAM>(&g_applied));
    return 1;
  }
  return 0;
}

// The dialog reads and writes lf through cf.lpLogFont, so a test sets up lf before the call and
// finds the choice in it afterwards.
class ChooseFontTest : public ::testing::Test {
 protected:
  void SetUp() override {
    a::ClearAnswers();
    a::ClearMessageBoxes();
    std::memset(&lf, 0, sizeof lf);
    std::strcpy(lf.lfFaceName, "Arial");
    // A negative height is the character height without internal leading. 10 points at 96 dots per
    // inch are 13.33 pixels, rounded to -13, which the dialog has to turn back into "10".
    lf.lfHeight = -MulDiv(10, 96, 72);
    lf.lfWeight = FW_NORMAL;
    std::memset(&cf, 0, sizeof cf);
    cf.lStructSize = sizeof cf;
    cf.lpLogFont = &lf;
    cf.Flags = CF_SCREENFONTS | CF_INITTOLOGFONTSTRUCT | CF_EFFECTS;
  }
  LOGFONT lf;
  CHOOSEFONT cf;
};

TEST_F(ChooseFontTest, FieldsStartFromTheLogFontAndTheChoiceComesBack) {
  std::string face, style, size;
  a::AnswerDialog("Schriftart", [&](HWND dlg) {
    face = a::FieldText(dlg, cmb1);
    style = a::FieldText(dlg, cmb2);
    size = a::FieldText(dlg, cmb3);
    a::PickRow(dlg, cmb2, "Fett Kursiv");
    a::PickRow(dlg, cmb3, "12");
    a::SetCheck(dlg, chx2, 1);
    a::PickRow(dlg, cmb4, "Rot");
    a::PressButton(dlg, IDOK);
  });
  ASSERT_TRUE(ChooseFont(&cf));
  EXPECT_EQ(face, "Arial");
  EXPECT_EQ(style, "Standard");
  EXPECT_EQ(size, "10");
  EXPECT_STREQ(lf.lfFaceName, "Arial");
  EXPECT_EQ(lf.lfWeight, FW_BOLD);
  EXPECT_EQ(lf.lfItalic, 1);
  EXPECT_EQ(lf.lfUnderline, 1);
  // 12 points are 12 * 96 / 72 = 16 pixels, while iPointSize counts tenths of a point, hence 120.
  EXPECT_EQ(lf.lfHeight, -16);
  EXPECT_EQ(cf.iPointSize, 120);
  EXPECT_EQ(cf.rgbColors, RGB(255, 0, 0));
  EXPECT_EQ(cf.nFontType & (BOLD_FONTTYPE | ITALIC_FONTTYPE | SCREEN_FONTTYPE),
            static_cast<UINT>(BOLD_FONTTYPE | ITALIC_FONTTYPE | SCREEN_FONTTYPE));
}

TEST_F(ChooseFontTest, MixedValuesLimitsAndApply) {
  // No face chosen for a mixed selection: the face stays, the size is taken.
  cf.Flags |= CF_NOFACESEL | CF_LIMITSIZE | CF_APPLY | CF_ENABLEHOOK;
  cf.lpfnHook = Hook;
  cf.nSizeMin = 8;
  cf.nSizeMax = 20;
  std::strcpy(lf.lfFaceName, "Keep Me");
  g_applies = 0;
  // Answers the message that the size 30 brings up, as it lies above nSizeMax.
  a::AnswerMessageBox("Schriftart", IDOK);
  std::string face;
  a::AnswerDialog("Schriftart", [&](HWND dlg) {
    face = a::FieldText(dlg, cmb1);
    a::SetFieldText(dlg, cmb3, "30");
    a::PressButton(dlg, IDOK);  // out of range: a message, the dialog stays
    a::SetFieldText(dlg, cmb3, "14");
    // Apply leaves the dialog open, so OK must still follow to end the call.
    a::PressButton(dlg, psh3);
    a::PressButton(dlg, IDOK);
  });
  ASSERT_TRUE(ChooseFont(&cf));
  EXPECT_EQ(face, "");
  EXPECT_STREQ(lf.lfFaceName, "Keep Me");
  EXPECT_TRUE(cf.Flags & CF_NOFACESEL);
  EXPECT_EQ(cf.iPointSize, 140);
  ASSERT_EQ(a::MessageBoxesShown().size(), 1u);
  EXPECT_NE(a::MessageBoxesShown()[0].text.find("zwischen 8 und 20"), std::string::npos);
  EXPECT_EQ(g_applies, 1);
  // 14 points are 18.67 pixels, so the hook should have received -19 while the dialog was open.
  EXPECT_EQ(g_applied.lfHeight, -MulDiv(14, 96, 72));
  a::AnswerDialog("Schriftart", [&](HWND dlg) { a::PressButton(dlg, IDCANCEL); });
  EXPECT_FALSE(ChooseFont(&cf));
  EXPECT_EQ(CommDlgExtendedError(), 0u);
}

}  // namespace
