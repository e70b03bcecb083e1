// The TBL* services over a real result: fetched rows formatted into the control (pictures,
// the kernel's date format, NULLs) when first read, held values compared with values read
// again, data widths, and the column-settings block written to and read from a file; a
// row's cell texts kept in one block.
#include <algorithm>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "platform/appkrn/table/table_rows.h"
#include "platform/toolslib/toolslib.h"
#include "platform/win/automation_dialog.h"

#include "platform/appkrn/table/tests/table_fixture.h"
#include "tests/support/sqlite_result.h"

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

TEST_F(TableServicesTest, CellsFollowEveryKindOfPicture) {
  // Each picture on the price and the date column; rows Lamp 1234.5 / 2024-03-05, Desk -7 /
  // 1999-12-31, Chair NULL / NULL. A picture the formatter refuses shows the plain value.
  struct Case {
    int column;
    const char* picture;
    std::vector<std::string> cells;
  };
  const std::vector<Case> cases = {
      {2, "", {"1234,50", "-7,00", ""}},  // DECIMAL(9,2): its two decimals
      {2, "0.000", {"1234,500", "-7,000", ""}},
      {2, "#,##0", {"1.235", "-7", ""}},
      {2, "0 \"EUR\";(0) \"EUR\"", {"1235 EUR", "(7) EUR", ""}},
      {2, "abc", {"1234.5", "-7", ""}},
      {3, "", {"05.03.2024", "31.12.1999", ""}},
      {3, "yyyy-MM-dd", {"2024-03-05", "1999-12-31", ""}},
      {3, "d.M.yy", {"5.3.24", "31.12.99", ""}},
  };
  for (const Case& c : cases) {
    SetPicture(2, "");
    SetPicture(3, "");
    SetPicture(c.column, c.picture);
    ASSERT_TRUE(Open());
    for (LONG row = 0; row < 3; ++row) {
      ASSERT_TRUE(SendMessage(table, TBLM_FETCHTOROW, 0, row));
      EXPECT_EQ(Cell(row, static_cast<WORD>(c.column + 1)), c.cells[row]) << c.picture << " row " << row;
      EXPECT_EQ(Cell(row, 2), (std::vector<std::string>{"Lamp", "Desk", "Chair"}[row]));
    }
    DestroyWindow(table);
    table = nullptr;
  }
}

// Numbers without a picture at the edges of what the engine hands over: the ends of the
// 64-bit range, zero and signs, whole values of FLOAT and DECIMAL columns beside fractional
// ones and ones beyond 64 bits (SQLite keeps those as REAL).
TEST_F(TableServicesTest, WholeAndFractionalNumbersShowTheFormattersText) {
  CloseSqliteResult();
  ASSERT_TRUE(MakeSqliteDatabase(Tmp(), "TBLNUM",
                                 {"CREATE TABLE N (I INTEGER, S SMALLINT, F FLOAT, D DECIMAL(20,0))",
                                  "INSERT INTO N VALUES (0, 0, -0.0, 0)",
                                  "INSERT INTO N VALUES (-1, -32768, 3.0, -12)",
                                  "INSERT INTO N VALUES (9223372036854775807, 32767, 2.5, 99999999999999999999)",
                                  "INSERT INTO N VALUES (-9223372036854775808, 7, 1e20, -0.5)"}));
  ASSERT_TRUE(OpenSqliteResult("TBLNUM", "SELECT I, S, F, D FROM N"));
  const std::vector<std::vector<std::string>> rows = {
      {"0", "0", "0", "0"},
      {"-1", "-32768", "3", "-12"},
      {"9223372036854775807", "32767", "2,5", "100000000000000000000"},
      {"-9223372036854775808", "7", "100000000000000000000", "-0,5"},
  };
  ASSERT_TRUE(Open());
  for (LONG row = 0; row < static_cast<LONG>(rows.size()); ++row) {
    ASSERT_TRUE(SendMessage(table, TBLM_FETCHTOROW, 0, row));
    for (size_t c = 0; c < rows[row].size(); ++c)
      EXPECT_EQ(Cell(row, static_cast<WORD>(c + 1)), rows[row][c]) << "row " << row << " column " << c;
  }
}

