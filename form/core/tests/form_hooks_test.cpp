// The form-editor hooks of the form document on the editor's own windows: binding at
// creation and destruction, the message filter, focus loss refused and accepted, the user
// events, input masks, drops, and the design hooks that keep marks, texts and positions
// in the objects. The objects' messages are compared as message tables (the object's
// window, the message, p1 and p2).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "form/core/form_hooks.h"
#include "form/core/form_internal.h"
#include "form/core/tests/form_fixture.h"
#include "form/designer/fet_services.h"
#include "form/runtime/frt_services.h"
#include "platform/appkrn/appkrn_docs.h"
#include "platform/appkrn/appkrn_frame.h"
#include "platform/win/automation.h"
#include "tests/support/message_recorder.h"

namespace {

using formtest::FormFixture;
using msgrec::Expect;

constexpr char kDocumentClass[] = "FormHooksTestDocument";

LRESULT CALLBACK DocumentProc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
  if (m == KDM_GETTABLESTYLE) {
    msgrec::Record(w, m, wp, lp);
    return 77;
  }
  return DefWindowProc(w, m, wp, lp);
}

class FormHooks : public FormFixture {
 protected:
  FormDocument* d = nullptr;
  HWND frame = nullptr, documentWindow = nullptr, formWindow = nullptr;
  HMENU menu = nullptr;

  void SetUp() override {
    FormFixture::SetUp();
    static bool registered = [] {
      WNDCLASS wc{};
      wc.lpfnWndProc = DocumentProc;
      wc.cbWndExtra = 8;
      wc.lpszClassName = kDocumentClass;
      return RegisterClass(&wc) != 0;
    }();
    ASSERT_TRUE(registered);
    d = static_cast<FormDocument*>(LocalLock(LocalAlloc(LPTR, sizeof(FormDocument))));
    d->flagsA = FORMA_DESIGN;
    d->form = form;
    FomSendMessage(form, FOMM_SETDOCUMENT, reinterpret_cast<LPARAM>(d), 0);
    // The document window in an MDI client of a frame with a menu bar, as the kernel has it.
    menu = CreateMenu();
    HMENU tools = CreatePopupMenu();
    for (UINT id : {7411u, 7413u, 7412u, 7392u, 7391u}) AppendMenu(tools, MF_STRING, id, "x");
    AppendMenu(menu, MF_POPUP, reinterpret_cast<UINT_PTR>(tools), "Werkzeuge");
    frame = CreateWindow(kDocumentClass, "frame", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 500, 400, nullptr, menu,
                         nullptr, nullptr);
    HWND client = CreateWindow(kDocumentClass, "", WS_CHILD | WS_VISIBLE, 0, 0, 480, 360, frame, nullptr, nullptr,
                               nullptr);
    documentWindow = CreateWindow(kDocumentClass, "doc", WS_CHILD | WS_VISIBLE, 0, 0, 400, 300, client, nullptr,
                                  nullptr, nullptr);
    SetWindowWord(documentWindow, FORMDOC_WINDOWWORD, HandleToWord(LocalHandle(d)));
    d->documentWindow = documentWindow;
    FomInstallRunHooks();
    FomInstallDesignHooks();
    formWindow = Make(form, JFED_KIND_FORM, documentWindow, RECT{0, 0, 380, 260});
    d->formWindow = formWindow;
    msgrec::Log().clear();
  }
  void TearDown() override {
    formtest::Logging() = false;
    if (frame) DestroyWindow(frame);
    for (WORD h = 0; h < JFEDHOOK_COUNT; ++h) JFEDSETHOOK(h, nullptr);
    FomDiscardMessages(nullptr);
    FormFixture::TearDown();
    LocalFree(LocalHandle(d));
    win::automation::RunUntilIdle();
  }

