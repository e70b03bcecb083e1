// Table windows of a form in both modes: the hooks the form installs on the control, what
// they answer without rows, the row-header mark's place, and a column inserted by the user
// in design mode.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "form/core/tests/window_fixture.h"
#include "form/runtime/frt_services.h"
#include "form/runtime/table_child.h"
#include "platform/appkrn/appkrn_protocol.h"
#include "platform/appkrn/appkrn_table.h"
#include "tests/support/message_recorder.h"

namespace {

using formtest::FormWindows;

struct TableChild : FormWindows {
  FormObject* table = nullptr;
  std::vector<FormObject*> columns;
  void MakeTable(int n) {
    table = Child("Tabellenfenster", 100, 100, 4000, 2000);
    WORD display = 118;
    FomSetProp(table, FOMP_DISPLAY, &display, sizeof display);
    for (int i = 0; i < n; ++i) columns.push_back(Child("Tabellenspalte", 0, 0, 1000, 0, table));
  }
  std::vector<FormObject*> Children() const {
    std::vector<FormObject*> out;
    for (FormObject* c = table->firstChild; c; c = c->nextSibling) out.push_back(c);
    return out;
  }
};

// The hooks go onto the control in their order, the insert-column hook only in design mode.
TEST_F(TableChild, TheHooksGoOnInTheirOrderAndTheInsertHookOnlyInDesign) {
  for (bool run : {false, true}) {
    SCOPED_TRACE(run ? "run" : "design");
    columns.clear();
    MakeTable(1);
    formtest::RecordAllUserMessages() = true;
    Record();
    ASSERT_NE(Show(run), nullptr);
    ASSERT_NE(table->window, nullptr);
    std::vector<msgrec::Expect> want;
    for (WPARAM slot : {TBLPROC_YIELD, TBLPROC_NOTIFY, TBLPROC_FETCHROW, TBLPROC_COUNTROWS, TBLPROC_INSERTROW})
      want.push_back({TBLM_SETPROC, table->window, slot});
    if (!run) want.push_back({TBLM_SETPROC, table->window, WPARAM(TBLPROC_INSERTCOLUMN)});
    want.push_back({TBLM_SETPROC, table->window, WPARAM(TBLPROC_DRAWROWHEADER)});
    EXPECT_TRUE(msgrec::Sequence(want, [&](const msgrec::Logged& l) {
      return l.msg == TBLM_SETPROC && l.hwnd == table->window;
    }));
    UnhookWindowsHookEx(hook);
    hook = nullptr;
    DestroyWindow(form->window);
    FomDestroyObject(table);
    doc->flagsA |= FORMA_DESIGN;
  }
}

// Without a statement a table window has no rows to fetch or count, and a tab past the
// last cell adds a dependent row only when the table holds a row.
TEST_F(TableChild, ATableWithoutAStatementAnswersNoRows) {
  MakeTable(2);
  ASSERT_NE(Show(true), nullptr);
  HWND t = table->window;
  ASSERT_NE(t, nullptr);
  EXPECT_FALSE(FETTABLEFETCHROWPROC(0, t, 0));
  EXPECT_EQ(FETTABLECOUNTROWSPROC(t), 0);
  EXPECT_FALSE(FETTABLEFETCHROWPROC(0, nullptr, 0));
  // The document window records what it receives.
  SetWindowLongPtr(documentWindow, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&msgrec::LoggingProc));
  auto dependentRows = [&] {
    int n = 0;
    for (const msgrec::Logged& l : msgrec::Log()) n += l.hwnd == documentWindow && l.msg == WM_COMMAND && l.wParam == 7224;
    return n;
  };
  msgrec::Log().clear();
  EXPECT_TRUE(FETTABLEENDCELLTABPROC(t));
  EXPECT_EQ(dependentRows(), 0) << "no dependent row without rows";
  ASSERT_EQ(SendMessage(t, TBLM_ADDROW, 0, TBL_APPENDROW), 0x8012);
  EXPECT_TRUE(FETTABLEENDCELLTABPROC(t));
  EXPECT_EQ(dependentRows(), 1);
}

