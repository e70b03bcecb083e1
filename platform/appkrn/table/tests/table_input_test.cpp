// Input scripts against the table control: scrolling, selecting rows, editing a cell
// with its validation refused, accepted and restored, Tab past the last cell, moving and
// sizing columns by dragging their headings, and copying rows to the clipboard.
#include "platform/appkrn/table/tests/table_fixture.h"

namespace {

using namespace tabletest;
namespace automation = win::automation;

TEST_F(TableInputTest, KeysAndWheelScrollAndMoveTheCurrentCell) {
  Open(200, 3);
  // Click takes a zero-based row and column, whereas CurrentColumn counts from 1, so a click at
  // (2, 1) must report row 2 and column 2.
  Click(2, 1);
  EXPECT_EQ(Current(), 2);
  EXPECT_EQ(CurrentColumn(), 2);
  Key(VK_RIGHT);
  Key(VK_RIGHT);  // stays on the last column
  EXPECT_EQ(CurrentColumn(), 3);
  Key(VK_HOME);
  EXPECT_EQ(CurrentColumn(), 1);
  int page = appkrn::table::VisibleRowCount(T()) - 1;
  Key(VK_NEXT);
  EXPECT_EQ(Current(), 2 + page);
  Key(VK_UP);
  EXPECT_EQ(Current(), 1 + page);
  // The current row is kept in view.
  for (int i = 0; i < 30; ++i) automation::PressKey(VK_DOWN);
  automation::RunUntilIdle();
  EXPECT_EQ(Current(), 31 + page);
  LONG top = T().topRow;
  EXPECT_LE(top, Current());
  EXPECT_GT(top + appkrn::table::VisibleRowCount(T()), Current());
  Paint();
  POINT p = CellPoint(1, 0);
  RECT wr;
  GetWindowRect(table, &wr);
  automation::Wheel(wr.left + p.x, wr.top + p.y, -120);  // a notch down: three rows
  automation::RunUntilIdle();
  EXPECT_GT(T().topRow, top);
  Calls c = Paint();
  for (auto& s : c) EXPECT_EQ(s.rfind("fetch ", 0), 0u);
  EXPECT_LE(static_cast<int>(c.size()), 6) << "only the rows scrolled into view";
}

// A result whose count the document does not give: moving past the rows fetched so far
// fetches on, in order, until the document's last row or the table's row limit; the one
// row refused is the one after the last.
TEST_F(TableInputTest, MovesPastTheFetchedRowsFetchOnToTheEnd) {
  struct Case {
    const char* what;
    int rows;
    UINT vk;  // 0: the scroll bar's down arrow
    LONG last;
  } cases[] = {{"Page Down, 60 rows", 60, VK_NEXT, 59},
               {"Down, 60 rows", 60, VK_DOWN, 59},
               {"scroll arrow, 60 rows", 60, 0, 59},
               {"Page Down, more than the limit", 33000, VK_NEXT, 32752}};
  for (const Case& c : cases) {
    // Each case starts from an empty Source, and no count is set here, so with 60 rows the end
    // shows only when a fetch is refused.
    Src() = Source{};
    Fill(c.rows, 2);
    Src().logFetches = true;
    ASSERT_TRUE(Create({"A", "B"}));
    Paint();
    SetFocus(table);
    // The first Down makes row 0 current. Taking the log afterwards drops the fetches made so far,
    // which is why the order check further down accepts whatever row comes first as its start.
    Key(VK_DOWN);
    ASSERT_EQ(Current(), 0) << c.what;
    Take();
    // The loop ends at the first move that leaves the position unchanged; 40000 is just a ceiling,
    // so a table that never stopped would fail the checks below rather than hang the test.
    for (int moves = 0; moves < 40000; ++moves) {
      LONG before = c.vk ? Current() : T().topRow;
      if (c.vk) automation::PressKey(c.vk);
      else SendMessage(table, WM_VSCROLL, SB_LINEDOWN, 0);
      automation::RunUntilIdle();
      if ((c.vk ? Current() : T().topRow) == before) break;
    }
    // Painting fetches the rows it needs, so a scroll still waiting for its paint has to be
    // painted before the log is taken.
    if (!c.vk) UpdateWindow(table);
    LONG reached = c.vk ? Current() : T().topRow + appkrn::table::VisibleRowCount(T()) - 1;
    EXPECT_EQ(reached, c.last) << c.what;
    EXPECT_EQ(appkrn::table::DisplayRowCount(T()), c.last + 1) << c.what;
    // Every row came in order, none twice; past the last only its successor was asked for.
    Calls fetches = Take();
    LONG next = -1;
    for (const std::string& f : fetches) {
      if (f.rfind("fetch ", 0) != 0) continue;
      LONG row = std::stol(f.substr(6));
      if (next < 0) next = row;
      EXPECT_EQ(row, next) << c.what;
      next = row + 1;
    }
    // next is one past the last row asked for. With 60 rows it is min(60, 60) + 1 = 61, as row 60
    // was asked for and refused; with 33000 rows it is min(33000, 32753) + 0 = 32753, as the table
    // stops at its limit without asking for more.
    EXPECT_EQ(next, std::min<LONG>(c.rows, c.last + 1) + (c.rows > c.last + 1 ? 0 : 1)) << c.what;
    DestroyWindow(table);
    table = nullptr;
  }
}

TEST_F(TableInputTest, RowHeadersSelectSingleRangeAndAll) {
  Open(20, 2);
  POINT head = CellPoint(1, 0);
  // x = 5 lies in the row header, where a click selects the whole row; only the height is taken
  // from the cell point.
  automation::ClickWindow(table, 5, head.y);
  automation::RunUntilIdle();
  automation::KeyDown(VK_SHIFT);
  automation::ClickWindow(table, 5, CellPoint(3, 0).y);
  automation::KeyUp(VK_SHIFT);
  automation::RunUntilIdle();
  using appkrn::table::IsSelected;
  std::vector<bool> sel;
  for (LONG r = 0; r < 5; ++r) sel.push_back(IsSelected(T(), r));
  EXPECT_EQ(sel, (std::vector<bool>{false, true, true, true, false}));
  // A plain click elsewhere starts a new selection.
  automation::ClickWindow(table, 5, CellPoint(4, 0).y);
  automation::RunUntilIdle();
  EXPECT_FALSE(IsSelected(T(), 2));
  EXPECT_TRUE(IsSelected(T(), 4));
  // Emptying the log here makes the empty comparison below speak for the select-all alone.
  Take();
  // Select all marks every row without fetching them.
  ASSERT_TRUE(TBLDOSELECTALL(table));
  EXPECT_TRUE(IsSelected(T(), 19));
  EXPECT_EQ(Take(), Calls{});
}

TEST_F(TableInputTest, EditingIsValidatedRefusedRestoredOrAccepted) {
  Open(10, 2);
  struct Case {
    int answer;
    const char* typed;
    std::string cellAfter;  // while the editor stays, the cell reads as typed
    bool editorStays;
    bool updated;
  };
  // The accepted case has to come last: it leaves "good" in the cell and ROW_UPDATED on row 1,
  // while the other two need the cell to read r1c1 and the flag to be clear.
  const std::vector<Case> cases = {
      {0, "bad", "bad", true, false},     // refused: the editor keeps the text
      {3, "undo", "r1c1", false, false},  // restore: the old text comes back
      {1, "good", "good", false, true},   // accepted
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    Click(1, 1);
    Take();
    Src().validateAnswer = c.answer;
    automation::TypeText(c.typed);
    automation::RunUntilIdle();
    ASSERT_TRUE(T().editor);
    Key(VK_RETURN);
    EXPECT_EQ(Cell(1, 2), c.cellAfter);
    EXPECT_EQ(T().editor != nullptr, c.editorStays);
    EXPECT_EQ(SendMessage(table, TBLM_TESTROWFLAGS, ROW_UPDATED, 1) != 0, c.updated);
    Calls calls = Without(Take(), "fetch");
    ASSERT_GE(calls.size(), 2u);
    EXPECT_EQ(calls[0], "notify 1792") << "edit begins";
    EXPECT_EQ(calls[1], "validate 2 1 1") << "the cell is validated as it is left";
    if (c.updated) {
      EXPECT_EQ(calls[2], "notify 1794") << "cell edited";
      EXPECT_EQ(Current(), 2) << "Enter moves down";
    }
    if (c.editorStays) {
      EXPECT_EQ(Current(), 1);
      Key(VK_ESCAPE);
      EXPECT_FALSE(T().editor);
      EXPECT_EQ(Cell(1, 2), "r1c1") << "nothing was stored";
    }
  }
  // Enter moved on to row 2 after the accepted edit, so the column window now answers for a row
  // nobody typed in.
  HWND col = reinterpret_cast<HWND>(SendMessage(table, TBLM_GETCOLUMNWINDOW, 1, 0));
  EXPECT_EQ(SendMessage(col, TBLM_ISMODIFIED, 0, 0), 0) << "a new row starts unmodified";
  // A read-only column is not edited.
  SendMessage(col, TBLM_SETCOLUMNSTATE, 1, TBLCOL_READONLY);
  Click(1, 1);
  Key(VK_F2);
  EXPECT_FALSE(T().editor);
}

TEST_F(TableInputTest, TabPastTheLastCellAsksForAnInsertRow) {
  Open(2, 2);
  Slot(TBLPROC_INSERTROW, win::AsFarProc(&InsertRowProc));
  // From the last row's first cell one Tab reaches column 2 with nothing logged, and the second
  // Tab finds neither a cell nor a row to go to.
  Click(1, 0);
  Take();
  Key(VK_TAB);
  EXPECT_EQ(Take(), Calls{}) << "there is no further cell in the row";
  Key(VK_TAB);
  Calls c = Take();
  EXPECT_NE(std::find(c.begin(), c.end(), "insertrow"), c.end());
  EXPECT_EQ(Current(), TBL_FIRSTNEWROW);
  EXPECT_EQ(CurrentColumn(), 1);
  automation::TypeText("n");
  Key(VK_TAB);
  EXPECT_EQ(Cell(TBL_FIRSTNEWROW, 1), "n");
  EXPECT_EQ(CurrentColumn(), 2);
}

TEST_F(TableInputTest, HeadingsDragToSizeAndMoveColumns) {
  Open(5, 3);
  // The column starts 60 wide. Dragging its right border from right0 - 1 to right0 + 39 adds 40
  // pixels, which gives the 100 expected below.
  int right0 = appkrn::table::ColumnX(T(), 0) + 60;
  int y = T().headerHeight / 2;
  automation::DragWindow(table, right0 - 1, y, right0 + 39, y);
  automation::RunUntilIdle();
  EXPECT_EQ(SendMessage(table, TBLM_GETCOLUMNWIDTH, 1, 0), 100);
  Calls c = Take();
  EXPECT_NE(std::find(c.begin(), c.end(), "notify 1804"), c.end());
  // Drag the third heading onto the first.
  int x2 = appkrn::table::ColumnX(T(), 2) + 20;
  // Twenty pixels into a heading is clear of its borders, so this drag moves the column instead of
  // sizing it. x2 is worked out after the first drag because the widening pushed the third column
  // 40 pixels to the right.
  automation::DragWindow(table, x2, y, appkrn::table::ColumnX(T(), 0) + 20, y);
  automation::RunUntilIdle();
  EXPECT_EQ(SendMessage(table, TBLM_GETCOLUMNATPOS, 0, 0), 2);
  EXPECT_EQ(SendMessage(table, TBLM_GETCOLUMNATPOS, 1, 0), 0);
  c = Take();
  EXPECT_NE(std::find(c.begin(), c.end(), "notify 1805"), c.end());
  // The copied text follows the display order.
  HGLOBAL titles = TBLGETCOLUMNTITLES(table);
  ASSERT_TRUE(titles);
  auto* p = static_cast<const char*>(GlobalLock(titles));
  // The titles follow one another, each with its own terminating zero, so the comparison covers
  // nine bytes (three titles of two characters and a zero) instead of stopping at the first zero.
  EXPECT_EQ(std::string(p, 9), std::string("T2\0T0\0T1\0", 9));
  GlobalUnlock(titles);
  GlobalFree(titles);
}

TEST_F(TableInputTest, CopiedRowsAreRenderedOnDemand) {
  Open(6, 2);
  automation::ClickWindow(table, 5, CellPoint(1, 0).y);
  automation::KeyDown(VK_SHIFT);
  automation::ClickWindow(table, 5, CellPoint(2, 0).y);
  automation::KeyUp(VK_SHIFT);
  automation::RunUntilIdle();
  ASSERT_TRUE(TBLCANDOCOPY(table));
  Src().cache = TBLDOCOPY(table, nullptr, nullptr);
  ASSERT_TRUE(Src().cache);
  // The column is moved after the copy but before the text is asked for. That r1c1 comes first in
  // the text shows that it is built when the clipboard is read, in the column order of that
  // moment.
  SendMessage(table, TBLM_SETCOLUMNPOS, 2, 0);
  ASSERT_TRUE(OpenClipboard(parent));
  HGLOBAL h = static_cast<HGLOBAL>(GetClipboardData(CF_TEXT));
  ASSERT_TRUE(h);
  EXPECT_STREQ(static_cast<const char*>(GlobalLock(h)), "r1c1\tr1c0\r\nr2c1\tr2c0\r\n");
  GlobalUnlock(h);
  CloseClipboard();
  // The clipboard owns h, so that handle is only unlocked; the cache is the caller's to free, and
  // it can go only once the text has been rendered.
  GlobalFree(Src().cache);
  // Copy all fetches what it copies, and nothing is copied from an empty selection.
  Src().cache = TBLDOCOPYALL(table, nullptr, nullptr);
  ASSERT_TRUE(OpenClipboard(parent));
  h = static_cast<HGLOBAL>(GetClipboardData(CF_TEXT));
  ASSERT_TRUE(h);
  std::string all = static_cast<const char*>(GlobalLock(h));
  GlobalUnlock(h);
  CloseClipboard();
  EXPECT_EQ(std::count(all.begin(), all.end(), '\n'), 6);
  GlobalFree(Src().cache);
  Src().cache = nullptr;
}

}  // namespace

