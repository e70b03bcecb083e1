// The windows of the object tree: what each kind is created with, what object and window
// messages its creation sends, the first option button of a run, the background order,
// the reordering of marked children and a child made in a scrolled form.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "form/core/form_object_window.h"
#include "form/core/tests/window_fixture.h"
#include "form/designer/fet_services.h"
#include "form/runtime/frt_services.h"
#include "platform/appkrn/appkrn_protocol.h"
#include "platform/appkrn/appkrn_table.h"
#include "platform/win/exports.h"
#include "platform/win/win_dialog.h"
#include "tests/support/message_recorder.h"

namespace {

using formtest::Answer;
using formtest::FormWindows;
using formtest::Log;
using formtest::Logging;
using formtest::SentRects;

// The style each kind is created with: the editor's default for the kind, changed as the
// kind asks; every kind's window is the editor's of that kind, bound to its object.
TEST_F(FormWindows, EachKindGetsItsClassAndStyleInBothModes) {
  struct Case {
    LPCSTR cls;
    WORD kind;
    DWORD set, clear;
  } cases[] = {
      {"Datenfeld", JFED_KIND_FIELD, 0x00800000, 0x00040000},
      {"Mehrzeiliges Textfeld", JFED_KIND_MULTILINE, 0x00A01040 | ES_MULTILINE, 0x00040000},
      {"Optionsfeld", JFED_KIND_OPTION, 0x00000009, 0},
      {"Umschaltkästchen", JFED_KIND_CHECKBOX, BS_3STATE, 0x2},
      {"Auswahlliste", JFED_KIND_LIST, 0x00A00000, 0x00040000},
      {"Einzeilige Auswahlliste", JFED_KIND_COMBO, 0x00200000 | CBS_DROPDOWNLIST, 0},
      {"Gruppenrahmen", JFED_KIND_GROUP, BS_GROUPBOX, 0},
      {"Beschriftung", JFED_KIND_STATIC, WS_CHILD, 0},
      {"Linie", JFED_KIND_LINE, WS_CHILD, 0},
      {"Rahmen", JFED_KIND_FRAME, WS_CHILD, 0},
      {"Bild", JFED_KIND_PICTURE, WS_CHILD, 0},
  };
  FomWindowCreateInfo info{};
  EXPECT_EQ(FomGetWindowCreateInfo(form, &info, nullptr), JFED_KIND_FORM);
  EXPECT_EQ(info.style, 0x40300000u);
  FormObject* table = Add("Tabellenfenster", form);
  FormObject* column = Add("Tabellenspalte", table);
  EXPECT_EQ(FomGetWindowCreateInfo(column, &info, nullptr), FOMT_COLUMN);
  FomDestroyObject(table);
  for (bool run : {false, true}) {
    SCOPED_TRACE(run ? "run" : "design");
    std::vector<FormObject*> made;
    SHORT y = 0;
    for (const Case& c : cases) made.push_back(Child(c.cls, 100, y, 900, static_cast<SHORT>(y + 200))), y += 250;
    ASSERT_NE(Show(run), nullptr);
    EXPECT_EQ(GetDlgCtrlID(form->window), 0);
    for (size_t i = 0; i < made.size(); ++i) {
      SCOPED_TRACE(cases[i].cls);
      EXPECT_EQ(FomGetWindowCreateInfo(made[i], &info, nullptr), cases[i].kind);
      EXPECT_EQ(info.style & cases[i].set, cases[i].set);
      EXPECT_EQ(info.style & cases[i].clear, 0u);
      EXPECT_EQ(info.style & ~JFEDGETDRAWITEMDWORD(cases[i].kind, 0, 1) & ~cases[i].set, 0u);
      char cls[40];
      JFEDGETDRAWITEMCLASS(cases[i].kind, 0, 1, cls);
      EXPECT_STREQ(info.className, cls);
      ASSERT_NE(made[i]->window, nullptr);
      EXPECT_EQ(FetGetWindowObject(made[i]->window), made[i]);
      EXPECT_EQ(JFEDWINDOWTYPE(made[i]->window), cases[i].kind);
      EXPECT_GT(GetDlgCtrlID(made[i]->window), 0);
    }
    DestroyWindow(form->window);
    for (FormObject* o : made) FomDestroyObject(o);
    form->window = nullptr;
  }
}

TEST_F(FormWindows, AFieldAskingForSeveralLinesIsAMultiLineEditOnlyInRunMode) {
  FormObject* field = Child("Datenfeld", 0, 0, 1000, 500);
  Answer() = [field](FormObject* o, UINT m, LPARAM, LPARAM, LRESULT* r) {
    if (o != field || m != FOMM_GETSTYLE) return false;
    *r = ES_MULTILINE;
    return true;
  };
  FomWindowCreateInfo info{};
  ASSERT_NE(Show(false), nullptr);
  EXPECT_EQ(JFEDWINDOWTYPE(field->window), JFED_KIND_FIELD);
  EXPECT_EQ(FomGetWindowCreateInfo(field, &info, nullptr), JFED_KIND_FIELD);
  EXPECT_EQ(info.style & (ES_MULTILINE | 0x00200000), static_cast<DWORD>(ES_MULTILINE));  // asked, no scroll bar
  DestroyWindow(form->window);
  ASSERT_NE(Show(true), nullptr);
  EXPECT_EQ(JFEDWINDOWTYPE(field->window), JFED_KIND_MULTILINE);
  EXPECT_EQ(FomGetWindowCreateInfo(field, &info, nullptr), JFED_KIND_MULTILINE);
  EXPECT_EQ(info.style & (ES_MULTILINE | 0x00A01040), static_cast<DWORD>(ES_MULTILINE | 0x00A01040));
}

// Only the first option button of a run starts a group and is a tab stop; in run mode
// it alone is checked.
TEST_F(FormWindows, TheFirstOptionButtonOfARunStartsAGroup) {
  FormObject* a = Child("Optionsfeld", 0, 0, 800, 200);
  FormObject* b = Child("Optionsfeld", 0, 250, 800, 450);
  FormObject* box = Child("Umschaltkästchen", 0, 500, 800, 700);
  FormObject* c = Child("Optionsfeld", 0, 750, 800, 950);
  for (bool run : {false, true}) {
    SCOPED_TRACE(run ? "run" : "design");
    ASSERT_NE(Show(run), nullptr);
    struct {
      FormObject* o;
      DWORD groupTab;
      LRESULT checked;
    } expected[] = {{a, 0x00030000, run}, {b, 0, 0}, {box, 0x00010000, 0}, {c, 0x00030000, run}};
    for (auto& e : expected) {
      EXPECT_EQ(Style(e.o) & 0x00030000, e.groupTab);
      EXPECT_EQ(SendMessage(e.o->window, BM_GETCHECK, 0, 0), e.checked);
    }
    DestroyWindow(form->window);
  }
}

// What a window's creation tells its object and sends its window, per kind.
TEST_F(FormWindows, CreatingAChildSendsTheStepsOfItsKind) {
  ASSERT_NE(Show(), nullptr);
  struct Case {
    LPCSTR cls;
    std::vector<UINT> objectMessages;
    std::vector<msgrec::Expect> windowMessages;
  } cases[] = {
      {"Datenfeld", {FOMM_GETSTYLE, FOMM_ISVISIBLE}, {}},
      {"Umschaltkästchen", {FOMM_GETSTYLE, FOMM_ISVISIBLE, FOMM_SETCAPTION}, {}},
      {"Einzeilige Auswahlliste", {FOMM_GETSTYLE, FOMM_ISVISIBLE}, {{0x401, nullptr, 100}}},
      {"Rahmen", {FOMM_GETSTYLE, FOMM_SETDISPLAY, FOMM_ISVISIBLE}, {{1036, nullptr, 0}}},
      {"Linie", {FOMM_GETSTYLE, FOMM_SETDISPLAY, FOMM_ISVISIBLE}, {{1032, nullptr, 0}}},
      {"Bild",
       {FOMM_GETSTYLE, FOMM_SETDISPLAY, FOMM_ISVISIBLE},
       {{1575, nullptr, 2, 0x00640064}, {1574, nullptr, 5}, {1579, nullptr, 0, 0x60000000}, {1036, nullptr, 0}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cls);
    FormObject* o = Child(c.cls, 200, 100, 700, 400);
    Record();
    HWND w = FomCreateObjectWindow(o, form->window, TRUE, nullptr);
    ASSERT_NE(w, nullptr);
    FomFlushMessages(o);
    Logging() = false;
    UnhookWindowsHookEx(hook);
    hook = nullptr;
    std::vector<UINT> sent;
    for (const formtest::Sent& s : Log())
      if (s.object == o && s.message != FOMM_GETDEFTEXTCOLOR && s.message != FOMM_GETDEFBKCOLOR &&
          s.message != FOMM_CHILDNOTIFY && s.message != FOMM_GETDOCUMENT)
        sent.push_back(s.message);
    EXPECT_EQ(sent, c.objectMessages);
    EXPECT_TRUE(std::any_of(Log().begin(), Log().end(), [&](const formtest::Sent& s) {
      return s.object == o && s.message == FOMM_CHILDNOTIFY && s.p1 == FOMCN_WINDOWCREATED &&
             s.p2 == reinterpret_cast<LPARAM>(w);
    }));
    EXPECT_TRUE(msgrec::Sequence(c.windowMessages, [w](const msgrec::Logged& l) { return l.hwnd == w; }));
    // Frames, lines and pictures are told their rectangle in the form's pixels.
    FomPixelRect p;
    FomGetPixelRect(o, &p, nullptr);
    for (const RECT& r : SentRects()) {
      EXPECT_EQ(r.left, p.x);
      EXPECT_EQ(r.top, p.y);
      EXPECT_EQ(r.right, p.x + p.width);
      EXPECT_EQ(r.bottom, p.y + p.height);
    }
  }
}

// Lines, frames and group boxes lie behind the other children, the first in the child
// order in front of the later ones; only background children can change their order.
TEST_F(FormWindows, BackgroundWindowsLieBehindTheOthers) {
  FormObject* frame = Child("Rahmen", 0, 0, 3000, 2000);
  FormObject* field = Child("Datenfeld", 100, 100, 900, 300);
  FormObject* line = Child("Linie", 0, 1000, 3000, 1000);
  FormObject* group = Child("Gruppenrahmen", 1000, 100, 2000, 900);
  FormObject* label = Child("Beschriftung", 100, 400, 900, 600);
  ASSERT_NE(Show(), nullptr);
  std::vector<HWND> z = ZOrder();
  std::vector<HWND> expected{label->window, field->window, frame->window, line->window, group->window};
  EXPECT_EQ(z, expected);
  EXPECT_EQ(FETGETBKGDWINDOW(0, nullptr, JFED_BKGD_FIRST, form), frame->window);
  EXPECT_EQ(FETGETBKGDWINDOW(0, frame->window, JFED_BKGD_NEXT, form), line->window);
  EXPECT_EQ(FETGETBKGDWINDOW(0, group->window, JFED_BKGD_NEXT, form), nullptr);
  EXPECT_EQ(FETGETBKGDWINDOW(0, frame->window, 3, form), nullptr);

  struct {
    std::vector<FormObject*> marked;
    BOOL both;
  } states[] = {{{}, FALSE}, {{line, field}, FALSE}, {{line, frame}, TRUE}, {{group}, TRUE}};
  for (auto& s : states) {
    for (FormObject* c : Order()) c->flags &= ~FOMF_MARKED;
    for (FormObject* m : s.marked) m->flags |= FOMF_MARKED;
    BOOL front = 2, back = 2;
    FomGetMarkedOrderState(form->window, &front, &back);
    EXPECT_EQ(front, s.both);
    EXPECT_EQ(back, s.both);
  }
  // The group to the back: it goes to the start of the children, and to the front of
  // the background windows.
  FomReorderMarked(form->window, 1);
  EXPECT_EQ(Order(), (std::vector<FormObject*>{group, frame, field, line, label}));
  z = ZOrder();
  expected = {label->window, field->window, group->window, frame->window, line->window};
  EXPECT_EQ(z, expected);
}

TEST_F(FormWindows, MarkedChildrenMoveToTheFrontOrBackInTheirOrder) {
  struct {
    WORD flag;
    const char* result;
  } cases[] = {{0, "ACBD"}, {1, "BDAC"}};
  for (auto& c : cases) {
    std::map<FormObject*, char> names;
    for (char n : std::string("ABCD")) {
      FormObject* o = Child("Datenfeld", 0, 0, 500, 200);
      names[o] = n;
      if (n == 'B' || n == 'D') o->flags |= FOMF_MARKED;
    }
    ASSERT_NE(Show(), nullptr);
    FomReorderMarked(form->window, c.flag);
    std::string order;
    for (FormObject* o : Order()) order += names[o];
    EXPECT_EQ(order, c.result) << c.flag;
    DestroyWindow(form->window);
    for (FormObject* o : Order()) FomDestroyObject(o);
  }
}

// A child made while the form is scrolled stands where the form's coordinates put it,
// and its rectangle read back from the window is the one it was made from.
TEST_F(FormWindows, AChildMadeInAScrolledFormKeepsItsFormPosition) {
  // A form of two pages of 10 by 10 inches, scrolled a little each way.
  JFEDSETHOOK(JFEDHOOK_GETFORMPAGELAYOUT, win::AsFarProc(+[](HWND, int* pages, int* width, int* height) {
                *pages = 2;
                *width = *height = 10000;
              }));
  ASSERT_NE(Show(), nullptr);
  SendMessage(form->window, WM_HSCROLL, SB_THUMBPOSITION, 30);
  SendMessage(form->window, WM_VSCROLL, SB_THUMBPOSITION, 50);
  JFEDSETHOOK(JFEDHOOK_GETFORMPAGELAYOUT, nullptr);
  ASSERT_EQ(JFEDGETFORMPOINT(form->window, 1).x, -30);
  ASSERT_EQ(JFEDGETFORMPOINT(form->window, 1).y, -50);
  FormObject* field = Child("Datenfeld", 1000, 2000, 2000, 2250);
  ASSERT_NE(FomCreateObjectWindow(field, form->window, TRUE, nullptr), nullptr);
  FomPixelRect p;
  FomGetPixelRect(field, &p, nullptr);
  RECT r;
  JFEDGETWINDOWRECTINPARENT(field->window, &r);
  EXPECT_EQ(r.left, p.x - 30);
  EXPECT_EQ(r.top, p.y - 50);
  FomRect before = field->rect;
  ASSERT_TRUE(FomSetRectFromPixels(field, form->window, &r));
  EXPECT_EQ(field->rect.left, before.left);
  EXPECT_EQ(field->rect.top, before.top);
  EXPECT_EQ(field->rect.right, before.right);
}

TEST_F(FormWindows, TheRunModeFormWindowHoldsItsChildrenExtent) {
  FormObject* a = Child("Datenfeld", 100, 100, 1000, 300);
  FormObject* b = Child("Beschriftung", 2000, 1500, 3000, 1700);
  ASSERT_NE(Show(true), nullptr);
  RECT ra, rb;
  JFEDGETWINDOWRECTINPARENT(a->window, &ra);
  JFEDGETWINDOWRECTINPARENT(b->window, &rb);
  EXPECT_EQ(JFEDGETOURWINDOWLONG(form->window, 4), MAKELONG(std::max(ra.right, rb.right), rb.bottom));
}

// The form window is the editor's form, with the document's grid and snap in design mode.
TEST_F(FormWindows, TheFormWindowTakesGridAndSnapFromItsDocument) {
  struct {
    WORD flagsA;
    WORD formFlags;
  } cases[] = {{FORMA_DESIGN, JFED_FF_FORM},
               {FORMA_DESIGN | FORMA_GRID, JFED_FF_FORM | JFED_FF_SHOWGRID},
               {FORMA_DESIGN | FORMA_SNAP | FORMA_GRID, JFED_FF_FORM | JFED_FF_SHOWGRID | JFED_FF_SNAPTOGRID},
               {FORMA_SNAP | FORMA_GRID, JFED_FF_FORM}};  // run mode: neither
  for (auto& c : cases) {
    doc->flagsA = c.flagsA;
    ASSERT_NE(FomCreateObjectWindow(form, documentWindow, TRUE, nullptr), nullptr);
    EXPECT_EQ(JFEDGETFORMFLAGS(form->window), c.formFlags) << c.flagsA;
    EXPECT_EQ(FormDocOfWindow(form->window), doc);
    EXPECT_EQ(FormIsRunMode(form->window), !(c.flagsA & FORMA_DESIGN));
    DestroyWindow(form->window);
  }
}

// An object asked for its window gets it under its parent's window, marked when asked;
// a class without windows gets none.
TEST_F(FormWindows, AnObjectMakesItsWindowWhenAsked) {
  ASSERT_NE(Show(), nullptr);
  FormObject* field = Child("Datenfeld", 100, 100, 1000, 300);
  HWND w = reinterpret_cast<HWND>(FomSendMessage(field, FOMM_CREATEWINDOW, MAKELONG(1, 1), 0));
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(field->window, w);
  EXPECT_EQ(GetParent(w), form->window);
  EXPECT_TRUE(IsWindowVisible(w));
  EXPECT_TRUE(field->flags & FOMF_MARKED);
  EXPECT_TRUE(JFEDISWINDOWMARKED(w));
  FormObject* group = Add("", form);
  EXPECT_EQ(FomSendMessage(group, FOMM_CREATEWINDOW, MAKELONG(0, 1), 0), 0);
}

// A child whose window cannot be made takes the form window with it; no object goes on
// naming a window that is gone.
TEST_F(FormWindows, AChildThatCannotBeMadeFailsTheWholeFormWindow) {
  FormObject* field = Child("Datenfeld", 100, 100, 1000, 300);
  Child("Tabellenfenster", 100, 500, 3000, 2000);  // no display record: no create block
  EXPECT_EQ(Show(), nullptr);
  EXPECT_EQ(form->window, nullptr);
  EXPECT_EQ(field->window, nullptr);
  EXPECT_EQ(GetWindow(documentWindow, GW_CHILD), nullptr);
}

// The display records of frames, pictures and table columns: given, kept or defaulted,
// and for frames and pictures the style their window is sent.
TEST_F(FormWindows, DisplaySettersStoreTheRecordAndTellTheWindowItsStyle) {
  ASSERT_NE(Show(), nullptr);
  FormObject* frame = Child("Rahmen", 100, 100, 1000, 1000);
  FormObject* picture = Child("Bild", 1100, 100, 2000, 1000);
  ASSERT_TRUE(FomCreateObjectWindow(frame, form->window, TRUE, nullptr));
  ASSERT_TRUE(FomCreateObjectWindow(picture, form->window, TRUE, nullptr));
#pragma pack(push, 1)
  struct Display {
    WORD flags, thickness;
    DWORD style;
  };
#pragma pack(pop)
  auto stored = [](FormObject* o) {
    Display d{0xFFFF, 0xFFFF, 0xFFFFFFFF};
    EXPECT_EQ(FomGetProp(o, FOMP_DISPLAY, &d, sizeof d), static_cast<int>(sizeof d));
    return d;
  };
  auto sentStyle = [this](FormObject* o) -> LPARAM {
    LPARAM style = -1;
    for (const msgrec::Logged& l : msgrec::Log())
      if (l.hwnd == o->window && l.msg == 1025) style = l.lParam;
    return style;
  };
  FomSetProp(picture, FOMP_BINDING, "EMPLOYEES\0PHOTO\0", 17);
  const Display rounded{1, 3, 0x10000}, damaged{0, 0x207, 0x400};
  struct {
    FormObject* o;
    const Display* given;
    Display record;
    LPARAM style;
  } cases[] = {
      {frame, nullptr, {0, 1, 0x200}, 0x201},                     // the default
      {frame, &rounded, {1, 3, 0x10000}, 0x10013},  // rounded, etched, 3 wide
      {frame, nullptr, {1, 3, 0x10000}, 0x10013},                 // the stored one stays
      {frame, &damaged, {0, 0x207, 0x400}, 0x407},  // a damaged thickness
      {picture, nullptr, {0, 1, 0x200}, 0x381},                   // bound: 0x180 besides
  };
  for (auto& c : cases) {
    Record();
    BOOL answer = c.o == frame ? FetSetFrameDisplay(c.o, c.given, TRUE) : FetSetPictureDisplay(c.o, c.given, TRUE);
    EXPECT_TRUE(answer);
    Display d = stored(c.o);
    EXPECT_EQ(d.flags, c.record.flags);
    EXPECT_EQ(d.thickness, c.record.thickness);
    EXPECT_EQ(d.style, c.record.style);
    EXPECT_EQ(sentStyle(c.o), c.style);
    UnhookWindowsHookEx(hook);
    hook = nullptr;
  }
  // A frame without window still gets its record.
  FormObject* loose = Child("Rahmen", 0, 0, 10, 10);
  EXPECT_TRUE(FetSetFrameDisplay(loose, nullptr, FALSE));
  EXPECT_EQ(stored(loose).style, 0x200u);

  FormObject* table = Add("Tabellenfenster", form);
  FormObject* column = Add("Tabellenspalte", table);
  BYTE record[44];
  EXPECT_TRUE(FetSetColumnDisplay(column, nullptr, TRUE));
  ASSERT_EQ(FomGetProp(column, FOMP_DISPLAY, record, sizeof record), 44);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(record), 44), std::string(44, '\0'));
  BYTE given[44] = {2, 0, 1, 0, '#', '0'};
  EXPECT_TRUE(FetSetColumnDisplay(column, given, TRUE));
  EXPECT_TRUE(FetSetColumnDisplay(column, nullptr, TRUE));
  ASSERT_EQ(FomGetProp(column, FOMP_DISPLAY, record, sizeof record), 44);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(record), 44), std::string(reinterpret_cast<char*>(given), 44));
}