// The text the conversion block gives a number or date column's value as it lies in the
// column buffer now: what formatting every row at its fetch showed.
std::string BlockText(const TblColumn& c) {
  if (c.valueLen == 0xFFFF) return "";
  DbNumber n{};
  std::memcpy(&n, c.buffer, sizeof n);
  if (!n.len) return "";
  size_t name = strlen(c.name);
  const char* pic = c.name[name + 1] ? c.name + name + 1 : nullptr;
  char out[256] = "";
  ValueConvDesc d;
  ToolsConvInit(&d);
  d.lpszDest = out;
  d.wDestSize = sizeof out;
  d.number = n;
  BOOL ok;
  if (c.type == DBTYPE_DATE || c.type == DBTYPE_TIME || c.type == DBTYPE_DATETIME) {
    EXPECT_TRUE(NumDecodeDate(&n, &d.parts));
    d.wKind = c.type == DBTYPE_DATE ? TCK_DATE : c.type == DBTYPE_TIME ? TCK_TIME : TCK_DATETIME;
    d.lpszOutPicture = pic;
    ok = ToolsFormatDateTime(&d);
  } else {
    if (pic) {
      d.wKind = TCK_PICTURE;
      d.lpszPicture = pic;
    } else if (c.type == DBTYPE_DECIMAL && c.scale != 255 && c.scale > 0) {
      d.wUseDefaults = 0;
      d.chThousand = 0;
      d.wDecimals = c.scale;
    }
    ok = ToolsFormatNumber(&d);
  }
  EXPECT_TRUE(ok) << c.name;
  return out;
}

// Rows fetched and held unformed, read only once every row is in (the column buffers
// then hold the last row): each text is the one formatting at the fetch gave, over every
// kind of column, NULLs, texts at the cell's 254 bytes and long values.
TEST_F(TableServicesTest, TextsFormedWhenFirstReadAreThoseOfTheValuesAtTheFetch) {
  CloseSqliteResult();
  std::string wide(300, 'w'), full(254, 'f');
  ASSERT_TRUE(MakeSqliteDatabase(
      Tmp(), "TBLLATE",
      {"CREATE TABLE K (I INTEGER, S SMALLINT, D DECIMAL(11,2), Z DECIMAL(9,0), F FLOAT, DT DATE, TM TIME, "
       "TS TIMESTAMP, P DECIMAL(9,2), PD DATE, T VARCHAR(300), L LONG VARCHAR)",
       "INSERT INTO K VALUES (42, -7, 1234.5, 12, 2.5, '2024-03-05', '08:30:00', '2020-01-02 08:30:00', 1234.5, "
       "'1999-12-31', '" + full + "', 'first line\nsecond')",
       "INSERT INTO K VALUES (NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL)",
       "INSERT INTO K VALUES (-9223372036854775808, 32767, -0.01, -99999, 1e20, '0001-01-01', '23:59:59', "
       "'1999-12-31 23:59:59', -7, '2000-02-29', '" + wide + "', '')",
       "INSERT INTO K VALUES (0, 0, 0, 0, -0.125, '9999-12-31', '00:00:00', '1900-01-01 00:00:00', 0.5, "
       "'1900-03-01', '', 'x')"}));
  ASSERT_TRUE(OpenSqliteResult("TBLLATE", "SELECT I, S, D, Z, F, DT, TM, TS, P, PD, T, L FROM K"));
  SetPicture(8, "#,##0.00 \"EUR\"");
  SetPicture(9, "dddd, d. MMMM yyyy");
  ASSERT_TRUE(Open());
  const int columns = TBLCOLARRAYSIZE(Result().columns);
  std::vector<std::vector<std::string>> atFetch;
  for (LONG row = 0; row < 4; ++row) {
    ASSERT_TRUE(SendMessage(table, TBLM_FETCHTOROW, 0, row));
    EXPECT_TRUE(T().rows[row].Unformed()) << "nothing formats a row nobody reads";
    std::vector<std::string> texts;
    for (int c = 0; c < 10; ++c) texts.push_back(BlockText(*TBLCOLARRAYDREF(Result().columns, c)));
    atFetch.push_back(texts);
  }
  const std::vector<std::vector<std::string>> tails = {
      {full, "first line"}, {"", ""}, {std::string(254, 'w'), ""}, {"", "x"}};
  for (LONG row = 0; row < 4; ++row) {
    std::vector<std::string> want = atFetch[row];
    want.insert(want.end(), tails[row].begin(), tails[row].end());
    for (int c = 0; c < columns; ++c)
      EXPECT_EQ(Cell(row, static_cast<WORD>(c + 1)), want[c]) << "row " << row << " column " << c;
  }
  EXPECT_EQ(atFetch[0][8], "1.234,50 EUR");
  EXPECT_EQ(atFetch[0][9], "Freitag, 31. Dezember 1999");
}

