// The editor's per-window data: our longs and words, fonts, colours, form and global
// flags, and their tie to the window's life.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/appkrn/appkrn_formed.h"
#include "platform/appkrn/formed/fed_window_data.h"

namespace {

// One WM_SETFONT as the probe window received it. The redraw request is in the low word of the
// message's lParam.
struct SetFont {
  HWND window;
  HFONT font;
  LPARAM redraw;
};
std::vector<SetFont>& FontLog() {
  static std::vector<SetFont> log;
  return log;
}

LRESULT CALLBACK ProbeProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_SETFONT) FontLog().push_back({hwnd, reinterpret_cast<HFONT>(wParam), lParam});
  return DefWindowProc(hwnd, msg, wParam, lParam);
}

class FormEditorData : public ::testing::Test {
 protected:
  void SetUp() override {
    // A static initialiser runs once per process. Registering the same class name again for the
    // next test would fail.
    static bool registered = [] {
      WNDCLASS wc{};
      wc.lpfnWndProc = ProbeProc;
      wc.lpszClassName = "FedDataProbe";
      return RegisterClass(&wc) != 0;
    }();
    ASSERT_TRUE(registered);
    window = Make();
    // Entry 0 is then the first font the test itself sets.
    FontLog().clear();
  }
  void TearDown() override {
    // A test may have destroyed the window already or put another in its place.
    if (IsWindow(window)) DestroyWindow(window);
    // Global flags belong to no window, so all 16 bits are cleared here for the next test.
    JFEDSETGLOBALFLAGS(0xFFFF, FALSE);
  }
  static HWND Make() {
    // It has to be visible, since the redraw checks look at the update region and a hidden window
    // gathers none.
    return CreateWindow("FedDataProbe", "", WS_OVERLAPPED | WS_VISIBLE, 0, 0, 200, 100, nullptr, nullptr,
                        nullptr, nullptr);
  }
  HWND window = nullptr;
};

TEST_F(FormEditorData, LongsAndWordsShareTheBytesOfTheStore) {
  EXPECT_EQ(JFEDGETOURWINDOWLONG(window, 0), 0);
  EXPECT_EQ(JFEDSETOURWINDOWLONG(window, 0, 0x11223344), 0);
  EXPECT_EQ(JFEDSETOURWINDOWLONG(window, 4, 0x55667788), 0);
  EXPECT_EQ(JFEDSETOURWINDOWLONG(window, 0, 0x01020304), 0x11223344);  // answers the old value
  // The low word comes first: 0x01020304 reads as 0x0304 at offset 0 and 0x0102 at offset 2.
  EXPECT_EQ(JFEDGETOURWINDOWWORD(window, 0), 0x0304);
  EXPECT_EQ(JFEDGETOURWINDOWWORD(window, 2), 0x0102);
  EXPECT_EQ(JFEDSETOURWINDOWWORD(window, 4, 1), 0x7788);
  // Writing 1 at offset 4 replaced only the low half of 0x55667788, so 0x7788 became 0x0001.
  EXPECT_EQ(JFEDGETOURWINDOWLONG(window, 4), 0x55660001);
  EXPECT_EQ(JFEDGETOURWINDOWWORD(window, 6), 0x5566);

  // Offsets outside the store and windows that do not exist change nothing.
  for (int offset : {-1, 5, 8, 100}) EXPECT_EQ(JFEDSETOURWINDOWLONG(window, offset, 9), 0) << offset;
  for (int offset : {-2, 7, 8}) EXPECT_EQ(JFEDSETOURWINDOWWORD(window, offset, 9), 0) << offset;
  EXPECT_EQ(JFEDGETOURWINDOWLONG(window, 5), 0);
  EXPECT_EQ(JFEDGETOURWINDOWLONG(window, 0), 0x01020304);
  EXPECT_EQ(JFEDSETOURWINDOWLONG(nullptr, 0, 1), 0);
  EXPECT_EQ(JFEDGETOURWINDOWLONG(nullptr, 0), 0);
}

