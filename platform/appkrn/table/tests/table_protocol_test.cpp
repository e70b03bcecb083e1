// The message protocol of the table control as the documents drive it: creation, the
// fetch-row calls while painting a viewport, the reset orders, row flags and their
// searches, insert rows, cells and long cells, the messages the control sends to its
// own window, and rows served to a transfer.
#include <map>

#include "platform/appkrn/appkrn_transfer.h"
#include "platform/appkrn/table/tests/table_fixture.h"
#include "tests/support/message_recorder.h"

namespace {

using namespace tabletest;
using Calls = std::vector<std::string>;

TEST_F(TableTest, CreationKeepsEntryOrderAndLeavesTheClientWords) {
  ASSERT_TRUE(Create({"Name", "City", "Zip"}));
  EXPECT_EQ(SendMessage(table, TBLM_GETCOLUMNCOUNT, 0, 0), 3);
  char title[64];
  for (int i = 0; i < 3; ++i) {
    HWND col = reinterpret_cast<HWND>(SendMessage(table, TBLM_GETCOLUMNWINDOW, i, 0));
    HWND head = reinterpret_cast<HWND>(SendMessage(table, TBLM_GETCOLUMNWINDOW, i | 0x8000, 0));
    ASSERT_TRUE(col && head);
    EXPECT_EQ(SendMessage(table, TBLM_GETCOLUMNATPOS, i, 0), i);
    GetWindowText(head, title, sizeof title);
    const char* names[] = {"Name", "City", "Zip"};
    EXPECT_STREQ(title, names[i]);
    // The document's four words below the end of the column window's extra bytes.
    int extra = GetClassWord(col, GCW_CBWNDEXTRA);
    ASSERT_EQ(extra, TBL_COLUMNWNDEXTRA);
    for (int k = 4; k <= 10; k += 2) SetWindowWord(col, extra - k, static_cast<WORD>(0x1100 + k));
    for (int k = 4; k <= 10; k += 2) EXPECT_EQ(GetWindowWord(col, extra - k), 0x1100 + k);
    EXPECT_EQ(SendMessage(col, TBLM_GETCOLUMNKIND, 0, 0), 0);
  }
  EXPECT_EQ(SendMessage(table, TBLM_GETCOLUMNWINDOW, 3, 0), 0);
  // Word 4 of the table is the document's: the control keeps working after it is written.
  SetWindowWord(table, 4, 0xBEEF);
  Fill(3, 3);
  Paint();
  EXPECT_EQ(GetWindowWord(table, 4), 0xBEEF);
  EXPECT_EQ(Cell(2, 3), "r2c2");
}

// A column the query did not select (a sort or grouping column the result adds) is
// created hidden; the user can still show it.
TEST_F(TableTest, ColumnsNotSelectedStartHidden) {
  ASSERT_TRUE(Create({"Name", "Sorted by", "City"}, 32753, true, {}, {1}));
  for (int i = 0; i < 3; ++i) {
    HWND col = reinterpret_cast<HWND>(SendMessage(table, TBLM_GETCOLUMNWINDOW, i, 0));
    EXPECT_EQ(SendMessage(col, TBLM_GETCOLUMNSTATE, 0, TBLCOL_HIDDEN) != 0, i == 1) << i;
  }
  HWND sorted = reinterpret_cast<HWND>(SendMessage(table, TBLM_GETCOLUMNWINDOW, 1, 0));
  SendMessage(sorted, TBLM_SETCOLUMNSTATE, FALSE, TBLCOL_HIDDEN);
  EXPECT_EQ(SendMessage(sorted, TBLM_GETCOLUMNSTATE, 0, TBLCOL_HIDDEN), 0);
}

TEST_F(TableTest, PaintingFetchesTheVisibleRowsOnly) {
  Fill(1000, 3);
  Src().count = 1000;
  ASSERT_TRUE(Create({"A", "B", "C"}));
  int lines = Lines();
  ASSERT_GT(lines, 3);
  EXPECT_EQ(Take(), Calls{"count"}) << "asked once the slot is there";
  EXPECT_EQ(Paint(), Fetches(0, lines - 1));
  EXPECT_EQ(Paint(), Calls{}) << "held rows are not fetched again";

  // A page down asks for the rows that come into view, no more (drawn at once or by the
  // paint that follows).
  Take();
  SendMessage(table, WM_VSCROLL, SB_PAGEDOWN, 0);
  LONG top = T().topRow;
  EXPECT_EQ(top, appkrn::table::VisibleRowCount(T()) - 1) << "a page is the full lines less one";
  UpdateWindow(table);
  EXPECT_EQ(Take(), Fetches(lines, top + lines - 1));
  // A jump by the thumb to the end fetches the last screen.
  SendMessage(table, WM_VSCROLL, SB_THUMBPOSITION, 5000);
  UpdateWindow(table);
  Calls c = Take();
  ASSERT_FALSE(c.empty());
  EXPECT_EQ(c.back(), "fetch 999");
  EXPECT_LE(static_cast<int>(c.size()), lines);
}

bool g_yielding = false;
BOOL IsYieldingProc() { return g_yielding; }

TEST_F(TableTest, RowsSkippedWhileTheDatabaseYieldsArePaintedAfterwards) {
  Fill(100, 2);
  Src().count = 100;
  ASSERT_TRUE(Create({"A", "B"}));
  Slot(TBLPROC_ISYIELDING, win::AsFarProc(&IsYieldingProc));
  int lines = Lines();
  g_yielding = true;
  EXPECT_EQ(Paint(), Calls{}) << "no fetch while the database yields";
  win::automation::AdvanceClock(500);
  EXPECT_EQ(Take(), Calls{}) << "still yielding";
  g_yielding = false;
  win::automation::AdvanceClock(150);
  EXPECT_EQ(Take(), Fetches(0, lines - 1)) << "the skipped rows are painted now";
  EXPECT_EQ(Cell(1, 2), "r1c1");
  win::automation::AdvanceClock(1000);
  EXPECT_EQ(Take(), Calls{}) << "and only once";
}

TEST_F(TableTest, AnUnknownCountEndsAtTheFirstRefusedFetch) {
  Fill(4, 2);
  Src().count = -1;
  ASSERT_TRUE(Create({"A", "B"}));
  EXPECT_EQ(Take(), Calls{"count"});
  EXPECT_EQ(Paint(), Fetches(0, 4)) << "row 4 refused: the result has 4 rows";
  EXPECT_EQ(Paint(), Calls{});
  // Ctrl+End goes to the last row known, never further.
  SendMessage(table, TBLM_SETCURROW, 0, 0);
  SetFocus(table);
  win::automation::KeyDown(VK_CONTROL);
  win::automation::PressKey(VK_END);
  win::automation::KeyUp(VK_CONTROL);
  win::automation::RunUntilIdle();
  EXPECT_EQ(SendMessage(table, TBLM_GETCURROW, 0, 0), 3);
  Take();
  // The document fixes the last row: the count is not asked again.
  SendMessage(table, TBLM_SETLASTROW, 0, MAKELONG(0, 1));
  EXPECT_EQ(SendMessage(table, TBLM_FETCHTOROW, 0, 3), 0);
  EXPECT_EQ(SendMessage(table, TBLM_FETCHTOROW, 0, 1), 1);
  EXPECT_EQ(Take(), Calls{});
}

// The reset orders the documents send around a new result.
TEST_F(TableTest, ResetSequencesRefetchFromTheTop) {
  struct Case {
    const char* who;
    std::vector<std::pair<UINT, LPARAM>> messages;
    LONG currentAfter;
  };
  const std::vector<Case> cases = {
      {"sql", {{1049, 0}, {1089, 0}, {1038, 0}, {1043, 0}, {1052, 0}, {1055, 0}, {1044, 0}, {1051, 0}}, 0},
      {"catalog", {{1049, 0}, {1089, 0}, {1043, 0}, {1044, 0}, {1052, 0}, {1055, 0}, {1051, 0}}, 0},
      {"table", {{1049, 0}, {1088, 4}, {1089, 0}, {1044, 0}}, TBL_NOROW},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.who);
    Fill(50, 2);
    Src().count = 50;
    ASSERT_TRUE(Create({"A", "B"}));
    Paint();
    SendMessage(table, WM_VSCROLL, SB_PAGEDOWN, 0);
    Paint();
    Fill(50, 2);
    Src().rows[0][0] = "new";
    Take();
    for (auto [msg, l] : c.messages) SendMessage(table, msg, 0, l);
    Calls calls = Take();
    for (auto& s : Paint()) calls.push_back(s);
    EXPECT_EQ(T().topRow, 0);
    EXPECT_EQ(SendMessage(table, TBLM_GETCURROW, 0, 0), c.currentAfter);
    EXPECT_EQ(Cell(0, 1), "new");
    // Row 0 comes once at most; the screen's rows follow in order.
    Calls painted;
    for (auto& s : calls)
      if (s != "count") painted.push_back(s);
    ASSERT_FALSE(painted.empty());
    EXPECT_EQ(std::count(painted.begin(), painted.end(), "fetch 0"), 1);
    EXPECT_EQ(painted.back(), "fetch " + std::to_string(Lines() - 1));
    DestroyWindow(table);
  }
}