namespace {

using namespace tabletest;
namespace automation = win::automation;

TEST_F(TableTest, FindDialogMovesToTheNextMatchingCell) {
  Fill(40, 3);
  Src().count = 40;
  ASSERT_TRUE(Create({"A", "B", "C"}));
  Paint();
  HGLOBAL search = TBLSEARCHINIT();
  ASSERT_TRUE(search);
  EXPECT_FALSE(TBLSEARCHCANREPEAT(search));
  // The answer has to be in place before the dialog is opened, because the call that opens it
  // returns only after the dialog has closed. The upper-case text also checks that case is ignored
  // by default.
  automation::AnswerDialog("Suchen", [](HWND dlg) {
    SetDlgItemText(dlg, 101, "R33C");
    SendMessage(dlg, WM_COMMAND, IDOK, 0);
  });
  ASSERT_TRUE(TBLDODLGSEARCH(table, search));
  EXPECT_EQ(SendMessage(table, TBLM_GETCURROW, 0, 0), TBL_NOROW) << "the dialog only asks";
  ASSERT_TRUE(TBLSEARCHEXECUTE(table, search, nullptr));
  EXPECT_EQ(SendMessage(table, TBLM_GETCURROW, 0, 0), 33) << "rows past the screen are fetched as searched";
  TblCellPosition p{};
  SendMessage(table, TBLM_GETCURCELL, 0, reinterpret_cast<LPARAM>(&p));
  EXPECT_EQ(p.column, 1);
  // Repeating goes on from the found cell; past the last match nothing moves.
  ASSERT_TRUE(TBLSEARCHCANREPEAT(search));
  // Row 33 has three matches, r33c0 to r33c2. The first was found above, two more follow, and the
  // fourth call fails without starting over from the top.
  EXPECT_TRUE(TBLSEARCHEXECUTE(table, search, nullptr));
  SendMessage(table, TBLM_GETCURCELL, 0, reinterpret_cast<LPARAM>(&p));
  EXPECT_EQ(p.column, 2);
  EXPECT_TRUE(TBLSEARCHEXECUTE(table, search, nullptr));
  EXPECT_FALSE(TBLSEARCHEXECUTE(table, search, nullptr));
  EXPECT_EQ(SendMessage(table, TBLM_GETCURROW, 0, 0), 33);
  // Whole-cell, case-sensitive.
  automation::AnswerDialog("Suchen", [](HWND dlg) {
    SetDlgItemText(dlg, 101, "r5c0");
    CheckDlgButton(dlg, 102, 1);
    CheckDlgButton(dlg, 103, 1);
    SendMessage(dlg, WM_COMMAND, IDOK, 0);
  });
  // A search goes on from the current cell, so the table returns to row 0; from row 33 it would
  // not reach row 5.
  SendMessage(table, TBLM_SETCURROW, 0, 0);
  ASSERT_TRUE(TBLDODLGSEARCH(table, search));
  ASSERT_TRUE(TBLSEARCHEXECUTE(table, search, nullptr));
  EXPECT_EQ(SendMessage(table, TBLM_GETCURROW, 0, 0), 5);
  TBLSEARCHFINISH(search);
}

TEST_F(TableTest, ColumnSettingsDialogChangesTitlesWidthsFormatsAndHiding) {
  Fill(3, 2);
  Src().count = 3;
  ASSERT_TRUE(Create({"First", "Second"}));
  Paint();
  Take();
  automation::AnswerDialog("Spalteneinstellungen", [](HWND dlg) {
    SetDlgItemText(dlg, 202, "Renamed");
    SetDlgItemText(dlg, 203, "120");
    // The title and width typed before this belong to the first column, which is selected when the
    // dialog opens. LB_SETCURSEL sends no LBN_SELCHANGE by itself, so the test sends the
    // notification, and the check box that follows then applies to the second column.
    SendDlgItemMessage(dlg, 201, LB_SETCURSEL, 1, 0);
    SendMessage(dlg, WM_COMMAND, 201, MAKELONG(HandleToWord(GetDlgItem(dlg, 201)), LBN_SELCHANGE));
    CheckDlgButton(dlg, 205, 1);
    SendMessage(dlg, WM_COMMAND, IDOK, 0);
  });
  ASSERT_TRUE(TBLDODLGCOLUMNSETTINGS(table, nullptr, DBSRV_SQLITE));
  char title[64];
  GetWindowText(reinterpret_cast<HWND>(SendMessage(table, TBLM_GETCOLUMNWINDOW, 0x8000, 0)), title, sizeof title);
  EXPECT_STREQ(title, "Renamed");
  EXPECT_EQ(SendMessage(table, TBLM_GETCOLUMNWIDTH, 1, 0), 120);
  HWND second = reinterpret_cast<HWND>(SendMessage(table, TBLM_GETCOLUMNWINDOW, 1, 0));
  EXPECT_EQ(SendMessage(second, TBLM_GETCOLUMNSTATE, 0, TBLCOL_HIDDEN), TBLCOL_HIDDEN);
  Calls c = Take();
  EXPECT_NE(std::find(c.begin(), c.end(), "notify 1831"), c.end());
  // Cancel changes nothing.
  automation::AnswerDialog("Spalteneinstellungen", [](HWND dlg) {
    SetDlgItemText(dlg, 202, "Other");
    SendMessage(dlg, WM_COMMAND, IDCANCEL, 0);
  });
  EXPECT_FALSE(TBLDODLGCOLUMNSETTINGS(table, nullptr, DBSRV_SQLITE));
  GetWindowText(reinterpret_cast<HWND>(SendMessage(table, TBLM_GETCOLUMNWINDOW, 0x8000, 0)), title, sizeof title);
  EXPECT_STREQ(title, "Renamed");
}

}  // namespace
