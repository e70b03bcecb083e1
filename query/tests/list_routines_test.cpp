// The list dialogs' shared routines on real list, combo and button controls.
#include "query/list_routines.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/str_block.h"
#include "query/column_catalog.h"
#include "tests/support/api_fixture.h"

namespace {

// The window procedure is a plain function with no link to a ListDialog, so the ids it receives
// are gathered in one vector shared by all dialogs. Only one dialog's notifications can be told
// apart at a time.
std::vector<int>& Announced() {
  static std::vector<int> v;
  return v;
}

LRESULT CALLBACK DialogProc(HWND h, UINT m, WPARAM w, LPARAM l) {
  // In the 16-bit layout the notification code is in the high word of LPARAM, and WPARAM is the
  // bare control id. That id is what gets recorded.
  if (m == WM_COMMAND && HIWORD(l) == LBN_SELCHANGE) Announced().push_back(int(w));
  return DefWindowProc(h, m, w, l);
}

// A window holding the offer list 70, the chosen list 71 and the table picker 110.
struct ListDialog {
  ListDialog() {
    static bool registered = false;
    if (!registered) {
      WNDCLASS wc{};
      wc.lpfnWndProc = DialogProc;
      wc.lpszClassName = "QryListDialogTest";
      // The class is registered once for the whole run. If that fails, the flag stays false and
      // the next dialog tries again.
      registered = RegisterClass(&wc);
    }
    dialog = CreateWindow("QryListDialogTest", "", WS_POPUP, 0, 0, 400, 300, nullptr, nullptr, nullptr, nullptr);
    offer = Child("LISTBOX", 70, 0);
    chosen = Child("LISTBOX", 71, 150);
    picker = Child("COMBOBOX", 110, 300, CBS_DROPDOWNLIST);
    // Cleared after the controls are made, so each test counts from zero, whatever an earlier one
    // left behind.
    Announced().clear();
  }
  // Destroying the parent destroys its child controls too, so they need no cleanup of their own.
  ~ListDialog() { DestroyWindow(dialog); }
  HWND Child(const char* cls, int id, int x, DWORD style = 0) {
    return CreateWindow(cls, "", WS_CHILD | style, x, 0, 140, 200, dialog,
                        reinterpret_cast<HMENU>(static_cast<uintptr_t>(id)), nullptr, nullptr);
  }
  static void Fill(HWND list, std::initializer_list<const char*> items, bool combo = false) {
    for (const char* s : items) SendMessage(list, combo ? CB_ADDSTRING : LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s));
  }
  std::vector<std::string> Chosen() const {
    std::vector<std::string> out;
    int n = int(SendMessage(chosen, LB_GETCOUNT, 0, 0));
    for (int i = 0; i < n; ++i) {
      char b[100] = "";
      SendMessage(chosen, LB_GETTEXT, i, reinterpret_cast<LPARAM>(b));
      out.push_back(b);
    }
    return out;
  }
  int Selection() const { return int(SendMessage(chosen, LB_GETCURSEL, 0, 0)); }
  HWND dialog, offer, chosen, picker;
};

TEST(ListRoutines, FindByKey) {
  ListDialog d;
  ListDialog::Fill(d.chosen, {"", "name", "ASC\tNAME", "NAME"});
  // An entry with a tab is compared by the part after it, on both sides: DESC<tab>NAME finds
  // ASC<tab>NAME at index 2. The entry "name" before it does not match, because case counts.
  EXPECT_EQ(QryFindListItem(d.dialog, 71, "DESC\tNAME", FALSE, FALSE), 2);
  // The last argument selects the entry that was found; the one before it tells a combo box from a
  // list box.
  EXPECT_EQ(QryFindListItem(d.dialog, 71, "NAME", FALSE, TRUE), 2);  // the key of ASC<tab>NAME
  EXPECT_EQ(d.Selection(), 2);
  EXPECT_EQ(QryFindListItem(d.dialog, 71, "Name", FALSE, FALSE), -1);
  // An empty key finds nothing, even though entry 0 is empty.
  EXPECT_EQ(QryFindListItem(d.dialog, 71, "", FALSE, FALSE), -1);
  ListDialog::Fill(d.picker, {"EMP", "DEPT"}, true);
  EXPECT_EQ(QryFindListItem(d.dialog, 110, "DEPT", TRUE, TRUE), 1);
  EXPECT_EQ(SendMessage(d.picker, CB_GETCURSEL, 0, 0), 1);
  EXPECT_EQ(QryFindListItem(d.dialog, 99, "DEPT", TRUE, TRUE), -1);
}

