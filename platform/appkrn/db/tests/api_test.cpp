// The kernel's statement, bind, result-set and transaction calls on both engines.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "platform/win/automation.h"
#include "platform/win/win_cp1252.h"
#include "platform/win/win_dialog.h"
#include "tests/support/api_fixture.h"

using namespace orvek_test;
using V = std::vector<std::string>;

namespace {

using Api = ApiTest;

TEST_P(Api, DescribesIntoColumnArrays) {
  HTBLCOLARRAY cols = DBTLSELECTDESCRIBE(nullptr, a_, "SELECT * FROM EMP", 0);
  ASSERT_TRUE(cols);
  ASSERT_EQ(TBLCOLARRAYSIZE(cols), 9);
  struct { const char* name; int type; int bufsize; } want[] = {
      {"EMPNO", DBTYPE_INTEGER, 13}, {"NAME", DBTYPE_VARCHAR, 21}, {"DEPTNO", DBTYPE_SMALLINT, 13},
      {"SALARY", DBTYPE_DECIMAL, 13}, {"HIRED", DBTYPE_DATETIME, 13}, {"START", DBTYPE_TIME, 13},
      {"RATE", DBTYPE_FLOAT, 13}, {"CODE", DBTYPE_CHAR, 4}, {"NOTES", DBTYPE_LONGVARCHAR, 1}};
  for (int i = 0; i < 9; ++i) {
    const TblColumn* c = TBLCOLARRAYDREF(cols, i);
    EXPECT_STRCASEEQ(c->name, want[i].name);
    EXPECT_EQ(c->type, want[i].type) << want[i].name;
    EXPECT_EQ(c->bufSize, want[i].bufsize) << want[i].name;
    EXPECT_EQ(c->colno, i + 1);
  }
  EXPECT_EQ(TBLCOLARRAYDREF(cols, 0)->nullable, 0);
  EXPECT_EQ(TBLCOLARRAYDREF(cols, 3)->scale, 2);
  EXPECT_EQ(TBLCOLARRAYDREF(cols, 9), nullptr);
  EXPECT_EQ(DBTLFINDCOLUMN(cols, "salary"), 3);
  DBTLDUMPCOLUMNARRAY(cols);
  // An unknown table: 601 with the position of its name.
  std::string bad = "SELECT * FROM NOSUCH";
  EXPECT_FALSE(DBTLSELECTDESCRIBE(nullptr, a_, bad.c_str(), 0));
  EXPECT_EQ(SeenErrors().back(), DBERR_NOTFOUND);
  int pos = -1;
  DBSERRORPOS(nullptr, a_, &pos);
  EXPECT_EQ(pos, static_cast<int>(bad.find("NOSUCH")));
}

TEST_P(Api, FetchesValuesOfEveryType) {
  EXPECT_EQ(Rows("SELECT EMPNO, NAME, DEPTNO, SALARY, HIRED, START, RATE, CODE FROM EMP ORDER BY EMPNO"),
            (V{"1|Ada|10|2500.25|2020-01-02 08:30:00|08:30:00|1.5|A1 ",
               "2|Bert|10|-12.5|NULL|NULL|NULL|NULL",
               "3|Cleo|20|0|1999-12-31 23:59:59|23:59:59|-0.25|C" + std::string(pg() ? "  " : ""),
               "4|Dora|NULL|NULL|NULL|NULL|NULL|NULL"}));
  EXPECT_EQ(Rows("SELECT FOUNDED, BUDGET FROM DEPT WHERE DEPTNO = 10"), V{"2001-02-03|1000.5"});
}

TEST_P(Api, SingleRowAggregateIntoAnIntegerBuffer) {
  ASSERT_TRUE(DBSCOMPILEEXECUTE(nullptr, a_, "SELECT COUNT(*) FROM EMP WHERE SALARY > 0 OR SALARY IS NULL"));
  int32_t count = -1;
  ASSERT_TRUE(DBSSETSELECT(nullptr, a_, 1, DBBIND_INT32, &count, 4));
  EXPECT_EQ(DBSFETCH(nullptr, a_), 0);
  EXPECT_EQ(count, 2);
  EXPECT_EQ(DBSFETCH(nullptr, a_), 1);
}

TEST_P(Api, BindRoundTripsForEveryType) {
  ASSERT_TRUE(DBSCOMPILE(nullptr, a_,
                         "INSERT INTO EMP (EMPNO, NAME, DEPTNO, SALARY, HIRED, START, RATE, CODE, NOTES) "
                         "VALUES (:1, :2, :3, :4, :5, :6, :7, :8, :9)", 0));
  DbNumber n;
  auto bind_num = [&](int k, const char* text, int type) {
    ASSERT_TRUE(NumFromText(text, &n));
    EXPECT_TRUE(DBSBINDBYNUMBER(nullptr, a_, k, n.data, n.len, type));
  };
  bind_num(1, "77", DBBIND_NUMBER);
  EXPECT_TRUE(DBSBINDBYNUMBER(nullptr, a_, 2, "Zo\xe9 O'Neil", 0, DBBIND_TEXT));  // Windows-1252 e-acute
  bind_num(3, "20", DBBIND_NUMBER);
  bind_num(4, "-1234567.89", DBBIND_NUMBER);
  ASSERT_TRUE(NumFromDateTime(2024, 2, 29, 13, 45, 30, 0, &n));
  EXPECT_TRUE(DBSBINDBYNUMBER(nullptr, a_, 5, n.data, n.len, DBBIND_DATETIME));
  ASSERT_TRUE(NumFromDateTime(0, 0, 0, 6, 7, 8, 0, &n));
  EXPECT_TRUE(DBSBINDBYNUMBER(nullptr, a_, 6, n.data, n.len, DBBIND_TIME));
  bind_num(7, "0.125", DBBIND_NUMBER);
  EXPECT_TRUE(DBSBINDBYNUMBER(nullptr, a_, 8, "", 0, DBBIND_TEXT));  // empty: NULL
  std::string longtext;
  for (int i = 0; i < 300; ++i) longtext += "chunk " + std::to_string(i) + "; ";
  EXPECT_TRUE(DBSBINDLONGBYNUMBER(nullptr, a_, 9));
  for (size_t i = 0; i < longtext.size(); i += 508)
    EXPECT_TRUE(DBSWRITELONG(nullptr, a_, longtext.data() + i, static_cast<int>(std::min<size_t>(508, longtext.size() - i))));
  EXPECT_TRUE(DBSENDLONG(nullptr, a_));
  EXPECT_FALSE(DBSBINDBYNUMBER(nullptr, a_, 10, "x", 0, DBBIND_TEXT));  // no such variable
  ASSERT_TRUE(DBSEXECUTE(nullptr, a_)) << LastError(a_);
  EXPECT_TRUE(DBSCOMMIT(nullptr, a_));
  EXPECT_EQ(Rows("SELECT EMPNO, NAME, DEPTNO, SALARY, HIRED, START, RATE, CODE FROM EMP WHERE EMPNO = 77", b_),
            V{"77|Zo\xe9 O'Neil|20|-1234567.89|2024-02-29 13:45:30|06:07:08|0.125|NULL"});
  // The long value, read back in pieces on a result set.
  HTBLCOLARRAY cols = DBTLSELECTDESCRIBE(nullptr, b_, "SELECT NOTES FROM EMP WHERE EMPNO = 77", 1);
  ASSERT_TRUE(cols);
  ASSERT_TRUE(DBTLPREPARE(nullptr, b_, cols, 0));
  ASSERT_TRUE(DBSEXECUTE(nullptr, b_));
  ASSERT_EQ(DBSFETCH(nullptr, b_), 0);
  LONG size = 0;
  ASSERT_TRUE(DBSGETLONGSIZE(nullptr, b_, 1, &size));
  EXPECT_EQ(size, static_cast<LONG>(longtext.size()));
  std::string back;
  char piece[1000];
  for (LONG got; (got = DBSREADLONG(nullptr, b_, 1, piece, sizeof piece)) > 0;) back.append(piece, got);
  EXPECT_EQ(back, longtext);
  EXPECT_TRUE(DBSENDLONG(nullptr, b_));
  DBTLDUMPCOLUMNARRAY(cols);
  // Bound values survive to a second execution with one value changed.
  ASSERT_TRUE(DBSCOMPILE(nullptr, a_, "SELECT NAME FROM EMP WHERE DEPTNO = :1 AND NAME <> ':1' ORDER BY 1", 0));
  bind_num(1, "10", DBBIND_NUMBER);
  EXPECT_EQ(DBSEXECUTE(nullptr, a_), TRUE);
}

// A picture in a binary column (every byte value, NULs among them) is written and read
// as its bytes on both engines, through a fetch and through a result set, and written
// back; a long text beside it keeps its code page (Windows-1252 here, UTF-8 on the server).
TEST_P(Api, BinaryLongValuesTravelAsTheirBytes) {
  ASSERT_TRUE(OtherExec(std::string("CREATE TABLE PICS (ID INTEGER PRIMARY KEY, IMG ") + (pg() ? "BYTEA" : "BLOB") +
                        ", NOTE " + (pg() ? "TEXT" : "LONG VARCHAR") + ")"));
  std::string bytes;
  for (int i = 0; i < 256; ++i) bytes += static_cast<char>(i);
  std::string reversed(bytes.rbegin(), bytes.rend());
  bytes += reversed;
  const std::string note = "Gr\xfc\xdf \x80";  // 1252: u-umlaut, sharp s, euro
  auto write_long = [&](int number, const std::string& value) {
    ASSERT_TRUE(DBSBINDLONGBYNUMBER(nullptr, a_, number));
    for (size_t i = 0; i < value.size(); i += 100)
      ASSERT_TRUE(DBSWRITELONG(nullptr, a_, value.data() + i, static_cast<int>(std::min<size_t>(100, value.size() - i))));
    ASSERT_TRUE(DBSENDLONG(nullptr, a_));
  };
  ASSERT_TRUE(DBSCOMPILE(nullptr, a_, "INSERT INTO PICS (ID, IMG, NOTE) VALUES (:1, :2, :3)", 0));
  ASSERT_TRUE(DBSBINDBYNUMBER(nullptr, a_, 1, "1", 0, DBBIND_TEXT));
  write_long(2, bytes);
  write_long(3, note);
  ASSERT_TRUE(DBSEXECUTE(nullptr, a_)) << LastError(a_);
  ASSERT_TRUE(DBSCOMMIT(nullptr, a_));
  // What the server holds: the bytes as a binary value, the text as UTF-8.
  auto literal = [&](const std::string& value) {
    std::string hex;
    char b[3];
    for (unsigned char ch : value) {
      snprintf(b, sizeof b, "%02x", ch);
      hex += b;
    }
    return pg() ? "'\\x" + hex + "'::bytea" : "X'" + hex + "'";
  };
  std::string octets = pg() ? "octet_length(NOTE)" : "length(CAST(NOTE AS BLOB))";
  EXPECT_EQ(Rows("SELECT COUNT(*), MAX(" + octets + ") FROM PICS WHERE IMG = " + literal(bytes), b_), V{"1|10"});

  // The long values of row 1 as the callers read them, in pieces.
  auto read_long = [&](HTBLCOLARRAY cols, int column) {
    LONG size = -1;
    EXPECT_TRUE(DBSGETLONGSIZE(nullptr, b_, column, &size));
    std::string back;
    char piece[77];
    for (LONG got; (got = DBSREADLONG(nullptr, b_, column, piece, sizeof piece)) > 0;) back.append(piece, got);
    EXPECT_TRUE(DBSENDLONG(nullptr, b_));
    EXPECT_EQ(static_cast<LONG>(back.size()), size);
    EXPECT_EQ(TBLCOLARRAYDREF(cols, column - 1)->type, DBTYPE_LONGVARCHAR);
    return back;
  };
  for (bool scroll : {false, true}) {
    SCOPED_TRACE(scroll ? "result set" : "fetch");
    if (scroll) {
      ASSERT_TRUE(DBSSETSCROLLON(nullptr, b_));
    }
    HTBLCOLARRAY cols = DBTLSELECTDESCRIBE(nullptr, b_, "SELECT IMG, NOTE FROM PICS WHERE ID = 1", 1);
    ASSERT_TRUE(cols && DBTLPREPARE(nullptr, b_, cols, 0) && DBSEXECUTE(nullptr, b_)) << LastError(b_);
    int status = -1;
    if (scroll) {
      ASSERT_TRUE(DBSSETSCROLLPOS(nullptr, b_, 0) && DBSSCROLLFETCH(nullptr, b_, &status));
    } else {
      ASSERT_EQ(DBSFETCH(nullptr, b_), 0);
    }
    EXPECT_EQ(read_long(cols, 1), bytes);
    EXPECT_EQ(read_long(cols, 2), note);
    DBTLDUMPCOLUMNARRAY(cols);
    if (scroll) {
      ASSERT_TRUE(DBSSETSCROLLOFF(nullptr, b_, nullptr));
    }
  }

  // On SQLite a picture the program stored before as a text (its bytes as Windows-1252
  // in UTF-8) still reads as those bytes.
  if (!pg()) {
    ASSERT_TRUE(OtherExec("INSERT INTO PICS (ID, IMG) VALUES (2, CAST(" + literal(win::cp1252::ToUtf8(bytes)) + " AS TEXT))"));
    HTBLCOLARRAY cols = DBTLSELECTDESCRIBE(nullptr, b_, "SELECT IMG FROM PICS WHERE ID = 2", 1);
    ASSERT_TRUE(cols && DBTLPREPARE(nullptr, b_, cols, 0) && DBSEXECUTE(nullptr, b_)) << LastError(b_);
    ASSERT_EQ(DBSFETCH(nullptr, b_), 0);
    EXPECT_EQ(read_long(cols, 1), bytes);
    DBTLDUMPCOLUMNARRAY(cols);
  }

  // Written back as it was read, changed: the server holds the new bytes.
  ASSERT_TRUE(DBSCOMPILE(nullptr, a_, "UPDATE PICS SET IMG = :1 WHERE ID = :2", 0));
  write_long(1, reversed);
  ASSERT_TRUE(DBSBINDBYNUMBER(nullptr, a_, 2, "1", 0, DBBIND_TEXT));
  ASSERT_TRUE(DBSEXECUTE(nullptr, a_)) << LastError(a_);
  ASSERT_TRUE(DBSCOMMIT(nullptr, a_));
  EXPECT_EQ(Rows("SELECT COUNT(*) FROM PICS WHERE IMG = " + literal(reversed), b_), V{"1"});
}

// A result larger than a table shows is counted without reading it all on SQLite: the
// count is still the set's own (a row another user adds once the set reads is not in it,
// as it is not in the rows), a query ending in a comment is counted too, and every row
// stays reachable after the count.
TEST_P(Api, ALargeResultCountsItsOwnRows) {
  UseWal();
  ASSERT_TRUE(OtherExec("DROP TABLE IF EXISTS MANY"));
  ASSERT_TRUE(OtherExec("CREATE TABLE MANY (K INTEGER PRIMARY KEY, V INTEGER)"));
  ASSERT_TRUE(OtherExec("WITH RECURSIVE N(I) AS (SELECT 1 UNION ALL SELECT I + 1 FROM N WHERE I < 40000) "
                        "INSERT INTO MANY SELECT I, I % 7 FROM N"));
  ASSERT_TRUE(DBSSETSCROLLON(nullptr, a_));
  HTBLCOLARRAY cols = DBTLSELECTDESCRIBE(nullptr, a_, "SELECT K, V FROM MANY WHERE V <> 3 ORDER BY K -- not threes", 1);
  ASSERT_TRUE(cols && DBTLPREPARE(nullptr, a_, cols, 0) && DBSEXECUTE(nullptr, a_));
  int status = -1;
  ASSERT_TRUE(DBSSETSCROLLPOS(nullptr, a_, 0) && DBSSCROLLFETCH(nullptr, a_, &status));
  ASSERT_TRUE(OtherExec("INSERT INTO MANY VALUES (40001, 1)"));
  LONG rows = 0;
  ASSERT_TRUE(DBSNUMBEROFROWS(nullptr, a_, &rows));
  EXPECT_EQ(rows, 40000 - 5714);  // 3, 10, ... 39998 left out
  ASSERT_TRUE(DBSSETSCROLLPOS(nullptr, a_, rows - 1) && DBSSCROLLFETCH(nullptr, a_, &status));
  EXPECT_EQ(Value(TBLCOLARRAYDREF(cols, 0)), "40000");
  SeenErrors().clear();
  EXPECT_FALSE(DBSSETSCROLLPOS(nullptr, a_, rows));
  EXPECT_EQ(SeenErrors(), std::vector<int>{DBERR_PASTEND});
  DBTLDUMPCOLUMNARRAY(cols);
}

TEST_P(Api, ScrollsToAnyRowInAnyOrder) {
  ASSERT_TRUE(DBSSETSCROLLON(nullptr, a_));
  HTBLCOLARRAY cols = DBTLSELECTDESCRIBE(nullptr, a_, "SELECT EMPNO, NAME FROM EMP ORDER BY EMPNO", 1);
  ASSERT_TRUE(cols);
  ASSERT_TRUE(DBTLPREPARE(nullptr, a_, cols, 0));
  ASSERT_TRUE(DBSEXECUTE(nullptr, a_));
  EXPECT_TRUE(DBTLANYROWSINRESULTSET(nullptr, a_));
  std::string seen;
  for (long row : {3L, 0L, 2L, 2L, 1L}) {
    ASSERT_TRUE(DBSSETSCROLLPOS(nullptr, a_, row));
    int status = -1;
    ASSERT_TRUE(DBSSCROLLFETCH(nullptr, a_, &status));
    EXPECT_EQ(status, DBFETCH_OK);
    seen += Value(TBLCOLARRAYDREF(cols, 1)) + ",";
  }
  EXPECT_EQ(seen, "Dora,Ada,Cleo,Cleo,Bert,");
  SeenErrors().clear();
  EXPECT_FALSE(DBSSETSCROLLPOS(nullptr, a_, 4));
  EXPECT_EQ(SeenErrors(), std::vector<int>{DBERR_PASTEND});
  LONG rows = 0;
  ASSERT_TRUE(DBSNUMBEROFROWS(nullptr, a_, &rows));
  EXPECT_EQ(rows, 4);
  // After the count, positions still work.
  ASSERT_TRUE(DBSSETSCROLLPOS(nullptr, a_, 1));
  int status;
  ASSERT_TRUE(DBSSCROLLFETCH(nullptr, a_, &status));
  EXPECT_EQ(Value(TBLCOLARRAYDREF(cols, 0)), "2");
  // A join has no key: still scrollable.
  ASSERT_TRUE(DBTLSELECTPREPARE(nullptr, a_, cols, "SELECT E.EMPNO, D.NAME FROM EMP E, DEPT D WHERE E.DEPTNO = D.DEPTNO",
                                "1 DESC", 0));
  ASSERT_TRUE(DBSEXECUTE(nullptr, a_));
  ASSERT_TRUE(DBSSETSCROLLPOS(nullptr, a_, 0));
  ASSERT_TRUE(DBSSCROLLFETCH(nullptr, a_, &status));
  EXPECT_EQ(Value(TBLCOLARRAYDREF(cols, 0)) + Value(TBLCOLARRAYDREF(cols, 1)), "3Stock");
  ASSERT_TRUE(DBSNUMBEROFROWS(nullptr, a_, &rows));
  EXPECT_EQ(rows, 3);
  DBTLDUMPCOLUMNARRAY(cols);
  // An empty result has no rows and no row 0.
  HTBLCOLARRAY none = DBTLSELECTDESCRIBE(nullptr, a_, "SELECT NAME FROM EMP WHERE EMPNO < 0", 1);
  ASSERT_TRUE(DBTLPREPARE(nullptr, a_, none, 0) && DBSEXECUTE(nullptr, a_));
  EXPECT_FALSE(DBTLANYROWSINRESULTSET(nullptr, a_));
  EXPECT_FALSE(DBSSETSCROLLPOS(nullptr, a_, 0));
  DBTLDUMPCOLUMNARRAY(none);
}

TEST_P(Api, TellsRowsChangedOrDeletedByAnotherUser) {
  UseWal();
  ASSERT_TRUE(DBSSETSCROLLON(nullptr, a_));
  HTBLCOLARRAY cols = DBTLSELECTDESCRIBE(nullptr, a_, "SELECT EMPNO, NAME, SALARY FROM EMP ORDER BY EMPNO", 1);
  ASSERT_TRUE(cols && DBTLPREPARE(nullptr, a_, cols, 0) && DBSEXECUTE(nullptr, a_));
  int status = -1;
  auto fetch = [&](long row) {
    EXPECT_TRUE(DBSSETSCROLLPOS(nullptr, a_, row));
    EXPECT_TRUE(DBSSCROLLFETCH(nullptr, a_, &status));
    return Value(TBLCOLARRAYDREF(cols, 1)) + "/" + Value(TBLCOLARRAYDREF(cols, 2));
  };
  EXPECT_EQ(fetch(1), "Bert/-12.5");
  EXPECT_EQ(fetch(2), "Cleo/0");
  ASSERT_TRUE(OtherExec("UPDATE EMP SET SALARY = 99 WHERE EMPNO = 2"));
  ASSERT_TRUE(OtherExec("DELETE FROM EMP WHERE EMPNO = 3"));
  EXPECT_EQ(fetch(1), "Bert/99");
  EXPECT_EQ(status, DBFETCH_CHANGED);
  EXPECT_EQ(fetch(1), "Bert/99");  // reported once
  EXPECT_EQ(status, DBFETCH_OK);
  EXPECT_EQ(fetch(2), "Cleo/0");   // the values as last read
  EXPECT_EQ(status, DBFETCH_DELETED);
  EXPECT_EQ(fetch(0), "Ada/2500.25");
  EXPECT_EQ(status, DBFETCH_OK);
  // The cursor's own group changing a row is no "other user".
  ASSERT_TRUE(DBSCOMPILEEXECUTE(nullptr, b_, "UPDATE EMP SET SALARY = 1 WHERE EMPNO = 1"));
  EXPECT_EQ(fetch(0), "Ada/1");
  EXPECT_EQ(status, DBFETCH_OK);
  ASSERT_TRUE(DBSCOMMIT(nullptr, b_));
  // A keyed DELETE of the row someone else deleted: 806.
  ASSERT_TRUE(DBSCOMPILE(nullptr, b_, "DELETE FROM EMP WHERE EMPNO = :1", 0));
  DbNumber n;
  NumFromInt64(3, &n);
  ASSERT_TRUE(DBSBINDBYNUMBER(nullptr, b_, 1, n.data, n.len, DBBIND_NUMBER));
  SeenErrors().clear();
  EXPECT_FALSE(DBSEXECUTE(nullptr, b_));
  EXPECT_EQ(SeenErrors(), std::vector<int>{DBERR_ROWCHANGED});
  DBTLDUMPCOLUMNARRAY(cols);
}

// The row a result set read last is fetched from the engine's values as they came; a
// change by another user since is still told, with the new values, inside a fetch pass
// and outside one.
TEST_P(Api, TheRowReadLastIsToldChangedWithItsNewValues) {
  UseWal();
  ASSERT_TRUE(DBSSETSCROLLON(nullptr, a_));
  HTBLCOLARRAY cols = DBTLSELECTDESCRIBE(nullptr, a_, "SELECT EMPNO, NAME, SALARY FROM EMP ORDER BY EMPNO", 1);
  ASSERT_TRUE(cols && DBTLPREPARE(nullptr, a_, cols, 0) && DBSEXECUTE(nullptr, a_));
  auto fetch = [&](long row) {
    int status = -1;
    if (!DBSSETSCROLLPOS(nullptr, a_, row) || !DBSSCROLLFETCH(nullptr, a_, &status)) return std::string("failed");
    return Value(TBLCOLARRAYDREF(cols, 1)) + "/" + Value(TBLCOLARRAYDREF(cols, 2)) + "/" + std::to_string(status);
  };
  EXPECT_EQ(fetch(2), "Cleo/0/0");
  ASSERT_TRUE(OtherExec("UPDATE EMP SET SALARY = 7 WHERE EMPNO = 3"));
  EXPECT_EQ(fetch(2), "Cleo/7/2");
  EXPECT_EQ(fetch(2), "Cleo/7/0");
  {
    appkrn::db::FetchPass pass;
    EXPECT_EQ(fetch(3), "Dora/NULL/0");
  }
  ASSERT_TRUE(OtherExec("UPDATE EMP SET NAME = 'Doris' WHERE EMPNO = 4"));
  {
    appkrn::db::FetchPass pass;
    EXPECT_EQ(fetch(3), "Doris/NULL/2");
    EXPECT_EQ(fetch(2), "Cleo/7/0");
  }
  DBTLDUMPCOLUMNARRAY(cols);
}

// Rows re-read only when something may have changed them: within a fetch pass once (a
// page of keys at a time; a key of two columns on PostgreSQL), outside one at every
// fetch; with and without WAL on SQLite.
TEST_P(Api, ChangesBetweenFetchesAreToldInAndOutOfFetchPasses) {
  for (bool wal : {false, true}) {
    if (wal && pg()) break;
    if (wal) UseWal();
    SCOPED_TRACE(wal ? "WAL" : "no WAL");
    ASSERT_TRUE(OtherExec("DROP TABLE IF EXISTS PASSES"));
    ASSERT_TRUE(OtherExec("CREATE TABLE PASSES (K INTEGER, J INTEGER, V INTEGER, PRIMARY KEY (K, J))"));
    ASSERT_TRUE(OtherExec("INSERT INTO PASSES VALUES (1, 7, 10), (2, 7, 20), (3, 7, 30), (4, 7, 40), (5, 7, 50), "
                          "(6, 7, 60)"));
    ASSERT_TRUE(DBSSETSCROLLON(nullptr, a_));
    HTBLCOLARRAY cols = DBTLSELECTDESCRIBE(nullptr, a_, "SELECT K, V FROM PASSES ORDER BY K", 1);
    ASSERT_TRUE(cols && DBTLPREPARE(nullptr, a_, cols, 0) && DBSEXECUTE(nullptr, a_));
    LONG count = 0;
    ASSERT_TRUE(DBSNUMBEROFROWS(nullptr, a_, &count));  // read to its end: no read lock is left
    ASSERT_EQ(count, 6);
    auto fetch = [&](long row) {
      int status = -1;
      if (!DBSSETSCROLLPOS(nullptr, a_, row) || !DBSSCROLLFETCH(nullptr, a_, &status)) return std::string("failed");
      return Value(TBLCOLARRAYDREF(cols, 1)) + "/" + std::to_string(status);
    };
    auto page = [&]() {
      appkrn::db::FetchPass pass;
      V got;
      for (long r = 0; r < 6; ++r) got.push_back(fetch(r));
      return got;
    };
    EXPECT_EQ(page(), (V{"10/0", "20/0", "30/0", "40/0", "50/0", "60/0"}));
    ASSERT_TRUE(OtherExec("UPDATE PASSES SET V = 21 WHERE K = 2"));
    ASSERT_TRUE(OtherExec("UPDATE PASSES SET V = 51 WHERE K = 5"));
    ASSERT_TRUE(OtherExec("DELETE FROM PASSES WHERE K = 6"));
    EXPECT_EQ(page(), (V{"10/0", "21/2", "30/0", "40/0", "51/2", "60/3"}));
    // Told once; a deleted row stays deleted.
    EXPECT_EQ(page(), (V{"10/0", "21/0", "30/0", "40/0", "51/0", "60/3"}));
    // Outside a pass every fetch looks again.
    ASSERT_TRUE(OtherExec("UPDATE PASSES SET V = 11 WHERE K = 1"));
    EXPECT_EQ(fetch(0), "11/2");
    EXPECT_EQ(fetch(0), "11/0");
    ASSERT_TRUE(OtherExec("UPDATE PASSES SET V = 12 WHERE K = 1"));
    EXPECT_EQ(fetch(0), "12/2");
    // The cursor's own group writing is no other user, in a pass or not.
    ASSERT_TRUE(DBSCOMPILEEXECUTE(nullptr, b_, "UPDATE PASSES SET V = 32 WHERE K = 3"));
    EXPECT_EQ(page(), (V{"12/0", "21/0", "32/0", "40/0", "51/0", "60/3"}));
    ASSERT_TRUE(DBSCOMMIT(nullptr, b_));
    DBTLDUMPCOLUMNARRAY(cols);
    ASSERT_TRUE(DBSSETSCROLLOFF(nullptr, a_, ""));
  }
}

// Outside a fetch pass, fetches in order on PostgreSQL read a page of keys at a time: a
// row of the page is as current as the page read, served so only to the fetch that comes
// to it in order (within a second: a slower step finds the row read again); a fetch that
// repeats a row or goes back reads again (SQLite asks its data version at every fetch and
// sees every change at once).
TEST_P(Api, FetchesInOrderOutsideAPassAreAsCurrentAsTheirPage) {
  ASSERT_TRUE(OtherExec("DROP TABLE IF EXISTS INORDER"));
  ASSERT_TRUE(OtherExec("CREATE TABLE INORDER (K INTEGER PRIMARY KEY, V INTEGER)"));
  ASSERT_TRUE(OtherExec("INSERT INTO INORDER VALUES (0, 0), (1, 10), (2, 20), (3, 30), (4, 40), (5, 50), (6, 60)"));
  ASSERT_TRUE(DBSSETSCROLLON(nullptr, a_));
  HTBLCOLARRAY cols = DBTLSELECTDESCRIBE(nullptr, a_, "SELECT K, V FROM INORDER ORDER BY K", 1);
  ASSERT_TRUE(cols && DBTLPREPARE(nullptr, a_, cols, 0) && DBSEXECUTE(nullptr, a_));
  LONG count = 0;
  ASSERT_TRUE(DBSNUMBEROFROWS(nullptr, a_, &count));  // read to its end: no read lock is left
  auto fetch = [&](long row) {
    int status = -1;
    if (!DBSSETSCROLLPOS(nullptr, a_, row) || !DBSSCROLLFETCH(nullptr, a_, &status)) return std::string("failed");
    return Value(TBLCOLARRAYDREF(cols, 1)) + "/" + std::to_string(status);
  };
  struct Step {
    const char* change;  // by another user, before the fetch
    long row;
    const char* pg;
    const char* sqlite;
    const char* pgLate = nullptr;  // once the page was more than a second old
  };
  const Step steps[] = {
      {nullptr, 0, "0/0", "0/0"},                                           // reads rows 0 and 1
      {"UPDATE INORDER SET V = 11 WHERE K = 1", 1, "10/0", "11/2", "11/2"},  // in order: as the page read
      {nullptr, 1, "11/2", "11/0", "11/0"},                                 // repeated: read again
      {"UPDATE INORDER SET V = 31 WHERE K = 3", 2, "20/0", "20/0"},  // the next page, read after the change
      {nullptr, 3, "31/2", "31/2"},
      {"DELETE FROM INORDER WHERE K = 4", 2, "20/0", "20/0"},        // back: the page ends
      {"UPDATE INORDER SET V = 32 WHERE K = 3", 3, "32/2", "32/2"},  // a new page from here
      {nullptr, 4, "40/3", "40/3"},
  };
  bool late = false;
  for (const Step& step : steps) {
    SCOPED_TRACE("row " + std::to_string(step.row));
    if (step.change) {
      ASSERT_TRUE(OtherExec(step.change));
    }
    std::string got = fetch(step.row);
    late = late || (pg() && step.pgLate && got == step.pgLate && got != step.pg);
    EXPECT_EQ(got, !pg() ? step.sqlite : late && step.pgLate ? step.pgLate : step.pg);
  }
  DBTLDUMPCOLUMNARRAY(cols);
  ASSERT_TRUE(DBSSETSCROLLOFF(nullptr, a_, ""));
}

// Rows held for a change show every change made since they were read: by another user
// (with and without WAL) and by another cursor of the same connection, committed or still
// pending (whose commit leaves the file's data version as it was), at the first and last
// held row and in between; rows nothing changed are served as read, without a status.
TEST_P(Api, RowsHeldForAChangeShowWhatChangedSinceTheyWereRead) {
  enum Change { kNone, kOtherUser, kOwnCommitted, kOwnPending };
  for (bool wal : {false, true}) {
    if (wal && pg()) break;
    if (wal) UseWal();
    for (Change change : {kNone, kOtherUser, kOwnCommitted, kOwnPending}) {
      SCOPED_TRACE(std::string(wal ? "WAL, " : "") + "change " + std::to_string(change));
      ASSERT_TRUE(OtherExec("DROP TABLE IF EXISTS HELD"));
      ASSERT_TRUE(OtherExec("CREATE TABLE HELD (K INTEGER PRIMARY KEY, V INTEGER)"));
      std::string fill = "INSERT INTO HELD VALUES (0, 0)";
      for (int k = 1; k < 40; ++k) fill += ", (" + std::to_string(k) + ", " + std::to_string(k * 10) + ")";
      ASSERT_TRUE(OtherExec(fill));
      DBCURSOR other = 0;
      ASSERT_TRUE(Connect(&other));  // the same user's other document: the same connection
      ASSERT_TRUE(DBSSETSCROLLON(nullptr, a_));
      HTBLCOLARRAY cols = DBTLSELECTDESCRIBE(nullptr, a_, "SELECT K, V FROM HELD ORDER BY K", 1);
      ASSERT_TRUE(cols && DBTLPREPARE(nullptr, a_, cols, 0) && DBSEXECUTE(nullptr, a_));
      LONG count = 0;
      ASSERT_TRUE(DBSNUMBEROFROWS(nullptr, a_, &count));
      ASSERT_EQ(count, 40);
      const char* changed = "UPDATE HELD SET V = -1 WHERE K IN (1, 16, 32)";
      if (change == kOtherUser) {
        ASSERT_TRUE(OtherExec(changed));
      }
      if (change == kOwnCommitted || change == kOwnPending) {
        ASSERT_TRUE(DBSCOMPILEEXECUTE(nullptr, other, changed));
      }
      if (change == kOwnCommitted) {
        ASSERT_TRUE(DBSCOMMIT(nullptr, other));
      }
      // The apply: the mark, its first change, then rows 1 to 32 held.
      uint64_t mark = appkrn::db::ChangeMark(a_);
      ASSERT_TRUE(DBSCOMPILEEXECUTE(nullptr, b_, "UPDATE HELD SET V = 1 WHERE K = 0"));
      LONG rows[32];
      for (int i = 0; i < 32; ++i) rows[i] = i + 1;
      ASSERT_TRUE(appkrn::db::HoldRowsForChange(a_, rows, 32, mark));
      std::string got, want;
      for (LONG row : rows) {
        int status = -1;
        ASSERT_TRUE(DBSSETSCROLLPOS(nullptr, a_, row) && DBSSCROLLFETCH(nullptr, a_, &status));
        got += Value(TBLCOLARRAYDREF(cols, 1)) + "/" + std::to_string(status) + " ";
        bool hit = change != kNone && (row == 1 || row == 16 || row == 32);
        want += hit ? "-1/2 " : std::to_string(row * 10) + "/0 ";
      }
      EXPECT_EQ(got, want);
      ASSERT_TRUE(DBSROLLBACK(nullptr, b_));
      if (change == kOwnPending) {
        ASSERT_TRUE(DBSROLLBACK(nullptr, other));
      }
      DBSDISCONNECT(other);
      DBTLDUMPCOLUMNARRAY(cols);
      ASSERT_TRUE(DBSSETSCROLLOFF(nullptr, a_, ""));
    }
  }
}

// A fetched integer is bound as the engine gave it, whatever its size; a value that is
// no integer, and a row whose values a later read of the result ended, bind nothing.
TEST_P(Api, AFetchedIntegerIsBoundAsTheFetchReadIt) {
  ASSERT_TRUE(OtherExec("DROP TABLE IF EXISTS KEYS"));
  ASSERT_TRUE(OtherExec("CREATE TABLE KEYS (K BIGINT PRIMARY KEY, V VARCHAR(8), N INTEGER)"));
  ASSERT_TRUE(OtherExec("INSERT INTO KEYS VALUES (9007199254740993, 'big', NULL), (-7, 'neg', 1), (0, 'zero', 2)"));
  ASSERT_TRUE(DBSSETSCROLLON(nullptr, a_));
  HTBLCOLARRAY cols = DBTLSELECTDESCRIBE(nullptr, a_, "SELECT K, V, N FROM KEYS ORDER BY V", 1);
  ASSERT_TRUE(cols && DBTLPREPARE(nullptr, a_, cols, 0) && DBSEXECUTE(nullptr, a_));
  ASSERT_TRUE(DBSCOMPILE(nullptr, b_, "UPDATE KEYS SET V = 'set' WHERE K = :1", 0));
  EXPECT_FALSE(appkrn::db::BindFetchedInteger(a_, 0, b_, 1)) << "nothing fetched yet";
  int status = 0;
  // Rows by V: big, neg, zero.
  ASSERT_TRUE(DBSSETSCROLLPOS(nullptr, a_, 0) && DBSSCROLLFETCH(nullptr, a_, &status));
  EXPECT_FALSE(appkrn::db::BindFetchedInteger(a_, 1, b_, 1)) << "a text";
  EXPECT_FALSE(appkrn::db::BindFetchedInteger(a_, 2, b_, 1)) << "NULL";
  EXPECT_FALSE(appkrn::db::BindFetchedInteger(a_, 0, b_, 2)) << "no such bind variable";
  ASSERT_TRUE(appkrn::db::BindFetchedInteger(a_, 0, b_, 1));
  ASSERT_TRUE(DBSEXECUTE(nullptr, b_)) << LastError(b_);
  ASSERT_TRUE(DBSSETSCROLLPOS(nullptr, a_, 2));  // reads the rows up to it
  EXPECT_FALSE(appkrn::db::BindFetchedInteger(a_, 0, b_, 1)) << "the fetched row's values are gone";
  ASSERT_TRUE(DBSSETSCROLLPOS(nullptr, a_, 1) && DBSSCROLLFETCH(nullptr, a_, &status));
  ASSERT_TRUE(appkrn::db::BindFetchedInteger(a_, 0, b_, 1));
  ASSERT_TRUE(DBSEXECUTE(nullptr, b_)) << LastError(b_);
  ASSERT_TRUE(DBSCOMMIT(nullptr, b_));
  DBTLDUMPCOLUMNARRAY(cols);
  ASSERT_TRUE(DBSSETSCROLLOFF(nullptr, a_, ""));
  EXPECT_EQ(Rows("SELECT V FROM KEYS ORDER BY K"), (std::vector<std::string>{"set", "zero", "set"}));
}

TEST_P(Api, FetchWithLockBlocksAnotherWriter) {
  ASSERT_TRUE(DBSSETSCROLLON(nullptr, a_));
  HTBLCOLARRAY cols = DBTLSELECTDESCRIBE(nullptr, a_, "SELECT EMPNO, NAME FROM EMP ORDER BY EMPNO", 1);
  ASSERT_TRUE(cols && DBTLPREPARE(nullptr, a_, cols, 0) && DBSEXECUTE(nullptr, a_));
  ASSERT_TRUE(DBSSETINFO(a_, DBINFO_LOCKFETCH, 1));
  int status;
  ASSERT_TRUE(DBSSETSCROLLPOS(nullptr, a_, 0));
  ASSERT_TRUE(DBSSCROLLFETCH(nullptr, a_, &status)) << LastError(a_);
  ASSERT_TRUE(DBSSETINFO(a_, DBINFO_LOCKFETCH, 0));
  auto other = Other();
  appkrn::db::DbError err;
  if (pg()) other->Exec("SET lock_timeout = '200ms'", err);
  EXPECT_FALSE(other->Exec("UPDATE EMP SET NAME = 'Ann' WHERE EMPNO = 1", err));
  EXPECT_TRUE(err.code == DBERR_LOCKED || err.code == DBERR_LOCKTIMEOUT) << err.code << " " << err.message;
  // The lock ends with the cursor's commit.
  ASSERT_TRUE(DBSCOMMIT(nullptr, a_));
  EXPECT_TRUE(other->Exec("UPDATE EMP SET NAME = 'Ann' WHERE EMPNO = 1", err)) << err.message;
  DBTLDUMPCOLUMNARRAY(cols);
}

TEST_P(Api, CursorsOfOneDocumentNeverWaitForEachOther) {
  // The long cursor and the statement cursor change the same row before either commits.
  ASSERT_TRUE(DBSCOMPILEEXECUTE(nullptr, a_, "UPDATE EMP SET NOTES = 'long' WHERE EMPNO = 1"));
  ASSERT_TRUE(DBSCOMPILEEXECUTE(nullptr, b_, "UPDATE EMP SET NAME = 'Adele' WHERE EMPNO = 1"));
  ASSERT_TRUE(DBSCOMMIT(nullptr, b_));
  ASSERT_TRUE(DBSCOMMIT(nullptr, a_));
  auto other = Other();
  appkrn::db::DbError err;
  auto st = other->Prepare("SELECT NAME, NOTES FROM EMP WHERE EMPNO = 1", err);
  ASSERT_TRUE(st && st->Execute(err) && st->Step(err) == 1);
  EXPECT_EQ(std::string(st->Text(0)) + "/" + std::string(st->Text(1)), "Adele/long");
  st.reset();
  // A cursor without changes commits nothing of another cursor's.
  const std::string log = Rows("SELECT COUNT(*) FROM LOG").at(0);
  ASSERT_NE(log, "0");
  ASSERT_TRUE(DBSCOMPILEEXECUTE(nullptr, a_, "DELETE FROM LOG"));
  ASSERT_TRUE(DBCNCOMMITTODROPLOCKS(nullptr, "TESTDB", GetParam(), b_));
  EXPECT_EQ(Rows("SELECT COUNT(*) FROM LOG", b_), V{"0"});  // the group sees its own change
  auto count_elsewhere = [&] {
    auto conn = Other();
    auto s = conn->Prepare("SELECT COUNT(*) FROM LOG", err);
    EXPECT_TRUE(s && s->Execute(err) && s->Step(err) == 1);
    return s ? s->Int(0) : -1;
  };
  EXPECT_EQ(count_elsewhere(), 2);
  ASSERT_TRUE(DBSROLLBACK(nullptr, a_));
  EXPECT_EQ(Rows("SELECT COUNT(*) FROM LOG", b_), V{"2"});
  // COMMIT typed as a statement commits that cursor.
  ASSERT_TRUE(DBSCOMPILEEXECUTE(nullptr, a_, "INSERT INTO LOG (MSG) VALUES ('three')"));
  ASSERT_TRUE(DBSCOMPILEEXECUTE(nullptr, a_, "COMMIT"));
  EXPECT_EQ(count_elsewhere(), 3);
}

// The first cursor with changes rolls back the whole transaction; one that joined later
// only its own changes and those made after them.
TEST_P(Api, RollbackOfACursorTakesItsChangesAndThoseAfterThem) {
  const V before = Rows("SELECT NAME FROM EMP WHERE EMPNO IN (1, 2) ORDER BY EMPNO", b_);
  ASSERT_EQ(before.size(), 2u);
  ASSERT_TRUE(DBSCOMPILEEXECUTE(nullptr, a_, "UPDATE EMP SET NAME = 'First' WHERE EMPNO = 1"));
  ASSERT_TRUE(DBSCOMPILEEXECUTE(nullptr, b_, "UPDATE EMP SET NAME = 'Second' WHERE EMPNO = 2"));
  ASSERT_TRUE(DBSROLLBACK(nullptr, b_));
  EXPECT_EQ(Rows("SELECT NAME FROM EMP WHERE EMPNO IN (1, 2) ORDER BY EMPNO", b_), (V{"First", before[1]}));
  ASSERT_TRUE(DBSCOMPILEEXECUTE(nullptr, b_, "UPDATE EMP SET NAME = 'Again' WHERE EMPNO = 2"));
  ASSERT_TRUE(DBSROLLBACK(nullptr, a_));
  EXPECT_EQ(Rows("SELECT NAME FROM EMP WHERE EMPNO IN (1, 2) ORDER BY EMPNO", b_), before);
  EXPECT_TRUE(DBSCOMMIT(nullptr, b_)) << "nothing of b's is left to commit";
  EXPECT_EQ(Rows("SELECT NAME FROM EMP WHERE EMPNO IN (1, 2) ORDER BY EMPNO", b_), before);
}

// A row savepoint undoes what every cursor of the connection changed after it, keeps what
// came before, and leaves no cursor listed with changes it no longer has.
TEST_P(Api, ARowSavepointUndoesOnlyTheRowsChanges) {
  const std::string names = "SELECT NAME FROM EMP WHERE EMPNO IN (1, 2, 3) ORDER BY EMPNO";
  const V before = Rows(names, b_);
  ASSERT_EQ(before.size(), 3u);
  ASSERT_TRUE(DBSCOMPILEEXECUTE(nullptr, a_, "UPDATE EMP SET NAME = 'Kept' WHERE EMPNO = 1"));
  ASSERT_TRUE(appkrn::db::SetRowSavepoint(nullptr, a_)) << LastError(a_);
  EXPECT_FALSE(appkrn::db::SetRowSavepoint(nullptr, b_)) << "one at a time";
  ASSERT_TRUE(DBSCOMPILEEXECUTE(nullptr, a_, "UPDATE EMP SET NAME = 'Undone' WHERE EMPNO = 2"));
  ASSERT_TRUE(DBSCOMPILEEXECUTE(nullptr, b_, "UPDATE EMP SET NAME = 'Joined' WHERE EMPNO = 3"));
  ASSERT_TRUE(appkrn::db::RollbackToRowSavepoint(nullptr, a_)) << LastError(a_);
  EXPECT_EQ(Rows(names, b_), (V{"Kept", before[1], before[2]}));
  // b's savepoint went with the row's: it has nothing to roll back.
  EXPECT_TRUE(DBSROLLBACK(nullptr, b_)) << LastError(b_);
  EXPECT_FALSE(appkrn::db::ReleaseRowSavepoint(nullptr, a_)) << "none is open";
  // A released savepoint keeps the row for the transaction's commit.
  ASSERT_TRUE(appkrn::db::SetRowSavepoint(nullptr, b_)) << LastError(b_);
  ASSERT_TRUE(DBSCOMPILEEXECUTE(nullptr, b_, "UPDATE EMP SET NAME = 'Written' WHERE EMPNO = 3"));
  ASSERT_TRUE(appkrn::db::ReleaseRowSavepoint(nullptr, b_)) << LastError(b_);
  ASSERT_TRUE(DBSCOMMIT(nullptr, a_));
  auto other = Other();
  appkrn::db::DbError err;
  auto st = other->Prepare("SELECT NAME FROM EMP WHERE EMPNO IN (1, 2, 3) ORDER BY EMPNO", err);
  ASSERT_TRUE(st && st->Execute(err));
  V stored;
  while (st->Step(err) == 1) stored.emplace_back(st->Text(0));
  EXPECT_EQ(stored, (V{"Kept", before[1], "Written"}));
  // A commit ends an open savepoint with the transaction.
  ASSERT_TRUE(appkrn::db::SetRowSavepoint(nullptr, a_));
  ASSERT_TRUE(DBSCOMMIT(nullptr, a_));
  EXPECT_TRUE(appkrn::db::SetRowSavepoint(nullptr, a_)) << LastError(a_);
  EXPECT_TRUE(DBSROLLBACK(nullptr, a_));
}

// A compile stamp names one compile on one cursor: it stays while the statement runs again
// with other binds and changes with any new compile, the same text included.
TEST_P(Api, ACompileStampChangesOnlyWithANewCompile) {
  EXPECT_EQ(appkrn::db::CompileStamp(a_), 0u) << "nothing compiled yet";
  const char* update = "UPDATE EMP SET NAME = :1 WHERE EMPNO = 1";
  ASSERT_TRUE(DBSCOMPILE(nullptr, a_, update, 0)) << LastError(a_);
  const uint64_t first = appkrn::db::CompileStamp(a_);
  ASSERT_NE(first, 0u);
  for (const char* name : {"Stamped", "Again"}) {
    ASSERT_TRUE(DBSBINDBYNUMBER(nullptr, a_, 1, name, 0, DBBIND_TEXT));
    ASSERT_TRUE(DBSEXECUTE(nullptr, a_)) << LastError(a_);
    EXPECT_EQ(appkrn::db::CompileStamp(a_), first);
  }
  ASSERT_TRUE(DBSCOMPILE(nullptr, b_, update, 0));
  EXPECT_NE(appkrn::db::CompileStamp(b_), first) << "another cursor's compile";
  ASSERT_TRUE(DBSCOMPILE(nullptr, a_, update, 0));
  const uint64_t again = appkrn::db::CompileStamp(a_);
  EXPECT_NE(again, first);
  EXPECT_NE(again, appkrn::db::CompileStamp(b_));
  EXPECT_FALSE(DBSCOMPILE(nullptr, a_, "UPDATE NO_SUCH_TABLE SET X = 1", 0));
  EXPECT_EQ(appkrn::db::CompileStamp(a_), 0u) << "a failed compile leaves none";
  EXPECT_TRUE(DBSROLLBACK(nullptr, a_));
}

// A commit the database refuses (here a deferred foreign key) takes the whole transaction
// back on both engines: nothing of it is committed by a later commit.
TEST_P(Api, ARefusedCommitRollsTheTransactionBack) {
  ASSERT_TRUE(DBSCOMPILEEXECUTE(nullptr, a_,
                                "CREATE TABLE POSTED (ID INTEGER NOT NULL PRIMARY KEY, DEPTNO SMALLINT "
                                "REFERENCES DEPT (DEPTNO) DEFERRABLE INITIALLY DEFERRED)"))
      << LastError(a_);
  ASSERT_TRUE(DBSCOMPILEEXECUTE(nullptr, a_, "INSERT INTO POSTED VALUES (1, 10)"));
  ASSERT_TRUE(DBSCOMMIT(nullptr, a_));
  ASSERT_TRUE(DBSCOMPILEEXECUTE(nullptr, a_, "INSERT INTO POSTED VALUES (2, 10)"));
  ASSERT_TRUE(DBSCOMPILEEXECUTE(nullptr, a_, "UPDATE POSTED SET DEPTNO = 99 WHERE ID = 1")) << LastError(a_);
  EXPECT_FALSE(DBSCOMMIT(nullptr, a_));
  ASSERT_TRUE(DBSCOMPILEEXECUTE(nullptr, a_, "INSERT INTO POSTED VALUES (3, 10)")) << LastError(a_);
  ASSERT_TRUE(DBSCOMMIT(nullptr, a_)) << LastError(a_);
  EXPECT_EQ(Rows("SELECT ID, DEPTNO FROM POSTED ORDER BY ID", b_), (V{"1|10", "3|10"}));
}

TEST_P(Api, MapsErrorsWithPositionsInTheCallersText) {
  struct { const char* sql; int code; const char* at; } cases[] = {
      {"INSERT INTO EMP (EMPNO, NAME) VALUES (1, 'X')", DBERR_DUPLICATE, nullptr},
      {"INSERT INTO EMP (EMPNO, NAME) VALUES (8, 'Ada')", DBERR_DUPLICATE, nullptr},
      {"SELECT NAME FROM SYSADM.NOSUCH WHERE NAME = :1", DBERR_NOTFOUND, "@NOSUCH"},
      {"SELECT NAME FROM EMP WHERE NAME = :1 AND NOSUCHCOL = 1", 0, "NOSUCHCOL"},
      {"SELECT NAME FROM EMP, DEPT WHERE EMP.DEPTNO = DEPT.DEPTNO(+) OR EMP.EMPNO = 1", 0, "OR"},
  };
  for (auto& c : cases) {
    SeenErrors().clear();
    bool ok = DBSCOMPILE(nullptr, a_, c.sql, 0) && DBSEXECUTE(nullptr, a_);
    EXPECT_FALSE(ok) << c.sql;
    int code = 0, pos = -1;
    DBSERROR(nullptr, a_, &code);
    DBSERRORPOS(nullptr, a_, &pos);
    if (c.code) {
      EXPECT_EQ(code, c.code) << c.sql;
    } else {
      EXPECT_NE(code, 0) << c.sql;
    }
    if (c.at) {
      // A name qualified by the catalog's owner points at its table part: the owner is
      // dropped on both servers, whose catalog views are the session's own.
      std::string at = c.at[0] == '@' ? c.at + 1 : c.at;
      EXPECT_EQ(pos, static_cast<int>(std::string(c.sql).find(at))) << c.sql;
    }
    EXPECT_EQ(SeenErrors().size(), 1u) << c.sql;
  }
}

// Columns computed by a view carry no declared type on SQLite: they take their values'
// type, and a floating-point value reads as its shortest decimal ("1234.57", as the
// engines' own tools print it), never as the 17 digits of the binary value.
TEST_P(Api, ComputedColumnsAreTypedByTheirValuesAndReadAsShortestDecimals) {
  ASSERT_TRUE(OtherExec("CREATE TABLE MONEY (K VARCHAR(5), A DOUBLE PRECISION, B DOUBLE PRECISION)"));
  ASSERT_TRUE(OtherExec("INSERT INTO MONEY VALUES ('x', 1234.58, 0.01), ('x', 0.1, 0.1), ('y', 1e-7, 0)"));
  ASSERT_TRUE(OtherExec("CREATE VIEW SUMS AS SELECT K, SUM(A) - SUM(B) AS DIFF, COUNT(*) AS N FROM MONEY "
                        "GROUP BY K"));
  HTBLCOLARRAY cols = DBTLSELECTDESCRIBE(nullptr, a_, "SELECT * FROM SUMS", 0);
  ASSERT_TRUE(cols) << LastError(a_);
  EXPECT_EQ(TBLCOLARRAYDREF(cols, 1)->type, DBTYPE_FLOAT);
  EXPECT_EQ(TBLCOLARRAYDREF(cols, 2)->type, DBTYPE_INTEGER);
  DBTLDUMPCOLUMNARRAY(cols);
  EXPECT_EQ(Rows("SELECT * FROM SUMS ORDER BY K"), (std::vector<std::string>{"x|1234.57|2", "y|0.0000001|1"}));
  // A value read into a text column is its shortest decimal too.
  EXPECT_EQ(Rows("SELECT CAST(K AS VARCHAR(5)), CAST(DIFF AS VARCHAR(30)) FROM SUMS ORDER BY K")[0], "x|1234.57");
}

TEST_P(Api, RunsGeneratedSelects) {
  struct { const char* sql; V rows; } cases[] = {
      // Inner join, owner-qualified names, ordering by position.
      {"SELECT ALL EMP.NAME, DEPT.NAME FROM @O@.EMP, @O@.DEPT WHERE EMP.DEPTNO = DEPT.DEPTNO ORDER BY 1 ASC",
       {"Ada|Sales", "Bert|Sales", "Cleo|Stock"}},
      // A left outer join written as a condition, with a further condition group.
      {"SELECT ALL DEPT.NAME, EMP.NAME FROM DEPT, EMP WHERE DEPT.DEPTNO = EMP.DEPTNO(+) AND (DEPT.DEPTNO >= 20) "
       "ORDER BY 1 ASC, 2 ASC",
       {"Empty|NULL", "Stock|Cleo"}},
      // The right outer form: the marked side is the optional one.
      {"SELECT ALL EMP.NAME, DEPT.NAME FROM EMP, DEPT WHERE EMP.DEPTNO(+) = DEPT.DEPTNO ORDER BY 2 ASC, 1 ASC",
       {"NULL|Empty", "Ada|Sales", "Bert|Sales", "Cleo|Stock"}},
      // Grouping by position with a formula and HAVING.
      {"SELECT ALL DEPTNO, COUNT(*), (SUM(SALARY) * 2) FROM EMP WHERE DEPTNO IS NOT NULL GROUP BY 1 HAVING COUNT(*) "
       ">= 1 ORDER BY 1 DESC",
       {"20|1|0", "10|2|4975.5"}},
      {"SELECT DISTINCT DEPTNO FROM EMP WHERE NOT EMP.DEPTNO = 20 AND NAME LIKE 'A%' ORDER BY 1", {"10"}},
      {"SELECT ALL NAME FROM EMP WHERE EMPNO BETWEEN 2 AND 3 AND NAME IN ('Bert', 'Cleo', 'x') AND HIRED IS NULL ",
       {"Bert"}},
      // Dates compared with constants as the documents write them.
      {"SELECT ALL NAME FROM DEPT WHERE FOUNDED > '2000-01-01'", {"Sales"}},
      {"SELECT ALL NAME FROM EMP WHERE HIRED >= '2020-01-01 00:00:00' AND START < '09:00:00'", {"Ada"}},
      {"SELECT ALL * FROM EMPDEPT WHERE DNAME = 'Stock'", {"Cleo|Stock"}},
  };
  for (auto& c : cases) {
    std::string sql = c.sql;
    for (size_t p; (p = sql.find("@O@")) != std::string::npos;) sql.replace(p, 3, pg() ? "PUBLIC" : "SYSADM");
    EXPECT_EQ(Rows(sql), c.rows) << sql;
  }
}


}  // namespace

