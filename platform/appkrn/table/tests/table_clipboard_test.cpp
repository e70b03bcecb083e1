// The row clipboard: copy offers text and the transfer format, paste appends the rows as
// new rows (from the transfer block while its table lives, else from the text), cut and
// clear mark rows deleted and remove new ones.
#include <functional>

#include "platform/appkrn/appkrn_services.h"
#include "platform/appkrn/appkrn_transfer.h"
#include "platform/appkrn/table/table_control.h"
#include "platform/appkrn/table/tests/table_fixture.h"
#include "tests/support/sqlite_result.h"

namespace {

using namespace tabletest;
namespace automation = win::automation;

class TableClipboardTest : public TableInputTest {
 protected:
  void TearDown() override {
    if (Src().cache) GlobalFree(Src().cache);
    Src().cache = nullptr;
    TableInputTest::TearDown();
  }
  void SelectRows(int firstLine, int lastLine) {
    automation::AdvanceClock(1000);
    automation::ClickWindow(table, 5, CellPoint(firstLine, 0).y);
    automation::KeyDown(VK_SHIFT);
    automation::ClickWindow(table, 5, CellPoint(lastLine, 0).y);
    automation::KeyUp(VK_SHIFT);
    automation::RunUntilIdle();
  }
  void PutText(const char* text) {
    ASSERT_TRUE(OpenClipboard(parent));
    EmptyClipboard();
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, static_cast<DWORD>(strlen(text) + 1));
    strcpy(static_cast<char*>(GlobalLock(h)), text);
    GlobalUnlock(h);
    SetClipboardData(CF_TEXT, h);
    CloseClipboard();
  }
  std::string ClipText() {
    std::string s;
    if (!OpenClipboard(parent)) return "(closed)";
    if (auto h = static_cast<HGLOBAL>(GetClipboardData(CF_TEXT))) {
      s = static_cast<const char*>(GlobalLock(h));
      GlobalUnlock(h);
    }
    CloseClipboard();
    return s;
  }
  std::vector<std::string> Row(LONG row, int columns) {
    std::vector<std::string> v;
    for (int c = 1; c <= columns; ++c) v.push_back(Cell(row, static_cast<WORD>(c)));
    return v;
  }
  LONG Held() { return static_cast<LONG>(SendMessage(table, TBLM_GETROWCOUNT, 0, 0)); }
  static UINT Transfer() { return CBSGETFORMATNUMBER(CBS_FORMAT_TRANSFER); }
  using Strings = std::vector<std::string>;
};

