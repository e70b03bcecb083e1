// The TBL* services over a real result: fetched rows formatted into the control (pictures,
// the kernel's date format, NULLs), data widths, and the column-settings block written
// to and read from a file.
#include "platform/appkrn/table/tests/sqlite_result.h"
#include "platform/appkrn/table/tests/table_fixture.h"

namespace {

using namespace tabletest;

std::string Tmp() {
  const char* t = getenv("ORVEK_TEST_TMP");
  return t ? t : "/tmp/orvek-table-test";
}

class TableServicesTest : public TableTest {
 protected:
  void SetUp() override {
    TableTest::SetUp();
    ASSERT_TRUE(MakeSqliteDatabase(Tmp(), "TBLSVC",
                                   {"CREATE TABLE ITEMS (ID INTEGER, NAME VARCHAR(12), PRICE DECIMAL(9,2), "
                                    "BOUGHT DATE, NOTE VARCHAR(8))",
                                    "INSERT INTO ITEMS VALUES (1, 'Lamp', 1234.5, '2024-03-05', NULL)",
                                    "INSERT INTO ITEMS VALUES (2, 'Desk', -7, '1999-12-31', 'x')",
                                    "INSERT INTO ITEMS VALUES (3, 'Chair', NULL, NULL, 'y')"}));
    DBSERRORTOGGLE(0);  // the past-the-end fetch is expected
    ASSERT_TRUE(OpenSqliteResult("TBLSVC", "SELECT ID, NAME, PRICE, BOUGHT, NOTE FROM ITEMS ORDER BY ID"));
  }
  void TearDown() override {
    if (table) DestroyWindow(table);
    CloseSqliteResult();
    TableTest::TearDown();
  }
  HWND Open() {
    HGLOBAL block = CreateBlockFor(Result().columns, 32753);
    auto* b = static_cast<TableCreateBlock*>(GlobalLock(block));
    table = CreateWindow(TBL_CLASSNAME, "", WS_CHILD | WS_VISIBLE, 0, 0, 400, 200, parent, nullptr, nullptr, b);
    GlobalUnlock(block);
    GlobalFree(block);
    SendMessage(table, TBLM_SETLASTROW, 0, MAKELONG(0, 0xFFFF));
    Slot(TBLPROC_FETCHROW, win::AsFarProc(&SqliteFetchProc));
    Slot(TBLPROC_COUNTROWS, win::AsFarProc(&SqliteCountProc));
    return table;
  }
  static void SetPicture(int column, const char* picture) {
    TblColumn* c = TBLCOLARRAYLOCK(Result().columns, column);
    size_t n = strlen(c->name);
    strcpy(c->name + n + 1, picture);
    TBLCOLARRAYUNLOCK(Result().columns);
  }
};

TEST_F(TableServicesTest, FetchedRowsAreFormattedByPictureOrTheKernelsFormat) {
  SetPicture(2, "#,##0.00");
  ASSERT_TRUE(Open());
  UpdateWindow(table);
  struct Expect {
    LONG row;
    std::vector<std::string> cells;
  };
  // The kernel's settings here are its defaults: day.month.year, ',' decimals, '.' groups.
  const std::vector<Expect> rows = {
      {0, {"1", "Lamp", "1.234,50", "05.03.2024", ""}},
      {1, {"2", "Desk", "-7,00", "31.12.1999", "x"}},
      {2, {"3", "Chair", "", "", "y"}},
  };
  for (const Expect& e : rows)
    for (size_t c = 0; c < e.cells.size(); ++c)
      EXPECT_EQ(Cell(e.row, static_cast<WORD>(c + 1)), e.cells[c]) << "row " << e.row << " column " << c;
  EXPECT_EQ(SendMessage(table, TBLM_FETCHTOROW, 0, 3), 0) << "past the end";
  EXPECT_EQ(Result().fetches, 4) << "rows 0-2 once, and the refused row 3 once";
  // Outside a fetch the service writes the current row.
  ASSERT_TRUE(SendMessage(table, TBLM_SETCURROW, 0, 1));
  ASSERT_TRUE(DBSSETSCROLLPOS(nullptr, Result().cursor, 2));
  int status;
  ASSERT_TRUE(DBSSCROLLFETCH(nullptr, Result().cursor, &status));
  ASSERT_TRUE(TBLSETFETCHEDROWTEXT(table, Result().columns, Result().cursor));
  EXPECT_EQ(Cell(1, 2), "Chair");
}

TEST_F(TableServicesTest, DataWidthsFollowTypeAndPicture) {
  struct Case {
    int column;
    const char* picture;
    int width;
  };
  const std::vector<Case> cases = {{0, "", 11}, {1, "", 12}, {2, "", 11}, {3, "", 10}, {2, "#,###,##0.000 EUR", 17}};
  for (const Case& c : cases) {
    SetPicture(c.column, c.picture);
    EXPECT_EQ(TBLCALCCOLUMNDATAWIDTH(DBSRV_SQLITE, TBLCOLARRAYDREF(Result().columns, c.column)), c.width)
        << c.column << " " << c.picture;
  }
  EXPECT_EQ(TBLCALCCOLUMNDATAWIDTH(DBSRV_SQLITE, nullptr), 0);
}

TEST_F(TableServicesTest, ColumnSettingsRoundTripAndDetectAChangedTable) {
  ASSERT_TRUE(Open());
  SendMessage(table, TBLM_SETCOLUMNWIDTH, 2, 133);
  SendMessage(table, TBLM_SETCOLUMNPOS, 5, 0);
  std::string path = Tmp() + "/settings.bin";
  OFSTRUCT of;
  HFILE f = OpenFile(path.c_str(), &of, OF_CREATE | OF_WRITE);
  ASSERT_NE(f, HFILE_ERROR);
  const char trailer[] = "next";
  ASSERT_TRUE(TBLSAVECOLUMNSETTINGS(f, table, Result().columns));
  _lwrite(f, trailer, 4);
  _lclose(f);
  int size = TBLCOLUMNSETTINGSIZE(table, Result().columns);
  EXPECT_EQ(std::filesystem::file_size(path), static_cast<uintmax_t>(size + 4));

  // A reader that skips the block by its first words lands on what follows.
  f = OpenFile(path.c_str(), &of, OF_READ);
  WORD head[2];
  _lread(f, head, 4);
  ASSERT_GE(head[0], 1);
  ASSERT_LE(head[0], 266);
  _llseek(f, head[1], 0);
  char next[5] = {};
  _lread(f, next, 4);
  EXPECT_STREQ(next, "next");
  _lclose(f);

  // Read into a fresh table of the same columns: widths and order come back.
  DestroyWindow(table);
  ASSERT_TRUE(Open());
  f = OpenFile(path.c_str(), &of, OF_READ);
  EXPECT_EQ(TBLREADCOLUMNSETTINGS(f, table, Result().columns, DBSRV_SQLITE, 0, 1), 1);
  _lclose(f);
  EXPECT_EQ(SendMessage(table, TBLM_GETCOLUMNWIDTH, 2, 0), 133);
  EXPECT_EQ(SendMessage(table, TBLM_GETCOLUMNATPOS, 0, 0), 4);

  // Another result: the reader says the table changed and applies nothing.
  DestroyWindow(table);
  table = nullptr;
  CloseSqliteResult();
  ASSERT_TRUE(OpenSqliteResult("TBLSVC", "SELECT NAME, ID, PRICE, BOUGHT, NOTE FROM ITEMS"));
  ASSERT_TRUE(Open());
  f = OpenFile(path.c_str(), &of, OF_READ);
  EXPECT_EQ(TBLREADCOLUMNSETTINGS(f, table, Result().columns, DBSRV_SQLITE, 0, 1), 2);
  _lclose(f);
  EXPECT_EQ(SendMessage(table, TBLM_GETCOLUMNATPOS, 0, 0), 0);

  // Damaged blocks fail; a lone zero word means no settings.
  struct Damaged {
    std::string bytes;
    int answer;
  };
  const std::vector<Damaged> damaged = {
      {std::string("\x01\x00\x40\x00\x05\x00", 6), 0},  // longer than the file
      {std::string("\x01\x00\x02\x00", 4), 0},          // shorter than its head
      {std::string("\x00\x00", 2), 1},
      {std::string("\x01", 1), 0},
  };
  for (const Damaged& d : damaged) {
    f = OpenFile(path.c_str(), &of, OF_CREATE | OF_WRITE);
    _lwrite(f, d.bytes.data(), static_cast<UINT>(d.bytes.size()));
    _lclose(f);
    f = OpenFile(path.c_str(), &of, OF_READ);
    EXPECT_EQ(TBLREADCOLUMNSETTINGS(f, table, Result().columns, DBSRV_SQLITE, 0, 1), d.answer);
    _lclose(f);
  }
}

}  // namespace