// A text cell holds its buffer's text up to the first NUL, the value's length or the
// buffer's end, whichever comes first: texts around the copy's word boundaries, NULs
// inside, lengths that say more or less than the buffer holds, bytes above 0x7F.
struct BufferText {
  std::string bytes;  // what the buffer holds from its start (the rest: 'Z', no NUL)
  WORD length;        // the value's length as the record says
  std::string cell;   // what the cell shows
};
const std::vector<BufferText>& BufferTexts() {
  using namespace std::string_literals;
  static const std::vector<BufferText> cases = {
      {""s, 0, ""},
      {"a\0"s, 1, "a"},
      {"abcdefg\0"s, 7, "abcdefg"},
      {"abcdefgh\0"s, 8, "abcdefgh"},
      {"abcdefghi\0"s, 9, "abcdefghi"},
      {"abcdefghijkl\0"s, 12, "abcdefghijkl"},  // the buffer's whole room
      {"ab\0cd\0"s, 5, "ab"},
      {"abcdefgh\0xyz"s, 12, "abcdefgh"},  // a NUL on a word's first byte
      {"abcdefghijk\0"s, 4, "abcd"},       // the length cuts before the NUL
      {"abcdef\0"s, 4, "abcd"},            // ... in the same word
      {"abc\0"s, 200, "abc"},              // a length past the buffer
      {"abcdefghijkl"s, 200, "abcdefghijkl"},  // neither: the buffer's end
      {"\xe4\xf6\xfc\xdf \xc4\xd6\xdc\0"s, 8, "\xe4\xf6\xfc\xdf \xc4\xd6\xdc"},
  };
  return cases;
}
BOOL BufferTextFetchProc(WORD, HWND table, LONG row) {
  SqliteResult& r = Result();
  int status = 0;
  if (row >= static_cast<LONG>(BufferTexts().size()) || !DBSSETSCROLLPOS(table, r.cursor, 0) ||
      !DBSSCROLLFETCH(table, r.cursor, &status))
    return FALSE;
  const BufferText& b = BufferTexts()[row];
  TblColumn* name = TBLCOLARRAYLOCK(r.columns, 1);  // VARCHAR(12): 13 bytes
  std::memset(name->buffer, 'Z', name->bufSize);
  std::memcpy(name->buffer, b.bytes.data(), std::min<size_t>(b.bytes.size(), name->bufSize));
  name->valueLen = b.length;
  TBLCOLARRAYUNLOCK(r.columns);
  return TBLSETFETCHEDROWTEXT(table, r.columns, r.cursor);
}

TEST_F(TableServicesTest, TextCellsEndAtTheFirstNulTheLengthOrTheBuffer) {
  ASSERT_TRUE(Open());
  ASSERT_EQ(TBLCOLARRAYDREF(Result().columns, 1)->bufSize, 13);
  Slot(TBLPROC_FETCHROW, win::AsFarProc(&BufferTextFetchProc));
  for (size_t row = 0; row < BufferTexts().size(); ++row) {
    ASSERT_TRUE(SendMessage(table, TBLM_FETCHTOROW, 0, static_cast<LPARAM>(row))) << row;
    EXPECT_EQ(Cell(static_cast<LONG>(row), 2), BufferTexts()[row].cell) << "case " << row;
    EXPECT_EQ(Cell(static_cast<LONG>(row), 1), "1") << "the row's other cells as fetched";
  }
}