TEST_F(TableClipboardTest, PasteAppendsTheCopiedRowsAsNewRows) {
  Open(6, 3);
  SelectRows(1, 2);
  Src().cache = TBLDOCOPY(table, nullptr, nullptr);
  ASSERT_TRUE(Src().cache);
  EXPECT_TRUE(IsClipboardFormatAvailable(CF_TEXT));
  EXPECT_TRUE(IsClipboardFormatAvailable(Transfer()));
  // The display order at rendering time is the order of the columns on the clipboard,
  // and the transfer block carries a tab in a cell where text could not.
  SendMessage(table, TBLM_SETCOLUMNPOS, 3, 0);
  ASSERT_TRUE(SendMessage(table, TBLM_SETCURROW, 0, 2));
  SendMessage(table, TBLM_SETCELLTEXT, 2, reinterpret_cast<LPARAM>("r2\tc1"));
  ASSERT_TRUE(TBLCANDOPASTE(table));
  WORD changed = 0;
  ASSERT_TRUE(TBLDOPASTE(table, nullptr, &changed));
  EXPECT_EQ(changed, 2);
  EXPECT_EQ(Row(TBL_FIRSTNEWROW, 3), (Strings{"r1c0", "r1c1", "r1c2"}));
  EXPECT_EQ(Row(TBL_FIRSTNEWROW + 1, 3), (Strings{"r2c0", "r2\tc1", "r2c2"}));
  EXPECT_TRUE(SendMessage(table, TBLM_TESTROWFLAGS, ROW_INSERTED, TBL_FIRSTNEWROW));
  EXPECT_EQ(Current(), TBL_FIRSTNEWROW) << "the first pasted row becomes current";
  Calls c = Without(Take(), "fetch");
  EXPECT_EQ(std::count(c.begin(), c.end(), "notify 1794"), 2) << "each new row is told as edited";

  // Text: fields by display position, extra fields dropped, read-only columns left empty,
  // an empty line is an empty row and the last line break ends the last row.
  HWND col1 = reinterpret_cast<HWND>(SendMessage(table, TBLM_GETCOLUMNWINDOW, 0, 0));
  SendMessage(col1, TBLM_SETCOLUMNSTATE, 1, TBLCOL_READONLY);
  PutText("a\tb\tc\td\r\n\r\ne\n");
  ASSERT_TRUE(TBLDOPASTE(table, nullptr, &changed));
  EXPECT_EQ(changed, 3);
  EXPECT_EQ(Row(TBL_FIRSTNEWROW + 2, 3), (Strings{"", "c", "a"}));
  EXPECT_EQ(Row(TBL_FIRSTNEWROW + 3, 3), (Strings{"", "", ""}));
  EXPECT_EQ(Row(TBL_FIRSTNEWROW + 4, 3), (Strings{"", "", "e"}));

  // All or nothing: two rows where one fits.
  LONG held = Held();
  SendMessage(table, TBLM_SETROWLIMIT, static_cast<WPARAM>(6 + 5 + 1), 0);  // 6 rows, 5 new, room for 1
  PutText("x\r\ny\r\n");
  EXPECT_FALSE(TBLDOPASTE(table, nullptr, &changed));
  EXPECT_EQ(changed, 0);
  EXPECT_EQ(Held(), held);
  PutText("x\r\n");
  EXPECT_TRUE(TBLDOPASTE(table, nullptr, &changed));
  EXPECT_FALSE(TBLCANDOPASTE(table)) << "full";
}

TEST_F(TableClipboardTest, CutAndClearMarkRowsDeletedAndRemoveNewRows) {
  Open(6, 2);
  SelectRows(1, 2);
  WORD changed = 0;
  Src().cache = TBLDOCUT(table, nullptr, nullptr, &changed);
  ASSERT_TRUE(Src().cache);
  EXPECT_EQ(changed, 2);
  EXPECT_EQ(ClipText(), "r1c0\tr1c1\r\nr2c0\tr2c1\r\n") << "the rows as they were";
  EXPECT_FALSE(IsClipboardFormatAvailable(Transfer())) << "a transfer block would serve the rows as marked";
  for (LONG row : {1, 2}) EXPECT_TRUE(SendMessage(table, TBLM_TESTROWFLAGS, ROW_DELETED, row)) << row;
  EXPECT_FALSE(SendMessage(table, TBLM_TESTROWFLAGS, ROW_DELETED, 3));
  EXPECT_TRUE(TBLFLAGSEXIST(table, ROW_DELETED, 0));
  GlobalFree(Src().cache);
  Src().cache = nullptr;

  // Clear of the current row: a stored row is marked, a new row goes.
  struct Case {
    LONG row;
    WORD flag;
    LONG heldChange;
  };
  LONG added = static_cast<LONG>(SendMessage(table, TBLM_ADDROW, 0, TBL_APPENDROW));
  ASSERT_EQ(added, TBL_FIRSTNEWROW);
  for (const Case& c : std::vector<Case>{{4, ROW_DELETED, 0}, {TBL_FIRSTNEWROW, 0, -1}}) {
    ASSERT_TRUE(SendMessage(table, TBLM_SETCURROW, 0, c.row));
    LONG held = Held();
    ASSERT_TRUE(TBLDOCLEAR(table, &changed));
    EXPECT_EQ(changed, 1);
    EXPECT_EQ(Held() - held, c.heldChange);
    if (c.flag) {
      EXPECT_TRUE(SendMessage(table, TBLM_TESTROWFLAGS, c.flag, c.row));
    }
  }
  EXPECT_FALSE(TBLDOCLEAR(table, &changed)) << "no current row left";
}