  // The object's window of a kind, made as the form makes it: the create parameters name
  // the object, the run-mode bit follows the document.
  HWND Make(FormObject* o, WORD kind, HWND parent, RECT r, const char* text = "") {
    char cls[40];
    EXPECT_TRUE(JFEDGETDRAWITEMCLASS(kind, 0, 1, cls));
    JFEDCREATEPARAMS cp{kind, static_cast<WORD>(FormIsRunMode(d) ? JFED_CP_RUNMODE : 0), o};
    DWORD style = kind == JFED_KIND_FORM ? WS_CHILD | WS_VISIBLE | WS_VSCROLL | WS_HSCROLL
                                         : JFEDGETDRAWITEMDWORD(kind, 0, 1) | WS_VISIBLE;
    return CreateWindow(cls, text, style, r.left, r.top, r.right - r.left, r.bottom - r.top, parent, nullptr, nullptr,
                        &cp);
  }
  FormObject* Child(LPCSTR cls, WORD kind, RECT r, HWND* window, const char* text = "") {
    FormObject* o = Add(cls, form);
    *window = Make(o, kind, formWindow, r, text);
    return o;
  }
  // Run mode: the form window made again in it (its children after it).
  void RunMode() {
    d->flagsA &= ~FORMA_DESIGN;
    DestroyWindow(formWindow);
    formWindow = d->formWindow = Make(form, JFED_KIND_FORM, documentWindow, RECT{0, 0, 380, 260});
  }

  // The objects' messages since the log was last cleared, as a message table.
  static ::testing::AssertionResult ObjectMessages(const std::vector<Expect>& expected,
                                                   std::vector<UINT> only = {}) {
    msgrec::Log().clear();
    for (const formtest::Sent& s : formtest::Log())
      if (only.empty() || std::count(only.begin(), only.end(), s.message))
        msgrec::Log().push_back({s.object->window, s.message, static_cast<WPARAM>(s.p1), s.p2, 0});
    return msgrec::Sequence(expected);
  }
  static void Record() {
    formtest::Log().clear();
    formtest::Logging() = true;
  }
};

TEST_F(FormHooks, AreInstalledInTheirOrderWithTheUnbuiltOnesZero) {
  int n;
  const WORD* run = FomRunHookOrder(&n);
  EXPECT_EQ(std::vector<WORD>(run, run + n), (std::vector<WORD>{0, 1, 4, 10, 11, 28, 16, 40, 19, 20, 17, 18, 21, 22,
                                                                14, 25, 27, 30, 31, 32, 33, 34, 36, 46, 23}));
  const WORD* design = FomDesignHookOrder(&n);
  EXPECT_EQ(std::vector<WORD>(design, design + n), (std::vector<WORD>{3, 26, 15, 12, 5, 6, 7, 9, 13, 24, 37}));
  // Zero: the hooks without procedure, and those whose service is not built yet.
  for (WORD h : {10, 13, 17, 18, 19, 20, 31, 33}) EXPECT_EQ(JFEDGETHOOK(h), nullptr) << h;
  for (WORD h : {0, 1, 3, 4, 5, 6, 7, 9, 11, 12, 14, 15, 16, 21, 22, 23, 24, 25, 26, 27, 28, 30, 32, 34, 36, 37, 40, 46})
    EXPECT_NE(JFEDGETHOOK(h), nullptr) << h;
}

// Creation binds the object and its window both ways; destruction tells the object
// (its pick list goes) and then unbinds it; a window whose object went first tells none.
TEST_F(FormHooks, CreationBindsAndDestructionUnbinds) {
  Record();
  HWND w;
  FormObject* field = Child("Datenfeld", JFED_KIND_FIELD, RECT{10, 10, 110, 30}, &w);
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(field->window, w);
  EXPECT_EQ(FetGetWindowObject(w), field);
  EXPECT_EQ(FrtFindObjectByWindow(w), field);
  EXPECT_TRUE(ObjectMessages({}, {FOMM_DESTROYPICKLIST}));
  DestroyWindow(w);
  EXPECT_TRUE(ObjectMessages({{FOMM_DESTROYPICKLIST, nullptr, 0, 0}}, {FOMM_DESTROYPICKLIST}));
  EXPECT_EQ(field->window, nullptr);

  HWND other;
  FormObject* label = Child("Beschriftung", JFED_KIND_STATIC, RECT{10, 40, 110, 60}, &other, "Name:");
  FomDestroyObject(label);
  Record();
  DestroyWindow(other);
  EXPECT_TRUE(formtest::Log().empty());
}