TEST_F(FormEditorData, DataDoesNotOutliveItsWindow) {
  JFEDSETOURWINDOWLONG(window, 0, 42);
  HWND old = window;
  DestroyWindow(window);
  EXPECT_EQ(JFEDGETOURWINDOWLONG(old, 0), 0);
  // A handle handed out again names a window without the record's property: that
  // window starts empty and the old record's font is freed.
  window = Make();
  ASSERT_TRUE(JFEDSETWINDOWFONT(window, "Arial", 10, 0, FALSE, FALSE));
  HFONT font = JFEDGETWINDOWFONT(window);
  JFEDSETOURWINDOWLONG(window, 0, 42);
  // Taking the property away stands in for a reused handle. Windows knows nothing of the record,
  // so it is the reads below that notice the loss and drop it; they must come before the check on
  // the font.
  RemoveProp(window, "Orvek:FedData");
  EXPECT_EQ(JFEDGETOURWINDOWLONG(window, 0), 0);
  EXPECT_EQ(JFEDGETWINDOWFONT(window), nullptr);
  LOGFONT lf;
  // GetObject answers 0 for a handle that no longer names an object.
  EXPECT_EQ(GetObject(font, sizeof lf, &lf), 0);
  // Forgetting a live window (as its destruction does) frees its record at once.
  JFEDSETOURWINDOWLONG(window, 4, 7);
  fed::ForgetWindow(window);
  // The window still exists, but the 7 is gone and it reads as new.
  EXPECT_EQ(JFEDGETOURWINDOWLONG(window, 4), 0);
}

TEST_F(FormEditorData, FontsFollowTheStyleBitsAndReplaceTheOldOne) {
  ASSERT_TRUE(JFEDSETWINDOWFONT(window, "Arial", 10, JFED_FONT_BOLD | JFED_FONT_ITALIC, TRUE, FALSE));
  HFONT first = JFEDGETWINDOWFONT(window);
  ASSERT_EQ(FontLog().size(), 1u);
  EXPECT_EQ(FontLog()[0].font, first);
  EXPECT_EQ(LOWORD(FontLog()[0].redraw), TRUE);
  LOGFONT lf{};
  ASSERT_GT(GetObject(first, sizeof lf, &lf), 0);
  // 10 * 96 / 72 is 13.3, rounded to 13. The minus sign asks for the character height rather than
  // the cell height.
  EXPECT_EQ(lf.lfHeight, -13);  // 10 points at 96 dpi
  EXPECT_EQ(lf.lfWeight, FW_BOLD);
  EXPECT_TRUE(lf.lfItalic);
  EXPECT_FALSE(lf.lfUnderline);
  EXPECT_STREQ(lf.lfFaceName, "Arial");
  // The last argument was FALSE, so this font did not become the default. The next call passes
  // TRUE and does set one.
  EXPECT_EQ(JFEDGETDEFAULTFONT(window), nullptr);

  ASSERT_TRUE(JFEDSETWINDOWFONT(window, "Courier New", 8, JFED_FONT_UNDERLINE | JFED_FONT_STRIKEOUT, FALSE, TRUE));
  HFONT second = JFEDGETWINDOWFONT(window);
  EXPECT_NE(second, first);
  EXPECT_EQ(GetObject(first, sizeof lf, &lf), 0);  // the editor deleted the font it replaced
  ASSERT_GT(GetObject(second, sizeof lf, &lf), 0);
  EXPECT_TRUE(lf.lfUnderline && lf.lfStrikeOut);
  EXPECT_EQ(lf.lfWeight, FW_NORMAL);
  EXPECT_EQ(LOWORD(FontLog()[1].redraw), FALSE);
  ASSERT_NE(JFEDGETDEFAULTFONT(window), nullptr);
  ASSERT_GT(GetObject(JFEDGETDEFAULTFONT(window), sizeof lf, &lf), 0);
  EXPECT_STREQ(lf.lfFaceName, "Courier New");

  // Bad arguments leave the window's font as it was.
  EXPECT_FALSE(JFEDSETWINDOWFONT(window, "", 8, 0, FALSE, FALSE));
  EXPECT_FALSE(JFEDSETWINDOWFONT(window, nullptr, 8, 0, FALSE, FALSE));
  EXPECT_FALSE(JFEDSETWINDOWFONT(window, "Arial", 0, 0, FALSE, FALSE));
  EXPECT_FALSE(JFEDSETWINDOWFONT(nullptr, "Arial", 8, 0, FALSE, FALSE));
  EXPECT_EQ(JFEDGETWINDOWFONT(window), second);
  // Still the two messages of the calls that worked: a refused call sends the window nothing.
  EXPECT_EQ(FontLog().size(), 2u);
}

