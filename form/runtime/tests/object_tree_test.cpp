// Object-tree routines over a small form with windows: what the marked objects share and
// allow, deleting the current object and what is marked next, merging a mixed colour,
// tables and columns no object shows yet, the tab-order dialog opened and closed by the
// same command, and the steps that count and collect tab stops.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "form/core/form_document.h"
#include "form/core/tests/form_fixture.h"
#include "form/runtime/frt_services.h"
#include "platform/appkrn/appkrn_formed.h"

namespace {

using formtest::FormFixture;

struct ObjectTree : FormFixture {
  HWND host = nullptr;
  static LRESULT CALLBACK Proc(HWND w, UINT m, WPARAM wp, LPARAM lp) { return DefWindowProc(w, m, wp, lp); }
  void SetUp() override {
    FormFixture::SetUp();
    static ATOM atom = [] {
      WNDCLASS wc{};
      wc.lpfnWndProc = Proc;
      wc.lpszClassName = "ObjectTreeTest";
      return RegisterClass(&wc);
    }();
    (void)atom;
    host = CreateWindow("ObjectTreeTest", "", WS_OVERLAPPED, 0, 0, 300, 300, nullptr, nullptr, nullptr, nullptr);
  }
  void TearDown() override {
    FormFixture::TearDown();
    DestroyWindow(host);
  }
  FormObject* Windowed(LPCSTR cls, FormObject* parent, LPCSTR name = nullptr) {
    FormObject* o = Add(cls, parent, name);
    HWND w = CreateWindow("ObjectTreeTest", "", WS_CHILD, 0, 0, 10, 10, host, nullptr, nullptr, nullptr);
    FetSetObjectWindow(o, w);
    FetSetWindowObject(w, o);
    return o;
  }
  void Bind(FormObject* o, const std::string& table, const std::string& column) {
    std::string binding = table + '\0' + column + '\0';
    FomSetProp(o, FOMP_BINDING, binding.data(), static_cast<SHORT>(binding.size() + 1));
  }
  static void Mark(std::initializer_list<FormObject*> objects) {
    for (FormObject* o : objects) o->flags |= FOMF_MARKED;
  }
  void UnmarkAll() {
    FomEnumObjects(
        form, nullptr, TRUE,
        [](FormObject* o, LPARAM, LPARAM) -> LRESULT {
          o->flags &= ~FOMF_MARKED;
          return 1;
        },
        0, 0, FOME_EVERY);
  }
};

TEST_F(ObjectTree, WhatTheMarkedObjectsShare) {
  FormObject* a = Windowed("Datenfeld", form);
  FormObject* b = Windowed("Datenfeld", form);
  FormObject* group = Windowed("Gruppenrahmen", form);
  FormObject* inside = Windowed("Beschriftung", group);
  Bind(a, "EMP", "NAME");
  Bind(b, "EMP", "CITY");
  struct Case {
    const char* what;
    std::vector<FormObject*> marked;
    bool sameType, bound;
  } cases[] = {
      {"nothing marked", {}, false, false},
      {"two bound fields", {a, b}, true, true},
      {"an unbound one among them", {a, b, group}, false, false},
      {"a label inside after a field", {a, inside}, false, false},
      {"only inside a child", {inside}, true, false},
  };
  for (const Case& c : cases) {
    UnmarkAll();
    for (FormObject* o : c.marked) Mark({o});
    EXPECT_EQ(FrtSameTypeMarked(form, 0) != 0, c.sameType) << c.what;
    EXPECT_EQ(FrtHasBoundChildren(form) != 0, c.bound) << c.what;
  }
  // A type fixed by the caller must be met.
  UnmarkAll();
  Mark({a});
  EXPECT_TRUE(FrtSameTypeMarked(form, FOMT_FIELD));
  EXPECT_FALSE(FrtSameTypeMarked(form, FOMT_LABEL));

  // Every marked object must offer a capability of the mask.
  formtest::Answer() = [&](FormObject* o, UINT m, LPARAM, LPARAM, LRESULT* r) {
    if (m != FOMM_GETATTRIBCAPS) return false;
    *r = o == a ? 0x03 : 0x01;
    return true;
  };
  Mark({a, b});
  EXPECT_TRUE(FrtMarkedAllow(form, 0, 0x01));
  EXPECT_FALSE(FrtMarkedAllow(form, 0, 0x02));
}

TEST_F(ObjectTree, DeletingTheCurrentObjectMarksItsSibling) {
  FormObject* a = Windowed("Datenfeld", form);
  FormObject* b = Windowed("Datenfeld", form);
  document.currentObject = a;
  FrtDeleteObjectWindow(a->window, 1);
  EXPECT_EQ(FomFirstChild(form, 0), b);
  EXPECT_TRUE(b->flags & FOMF_MARKED);
  EXPECT_TRUE(document.flagsA & FORMA_MODIFIED);

  // The last child of the form: nothing is left to mark and no current object stays.
  document.currentObject = b;
  HWND gone = b->window;
  FrtDeleteObjectWindow(gone, 1);
  EXPECT_FALSE(IsWindow(gone));
  EXPECT_EQ(FomFirstChild(form, 0), nullptr);
  EXPECT_EQ(document.currentObject, nullptr);

  // A child of the current object deleted without selecting another leaves no dangling
  // current object either.
  FormObject* group = Windowed("Gruppenrahmen", form);
  FormObject* member = Windowed("Datenfeld", group);
  document.currentObject = member;
  FrtDeleteObjectWindow(group->window, 0);
  EXPECT_EQ(document.currentObject, nullptr);
}

TEST_F(ObjectTree, MergingAColourAsTheSummarySays) {
  struct Case {
    WORD state;
    LONG summary;
    COLORREF before, after;
  } cases[] = {
      {1, -1, 0x00FF00, 0x00FF00},  // mixed and unchanged: kept
      {1, 0x0000FF, 0x00FF00, 0x0000FF},
      {0, 0x0000FF, 0x00FF00, 0x0000FF},
  };
  for (const Case& c : cases) {
    FomFontSummary summary{};
    summary.state = c.state;
    summary.textColor = c.summary;
    FomColors colors{c.before, FOM_NOCOLOR};
    EXPECT_TRUE(FrtMergeDisplayColor(&summary, &colors));
    EXPECT_EQ(colors.text, c.after) << c.state << " " << c.summary;
  }
  // A mixed bold byte (2) leaves the font's bold as it was.
  FomFontSummary summary{};
  summary.state = 1;
  summary.bold = 2;
  FomFontRecord font{10, "Arial", JFED_FONT_BOLD};
  FrtMergeDisplayFont(&summary, &font);
  EXPECT_EQ(font.pointSize, 10);
  EXPECT_STREQ(font.faceName, "Arial");
  EXPECT_EQ(font.style & JFED_FONT_BOLD, JFED_FONT_BOLD);
}

TEST_F(ObjectTree, TablesAndColumnsNotYetShown) {
  const char tables[] = "SYSADM.EMP\0SYSADM.DEPT\0SYSADM.SITE\0";
  FomSetProp(form, FOMP_FORMAT, tables, sizeof tables);
  FomSetProp(form, FOMP_TABLE, "SYSADM.EMP", 11);
  // A table window shows its table once it has columns.
  FormObject* table = Windowed("Tabellenfenster", form);
  FomSetProp(table, FOMP_TABLE, "sysadm.dept", 12);
  EXPECT_STREQ(FrtFindUnusedTable(form), "SYSADM.DEPT");
  FormObject* name = Windowed("Tabellenspalte", table);
  Bind(name, "SYSADM.DEPT", "NAME");
  ASSERT_NE(FrtFindUnusedTable(form), nullptr);
  EXPECT_STREQ(FrtFindUnusedTable(form), "SYSADM.SITE");
  FormObject* site = Windowed("Tabellenfenster", form);
  FomSetProp(site, FOMP_TABLE, "SYSADM.SITE", 12);
  Windowed("Tabellenspalte", site);
  EXPECT_EQ(FrtFindUnusedTable(form), nullptr);

  HWND list = CreateWindow("LISTBOX", "", WS_CHILD, 0, 0, 100, 100, host, nullptr, nullptr, nullptr);
  for (const char* item : {"Kein", "NAME", "CITY"}) SendMessage(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item));
  // The list box sorts nothing here: the items keep their order.
  EXPECT_EQ(FrtFindUnusedColumn(list, table, "SYSADM.DEPT", TRUE, FALSE), 2);
  EXPECT_EQ(FrtFindUnusedColumn(list, table, "SYSADM.DEPT", FALSE, FALSE), 0);
  Bind(Windowed("Tabellenspalte", table), "SYSADM.DEPT", "CITY");
  EXPECT_EQ(FrtFindUnusedColumn(list, table, "SYSADM.DEPT", TRUE, FALSE), -1);
}