// The filter: what it passes to the object and the document, and the read-only choices
// of run mode that swallow what would change them.
TEST_F(FormHooks, FilterRoutesCommandsAndKeepsReadOnlyChoices) {
  HWND fieldWindow, comboWindow;
  FormObject* field = Child("Datenfeld", JFED_KIND_FIELD, RECT{10, 10, 110, 30}, &fieldWindow);
  FormObject* combo = Child("Einzeilige Auswahlliste", JFED_KIND_COMBO, RECT{10, 40, 110, 120}, &comboWindow);
  Record();
  LRESULT result = 0;
  EXPECT_FALSE(FETMSGFILTERTOP(&result, fieldWindow, WM_COMMAND, 7254, 0x00020003));
  EXPECT_FALSE(FETMSGFILTERTOP(&result, fieldWindow, WM_USER + 1, 0x1234, 0));
  EXPECT_FALSE(FETMSGFILTERTOP(&result, comboWindow, WM_USER + 1, 0x1234, 0));  // a field's only
  EXPECT_TRUE(ObjectMessages({{FOMM_COMMAND, fieldWindow, 7254, 0x00020003}, {FOMM_PICKLISTGONE, fieldWindow, 0x1234, 1}},
                             {FOMM_COMMAND, FOMM_PICKLISTGONE}));
  // Tab and Esc in a field's pick list close it later (Tab moves on).
  for (WPARAM key : {WPARAM(VK_TAB), WPARAM(VK_ESCAPE), WPARAM('A')})
    EXPECT_FALSE(FETMSGFILTERTOP(&result, fieldWindow, WM_VKEYTOITEM, key, 0));
  FomQueuedMessage q;
  ASSERT_TRUE(FomTakeMessage(&q, field, FOMM_CLOSEPICKLIST, FOMM_CLOSEPICKLIST, TRUE));
  EXPECT_EQ(q.p2, 1);
  ASSERT_TRUE(FomTakeMessage(&q, field, FOMM_CLOSEPICKLIST, FOMM_CLOSEPICKLIST, TRUE));
  EXPECT_EQ(q.p2, 0);
  EXPECT_FALSE(FomTakeMessage(&q, field, FOMM_CLOSEPICKLIST, FOMM_CLOSEPICKLIST, TRUE));
  // The table style is the document's answer.
  msgrec::Log().clear();
  EXPECT_TRUE(FETMSGFILTERTOP(&result, fieldWindow, KDM_GETTABLESTYLE, 0, 0x55));
  EXPECT_EQ(result, 77);
  EXPECT_TRUE(msgrec::Sequence({{KDM_GETTABLESTYLE, documentWindow, 0, 0x55}}));

  struct Case {
    bool run, readOnly;
    UINT message;
    WPARAM wParam;
    BOOL swallowed;
  } cases[] = {
      {true, true, WM_LBUTTONDOWN, 0, TRUE},  {true, true, WM_KEYDOWN, VK_DOWN, TRUE},
      {true, true, WM_KEYDOWN, VK_TAB, FALSE}, {true, true, WM_CHARTOITEM, 'x', TRUE},
      {true, true, WM_VKEYTOITEM, VK_TAB, FALSE}, {true, true, WM_LBUTTONDBLCLK, 0, TRUE},
      {true, false, WM_LBUTTONDOWN, 0, FALSE}, {false, true, WM_LBUTTONDOWN, 0, FALSE},
      {true, true, WM_SIZE, 0, FALSE},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.message << " run " << c.run << " read-only " << c.readOnly);
    d->flagsA = c.run ? 0 : FORMA_DESIGN;
    FomSetFlags(combo, FOMF_READONLY, c.readOnly);
    result = 0;
    EXPECT_EQ(FETMSGFILTERTOP(&result, comboWindow, c.message, c.wParam, 0), c.swallowed);
    EXPECT_EQ(result, c.swallowed ? 1 : 0);
  }
}