TEST_F(FormEditorData, ColoursAndTheirBrush) {
  // Starting from 1 shows that both values are filled in, with the system colours, even though the
  // answer is FALSE.
  COLORREF text = 1, back = 1;
  EXPECT_FALSE(JFEDGETWINDOWCOLORS(window, &text, &back));
  EXPECT_EQ(text, GetSysColor(COLOR_WINDOWTEXT));
  EXPECT_EQ(back, GetSysColor(COLOR_WINDOW));
  EXPECT_EQ(JFEDGETWINDOWBRUSH(window), nullptr);

  // Painting first empties the update region, so whatever is found in it later comes from the call
  // under test.
  UpdateWindow(window);
  RECT dirty;
  ASSERT_FALSE(GetUpdateRect(window, &dirty, FALSE));
  ASSERT_TRUE(JFEDSETWINDOWCOLORS(window, RGB(1, 2, 3), RGB(200, 100, 50), FALSE));
  EXPECT_FALSE(GetUpdateRect(window, &dirty, FALSE));  // no redraw asked
  EXPECT_TRUE(JFEDGETWINDOWCOLORS(window, &text, &back));
  EXPECT_EQ(text, RGB(1, 2, 3));
  EXPECT_EQ(back, RGB(200, 100, 50));
  HBRUSH brush = JFEDGETWINDOWBRUSH(window);
  LOGBRUSH lb{};
  ASSERT_GT(GetObject(brush, sizeof lb, &lb), 0);
  EXPECT_EQ(lb.lbColor, RGB(200, 100, 50));
  EXPECT_EQ(JFEDGETWINDOWBRUSH(window), brush);  // made once

  ASSERT_TRUE(JFEDSETWINDOWCOLORS(window, RGB(0, 0, 0), RGB(0, 0, 255), TRUE));
  EXPECT_TRUE(GetUpdateRect(window, &dirty, FALSE));
  // The brush is asked for again after the change, because the earlier handle belonged to the old
  // background colour.
  ASSERT_GT(GetObject(JFEDGETWINDOWBRUSH(window), sizeof lb, &lb), 0);
  EXPECT_EQ(lb.lbColor, RGB(0, 0, 255));
  EXPECT_FALSE(JFEDSETWINDOWCOLORS(nullptr, 0, 0, FALSE));

  UpdateWindow(window);
  JFEDSYSCOLORCHANGE();
  // No colours were set in between; the system colour change alone makes the window repaint.
  EXPECT_TRUE(GetUpdateRect(window, &dirty, FALSE));
}

TEST_F(FormEditorData, FormFlagsAreMasksAndTheGridRedraws) {
  EXPECT_EQ(JFEDGETFORMFLAGS(window), 0);
  ASSERT_TRUE(JFEDSETFORMFLAGS(window, JFED_FF_FORM, TRUE));
  ASSERT_TRUE(JFEDSETFORMFLAGS(window, JFED_FF_SNAPTOGRID, TRUE));
  // The two masks joined. Setting the second flag keeps the first.
  EXPECT_EQ(JFEDGETFORMFLAGS(window), 0x0104);

  RECT dirty;
  UpdateWindow(window);
  JFEDSETFORMFLAGS(window, JFED_FF_SNAPTOGRID, FALSE);
  // Snapping changes nothing on the screen, so only the visible grid below asks for a repaint.
  EXPECT_FALSE(GetUpdateRect(window, &dirty, FALSE));
  JFEDSETFORMFLAGS(window, JFED_FF_SHOWGRID, TRUE);
  EXPECT_EQ(JFEDGETFORMFLAGS(window), 0x0302);
  EXPECT_TRUE(GetUpdateRect(window, &dirty, FALSE));
  JFEDSETFORMFLAGS(window, JFED_FF_SHOWGRID, FALSE);
  // Clearing removes every bit of the mask, including any that the form flag also set, hence the
  // masked expectation.
  EXPECT_EQ(JFEDGETFORMFLAGS(window), JFED_FF_FORM & ~JFED_FF_SHOWGRID);
  EXPECT_FALSE(JFEDSETFORMFLAGS(nullptr, JFED_FF_FORM, TRUE));

  JFEDSETGLOBALFLAGS(JFED_GF_KEEPTOOL, TRUE);
  JFEDSETGLOBALFLAGS(JFED_GF_TABORDER, TRUE);
  JFEDSETGLOBALFLAGS(JFED_GF_KEEPTOOL, FALSE);
  // An exact comparison: it needs the flags to be empty at the start, which TearDown sees to.
  EXPECT_EQ(JFEDGETGLOBALFLAGS(), JFED_GF_TABORDER);
}

}  // namespace