TEST_F(TableTest, RowFlagsSetTestAndSearch) {
  Fill(6, 1);
  Src().count = 6;
  ASSERT_TRUE(Create({"A"}));
  Paint();
  LONG ins = SendMessage(table, TBLM_ADDROW, 0, TBL_APPENDROW);
  ASSERT_EQ(ins, TBL_FIRSTNEWROW);
  auto set = [&](LONG row, WORD mask, bool on) {
    SendMessage(table, TBLM_SETROWFLAGS, mask, MAKELONG(static_cast<WORD>(row), on ? 1 : 0));
  };
  set(1, ROW_UPDATED, true);
  set(3, ROW_UPDATED | ROW_APPLIED, true);
  set(4, ROW_ERROR, true);
  set(ins, ROW_UPDATED, true);
  EXPECT_TRUE(SendMessage(table, TBLM_TESTROWFLAGS, ROW_UPDATED, 3));
  EXPECT_FALSE(SendMessage(table, TBLM_TESTROWFLAGS, ROW_ERROR, 3));
  EXPECT_TRUE(SendMessage(table, TBLM_TESTROWFLAGS, ROW_FILLED, 0)) << "held rows carry ROW_FILLED";
  set(0, ROW_FILLED, false);
  EXPECT_TRUE(SendMessage(table, TBLM_TESTROWFLAGS, ROW_FILLED, 0)) << "clearing cannot drop a held row";

  struct Search {
    UINT msg;
    SHORT start;
    WORD set, clear;
    std::vector<LONG> found;
  };
  const std::vector<Search> searches = {
      {TBLM_FINDNEXTFLAGGED, static_cast<SHORT>(TBL_APPENDROW), ROW_UPDATED, ROW_APPLIED, {1, TBL_FIRSTNEWROW}},
      {TBLM_FINDNEXTFLAGGED, static_cast<SHORT>(TBL_APPENDROW), ROW_UPDATED | ROW_ERROR, 0, {1, 3, 4, TBL_FIRSTNEWROW}},
      {TBLM_FINDNEXTFLAGGED, 2, ROW_UPDATED, 0, {3, TBL_FIRSTNEWROW}},
      {TBLM_FINDPREVFLAGGED, static_cast<SHORT>(TBL_APPENDROW), ROW_UPDATED, 0, {TBL_FIRSTNEWROW, 3, 1}},
      {TBLM_FINDNEXTFLAGGED, static_cast<SHORT>(TBL_APPENDROW), ROW_DELETED, 0, {}},
  };
  for (const Search& s : searches) {
    RowFlagSearch f{s.start, s.set, s.clear};
    std::vector<LONG> found;
    while (SendMessage(table, s.msg, 0, reinterpret_cast<LPARAM>(&f)) && found.size() < 10)
      found.push_back(static_cast<WORD>(f.row) >= 0x8000 ? static_cast<WORD>(f.row) : f.row);
    EXPECT_EQ(found, s.found) << "search " << s.msg << " from " << s.start;
    if (s.msg != TBLM_FINDNEXTFLAGGED || s.start != static_cast<SHORT>(TBL_APPENDROW)) continue;
    // The same rows in one walk, each with its flags; a short room still counts them all.
    for (DWORD room : {DWORD{8}, DWORD{1}}) {
      std::vector<TblFlaggedRow> rows(room, TblFlaggedRow{0, 0});
      TblFlaggedRows all{s.set, s.clear, room, rows.data()};
      ASSERT_EQ(SendMessage(table, TBLM_GETFLAGGEDROWS, 0, reinterpret_cast<LPARAM>(&all)),
                static_cast<LRESULT>(s.found.size()));
      for (size_t k = 0; k < s.found.size() && k < room; ++k) {
        EXPECT_EQ(static_cast<WORD>(rows[k].row), static_cast<WORD>(s.found[k]));
        EXPECT_EQ(rows[k].flags, SendMessage(table, TBLM_TESTROWFLAGS, 0xFFFF & ~ROW_SELECTED, rows[k].row));
      }
    }
  }
  EXPECT_TRUE(TBLFLAGSEXIST(table, ROW_ERROR | ROW_UPDATED | ROW_INSERTED, ROW_APPLIED));
  EXPECT_FALSE(TBLFLAGSEXIST(table, ROW_DELETED, 0));

  // A list of rows at once, as row by row; a row not held is not counted.
  const SHORT list[] = {0, 2, static_cast<SHORT>(ins), 105};
  for (WORD on : {1, 0}) {
    TblRowsFlags marks{ROW_DELETED, on, 4, list};
    EXPECT_EQ(SendMessage(table, TBLM_SETROWSFLAGS, 0, reinterpret_cast<LPARAM>(&marks)), 3);
    for (LONG row : {LONG{0}, LONG{2}, static_cast<LONG>(ins)})
      EXPECT_EQ(SendMessage(table, TBLM_TESTROWFLAGS, ROW_DELETED, row) != 0, on != 0) << row;
    EXPECT_FALSE(SendMessage(table, TBLM_TESTROWFLAGS, ROW_DELETED, 1));
    EXPECT_TRUE(SendMessage(table, TBLM_TESTROWFLAGS, ROW_FILLED, 0)) << "clearing cannot drop a held row";
  }
}