// A form window opened in run mode starts every object's run, a table window's columns
// before the table, each once.
TEST_F(TableChild, RunStartReachesTheColumnsBeforeTheirTable) {
  MakeTable(2);
  FormObject* field = Child("Datenfeld", 100, 2200, 1000, 2400);
  formtest::Logging() = true;
  ASSERT_NE(Show(true), nullptr);
  formtest::Logging() = false;
  std::vector<FormObject*> started;
  for (const formtest::Sent& s : formtest::Log())
    if (s.message == FOMM_RUNINIT) started.push_back(s.object);
  auto at = [&](FormObject* o) { return std::count(started.begin(), started.end(), o); };
  for (FormObject* o : {table, columns[0], columns[1], field}) EXPECT_EQ(at(o), 1);
  auto place = [&](FormObject* o) { return std::find(started.begin(), started.end(), o) - started.begin(); };
  EXPECT_LT(place(columns[0]), place(table));
  EXPECT_LT(place(columns[1]), place(table));
}

// Run-mode notifications: the table window becomes the form's data source as an edit
// begins (a hidden one does not); in query by example an edited cell leaves the
// condition row unmarked; the current row's header is repainted when the control asks.
TEST_F(TableChild, RunNotificationsFollowTheControl) {
  MakeTable(1);
  ASSERT_NE(Show(true), nullptr);
  HWND t = table->window;
  ASSERT_NE(t, nullptr);
  auto toTable = [&](const msgrec::Logged& l) {
    return l.hwnd == t && (l.msg == TBLM_SETROWFLAGS || l.msg == TBLM_REDRAWROWHEADERS || l.msg == TBLM_HASCURROW);
  };
  struct Case {
    const char* what;
    WORD flagsA;
    WORD code;
    bool withRow;
    std::vector<msgrec::Expect> want;
  } cases[] = {
      {"qbe edit", FORMA_QBE, TBLN_CELLEDITED, false, {{TBLM_SETROWFLAGS, t, WPARAM(ROW_UPDATED), LPARAM(0)}}},
      {"edit", 0, TBLN_CELLEDITED, false, {}},
      {"repaint, no row", 0, TBLN_REPAINTPOS, false, {{TBLM_HASCURROW, t, WPARAM(1)}}},
      {"repaint", 0, TBLN_REPAINTPOS, true,
       {{TBLM_HASCURROW, t, WPARAM(1)}, {TBLM_REDRAWROWHEADERS, t, WPARAM(0), MAKELONG(0x8012, 0x8012)}}},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.withRow) {
      ASSERT_EQ(SendMessage(t, TBLM_ADDROW, 0, TBL_APPENDROW), 0x8012);
      ASSERT_TRUE(SendMessage(t, TBLM_SETCURROW, 0, 0x8012));
    }
    doc->flagsA = static_cast<WORD>((doc->flagsA & ~FORMA_QBE) | c.flagsA);
    formtest::RecordAllUserMessages() = true;
    Record();
    FETTABLEWNDPROCNOTIFY(t, c.code, 0);
    UnhookWindowsHookEx(hook);
    hook = nullptr;
    EXPECT_TRUE(msgrec::Sequence(c.want, toTable));
  }
  doc->flagsA &= ~FORMA_QBE;
  for (bool hidden : {true, false}) {
    FomSetFlags(table, FOMF_HIDDEN, hidden);
    formtest::Log().clear();
    formtest::Logging() = true;
    FETTABLEWNDPROCNOTIFY(t, TBLN_BEGINEDIT, 0);
    formtest::Logging() = false;
    int set = 0;
    for (const formtest::Sent& s : formtest::Log())
      set += s.object == form && s.message == FOMM_SETSOURCE && s.p1 == reinterpret_cast<LPARAM>(table);
    EXPECT_EQ(set, hidden ? 0 : 1);
  }
}