// Focus loss in run mode: an unchanged field is accepted and reports the loss, and so is
// a changed one the run time takes.
TEST_F(FormHooks, FocusLossAcceptedAndRefused) {
  RunMode();
  HWND aWindow, bWindow;
  Child("Datenfeld", JFED_KIND_FIELD, RECT{10, 10, 110, 30}, &aWindow, "Meier");
  Child("Datenfeld", JFED_KIND_FIELD, RECT{10, 40, 110, 60}, &bWindow, "Huber");
  SetFocus(aWindow);
  Record();
  SetFocus(bWindow);
  EXPECT_EQ(GetFocus(), bWindow);
  EXPECT_TRUE(ObjectMessages({{FOMM_LOSTFOCUS, aWindow}, {FOMM_GOTFOCUS, bWindow, reinterpret_cast<WPARAM>(d)}},
                             {FOMM_LOSTFOCUS, FOMM_GOTFOCUS}));
  EXPECT_EQ(d->currentObject, FetGetWindowObject(bWindow));

  // A change of a field without a row to keep it is taken as typed: the focus moves on.
  SendMessage(bWindow, WM_CHAR, 'x', 0);
  EXPECT_TRUE(JFEDISWINDOWMODIFIED(bWindow));
  Record();
  SetFocus(aWindow);
  EXPECT_EQ(GetFocus(), aWindow);
  EXPECT_TRUE(ObjectMessages({{FOMM_LOSTFOCUS, bWindow}, {FOMM_GOTFOCUS, aWindow, reinterpret_cast<WPARAM>(d)}},
                             {FOMM_LOSTFOCUS, FOMM_GOTFOCUS}));
  EXPECT_TRUE(FETVALIDATEUSEREDIT(bWindow, 0, 0));
  // In query-by-example mode the query's check decides.
  d->flagsA |= FORMA_QBE;
  EXPECT_FALSE(FETVALIDATEUSEREDIT(bWindow, 0, 0));
}

// The user events: run-mode start, an edit begun (told to the container), focus lost and
// gained; other events send nothing.
TEST_F(FormHooks, UserEventsReachTheObjects) {
  RunMode();
  HWND w;
  FormObject* field = Child("Datenfeld", JFED_KIND_FIELD, RECT{10, 10, 110, 30}, &w, "Meier");
  Record();
  FETUSEREVENTHANDLER(w, 100, 0, 0x4711);
  SendMessage(w, WM_CHAR, 'x', 0);  // the first change: event 3 from the editor
  SendMessage(w, WM_CHAR, 'y', 0);  // no second one
  FETUSEREVENTHANDLER(w, 5, 0, 0);
  FETUSEREVENTHANDLER(w, 6, 0, 0);
  FETUSEREVENTHANDLER(w, 42, 0, 0);
  EXPECT_TRUE(ObjectMessages({{FOMM_RUNINIT, w, 0x00010001, 0x4711},
                              {FOMM_BEGINEDIT, formWindow, reinterpret_cast<WPARAM>(field), 0},
                              {FOMM_LOSTFOCUS, w, 0, 0},
                              {FOMM_GOTFOCUS, w, reinterpret_cast<WPARAM>(d), 0}},
                             {FOMM_RUNINIT, FOMM_BEGINEDIT, FOMM_LOSTFOCUS, FOMM_GOTFOCUS}));
  // In query-by-example mode an edit is no change of a row.
  d->flagsA |= FORMA_QBE;
  Record();
  FETUSEREVENTHANDLER(w, 3, 0, 0);
  EXPECT_TRUE(ObjectMessages({}, {FOMM_BEGINEDIT}));
}

TEST_F(FormHooks, InputMasks) {
  HWND w;
  FormObject* field = Child("Datenfeld", JFED_KIND_FIELD, RECT{10, 10, 110, 30}, &w);
  const char* mask = nullptr;
  formtest::Answer() = [&](FormObject* o, UINT m, LPARAM, LPARAM, LRESULT* r) {
    if (o != field || m != FOMM_GETINPUTMASK) return false;
    *r = reinterpret_cast<LRESULT>(mask);
    return true;
  };
  struct Case {
    const char* mask;
    BOOL answer;
    const char* copied;
  } cases[] = {{"(999) 999-9999", TRUE, "(999) 999-9999"}, {"", FALSE, "-"}, {nullptr, FALSE, "-"},
               {"[Unformatiert]", FALSE, "-"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mask ? c.mask : "none");
    mask = c.mask;
    char buffer[64] = "-";
    WORD word = 9;
    EXPECT_EQ(FETGETINPUTMASK(w, buffer, &word), c.answer);
    EXPECT_STREQ(buffer, c.copied);
    EXPECT_EQ(word, 0);
  }
}