TEST_F(TableTest, InsertRowsAreNumberedFromTheirBaseAndBoundedByTheLimit) {
  Fill(2, 2);
  Src().count = 2;
  ASSERT_TRUE(Create({"A", "B"}, 4));
  Paint();
  EXPECT_EQ(SendMessage(table, TBLM_ADDROW, 0, TBL_APPENDROW), TBL_FIRSTNEWROW);
  EXPECT_EQ(SendMessage(table, TBLM_ADDROW, 0, TBL_APPENDROW), TBL_FIRSTNEWROW + 1);
  EXPECT_EQ(SendMessage(table, TBLM_ADDROW, 0, TBL_APPENDROW), TBL_NOROW) << "row limit 4 reached";
  EXPECT_EQ(SendMessage(table, TBLM_GETROWCOUNT, 0, 0), 4);
  EXPECT_TRUE(SendMessage(table, TBLM_TESTROWFLAGS, ROW_INSERTED, TBL_FIRSTNEWROW + 1));
  // A cell of the new row, given through the current row; the sign-extended form of
  // the number names the same row.
  ASSERT_TRUE(SendMessage(table, TBLM_SETCURROW, 0, static_cast<SHORT>(TBL_FIRSTNEWROW + 1)));
  EXPECT_EQ(SendMessage(table, TBLM_GETCURROW, 0, 0), TBL_FIRSTNEWROW + 1);
  SendMessage(table, TBLM_SETCELLTEXT, 2, reinterpret_cast<LPARAM>("typed"));
  EXPECT_EQ(Cell(TBL_FIRSTNEWROW + 1, 2), "typed");
  EXPECT_EQ(Take(), Calls{}) << "insert rows are never fetched";
  // Removing the first insert row renumbers the second.
  EXPECT_TRUE(SendMessage(table, TBLM_REMOVEROW, 1, TBL_FIRSTNEWROW));
  EXPECT_EQ(Cell(TBL_FIRSTNEWROW, 2), "typed");
  EXPECT_EQ(SendMessage(table, TBLM_GETCURROW, 0, 0), TBL_FIRSTNEWROW);
  // Removing a fetched row moves the rows below it up.
  EXPECT_TRUE(SendMessage(table, TBLM_REMOVEROW, 1, 0));
  EXPECT_EQ(Cell(0, 1), "r1c0");
  EXPECT_FALSE(SendMessage(table, TBLM_REMOVEROW, 1, 7));
}