// The mark keeps its size in a larger header and is centred; a smaller header shrinks it
// by the larger of the two ratios, keeping its aspect ratio; another device multiplies it
// first.
TEST(RowHeaderMark, FitsAndCentresTheBitmap) {
  struct Case {
    RECT header;
    int width, height, multiplier;
    RECT want;
  } cases[] = {
      {{0, 0, 20, 20}, 10, 10, 1, {5, 5, 15, 15}},
      {{0, 0, 20, 10}, 16, 16, 1, {5, 0, 15, 10}},
      {{10, 4, 18, 36}, 16, 8, 1, {10, 18, 18, 22}},
      {{0, 0, 30, 30}, 10, 10, 2, {5, 5, 25, 25}},
      {{0, 0, 10, 10}, 10, 10, 3, {0, 0, 10, 10}},
      {{0, 0, 9, 9}, 10, 5, 1, {0, 2, 9, 6}},
      {{0, 0, 0, 12}, 10, 10, 1, {0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    RECT got = FetRowHeaderTarget(c.header, c.width, c.height, c.multiplier);
    EXPECT_EQ(got.left, c.want.left);
    EXPECT_EQ(got.top, c.want.top);
    EXPECT_EQ(got.right, c.want.right);
    EXPECT_EQ(got.bottom, c.want.bottom);
  }
}

// Each row state draws its own mark in the text colour, the first of deleted, inserted
// and updated winning; a row without a state gets nothing drawn; every call answers 1.
TEST_F(TableChild, EachRowStateDrawsItsMark) {
  MakeTable(1);
  ASSERT_NE(Show(true), nullptr);
  HDC screen = GetDC(table->window);
  HDC dc = CreateCompatibleDC(screen);
  HBITMAP canvas = CreateCompatibleBitmap(screen, 20, 20);
  ReleaseDC(table->window, screen);
  HGDIOBJ previous = SelectObject(dc, canvas);
  const COLORREF ink = RGB(200, 0, 0);
  auto draw = [&](WORD flags) {
    RECT all{0, 0, 20, 20};
    FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    SetTextColor(dc, ink);
    RECT header{0, 0, 20, 20};
    EXPECT_TRUE(FETTABLEDRAWROWHEADER(table->window, dc, 0, flags, &header));
    EXPECT_EQ(GetTextColor(dc), ink) << "the context is left as it was";
    std::vector<bool> inked;
    for (int y = 0; y < 20; ++y)
      for (int x = 0; x < 20; ++x) inked.push_back(GetPixel(dc, x, y) == ink);
    return inked;
  };
  std::vector<bool> none(400, false);
  std::vector<bool> deleted = draw(ROW_DELETED), inserted = draw(ROW_INSERTED), updated = draw(ROW_UPDATED);
  for (const auto* mark : {&deleted, &inserted, &updated}) EXPECT_NE(*mark, none);
  EXPECT_NE(deleted, inserted);
  EXPECT_NE(inserted, updated);
  EXPECT_NE(deleted, updated);
  EXPECT_EQ(draw(ROW_DELETED | ROW_INSERTED | ROW_UPDATED), deleted);
  EXPECT_EQ(draw(ROW_INSERTED | ROW_UPDATED), inserted);
  EXPECT_EQ(draw(ROW_FILLED), none);
  RECT header{0, 0, 16, 16};
  EXPECT_TRUE(FETTABLEDRAWROWHEADER(table->window, nullptr, 0, ROW_UPDATED, &header));
  SelectObject(dc, previous);
  DeleteObject(canvas);
  DeleteDC(dc);
}

// A column the user inserts in design mode lands at the control's position among the
// children (first at 0, behind the last past the end) and the control gets it.
TEST_F(TableChild, AnInsertedColumnLandsAtItsPosition) {
  MakeTable(2);
  ASSERT_NE(Show(), nullptr);
  HWND t = table->window;
  ASSERT_NE(t, nullptr);
  EXPECT_TRUE(FETTABLEINSERTCOLUMNPROC(0, t, 1));
  std::vector<FormObject*> now = Children();
  ASSERT_EQ(now.size(), 3u);
  EXPECT_EQ(now[0], columns[0]);
  EXPECT_EQ(now[2], columns[1]);
  FormObject* middle = now[1];
  EXPECT_EQ(middle->type, FOMT_COLUMN);
  EXPECT_EQ(SendMessage(t, TBLM_GETCOLUMNCOUNT, 0, 0), 3);
  ASSERT_NE(middle->window, nullptr);
  EXPECT_EQ(FetGetWindowObject(middle->window), middle);
  EXPECT_TRUE(middle->flags & FOMF_MARKED);
  char name[FOM_NAMESIZE] = "";
  EXPECT_GT(FomGetProp(middle, FOMP_NAME, name, sizeof name), 0);

  EXPECT_TRUE(FETTABLEINSERTCOLUMNPROC(0, t, 0));
  EXPECT_EQ(Children().size(), 4u);
  EXPECT_NE(Children()[0], columns[0]);
  EXPECT_TRUE(FETTABLEINSERTCOLUMNPROC(0, t, 40));
  EXPECT_EQ(Children().size(), 5u);
  EXPECT_EQ(Children()[3], columns[1]);
  EXPECT_EQ(SendMessage(t, TBLM_GETCOLUMNCOUNT, 0, 0), 5);
  // Without an object behind the window nothing is made.
  EXPECT_TRUE(FETTABLEINSERTCOLUMNPROC(0, documentWindow, 0));
  EXPECT_EQ(Children().size(), 5u);
}

}  // namespace
