// Executing queries on DEMO into the result table: the columns and titles, rows fetched
// only as the table paints, the row cap and its message, the background fetch on the
// table's timer with its limit and its end, long values, the column settings carried to
// the next execution, and the window's answers and menu states around a result.
#include <dlfcn.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "common/global_array.h"
#include "common/str_block.h"
#include "platform/appkrn/appkrn_table.h"
#include "platform/win/automation.h"
#include "platform/win/automation_dialog.h"
#include "query/column_titles.h"
#include "query/qry_execute.h"
#include "query/conditions.h"
#include "query/qry_resource.h"
#include "query/tests/qry_fixture.h"

// The query file's writer where this build has none of its own: a file that names the
// window's document (a build with the writer binds its own and writes real query files).
extern "C" BOOL QryWriteQueryFile(HWND window, LPCSTR fileName) {
  // Without a document the file is never opened, so none is created. A null f covers that case and
  // a failed open alike, and the result of fclose counts too, because buffered text may fail only
  // when it is flushed.
  QueryDocument* doc = QryDocumentOf(window);
  FILE* f = doc ? std::fopen(fileName, "wb") : nullptr;
  if (!f) return FALSE;
  std::fputs(doc->database, f);
  return std::fclose(f) == 0;
}

// The statistics dialog where this build has none: it answers what the test says.
int statisticsAnswer = 1;
// Counts the calls, so a test can tell a dialog that was answered with 0 from one that never came
// up. The test sets it back to 0 before each case.
int statisticsShown = 0;
extern "C" int QryAskStatistics(HWND window, QueryDocument* doc) {
  ++statisticsShown;
  return statisticsAnswer;
}

namespace {

using namespace qrytest;
namespace au = win::automation;

// Fixture whose helpers drive a query window by messages and read the result back from its table.
// Rows count from 0 throughout, while columns count from 1 in Cell() and from 0 in Heading().
class ExecuteTest : public ShownQueryModule {
 protected:
  void SetUp() override {
    ShownQueryModule::SetUp();
    // With the background fetch off, rows arrive only through painting or counting, so a test can
    // tell exactly what caused a fetch. Tests of the timer switch it on before they call Query(),
    // since the execution there already starts the fetch.
    qryModule.prefs.backgroundFetch = 0;
    qryModule.prefs.fetchLimit = -1;
  }

  // A complete query of the tables, executed as the user's command does.
  HWND Query(const std::vector<std::string>& tables, bool execute = true) {
    HWND window = NewWindow();
    if (!window) return nullptr;
    // The size decides how many rows one paint needs. The test of painted rows relies on fewer
    // than 60 of them fitting into this height.
    MoveWindow(window, 0, 0, 500, 300, TRUE);
    ShowWindow(window, SW_SHOW);
    QueryDocument* doc = QryDocumentOf(window);
    WORD serverType = 0;
    DBSGETINFO(window, doc->connectionCursor, DBINFO_SERVERTYPE, &serverType, 0, 0);
    doc->serverType = serverType;
    doc->tables = StrBlock(tables);
    // Set by hand, because QryQueryChanged does not run here. A test that depends on what a change
    // computes, such as longColumnShown, has to call it itself.
    doc->complete = 1;
    // The high word 1 marks the execution as the user's own; the statistics test passes other
    // values there.
    if (execute) SendMessage(window, WM_COMMAND, IDM_QRY_EXECUTE, MAKELPARAM(0, 1));
    return window;
  }
  static HWND Table(HWND window) { return QryTableOf(window); }
  static QueryDocument* Doc(HWND window) { return QryDocumentOf(window); }