// A row's texts and flags in one message, as the cell and flag messages give them one by
// one: the open editor's text stands for its cell, texts past the buffer are cut.
TEST_F(TableTest, RowTextsComeInOneMessage) {
  Fill(3, 3);
  Src().count = 3;
  ASSERT_TRUE(Create({"A", "B", "C"}));
  Paint();
  SendMessage(table, TBLM_SETROWFLAGS, ROW_UPDATED | ROW_SELECTED, MAKELONG(1, 1));
  DWORD ends[4];
  char buffer[64];
  auto read = [&](SHORT row, WORD room, DWORD size) {
    TblRowTexts a{row, 0, room, 0, ends, buffer, size};
    LRESULT held = SendMessage(table, TBLM_GETROWTEXTS, 0, reinterpret_cast<LPARAM>(&a));
    std::vector<std::string> texts;
    for (WORD i = 0; held && i < a.count; ++i)
      texts.emplace_back(buffer + (i ? ends[i - 1] : 0), buffer + ends[i]);
    return std::make_pair(held ? a.flags : -1, texts);
  };
  using Texts = std::vector<std::string>;
  auto [flags, texts] = read(1, 4, sizeof buffer);
  EXPECT_EQ(flags & (ROW_UPDATED | ROW_SELECTED | ROW_FILLED), ROW_UPDATED | ROW_SELECTED | ROW_FILLED);
  EXPECT_EQ(texts, (Texts{"r1c0", "r1c1", "r1c2"}));
  EXPECT_EQ(read(1, 2, sizeof buffer).second, (Texts{"r1c0", "r1c1"})) << "as many cells as there is room for";
  EXPECT_EQ(read(1, 4, 6).second, (Texts{"r1c0", "r1", ""})) << "cut to the buffer";
  EXPECT_EQ(read(7, 4, sizeof buffer).first, -1) << "a row not held";

  ASSERT_TRUE(appkrn::table::SetCurrent(T(), 1, 1, false));
  ASSERT_TRUE(appkrn::table::BeginEdit(T(), "typed"));
  ASSERT_TRUE(T().editor);
  EXPECT_EQ(read(1, 4, sizeof buffer).second, (Texts{"r1c0", "typed", "r1c2"}));
}