// What formats a held row's values is its fetch's: re-describing the document's column
// array after the fetch, or freeing it, changes no held row; the next fetch follows the
// new description.
TEST_F(TableServicesTest, HeldRowsKeepTheFormOfTheirFetch) {
  ASSERT_TRUE(Open());
  ASSERT_TRUE(SendMessage(table, TBLM_FETCHTOROW, 0, 0));
  SetPicture(2, "0.000");
  SetPicture(3, "yyyy-MM-dd");
  EXPECT_EQ(Cell(0, 3), "1234,50");
  ASSERT_TRUE(SendMessage(table, TBLM_FETCHTOROW, 0, 1));
  SetPicture(2, "");
  SetPicture(3, "");
  CloseSqliteResult();  // the array and the cursor freed before row 1 is first read
  EXPECT_EQ(Cell(1, 3), "-7,000");
  EXPECT_EQ(Cell(1, 4), "1999-12-31");
  EXPECT_EQ(Cell(1, 2), "Desk");
  EXPECT_EQ(Cell(0, 4), "05.03.2024");
}

// A table's rows own nothing that their clearing would have to free: cells edited past
// their block and rows widened take their new blocks from the table's arena, and a
// document switching between two descriptions of its array keeps two forms, not one a
// fetch. Clearing the rows keeps only the form the next fetch shares.
TEST_F(TableServicesTest, RowsOwnNothingAndKeepOneFormADescription) {
  ASSERT_TRUE(Open());
  for (int pass = 0; pass < 6; ++pass) {
    SetPicture(2, pass % 2 ? "0.000" : "");
    SendMessage(table, TBLM_RESETFETCH, 0, 0);
    for (LONG row = 0; row < 3; ++row) ASSERT_TRUE(SendMessage(table, TBLM_FETCHTOROW, 0, row));
    EXPECT_EQ(Cell(1, 3), pass % 2 ? "-7,000" : "-7,00") << "pass " << pass;
  }
  EXPECT_EQ(T().fetchForms.size(), 2u);
  std::string wide(200, 'w');
  for (LONG row = 0; row < 3; ++row) {
    ASSERT_TRUE(SendMessage(table, TBLM_SETCURROW, 0, row));
    for (WORD column = 1; column <= 5; ++column)
      SendMessage(table, TBLM_SETCELLTEXT, column, reinterpret_cast<LPARAM>(wide.c_str()));
  }
  EXPECT_EQ(Cell(2, 5), wide);
  EXPECT_EQ(Cell(0, 1), wide);
  for (const auto& r : T().rows) EXPECT_TRUE(r.OwnsNothing());
  SendMessage(table, TBLM_CLEARROWS, 0, 0);
  EXPECT_TRUE(T().rows.empty());
  EXPECT_EQ(T().fetchForms.size(), 1u);
  ASSERT_TRUE(SendMessage(table, TBLM_FETCHTOROW, 0, 1));
  EXPECT_EQ(Cell(1, 3), "-7,000") << "the form kept is the current one";
}

