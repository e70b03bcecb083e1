// Design mode by mouse, headless: the hooks the editor calls, in order, for marking,
// shift-marking, moving, sizing, drawing and aligning, and the editor on its own.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/appkrn/formed/tests/form_editor_fixture.h"
#include "platform/win/automation.h"

namespace {

std::vector<std::string>& Log() {
  static std::vector<std::string> log;
  return log;
}
std::vector<HWND> kids;
HWND theForm = nullptr;
BOOL shiftAnswer = TRUE;

std::string Name(HWND w) {
  if (w == theForm) return "form";
  for (size_t i = 0; i < kids.size(); ++i)
    if (kids[i] == w) return std::string(1, static_cast<char>('a' + i));
  return "?";
}
BOOL CloseEdit() {
  Log().push_back("close");
  return TRUE;
}
// As the form's marking hooks do: toggle through the editor.
LRESULT MarkHook(HWND w) {
  Log().push_back("mark " + Name(w));
  JFEDMARKWINDOW(w, !JFEDISWINDOWMARKED(w));
  return 1;
}
LRESULT UnmarkAllHook(HWND w) {
  Log().push_back("unmarkall " + Name(w));
  for (HWND k : kids) JFEDMARKWINDOW(k, FALSE);
  return 0;
}
BOOL CanShift(HWND w) {
  Log().push_back("canshift " + Name(w));
  return shiftAnswer;
}
BOOL CanEdit(HWND w, WORD kind) {
  Log().push_back("canedit " + Name(w) + " " + std::to_string(kind));
  return TRUE;
}
void Notify(HWND w, WORD code, WORD a, WORD b, WORD, WORD) {
  Log().push_back("notify " + Name(w) + " " + std::to_string(code) + " " + std::to_string(a) +
                  (code == 8 ? " " + std::to_string(b) : ""));
}
void Save(HWND w) { Log().push_back("save " + Name(w)); }
HWND Create(HWND form, WORD type, const RECT* r) {
  Log().push_back("create " + Name(form) + " " + std::to_string(type) + " " + std::to_string(r->left) + "," +
                  std::to_string(r->top) + "," + std::to_string(r->right) + "," + std::to_string(r->bottom));
  return nullptr;
}

BOOL ChangeText(HWND w, LPCSTR text, WORD) {
  Log().push_back("text " + Name(w) + " " + text);
  return TRUE;
}
LRESULT Duplicate(HWND w, int dx, int dy) {
  Log().push_back("duplicate " + Name(w) + " " + std::to_string(dx) + " " + std::to_string(dy));
  return 0;
}

HWND otherForm = nullptr;
LRESULT moveToAnswer = TRUE;
LRESULT MoveToHook(WORD code, int x, int y, int offsetX, HWND target, int offsetY, HWND source) {
  Log().push_back("moveto " + std::to_string(code) + " " + std::to_string(x) + "," + std::to_string(y) + " " +
                  std::to_string(offsetX) + "," + std::to_string(offsetY) + " " +
                  (target == otherForm ? "other" : Name(target)) + " " + Name(source));
  return moveToAnswer;
}

using Calls = std::vector<std::string>;

class FormEditorDesign : public FormEditorTest {
 protected:
  void SetUp() override {
    frame = MakeHost(500, 400);
    theForm = MakeForm(frame, 0, WS_CHILD | WS_VISIBLE, {0, 0, 480, 360});
    kids = {Make(20, 20), Make(20, 60), Make(200, 100)};
    Log().clear();
    shiftAnswer = TRUE;
  }
  void TearDown() override {
    RemoveHooks();
    JFEDCLOSEDESIGNEDIT();
    JFEDSELECTDRAWITEM(0, 1);
    kids.clear();
    FormEditorTest::TearDown();
  }
  void InstallHooks() {
    Hook(JFEDHOOK_CREATEFORMCHILD, &Create);
    Hook(JFEDHOOK_CLOSEEXTDESIGNEDIT, &CloseEdit);
    Hook(JFEDHOOK_MARK, &MarkHook);
    Hook(JFEDHOOK_UNMARKALL, &UnmarkAllHook);
    Hook(JFEDHOOK_CANSHIFTMARKCHILD, &CanShift);
    Hook(JFEDHOOK_NOTIFY, &Notify);
    Hook(JFEDHOOK_SAVEFORMCHILDPOSITION, &Save);
    Hook(JFEDHOOK_CANEDITWINDOW, &CanEdit);
    Hook(JFEDHOOK_DUPLICATEMARKEDCHILDREN, &Duplicate);
    Hook(JFEDHOOK_CHANGEDESIGNTEXT, &ChangeText);
  }
  static HWND Make(int x, int y) { return MakeItem(theForm, JFED_KIND_FIELD, 0, "", 0, Rect(x, y, 100, 20)); }
  // A click on a child at a point of its client area, then moves and the release on the
  // form (which holds the capture), in form coordinates.
  static void Down(HWND w, int x, int y, WPARAM keys = 0) {
    SendMessage(w, WM_LBUTTONDOWN, MK_LBUTTON | keys, MAKELPARAM(x, y));
  }
  static void MoveTo(int x, int y) { SendMessage(GetCapture() ? GetCapture() : theForm, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(x, y)); }
  static void Up(int x, int y) { SendMessage(GetCapture() ? GetCapture() : theForm, WM_LBUTTONUP, 0, MAKELPARAM(x, y)); }
  static RECT At(HWND w) {
    RECT r;
    JFEDGETWINDOWRECTINPARENT(w, &r);
    return r;
  }
  HWND frame = nullptr;
};

TEST_F(FormEditorDesign, MarkShiftMarkMoveAndSizeCallTheHooksInOrder) {
  InstallHooks();
  HWND a = kids[0], b = kids[1], c = kids[2];
  Down(a, 5, 5);
  Up(25, 25);
  EXPECT_EQ(Log(), (Calls{"close", "unmarkall form", "mark a"}));
  EXPECT_TRUE(JFEDISWINDOWMARKED(a));

  Log().clear();
  Down(b, 5, 5, MK_SHIFT);
  Up(25, 65);
  EXPECT_EQ(Log(), (Calls{"close", "canshift b", "mark b"}));
  EXPECT_TRUE(JFEDISWINDOWMARKED(a) && JFEDISWINDOWMARKED(b));

  Log().clear();
  shiftAnswer = FALSE;
  Down(c, 5, 5, MK_SHIFT);
  Up(205, 105);
  EXPECT_EQ(Log(), (Calls{"close", "canshift c"}));
  EXPECT_FALSE(JFEDISWINDOWMARKED(c));

  // Dragging a marked child moves every marked child.
  Log().clear();
  POINT p{5, 5};  // where the press falls in the form
  ClientToScreen(a, &p);
  ScreenToClient(theForm, &p);
  Down(a, 5, 5);
  MoveTo(p.x + 1, p.y);  // within the drag distance: nothing yet
  MoveTo(p.x + 20, p.y + 10);
  Up(p.x + 20, p.y + 10);
  EXPECT_EQ(Log(), (Calls{"close", "canedit a 2", "notify a 12 1", "save a", "save b", "notify a 13 1"}));
  EXPECT_EQ(At(a).left, 40);
  EXPECT_EQ(At(a).top, 30);
  EXPECT_EQ(At(b).left, 40);
  EXPECT_EQ(At(b).top, 70);
  EXPECT_EQ(At(c).left, 200);

  // The bottom-right handle of a sizes a alone.
  Log().clear();
  RECT r = At(a);
  SendMessage(theForm, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(r.right + 1, r.bottom + 1));
  MoveTo(r.right + 31, r.bottom + 11);
  Up(r.right + 31, r.bottom + 11);
  EXPECT_EQ(Log(), (Calls{"close", "canedit a 3", "notify a 12 2", "save a", "notify a 13 2"}));
  EXPECT_EQ(At(a).right - At(a).left, 130);
  EXPECT_EQ(At(a).bottom - At(a).top, 30);
  EXPECT_EQ(At(b).right - At(b).left, 100);

  // A click on the form's empty area unmarks all.
  Log().clear();
  SendMessage(theForm, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(400, 300));
  Up(400, 300);
  EXPECT_EQ(Log(), (Calls{"close", "unmarkall form"}));
  EXPECT_FALSE(JFEDISWINDOWMARKED(a) || JFEDISWINDOWMARKED(b));
}

TEST_F(FormEditorDesign, DrawingWithAToolAsksTheFormForTheChild) {
  InstallHooks();
  ASSERT_TRUE(JFEDSELECTDRAWITEM(JFED_KIND_FIELD, 1));
  SendMessage(theForm, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(300, 200));
  MoveTo(350, 230);
  Up(380, 240);
  EXPECT_EQ(Log(), (Calls{"close", "create form 4 300,200,380,240"}));
  EXPECT_EQ(JFEDGETDRAWITEM(), 0);  // without keep-tool the marker comes back
  // The duplicator asks for copies of the marked children at the drag's offset.
  Log().clear();
  ASSERT_TRUE(JFEDSELECTDRAWITEM(24, 1));
  Down(kids[1], 5, 5);
  Up(60, 90);
  POINT p{5, 5};
  ClientToScreen(kids[1], &p);
  ScreenToClient(theForm, &p);
  EXPECT_EQ(Log(), (Calls{"close", "unmarkall form", "mark b",
                          "duplicate form " + std::to_string(60 - p.x) + " " + std::to_string(90 - p.y)}));
  EXPECT_EQ(At(kids[1]).left, 20);  // the original stays
  EXPECT_EQ(JFEDGETDRAWITEM(), 0);
  EXPECT_FALSE(JFEDSELECTDRAWITEM(2, 1));
  EXPECT_FALSE(JFEDSELECTDRAWITEM(26, 1));
}

TEST_F(FormEditorDesign, AlignmentOfTheMarkedChildren) {
  InstallHooks();
  JFEDMARKWINDOW(kids[0], TRUE);
  EXPECT_FALSE(JFEDCANALIGNWINDOWS(theForm, 1));  // one marked child has nothing to align to
  JFEDMARKWINDOW(kids[2], TRUE);
  EXPECT_TRUE(JFEDCANALIGNWINDOWS(theForm, 1));
  EXPECT_FALSE(JFEDCANALIGNWINDOWS(theForm, 7));  // spacing needs three
  EXPECT_FALSE(JFEDCANALIGNWINDOWS(theForm, 9));
  Log().clear();
  ASSERT_TRUE(JFEDALIGNWINDOWS(theForm, 3));  // right edges
  EXPECT_EQ(Log(), (Calls{"notify a 12 1", "save a", "save c", "notify a 13 1"}));
  EXPECT_EQ(At(kids[0]).right, 300);
  EXPECT_EQ(At(kids[2]).right, 300);
  EXPECT_EQ(At(kids[1]).left, 20);  // unmarked: left alone
  JFEDMARKWINDOW(kids[1], TRUE);
  SetWindowPos(kids[1], nullptr, 20, 90, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
  ASSERT_TRUE(JFEDALIGNWINDOWS(theForm, 8));  // even vertical spacing from 20 to 120
  EXPECT_EQ(At(kids[0]).top, 20);
  EXPECT_EQ(At(kids[1]).top, 60);
  EXPECT_EQ(At(kids[2]).top, 100);
  EXPECT_FALSE(JFEDALIGNWINDOWS(theForm, 0));
}

TEST_F(FormEditorDesign, WithoutHooksTheEditorMarksItself) {
  Down(kids[0], 5, 5);
  Up(25, 25);
  EXPECT_TRUE(JFEDISWINDOWMARKED(kids[0]));
  Down(kids[1], 5, 5);
  Up(25, 65);
  EXPECT_FALSE(JFEDISWINDOWMARKED(kids[0]));
  EXPECT_TRUE(JFEDISWINDOWMARKED(kids[1]));
  Down(kids[0], 5, 5, MK_SHIFT);
  Up(25, 25);
  EXPECT_TRUE(JFEDISWINDOWMARKED(kids[0]) && JFEDISWINDOWMARKED(kids[1]));
  EXPECT_FALSE(JFEDMARKWINDOW(frame, TRUE));  // not an editor window
}

TEST_F(FormEditorDesign, MarkRectangleAndArrowKeys) {
  InstallHooks();
  // A rectangle drawn on the empty form marks the children wholly inside it.
  SendMessage(theForm, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(10, 10));
  MoveTo(130, 90);
  Up(130, 90);
  EXPECT_EQ(Log(), (Calls{"close", "unmarkall form", "mark a", "mark b"}));
  EXPECT_FALSE(JFEDISWINDOWMARKED(kids[2]));
  EXPECT_EQ(GetFocus(), theForm);

  // A rectangle given up marks nothing.
  Log().clear();
  SendMessage(theForm, WM_LBUTTONDOWN, MK_LBUTTON | MK_SHIFT, MAKELPARAM(150, 50));
  EXPECT_TRUE(JFEDSETMARKRECTEMPTY(theForm));
  EXPECT_FALSE(JFEDSETMARKRECTEMPTY(theForm));
  Up(400, 300);
  EXPECT_EQ(Log(), (Calls{"close"}));

  // Arrows move the marked children, shift+arrows size them, through the automation
  // keyboard as a user types.
  Log().clear();
  win::automation::PressKey(VK_RIGHT);
  win::automation::RunUntilIdle();
  EXPECT_EQ(Log(), (Calls{"canedit a 2", "canedit b 2", "notify a 12 1", "save a", "save b", "notify a 13 1"}));
  EXPECT_EQ(At(kids[0]).left, 21);
  EXPECT_EQ(At(kids[1]).left, 21);
  win::automation::KeyDown(VK_SHIFT);
  win::automation::PressKey(VK_DOWN);
  win::automation::KeyUp(VK_SHIFT);
  win::automation::RunUntilIdle();
  EXPECT_EQ(At(kids[0]).bottom - At(kids[0]).top, 21);
  EXPECT_EQ(At(kids[0]).top, 20);

  // With snapping the step is the grid's.
  JFEDSETFORMFLAGS(theForm, JFED_FF_SNAPTOGRID, TRUE);
  win::automation::PressKey(VK_LEFT);
  win::automation::RunUntilIdle();
  EXPECT_EQ(At(kids[0]).left, 21 - JFEDPIXELOFCOORD(100, JFED_AXIS_X, nullptr));

  EXPECT_TRUE(JFEDMOVECHILDWINDOWDESIGN(kids[2], 300, 10, 50, 25, TRUE));
  EXPECT_EQ(At(kids[2]).left, 300);
  EXPECT_EQ(At(kids[2]).bottom, 35);
  EXPECT_FALSE(JFEDMOVECHILDWINDOWDESIGN(frame, 0, 0, 1, 1, TRUE));
}

TEST_F(FormEditorDesign, DraggingWithTheMouseThroughTheQueue) {
  InstallHooks();
  HWND a = kids[0];
  win::automation::ClickWindow(a, 10, 10);
  win::automation::RunUntilIdle();
  ASSERT_TRUE(JFEDISWINDOWMARKED(a));
  win::automation::DragWindow(a, 10, 10, 60, 40);
  win::automation::RunUntilIdle();
  EXPECT_EQ(At(a).left, 70);
  EXPECT_EQ(At(a).top, 50);
  EXPECT_EQ(Log().back(), "notify a 13 1");
}

TEST_F(FormEditorDesign, InPlaceTextEditCommitsOrGivesUp) {
  InstallHooks();
  HWND label = MakeItem(theForm, JFED_KIND_STATIC, 0, "Name:", 0, Rect(300, 20, 80, 20));
  kids.push_back(label);  // "d"
  auto openEdit = [&] {
    Down(label, 5, 5);
    Up(305, 25);
    SendMessage(label, WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(5, 5));
    Up(305, 25);
    return JFEDGETDESIGNEDIT();
  };
  HWND edit = openEdit();
  ASSERT_NE(edit, nullptr);
  EXPECT_EQ(GetFocus(), edit);
  EXPECT_EQ(At(edit).left, 300);
  SendMessage(edit, WM_CHAR, 'K', 1);  // replaces the selected text
  SendMessage(edit, WM_CHAR, 'd', 1);
  Log().clear();
  SendMessage(edit, WM_KEYDOWN, VK_RETURN, 1);
  EXPECT_EQ(Log(), (Calls{"text d Kd"}));
  EXPECT_EQ(JFEDGETDESIGNEDIT(), nullptr);
  EXPECT_FALSE(IsWindow(edit));
  char text[16];
  GetWindowText(label, text, sizeof text);
  EXPECT_STREQ(text, "Kd");

  edit = openEdit();
  ASSERT_NE(edit, nullptr);
  SendMessage(edit, WM_CHAR, 'x', 1);
  Log().clear();
  SendMessage(edit, WM_KEYDOWN, VK_ESCAPE, 1);
  EXPECT_TRUE(Log().empty());
  GetWindowText(label, text, sizeof text);
  EXPECT_STREQ(text, "Kd");

  edit = openEdit();
  SendMessage(edit, WM_CHAR, 'Z', 1);
  Log().clear();
  EXPECT_TRUE(JFEDCLOSEDESIGNEDIT());
  EXPECT_EQ(Log(), (Calls{"text d Z"}));

  // Fields take no in-place edit.
  SendMessage(kids[0], WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(5, 5));
  Up(25, 25);
  EXPECT_EQ(JFEDGETDESIGNEDIT(), nullptr);
}

}  // namespace

namespace {

TEST_F(FormEditorDesign, PressesTheEditorLeavesGoToTheForm) {
  InstallHooks();
  HWND label = MakeItem(theForm, JFED_KIND_STATIC, 0, "Name:", 0, Rect(300, 20, 80, 20));
  kids.push_back(label);  // "d"
  const std::string right = std::to_string(WM_RBUTTONDOWN), dbl = std::to_string(WM_LBUTTONDBLCLK);
  struct Case {
    HWND window;
    UINT msg;
    Calls expected;
  } cases[] = {
      // A right press marks nothing itself: the form decides.
      {kids[0], WM_RBUTTONDOWN, {"notify a 8 0 " + right}},
      {theForm, WM_RBUTTONDOWN, {"notify form 8 0 " + right}},
      {kids[1], WM_LBUTTONDBLCLK, {"close", "unmarkall form", "mark b", "notify b 8 0 " + dbl}},
      // The editor takes a label's double click for its in-place edit.
      {label, WM_LBUTTONDBLCLK, {"close", "unmarkall form", "mark d", "canedit d 6"}},
  };
  for (const Case& c : cases) {
    Log().clear();
    SendMessage(c.window, c.msg, c.msg == WM_RBUTTONDOWN ? MK_RBUTTON : MK_LBUTTON, MAKELPARAM(5, 5));
    if (c.msg == WM_LBUTTONDBLCLK) Up(5, 5);
    EXPECT_EQ(Log(), c.expected) << c.msg;
    JFEDCLOSEDESIGNEDIT();
  }
  EXPECT_FALSE(JFEDISWINDOWMARKED(kids[0]));
}

}  // namespace

namespace {

TEST_F(FormEditorDesign, DraggingOutOfTheFormHandsTheChildrenToTheTarget) {
  InstallHooks();
  Hook(JFEDHOOK_MOVETO, &MoveToHook);
  HWND other = CreateWindow(kHostClass, "other", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 560, 0, 300, 300, nullptr,
                            nullptr, nullptr, nullptr);
  otherForm = MakeForm(other, 0, WS_CHILD | WS_VISIBLE, {0, 0, 280, 260});
  win::automation::UseVirtualClock();
  HWND a = kids[0];
  POINT drop{50, 50};
  ClientToScreen(otherForm, &drop);
  POINT from{10, 10};
  ClientToScreen(a, &from);
  const std::string where = std::to_string(drop.x) + "," + std::to_string(drop.y) + " 11,11 other form";  // from the window's edge, past its border
  struct Case {
    bool ctrl;
    LRESULT allowed;
    Calls tail;
  } cases[] = {
      {false, TRUE, {"moveto 1 " + where, "moveto 2 " + where}},
      {true, TRUE, {"moveto 1 " + where, "moveto 3 " + where}},
      {false, FALSE, {"moveto 1 " + where}},
  };
  for (const Case& c : cases) {
    moveToAnswer = c.allowed;
    Log().clear();
    if (c.ctrl) win::automation::KeyDown(VK_CONTROL);
    win::automation::DragWindow(a, 10, 10, 10 + drop.x - from.x, 10 + drop.y - from.y);
    win::automation::RunUntilIdle();
    if (c.ctrl) win::automation::KeyUp(VK_CONTROL);
    win::automation::AdvanceClock(2000);  // the next press is no double click
    Calls expected{"close", "canedit a 2", "notify a 12 1", "notify a 13 1"};
    if (&c == &cases[0]) expected.insert(expected.begin() + 1, {"unmarkall form", "mark a"});
    expected.insert(expected.end(), c.tail.begin(), c.tail.end());
    EXPECT_EQ(Log(), expected) << c.ctrl << c.allowed;
    EXPECT_EQ(At(a).left, 20);  // back where it was: moving it there is the form's
    EXPECT_EQ(At(a).top, 20);
  }
  // Released inside its own form it is an ordinary move.
  Log().clear();
  win::automation::DragWindow(a, 10, 10, 40, 10);
  win::automation::RunUntilIdle();
  EXPECT_EQ(Log().back(), "notify a 13 1");
  EXPECT_EQ(At(a).left, 50);
  DestroyWindow(other);
  JFEDSETHOOK(JFEDHOOK_MOVETO, nullptr);
  win::automation::UseRealClock();
}

}  // namespace

namespace {

TEST_F(FormEditorDesign, TheBandShowsWhileMarkingOrDrawingAndGoesAfter) {
  UpdateWindow(frame);
  // Dots along the top edge of a band from (x, y), where nothing else is drawn.
  auto dots = [](int x, int y) {
    HDC dc = GetDC(theForm);
    int n = 0;
    for (int i = 0; i < 10; ++i) n += GetPixel(dc, x + i, y) != GetSysColor(COLOR_WINDOW);
    ReleaseDC(theForm, dc);
    return n;
  };
  for (WORD tool : {WORD(0), WORD(JFED_KIND_FIELD)}) {
    JFEDSELECTDRAWITEM(tool, 1);
    SendMessage(theForm, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(300, 200));
    MoveTo(340, 230);
    EXPECT_EQ(dots(300, 200), 5) << tool;
    EXPECT_EQ(dots(300, 230), 5) << tool;  // its bottom edge
    MoveTo(360, 260);
    EXPECT_EQ(dots(300, 230), 0) << tool;  // the old band went
    EXPECT_EQ(dots(300, 260), 5) << tool;
    Up(360, 260);
    EXPECT_EQ(dots(300, 200), 0) << tool;
    EXPECT_EQ(dots(300, 260), 0) << tool;
  }
  // Given up: the band goes with it.
  SendMessage(theForm, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(300, 200));
  MoveTo(340, 230);
  EXPECT_TRUE(JFEDSETMARKRECTEMPTY(theForm));
  EXPECT_EQ(dots(300, 200), 0);
  Up(340, 230);
}

}  // namespace

namespace {

// The form pastes and undoes by posting a press to a child: the drag starts from it as
// from the user's own, and the real mouse then carries the child.
TEST_F(FormEditorDesign, APostedPressStartsADragLikeARealOne) {
  InstallHooks();
  HWND c = kids[2];
  POINT at{5, 5};
  ClientToScreen(c, &at);
  win::automation::MouseMove(at.x, at.y);
  PostMessage(c, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
  win::automation::RunUntilIdle();
  EXPECT_TRUE(JFEDISWINDOWMARKED(c));
  EXPECT_EQ(GetCapture(), theForm);
  win::automation::MouseMove(at.x + 30, at.y + 20);
  win::automation::MouseUp(at.x + 30, at.y + 20);
  win::automation::RunUntilIdle();
  EXPECT_EQ(At(c).left, 230);
  EXPECT_EQ(At(c).top, 120);
  EXPECT_EQ(Log(), (Calls{"close", "unmarkall form", "mark c", "canedit c 2", "notify c 12 1", "save c",
                          "notify c 13 1"}));
}

}  // namespace