TEST_F(TableTest, CellTextsAndLongCells) {
  Fill(3, 2);
  Src().count = 3;
  ASSERT_TRUE(Create({"A", "B"}));
  Paint();
  ASSERT_TRUE(SendMessage(table, TBLM_SETCURROW, 0, 1));
  char small[4];
  CellAccess a{0, 2, small, sizeof small};
  EXPECT_EQ(SendMessage(table, TBLM_GETCELLTEXT, 0, reinterpret_cast<LPARAM>(&a)), 3);
  EXPECT_STREQ(small, "r1c") << "cut to the buffer, NUL included";
  EXPECT_EQ(SendMessage(table, TBLM_GETCELLTEXTLENGTH, 2, 0), 4);
  HWND col = reinterpret_cast<HWND>(SendMessage(table, TBLM_GETCOLUMNWINDOW, 1, 0));
  char buf[32];
  GetWindowText(col, buf, sizeof buf);
  EXPECT_STREQ(buf, "r1c1") << "the column window stands for the current row's cell";
  // Texts longer than a cell keep its 254 characters.
  std::string longText(400, 'x');
  SendMessage(table, TBLM_SETCELLTEXT, 1, reinterpret_cast<LPARAM>(longText.c_str()));
  EXPECT_EQ(Cell(1, 1).size(), 254u);
  // Unknown columns and rows answer nothing and write an empty buffer.
  CellAccess bad{99, 1, buf, sizeof buf};
  EXPECT_EQ(SendMessage(table, TBLM_GETROWCELLTEXT, 0, reinterpret_cast<LPARAM>(&bad)), 0);
  EXPECT_STREQ(buf, "");

  // Long cell: stored for the current row, read back by row, taken over by 1085.
  static char value[] = "a long text";
  LongCell cell{0, static_cast<LONG>(sizeof value - 1), 0, value};
  TblLongCellArg arg{&cell, 12};
  ASSERT_TRUE(SendMessage(table, TBLM_SETLONGCELL, 2, reinterpret_cast<LPARAM>(&arg)));
  LongCell out{};
  CellAccess la{1, 2, &out, sizeof out};
  EXPECT_TRUE(SendMessage(table, TBLM_GETROWLONGCELL, 0, reinterpret_cast<LPARAM>(&la)));
  EXPECT_EQ(out.length, cell.length);
  EXPECT_EQ(out.data, value);
  auto* held = reinterpret_cast<LongCell*>(SendMessage(table, TBLM_GETROWLONGVALUE, 2, 1));
  ASSERT_TRUE(held);
  EXPECT_EQ(held->data, value);
  out = LongCell{};
  EXPECT_TRUE(SendMessage(table, TBLM_GETLONGCELL, 0, reinterpret_cast<LPARAM>(&la)));
  EXPECT_EQ(out.data, value);
  EXPECT_FALSE(SendMessage(table, TBLM_GETLONGCELL, 0, reinterpret_cast<LPARAM>(&la))) << "handed over once";
}