TEST_F(TableClipboardTest, TheTextOutlivesTheCopiedTableAndTheTransferDoesNot) {
  Open(4, 2);
  HWND source = table;
  SelectRows(0, 1);
  Src().cache = TBLDOCOPY(source, nullptr, nullptr);
  ASSERT_TRUE(Src().cache);
  ASSERT_TRUE(Create({"A", "B", "C"}));
  HWND target = table;
  table = source;
  Take();
  DestroyWindow(source);
  table = target;
  EXPECT_FALSE(IsClipboardFormatAvailable(Transfer()));
  EXPECT_EQ(ClipText(), "r0c0\tr0c1\r\nr1c0\tr1c1\r\n");
  GlobalFree(Src().cache);
  Src().cache = nullptr;
  WORD changed = 0;
  ASSERT_TRUE(TBLDOPASTE(target, nullptr, &changed));
  EXPECT_EQ(changed, 2);
  EXPECT_EQ(Row(TBL_FIRSTNEWROW + 1, 3), (Strings{"r1c0", "r1c1", ""}));
}

TEST_F(TableClipboardTest, LongValuesTravelWithTheTransferAndFromTextFields) {
  Fill(3, 2);
  Src().count = 3;
  ASSERT_TRUE(Create({"NAME", "MEMO"}, 32753, true, {1}));
  Paint();
  ASSERT_TRUE(SendMessage(table, TBLM_SETCURROW, 0, 1));
  const std::string memo(1000, 'm');  // longer than any cell
  auto* block = static_cast<char*>(JMEMALLOC(static_cast<DWORD>(memo.size() + 1)));
  memcpy(block, memo.c_str(), memo.size() + 1);
  LongCell cell{0, static_cast<LONG>(memo.size()), 0, block};
  TblLongCellArg arg{&cell, sizeof cell};
  ASSERT_TRUE(SendMessage(table, TBLM_SETLONGCELL, 2, reinterpret_cast<LPARAM>(&arg)));
  Src().cache = TBLDOCOPY(table, nullptr, nullptr);
  ASSERT_TRUE(Src().cache);
  {
    // Asked as a filter asks while it writes the row: its own window in the low word,
    // the column named by its source column (its place in the block's map).
    ASSERT_TRUE(OpenClipboard(parent));
    auto block = static_cast<HGLOBAL>(GetClipboardData(CBSGETFORMATNUMBER(CBS_FORMAT_TRANSFER)));
    CloseClipboard();
    ASSERT_NE(block, nullptr);
    HGLOBAL buffer = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, 2 * 255);
    ASSERT_EQ(TBLDOZTTMESSAGE(table, nullptr, DFFM_FETCHFIRSTROW, reinterpret_cast<WPARAM>(block),
                              MAKELONG(HandleToWord(parent), HandleToWord(buffer))), 1);
    auto* z = static_cast<ZttBlock*>(GlobalLock(block));
    ASSERT_EQ(z->columnCount, 2);
    EXPECT_EQ(z->columns[1].type, DBTYPE_LONGVARCHAR);
    WORD memoSource = ZttSourceColumnOf(z, 1);
    GlobalUnlock(block);
    struct Ask {
      WORD sourceColumn;
      bool withRequest;
      LRESULT answer;
      WORD status;
      std::string value;
    } asks[] = {
        {memoSource, true, 1, ZTT_STATUS_OK, memo},
        {0x7000, true, 1, ZTT_STATUS_OK, "(none)"},   // a column the map does not have
        {memoSource, false, 0, ZTT_STATUS_NOLONGVALUE, "(none)"},
    };
    for (const Ask& a : asks) {
      HGLOBAL request = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, sizeof(ZttLongValue));
      auto* v = static_cast<ZttLongValue*>(GlobalLock(request));
      v->sourceColumn = a.sourceColumn;
      v->row = 0xFFFF;
      v->limit = 32767;
      GlobalUnlock(request);
      LRESULT got = TBLDOZTTMESSAGE(table, nullptr, DFFM_FETCHLONG, reinterpret_cast<WPARAM>(block),
                                    MAKELONG(HandleToWord(parent), a.withRequest ? HandleToWord(request) : 0));
      EXPECT_EQ(got, a.answer) << a.sourceColumn;
      z = static_cast<ZttBlock*>(GlobalLock(block));
      EXPECT_EQ(z->status, a.status) << a.sourceColumn;
      GlobalUnlock(block);
      v = static_cast<ZttLongValue*>(GlobalLock(request));
      std::string value = v->hasData ? std::string(static_cast<const char*>(v->value), v->length) : "(none)";
      EXPECT_EQ(value, a.value) << a.sourceColumn;
      if (v->hasData) JMEMFREE(v->value);
      GlobalUnlock(request);
      GlobalFree(request);
    }
    GlobalFree(buffer);
  }
  WORD changed = 0;
  ASSERT_TRUE(TBLDOPASTE(table, nullptr, &changed));
  PutText("typed\tnote\r\n");
  ASSERT_TRUE(TBLDOPASTE(table, nullptr, &changed));
  auto valueOf = [&](LONG row) {
    LongCell c{};
    CellAccess a{static_cast<SHORT>(row), 2, &c, sizeof c};
    SendMessage(table, TBLM_GETROWLONGCELL, 0, reinterpret_cast<LPARAM>(&a));
    return c.data ? std::string(static_cast<const char*>(c.data), static_cast<size_t>(c.length)) : "(none)";
  };
  EXPECT_EQ(Cell(TBL_FIRSTNEWROW, 1), "r1c0");
  EXPECT_EQ(valueOf(TBL_FIRSTNEWROW), memo);
  EXPECT_EQ(valueOf(TBL_FIRSTNEWROW + 1), "note");
  EXPECT_TRUE(SendMessage(table, TBLM_TESTROWFLAGS, ROW_LONGCHANGED, TBL_FIRSTNEWROW));
  for (LONG row : {1L, TBL_FIRSTNEWROW, TBL_FIRSTNEWROW + 1}) {  // the document's blocks
    LongCell c{};
    CellAccess a{static_cast<SHORT>(row), 2, &c, sizeof c};
    SendMessage(table, TBLM_GETROWLONGCELL, 0, reinterpret_cast<LPARAM>(&a));
    JMEMFREE(c.data);
  }
}

