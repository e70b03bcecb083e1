// Row caches over SELECT statements on SQLite: ids, the background fetch's budget and its
// end reported only when no cache fetches, rows held read from the table, a row added to
// an empty result, and the rows an apply pass refused kept, dropped or put back onto their
// own row. The timer's procedure is driven directly: no case waits for the clock.
#include "form/runtime/row_cache.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/appkrn/appkrn_table.h"
#include "tests/support/api_fixture.h"

namespace {

using orvek_test::ApiTest;

struct Owner {
  std::string tables, columns;
  int fetchDone = 0;
  int closing = 0;
};

LRESULT OwnerProc(SqleStatement*, LPARAM data, WORD notification, LPARAM p1, LPARAM) {
  auto* owner = reinterpret_cast<Owner*>(data);
  switch (notification) {
    case SQLEN_GETDEFINITION: {
      auto* def = reinterpret_cast<SqleDefinition*>(p1);
      def->tables = owner->tables.data();
      def->tablesLength = static_cast<WORD>(owner->tables.size());
      def->columns = owner->columns.data();
      def->columnsLength = static_cast<WORD>(owner->columns.size());
      return 1;
    }
    case SQLEN_BINDCOLUMN: return 1;
    case SQLEN_FETCHDONE: ++owner->fetchDone; return 0;
    case SQLEN_CACHECLOSING: ++owner->closing; return 0;
    default: return 0;
  }
}

class Cache : public ApiTest {
 protected:
  void SetUp() override {
    ApiTest::SetUp();
    appkrn::table::RegisterTableClasses();
    for (const char* sql : {"CREATE TABLE MANY (K VARCHAR(10) NOT NULL PRIMARY KEY, V VARCHAR(20))",
                            "CREATE TABLE NONE (K VARCHAR(10) NOT NULL PRIMARY KEY, V VARCHAR(20))"})
      ASSERT_TRUE(DBSCOMPILEEXECUTE(nullptr, a_, sql)) << sql;
    for (int i = 0; i < 20; ++i) {
      std::string sql = "INSERT INTO MANY VALUES ('k" + std::to_string(100 + i) + "', 'v" + std::to_string(i) + "')";
      ASSERT_TRUE(DBSCOMPILEEXECUTE(nullptr, a_, sql.c_str()));
    }
    ASSERT_TRUE(DBSCOMMIT(nullptr, a_));
    ASSERT_TRUE(SqleInit(GetModuleHandle("FRMDOC")));
    window_ = CreateWindow("STATIC", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    SqleConnectionInfo login{};
    lstrcpyn(login.database, "TESTDB", sizeof login.database);
    lstrcpyn(login.user, "SYSADM", sizeof login.user);
    connection_ = SqleAddConnection(&login);
    ASSERT_TRUE(connection_);
  }
  void TearDown() override {
    for (SqleStatement* s : statements_) SqleDestroyStatement(s);
    SqleRemoveConnection(connection_);
    DestroyWindow(window_);
    CacheTerminate();
    ApiTest::TearDown();
  }
  static std::string List(std::initializer_list<std::string> items) {
    std::string out;
    for (const std::string& i : items) out += i + '\0';
    return out + '\0';
  }
  // A run statement of the table with its cache (background fetching when asked).
  SqleStatement* Open(Owner* owner, const char* table = "MANY", bool background = true) {
    owner->tables = List({std::string("SYSADM.") + table});
    owner->columns = List({std::string(table) + ".K", std::string(table) + ".V"});
    SqleStatementDesc d{window_, static_cast<WORD>(background ? SQLEF_BACKGROUND : 0), SQLE_SOURCE_FORM,
                        reinterpret_cast<LPARAM>(owner), OwnerProc, connection_, "SELECT", nullptr};
    SqleStatement* s = SqleCreateStatement(&d);
    EXPECT_TRUE(s);
    if (!s) return nullptr;
    statements_.push_back(s);
    EXPECT_TRUE(SqleRun(s, SQLE_STEPS_REQUERY));
    EXPECT_TRUE(CacheCreate(s, nullptr, 0));
    CacheRestart(s->cacheId);
    return s;
  }
  void Close(SqleStatement* s) {
    statements_.erase(std::find(statements_.begin(), statements_.end(), s));
    SqleDestroyStatement(s);
  }
  static TblColumn* Column(SqleStatement* s, int i) {
    return TBLCOLARRAYDREF(reinterpret_cast<HTBLCOLARRAY>(SqleSend(s, SQLEM_GETCOLUMNS, 0, 0)), i);
  }
  // The text the form shows of a column of the current row.
  static std::string Shown(SqleStatement* s, int i) {
    TblColumn* c = Column(s, i);
    return reinterpret_cast<const char*>(c->buffer + ((s->flags & SQLEF_BACKGROUND) ? SQLE_VALUESIZE : 0));
  }
  static std::string Cell(SqleStatement* s, LONG row, int i) {
    char text[256] = "";
    CacheGetCell(s->cacheId, row, Column(s, i)->colno, text, sizeof text, FALSE);
    return text;
  }
  static LONG Held(SqleStatement* s) { return static_cast<LONG>(CacheGetInfo(s->cacheId, 5)); }

  HWND window_ = nullptr;
  WORD connection_ = 0;
  std::vector<SqleStatement*> statements_;
};

TEST_P(Cache, IdsCountOnAndAreNeverReused) {
  Owner a, b, c;
  SqleStatement* first = Open(&a);
  SqleStatement* second = Open(&b);
  WORD one = first->cacheId, two = second->cacheId;
  EXPECT_EQ(two, one + 1);
  Close(second);
  EXPECT_FALSE(CacheFind(two));
  EXPECT_EQ(CacheGetInfo(two, 1), 0);  // an unknown id answers 0
  SqleStatement* third = Open(&c);
  EXPECT_EQ(third->cacheId, two + 1);
  EXPECT_EQ(CacheGetInfo(third->cacheId, 1), reinterpret_cast<LRESULT>(third));
  EXPECT_EQ(CacheGetInfo(one, 2), 1);  // the form page's cache owns a hidden table
  EXPECT_FALSE(IsWindowVisible(reinterpret_cast<HWND>(CacheGetInfo(one, 6))));
}

TEST_P(Cache, TheTicksBudgetIsSharedByTheCachesThatFetch) {
  struct Case {
    int caches;
    LONG rowsPerCache;
  } cases[] = {{0, 5}, {1, 5}, {2, 2}, {6, 1}};
  for (const Case& k : cases) {
    std::vector<Owner> owners(k.caches);
    std::vector<SqleStatement*> opened;
    for (Owner& o : owners) opened.push_back(Open(&o));
    CacheComputeRowsPerTick();
    EXPECT_EQ(CacheRowsPerTick(), k.rowsPerCache) << k.caches << " caches";
    CACHETIMERPROC(nullptr, WM_TIMER, CACHE_TIMERID, 0);
    for (SqleStatement* s : opened) {
      EXPECT_EQ(Held(s), k.rowsPerCache) << k.caches << " caches";
      EXPECT_EQ(Cell(s, k.rowsPerCache - 1, 0), "k" + std::to_string(99 + k.rowsPerCache));
    }
    // Rows held are not fetched again: moving to the first row, the tick goes on after it.
    if (k.caches == 1) {
      Close(opened[0]);
      opened[0] = Open(&owners[0]);
      ASSERT_TRUE(SqleFetchFirst(opened[0]));
      CACHETIMERPROC(nullptr, WM_TIMER, CACHE_TIMERID, 0);
      EXPECT_EQ(Held(opened[0]), 6);
      EXPECT_EQ(Cell(opened[0], 5, 0), "k105");
    }
    for (SqleStatement* s : opened) Close(s);
  }
}

TEST_P(Cache, WithoutBackgroundFetchingNoTickFetchesAndBuffersAreSingle) {
  Owner o;
  SqleStatement* s = Open(&o, "MANY", false);
  EXPECT_EQ(CacheGetInfo(s->cacheId, 4), 0);
  CACHETIMERPROC(nullptr, WM_TIMER, CACHE_TIMERID, 0);
  EXPECT_EQ(Held(s), 0);
  ASSERT_TRUE(SqleFetchFirst(s));
  EXPECT_EQ(reinterpret_cast<const char*>(Column(s, 0)->buffer), std::string("k100"));
}

TEST_P(Cache, TheEndOfTheFetchIsToldOnlyWhenNoCacheFetches) {
  ASSERT_TRUE(DBSCOMPILEEXECUTE(nullptr, a_, "INSERT INTO NONE VALUES ('n1', 'one')"));
  ASSERT_TRUE(DBSCOMPILEEXECUTE(nullptr, a_, "INSERT INTO NONE VALUES ('n2', 'two')"));
  ASSERT_TRUE(DBSCOMMIT(nullptr, a_));
  Owner small, large;
  SqleStatement* s = Open(&small, "NONE");
  SqleStatement* l = Open(&large, "MANY");
  CacheComputeRowsPerTick();  // two caches fetch: 2 rows each a tick
  std::vector<std::pair<int, int>> told;
  for (int tick = 0; tick < 13; ++tick) {
    CACHETIMERPROC(nullptr, WM_TIMER, CACHE_TIMERID, 0);
    told.push_back({small.fetchDone, large.fetchDone});
  }
  // The small one meets its end on the second tick; it hears of it only once the large
  // one ended too (20 rows take 10 ticks, the 11th meeting the end), on the tick after.
  EXPECT_EQ(Held(s), 2);
  EXPECT_EQ(Held(l), 20);
  for (int tick = 0; tick < 11; ++tick) EXPECT_EQ(told[tick], std::make_pair(0, 0)) << "tick " << tick;
  EXPECT_EQ(told[11], std::make_pair(1, 1));
  EXPECT_EQ(told[12], std::make_pair(1, 1));  // told once
}

TEST_P(Cache, ARowHeldIsReadFromTheTableAndOneNotHeldIsFetched) {
  Owner o;
  SqleStatement* s = Open(&o);
  ASSERT_TRUE(SqleFetchRow(s, 3));  // not held: fetched through the callback
  EXPECT_EQ(Shown(s, 0), "k103");
  EXPECT_EQ(Cell(s, 3, 1), "v3");
  // Held rows are never fetched again: a cell changed in the table is what comes back.
  ASSERT_TRUE(CacheSetCell(s->cacheId, 3, Column(s, 1)->colno, "held", 0, 0));
  ASSERT_TRUE(SqleFetchRow(s, 5));
  EXPECT_EQ(Shown(s, 1), "v5");
  ASSERT_TRUE(SqleFetchRow(s, 3));
  EXPECT_EQ(Shown(s, 1), "held");
  EXPECT_FALSE(SqleFetchRow(s, 20));  // past the end
}

// Rows moved through keep their texts in the cache until the hidden table is asked for
// them: every way of reading or writing a cell, and a message that moves rows, find the
// texts the fetch formed, and a typed cell stays typed.
TEST_P(Cache, RowsMovedThroughGiveTheirTextsToEveryReaderOfTheirCells) {
  Owner o;
  SqleStatement* s = Open(&o);
  ASSERT_TRUE(SqleFetchFirst(s));
  for (int i = 1; i <= 6; ++i) ASSERT_TRUE(SqleFetchNext(s));
  EXPECT_EQ(Shown(s, 1), "v6");
  EXPECT_EQ(Held(s), 7);
  auto table = reinterpret_cast<HWND>(CacheGetInfo(s->cacheId, 6));
  WORD v = Column(s, 1)->colno;
  // A row named by the message; the current row's cell; a row's texts at once.
  EXPECT_EQ(Cell(s, 2, 1), "v2");
  char text[64] = "";
  CellAccess current{0, v, text, sizeof text};
  SendMessage(table, TBLM_GETCELLTEXT, 0, reinterpret_cast<LPARAM>(&current));
  EXPECT_STREQ(text, "v6");
  char buffer[64];
  DWORD ends[2];
  TblRowTexts texts{4, 0, 2, 0, ends, buffer, sizeof buffer};
  ASSERT_TRUE(SendMessage(table, TBLM_GETROWTEXTS, 0, reinterpret_cast<LPARAM>(&texts)));
  EXPECT_EQ(std::string(buffer, ends[1]), "k104v4");
  // A cell written into a waiting row is not overwritten by the texts that waited.
  ASSERT_TRUE(CacheSetCell(s->cacheId, 1, v, "typed", 0, 0));
  EXPECT_EQ(Cell(s, 1, 1), "typed");
  EXPECT_EQ(Cell(s, 1, 0), "k101");
  // Moving back reads the row from the table.
  ASSERT_TRUE(SqleFetchRow(s, 5));
  EXPECT_EQ(Shown(s, 1), "v5");
  // Rows removed: what waited went into its own rows first.
  ASSERT_TRUE(SendMessage(table, TBLM_REMOVEROW, 1, 0));
  EXPECT_EQ(Cell(s, 2, 1), "v3");
  EXPECT_EQ(Cell(s, 5, 1), "v6");
  // A new run fetches the rows again, and shows them.
  CacheRestart(s->cacheId);
  ASSERT_TRUE(SqleFetchFirst(s));
  ASSERT_TRUE(SqleFetchNext(s));
  EXPECT_EQ(Shown(s, 1), "v1");
  EXPECT_EQ(Cell(s, 0, 1), "v0");
}

TEST_P(Cache, ARowAddedToAnEmptyResult) {
  Owner o;
  SqleStatement* s = Open(&o, "NONE");
  EXPECT_FALSE(SqleFetchFirst(s));
  std::memset(Column(s, 0)->buffer, 'x', 2 * SQLE_VALUESIZE);
  LONG row = CacheAddRow(s->cacheId);
  ASSERT_NE(row, 0);
  EXPECT_EQ(CacheSendTable(s->cacheId, TBLM_GETCURROW, 0, 0), row);
  EXPECT_TRUE(CacheTestRowFlags(s->cacheId, row, ROW_INSERTED));
  EXPECT_EQ(CacheGetInfo(s->cacheId, 3), 1);  // rows-in-table mode
  for (int i = 0; i < 2 * SQLE_VALUESIZE; ++i) ASSERT_EQ(Column(s, 0)->buffer[i], 0) << i;
  EXPECT_EQ(Held(s), 1);
}

TEST_P(Cache, FailedRowsKeptDroppedOrPutBackOntoTheirOwnRow) {
  struct Case {
    WORD keep;
    std::vector<std::string> values;  // V of rows 0..2 after the restart, then of new rows
    bool row1Updated;
  } cases[] = {
      {0, {"v0", "v1", "v2"}, false},
      {0x0001, {"v0", "v1", "v2", "new"}, false},
      {0x0100, {"v0", "edited", "v2"}, true},
      {0x0101, {"v0", "edited", "v2", "new"}, true},
  };
  for (const Case& k : cases) {
    Owner o;
    SqleStatement* s = Open(&o);
    WORD id = s->cacheId;
    Column(s, 0)->flags |= TCF_KEY1;  // K is the result's key
    for (LONG r = 0; r < 3; ++r) ASSERT_TRUE(SqleFetchRow(s, r));
    WORD v = Column(s, 1)->colno;
    ASSERT_TRUE(CacheSetCell(id, 1, v, "edited", 0, 0));
    CacheSetCellModified(id, v, 1, DBTYPE_VARCHAR, TRUE);  // typed: only such cells go back
    CacheSetRowFlags(id, 1, MAKELONG(1, ROW_UPDATED));
    LONG added = CacheAddRow(id);
    ASSERT_TRUE(added);
    ASSERT_TRUE(CacheSetCell(id, added, Column(s, 0)->colno, "k999", 0, 0));
    ASSERT_TRUE(CacheSetCell(id, added, v, "new", 0, 0));
    ASSERT_TRUE(CacheCreateFailedTable(id));
    EXPECT_EQ(CacheSaveFailedRows(id, ROW_INSERTED, ROW_DELETED | ROW_APPLIED), 1);
    EXPECT_EQ(CacheSaveFailedRows(id, ROW_UPDATED, ROW_INSERTED | ROW_DELETED | ROW_APPLIED), 1);
    // The next run: the rows as the database has them, then what the user keeps.
    CacheClear(id, 1);
    CacheSetTableMode(id, 0);
    CacheSettleFailedRows(id, k.keep);
    EXPECT_FALSE(CacheFind(id)->failedTable);
    std::vector<std::string> values;
    for (LONG r = 0; r < 3; ++r) {
      CacheSendTable(id, TBLM_FETCHTOROW, 0, r);
      values.push_back(Cell(s, r, 1));
    }
    for (LONG r = TBL_FIRSTNEWROW; CacheSendTable(id, TBLM_TESTROWFLAGS, ROW_FILLED | ROW_INSERTED, r); ++r) {
      values.push_back(Cell(s, r, 1));
      EXPECT_TRUE(CacheTestRowFlags(id, r, ROW_INSERTED));
    }
    EXPECT_EQ(values, k.values) << "keep " << k.keep;
    EXPECT_EQ(CacheTestRowFlags(id, 1, ROW_UPDATED) != 0, k.row1Updated) << "keep " << k.keep;
    Close(s);
  }
}

TEST_P(Cache, DestroyingACacheTellsEachAttachedStatementOnce) {
  Owner main, a, b;
  SqleStatement* s = Open(&main);
  SqleStatement* x = Open(&a, "NONE");
  SqleStatement* y = Open(&b, "NONE");
  WORD id = s->cacheId;
  EXPECT_TRUE(CacheAttachStatement(id, x));
  EXPECT_TRUE(CacheAttachStatement(id, y));
  EXPECT_TRUE(CacheAttachStatement(id, x));   // already attached
  EXPECT_FALSE(CacheAttachStatement(id, s));  // its own statement
  EXPECT_TRUE(CacheDetachStatement(id, x));   // only that statement leaves the list
  EXPECT_FALSE(CacheDetachStatement(id, x));
  EXPECT_EQ(CacheFind(id)->attached, std::vector<SqleStatement*>{y});
  HWND table = reinterpret_cast<HWND>(CacheGetInfo(id, 6));
  Close(s);
  EXPECT_FALSE(CacheFind(id));
  EXPECT_FALSE(IsWindow(table));
  EXPECT_EQ(a.closing, 0);
  EXPECT_EQ(b.closing, 1);
}

TEST_P(Cache, ALongCellOfSizeZeroHasNoBlock) {
  Owner o;
  SqleStatement* s = Open(&o);
  ASSERT_TRUE(SqleFetchFirst(s));
  ASSERT_TRUE(CacheSetCell(s->cacheId, 0, Column(s, 1)->colno, "abc", 4, 1));
  EXPECT_EQ(CacheGetLongCellSize(s->cacheId, 0, Column(s, 1)->colno), 4);
  EXPECT_STREQ(static_cast<const char*>(CacheGetLongCell(s->cacheId, 0, Column(s, 1)->colno)), "abc");
  ASSERT_TRUE(CacheSetCell(s->cacheId, 0, Column(s, 1)->colno, nullptr, 0, 1));
  EXPECT_EQ(CacheGetLongCell(s->cacheId, 0, Column(s, 1)->colno), nullptr);
  EXPECT_EQ(CacheGetLongCellSize(s->cacheId, 0, Column(s, 1)->colno), 0);
}

TEST_P(Cache, TheTimerFollowsTheRunsOfBackgroundStatementsAndStopsAtModuleEnd) {
  Owner o;
  SqleStatement* s = Open(&o);
  EXPECT_TRUE(CacheTimerRunning());
  EXPECT_EQ(CachePauseFetch(s, FALSE), 1);
  EXPECT_FALSE(CacheTimerRunning());
  CachePauseFetch(s, TRUE);
  EXPECT_TRUE(CacheTimerRunning());
  EXPECT_TRUE(CacheTerminate());
  EXPECT_FALSE(CacheTimerRunning());
  SqleStatementDesc none{window_, 0, SQLE_SOURCE_FORM, 0, OwnerProc, connection_, "SELECT", nullptr};
  SqleStatement* uncached = SqleCreateStatement(&none);
  EXPECT_EQ(CachePauseFetch(uncached, TRUE), 1);
  SqleDestroyStatement(uncached);
}

INSTANTIATE_TEST_SUITE_P(Sqlite, Cache, ::testing::Values(appkrn::db::kServerSqlite));

}  // namespace