// Clearing the rows tells the owner to free the long values its rows hold, and only then.
TEST_F(TableTest, ClearingRowsFreesLongValuesOnlyWhereRowsHoldThem) {
  Fill(3, 2);
  Src().count = 3;
  ASSERT_TRUE(Create({"A", "B"}));
  Paint();
  auto clear = [&] {
    Take();
    SendMessage(table, TBLM_CLEARROWS, 0, 0);
    std::vector<std::string> c = Take();
    return std::count(c.begin(), c.end(), "notify " + std::to_string(TBLN_FREELONGS));
  };
  EXPECT_EQ(clear(), 0) << "no row holds a long value";
  Paint();
  ASSERT_TRUE(SendMessage(table, TBLM_SETCURROW, 0, 2));
  static char value[] = "a long text";
  LongCell cell{0, static_cast<LONG>(sizeof value - 1), 0, value};
  TblLongCellArg arg{&cell, sizeof cell};
  ASSERT_TRUE(SendMessage(table, TBLM_SETLONGCELL, 2, reinterpret_cast<LPARAM>(&arg)));
  EXPECT_EQ(clear(), 1) << "row 2 holds one";
  Paint();
  EXPECT_EQ(clear(), 0) << "the rows fetched again hold none";
}

TEST_F(TableTest, ColumnGeometryMessages) {
  ASSERT_TRUE(Create({"A", "B", "C"}));
  EXPECT_EQ(SendMessage(table, TBLM_GETCOLUMNWIDTH, 2, 0), 60);
  SendMessage(table, TBLM_SETCOLUMNWIDTH, 2, 90);
  EXPECT_EQ(SendMessage(table, TBLM_GETCOLUMNWIDTH, 2, 0), 90);
  SendMessage(table, TBLM_SETCOLUMNPOS, 3, 0);
  EXPECT_EQ(SendMessage(table, TBLM_GETCOLUMNPOS, 3, 0), 0);
  EXPECT_EQ(SendMessage(table, TBLM_GETCOLUMNPOS, 1, 0), 1);
  EXPECT_EQ(SendMessage(table, TBLM_GETCOLUMNATPOS, 0, 0), 2);
  EXPECT_EQ(SendMessage(table, TBLM_GETCOLUMNATPOS, 3, 0), -1);
  EXPECT_EQ(SendMessage(table, TBLM_SETDATAWIDTH, 1, 12), 20);
  HWND col = reinterpret_cast<HWND>(SendMessage(table, TBLM_GETCOLUMNWINDOW, 0, 0));
  EXPECT_EQ(SendMessage(col, TBLM_GETCOLUMNSTATE, 0, 1), 0) << "ordinary columns answer 0";
  // A column window answers its own place and sets its own width, whatever wParam says.
  HWND third = reinterpret_cast<HWND>(SendMessage(table, TBLM_GETCOLUMNWINDOW, 2, 0));
  EXPECT_EQ(SendMessage(third, TBLM_GETCOLUMNPOS, 0, 0), 0);
  EXPECT_EQ(SendMessage(col, TBLM_GETCOLUMNPOS, 0, 0), 1);
  EXPECT_EQ(SendMessage(third, TBLM_SETCOLUMNWIDTH, 77, 45), 1);
  EXPECT_EQ(SendMessage(table, TBLM_GETCOLUMNWIDTH, 3, 0), 45);
  EXPECT_EQ(SendMessage(table, TBLM_GETCOLUMNWIDTH, 1, 0), 60);
  SendMessage(col, TBLM_SETCOLUMNSTATE, 1, TBLCOL_READONLY);
  EXPECT_EQ(SendMessage(col, TBLM_GETCOLUMNSTATE, 0, TBLCOL_READONLY), TBLCOL_READONLY);
  // Views and form positions.
  EXPECT_EQ(SendMessage(table, TBLM_GETVIEW, 0, 0), TBLVIEW_TABLE);
  EXPECT_EQ(SendMessage(table, TBLM_GETFORMPOS, 1, 0), -1);
  EXPECT_TRUE(SendMessage(table, TBLM_SETVIEW, TBLVIEW_FORM, 0));
  SendMessage(table, TBLM_SETFORMPOS, 1, MAKELONG(10, 40));
  EXPECT_EQ(SendMessage(table, TBLM_GETFORMPOS, 1, 0), MAKELONG(10, 40));
  SendMessage(table, TBLM_SWITCHPANE, 0, 0);
  EXPECT_EQ(SendMessage(table, TBLM_GETVIEW, 0, 0), TBLVIEW_TABLE);
  EXPECT_FALSE(SendMessage(table, TBLM_SETVIEW, 7, 0));
}