// Rows fetched and never shown: set, copied, searched and compared with values read again.
TEST_F(TableServicesTest, RowsNeverShownAreEditedCopiedSearchedAndCompared) {
  ASSERT_TRUE(Open());
  Slot(TBLPROC_YIELD, win::AsFarProc(&YieldProc));
  for (LONG row = 0; row < 3; ++row) ASSERT_TRUE(SendMessage(table, TBLM_FETCHTOROW, 0, row));
  ASSERT_TRUE(SendMessage(table, TBLM_SETCURROW, 0, 1));
  ASSERT_TRUE(T().rows[1].Unformed());
  SendMessage(table, TBLM_SETCELLTEXT, 3, reinterpret_cast<LPARAM>("9,99"));
  EXPECT_EQ(Cell(1, 3), "9,99");
  EXPECT_EQ(Cell(1, 4), "31.12.1999") << "the row's other values formed around the set text";

  // The buffers hold row 1 again: its cells against them.
  int status = 0;
  ASSERT_TRUE(DBSSETSCROLLPOS(nullptr, Result().cursor, 1));
  ASSERT_TRUE(DBSSCROLLFETCH(nullptr, Result().cursor, &status));
  auto compare = [&](LONG row, WORD column) {
    return TBLCOMPAREFETCHEDVALUE(table, row, column, TBLCOLARRAYDREF(Result().columns, column - 1));
  };
  const struct {
    LONG row;
    WORD column;
    int answer;
  } compared[] = {
      {1, 1, TBLFETCHED_SAME},     {1, 2, TBLFETCHED_SAME},      {1, 4, TBLFETCHED_SAME},
      {1, 5, TBLFETCHED_SAME},     {1, 3, TBLFETCHED_UNKNOWN},   // set since its fetch
      {0, 1, TBLFETCHED_DIFFERENT}, {0, 4, TBLFETCHED_DIFFERENT}, {0, 5, TBLFETCHED_DIFFERENT},  // NULL, 'x'
      {2, 3, TBLFETCHED_DIFFERENT},  // NULL, -7
      {5, 1, TBLFETCHED_UNKNOWN},    // not held
  };
  for (const auto& c : compared) EXPECT_EQ(compare(c.row, c.column), c.answer) << c.row << "/" << c.column;
  // A row's cells at once answer as each cell alone, the cells not asked for untouched.
  const TblColumn* values[5];
  for (int i = 0; i < 5; ++i) values[i] = TBLCOLARRAYDREF(Result().columns, i);
  for (LONG row : {0, 1, 2}) {
    const char which[5] = {1, 1, 0, 1, 1};  // a packed cell passed over
    int answers[5] = {7, 7, 7, 7, 7};
    ASSERT_TRUE(TBLCOMPAREFETCHEDROW(table, row, 5, values, which, answers));
    for (WORD column = 1; column <= 5; ++column)
      EXPECT_EQ(answers[column - 1], which[column - 1] ? compare(row, column) : 7) << row << "/" << column;
  }
  int none[5] = {};
  EXPECT_FALSE(TBLCOMPAREFETCHEDROW(table, 5, 5, values, "\1\1\1\1\1", none)) << "not held";
  EXPECT_TRUE(T().rows[2].Unformed()) << "comparing forms nothing";
  SetPicture(3, "yyyy");
  EXPECT_EQ(compare(1, 4), TBLFETCHED_UNKNOWN) << "described otherwise than at the fetch";
  SetPicture(3, "");

  Src().cache = TBLDOCOPYALL(table, nullptr, nullptr);
  ASSERT_TRUE(Src().cache);
  ASSERT_TRUE(OpenClipboard(parent));
  auto text = static_cast<HGLOBAL>(GetClipboardData(CF_TEXT));
  ASSERT_TRUE(text);
  EXPECT_STREQ(static_cast<const char*>(GlobalLock(text)),
               "1\tLamp\t1234,50\t05.03.2024\t\r\n2\tDesk\t9,99\t31.12.1999\tx\r\n3\tChair\t\t\ty\r\n");
  GlobalUnlock(text);
  CloseClipboard();
  GlobalFree(Src().cache);
  Src().cache = nullptr;

  // Found in a row no one has read yet.
  for (LONG row = 0; row < 3; ++row) SendMessage(table, TBLM_FETCHTOROW, 0, row);
  SendMessage(table, TBLM_RESETFETCH, 0, 0);
  for (LONG row = 0; row < 3; ++row) ASSERT_TRUE(SendMessage(table, TBLM_FETCHTOROW, 0, row));
  HGLOBAL search = TBLSEARCHINIT();
  win::automation::AnswerDialog("Suchen", [](HWND dlg) {
    win::automation::SetFieldText(dlg, 101, "-7,00");
    win::automation::PressButton(dlg, IDOK);
  });
  ASSERT_TRUE(TBLDODLGSEARCH(table, search));
  ASSERT_TRUE(SendMessage(table, TBLM_SETCURROW, 0, 0));
  ASSERT_TRUE(T().rows[1].Unformed());
  EXPECT_TRUE(TBLSEARCHEXECUTE(table, search, nullptr));
  EXPECT_EQ(SendMessage(table, TBLM_GETCURROW, 0, 0), 1);
  TBLSEARCHFINISH(search);
}

