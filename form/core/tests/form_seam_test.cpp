// The seam to the run time and the designer: the services built here, and the one list of
// those that are placeholders.
#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <string>

#include "form/core/form_placeholders.h"
#include "form/core/tests/form_fixture.h"
#include "form/designer/fet_services.h"
#include "form/runtime/frt_services.h"
#include "platform/appkrn/appkrn_frame.h"

namespace {

using formtest::FormFixture;
using formtest::Log;
using formtest::Logging;

// The one list of the services not built: it prints what it holds, and holds none.
TEST(FormPlaceholders, NoneLeft) {
  int left = 0;
  // The list ends at an entry whose name is null. Each entry before it is printed, so a failing
  // count comes with the names behind it.
  for (const FormPlaceholder* p = FormPlaceholders(); p->name; ++p, ++left)
    std::printf("placeholder %-32s answers %s\n", p->name, p->failure);
  EXPECT_EQ(left, 0);
}

TEST(FormPlaceholders, UnbuiltDesignerHooksAreZero) {
  int built = 0;
  // This table ends at a negative hook number, not at a null procedure: a null procedure marks a
  // hook that is not built, and the count steps over it.
  for (const FetHookEntry* h = FetDesignHooks(); h->hook >= 0; ++h)
    if (h->procedure) ++built;
  EXPECT_EQ(built, 10);  // every design hook but 13, which is none
}

TEST(FormColumnRefs, MadeFromBindings) {
  char out[FOM_COLUMNREFSIZE];
  FrtMakeColumnRef(out, "SYSADM.KUNDE", "NAME");
  // A reference is the table, a NUL, the column, a NUL and a closing NUL: 12 + 1 + 4 + 1 + 1 = 19
  // bytes. Both strings are given that length, because a comparison as C strings would end behind
  // KUNDE.
  EXPECT_EQ(std::string(out, 19), std::string("SYSADM.KUNDE\0NAME\0\0", 19));
  char name[FOM_COLUMNREFSIZE];
  EXPECT_STREQ(FrtColumnName(name, out), "KUNDE.NAME");
  EXPECT_STREQ(FrtFullColumnName(name, out), "SYSADM.KUNDE.NAME");
  std::string longTable(300, 'T');
  // The buffer still holds the KUNDE reference here, so the empty string expected next shows that
  // a refusal also clears it.
  FrtMakeColumnRef(out, longTable.c_str(), "NAME");
  EXPECT_STREQ(out, "");  // refused rather than cut
}

struct MarkFixture : FormFixture {
  HWND host = nullptr;
  std::vector<HWND> windows;
  static LRESULT CALLBACK Proc(HWND w, UINT m, WPARAM wp, LPARAM lp) { return DefWindowProc(w, m, wp, lp); }
  void SetUp() override {
    FormFixture::SetUp();
    // The static runs the registration once per process; a second RegisterClass for the same name
    // would fail when the next test sets up.
    static ATOM atom = [] {
      WNDCLASS wc{};
      wc.lpfnWndProc = Proc;
      wc.lpszClassName = "FormTestMark";
      return RegisterClass(&wc);
    }();
    (void)atom;
    host = CreateWindow("FormTestMark", "", WS_OVERLAPPED, 0, 0, 100, 100, nullptr, nullptr, nullptr, nullptr);
    form->window = Window(form);
  }
  // The base clean-up runs while the window handles are still valid. Destroying the host
  // afterwards takes its remaining child windows with it.
  void TearDown() override {
    FormFixture::TearDown();
    DestroyWindow(host);
  }
  // Ties object and window in both directions, as the lookups start from either end. Each window
  // is a direct child of the host, even a column's, so the window tree does not mirror the object
  // tree.
  HWND Window(FormObject* o) {
    HWND w = CreateWindow("FormTestMark", "", WS_CHILD, 0, 0, 10, 10, host, nullptr, nullptr, nullptr);
    FetSetObjectWindow(o, w);
    FetSetWindowObject(w, o);
    return w;
  }
  FormObject* Windowed(LPCSTR cls, FormObject* parent) {
    FormObject* o = Add(cls, parent);
    Window(o);
    return o;
  }
};

TEST_F(MarkFixture, WindowsAndObjectsFindEachOther) {
  FormObject* field = Windowed("Datenfeld", form);
  EXPECT_EQ(FetGetWindowObject(field->window), field);
  EXPECT_EQ(FrtFindObjectByWindow(field->window), field);
  EXPECT_EQ(FrtFindFormObject(field), form);
  EXPECT_EQ(FrtGetRootObject(field), root);
  EXPECT_EQ(FrtGetObjectDocument(field), &document);
  EXPECT_TRUE(FrtIsFormObject(form));
  EXPECT_FALSE(FrtIsFormObject(field));
  EXPECT_TRUE(FrtIsTopLevel(root));
  HWND window = field->window;
  FomDestroyObject(field);
  EXPECT_EQ(FetGetWindowObject(window), nullptr);  // the window no longer names it
}

TEST_F(MarkFixture, MarkingAndItsQueries) {
  FormObject* a = Windowed("Datenfeld", form);
  FormObject* b = Windowed("Datenfeld", form);
  FormObject* label = Windowed("Beschriftung", form);
  FormObject* table = Windowed("Tabellenfenster", form);
  FormObject* column = Windowed("Tabellenspalte", table);
  Logging() = true;
  FrtMarkObject(a->window, a, 2);
  EXPECT_TRUE(FomTestFlags(a, FOMF_MARKED));
  EXPECT_TRUE(JFEDISWINDOWMARKED(a->window) || !JFEDISFEDWINDOW(a->window));
  ASSERT_EQ(Log().back().message, UINT(FOMM_SELECTED));
  EXPECT_EQ(Log().back().p1, 1);  // the only one marked
  FrtMarkObject(b->window, b, 2);
  EXPECT_EQ(Log().back().p1, 0);
  EXPECT_EQ(FrtFindFirstMarked(form), a);
  EXPECT_TRUE(FrtSameTypeMarked(form, 0));
  FrtMarkObject(label->window, label, 2);
  EXPECT_FALSE(FrtSameTypeMarked(form, 0));
  // A column may not join marks under the form; another field may.
  EXPECT_FALSE(FETCANSHIFTMARKCHILD(column->window));
  EXPECT_TRUE(FETCANSHIFTMARKCHILD(table->window));
  std::vector<FormObject*> seen;
  // The callback is a lambda without captures, so that it converts to a plain function pointer; it
  // reaches the local vector through this static pointer.
  static std::vector<FormObject*>* sink;
  sink = &seen;
  // The window of b names the object to pass over, so of the three marked fields under the form
  // only a and label are reported, in child order.
  FetForEachMarked(form->window, b->window, TRUE, [](HWND, FormObject* o) { sink->push_back(o); });
  EXPECT_EQ(seen, (std::vector<FormObject*>{a, label}));
  // Puts a mark one level further down, so the unmarking that starts at the table's window has to
  // clear the form's children and the table's column alike.
  FrtMarkObject(column->window, column, 2);
  EXPECT_EQ(FETUNMARKALL(table->window), 0);  // a table window unmarks under its form
  for (FormObject* o : {a, b, label, column}) EXPECT_FALSE(FomTestFlags(o, FOMF_MARKED));
  EXPECT_EQ(FrtFindFirstMarked(form), nullptr);
  EXPECT_FALSE(FrtSameTypeMarked(form, 0));
}

TEST_F(MarkFixture, TemporaryObjectsGoWithTheirWindows) {
  FormObject* keep = Windowed("Datenfeld", form);
  FormObject* table = Windowed("Tabellenfenster", form);
  FormObject* temporary = Windowed("Tabellenspalte", table);
  FormObject* alsoTemporary = Windowed("Datenfeld", form);
  temporary->flags |= FOMF_NOSAVE;
  alsoTemporary->flags |= FOMF_NOSAVE;
  // The handle is copied first, since the object that holds it does not outlive the deletion. One
  // temporary object sits inside a table that stays, the other is the form's last child, so both
  // levels are covered.
  HWND gone = temporary->window;
  FomDeleteTemporaryObjects(form);
  EXPECT_FALSE(IsWindow(gone));
  EXPECT_EQ(FomFirstChild(table, 0), nullptr);
  EXPECT_EQ(FomLastChild(form, 0), table);
  EXPECT_EQ(FomFirstChild(form, 0), keep);
  EXPECT_EQ(FrtFindTableObject(form, "SYSADM.KUNDE"), nullptr);
  // The length 13 is the 12 characters and their NUL. Until this property is set the lookup finds
  // nothing; afterwards it matches without regard to case.
  FomSetProp(table, FOMP_TABLE, "SYSADM.KUNDE", 13);
  EXPECT_EQ(FrtFindTableObject(form, "sysadm.kunde"), table);
}

}  // namespace