// A subclass that stands in for the cells sees every focus move, current-cell question
// and modification mark, because the control sends them to its own window.
WNDPROC g_tableProc;
LRESULT CALLBACK Subclass(HWND h, UINT m, WPARAM w, LPARAM l) {
  if (m == TBLM_SETMODIFIED || m == TBLM_GETCURCELL || m == TBLM_SETFOCUSCELL) msgrec::Record(h, m, w, l);
  return CallWindowProc(g_tableProc, h, m, w, l);
}

TEST_F(TableTest, FocusCellAndModificationGoThroughTheWindow) {
  Fill(5, 2);
  Src().count = 5;
  ASSERT_TRUE(Create({"A", "B"}));
  Paint();
  g_tableProc = reinterpret_cast<WNDPROC>(SetWindowLongPtr(table, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&Subclass)));
  msgrec::Start();
  msgrec::Log().clear();
  SendMessage(table, TBLM_SETCURROW, 0, 0);
  SetFocus(table);
  win::automation::PressKey(VK_DOWN);
  win::automation::RunUntilIdle();
  EXPECT_TRUE(msgrec::Sequence({{TBLM_GETCURCELL, table, std::nullopt, std::nullopt, ~LPARAM(0), msgrec::kSent},
                                {TBLM_SETFOCUSCELL, table, std::nullopt, std::nullopt, ~LPARAM(0), msgrec::kSent}}));
  EXPECT_EQ(SendMessage(table, TBLM_GETCURROW, 0, 0), 1);
  msgrec::Log().clear();
  win::automation::TypeText("z");
  win::automation::PressKey(VK_RETURN);
  win::automation::RunUntilIdle();
  EXPECT_EQ(Cell(1, 1), "z");
  const auto& log = msgrec::Log();
  EXPECT_TRUE(std::any_of(log.begin(), log.end(), [](const msgrec::Logged& l) { return l.msg == TBLM_SETMODIFIED; }));
  msgrec::Stop();
  SetWindowLongPtr(table, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(g_tableProc));
}

}  // namespace