TEST(ListRoutines, CopyEntriesOnceEach) {
  ListDialog d;
  ListDialog::Fill(d.offer, {"Total()", "Share()"});
  QryCopyListEntries(d.dialog, 1, d.offer);
  // -2 copies all entries. Share() is already there from the call above and is only selected,
  // while Total() is new and goes to the end. Share() comes last in the offer, so the selection
  // ends on index 0.
  QryCopyListEntries(d.dialog, -2, d.offer);
  EXPECT_EQ(d.Chosen(), (std::vector<std::string>{"Share()", "Total()"}));
  EXPECT_EQ(d.Selection(), 0);  // the last one added or found: Share()
  EXPECT_EQ(Announced(), (std::vector<int>{71, 71}));
  // -1, the answer of a list without a selection, copies nothing and announces nothing.
  QryCopyListEntries(d.dialog, -1, d.offer);
  EXPECT_EQ(Announced().size(), 2u);
}

TEST(ListRoutines, ArrowButtonsOverlapByOnePixel) {
  ListDialog d;
  HWND up = CreateWindow("BUTTON", ">", WS_CHILD, 10, 10, 30, 20, d.dialog, reinterpret_cast<HMENU>(80), nullptr, nullptr);
  HWND down = CreateWindow("BUTTON", "<", WS_CHILD, 90, 90, 30, 22, d.dialog, reinterpret_cast<HMENU>(81), nullptr, nullptr);
  const int ids[] = {80, 81};
  // The first button runs from 10 to 30, so the second moves to top 29 and left 10. It keeps its
  // own height of 22 and ends at 51.
  QryStackArrowButtons(d.dialog, ids, 2);
  RECT a, b;
  GetWindowRect(up, &a);
  GetWindowRect(down, &b);
  EXPECT_EQ(b.left, a.left);
  EXPECT_EQ(b.top, a.bottom - 1);
  EXPECT_EQ(b.bottom - b.top, 22);
}

class ColumnEntries : public orvek_test::ApiTest {};

// NAME occurs in both tables and therefore gets the picked table in front, EMP.NAME, while SALARY
// is found in one table only and stays bare.
TEST_P(ColumnEntries, SharedNamesTakeThePickedTable) {
  QryQueryFields q;
  Handle16<HGLOBAL> arrays{nullptr};
  q.connectionCursor = a_;
  q.serverType = DBCNSERVERTYPEFROMCURSOR(a_);
  q.tableColumnArrays = &arrays;
  q.tables = QryStrBlockAppend(QryStrBlockAppend(QryStrBlockCreate(), "EMP"), "DEPT");
  ListDialog d;
  ListDialog::Fill(d.offer, {"NAME", "SALARY"});
  ListDialog::Fill(d.picker, {"EMP", "DEPT"}, true);
  SendMessage(d.picker, CB_SETCURSEL, 0, 0);
  QryAddColumnEntries(d.dialog, q, 0);
  QryAddColumnEntries(d.dialog, q, 1);
  QryAddColumnEntries(d.dialog, q, 0);  // a second time only selects it
  EXPECT_EQ(d.Chosen(), (std::vector<std::string>{"EMP.NAME", "SALARY"}));
  EXPECT_EQ(d.Selection(), 0);
  QryFreeTableColumns(q);
  GlobalFree(q.tables);

  // One table: the picker is not read and every column goes in bare.
  QryQueryFields one;
  Handle16<HGLOBAL> none{nullptr};
  one.tableColumnArrays = &none;
  one.tables = QryStrBlockAppend(QryStrBlockCreate(), "EMP");
  ListDialog e;
  ListDialog::Fill(e.offer, {"NAME", "SALARY"});
  ListDialog::Fill(e.picker, {"EMP"}, true);
  QryAddColumnEntries(e.dialog, one, -2);
  EXPECT_EQ(e.Chosen(), (std::vector<std::string>{"NAME", "SALARY"}));
  EXPECT_EQ(e.Selection(), 1);
  // With a single table no name can be ambiguous, so the handle for the column arrays is still
  // null afterwards.
  EXPECT_FALSE(none) << "nothing was described";
  GlobalFree(one.tables);
}

INSTANTIATE_TEST_SUITE_P(SQLite, ColumnEntries, ::testing::Values(appkrn::db::kServerSqlite), orvek_test::EngineName);

}  // namespace