// The count-rows slot of a document whose result may hold more rows than the table: it
// tells the table the result's rows (when it counted more than the limit) and answers
// at most the limit.
LONG g_resultRows = -1;
LONG TellingCountProc(HWND table) {
  if (g_resultRows >= 0) SendMessage(table, TBLM_SETRESULTROWS, 0, g_resultRows);
  return Src().count;
}

// All rows served to a transfer: a table filled to its limit asks the count then and
// puts the result's rows into the block, or says it could not count them; one that ends
// before its limit leaves the block's count alone.
TEST_F(TableClipboardTest, AllRowsServedToTheLimitTellTheBlockTheResultsRows) {
  struct Case {
    int rows;
    LONG count, told;
    LONG blockRows;
  } cases[] = {
      {8, 5, 8, 8},                      // capped, the result counted
      {8, 4, 8, 8},                      // the document shows fewer than the table holds
      {5, 5, -1, 0},                     // exactly the limit: all of them served
      {8, -1, -1, ZTT_ROWS_MOREUNKNOWN},  // capped, no count
      {3, 3, -1, 0},                     // fewer than the limit
  };
  for (const Case& c : cases) {
    Fill(c.rows, 1);
    Src().count = c.count;
    g_resultRows = c.told;
    if (table) DestroyWindow(table);
    ASSERT_TRUE(Create({"NAME"}, 5));
    Slot(TBLPROC_COUNTROWS, win::AsFarProc(&TellingCountProc));
    HGLOBAL block = appkrn::table::MakeTransferBlock(*appkrn::table::TableFromWindow(table), nullptr,
                                                     appkrn::table::TransferView{{0}, true, {}});
    ASSERT_NE(block, nullptr);
    HGLOBAL buffer = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, 255);
    int served = 0;
    for (UINT msg = DFFM_FETCHFIRSTROW;
         TBLDOZTTMESSAGE(table, nullptr, msg, reinterpret_cast<WPARAM>(block), MAKELONG(HandleToWord(parent), HandleToWord(buffer)));
         msg = DFFM_FETCHNEXTROW)
      ++served;
    auto* z = static_cast<ZttBlock*>(GlobalLock(block));
    EXPECT_EQ(served, std::min<LONG>(c.rows, c.count < 0 ? 5 : c.count)) << c.rows << " " << c.count;
    EXPECT_EQ(z->rowCount, c.blockRows) << c.rows << " " << c.count;
    GlobalUnlock(block);
    GlobalFree(buffer);
    GlobalFree(block);
  }
  g_resultRows = -1;
}