namespace {

using namespace tabletest;

TEST_F(TableTest, TransferFetchesServeEveryRowIntoTheRowBuffer) {
  Fill(3, 2);
  Src().count = -1;
  Src().rows[1][1] = "a text longer than its width";
  ASSERT_TRUE(Create({"A", "B"}));
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, ZttBlockSize(2));
  auto* z = static_cast<ZttBlock*>(GlobalLock(block));
  z->columnCount = 2;
  z->rowWidth = 16;
  z->columns[0].textOffset = 0;
  z->columns[0].textWidth = 8;
  z->columns[1].textOffset = 8;
  z->columns[1].textWidth = 8;
  GlobalUnlock(block);
  HGLOBAL buffer = GlobalAlloc(GMEM_MOVEABLE, 16);
  LPARAM l = MAKELONG(HandleToWord(parent), HandleToWord(buffer));
  std::vector<std::string> got;
  UINT msg = DFFM_FETCHFIRSTROW;
  // The split form of the arguments serves the same (the first row here).
  auto fetch = [&](UINT m) {
    return m == DFFM_FETCHFIRSTROW
               ? TBLDOZTTMESSAGE(table, nullptr, m, reinterpret_cast<WPARAM>(block), HIWORD(l), LOWORD(l))
               : TBLDOZTTMESSAGE(table, nullptr, m, reinterpret_cast<WPARAM>(block), l);
  };
  while (fetch(msg) && got.size() < 10) {
    auto* p = static_cast<const char*>(GlobalLock(buffer));
    got.push_back(std::string(p) + "|" + std::string(p + 8));
    GlobalUnlock(buffer);
    msg = DFFM_FETCHNEXTROW;
  }
  EXPECT_EQ(got, (std::vector<std::string>{"r0c0|r0c1", "r1c0|a text ", "r2c0|r2c1"}));
  z = static_cast<ZttBlock*>(GlobalLock(block));
  EXPECT_EQ(z->status, ZTT_STATUS_OK) << "the end is not a failure";
  GlobalUnlock(block);
  EXPECT_EQ(TBLDOZTTMESSAGE(table, nullptr, 0x3F0, reinterpret_cast<WPARAM>(block), l), 0);
  z = static_cast<ZttBlock*>(GlobalLock(block));
  EXPECT_EQ(z->status, ZTT_STATUS_REFUSED);
  GlobalUnlock(block);
  // A row buffer shorter than the block's columns need is refused with its own status.
  z = static_cast<ZttBlock*>(GlobalLock(block));
  z->columns[1].textOffset = 192;
  z->rowWidth = 200;
  GlobalUnlock(block);
  EXPECT_EQ(TBLDOZTTMESSAGE(table, nullptr, DFFM_FETCHFIRSTROW, reinterpret_cast<WPARAM>(block), l), 0);
  EXPECT_EQ(static_cast<ZttBlock*>(GlobalLock(block))->status, ZTT_STATUS_BUFFERTOOSMALL);
  GlobalUnlock(block);
  // A block that claims more columns than it holds is a failure, not the end.
  HGLOBAL damaged = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, ZttBlockSize(1));
  static_cast<ZttBlock*>(GlobalLock(damaged))->columnCount = 40;
  GlobalUnlock(damaged);
  EXPECT_EQ(TBLDOZTTMESSAGE(table, nullptr, DFFM_FETCHFIRSTROW, reinterpret_cast<WPARAM>(damaged), l), 0);
  EXPECT_EQ(static_cast<ZttBlock*>(GlobalLock(damaged))->status, ZTT_STATUS_FAILED);
  GlobalUnlock(damaged);
  GlobalFree(damaged);
  GlobalFree(buffer);
  GlobalFree(block);
}

}  // namespace
