// Scrolling a form over the page layout the form answers, its page lines in design mode,
// and bringing the marked children into view.
#include <gtest/gtest.h>

#include <vector>

#include "platform/appkrn/formed/tests/form_editor_fixture.h"

namespace {

int layoutPages = 1, layoutWidth = 0, layoutHeight = 0;  // form coordinates
int layoutCalls = 0;
void Layout(HWND, int* pages, int* width, int* height) {
  ++layoutCalls;
  *pages = layoutPages;
  *width = layoutWidth;
  *height = layoutHeight;
}

int Px(int coord, WORD axis) {
  JFEDCHARBOX box;
  JFEDGETCHARBOXOFSCREENFONT(nullptr, &box);
  return JFEDPIXELOFCOORD(coord, axis, &box);
}

class FormEditorScroll : public FormEditorTest {
 protected:
  void SetUp() override {
    Hook(JFEDHOOK_GETFORMPAGELAYOUT, &Layout);
    layoutPages = 2;
    layoutWidth = 6000;  // 6 inches
    layoutHeight = 3000;
    frame = MakeHost(500, 400);
  }
  void MakeForm(WORD flags) {
    form = FormEditorTest::MakeForm(frame, flags, JFEDGETDRAWITEMDWORD(JFED_KIND_FORM, 0, 1) | WS_VISIBLE,
                                    {0, 0, 400, 300});
    // As the form does once its children exist.
    SendMessage(form, WM_SIZE, 0, MAKELPARAM(400, 300));
    RECT r;
    GetClientRect(form, &r);
    clientX = r.right;
    clientY = r.bottom;
  }
  HWND Child(int x, int y, WORD flags) { return MakeItem(form, JFED_KIND_FIELD, flags, "", 0, Rect(x, y, 100, 20)); }
  static RECT At(HWND w) {
    RECT r;
    JFEDGETWINDOWRECTINPARENT(w, &r);
    return r;
  }
  int Range(int bar) {
    int low = 0, high = 0;
    GetScrollRange(form, bar, &low, &high);
    return high;
  }
  // Whether a page line's dots lie along a row or column of the painted form.
  bool LineAt(bool vertical, int at) {
    UpdateWindow(form);
    HDC dc = GetDC(form);
    COLORREF shadow = GetSysColor(COLOR_BTNSHADOW);
    int dots = 0;
    for (int i = 2; i < 40; ++i)
      if (GetPixel(dc, vertical ? at : i, vertical ? i : at) == shadow) ++dots;
    ReleaseDC(form, dc);
    return dots >= 10;
  }
  HWND frame = nullptr, form = nullptr;
  int clientX = 0, clientY = 0;
};

TEST_F(FormEditorScroll, PagesSetTheRangesAndScrollingMovesTheChildren) {
  MakeForm(0);
  HWND a = Child(20, 250, 0);
  EXPECT_EQ(Range(SB_HORZ), Px(6000, JFED_AXIS_X) - clientX);
  EXPECT_EQ(Range(SB_VERT), 2 * Px(3000, JFED_AXIS_Y) - clientY);

  SendMessage(form, WM_VSCROLL, SB_LINEDOWN, 0);
  int line = Px(100, JFED_AXIS_Y);
  EXPECT_EQ(GetScrollPos(form, SB_VERT), line);
  EXPECT_EQ(At(a).top, 250 - line);
  EXPECT_EQ(JFEDGETFORMPOINT(form, 1).y, -line);
  SendMessage(form, WM_VSCROLL, SB_THUMBPOSITION, MAKELPARAM(30000, 0));  // held at the end
  EXPECT_EQ(GetScrollPos(form, SB_VERT), Range(SB_VERT));
  EXPECT_EQ(At(a).top, 250 - Range(SB_VERT));
  SendMessage(form, WM_HSCROLL, SB_BOTTOM, 0);
  EXPECT_EQ(At(a).left, 20 - Range(SB_HORZ));
  SendMessage(form, WM_HSCROLL, SB_TOP, 0);
  EXPECT_EQ(At(a).left, 20);

  // A smaller layout scrolls back to the end of its range, the children with it.
  layoutPages = 1;
  layoutHeight = 2000;
  EXPECT_TRUE(JFEDERASEPAGELINES(a));
  int high = std::max(0, Px(2000, JFED_AXIS_Y) - clientY);
  EXPECT_EQ(Range(SB_VERT), high);
  EXPECT_EQ(GetScrollPos(form, SB_VERT), high);
  EXPECT_EQ(At(a).top, 250 - high);
  EXPECT_FALSE(JFEDERASEPAGELINES(frame));  // no form there
}

TEST_F(FormEditorScroll, PageLinesInDesignModeOnly) {
  layoutPages = 1;
  layoutWidth = 2000;
  layoutHeight = 1000;
  MakeForm(0);
  EXPECT_TRUE(LineAt(true, Px(2000, JFED_AXIS_X)));
  EXPECT_TRUE(LineAt(false, Px(1000, JFED_AXIS_Y)));
  EXPECT_FALSE(LineAt(true, Px(2000, JFED_AXIS_X) + 3));

  // Erased where the page no longer ends, drawn where it does now.
  layoutWidth = 3000;
  JFEDERASEPAGELINES(form);
  EXPECT_FALSE(LineAt(true, Px(2000, JFED_AXIS_X)));
  EXPECT_TRUE(LineAt(true, Px(3000, JFED_AXIS_X)));

  // An empty form has no page lines.
  layoutWidth = layoutHeight = 0;
  JFEDERASEPAGELINES(form);
  EXPECT_FALSE(LineAt(true, Px(3000, JFED_AXIS_X)));
  EXPECT_FALSE(LineAt(false, Px(1000, JFED_AXIS_Y)));
  DestroyWindow(form);

  layoutWidth = 2000;
  layoutHeight = 1000;
  MakeForm(JFED_CP_RUNMODE);
  EXPECT_FALSE(LineAt(true, Px(2000, JFED_AXIS_X)));
}

TEST_F(FormEditorScroll, DesignMovesAskTheLayoutAgain) {
  MakeForm(0);
  HWND a = Child(20, 20, JFED_CP_MARKED);
  SetFocus(form);
  layoutCalls = 0;
  SendMessage(form, WM_KEYDOWN, VK_RIGHT, 0);
  EXPECT_EQ(layoutCalls, 1);
  EXPECT_EQ(At(a).left, 21);
}

TEST_F(FormEditorScroll, TheMarkedChildrenAreScrolledIntoView) {
  MakeForm(0);
  HWND low = Child(20, 500, 0), right = Child(450, 30, 0), top = Child(200, 10, 0);
  EXPECT_FALSE(JFEDAUTOSCROLLMARKRECT(form));  // nothing marked

  // Below the client: its bottom edge comes to the client's bottom.
  JFEDMARKWINDOW(low, TRUE);
  EXPECT_TRUE(JFEDAUTOSCROLLMARKRECT(low));
  EXPECT_EQ(At(low).bottom, clientY);
  EXPECT_EQ(GetScrollPos(form, SB_VERT), 520 - clientY);
  EXPECT_EQ(GetScrollPos(form, SB_HORZ), 0);

  // Above it: its top edge comes to the client's top; both axes at once.
  JFEDMARKWINDOW(low, FALSE);
  JFEDMARKWINDOW(top, TRUE);
  JFEDMARKWINDOW(right, TRUE);
  EXPECT_TRUE(JFEDAUTOSCROLLMARKRECT(form));
  EXPECT_EQ(At(top).top, 0);
  EXPECT_EQ(At(right).right, clientX);

  // A rectangle wider than the client shows its left edge.
  JFEDMARKWINDOW(low, TRUE);
  SendMessage(form, WM_HSCROLL, SB_BOTTOM, 0);
  EXPECT_TRUE(JFEDAUTOSCROLLMARKRECT(form));
  EXPECT_EQ(At(low).left, 0);
}

}  // namespace