// The create block of a table window: a head from its display word, one entry per column
// and one empty, the titles behind.
TEST_F(FormWindows, TheTableCreateBlockDescribesTheColumns) {
  FormObject* table = Child("Tabellenfenster", 100, 100, 3000, 2000);
  EXPECT_EQ(FetTableMakeCreateBlock(FALSE, table), nullptr);  // no display word
  struct {
    bool run;
    WORD display;
    BYTE s6, s7, s8;
    WORD word12;
  } heads[] = {
      {false, 0, 0x66, 0x69, 0x18, 0},      {false, 0x7F, 0xE6, 0xE9, 0x1B, 9},
      {true, 0, 0x08, 0x69, 0x18, 0},       {true, 0x06, 0x0E, 0x69, 0x18, 0},
      {true, 0x39, 0x88, 0xE9, 0x1B, 0},
  };
  for (auto& h : heads) {
    SCOPED_TRACE(h.display);
    FomSetProp(table, FOMP_DISPLAY, &h.display, sizeof h.display);
    HGLOBAL block = FetTableMakeCreateBlock(h.run, table);
    ASSERT_NE(block, nullptr);
    EXPECT_GE(GlobalSize(block), TableCreateBlockSize(1));
    auto* b = static_cast<TableCreateBlock*>(GlobalLock(block));
    EXPECT_EQ(b->columnCount, 0);
    EXPECT_EQ(b->rowLimit, 100);
    EXPECT_EQ(b->initialView, 1);
    EXPECT_EQ(b->style[0], h.s6);
    EXPECT_EQ(b->style[1], h.s7);
    EXPECT_EQ(b->style[2], h.s8);
    EXPECT_EQ(b->word12, h.word12);
    EXPECT_EQ(b->thumbWidth, GetSystemMetrics(SM_CXHTHUMB));
    EXPECT_EQ(b->reserved16[0], 0xFF);
    EXPECT_EQ(b->columns[0].pixelWidth, 0);
    EXPECT_EQ(b->columns[0].title, nullptr);
    GlobalUnlock(block);
    GlobalFree(block);
  }
  FormObject* named = Child("Tabellenspalte", 0, 0, 1000, 0, table);
  FomSetProp(named, FOMP_CAPTION, "Name", 5);
  BYTE right[44] = {0x02, 0, 0x02};
  FomSetProp(named, FOMP_DISPLAY, right, sizeof right);
  FormObject* hidden = Child("Tabellenspalte", 0, 0, 500, 0, table);
  hidden->flags |= FOMF_HIDDEN | FOMF_NOSAVE;
  hidden->dataType = 6;
  struct {
    bool run;
    WORD flags[2];
  } columns[] = {{false, {0x0003, 0x2002}}, {true, {0x0483, 0x2002}}};
  for (auto& c : columns) {
    HGLOBAL block = FetTableMakeCreateBlock(c.run, table);
    ASSERT_NE(block, nullptr);
    auto* b = static_cast<TableCreateBlock*>(GlobalLock(block));
    ASSERT_EQ(b->columnCount, 2);
    FomPixelRect p;
    FomGetPixelRect(named, &p, nullptr);
    EXPECT_EQ(b->columns[0].pixelWidth, p.width);
    EXPECT_EQ(b->columns[0].dataWidth, 100);
    EXPECT_EQ(b->columns[0].flags, c.flags[0]);
    EXPECT_EQ(b->columns[1].flags, c.flags[1]);
    EXPECT_EQ(b->columns[0].isLong, 0);
    EXPECT_EQ(b->columns[1].isLong, 1);
    EXPECT_STREQ(b->columns[0].title, "Name");
    EXPECT_STREQ(b->columns[1].title, "(Untitled)");
    EXPECT_EQ(b->columns[2].flags, 0);
    GlobalUnlock(block);
    GlobalFree(block);
  }
}