namespace {

// Past the rows and index entries kept in memory, rows come back from the spill files.
TEST_P(Api, LargeResultSetsReadBackFromTheirFiles) {
  const int n = 70000;
  std::string fill = pg() ? "INSERT INTO LOG (MSG) SELECT 'row ' || lpad(i::text, 6, '0') || repeat('x', 30) FROM "
                            "generate_series(1, " + std::to_string(n) + ") i"
                          : "WITH RECURSIVE s(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM s WHERE i < " +
                                std::to_string(n) + ") INSERT INTO LOG (MSG) SELECT 'row ' || printf('%06d', i) || "
                                "'xxxxxxxxxxxxxxxxxxxxxxxxxxxxxx' FROM s";
  ASSERT_TRUE(OtherExec("ALTER TABLE LOG ADD PAD VARCHAR(200)"));
  ASSERT_TRUE(OtherExec(fill));
  ASSERT_TRUE(OtherExec("UPDATE LOG SET PAD = MSG || MSG || MSG"));
  ASSERT_TRUE(DBSSETSCROLLON(nullptr, a_));
  HTBLCOLARRAY cols = DBTLSELECTDESCRIBE(nullptr, a_, "SELECT MSG, PAD FROM LOG WHERE MSG LIKE 'row%' ORDER BY MSG", 1);
  ASSERT_TRUE(cols && DBTLPREPARE(nullptr, a_, cols, 0) && DBSEXECUTE(nullptr, a_));
  LONG rows = 0;
  ASSERT_TRUE(DBSNUMBEROFROWS(nullptr, a_, &rows));
  EXPECT_EQ(rows, n);
  for (long row : {69999L, 3L, 65536L, 40000L, 65535L, 0L}) {
    int status;
    ASSERT_TRUE(DBSSETSCROLLPOS(nullptr, a_, row));
    ASSERT_TRUE(DBSSCROLLFETCH(nullptr, a_, &status));
    char want[32];
    snprintf(want, sizeof want, "row %06ld", row + 1);
    EXPECT_EQ(Value(TBLCOLARRAYDREF(cols, 0)).substr(0, 10), want);
    EXPECT_EQ(Value(TBLCOLARRAYDREF(cols, 1)).substr(0, 10), want);
  }
  DBTLDUMPCOLUMNARRAY(cols);
}

}  // namespace

