// A query executed on PostgreSQL (a private server): the result table of a table with a
// long text column, the background fetch that reads each row's long value with the row
// on that server, and the count at the end.
#include <cstring>
#include <string>

#include "common/str_block.h"
#include "platform/appkrn/appkrn_table.h"
#include "platform/win/automation.h"
#include "query/qry_execute.h"
#include "query/qry_resource.h"
#include "query/tests/qry_fixture.h"
#include "tests/support/pg_server.h"

namespace {

using namespace qrytest;
namespace au = win::automation;

// Fixture that gives each test a fresh NOTES table and registers the server as database PGQUERY.
// Query() then connects under that name and executes by the window's own command.
class PostgresExecuteTest : public ShownQueryModule {
 protected:
  void SetUp() override {
    ShownQueryModule::SetUp();
    auto& server = orvek_test::PgServer::Shared();
    // A failed ASSERT in SetUp makes the framework skip the test body, so no test runs without its
    // server.
    ASSERT_TRUE(server.ok()) << server.error();
    ASSERT_TRUE(server.Psql("DROP TABLE IF EXISTS NOTES;"
                            "CREATE TABLE NOTES (ID INTEGER PRIMARY KEY, TITLE VARCHAR(30), BODY TEXT);"
                            "INSERT INTO NOTES SELECT I, 'Note ' || I, repeat('line of text ', I) "
                            "FROM generate_series(1, 40) AS S(I);"));
    ASSERT_TRUE(DBSADDDATABASE(nullptr, "PGQUERY", "PGQUERY", ("postgres:" + server.ConnInfo()).c_str()));
  }

  HWND Query() {
    QueryDocument* doc = QryAllocDocument();
    lstrcpyn(doc->database, "PGQUERY", sizeof doc->database);
    lstrcpyn(doc->user, "postgres", sizeof doc->user);
    DBCURSOR cursor = 0;
    // EXPECT and not ASSERT, because ASSERT needs a function returning void.
    EXPECT_TRUE(DBCNCONNECT(client_, &cursor, doc->database, doc->user, doc->password));
    doc->connectionCursor = cursor;
    WORD serverType = 0;
    DBSGETINFO(client_, cursor, DBINFO_SERVERTYPE, &serverType, 0, 0);
    doc->serverType = serverType;
    MDICREATESTRUCT mcs = {};
    HWND window = QryCreateWindow(client_, doc, &mcs, nullptr, FALSE);
    if (!window) return nullptr;
    MoveWindow(window, 0, 0, 500, 300, TRUE);
    doc = QryDocumentOf(window);
    doc->tables = QryStrBlockAppend(GlobalAlloc(GHND, 1), "notes");  // as the server lists it
    doc->complete = 1;
    // Must come before the execution: the change is what sets longColumnShown, which the test
    // reads.
    QryQueryChanged(window, doc);
    SendMessage(window, WM_COMMAND, IDM_QRY_EXECUTE, MAKELPARAM(0, 1));
    return window;
  }

};

TEST_F(PostgresExecuteTest, BackgroundFetchReadsTheLongValuesWithTheRows) {
  // The preferences must be set before Query(), which already executes.
  qryModule.prefs.backgroundFetch = 1;
  qryModule.prefs.fetchLimit = -1;
  HWND window = Query();
  ASSERT_NE(window, nullptr);
  QueryDocument* doc = QryDocumentOf(window);
  EXPECT_EQ(doc->serverType, DBSRV_POSTGRES);
  EXPECT_EQ(doc->longColumnShown, 1) << "BODY is a long column";
  HWND table = QryTableOf(window);
  ASSERT_NE(table, nullptr);
  ASSERT_EQ(SendMessage(table, TBLM_GETCOLUMNCOUNT, 0, 0), 3);
  EXPECT_EQ(SendMessage(table, TBLM_GETCOLUMNKIND, 3, 0), 1);
  // At five rows a tick, 20 ticks would read 100 rows, more than enough for 40. The bound keeps a
  // timer that never stops from hanging the test.
  for (int tick = 0; tick < 20 && doc->timerRunning; ++tick) {
    au::AdvanceClock(750);
    au::RunUntilIdle();
  }
  EXPECT_EQ(doc->timerRunning, 0) << "the end of the 40 rows ends the fetch";
  EXPECT_EQ(SendMessage(table, TBLM_GETROWCOUNT, 0, 0), 40);
  // Rows count from 0 and ID from 1: row 19 holds ID 20, so its text is 20 * 13 = 260 characters.
  for (LONG row : {0L, 19L, 39L}) {
    EXPECT_TRUE(SendMessage(table, TBLM_TESTROWFLAGS, ROW_LONGDATA, row)) << row;
    auto* cell = reinterpret_cast<LongCell*>(SendMessage(table, TBLM_GETROWLONGVALUE, 3, row));
    ASSERT_NE(cell, nullptr);
    ASSERT_NE(cell->data, nullptr);
    EXPECT_EQ(std::strlen(static_cast<const char*>(cell->data)), std::strlen("line of text ") * (row + 1));
  }
  EXPECT_EQ(QUERYCOUNTROWSPROC(table), 40);
  SendMessage(window, KDM_CLOSE, 0, 0);
}

}  // namespace