// A row's texts in one block: a fetched row stored at once, then edited cell by cell
// (longer, shorter, empty, past the cell's 254 bytes), the row widened and narrowed.
TEST(CellTexts, EditsAndResizesKeepEveryOtherCell) {
  using appkrn::table::CellTexts;
  CellTexts cells;
  std::string wide(300, 'w');
  {
    CellTexts::Builder b(4);
    b.Add("one");
    b.Add("");
    std::memcpy(b.Room(), "three", 5);
    b.Commit(5);
    b.Add(wide);
    b.Store(cells);
  }
  auto all = [&] {
    std::vector<std::string> out;
    for (size_t i = 0; i < cells.size(); ++i) out.emplace_back(cells[i]);
    return out;
  };
  std::string cut(254, 'w');
  EXPECT_EQ(all(), (std::vector<std::string>{"one", "", "three", cut}));
  const struct {
    size_t cell;
    std::string text;
    std::vector<std::string> after;
  } edits[] = {
      {1, "a longer second", {"one", "a longer second", "three", cut}},
      {0, "", {"", "a longer second", "three", cut}},
      {2, "3", {"", "a longer second", "3", cut}},
      {3, "four", {"", "a longer second", "3", "four"}},
      {0, wide, {cut, "a longer second", "3", "four"}},
  };
  for (const auto& e : edits) {
    cells.Set(e.cell, e.text);
    EXPECT_EQ(all(), e.after) << "cell " << e.cell;
  }
  cells.resize(6);
  EXPECT_EQ(all(), (std::vector<std::string>{cut, "a longer second", "3", "four", "", ""}));
  cells.Set(5, "six");
  cells.resize(2);
  EXPECT_EQ(all(), (std::vector<std::string>{cut, "a longer second"}));
  cells.clear();
  EXPECT_EQ(cells.size(), 0u);
  cells.resize(1);
  EXPECT_EQ(all(), (std::vector<std::string>{""}));
}