namespace {

// A query left half read must not keep its cursor's group from writing after another
// user committed (SQLite would refuse the change on an old snapshot).
TEST_P(Api, HalfReadQueriesDoNotBlockLaterChanges) {
  UseWal();
  ASSERT_TRUE(DBSCOMPILEEXECUTE(nullptr, a_, "SELECT NAME FROM EMP ORDER BY EMPNO"));
  char name[32];
  ASSERT_TRUE(DBSSETSELECT(nullptr, a_, 1, DBBIND_TEXT, name, sizeof name));
  ASSERT_EQ(DBSFETCH(nullptr, a_), 0);
  EXPECT_STREQ(name, "Ada");
  ASSERT_TRUE(OtherExec("UPDATE EMP SET SALARY = 5 WHERE EMPNO = 4"));
  ASSERT_TRUE(DBSCOMPILEEXECUTE(nullptr, b_, "UPDATE EMP SET SALARY = 6 WHERE EMPNO = 4")) << LastError(b_);
  ASSERT_TRUE(DBSCOMMIT(nullptr, b_));
  EXPECT_EQ(Rows("SELECT SALARY FROM EMP WHERE EMPNO = 4", b_), std::vector<std::string>{"6"});
}

// Without WAL a half-read query of one user holds the file against that user's own
// change: the change goes through, and the query goes on with the rows it had to give,
// in order, as they were when it was read.
TEST_P(Api, HalfReadQueriesGiveWayToTheSameUsersChanges) {
  ASSERT_TRUE(DBSCOMPILEEXECUTE(nullptr, a_, "SELECT NAME, SALARY FROM EMP ORDER BY EMPNO"));
  char name[32], salary[32];
  ASSERT_TRUE(DBSSETSELECT(nullptr, a_, 1, DBBIND_TEXT, name, sizeof name));
  ASSERT_TRUE(DBSSETSELECT(nullptr, a_, 2, DBBIND_TEXT, salary, sizeof salary));
  ASSERT_EQ(DBSFETCH(nullptr, a_), 0);
  EXPECT_STREQ(name, "Ada");
  ASSERT_TRUE(DBSCOMPILEEXECUTE(nullptr, b_, "UPDATE EMP SET SALARY = 6 WHERE EMPNO = 3")) << LastError(b_);
  ASSERT_TRUE(DBSCOMMIT(nullptr, b_)) << LastError(b_);
  std::string rest;
  while (DBSFETCH(nullptr, a_) == 0) rest += std::string(name) + "=" + salary + " ";
  EXPECT_EQ(rest, pg() ? "Bert=-12.50 Cleo=0.00 Dora= " : "Bert=-12.5 Cleo=0 Dora= ");
  EXPECT_EQ(Rows("SELECT SALARY FROM EMP WHERE EMPNO = 3", b_), std::vector<std::string>{"6"});
}

// A query failing in its middle reports the error and leaves its cursor usable; a query
// read to its end or left half read keeps no lock that stops another user changing the
// table's definition.
TEST_P(Api, QueriesEndTheirReadsCleanly) {
  if (!pg()) GTEST_SKIP() << "SQLite has no errors in the middle of a result";
  const char* timeout = "SET lock_timeout = '5s'; ";
  bool executed = DBSCOMPILEEXECUTE(nullptr, a_, "SELECT 10 / (EMPNO - 3) FROM EMP ORDER BY EMPNO");
  int rc = 0;
  for (int i = 0; executed && i < 10 && (rc = DBSFETCH(nullptr, a_)) == 0; ++i) {
  }
  EXPECT_TRUE(!executed || rc > 1) << "the division by zero went unreported";
  int code = 0;
  DBSERROR(nullptr, a_, &code);
  EXPECT_NE(code, 0);
  EXPECT_EQ(Rows("SELECT COUNT(*) FROM DEPT", a_), std::vector<std::string>{"3"});
  EXPECT_TRUE(OtherExec(std::string(timeout) + "ALTER TABLE DEPT ADD COLUMN EXTRA INTEGER"));
  ASSERT_TRUE(DBSCOMPILEEXECUTE(nullptr, a_, "SELECT NAME FROM EMP ORDER BY EMPNO"));
  ASSERT_EQ(DBSFETCH(nullptr, a_), 0);
  EXPECT_EQ(Rows("SELECT COUNT(*) FROM EMP", a_), std::vector<std::string>{"4"});  // the half-read one ends
  EXPECT_TRUE(OtherExec(std::string(timeout) + "ALTER TABLE EMP ADD COLUMN EXTRA INTEGER"));
  // Rows of several batches, read to the end and then left in the middle of one.
  std::vector<std::string> many = Rows("SELECT g FROM generate_series(1, 2500) g ORDER BY g", a_);
  ASSERT_EQ(many.size(), 2500u);
  EXPECT_EQ(many[999], "1000");
  EXPECT_EQ(many[1000], "1001");
  EXPECT_EQ(many.back(), "2500");
  ASSERT_TRUE(DBSCOMPILEEXECUTE(nullptr, a_, "SELECT g FROM generate_series(1, 2500) g"));
  for (int i = 0; i < 1500; ++i) ASSERT_EQ(DBSFETCH(nullptr, a_), 0) << i;
  EXPECT_EQ(Rows("SELECT COUNT(*) FROM DEPT", a_), std::vector<std::string>{"3"});
  EXPECT_TRUE(OtherExec(std::string(timeout) + "ALTER TABLE DEPT DROP COLUMN EXTRA"));
}

// Notices the kernel shows while a test runs (the reconnection's), in order.
std::vector<std::string>& Notices() {
  static std::vector<std::string> v;
  return v;
}
void RecordNotice(HWND, const char* message) { Notices().push_back(message); }

// The server ends the connection in the middle of a result: a clear error on that
// cursor, no crash; the next statement makes the connection again, and every cursor of
// the group works on it. The user hears of it once: a loss shown in an error box is not
// announced again, one an error filter took is.
TEST_P(Api, LostConnectionMidFetchComesBackOnTheNextStatement) {
  if (!pg()) GTEST_SKIP() << "an embedded database cannot lose its connection";
  for (bool shown : {true, false}) {
    SCOPED_TRACE(shown ? "the loss shown" : "the loss filtered");
    // More rows than the socket and the client hold before the server is gone.
    ASSERT_TRUE(DBSSETSCROLLON(nullptr, a_));
    HTBLCOLARRAY cols =
        DBTLSELECTDESCRIBE(nullptr, a_, "SELECT g, repeat('x', 200) FROM generate_series(1, 3000000) g", 1);
    ASSERT_TRUE(cols && DBTLPREPARE(nullptr, a_, cols, 0) && DBSEXECUTE(nullptr, a_));
    ASSERT_TRUE(DBSSETSCROLLPOS(nullptr, a_, 10));
    ASSERT_TRUE(OtherExec("SELECT pg_terminate_backend(pid) FROM pg_stat_activity WHERE pid <> pg_backend_pid() AND "
                          "datname = current_database()"));
    Notices().clear();
    appkrn::db::SetErrorBoxHook(RecordNotice);
    if (shown) {
      DBSSETERRORHANDLER(nullptr, nullptr);
      DBSERRORTOGGLE(1);
    }
    LONG rows = 0;
    EXPECT_FALSE(DBSNUMBEROFROWS(nullptr, a_, &rows));
    int code = 0;
    DBSERROR(nullptr, a_, &code);
    EXPECT_EQ(code, appkrn::db::kErrConnectionLost);
    DBTLDUMPCOLUMNARRAY(cols);
    EXPECT_EQ(Notices().size(), shown ? 1u : 0u);
    DBSERRORTOGGLE(0);
    DBSSETERRORHANDLER(nullptr, RecordError);
    EXPECT_EQ(Rows("SELECT COUNT(*) FROM DEPT", b_), std::vector<std::string>{"3"});
    EXPECT_EQ(Rows("SELECT COUNT(*) FROM EMP", a_), std::vector<std::string>{"4"});
    ASSERT_EQ(Notices().size(), 1u) << "told once";
    EXPECT_NE(Notices()[0].find("TESTDB"), std::string::npos) << Notices()[0];
    appkrn::db::SetErrorBoxHook(ErrorToStderr);
  }
}

// A result without keys that loses its connection while it reads on is read again from
// its query on a connection made anew, where the call has a window to tell the user in:
// after every session of the database ended, and after its reader's alone did.
TEST_P(Api, AKeylessResultReadingOnAfterALossIsReadAgain) {
  if (!pg()) GTEST_SKIP() << "an embedded database cannot lose its connection";
  HWND owner = CreateWindow("STATIC", "", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  ASSERT_TRUE(owner);
  appkrn::db::SetErrorBoxHook(RecordNotice);
  const std::string others = "SELECT pg_terminate_backend(pid) FROM pg_stat_activity WHERE pid <> pg_backend_pid() AND "
                             "datname = current_database()";
  for (const std::string& kill : {others, others + " AND state = 'idle in transaction'"}) {
    SCOPED_TRACE(kill);
    // More rows than the socket and the client hold before the server is gone.
    ASSERT_TRUE(DBSSETSCROLLON(owner, a_));
    HTBLCOLARRAY cols = DBTLSELECTDESCRIBE(owner, a_, "SELECT g FROM generate_series(1, 200000) g", 1);
    ASSERT_TRUE(cols && DBTLPREPARE(owner, a_, cols, 0) && DBSEXECUTE(owner, a_));
    ASSERT_TRUE(DBSSETSCROLLPOS(owner, a_, 10));
    ASSERT_TRUE(OtherExec(kill));
    SeenErrors().clear();
    LONG rows = 0;
    EXPECT_TRUE(DBSNUMBEROFROWS(owner, a_, &rows)) << LastError(a_);
    EXPECT_EQ(rows, 200000);
    EXPECT_TRUE(SeenErrors().empty());
    DBTLDUMPCOLUMNARRAY(cols);
  }
  appkrn::db::SetErrorBoxHook(ErrorToStderr);
  DestroyWindow(owner);
}

// A result without keys that went with a lost connection is read again by its query on
// the connection another cursor's statement made anew, with the values it was bound with.
TEST_P(Api, AKeylessResultIsReadAgainWithItsBindsAfterAReconnect) {
  if (!pg()) GTEST_SKIP() << "an embedded database cannot lose its connection";
  ASSERT_TRUE(DBSSETSCROLLON(nullptr, a_));
  ASSERT_TRUE(DBSCOMPILE(nullptr, a_, "SELECT g FROM generate_series(1, 50) g WHERE g > :1 ORDER BY g", 0));
  DbNumber n;
  ASSERT_TRUE(NumFromText("40", &n));
  ASSERT_TRUE(DBSBINDBYNUMBER(nullptr, a_, 1, n.data, n.len, DBBIND_NUMBER));
  char g[16] = {};
  ASSERT_TRUE(DBSSETSELECT(nullptr, a_, 1, DBBIND_TEXT, g, sizeof g));
  ASSERT_TRUE(DBSEXECUTE(nullptr, a_)) << LastError(a_);
  ASSERT_TRUE(OtherExec("SELECT pg_terminate_backend(pid) FROM pg_stat_activity WHERE pid <> pg_backend_pid() AND "
                        "datname = current_database()"));
  appkrn::db::SetErrorBoxHook(RecordNotice);
  EXPECT_EQ(Rows("SELECT COUNT(*) FROM DEPT", b_), std::vector<std::string>{"3"});
  LONG rows = 0;
  EXPECT_TRUE(DBSNUMBEROFROWS(nullptr, a_, &rows)) << LastError(a_);
  EXPECT_EQ(rows, 10);
  int status = -1;
  EXPECT_TRUE(DBSSETSCROLLPOS(nullptr, a_, 0) && DBSSCROLLFETCH(nullptr, a_, &status)) << LastError(a_);
  EXPECT_STREQ(g, "41");
  appkrn::db::SetErrorBoxHook(ErrorToStderr);
}

// A server that went away between two statements is found out by the next one: the
// connection is made again, the user told once, and the statement runs. Where a cursor
// had changes not yet committed, they went with the old connection: the statement fails
// saying so (nothing runs on as if they were there), and the one after it runs.
TEST_P(Api, LostConnectionIsMadeAgainOnceAndSaysWhatWasLost) {
  if (!pg()) GTEST_SKIP() << "an embedded database cannot lose its connection";
  const std::string kill = "SELECT pg_terminate_backend(pid) FROM pg_stat_activity WHERE pid <> pg_backend_pid() AND "
                           "datname = current_database()";
  appkrn::db::SetErrorBoxHook(RecordNotice);
  Notices().clear();
  EXPECT_EQ(Rows("SELECT COUNT(*) FROM DEPT"), std::vector<std::string>{"3"});
  ASSERT_TRUE(OtherExec(kill));
  SeenErrors().clear();
  EXPECT_EQ(Rows("SELECT COUNT(*) FROM DEPT"), std::vector<std::string>{"3"});
  EXPECT_EQ(std::count(SeenErrors().begin(), SeenErrors().end(), appkrn::db::kErrConnectionLost), 0);
  ASSERT_EQ(Notices().size(), 1u);
  EXPECT_NE(Notices()[0].find("TESTDB"), std::string::npos) << Notices()[0];
  EXPECT_EQ(Rows("SELECT COUNT(*) FROM EMP", b_), std::vector<std::string>{"4"});
  EXPECT_EQ(Notices().size(), 1u) << "told once";

  const std::string log = Rows("SELECT COUNT(*) FROM LOG").at(0);
  ASSERT_NE(log, "0");
  ASSERT_TRUE(DBSCOMPILEEXECUTE(nullptr, a_, "DELETE FROM LOG"));
  ASSERT_TRUE(OtherExec(kill));
  SeenErrors().clear();
  EXPECT_FALSE(DBSCOMPILEEXECUTE(nullptr, a_, "DELETE FROM EMP"));
  int code = 0;
  DBSERROR(nullptr, a_, &code);
  EXPECT_EQ(code, appkrn::db::kErrConnectionLost);
  EXPECT_EQ(Notices().size(), 1u) << "the error says it; no notice besides";
  EXPECT_EQ(Rows("SELECT COUNT(*) FROM EMP"), std::vector<std::string>{"4"});
  EXPECT_EQ(Rows("SELECT COUNT(*) FROM LOG", b_), std::vector<std::string>{log}) << "the DELETE was undone";
  appkrn::db::SetErrorBoxHook(ErrorToStderr);
}

// A cursor with changes pending that is disconnected after the server went away leaves
// its group: the group keeps no trace of it (the invariant checks of the `.moving` run
// see the group's lists) and its other cursor works on a new connection.
TEST_P(Api, DisconnectAfterLostConnectionLeavesTheGroupSound) {
  if (!pg()) GTEST_SKIP() << "an embedded database cannot lose its connection";
  ASSERT_TRUE(DBSCOMPILEEXECUTE(nullptr, a_, "DELETE FROM DEPT WHERE 1 = 0"));
  ASSERT_TRUE(OtherExec("SELECT pg_terminate_backend(pid) FROM pg_stat_activity WHERE pid <> pg_backend_pid() AND "
                        "datname = current_database()"));
  SeenErrors().clear();
  EXPECT_TRUE(DBSDISCONNECT(a_));
  a_ = 0;
  EXPECT_EQ(Rows("SELECT COUNT(*) FROM DEPT", b_), std::vector<std::string>{"3"});
  EXPECT_TRUE(DBSDISCONNECT(b_));
  b_ = 0;
}

// Without a frame the kernel's automatic boxes are message boxes with the code and the
// text; the toggle and an error filter that takes the error keep them away.
TEST_P(Api, ErrorBoxesWithoutAFrame) {
  namespace automation = win::automation;
  appkrn::db::SetErrorBoxHook(nullptr);
  DBSSETERRORHANDLER(nullptr, nullptr);
  automation::ClearMessageBoxes();
  automation::AnswerMessageBox("Datenbankfehler", IDOK, -1);
  DBSERRORTOGGLE(1);
  EXPECT_FALSE(DBSCOMPILE(nullptr, a_, "SELECT * FROM NOSUCH", 0));
  ASSERT_EQ(automation::MessageBoxesShown().size(), 1u);
  const automation::ShownMessageBox box = automation::MessageBoxesShown()[0];  // a copy: the list grows below
  EXPECT_EQ(box.caption, "Datenbankfehler");
  EXPECT_NE(box.text.find("(601)"), std::string::npos) << box.text;
  std::string upper = box.text;
  for (char& ch : upper) ch = static_cast<char>(toupper(static_cast<unsigned char>(ch)));
  EXPECT_NE(upper.find("NOSUCH"), std::string::npos) << box.text;
  EXPECT_EQ(box.style, static_cast<UINT>(MB_OK | MB_ICONHAND));
  DBSERRORMSG(nullptr, a_);  // the last error, on request
  ASSERT_EQ(automation::MessageBoxesShown().size(), 2u);
  EXPECT_EQ(automation::MessageBoxesShown()[1].text, box.text);
  DBSSETERRORHANDLER(nullptr, RecordError);
  EXPECT_FALSE(DBSCOMPILE(nullptr, a_, "SELECT * FROM NOSUCH", 0));
  DBSSETERRORHANDLER(nullptr, nullptr);
  DBSERRORTOGGLE(0);
  EXPECT_FALSE(DBSCOMPILE(nullptr, a_, "SELECT * FROM NOSUCH", 0));
  EXPECT_EQ(automation::MessageBoxesShown().size(), 2u);
  automation::ClearAnswers();
}

INSTANTIATE_TEST_SUITE_P(Both, Api, ::testing::Values(appkrn::db::kServerSqlite, appkrn::db::kServerPostgres),
                         EngineName);
}  // namespace
