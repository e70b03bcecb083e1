// The design hooks on the kernel's form editor: a child drawn with the palette's column
// choice, a used column, the marking rule, the editor's permissions by action kind, a
// drag and a size recorded for undo, the label placement and the duplicator.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "form/core/cls_table.h"
#include "form/designer/tests/design_fixture.h"

namespace {

using designtest::DesignFixture;
using msgrec::Expect;

const std::string kPhone("EMPLOYEES\0PHONE\0", 17);

struct DesignHooks : DesignFixture {
  FormObject* LabelOf(FormObject* field) {
    for (FormObject* c : Children())
      if (c != field && c->type == FOMT_LABEL) return c;
    return nullptr;
  }
};

// Drawn with "Daten&feld" and the column PHONE chosen: the palette is asked for the
// choice and its pointer tool reset; the field is bound and named after the column, the
// form takes the table, a label "PHONE:" stands left of the field, both are marked and
// one create entry holds both, which undo takes back.
TEST_F(DesignHooks, AFieldDrawnWithAPaletteChoiceIsBoundLabelledAndOneEntry) {
  ShowForm();
  MakePalette(kPhone);
  HWND box = GetDlgItem(palette, PALC_POINTERTOOLS);
  RECT r{120, 40, 220, 60};
  HWND w = FETCREATEFORMCHILD(formWindow, FOMT_FIELD, &r);
  ASSERT_NE(w, nullptr);
  EXPECT_TRUE(msgrec::Sequence({{PALM_HASCHOICE, palette, 0},
                                {PALM_CHOICESIZE, palette},
                                {PALM_GETCHOICE, palette},
                                {TBXM_SELECT, box, 0, MAKELONG(1, 1)}}));
  FormObject* field = FetGetWindowObject(w);
  ASSERT_NE(field, nullptr);
  void* binding;
  WORD length;
  ASSERT_TRUE(FomGetPropPtr(field, FOMP_BINDING, &binding, &length));
  EXPECT_EQ(std::string(static_cast<const char*>(binding), length), kPhone);
  EXPECT_EQ(Text(field, FOMP_NAME), "PHONE");
  EXPECT_EQ(Text(form, FOMP_TABLE), "EMPLOYEES");
  EXPECT_FALSE(doc->flagsA & FORMA_COLUMNCHOICE);
  FormObject* label = LabelOf(field);
  ASSERT_NE(label, nullptr);
  EXPECT_EQ(Text(label, FOMP_CAPTION), "PHONE:");
  RECT at;
  JFEDGETWINDOWRECTINPARENT(label->window, &at);
  EXPECT_EQ(at.right, 120 - GetSystemMetrics(SM_CXDLGFRAME));
  EXPECT_TRUE((field->flags & FOMF_MARKED) && (label->flags & FOMF_MARKED));
  EXPECT_TRUE(IsWindowVisible(w) && IsWindowVisible(label->window));

  FetUndoEntry e = Newest(documentWindow);
  EXPECT_EQ(e.action, FET_UNDO_CREATE);
  EXPECT_EQ(ListedIdentities(e.data), (std::vector<DWORD>{field->identity, label->identity}));
  EXPECT_EQ(EntryCount(), 1);
  FetUndo(documentWindow);
  EXPECT_TRUE(Children().empty());
  EXPECT_FALSE(IsWindow(w));
  EXPECT_EQ(EntryCount(), 0);  // undoing records nothing
}

// A second field drawn on the same column stays unbound and the Column dialog (7246)
// opens for it; the choice stays pending.
TEST_F(DesignHooks, ADrawnFieldOnAUsedColumnAsksForAColumn) {
  ShowForm();
  MakePalette(kPhone);
  RECT r{120, 40, 220, 60};
  ASSERT_NE(FETCREATEFORMCHILD(formWindow, FOMT_FIELD, &r), nullptr);
  doc->flagsA |= FORMA_COLUMNCHOICE;
  formtest::Log().clear();
  formtest::Logging() = true;
  RECT second{120, 80, 220, 100};
  HWND w = FETCREATEFORMCHILD(formWindow, FOMT_FIELD, &second);
  formtest::Logging() = false;
  ASSERT_NE(w, nullptr);
  FormObject* field = FetGetWindowObject(w);
  EXPECT_FALSE(FomHasProp(field, FOMP_BINDING));
  EXPECT_TRUE(doc->flagsA & FORMA_COLUMNCHOICE);
  bool asked = std::any_of(formtest::Log().begin(), formtest::Log().end(), [&](const formtest::Sent& s) {
    return s.object == field && s.message == FOMM_COMMAND && LOWORD(s.p1) == 7246;
  });
  EXPECT_TRUE(asked);
}

// A table window drawn with three columns chosen: its place is asked first, it takes the
// table as its name and table, and gets the three columns in the list's order, named and
// captioned after them.
TEST_F(DesignHooks, ATableWindowDrawnWithThreeColumns) {
  // Table windows and their columns answer as their real classes.
  formtest::Answer() = [](FormObject* o, UINT m, LPARAM p1, LPARAM p2, LRESULT* r) {
    if (o->type == FOMT_TABLE) return *r = FormTableWindow(o, m, p1, p2), true;
    if (o->type == FOMT_COLUMN) return *r = FormTableColumn(o, m, p1, p2), true;
    return false;
  };
  ShowForm();
  static const char kThree[] = "EMPLOYEES\0LASTNAME\0EMPLOYEES\0FIRSTNAME\0EMPLOYEES\0PHONE\0";
  MakePalette(std::string(kThree, sizeof kThree - 1));
  RECT r{20, 20, 300, 140};
  HWND w = FETCREATEFORMCHILD(formWindow, FOMT_TABLE, &r);
  formtest::Answer() = nullptr;
  ASSERT_NE(w, nullptr);
  EXPECT_TRUE(msgrec::Sequence({{PALM_HASCHOICE, palette, 1},
                                {PALM_CHOICESIZE, palette},
                                {PALM_GETCHOICE, palette},
                                {PALM_HASCHOICE, palette, 0},
                                {PALM_CHOICESIZE, palette},
                                {PALM_GETCHOICE, palette},
                                {TBXM_SELECT, nullptr, 0, MAKELONG(1, 1)}}));
  FormObject* table = FetGetWindowObject(w);
  ASSERT_NE(table, nullptr);
  EXPECT_EQ(Text(table, FOMP_TABLE), "EMPLOYEES");
  EXPECT_EQ(Text(table, FOMP_NAME), "EMPLOYEES");
  std::vector<std::string> names, captions;
  for (FormObject* c : Children(table)) {
    names.push_back(Text(c, FOMP_NAME));
    captions.push_back(Text(c, FOMP_CAPTION));
  }
  EXPECT_EQ(names, (std::vector<std::string>{"LASTNAME", "FIRSTNAME", "PHONE"}));
  EXPECT_EQ(captions, names);
  EXPECT_EQ(doc->currentObject, table);
  EXPECT_EQ(Newest(documentWindow).action, FET_UNDO_CREATE);
}

// Without a chosen table a table window cannot be drawn at the top of the form.
TEST_F(DesignHooks, ATableWindowNeedsAChosenTable) {
  ShowForm();
  win::automation::AnswerMessageBox("Tabellenfenster", IDOK);
  RECT r{20, 20, 300, 140};
  EXPECT_EQ(FETCREATEFORMCHILD(formWindow, FOMT_TABLE, &r), nullptr);
  EXPECT_TRUE(Children().empty());
  EXPECT_EQ(EntryCount(), 0);
}

// All marked children share one parent: a column may not join marked fields, nor a
// field marked columns; siblings may.
TEST_F(DesignHooks, MarkingKeepsOneParent) {
  FormObject* a = Child("Datenfeld", 100, 100, 1000, 300);
  FormObject* b = Child("Datenfeld", 100, 400, 1000, 600);
  FormObject* table = Child("Tabellenfenster", 100, 700, 3000, 1500);
  FormObject* c1 = Add("Tabellenspalte", table);
  FormObject* c2 = Add("Tabellenspalte", table);
  std::vector<HWND> windows;
  for (FormObject* o : {form, a, b, table, c1, c2}) {
    o->window = CreateWindow("STATIC", "", WS_CHILD, 0, 0, 10, 10, documentWindow, nullptr, nullptr, nullptr);
    FetSetWindowObject(o->window, o);
    windows.push_back(o->window);
  }
  struct Case {
    FormObject* marked;
    FormObject* joining;
    BOOL allowed;
  } cases[] = {{nullptr, c1, TRUE}, {a, b, TRUE}, {a, c1, FALSE}, {c1, a, FALSE}, {c1, c2, TRUE}, {a, table, TRUE}};
  for (const Case& k : cases) {
    for (FormObject* o : {a, b, c1, c2}) FomSetFlags(o, FOMF_MARKED, FALSE);
    if (k.marked) FomSetFlags(k.marked, FOMF_MARKED, TRUE);
    EXPECT_EQ(FETCANSHIFTMARKCHILD(k.joining->window), k.allowed)
        << (k.marked ? k.marked->type : 0) << " " << k.joining->type;
    EXPECT_EQ(FetMarkedParent(form->window), k.marked ? k.marked->parent->window : nullptr);
  }
  for (FormObject* o : {form, a, b, table, c1, c2}) o->window = nullptr;
  for (HWND w : windows) DestroyWindow(w);
}

// The editor's edit action kinds: the form's own kinds are refused, a move, size and
// in-place edit are allowed for children only.
TEST_F(DesignHooks, EditActionKinds) {
  Child("Datenfeld", 100, 100, 1000, 300);
  ShowForm();
  HWND child = form->firstChild->window;
  struct Case {
    WORD kind;
    BOOL child, form;
  } cases[] = {{1, 0, 0},
               {JFED_ACTION_MOVE, 1, 0},
               {JFED_ACTION_SIZE, 1, 0},
               {4, 1, 1},
               {5, 1, 1},
               {JFED_ACTION_EDITTEXT, 1, 0},
               {7, 1, 1},
               {8, 0, 0},
               {9, 0, 0},
               {12, 1, 1}};
  for (const Case& c : cases) {
    EXPECT_EQ(FETCANEDITWINDOW(child, c.kind), c.child) << c.kind;
    EXPECT_EQ(FETCANEDITWINDOW(formWindow, c.kind), c.form) << c.kind;
  }
}

// A drag moves the marked children (the editor asks kind 2, then brackets it with
// codes 12 and 13): one move entry with the old rectangles; shift+arrow sizes, one size
// entry. Undo puts each back.
TEST_F(DesignHooks, MovesAndSizesByTheEditorAreUndone) {
  FormObject* a = Child("Datenfeld", 100, 100, 1000, 300);
  ShowForm();
  HWND w = a->window;
  FomRect before = RectOf(a);
  RECT r;
  JFEDGETWINDOWRECTINPARENT(w, &r);
  win::automation::DragWindow(w, 5, 5, 45, 35);
  win::automation::RunUntilIdle();
  RECT moved;
  JFEDGETWINDOWRECTINPARENT(w, &moved);
  ASSERT_EQ(moved.left, r.left + 40);
  EXPECT_NE(RectOf(a).left, before.left);
  EXPECT_EQ(Newest(documentWindow).action, FET_UNDO_MOVE);

  FomRect afterMove = RectOf(a);
  win::automation::KeyDown(VK_SHIFT);
  win::automation::PressKey(VK_DOWN);
  win::automation::KeyUp(VK_SHIFT);
  win::automation::RunUntilIdle();
  EXPECT_EQ(Newest(documentWindow).action, FET_UNDO_SIZE);
  EXPECT_EQ(EntryCount(), 2);

  FetUndo(documentWindow);
  win::automation::RunUntilIdle();
  FomRect r1 = RectOf(a);
  EXPECT_EQ(r1.bottom, afterMove.bottom);
  FetUndo(documentWindow);
  win::automation::RunUntilIdle();
  FomRect r2 = RectOf(a);
  EXPECT_EQ(r2.left, before.left);
  EXPECT_EQ(r2.top, before.top);
  JFEDGETWINDOWRECTINPARENT(w, &moved);
  EXPECT_EQ(moved.left, r.left);
  EXPECT_EQ(EntryCount(), 0);
  EXPECT_TRUE(a->flags & FOMF_MARKED);  // the click posted to it selects it
}

// The label beside a child at (100, 50)-(200, 70) for a 40 x 13 text, by position.
TEST_F(DesignHooks, LabelPlacement) {
  ShowForm();
  HWND child = CreateWindow("STATIC", "", WS_CHILD, 100, 50, 100, 20, formWindow, nullptr, nullptr, nullptr);
  int cx = GetSystemMetrics(SM_CXDLGFRAME), cy = GetSystemMetrics(SM_CYDLGFRAME);
  struct Case {
    WORD position;
    BOOL centre;
    RECT expected;
  } cases[] = {
      {0, TRUE, RECT{static_cast<SHORT>(60 - cx), 53, static_cast<SHORT>(100 - cx), 66}},
      {1, TRUE, RECT{static_cast<SHORT>(200 + cx), 53, static_cast<SHORT>(240 + cx), 66}},
      {0, FALSE, RECT{static_cast<SHORT>(60 - cx), 50, static_cast<SHORT>(100 - cx), 63}},
      {2, TRUE, RECT{100, static_cast<SHORT>(37 - cy), 140, static_cast<SHORT>(50 - cy)}},
      {3, TRUE, RECT{100, static_cast<SHORT>(70 + cy), 140, static_cast<SHORT>(83 + cy)}},
      {7, TRUE, RECT{0, 0, 40, 13}},
  };
  for (const Case& c : cases) {
    RECT r{0, 0, 40, 13};
    FetPlaceLabelRect(child, &r, c.position, c.centre);
    EXPECT_EQ(std::vector<int>({r.left, r.top, r.right, r.bottom}),
              std::vector<int>({c.expected.left, c.expected.top, c.expected.right, c.expected.bottom}))
        << c.position;
  }
  DestroyWindow(child);
}

// An unbound field is labelled with its name; a label over a visible child asks, and
// Cancel keeps the field without one.
TEST_F(DesignHooks, LabelTextAndOverlap) {
  ShowForm();
  RECT r{120, 40, 220, 60};
  HWND w = FETCREATEFORMCHILD(formWindow, FOMT_FIELD, &r);
  ASSERT_NE(w, nullptr);
  FormObject* field = FetGetWindowObject(w);
  FormObject* label = LabelOf(field);
  ASSERT_NE(label, nullptr);
  EXPECT_EQ(Text(label, FOMP_CAPTION), Text(field, FOMP_NAME) + ":");

  win::automation::AnswerMessageBox("Beschriftung", IDCANCEL);
  RECT over{120, 70, 220, 90};
  HWND lower = CreateWindow("STATIC", "", WS_CHILD | WS_VISIBLE, 0, 70, 118, 20, formWindow, nullptr, nullptr, nullptr);
  size_t before = Children().size();
  HWND second = FETCREATEFORMCHILD(formWindow, FOMT_FIELD, &over);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(Children().size(), before + 1);  // the field, no label
  ASSERT_FALSE(win::automation::MessageBoxesShown().empty());
  EXPECT_NE(win::automation::MessageBoxesShown().back().text.find("berlagert"), std::string::npos);
  EXPECT_EQ(ListedIdentities(Newest(documentWindow).data).size(), 1u);
  DestroyWindow(lower);
}

// The duplicator copies the marked children by the offset: the copies are marked, the
// originals not, and one entry takes the copies back.
TEST_F(DesignHooks, DuplicatesAreMarkedAndUndone) {
  FormObject* a = Child("Datenfeld", 100, 100, 1000, 300);
  FormObject* b = Child("Beschriftung", 100, 400, 1000, 600);
  Child("Datenfeld", 100, 700, 1000, 900);
  ShowForm();
  FrtMarkObject(a->window, a, 2);
  FrtMarkObject(b->window, b, 1);
  FETDUPLICATEMARKEDCHILDREN(formWindow, 14, 16);
  std::vector<FormObject*> now = Children();
  ASSERT_EQ(now.size(), 5u);
  FormObject* copyA = now[3];
  FormObject* copyB = now[4];
  const JFEDCHARBOX* scale = FormScale();
  EXPECT_EQ(RectOf(copyA).left, 100 + JFEDCOORDOFPIXEL(14, JFED_AXIS_X, scale));
  EXPECT_EQ(RectOf(copyB).top, 400 + JFEDCOORDOFPIXEL(16, JFED_AXIS_Y, scale));
  EXPECT_TRUE(copyA->window && copyB->window);
  EXPECT_TRUE((copyA->flags & FOMF_MARKED) && (copyB->flags & FOMF_MARKED));
  EXPECT_FALSE((a->flags & FOMF_MARKED) || (b->flags & FOMF_MARKED));
  EXPECT_NE(Text(copyA, FOMP_NAME), Text(a, FOMP_NAME));
  EXPECT_EQ(copyA->self, copyA->identity);
  FetUndoEntry e = Newest(documentWindow);
  EXPECT_EQ(e.action, FET_UNDO_DUPLICATE);
  EXPECT_EQ(ListedIdentities(e.data), (std::vector<DWORD>{copyA->identity, copyB->identity}));
  FetUndo(documentWindow);
  EXPECT_EQ(Children().size(), 3u);
}

}  // namespace