  // Cell(table, 0, 1) is the first column of the first row. The buffer starts zeroed, so a cell
  // for which the table writes nothing comes back as an empty string.
  static std::string Cell(HWND table, LONG row, WORD column) {
    char text[256] = {};
    CellAccess a = {static_cast<SHORT>(row), column, text, sizeof text};
    SendMessage(table, TBLM_GETROWCELLTEXT, 0, reinterpret_cast<LPARAM>(&a));
    return text;
  }
  // The 0x8000 bit goes with an index counted from 0, so Heading(table, 3) belongs to the column
  // that Cell() calls 4.
  static std::string Heading(HWND table, int index) {
    char text[128] = {};
    GetWindowText(reinterpret_cast<HWND>(SendMessage(table, TBLM_GETCOLUMNWINDOW, 0x8000 | index, 0)), text,
                  sizeof text);
    return text;
  }
  static LONG HeldRows(HWND table) { return static_cast<LONG>(SendMessage(table, TBLM_GETROWCOUNT, 0, 0)); }
  // lastRow in this state is a row number and not a count: a table that ends after 100 rows
  // reports 99.
  static TblRowState RowState(HWND table) {
    TblRowState s = {};
    SendMessage(table, TBLM_GETROWSTATE, 0, reinterpret_cast<LPARAM>(&s));
    return s;
  }
  // Moves the clock on tick by tick until the background fetch ends (or ticks run out).
  static int RunBackgroundFetch(QueryDocument* doc, int maxTicks) {
    // One round is one timer period: the clock moves on 750 and the idle run delivers the timer
    // message. The limit turns a fetch that never ends into a failed expectation on timerRunning
    // instead of an endless loop.
    int ticks = 0;
    while (doc->timerRunning && ticks < maxTicks) {
      au::AdvanceClock(750);
      au::RunUntilIdle();
      ++ticks;
    }
    return ticks;
  }

};

// Checks the state between execution and first paint, then the state after it. The order matters:
// UpdateWindow forces the paint that fetches rows, so the check for 0 held rows has to stand
// before it.
TEST_F(ExecuteTest, ExecuteShowsTheColumnsAndFetchesOnlyTheRowsThatArePainted) {
  HWND window = Query({"EMPLOYEES"});
  ASSERT_NE(window, nullptr);
  HWND table = Table(window);
  ASSERT_NE(table, nullptr) << "the describe gave a result table";
  QueryDocument* doc = Doc(window);
  EXPECT_EQ(doc->rowsAttached, 1);
  EXPECT_EQ(doc->stateBits, QRY_STATE_SCROLLMODE | QRY_STATE_EXECUTED);
  EXPECT_EQ(doc->resultOutOfDate, 0);
  ASSERT_EQ(SendMessage(table, TBLM_GETCOLUMNCOUNT, 0, 0), 8);
  const char* titles[] = {"EMPNO", "LASTNAME", "FIRSTNAME", "DEPTNO", "MANAGER", "HIRED", "SALARY", "PHONE"};
  for (int i = 0; i < 8; ++i) EXPECT_EQ(Heading(table, i), titles[i]) << "one table: bare column names";
  EXPECT_EQ(HeldRows(table), 0) << "nothing is fetched before the table paints";
  UpdateWindow(table);
  LONG held = HeldRows(table);
  EXPECT_GT(held, 3);
  EXPECT_LT(held, 60) << "only the rows in view are fetched";
  EXPECT_EQ(Cell(table, 0, 1), "1001");
  EXPECT_EQ(Cell(table, 1, 2), "Moreau 2");
  // With painting alone, rowCount is the number of the last row counted from 0: 12 rows held give
  // 11. Once background ticks have run, rowCount equals the rows held, as
  // TheTableAsksForTheCountOnlyWhenTheEndIsWanted expects.
  EXPECT_EQ(doc->rowCount, held - 1) << "the count follows the last row fetched";
}

// The 11 headings are the 3 columns of DEPARTMENTS followed by the 8 of EMPLOYEES. DEPTNO has
// index 3 within EMPLOYEES, so its heading is at 3 + 3 = 6, and since both tables have that name,
// both headings carry their table.
TEST_F(ExecuteTest, TitlesOfAJoinNameTheTableWhereTheColumnNameIsShared) {
  HWND window = Query({"DEPARTMENTS", "EMPLOYEES"});
  HWND table = Table(window);
  ASSERT_NE(table, nullptr);
  std::vector<std::string> headings;
  for (int i = 0, n = static_cast<int>(SendMessage(table, TBLM_GETCOLUMNCOUNT, 0, 0)); i < n; ++i)
    headings.push_back(Heading(table, i));
  ASSERT_EQ(headings.size(), 11u);
  EXPECT_EQ(headings[0], "DEPARTMENTS.DEPTNO");
  EXPECT_EQ(headings[1], "NAME") << "a column name of one table only stays bare";
  EXPECT_EQ(headings[6], "EMPLOYEES.DEPTNO");
  UpdateWindow(table);
  // Column 2 counted from 1 is the NAME whose heading was read above at index 1.
  EXPECT_EQ(Cell(table, 0, 2), "Management");
}

// Runs the counting callback on a result larger than the row cap. The count returned is the number
// of rows the table will show, while the message names the real one: 48,000 rows come back as the
// cap. A limit of 100 gives 100 without a message, but only while the background fetch is on.
TEST_F(ExecuteTest, CountingCapsTheRowsAndNamesTheRealCount) {
  struct Case {
    int backgroundFetch;
    int limit;
    LONG count;
    bool message;
  } cases[] = {
      {0, -1, QRY_ROWLIMIT, true},   // 48,000 rows
      {1, 100, 100, false},          // the fetch limit cuts the count
      {0, 100, QRY_ROWLIMIT, true},  // a limit without background fetch is no limit
  };
  for (const Case& c : cases) {
    // Both preferences are set before the query is executed, because the execution starts the
    // background fetch under them.
    qryModule.prefs.backgroundFetch = c.backgroundFetch;
    qryModule.prefs.fetchLimit = c.limit;
    HWND window = Query({"CUSTOMERS", "PRODUCTS"});
    ASSERT_NE(Table(window), nullptr);
    // Cleared after the execution, so the boxes compared below can only come from the counting.
    Kernel().messages.clear();
    EXPECT_EQ(QUERYCOUNTROWSPROC(Table(window)), c.count) << c.limit;
    EXPECT_EQ(Doc(window)->rowCount, c.count);
    EXPECT_EQ(Doc(window)->timerRunning, 0) << "counting stops the background fetch";
    if (c.message) {
      // The box is recorded with id 0 and its finished text as the insert, so the wording is
      // checked there. The umlaut is one byte, 0xE4, as in the Windows Western code page.
      ASSERT_EQ(Kernel().BoxIds(), std::vector<int>{0});
      EXPECT_EQ(Kernel().messages[0].insert, "Das Ergebnis enth\xE4lt 48000 Zeilen. 32.767 Zeilen werden angezeigt.");
      EXPECT_EQ(Kernel().messages[0].captionId, IDS_QRY_ERRORCAPTION);
    } else {
      EXPECT_TRUE(Kernel().BoxIds().empty());
    }
    SendMessage(window, KDM_CLOSE, 0, 0);
  }
}

// Counting a large result is costly, so it must wait until the user asks for the end. The first
// half paints and lets three ticks pass without a count; the second half presses Ctrl+End and
// expects the count, the cap and the stopped timer.
TEST_F(ExecuteTest, TheTableAsksForTheCountOnlyWhenTheEndIsWanted) {
  qryModule.prefs.backgroundFetch = 1;
  HWND window = Query({"CUSTOMERS", "PRODUCTS"});
  HWND table = Table(window);
  UpdateWindow(table);
  for (int i = 0; i < 3; ++i) {
    au::AdvanceClock(750);
    au::RunUntilIdle();
  }
  EXPECT_EQ(Doc(window)->timerRunning, 1);
  // Had the rows been counted, rowCount would stand at the cap while the table held only the few
  // rows fetched so far.
  EXPECT_EQ(Doc(window)->rowCount, HeldRows(table)) << "painting and the fetch did not count the rows";
  int low = 0, high = 0;
  GetScrollRange(table, SB_VERT, &low, &high);
  EXPECT_GT(high, 0) << "the scroll range follows the rows fetched";
  SetFocus(table);
  // Starts from the first row, so that reaching the last one can only be the work of Ctrl+End.
  SendMessage(table, TBLM_SETCURROW, 0, 0);
  SendMessage(table, WM_KEYDOWN, VK_CONTROL, 0);
  au::KeyDown(VK_CONTROL);
  au::PressKey(VK_END);
  au::KeyUp(VK_CONTROL);
  au::RunUntilIdle();
  EXPECT_EQ(Doc(window)->rowCount, QRY_ROWLIMIT);
  EXPECT_EQ(Doc(window)->timerRunning, 0) << "counting stopped the background fetch";
  EXPECT_EQ(SendMessage(table, TBLM_GETCURROW, 0, 0), QRY_LASTROW) << "Ctrl+End goes to the last row shown";
  EXPECT_FALSE(Cell(table, QRY_LASTROW, 1).empty());
  au::PressKey(VK_UP);
  au::RunUntilIdle();
  // One step up from the end lands on the row before it, which shows that the jump left the table
  // with a usable current row.
  EXPECT_EQ(SendMessage(table, TBLM_GETCURROW, 0, 0), QRY_LASTROW - 1);
  // The row display names the row in the status bar, counted from 1.
  ASSERT_FALSE(Kernel().status.empty());
  EXPECT_EQ(Kernel().status.back().operation, STAT_VALUES);
}

// Covers the three ways a background fetch ends. DEPARTMENTS runs out of data after 5 rows, so
// locksReleased stays 0. The limit of 100 and the cap stop the fetch while data remains, and then
// the locks are released and the table is told its last row.
TEST_F(ExecuteTest, BackgroundFetchReadsFiveRowsATickUntilTheEndTheLimitOrTheCap) {
  struct Case {
    std::vector<std::string> tables;
    int limit;
    LONG rows;           // rows the table ends with
    bool locksReleased;  // reached the limit or the cap, not the end of the data
  } cases[] = {
      {{"DEPARTMENTS"}, -1, 5, false},
      {{"CUSTOMERS"}, 100, 100, true},
      {{"CUSTOMERS", "PRODUCTS"}, -1, QRY_ROWLIMIT, true},
  };
  for (const Case& c : cases) {
    qryModule.prefs.backgroundFetch = 1;
    qryModule.prefs.fetchLimit = c.limit;
    HWND window = Query(c.tables);
    HWND table = Table(window);
    ASSERT_NE(table, nullptr);
    QueryDocument* doc = Doc(window);
    EXPECT_EQ(doc->timerRunning, 1);
    EXPECT_EQ(doc->rowStatus, 1);
    // The idle run lets the table paint, which fetches rows of its own. The count after it is the
    // base from which the ticks are measured.
    au::RunUntilIdle();
    LONG painted = doc->rowCount;
    // 749 and then 1 pin the period to exactly 750: nothing may arrive one unit early, and the
    // next unit must bring the tick.
    au::AdvanceClock(749);
    au::RunUntilIdle();
    EXPECT_EQ(doc->rowCount, painted) << "not before the first tick";
    au::AdvanceClock(1);
    au::RunUntilIdle();
    // Checks a full tick only where more than five rows remain. With 12 rows painted of 100 the
    // tick must give 17, whereas the 5 rows of DEPARTMENTS cannot fill another tick.
    if (c.rows > painted + 5) {
      EXPECT_EQ(doc->rowCount, painted + 5);
    }
    // The largest case needs at most 6,554 ticks, the cap of 32,767 divided by 5, so 20,000 leaves
    // ample room.
    RunBackgroundFetch(doc, 20000);
    EXPECT_EQ(doc->timerRunning, 0);
    EXPECT_EQ(doc->fetchRunning, 0);
    EXPECT_EQ(HeldRows(table), c.rows);
    EXPECT_EQ(doc->locksReleased, c.locksReleased ? 1 : 0);
    if (c.locksReleased) {
      EXPECT_EQ(RowState(table).lastRow, c.rows - 1) << "the table was told its last row";
      EXPECT_EQ(QUERYFETCHROWPROC(0, table, 0), FALSE) << "no row once the locks are released";
    }
    SendMessage(window, KDM_CLOSE, 0, 0);
  }
}

// Follows one fetch through a pause, a resumption and a final stop. The row status only suspends:
// timerRunning is not expected to fall until the stop event arrives.
TEST_F(ExecuteTest, RowStatusOffSuspendsTheBackgroundFetch) {
  qryModule.prefs.backgroundFetch = 1;
  HWND window = Query({"CUSTOMERS"});
  QueryDocument* doc = Doc(window);
  au::RunUntilIdle();
  LONG painted = doc->rowCount;
  au::AdvanceClock(750);
  au::RunUntilIdle();
  // Proves that the fetch was running, without which the standstill checked below would mean
  // nothing.
  ASSERT_EQ(doc->rowCount, painted + 5);
  SendMessage(window, KDM_SETROWSTATUS, 0, 0);
  // Three periods would have read 15 more rows if the fetch had gone on.
  for (int i = 0; i < 3; ++i) {
    au::AdvanceClock(750);
    au::RunUntilIdle();
  }
  EXPECT_EQ(doc->rowCount, painted + 5);
  SendMessage(window, KDM_SETROWSTATUS, 1, 0);
  au::AdvanceClock(750);
  au::RunUntilIdle();
  // The fetch goes on where it stood and does not make up for the ticks missed: one tick brings
  // five rows, from painted + 5 to painted + 10.
  EXPECT_EQ(doc->rowCount, painted + 10);
  // The kernel's stop: the fetch ends, the table learns its end, the locks go.
  SendMessage(window, KDM_CURSOREVENT, KDM_CURSOREVENT_STOPFETCH, 0);
  EXPECT_EQ(doc->timerRunning, 0);
  EXPECT_EQ(doc->locksReleased, 1);
  // painted + 10 rows counted from 0 end at row painted + 9.
  EXPECT_EQ(RowState(Table(window)).lastRow, painted + 9);
  // With the fetch stopped the status bar shows the current row of the rows known.
  Kernel().status.clear();
  // Row 4 counted from 0 is shown as 5, next to the number of rows known. With 12 rows painted the
  // values are 5 and 22.
  QUERYVALIDATEPROC(Table(window), 1, 0, 4);
  ASSERT_EQ(Kernel().status.size(), 2u);
  EXPECT_EQ(Kernel().status[0].operation, STAT_ROWMODE);
  EXPECT_EQ(Kernel().status[0].a, 3);
  EXPECT_EQ(Kernel().status[1].a, 5);
  EXPECT_EQ(Kernel().status[1].b, painted + 10);
  Kernel().status.clear();
  // 0x8000 in place of a row stands for no row: the mode changes from 3 to 2 and the first value
  // becomes -1.
  QUERYVALIDATEPROC(Table(window), 1, 0, 0x8000);
  ASSERT_EQ(Kernel().status.size(), 2u);
  EXPECT_EQ(Kernel().status[0].a, 2);
  EXPECT_EQ(Kernel().status[1].a, -1) << "no current row";
}

// What the row display shows after the status reports so far: the last mode and values.
struct RowDisplayShown {
  // -1 marks a value that no report has set, so a missing report cannot pass for row 0.
  LONG mode = -1, a = -1, b = -1;
};
// Replays the reports in order and lets each later one overwrite the earlier. The result is what
// the user ends up seeing, however many reports a tick makes.
RowDisplayShown RowDisplayAfter(const std::vector<StatusCall>& calls) {
  RowDisplayShown shown;
  for (const StatusCall& c : calls) {
    if (c.operation == STAT_ROWMODE) shown.mode = c.a;
    if (c.operation == STAT_VALUES) shown.a = c.a, shown.b = c.b;
  }
  return shown;
}

// Each tick has to bring back the counting mode by itself, even after another report has replaced
// it. That is why the loop runs twice and disturbs the display at the start of each round.
TEST_F(ExecuteTest, WhileTheWindowIsActiveEachTickShowsItsLastRowCounting) {
  qryModule.prefs.backgroundFetch = 1;
  HWND window = Query({"CUSTOMERS"});
  QueryDocument* doc = Doc(window);
  // Sent by hand before the first tick, because the display expected here belongs to an active
  // window.
  SendMessage(window, WM_MDIACTIVATE, TRUE, 0);
  ASSERT_TRUE(doc->active);
  au::RunUntilIdle();
  for (int tick = 0; tick < 2; ++tick) {
    // Between ticks another report may change the mode: each tick shows counting again.
    QryRowDisplay(window, 3, 1, 2);
    Kernel().status.clear();
    LONG first = doc->rowCount;
    au::AdvanceClock(750);
    au::RunUntilIdle();
    ASSERT_EQ(doc->rowCount, first + 5);
    const RowDisplayShown shown = RowDisplayAfter(Kernel().status);
    EXPECT_EQ(shown.mode, 1) << "tick " << tick;
    // A tick reads five rows from number first on: with 12 rows known these are 12 to 16, so the
    // display ends at 16 while rowCount becomes 17.
    EXPECT_EQ(shown.a, first + 4);
    EXPECT_EQ(shown.b, first + 4);
    const auto values = std::count_if(Kernel().status.begin(), Kernel().status.end(),
                                      [](const StatusCall& c) { return c.operation == STAT_VALUES; });
    EXPECT_EQ(values, 5) << "every row fetched is reported";
  }
  SendMessage(window, KDM_CLOSE, 0, 0);
}

// Follows one long value through its life: read on request, kept by the table, handed out again,
// and freed. The row's ROW_LONGDATA flag tells whether the table holds long data for it.
TEST_F(ExecuteTest, LongValuesAreReadIntoTheTableAndFreedWithTheirRows) {
  HWND window = Query({"CUSTOMERS"});
  HWND table = Table(window);
  ASSERT_NE(table, nullptr);
  EXPECT_EQ(Doc(window)->longColumnShown, 0) << "the check runs after a change, not on execution";
  // The paint fetches the rows first, so that row 4 is there when its long value is requested.
  UpdateWindow(table);
  TblLongRequest cell = {6, 0, 4, nullptr, 10, 0};  // NOTES of CUSTNO 5, room for 10 bytes
  LRESULT size = 0;
  LRESULT handled = 0;
  SendMessage(table, TBLM_LONGREAD, 1, reinterpret_cast<LPARAM>(&cell));
  (void)handled;
  ASSERT_NE(cell.value, nullptr);
  size = static_cast<LRESULT>(std::strlen(static_cast<const char*>(cell.value)));
  // 34 is the full length, although the request offered room for only 10. The value is therefore
  // not cut to the size asked for.
  EXPECT_EQ(size, 34);
  EXPECT_TRUE(SendMessage(table, TBLM_TESTROWFLAGS, ROW_LONGDATA, 4));
  // The second read answers from what the table holds.
  EXPECT_EQ(cell.size, 34) << "a value the table keeps is read whole";
  EXPECT_EQ(cell.status, 0);
  TblLongRequest again = cell;
  // Cleared, so that the pointer compared below must have been filled in by the second read and
  // not copied from the first. Equal pointers mean the table gave out the value it already held.
  again.value = nullptr;
  SendMessage(table, TBLM_LONGREAD, 1, reinterpret_cast<LPARAM>(&again));
  EXPECT_EQ(again.value, cell.value);
  // Both requests point to the value the table owns, so neither pointer may be used after this
  // call.
  QryFreeAllLongData(table);
  EXPECT_FALSE(SendMessage(table, TBLM_TESTROWFLAGS, ROW_LONGDATA, 4));
}

// Changes width, position, visibility and display format, then executes again and looks for each
// in the new table. Width, visibility and format must come back every time; the position comes
// back only while restorePositions is set.
TEST_F(ExecuteTest, ASecondExecutionKeepsTheSettingsOfColumnsStillThere) {
  HWND window = Query({"EMPLOYEES"});
  QueryDocument* doc = Doc(window);
  HWND table = Table(window);
  SendMessage(table, TBLM_SETCOLUMNWIDTH, 2, 150);
  // Column 3 is left alone, and its width serves as a check that restoring one column does not
  // disturb its neighbour.
  int before = static_cast<int>(SendMessage(table, TBLM_GETCOLUMNWIDTH, 3, 0));
  SendMessage(table, TBLM_SETCOLUMNPOS, 7, 0);  // SALARY first
  // The number 7 means two different columns in this test. This message counts from 0, so 7 is
  // PHONE, while the position messages count columns from 1, so 7 is SALARY.
  auto phone = [](HWND t) { return reinterpret_cast<HWND>(SendMessage(t, TBLM_GETCOLUMNWINDOW, 7, 0)); };
  SendMessage(phone(table), TBLM_SETCOLUMNSTATE, 1, TBLCOL_HIDDEN);
  // A display format of SALARY, stored behind its name.
  TblColumn* salary = TBLCOLARRAYLOCK(doc->resultColumns, 6);
  size_t n = std::strlen(salary->name);
  // The format is a second string in the same buffer, right behind the name's terminator: after a
  // name of 6 characters it starts at offset 7. Code that copies only the name as a C string would
  // lose it.
  std::strcpy(salary->name + n + 1, "#,##0.00");
  TBLCOLARRAYUNLOCK(doc->resultColumns);
  struct Case {
    BOOL restorePositions;  // cleared by a confirmed column dialog
    LRESULT salaryPosition;
  } cases[] = {{TRUE, 0}, {FALSE, 6}};
  for (const Case& c : cases) {
    qryModule.restorePositions = c.restorePositions;
    SendMessage(window, WM_COMMAND, IDM_QRY_EXECUTE, MAKELPARAM(0, 1));
    // The execution replaces the result table, so the handle has to be read again before any
    // message is sent to it.
    table = Table(window);
    ASSERT_NE(table, nullptr);
    EXPECT_NEAR(SendMessage(table, TBLM_GETCOLUMNWIDTH, 2, 0), 150, 1);
    EXPECT_EQ(SendMessage(table, TBLM_GETCOLUMNWIDTH, 3, 0), before);
    EXPECT_EQ(SendMessage(table, TBLM_GETCOLUMNPOS, 7, 0), c.salaryPosition) << c.restorePositions;
    const TblColumn* kept = TBLCOLARRAYDREF(doc->resultColumns, 6);
    EXPECT_STREQ(kept->name + std::strlen(kept->name) + 1, "#,##0.00");
    EXPECT_EQ(qryModule.restorePositions, TRUE) << "every restore sets it";
    EXPECT_TRUE(SendMessage(phone(table), TBLM_GETCOLUMNSTATE, 0, TBLCOL_HIDDEN)) << "PHONE stays hidden";
    // Puts SALARY first again for the next round. Its position 6 in the second case can then only
    // mean that the position was not restored.
    SendMessage(table, TBLM_SETCOLUMNPOS, 7, 0);
  }
}

// Two failures with different outcomes: a missing table closes the window without a question,
// while a missing column shows the refused statement, asks, and leaves the window open without a
// table.
TEST_F(ExecuteTest, AQueryThatCannotBeDescribedAsksWhetherToBuildItAgain) {
  // A table that is gone: its describe fails with "not found", which closes silently.
  HWND gone = Query({"NOSUCHTABLE"});
  EXPECT_FALSE(IsWindow(gone));
  // A column that is gone: message 220, whose OK keeps the window without a table.
  HWND window = Query({"EMPLOYEES"}, false);
  QueryDocument* doc = Doc(window);
  // The query is not executed until the bad column is in place, which is why Query() was called
  // with false.
  doc->selectedColumns = StrBlock({"EMPLOYEES.NOSUCHCOLUMN"});
  Kernel().messages.clear();
  // The refused statement goes to the user with the database's message.
  std::vector<std::string> statements, messages;
  // The answer has to be arranged before the command is sent, because SendMessage does not return
  // until the command has been handled, dialog included. Field 10 holds the statement and field 90
  // the database's message.
  au::AnswerDialog("ErrPos", [&](HWND d) {
    statements.push_back(au::FieldText(d, 10));
    messages.push_back(au::FieldText(d, 90));
    au::PressButton(d, IDOK);
  });
  SendMessage(window, WM_COMMAND, IDM_QRY_EXECUTE, 0);
  ASSERT_TRUE(IsWindow(window));
  ASSERT_EQ(statements.size(), 1u);
  EXPECT_NE(statements[0].find("NOSUCHCOLUMN"), std::string::npos) << statements[0];
  EXPECT_FALSE(messages[0].empty());
  EXPECT_EQ(Table(window), nullptr);
  EXPECT_EQ(doc->rowsAttached, 0);
  std::vector<int> ids = Kernel().BoxIds();
  ASSERT_FALSE(ids.empty());
  // Only the last box is compared, since others may come before the question.
  EXPECT_EQ(ids.back(), IDS_QRY_EXECUTEFAILED);
}

// The command is tried on a query with a long column and on one without. A refusal must leave
// noDuplicates and modified untouched; an accepted change sets both and marks the result out of
// date.
TEST_F(ExecuteTest, NoDuplicatesIsRefusedWhileALongColumnIsShown) {
  HWND window = Query({"CUSTOMERS"});
  QueryDocument* doc = Doc(window);
  // Query() executes without running the check for long columns. This call sets longColumnShown,
  // on which the refusal depends.
  QryQueryChanged(window, doc);
  ASSERT_EQ(doc->longColumnShown, 1);
  Kernel().messages.clear();
  SendMessage(window, WM_COMMAND, IDM_QRY_NODUPLICATES, 0);
  EXPECT_EQ(Kernel().BoxIds(), std::vector<int>{IDS_QRY_NODUPLONG});
  EXPECT_EQ(doc->noDuplicates, 0);
  EXPECT_EQ(doc->modified, 0);

  HWND other = Query({"EMPLOYEES"});
  QueryDocument* d = Doc(other);
  QryQueryChanged(other, d);
  SendMessage(other, WM_COMMAND, IDM_QRY_NODUPLICATES, 0);
  EXPECT_EQ(d->noDuplicates, 1);
  EXPECT_EQ(d->resultOutOfDate, 1) << "no automatic execution: the result is out of date";
  EXPECT_EQ(d->modified, 1);
}

// Menu states are worked out only when KDM_INITMENU arrives, so the message is sent again after
// each change of the document and before the states are read.
TEST_F(ExecuteTest, MenuStatesFollowTheQueryAndItsResult) {
  HMENU menu = LoadMenu(qryModule.instance, "QUERYMENU");
  ASSERT_NE(menu, nullptr);
  auto grayed = [menu](UINT id) { return (GetMenuState(menu, id, MF_BYCOMMAND) & MF_GRAYED) != 0; };
  auto checked = [menu](UINT id) { return (GetMenuState(menu, id, MF_BYCOMMAND) & MF_CHECKED) != 0; };
  HWND window = Query({"EMPLOYEES"}, false);
  QueryDocument* doc = Doc(window);
  SendMessage(window, KDM_INITMENU, reinterpret_cast<WPARAM>(menu), 0);
  EXPECT_FALSE(grayed(IDM_QRY_EXECUTE));
  EXPECT_TRUE(grayed(IDM_QRY_COPYALL)) << "no table yet";
  EXPECT_TRUE(grayed(IDM_QRY_FIND));
  EXPECT_TRUE(grayed(IDM_QRY_JOINS)) << "one table";
  EXPECT_TRUE(checked(IDM_QRY_TABLEVIEW));
  SendMessage(window, WM_COMMAND, IDM_QRY_EXECUTE, 0);
  doc->autoExecute = 1;
  SendMessage(window, KDM_INITMENU, reinterpret_cast<WPARAM>(menu), 0);
  EXPECT_FALSE(grayed(IDM_QRY_COPYALL));
  EXPECT_FALSE(grayed(IDM_QRY_SELECTALL));
  EXPECT_FALSE(grayed(IDM_QRY_FIND)) << "rows are attached";
  EXPECT_TRUE(checked(IDM_QRY_AUTOEXECUTE));
  // An incomplete query cannot be executed, even though a result from the earlier execution is
  // still in the window.
  doc->complete = 0;
  SendMessage(window, KDM_INITMENU, reinterpret_cast<WPARAM>(menu), 0);
  EXPECT_TRUE(grayed(IDM_QRY_EXECUTE));
  SendMessage(window, WM_COMMAND, IDM_QRY_FORMVIEW, 0);
  EXPECT_EQ(doc->formView, 1);
  EXPECT_EQ(SendMessage(Table(window), TBLM_GETVIEW, 0, 0), TBLVIEW_FORM);
  SendMessage(window, KDM_INITMENU, reinterpret_cast<WPARAM>(menu), 0);
  EXPECT_TRUE(checked(IDM_QRY_FORMVIEW));
  // The menu was loaded by the test and attached to no window, so nothing else would destroy it.
  DestroyMenu(menu);
}

// Walks through the messages the kernel sends to a query window, in an order where each part needs
// the one before: the refresh creates the table that the verbs, the style and the colour checks
// then use.
TEST_F(ExecuteTest, KernelMessagesAroundAResult) {
  HWND window = Query({"EMPLOYEES"}, false);
  QueryDocument* doc = Doc(window);
  EXPECT_EQ(SendMessage(window, KDM_GETCAPS, 0, 0), 0x4243);
  EXPECT_EQ(SendMessage(window, KDM_GETTYPE, 0, 0), DOCTYPE_QUERY);
  // Refresh without automatic execution only marks the result out of date.
  EXPECT_EQ(SendMessage(window, KDM_REFRESH, 1, 0), 0);
  EXPECT_EQ(doc->resultOutOfDate, 1);
  EXPECT_EQ(Table(window), nullptr);
  doc->autoExecute = 1;
  SendMessage(window, KDM_REFRESH, 1, 0);
  EXPECT_NE(Table(window), nullptr) << "with automatic execution it executes";
  EXPECT_EQ(doc->resultOutOfDate, 0);
  // Verb 1 executes at once; the others are posted commands.
  HWND first = Table(window);
  SendMessage(window, KDM_DOVERB, 1, 0);
  // A new table handle shows that the verb had executed by the time SendMessage returned.
  EXPECT_NE(Table(window), first);
  MSG msg;
  // Empties the window's queue, so the WM_COMMAND found below can only be the one posted by verb
  // 8.
  while (PeekMessage(&msg, window, 0, 0, PM_REMOVE)) {
  }
  SendMessage(window, KDM_DOVERB, 8, 0);
  ASSERT_TRUE(PeekMessage(&msg, window, WM_COMMAND, WM_COMMAND, PM_REMOVE));
  EXPECT_EQ(msg.wParam, static_cast<WPARAM>(IDM_QRY_COPYHEADERS));
  // The table style goes to the table's font.
  TableStyle style = {};
  // The current style is read first, so that only the font height differs in what is sent back.
  SendMessage(window, KDM_GETTABLESTYLE, 0, reinterpret_cast<LPARAM>(&style));
  style.font.lfHeight = -20;
  SendMessage(window, KDM_SETTABLESTYLE, 0, reinterpret_cast<LPARAM>(&style));
  EXPECT_EQ(doc->styleSet, 1);
  EXPECT_EQ(reinterpret_cast<HFONT>(SendMessage(Table(window), WM_GETFONT, 0, 0)), static_cast<HFONT>(doc->font));
  // Cell colours: the table style's in the table view, the button face's in the form view.
  HDC dc = GetDC(Table(window));
  EXPECT_EQ(QUERYCTLCOLORPROC(Table(window), dc), static_cast<HBRUSH>(doc->backBrush));
  EXPECT_EQ(GetTextColor(dc), doc->tableStyle.textColor);
  SendMessage(window, WM_COMMAND, IDM_QRY_FORMVIEW, 0);
  EXPECT_EQ(QUERYCTLCOLORPROC(Table(window), dc), static_cast<HBRUSH>(doc->formBrush));
  EXPECT_EQ(GetBkColor(dc), GetSysColor(COLOR_BTNFACE));
  ReleaseDC(Table(window), dc);
  // Closing frees the long values and the table with the window.
  SendMessage(window, KDM_CLOSE, 0, 0);
  EXPECT_FALSE(IsWindow(window));
}

// A build with FALSE describes the query and creates the table with its 8 columns, but attaches no
// rows and leaves the executed bit clear. The forced paint at the end is the one that would fetch
// if anything were attached.
TEST_F(ExecuteTest, BuiltWithoutFetchingTheTableShowsTheColumnsAndNoRows) {
  HWND window = Query({"EMPLOYEES"}, false);
  QueryDocument* doc = Doc(window);
  ASSERT_TRUE(QryExecute(window, doc, FALSE, 2, 0));
  HWND table = Table(window);
  ASSERT_NE(table, nullptr);
  EXPECT_EQ(SendMessage(table, TBLM_GETCOLUMNCOUNT, 0, 0), 8);
  EXPECT_EQ(doc->rowsAttached, 0);
  EXPECT_EQ(doc->stateBits & QRY_STATE_EXECUTED, 0);
  UpdateWindow(table);
  EXPECT_EQ(HeldRows(table), 0) << "no fetch slot is attached";
}

// The same out-of-date query is activated with and without automatic execution. With 0 the window
// becomes active, but no table appears and the result stays out of date.
TEST_F(ExecuteTest, ActivationExecutesAnOutOfDateQueryOnlyWhenItExecutesAutomatically) {
  struct Case {
    WORD autoExecute;
    bool executes;
  } cases[] = {{1, true}, {0, false}};
  for (const Case& c : cases) {
    HWND window = Query({"DEPARTMENTS"}, false);
    QueryDocument* doc = Doc(window);
    doc->autoExecute = c.autoExecute;
    doc->resultOutOfDate = 1;
    // The flag in wParam tells activation from deactivation, and lParam packs two window handles
    // as words, the activated one low and the deactivated one high. The second message below
    // therefore swaps the halves.
    SendMessage(window, WM_MDIACTIVATE, TRUE, MAKELPARAM(HandleToWord(window), 0));
    EXPECT_EQ(doc->active, 1);
    EXPECT_EQ(Table(window) != nullptr, c.executes) << c.autoExecute;
    EXPECT_EQ(doc->resultOutOfDate, c.executes ? 0 : 1);
    SendMessage(window, WM_MDIACTIVATE, FALSE, MAKELPARAM(0, HandleToWord(window)));
    EXPECT_EQ(doc->active, 0);
    SendMessage(window, KDM_CLOSE, 0, 0);
  }
}

// Builds the condition SUM(SALARY) > 1000 by hand. Without group columns the query counts as
// incomplete and cannot be executed; grouping by DEPTNO makes it complete again.
TEST_F(ExecuteTest, AGroupFunctionInAConditionNeedsGroupColumnsToExecute) {
  // Executed at once, because parsing the formula below needs the expression context that the
  // first describe creates.
  HWND window = Query({"EMPLOYEES"});
  QueryDocument* doc = Doc(window);
  ASSERT_NE(doc->exprContext, nullptr) << "made by the first describe";
  EXPRERROR error = {};
  HEXPR total = XEVPARSESTRING(doc->exprContext, "SUM(SALARY)", "Total", &error, nullptr);
  ASSERT_NE(total, nullptr) << error.message;
  HGLOBAL list = QryArrayCreate(MAKELONG(1, sizeof(QueryCondition)));
  auto* c = static_cast<QueryCondition*>(QryArrayLock(list, 0));
  c->leftKind = QOPND_FORMULA;
  // The operand field holds the expression as a 16-bit handle word, not as a pointer.
  c->leftOperand = HandleToWord(total);
  c->rightKind = QOPND_VALUE;
  c->rightOperand = QryCondTextCreate("1000");
  strcpy(c->op, ">");
  QryArrayUnlock(list);
  // From here on the list belongs to the document, so the test does not free it.
  doc->whereConditions = list;
  // complete is recalculated only by this call; changing the lists alone would leave the old value
  // in place.
  QryQueryChanged(window, doc);
  EXPECT_EQ(doc->complete, 0);
  HMENU menu = LoadMenu(qryModule.instance, "QUERYMENU");
  SendMessage(window, KDM_INITMENU, reinterpret_cast<WPARAM>(menu), 0);
  EXPECT_TRUE(GetMenuState(menu, IDM_QRY_EXECUTE, MF_BYCOMMAND) & MF_GRAYED);
  doc->groupColumns = StrBlock({"EMPLOYEES.DEPTNO"});
  QryQueryChanged(window, doc);
  EXPECT_EQ(doc->complete, 1);
  SendMessage(window, KDM_INITMENU, reinterpret_cast<WPARAM>(menu), 0);
  EXPECT_FALSE(GetMenuState(menu, IDM_QRY_EXECUTE, MF_BYCOMMAND) & MF_GRAYED);
  DestroyMenu(menu);
}

// Compares the number of live memory blocks before and after a full cycle of fetching, reading a
// long value, executing twice more and closing. Any block not freed on the way shows up as a
// difference.
TEST_F(ExecuteTest, ExecutingAgainAndClosingLeaveNoBlocksBehind) {
  qryModule.prefs.backgroundFetch = 1;
  // The first query makes what the module keeps for good (the describe cache of the
  // driver, the table classes' state).
  SendMessage(Query({"CUSTOMERS"}), KDM_CLOSE, 0, 0);
  // The baseline is taken after one query has been opened and closed, otherwise the blocks kept
  // for good would be counted as left behind.
  int globals = LiveGlobalBlocks(), locals = LiveLocalBlocks();
  HWND window = Query({"CUSTOMERS", "DEPARTMENTS"});
  au::AdvanceClock(750);
  au::RunUntilIdle();
  TblLongRequest cell = {6, 0, 4, nullptr, 0, 0};
  // Reads a long value so that the next execution has one to free along with the old table.
  SendMessage(Table(window), TBLM_LONGREAD, 1, reinterpret_cast<LPARAM>(&cell));
  SendMessage(window, WM_COMMAND, IDM_QRY_EXECUTE, MAKELPARAM(0, 1));
  SendMessage(window, WM_COMMAND, IDM_QRY_EXECUTE, MAKELPARAM(0, 1));
  SendMessage(window, KDM_CLOSE, 0, 0);
  // Lets messages still waiting be handled before the blocks are counted.
  au::RunUntilIdle();
  EXPECT_EQ(LiveGlobalBlocks(), globals);
  EXPECT_EQ(LiveLocalBlocks(), locals);
}

TEST_F(ExecuteTest, TheAcceleratorsReachTheWindowsCommands) {
  HWND window = Query({"EMPLOYEES"});
  QueryDocument* doc = Doc(window);
  HACCEL accel = LoadAccelerators(qryModule.instance, "QueryAccel");
  ASSERT_NE(accel, nullptr);
  // Translates a key message made by hand and never queued. Ctrl is not part of that message:
  // TranslateAccelerator takes it from the key state, which is why the key is really pressed and
  // released around the call, with an idle run each time so that the state follows.
  auto press = [&](UINT vk, bool ctrl) {
    if (ctrl) {
      au::KeyDown(VK_CONTROL);
      au::RunUntilIdle();  // the key state follows the keys read
    }
    MSG msg = {};
    msg.hwnd = Table(window);
    msg.message = WM_KEYDOWN;
    msg.wParam = vk;
    BOOL translated = TranslateAccelerator(window, accel, &msg);
    if (ctrl) {
      au::KeyUp(VK_CONTROL);
      au::RunUntilIdle();
    }
    return translated;
  };
  EXPECT_TRUE(press(VK_F4, false));
  EXPECT_EQ(doc->formView, 1) << "F4: form view";
  EXPECT_TRUE(press(VK_F3, false));
  EXPECT_EQ(doc->formView, 0) << "F3: table view";
  // Marked out of date so that the execution can be seen: only a new result sets the flag back to
  // 0.
  doc->resultOutOfDate = 1;
  EXPECT_TRUE(press('A', true));
  EXPECT_EQ(doc->resultOutOfDate, 0) << "Ctrl+A: executed again";
}

// Saves an out-of-date query, reads its native data, and then tries a path that cannot be written.
// File name and title may change only when the writer succeeds.
TEST_F(ExecuteTest, SavingWritesTheFileAndRetitlesTheWindow) {
  HWND window = Query({"EMPLOYEES"}, false);
  QueryDocument* doc = Doc(window);
  doc->resultOutOfDate = 1;
  std::string path = TestTmp() + "/SAVED.JQT";
  // Removes a file left by an earlier run, so that its existence below proves this save wrote it.
  std::filesystem::remove(path);
  EXPECT_EQ(SendMessage(window, KDM_SAVEFILE, 0, reinterpret_cast<LPARAM>(path.c_str())), 1);
  EXPECT_TRUE(std::filesystem::exists(path));
  EXPECT_STREQ(doc->fileName, path.c_str());
  EXPECT_EQ(Title(window), "Abfrage - SAVED.JQT");
  EXPECT_NE(Table(window), nullptr) << "an out-of-date query is built before it is saved";
  EXPECT_EQ(doc->rowsAttached, 0) << "built, not fetched";
  // Native data: the window's handle, then the file's bytes; no temporary file stays.
  HGLOBAL native = WordToHandle<HGLOBAL>(static_cast<WORD>(SendMessage(window, KDM_GETNATIVEDATA, 0, 0)));
  ASSERT_NE(native, nullptr);
  auto* p = static_cast<const BYTE*>(GlobalLock(native));
  // The handle is stored low byte first: the bytes 0x34 0x12 would give 0x1234.
  WORD owner = static_cast<WORD>(p[0] | p[1] << 8);
  EXPECT_EQ(owner, HandleToWord(window));
  // More than the two handle bytes means that the content of the file follows.
  EXPECT_GT(GlobalSize(native), 2u);
  GlobalUnlock(native);
  GlobalFree(native);
  // A name the writer cannot write changes nothing.
  EXPECT_EQ(SendMessage(window, KDM_SAVEFILE, 0, reinterpret_cast<LPARAM>("/nonexistent/dir/X.JQT")), 0);
  EXPECT_STREQ(doc->fileName, path.c_str());
  EXPECT_EQ(Title(window), "Abfrage - SAVED.JQT");
}

// KDM_QUERYCLOSE returns 1 when the window may close. No allows it, Cancel forbids it, and Yes
// forbids it too when the Save As dialog that follows is cancelled.
TEST_F(ExecuteTest, TheCloseQuestionOfAChangedQuery) {
  struct Case {
    int answer;          // to "save the changes?"
    bool cancelSaveAs;   // the Save As dialog is cancelled
    LRESULT mayClose;
  } cases[] = {
      {IDNO, false, 1},
      {IDCANCEL, false, 0},
      {IDYES, true, 0},  // nothing was saved: the window stays
  };
  for (const Case& c : cases) {
    HWND window = Query({"DEPARTMENTS"});
    Doc(window)->modified = 1;
    Kernel().boxAnswer = c.answer;
    // Arranged only for the case that reaches the dialog, and before the message is sent, because
    // the dialog runs inside that call.
    if (c.cancelSaveAs) au::AnswerDialog("FILEDIALOG", [](HWND dialog) { au::PressButton(dialog, IDCANCEL); });
    Kernel().messages.clear();
    EXPECT_EQ(SendMessage(window, KDM_QUERYCLOSE, 0, 0), c.mayClose) << c.answer;
    ASSERT_FALSE(Kernel().BoxIds().empty());
    EXPECT_EQ(Kernel().messages.back().insert, "\xC4nderungen speichern unter:  Abfrg" +
                                                    std::to_string(Doc(window)->untitledNumber));
    // The answer and the modified mark go back to their normal values, so that closing starts from
    // an unchanged query and the next case is not affected.
    Kernel().boxAnswer = IDOK;
    Doc(window)->modified = 0;
    SendMessage(window, KDM_CLOSE, 0, 0);
  }
}

TEST_F(ExecuteTest, TheStatisticsComeBeforeTheUsersExecutionAndCanEndTheQuery) {
  if (dlsym(win::ModuleSystemHandle(qryModule.instance), "QryAskStatistics"))
    GTEST_SKIP() << "the module has its own statistics dialog";
  struct Case {
    WORD source;
    BOOL fromCommandLine;
    int dialogAnswer;
    int boxAnswer;  // to message 229
    int shown;
    bool closed, table;
  } cases[] = {
      {1, FALSE, 1, IDOK, 1, false, true},
      {1, FALSE, 0, IDOK, 1, false, true},       // OK in message 229 executes all the same
      {1, FALSE, 0, IDCANCEL, 1, true, false},   // Cancel leaves the activity
      {2, FALSE, 0, IDCANCEL, 0, false, true},   // only the user's executions ask
      {1, TRUE, 0, IDCANCEL, 0, false, true},    // nor does a query opened from the command line
  };
  // Each case sets the document, the dialog's answer and the box's answer, then sends one execute
  // command. In the second case, the dialog gives 0, the box is asked and answered with OK, and
  // the table appears; in the third, Cancel closes the window.
  for (const Case& c : cases) {
    HWND window = Query({"DEPARTMENTS"}, false);
    Doc(window)->showStatistics = 1;
    statisticsAnswer = c.dialogAnswer;
    statisticsShown = 0;
    qryModule.openedFromCommandLine = c.fromCommandLine;
    Kernel().boxAnswer = c.boxAnswer;
    Kernel().messages.clear();
    SendMessage(window, WM_COMMAND, IDM_QRY_EXECUTE, MAKELPARAM(0, c.source));
    // Reset straight after the command, since the flag belongs to the module and would otherwise
    // carry over into the next case.
    qryModule.openedFromCommandLine = FALSE;
    Kernel().boxAnswer = IDOK;
    EXPECT_EQ(statisticsShown, c.shown) << c.source << " " << c.dialogAnswer << " " << c.boxAnswer;
    EXPECT_EQ(!IsWindow(window), c.closed);
    // A closed window has no table or document left to examine, and must not be closed a second
    // time.
    if (c.closed) continue;
    EXPECT_EQ(Table(window) != nullptr, c.table);
    bool asked = false;
    for (int id : Kernel().BoxIds()) asked |= id == IDS_QRY_EXECUTEORLEAVE;
    // The box appears only after a dialog that was shown and answered with 0. When the dialog is
    // left out, the answer 0 prepared for it has no effect.
    EXPECT_EQ(asked, c.shown && !c.dialogAnswer);
    SendMessage(window, KDM_CLOSE, 0, 0);
  }
}

// With chosen columns the copies take those alone: a column the sort brought into the
// result stays off the clipboard, and no mark outlives the copy.
TEST_F(ExecuteTest, CopiesTakeTheChosenColumnsOnly) {
  HWND window = Query({"DEPARTMENTS"}, false);
  ASSERT_NE(window, nullptr);
  QueryDocument* doc = Doc(window);
  doc->selectedColumns = StrBlock({"NAME", "DEPTNO"});
  // The list alternates column and direction. LOCATION is not among the chosen columns, so the
  // sort adds it as a third column to the result.
  doc->sortList = StrBlock({"LOCATION", "DESC", "DEPTNO", "ASC"});
  SendMessage(window, WM_COMMAND, IDM_QRY_EXECUTE, MAKELPARAM(0, 1));
  HWND table = Table(window);
  ASSERT_NE(table, nullptr);
  ASSERT_EQ(SendMessage(table, TBLM_GETCOLUMNCOUNT, 0, 0), 3);
  // Returns the clipboard's text, or an empty string if the clipboard cannot be opened or holds no
  // text. The handle is only unlocked and never freed, because the clipboard owns it.
  auto clipboard = [&] {
    std::string text;
    if (!OpenClipboard(window)) return text;
    if (auto h = static_cast<HGLOBAL>(GetClipboardData(CF_TEXT))) {
      text = static_cast<const char*>(GlobalLock(h));
      GlobalUnlock(h);
    }
    CloseClipboard();
    return text;
  };
  SendMessage(window, WM_COMMAND, IDM_QRY_COPYALL, 0);
  // The rows follow LOCATION in descending order, although that column itself is missing from the
  // copy. Columns are separated by tabs, and each row ends with CR LF.
  EXPECT_EQ(clipboard(), "Warehouse\t30\r\nService\t50\r\nManagement\t10\r\nSales\t20\r\nAccounting\t40\r\n");
  SendMessage(window, WM_COMMAND, IDM_QRY_COPYHEADERS, 0);
  EXPECT_EQ(clipboard(), "NAME\tDEPTNO\r\n");
  // A chosen column retitled after the table was built is still chosen.
  SetWindowText(reinterpret_cast<HWND>(SendMessage(table, TBLM_GETCOLUMNWINDOW, 0x8000, 0)), "Department");
  // Run after the heading's text has been changed, so that the document's titles follow it. The
  // copy must then show the new title and still recognize the column as chosen.
  QryRebuildTitles(table, doc);
  SendMessage(window, WM_COMMAND, IDM_QRY_COPYHEADERS, 0);
  EXPECT_EQ(clipboard(), "Department\tDEPTNO\r\n");
  for (int i = 0; i < TBLCOLARRAYSIZE(doc->resultColumns); ++i)
    EXPECT_FALSE(TBLCOLARRAYDREF(doc->resultColumns, i)->flags & TCF_MARK) << i;
}

}  // namespace