// Rows stored from the table's arena: many rows share its chunks, a row with more cells
// than a chunk's quarter gets a block of its own, a row edited past its block moves to a
// block of its own, and rows moved by the row vector's growth keep their texts.
TEST(CellTexts, ArenaRowsKeepTheirTextsThroughEditsAndMoves) {
  using appkrn::table::CellTexts;
  appkrn::table::TextArena arena;
  std::vector<CellTexts> rows;
  auto text = [](size_t row, size_t cell) { return std::to_string(row) + "/" + std::to_string(cell); };
  auto cellsOf = [](size_t row) { return row % 100 == 7 ? size_t{90} : size_t{3}; };  // 90 x 254 > a quarter
  for (size_t row = 0; row < 2000; ++row) {
    rows.emplace_back();  // the vector grows: earlier rows move
    size_t n = cellsOf(row);
    CellTexts::Builder b(n);
    for (size_t c = 0; c < n; ++c) b.Add(n > 3 ? std::string(254, 'a' + c % 26) : text(row, c));
    b.Store(rows.back(), arena);
  }
  rows[5].Set(1, std::string(200, 'x'));  // past the arena block: its own block now
  for (size_t row = 0; row < rows.size(); ++row) {
    ASSERT_EQ(rows[row].size(), cellsOf(row)) << "row " << row;
    for (size_t c = 0; c < rows[row].size(); ++c) {
      std::string want = cellsOf(row) > 3 ? std::string(254, 'a' + c % 26) : text(row, c);
      if (row == 5 && c == 1) want = std::string(200, 'x');
      ASSERT_EQ(std::string(rows[row][c]), want) << "row " << row << " cell " << c;
    }
  }
  // A row stored again into a block large enough keeps that block.
  CellTexts::Builder b(3);
  b.Add("a");
  b.Add("b");
  b.Add("c");
  b.Store(rows[9], arena);
  EXPECT_EQ(std::string(rows[9][2]), "c");
  EXPECT_EQ(std::string(rows[10][0]), text(10, 0));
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

namespace {

using namespace tabletest;

TEST_F(TableServicesTest, LongValuesAreReadIntoTheirBlockAndWrittenFromTheCell) {
  CloseSqliteResult();
  ASSERT_TRUE(MakeSqliteDatabase(Tmp(), "TBLLONG",
                                 {"CREATE TABLE DOCS (ID INTEGER, BODY LONG VARCHAR)",
                                  "INSERT INTO DOCS VALUES (1, 'a fairly long body of text')"}));
  ASSERT_TRUE(OpenSqliteResult("TBLLONG", "SELECT ID, BODY FROM DOCS"));
  int status;
  ASSERT_TRUE(DBSSETSCROLLPOS(nullptr, Result().cursor, 0));
  ASSERT_TRUE(DBSSCROLLFETCH(nullptr, Result().cursor, &status));
  // A block smaller than the value gets what fits, never more.
  HGLOBAL small = GlobalAlloc(GMEM_MOVEABLE, 8);
  char* p = static_cast<char*>(GlobalLock(small));
  DWORD room = GlobalSize(small);
  ASSERT_TRUE(TBLREADLONG(nullptr, Result().cursor, 2, p));
  EXPECT_EQ(std::string(p), std::string("a fairly long body of text").substr(0, room - 1));
  GlobalUnlock(small);
  GlobalFree(small);
  char onStack[64];
  EXPECT_FALSE(TBLREADLONG(nullptr, Result().cursor, 2, onStack)) << "no block: nothing is written";

  // The long cell of the current row becomes a long bind variable.
  ASSERT_TRUE(Open());
  ASSERT_TRUE(SendMessage(table, TBLM_SETCURROW, 0, 0));
  static char body[] = "written from the cell";
  LongCell cell{0, static_cast<LONG>(sizeof body - 1), 0, body};
  TblLongCellArg arg{&cell, 12};
  ASSERT_TRUE(SendMessage(table, TBLM_SETLONGCELL, 2, reinterpret_cast<LPARAM>(&arg)));
  DBCURSOR w = 0;
  ASSERT_TRUE(DBCNCONNECT(nullptr, &w, "TBLLONG", "SYSADM", ""));
  ASSERT_TRUE(DBSCOMPILE(nullptr, w, "INSERT INTO DOCS VALUES (2, :1)", 0));
  ASSERT_TRUE(TBLWRITELONG(table, w, 2, 1));
  ASSERT_TRUE(DBSEXECUTE(nullptr, w));
  ASSERT_TRUE(DBSCOMMIT(nullptr, w));
  DBSDISCONNECT(w);
  CloseSqliteResult();
  ASSERT_TRUE(OpenSqliteResult("TBLLONG", "SELECT BODY FROM DOCS WHERE ID = 2"));
  ASSERT_TRUE(DBSSETSCROLLPOS(nullptr, Result().cursor, 0));
  ASSERT_TRUE(DBSSCROLLFETCH(nullptr, Result().cursor, &status));
  HGLOBAL big = GlobalAlloc(GMEM_MOVEABLE, 64);
  p = static_cast<char*>(GlobalLock(big));
  ASSERT_TRUE(TBLREADLONG(nullptr, Result().cursor, 1, p));
  EXPECT_STREQ(p, body);
  GlobalUnlock(big);
  GlobalFree(big);
}

TEST_F(TableServicesTest, MetafilePictureReplaysTheTable) {
  ASSERT_TRUE(Open());
  UpdateWindow(table);
  HGLOBAL h = TBLMETAFILE(table);
  ASSERT_TRUE(h);
  auto* pict = static_cast<METAFILEPICT*>(GlobalLock(h));
  EXPECT_EQ(pict->mm, MM_ANISOTROPIC);
  EXPECT_EQ(pict->xExt, 400 * 2540 / 96);
  HMETAFILE mf = pict->hMF;
  GlobalUnlock(h);
  ASSERT_TRUE(mf);
  HDC screen = GetDC(nullptr);
  HDC mem = CreateCompatibleDC(screen);
  HBITMAP bmp = CreateCompatibleBitmap(screen, 400, 200);
  HGDIOBJ old = SelectObject(mem, bmp);
  EXPECT_TRUE(PlayMetaFile(mem, mf));
  SelectObject(mem, old);
  DeleteObject(bmp);
  DeleteDC(mem);
  ReleaseDC(nullptr, screen);
  DeleteMetaFile(mf);
  GlobalFree(h);
}

}  // namespace

namespace {

using namespace tabletest;

TEST_F(TableTest, PrintingWritesEveryRowOnPagesOfThePdfPrinter) {
  std::string dir = Tmp() + "/print";
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  setenv("ORVEK_CONFIG_HOME", (Tmp() + "/printconfig").c_str(), 1);
  setenv("ORVEK_OUTPUT_DIR", dir.c_str(), 1);
  Fill(200, 3);
  Src().count = -1;
  ASSERT_TRUE(Create({"A", "B", "C"}));
  Paint();
  ASSERT_TRUE(PRNTPRINTTABLE(table, "Result"));
  std::vector<std::string> c = Take();
  ASSERT_FALSE(c.empty());
  EXPECT_EQ(c.back(), "fetch 200") << "printed to the end of the result";
  std::vector<std::filesystem::path> files;
  for (auto& e : std::filesystem::directory_iterator(dir)) files.push_back(e.path());
  ASSERT_EQ(files.size(), 1u);
  std::ifstream in(files[0], std::ios::binary);
  std::string pdf((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(pdf.rfind("%PDF", 0), 0u);
  size_t pages = 0;
  for (size_t at = pdf.find("/Type /Page"); at != std::string::npos; at = pdf.find("/Type /Page", at + 1))
    if (pdf.compare(at, 12, "/Type /Pages") != 0) ++pages;
  EXPECT_GE(pages, 3u);
  EXPECT_LE(pages, 5u);
}

}  // namespace

namespace {

TEST(TableFileSettings, StyleAndSortOrderRoundTripAndATruncatedFileChangesNothing) {
  std::string path = Tmp() + "/style.bin";
  TableStyle style{};
  strcpy(style.font.lfFaceName, "Arial");
  style.textColor = 0x00112233;
  style.kernel[63] = 7;
  HGLOBAL sort = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, 64);
  memcpy(GlobalLock(sort), "NAME\0ASC\0ID\0DESC\0", 18);
  GlobalUnlock(sort);
  OFSTRUCT of;
  HFILE f = OpenFile(path.c_str(), &of, OF_CREATE | OF_WRITE);
  ASSERT_TRUE(TBLSAVETABLESETTINGS(f, &style));
  ASSERT_TRUE(TBLSAVEORDERBY(f, sort));
  ASSERT_TRUE(TBLSAVEORDERBY(f, nullptr));
  _lclose(f);
  EXPECT_EQ(std::filesystem::file_size(path), sizeof(TableStyle) + 2 + 18 + 2);
  TableStyle back{};
  HGLOBAL sortBack = nullptr, none = reinterpret_cast<HGLOBAL>(1);
  f = OpenFile(path.c_str(), &of, OF_READ);
  ASSERT_TRUE(TBLREADTABLESETTINGS(f, &back));
  ASSERT_TRUE(TBLREADORDERBY(f, &sortBack));
  ASSERT_TRUE(TBLREADORDERBY(f, &none));
  _lclose(f);
  EXPECT_EQ(memcmp(&back, &style, sizeof style), 0);
  ASSERT_TRUE(sortBack);
  EXPECT_EQ(memcmp(GlobalLock(sortBack), "NAME\0ASC\0ID\0DESC\0", 18), 0);
  GlobalUnlock(sortBack);
  EXPECT_EQ(none, nullptr);
  // Cut inside the style record: the read fails and the document's record stays.
  std::filesystem::resize_file(path, 40);
  TableStyle mine{};
  mine.backColor = 0xABCDEF;
  f = OpenFile(path.c_str(), &of, OF_READ);
  EXPECT_FALSE(TBLREADTABLESETTINGS(f, &mine));
  _lclose(f);
  EXPECT_EQ(mine.backColor, 0xABCDEFu);
  GlobalFree(sort);
  GlobalFree(sortBack);
}

}  // namespace