// A drop of marked children: asked, it is taken; moved or copied into a form window it is
// the designer's (with nothing marked nothing moves); onto anything else, or for an
// unknown code, it is not.
TEST_F(FormHooks, MoveToTakesFormWindowsOnly) {
  HWND w;
  Child("Datenfeld", JFED_KIND_FIELD, RECT{10, 10, 110, 30}, &w);
  struct Case {
    WORD code;
    HWND target;
    LRESULT answer;
  } cases[] = {{1, w, 1}, {2, formWindow, 1}, {3, formWindow, 1}, {2, w, 0}, {3, nullptr, 0}, {4, formWindow, 0}};
  for (const Case& c : cases) EXPECT_EQ(FETMOVETOHANDLER(c.code, 5, 5, 0, c.target, 0, formWindow), c.answer) << c.code;
  EXPECT_EQ(FomCountObjects(form), 1);
}

TEST_F(FormHooks, SmallHooks) {
  HWND fieldWindow, labelWindow;
  FormObject* field = Child("Datenfeld", JFED_KIND_FIELD, RECT{10, 10, 110, 30}, &fieldWindow);
  Child("Beschriftung", JFED_KIND_STATIC, RECT{10, 40, 150, 300}, &labelWindow, "x");
  char text[] = "abcdef";
  FETTRUNCATESTRING(text, 4);
  EXPECT_STREQ(text, "abc");
  FETTRUNCATESTRING(text, 0);  // nothing before the text
  FETTRUNCATESTRING(text, -3);
  EXPECT_STREQ(text, "abc");
  EXPECT_EQ(FETWINDOWATTRIBUTE(fieldWindow, 4), FALSE);
  EXPECT_EQ(FETWINDOWATTRIBUTE(fieldWindow, 2), TRUE);
  FomSetFlags(field, FOMF_READONLY, TRUE);
  EXPECT_EQ(FETWINDOWATTRIBUTE(fieldWindow, 2), TRUE);  // design mode edits anything
  d->flagsA &= ~FORMA_DESIGN;
  EXPECT_EQ(FETWINDOWATTRIBUTE(fieldWindow, 2), FALSE);
  EXPECT_EQ(FETWINDOWATTRIBUTE(labelWindow, 2), TRUE);
  EXPECT_TRUE(FETSHOWMARKEDSTATUS(fieldWindow));
  d->editWindow = documentWindow;
  EXPECT_FALSE(FETSHOWMARKEDSTATUS(fieldWindow));
  d->editWindow = nullptr;
  EXPECT_TRUE(FETVALIDATETABLEROW(nullptr, 3));
  // The layout: the children's extent with room for the scroll bars, in form coordinates.
  d->flagsA |= FORMA_DESIGN;
  int pages = 0, width = 0, height = 0, cx = 0, cy = 0;
  FETGETFORMCLIENTSIZE(formWindow, &cx, &cy);
  EXPECT_EQ(cx, 150);
  EXPECT_EQ(cy, 300);
  FETGETFORMPAGELAYOUT(formWindow, &pages, &width, &height);
  EXPECT_EQ(pages, 1);
  EXPECT_EQ(width, JFEDCOORDOFPIXEL(150 + 2 * GetSystemMetrics(SM_CXVSCROLL), JFED_AXIS_X, FormScale()));
  EXPECT_EQ(height, JFEDCOORDOFPIXEL(300 + 2 * GetSystemMetrics(SM_CYHSCROLL), JFED_AXIS_Y, FormScale()));
}