// A table window shows its columns; the user's new width and order go into the objects,
// and a rebuild after a new column binds every column again.
TEST_F(FormWindows, ATableWindowsColumnsFollowTheirObjects) {
  FormObject* table = Child("Tabellenfenster", 100, 100, 4000, 2000);
  WORD display = 118;
  FomSetProp(table, FOMP_DISPLAY, &display, sizeof display);
  FormObject* a = Child("Tabellenspalte", 0, 0, 1000, 0, table);
  FormObject* b = Child("Tabellenspalte", 0, 0, 800, 0, table);
  FomSetProp(b, FOMP_CAPTION, "Zweite", 7);
  ASSERT_NE(Show(), nullptr);
  ASSERT_NE(table->window, nullptr);
  EXPECT_EQ(JFEDWINDOWTYPE(table->window), JFED_KIND_TABLE);
  EXPECT_EQ(FetGetWindowObject(table->window), table);
  for (FormObject* c : {a, b}) {
    ASSERT_NE(c->window, nullptr);
    EXPECT_EQ(FetGetWindowObject(c->window), c);
    EXPECT_EQ(JFEDWINDOWTYPE(c->window), JFED_KIND_COLUMN);
  }
  char heading[32] = "";
  GetWindowText(reinterpret_cast<HWND>(SendMessage(table->window, TBLM_GETCOLUMNWINDOW, 1 | 0x8000, 0)), heading,
                sizeof heading);
  EXPECT_STREQ(heading, "Zweite");

  WORD idA = FetColumnControlId(a->window), idB = FetColumnControlId(b->window);
  SendMessage(table->window, TBLM_SETCOLUMNWIDTH, idA, 140);
  FETTABLEWNDPROCNOTIFY(table->window, TBLN_WIDTHCHANGED, idA);
  EXPECT_EQ(a->rect.right - a->rect.left, JFEDCOORDOFPIXEL(140, JFED_AXIS_X, nullptr));
  // The last column moved to the front is the first child.
  SendMessage(table->window, TBLM_SETCOLUMNPOS, idB, 0);
  FETTABLEWNDPROCNOTIFY(table->window, TBLN_COLUMNMOVED, idB);
  EXPECT_EQ(table->firstChild, b);
  SendMessage(table->window, TBLM_SETCOLUMNPOS, idB, 1);
  FETTABLEWNDPROCNOTIFY(table->window, TBLN_COLUMNMOVED, idB);
  EXPECT_EQ(table->firstChild, a);

  FormObject* c = Child("Tabellenspalte", 0, 0, 600, 0, table);
  c->flags |= FOMF_MARKED;
  ASSERT_TRUE(FomCreateWindowsForMarked(form->window, nullptr));
  EXPECT_EQ(SendMessage(table->window, TBLM_GETCOLUMNCOUNT, 0, 0), 3);
  for (FormObject* o : {a, b, c}) {
    ASSERT_NE(o->window, nullptr);
    EXPECT_EQ(FetGetWindowObject(o->window), o);
  }
  EXPECT_TRUE(JFEDISWINDOWMARKED(c->window));
  // A table window whose columns changed is laid out again, once.
  FomDestroyObject(c);
  SetWindowWord(table->window, 4, 1);
  FomRelayoutTableWindows(form->window);
  EXPECT_EQ(SendMessage(table->window, TBLM_GETCOLUMNCOUNT, 0, 0), 2);
  EXPECT_EQ(GetWindowWord(table->window, 4), 0);
}

}  // namespace