TEST_F(ObjectTree, TabStopsCountedAndCollected) {
  Windowed("Datenfeld", form);  // no form-editor window: counted, not collected
  Windowed("Beschriftung", form);  // static texts take no place
  FormObject* b = Windowed("Datenfeld", form);
  FormObject* c = Windowed("Datenfeld", form);
  for (FormObject* o : {b, c}) {  // form-editor fields
    char cls[32] = "";
    ASSERT_TRUE(JFEDGETDRAWITEMCLASS(JFED_KIND_FIELD, 0, 0, cls));
    JFEDCREATEPARAMS cp{JFED_KIND_FIELD, JFED_CP_RUNMODE, nullptr};
    HWND w = CreateWindow(cls, "", WS_CHILD, 0, 0, 80, 20, host, nullptr, nullptr, &cp);
    ASSERT_TRUE(JFEDISFEDWINDOW(w));
    FetSetObjectWindow(o, w);
  }
  LONG count = 0;
  FomEnumObjects(form, nullptr, FALSE, FrtCountTabStopStep, reinterpret_cast<LPARAM>(&count), 0,
                 FOME_WINDOWED | FOME_EVERY);
  EXPECT_EQ(count, 3);
  JFEDTABORDERENTRY entries[2] = {};
  FrtTabStopRecord record{1, 0, entries};  // room for one: the walk stops at the second
  EXPECT_EQ(FomEnumObjects(form, nullptr, FALSE, FrtCollectTabStopStep, reinterpret_cast<LPARAM>(&record), 0,
                           FOME_WINDOWED | FOME_EVERY | FOME_STOPONZERO),
            0);
  EXPECT_EQ(record.count, 1);
  EXPECT_EQ(entries[0].window, HandleToWord(b->window));
  EXPECT_EQ(entries[0].position, 1);
  EXPECT_EQ(entries[1].window, 0);
}

TEST_F(ObjectTree, TheTabOrderCommandOpensAndClosesTheDialog) {
  form->window = host;
  document.documentWindow = host;
  Windowed("Datenfeld", form);
  FrtShowTabOrder(host, &document);
  ASSERT_TRUE(FrtIsTabOrderOpen());
  HWND dialog = FrtTabOrder()->dialog;
  EXPECT_EQ(FrtTabOrder()->window, host);
  FrtShowTabOrder(host, &document);  // the second time closes it
  EXPECT_FALSE(IsWindow(dialog));
  EXPECT_FALSE(FrtIsTabOrderOpen());
  JFEDSETGLOBALFLAGS(2, FALSE);
  form->window = nullptr;
}

}  // namespace