// A document marks the records of columns a copy leaves out (bit 0) around the call, and
// unmarks them before the clipboard asks for the data.
TEST_F(TableClipboardTest, ColumnsMarkedAroundACopyStayOffTheClipboard) {
  ASSERT_TRUE(MakeSqliteDatabase(std::string(getenv("ORVEK_TEST_TMP")) + "/marks", "MARKS",
                                 {"CREATE TABLE T (A INTEGER, B INTEGER, C INTEGER)"}));
  ASSERT_TRUE(OpenSqliteResult("MARKS", "SELECT A, B, C FROM T"));
  HTBLCOLARRAY columns = Result().columns;
  auto mark = [&](bool on) {
    TblColumn* c = TBLCOLARRAYLOCK(columns, 1);
    c->flags = on ? (c->flags | TCF_MARK) : (c->flags & ~TCF_MARK);
    TBLCOLARRAYUNLOCK(columns);
  };
  Open(4, 3);
  SelectRows(0, 1);
  struct Case {
    const char* what;
    std::function<HGLOBAL()> copy;
    const char* text;
  } cases[] = {
      {"copy", [&] { return TBLDOCOPY(table, columns, nullptr); }, "r0c0\tr0c2\r\nr1c0\tr1c2\r\n"},
      {"copy all", [&] { return TBLDOCOPYALL(table, columns, nullptr); },
       "r0c0\tr0c2\r\nr1c0\tr1c2\r\nr2c0\tr2c2\r\nr3c0\tr3c2\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (Src().cache) GlobalFree(Src().cache);
    mark(true);
    Src().cache = c.copy();
    mark(false);
    ASSERT_TRUE(Src().cache);
    EXPECT_EQ(ClipText(), c.text);
    ASSERT_TRUE(OpenClipboard(parent));
    auto block = static_cast<HGLOBAL>(GetClipboardData(Transfer()));
    auto* z = block ? static_cast<const ZttBlock*>(GlobalLock(block)) : nullptr;
    ASSERT_NE(z, nullptr);
    EXPECT_EQ(z->columnCount, 2);
    EXPECT_EQ((Strings{z->columns[0].name, z->columns[1].name}), (Strings{"T0", "T2"}));
    GlobalUnlock(block);
    CloseClipboard();
  }
  mark(true);
  ASSERT_TRUE(TBLDOCOPYHEADERS(table, columns));
  mark(false);
  EXPECT_EQ(ClipText(), "T0\tT2\r\n");
  // Without marks every shown column goes.
  ASSERT_TRUE(TBLDOCOPYHEADERS(table, columns));
  EXPECT_EQ(ClipText(), "T0\tT1\tT2\r\n");
  CloseSqliteResult();
}

}  // namespace
