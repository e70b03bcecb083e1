// The printer drivers' set-up dialog that ExtDeviceMode shows for DM_PROMPT, answered as
// a user would: by its fields, by keyboard and by mouse; what OK writes out and keeps,
// and that Cancel changes nothing.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/win/automation_dialog.h"
#include "platform/win/win.h"
#include "platform/win/win_devmode_dialog.h"

namespace {

namespace a = win::automation;

class DevModeDialog : public ::testing::Test {
 protected:
  // The cache is flushed after the directory is emptied and the variable redirected, so no setting
  // read earlier survives. ORVEK_TEST_TMP must be set in the environment. A test may call this
  // again to start afresh between cases.
  void SetUp() override {
    auto dir = std::filesystem::path(std::getenv("ORVEK_TEST_TMP")) / "devmode_dialog";
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    setenv("ORVEK_CONFIG_HOME", dir.c_str(), 1);
    win::FlushProfileCache();
    a::ClearAnswers();
    a::ClearMessageBoxes();
    a::ClearDialogs();
  }
  // The printer's settings now, as DM_OUT_BUFFER hands them out.
  static std::vector<BYTE> Current(const char* device) {
    // With mode 0 the call only answers the bytes needed, the driver's extra data included, which
    // is why the buffer is not simply sizeof(DEVMODE).
    int size = ExtDeviceMode(nullptr, nullptr, nullptr, device, "FILE:", nullptr, nullptr, 0);
    std::vector<BYTE> buf(static_cast<size_t>(size));
    ExtDeviceMode(nullptr, nullptr, reinterpret_cast<DEVMODE*>(buf.data()), device, "FILE:", nullptr, nullptr,
                  DM_OUT_BUFFER);
    return buf;
  }
};

// The reference points into the vector, so it holds only while the vector lives and is not
// resized.
const DEVMODE& Mode(const std::vector<BYTE>& b) { return *reinterpret_cast<const DEVMODE*>(b.data()); }

TEST_F(DevModeDialog, ChoicesComeBackAndAreKeptOnRequest) {
  struct Case {
    const char* what;
    // Runs while ExtDeviceMode is still inside its dialog, and must end by closing it.
    std::function<void(HWND)> script;
    UINT mode;
    int answer;
    // Widths are in tenths of a millimetre: Letter is 215.9 mm, so 2159. The Cancel rows leave
    // these at 0 because they are not compared.
    SHORT orientation, paper, width, copies;
    bool kept;  // DM_UPDATE made them the printer's settings
  } cases[] = {
      {"fields and OK",
       [](HWND dlg) {
         a::PickRow(dlg, DMDLG_PAPER, "Letter 8 1/2 x 11 in");
         a::SetCheck(dlg, DMDLG_LANDSCAPE, 1);
         a::SetFieldText(dlg, DMDLG_COPIES, "3");
         a::PressButton(dlg, IDOK);
       },
       DM_IN_PROMPT | DM_OUT_BUFFER, IDOK, DMORIENT_LANDSCAPE, DMPAPER_LETTER, 2159, 3, false},
      {"kept with DM_UPDATE",
       [](HWND dlg) {
         a::PickRow(dlg, DMDLG_PAPER, "A5 148 x 210 mm");
         a::PressButton(dlg, IDOK);
       },
       DM_IN_PROMPT | DM_OUT_BUFFER | DM_UPDATE, IDOK, DMORIENT_PORTRAIT, DMPAPER_A5, 1480, 1, true},
      {"keyboard: mnemonic, then Enter",
       [](HWND) {
         // Landscape leaves the paper's own measure alone: the width expected for A4 stays 2100,
         // not 2970.
         a::PressChord("Alt+Q");  // &Querformat
         a::PressKey(VK_RETURN);
       },
       DM_IN_PROMPT | DM_OUT_BUFFER, IDOK, DMORIENT_LANDSCAPE, DMPAPER_A4, 2100, 1, false},
      {"changes, then Cancel by mouse",
       [](HWND dlg) {
         a::PickRow(dlg, DMDLG_PAPER, "Legal 8 1/2 x 14 in");
         a::SetCheck(dlg, DMDLG_LANDSCAPE, 1);
         // The point is relative to the button. This case passes DM_UPDATE as well, to show that
         // Cancel wins over a request to keep the settings.
         a::ClickWindow(GetDlgItem(dlg, IDCANCEL), 4, 4);
       },
       DM_IN_PROMPT | DM_OUT_BUFFER | DM_UPDATE, IDCANCEL, 0, 0, 0, 0, false},
      {"Esc", [](HWND) { a::PressKey(VK_ESCAPE); }, DM_IN_PROMPT | DM_OUT_BUFFER, IDCANCEL, 0, 0, 0, 0, false},
  };
  for (const Case& c : cases) {
    // The DM_UPDATE case stores A5 as the printer's paper, which would break the A4 expected by
    // the next one. It also empties the list of dialogs shown, so that each case counts exactly
    // one.
    SetUp();
    std::vector<BYTE> before = Current("Orvek PDF");
    // The filler byte tells a buffer left alone from one overwritten with zeros or defaults.
    std::vector<BYTE> out(before.size(), 0xCD);
    // The answer is queued first, since the call below does not return until the dialog is closed.
    a::AnswerDialog("Orvek PDF an FILE:", c.script);
    int answer = ExtDeviceMode(nullptr, nullptr, reinterpret_cast<DEVMODE*>(out.data()), "Orvek PDF", "FILE:",
                               nullptr, nullptr, c.mode);
    EXPECT_EQ(answer, c.answer) << c.what;
    ASSERT_EQ(a::DialogsShown().size(), 1u) << c.what;
    if (c.answer == IDCANCEL) {
      EXPECT_EQ(out, std::vector<BYTE>(before.size(), 0xCD)) << c.what;  // nothing written out
      EXPECT_EQ(Current("Orvek PDF"), before) << c.what;                  // nothing kept
      continue;
    }
    const DEVMODE& dm = Mode(out);
    EXPECT_STREQ(dm.dmDeviceName, "Orvek PDF") << c.what;
    EXPECT_EQ(dm.dmOrientation, c.orientation) << c.what;
    EXPECT_EQ(dm.dmPaperSize, c.paper) << c.what;
    EXPECT_EQ(dm.dmPaperWidth, c.width) << c.what;
    EXPECT_EQ(dm.dmCopies, c.copies) << c.what;
    EXPECT_EQ(std::memcmp(out.data() + sizeof(DEVMODE), before.data() + sizeof(DEVMODE), dm.dmDriverExtra), 0)
        << c.what;  // the driver's extra bytes come along
    // The whole buffers are compared. Each OK case changes at least one setting, so equality means
    // the change was stored, and a difference means the printer kept its defaults.
    EXPECT_EQ(Current("Orvek PDF") == out, c.kept) << c.what;
  }
}

TEST_F(DevModeDialog, StartsFromTheInputAndRefusesBadCopies) {
  std::vector<BYTE> in = Current("Orvek PDF");
  auto* dm = reinterpret_cast<DEVMODE*>(in.data());
  // dmFields names the members that count as input. The paper length is not among them, so the
  // 4200 expected at the end has to follow from DMPAPER_A3.
  dm->dmFields = DM_ORIENTATION | DM_PAPERSIZE | DM_COPIES;
  dm->dmOrientation = DMORIENT_LANDSCAPE;
  dm->dmPaperSize = DMPAPER_A3;
  dm->dmCopies = 7;
  std::vector<a::ControlState> shown;
  a::AnswerMessageBox("Orvek PDF an FILE:", IDOK);
  a::AnswerDialog("Orvek PDF an FILE:", [&](HWND dlg) {
    // Taken before any edit, so it records what the input put into the fields.
    shown = a::DescribeControls(dlg);
    a::SetFieldText(dlg, DMDLG_COPIES, "100");  // past what the driver prints
    // This OK is refused with a message box and the dialog stays open, which lets the same script
    // correct the number and press OK again.
    a::PressButton(dlg, IDOK);
    a::SetFieldText(dlg, DMDLG_COPIES, "2");
    a::PressButton(dlg, IDOK);
  });
  // The same buffer in and out, as callers hand it.
  ASSERT_EQ(ExtDeviceMode(nullptr, nullptr, dm, "Orvek PDF", "FILE:", dm, nullptr,
                          DM_IN_BUFFER | DM_IN_PROMPT | DM_OUT_BUFFER),
            IDOK);
  auto field = [&](WORD id) {
    for (const a::ControlState& s : shown)
      if (s.id == id) return s;
    // An unknown id yields an empty state, so the expectations on it fail by value.
    return a::ControlState{};
  };
  EXPECT_EQ(field(DMDLG_PAPER).text, "A3 297 x 420 mm");
  EXPECT_EQ(field(DMDLG_PAPER).rows.size(), 5u);
  EXPECT_EQ(field(DMDLG_SOURCE).text, "Automatic");
  EXPECT_EQ(field(DMDLG_COPIES).text, "7");
  EXPECT_EQ(field(DMDLG_LANDSCAPE).check, 1);
  // One box only: 100 was refused and 2 went through.
  ASSERT_EQ(a::MessageBoxesShown().size(), 1u);
  EXPECT_EQ(a::MessageBoxesShown()[0].text, "Geben Sie eine Anzahl von Exemplaren zwischen 1 und 99 ein.");
  EXPECT_EQ(dm->dmCopies, 2);
  EXPECT_EQ(dm->dmPaperSize, DMPAPER_A3);
  EXPECT_EQ(dm->dmPaperLength, 4200);
  EXPECT_EQ(dm->dmOrientation, DMORIENT_LANDSCAPE);
}

TEST_F(DevModeDialog, TextPrinterOffersOnlyWhatItPrints) {
  std::vector<a::ControlState> shown;
  a::AnswerDialog("Orvek Text an FILE:", [&](HWND dlg) {
    // Captured before landscape is chosen, which is why portrait is still expected to be checked
    // below.
    shown = a::DescribeControls(dlg);
    a::SetCheck(dlg, DMDLG_LANDSCAPE, 1);
    a::PressButton(dlg, IDOK);
  });
  std::vector<BYTE> out(Current("Orvek Text").size());
  EXPECT_EQ(ExtDeviceMode(nullptr, nullptr, reinterpret_cast<DEVMODE*>(out.data()), "Orvek Text", "FILE:", nullptr,
                          nullptr, DM_IN_PROMPT | DM_OUT_BUFFER),
            IDOK);
  EXPECT_EQ(Mode(out).dmOrientation, DMORIENT_LANDSCAPE);
  EXPECT_EQ(Mode(out).dmCopies, 1);
  // It prints one copy: the field is there, but not for editing.
  for (const a::ControlState& s : shown) {
    if (s.id == DMDLG_COPIES) {
      EXPECT_FALSE(s.enabled);
      EXPECT_EQ(s.text, "1");
    }
    if (s.id == DMDLG_PORTRAIT) {
      EXPECT_EQ(s.check, 1);
    }
  }
  // Its landscape page is the grid of cells turned: wider than high.
  HDC dc = CreateDC("TEXT", "Orvek Text", "FILE:", &Mode(out));
  ASSERT_TRUE(dc);
  // Multiplying before dividing keeps the integer ratio exact enough: a height of 480 asks for a
  // width above 800.
  EXPECT_GT(GetDeviceCaps(dc, HORZRES), GetDeviceCaps(dc, VERTRES) * 10 / 6);
  DeleteDC(dc);
}

}  // namespace