// Design: a click toggles a child's mark, or the marks of every member of its outermost
// group; a text edited in place becomes a label's caption; a moved child's rectangle is
// stored in form coordinates, also when the form is scrolled.
TEST_F(FormHooks, DesignHooksKeepMarksTextsAndPositions) {
  HWND aWindow, bWindow, cWindow;
  FormObject* a = Child("Datenfeld", JFED_KIND_FIELD, RECT{10, 10, 110, 30}, &aWindow);
  FormObject* b = Child("Beschriftung", JFED_KIND_STATIC, RECT{10, 40, 110, 60}, &bWindow, "Name:");
  FormObject* c = Child("Datenfeld", JFED_KIND_FIELD, RECT{10, 70, 110, 90}, &cWindow);
  Record();
  EXPECT_EQ(FETMARKHOOK(aWindow), 1);
  EXPECT_TRUE(a->flags & FOMF_MARKED);
  EXPECT_TRUE(JFEDISWINDOWMARKED(aWindow));
  EXPECT_EQ(FETMARKHOOK(aWindow), 1);
  EXPECT_FALSE(a->flags & FOMF_MARKED);
  EXPECT_TRUE(ObjectMessages({{FOMM_SELECTED, aWindow, 1}, {FOMM_DESELECTED, aWindow}},
                             {FOMM_SELECTED, FOMM_DESELECTED}));
  // A group of b and c: a click on either marks both.
  FomSetFlags(b, FOMF_MARKED, TRUE);
  FomSetFlags(c, FOMF_MARKED, TRUE);
  FormObject* group = FomCreateGroup(form, TRUE);
  ASSERT_NE(group, nullptr);
  FETUNMARKALL(formWindow);
  EXPECT_EQ(FETMARKHOOK(cWindow), 1);
  EXPECT_TRUE((b->flags & FOMF_MARKED) && (c->flags & FOMF_MARKED));
  EXPECT_FALSE(a->flags & FOMF_MARKED);
  EXPECT_EQ(FETMARKHOOK(nullptr), 0);

  // In-place text: a label's caption; a data field keeps none.
  d->flagsA &= ~FORMA_MODIFIED;
  EXPECT_TRUE(FETCHANGEDESIGNTEXT(bWindow, "Nachname:", 0));
  char caption[20] = "";
  FomGetProp(b, FOMP_CAPTION, caption, sizeof caption);
  EXPECT_STREQ(caption, "Nachname:");
  EXPECT_TRUE(d->flagsA & FORMA_MODIFIED);
  EXPECT_TRUE(FETCHANGEDESIGNTEXT(aWindow, "x", 0));
  EXPECT_FALSE(FomHasProp(a, FOMP_CAPTION));

  // Positions: moved, then scrolled and moved again.
  auto stored = [](FormObject* o) {
    FomRect r{};
    FomGetProp(o, FOMP_RECT, &r, sizeof r);
    return r;
  };
  auto coord = [](int pixels, WORD axis) { return JFEDCOORDOFPIXEL(pixels, axis, FormScale()); };
  MoveWindow(aWindow, 40, 100, 100, 20, TRUE);
  FETSAVEFORMCHILDPOSITION(aWindow);
  FomRect r = stored(a);
  EXPECT_EQ(r.left, coord(40, JFED_AXIS_X));
  EXPECT_EQ(r.top, coord(100, JFED_AXIS_Y));
  EXPECT_EQ(r.right, coord(140, JFED_AXIS_X));
  EXPECT_EQ(r.bottom, coord(120, JFED_AXIS_Y));
  // A child far below lets the form scroll.
  HWND far;
  Child("Datenfeld", JFED_KIND_FIELD, RECT{10, 900, 110, 920}, &far);
  JFEDERASEPAGELINES(formWindow);
  SendMessage(formWindow, WM_VSCROLL, SB_PAGEDOWN, 0);
  POINT origin = JFEDGETFORMPOINT(formWindow, 1);
  ASSERT_LT(origin.y, 0);
  RECT now;
  JFEDGETWINDOWRECTINPARENT(aWindow, &now);
  FETSAVEFORMCHILDPOSITION(aWindow);
  r = stored(a);
  EXPECT_EQ(r.top, coord(now.top - origin.y, JFED_AXIS_Y));
  EXPECT_EQ(r.top, coord(100, JFED_AXIS_Y));
}

// A tool command selects the editor's tool and becomes the one tool checked in the
// frame's menu; other commands are not tools.
TEST_F(FormHooks, ToolCommandsSelectAndCheck) {
  auto checked = [&](UINT id) { return (GetMenuState(menu, id, MF_BYCOMMAND) & MF_CHECKED) != 0; };
  EXPECT_TRUE(FetSelectToolCommand(d, 7392));
  EXPECT_EQ(JFEDGETDRAWITEM(), 4);
  EXPECT_EQ(d->toolCommand, 7392);
  EXPECT_TRUE(checked(7392));
  EXPECT_TRUE(FetSelectToolCommand(d, 7413));
  EXPECT_EQ(JFEDGETDRAWITEM(), 0);  // the selector is the plain pointer
  EXPECT_TRUE(checked(7413));
  EXPECT_FALSE(checked(7392));
  EXPECT_FALSE(checked(7411));
  for (WORD notTool : {7394, 7398, 7408, 7390, 7414}) {
    EXPECT_FALSE(FetSelectToolCommand(d, notTool)) << notTool;
  }
  EXPECT_EQ(d->toolCommand, 7413);
  JFEDSELECTDRAWITEM(0, TRUE);
}

}  // namespace
