// What the designer library makes once for all design windows: a second start makes
// nothing again, the shared brushes follow a change of the system colours while the
// pattern brush, pens and stock objects stay, and the library's shapes and fonts are there.
#include "report/designer/base/rdx_base.h"
#include "report/designer/tests/designer_fixture.h"

namespace designer_test {
namespace {

class LibraryTest : public DesignerTest {};

COLORREF BrushColor(HBRUSH brush) {
  LOGBRUSH lb{};
  GetObject(brush, sizeof lb, &lb);
  return lb.lbColor;
}

TEST_F(LibraryTest, ASecondStartAnswersOneAndMakesNothingAgain) {
  RdxShared before = RdxLibrary();
  auto start = win::ProcAs<int (*)(HINSTANCE, WORD, WORD, LPSTR)>(GetProcAddress(module_, "LibMain"));
  ASSERT_NE(start, nullptr);
  char none[1] = "";
  EXPECT_EQ(start(module_, 0, 0, none), 1);
  const RdxShared& after = RdxLibrary();
  EXPECT_EQ(after.patternBrush, before.patternBrush);
  EXPECT_EQ(after.buttonFaceBrush, before.buttonFaceBrush);
  EXPECT_EQ(after.captionFont, before.captionFont);
  EXPECT_EQ(after.cursors[1], before.cursors[1]);
}

TEST_F(LibraryTest, TheSharedObjectsAreMade) {
  const RdxShared& lib = RdxLibrary();
  EXPECT_EQ(lib.module, module_);
  for (HGDIOBJ o : {HGDIOBJ(lib.patternBrush), HGDIOBJ(lib.bitmap2), HGDIOBJ(lib.bitmap3),
                    HGDIOBJ(lib.blackHatchBrush), HGDIOBJ(lib.redPen), HGDIOBJ(lib.captionFont),
                    HGDIOBJ(lib.ribbonFont), HGDIOBJ(lib.ribbonUnderlineFont)})
    EXPECT_NE(o, nullptr);
  EXPECT_GT(lib.xtabFieldWidth, 0);
  // Tool cursors of the library, sizing cursors of the system, shared by pairs.
  for (int i : {0, 1, 2, 3, 4, 5, 10, 11}) EXPECT_NE(lib.cursors[i], nullptr) << i;
  EXPECT_EQ(lib.cursors[6], lib.cursors[8]);
  EXPECT_EQ(lib.cursors[7], lib.cursors[9]);
  EXPECT_NE(lib.cursors[6], lib.cursors[7]);
  // One more pixel than the text "Header" in the 8-point caption font.
  EXPECT_GT(lib.captionLineHeight, 1);
  EXPECT_GT(lib.systemLineHeight, 0);
  EXPECT_EQ(BrushColor(lib.buttonFaceBrush), GetSysColor(COLOR_BTNFACE));
}

TEST_F(LibraryTest, ASystemColourChangeRemakesTheColourBrushesOnly) {
  ASSERT_TRUE(Create());
  const RdxShared& lib = RdxLibrary();
  HBRUSH pattern = lib.patternBrush, black = lib.blackBrush;
  HPEN red = lib.redPen;
  HBRUSH gray = lib.stockGrayBrush;
  COLORREF oldFace = GetSysColor(COLOR_BTNFACE), oldWindow = GetSysColor(COLOR_WINDOW);
  const int which[2] = {COLOR_BTNFACE, COLOR_WINDOW};
  const COLORREF colours[2] = {RGB(10, 20, 30), RGB(200, 210, 220)};
  SetSysColors(2, which, colours);
  Send(WM_SYSCOLORCHANGE);
  EXPECT_EQ(BrushColor(lib.buttonFaceBrush), RGB(10, 20, 30));
  EXPECT_EQ(BrushColor(lib.windowBrush), RGB(200, 210, 220));
  EXPECT_EQ(BrushColor(lib.windowBrush2), RGB(200, 210, 220));
  EXPECT_EQ(lib.patternBrush, pattern);
  EXPECT_EQ(lib.blackBrush, black);
  EXPECT_EQ(lib.redPen, red);
  EXPECT_EQ(lib.stockGrayBrush, gray);
  // The canvas class paints with the new window colour.
  HWND canvas = GetDlgItem(design_, 1003);
  ASSERT_NE(canvas, nullptr);
  auto background = WordToHandle<HBRUSH>(GetClassWord(canvas, GCW_HBRBACKGROUND));
  EXPECT_EQ(BrushColor(background), RGB(200, 210, 220));
  const COLORREF back[2] = {oldFace, oldWindow};
  SetSysColors(2, which, back);
  Send(WM_SYSCOLORCHANGE);
}

}  // namespace
}  // namespace designer_test
