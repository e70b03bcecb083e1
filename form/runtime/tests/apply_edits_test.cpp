// Applying a row cache's edits on SQLite and on PostgreSQL: which passes run, what they
// wrote to the table, the counts, the rows kept for the next run, and the rows that must
// not be written at all (a long column before a failing update, a pass whose commit the
// database refuses, an insert against another user's lock).
#include <stdlib.h>

#include <functional>

#include "form/runtime/tests/write_fixture.h"
#include "platform/appkrn/appkrn_frame.h"

namespace {

using formtest::List;
using formtest::Owner;
using V = std::vector<std::string>;
namespace automation = win::automation;

class Apply : public formtest::WriteFixture {
 protected:
  void SetUp() override {
    // Another user's lock is waited for briefly, on both engines.
    setenv("ORVEK_CONFIG_HOME", (orvek_test::TestTmp() + "/config").c_str(), 1);
    WritePrivateProfileString("SQLite", "BusyTimeout", "200", "ORVEK.INI");
    WriteFixture::SetUp();
  }
  // The form query over PAIRS with every row fetched; the form holds the stored keys.
  SqleStatement* Open(Owner* owner) {
    SqleStatement* s = Source(owner);
    if (!s) return nullptr;
    std::string key = Key();
    FomSetProp(form_, FOMP_INITVALUE, key.data(), static_cast<SHORT>(key.size()));
    for (LONG r = 0; r < 3; ++r) EXPECT_TRUE(SqleFetchRow(s, r));
    return s;
  }
  void Change(SqleStatement* s, LONG row, const char* column, const char* text) {
    Type(s, row, column, text);
    CacheSetRowFlags(s->cacheId, row, MAKELONG(1, ROW_UPDATED));
  }
  LONG AddRow(SqleStatement* s, const char* a, const char* b, const char* name) {
    LONG row = CacheAddRow(s->cacheId);
    EXPECT_NE(row, 0);
    Type(s, row, "A", a);
    Type(s, row, "B", b);
    Type(s, row, "NAME", name);
    return row;
  }
  static bool Flagged(SqleStatement* s, LONG row, WORD flag) { return CacheTestRowFlags(s->cacheId, row, flag) != 0; }
  static std::string Counts(WORD cache) {
    RowCache* c = CacheFind(cache);
    return std::to_string(c->deletedCount) + "/" + std::to_string(c->updatedCount) + "/" +
           std::to_string(c->insertedCount);
  }
};

const V kStored{"1|x|Ada|100|2020-01-02", "1|y|Bob|200|2021-03-04", "2|x|Cy|300|NULL"};

// What the passes do with the rows a case flags: the apply's answer, the counts (deleted /
// updated / inserted), the table afterwards and the rows kept in the failed-rows table.
TEST_P(Apply, ThePassesWriteWhatTheyFindAndKeepTheRest) {
  UseWal();
  struct Case {
    const char* name;
    std::function<void(SqleStatement*)> edit;
    LRESULT answer;
    const char* counts;
    V stored;
    int failed;  // -1: no failed-rows table
    std::string status;  // the status line after the apply, when given
  } cases[] = {
      {"only new rows: the insert pass alone",
       [this](SqleStatement* s) { AddRow(s, "3", "z", "Dee"); }, 1, "0/0/1",
       {kStored[0], kStored[1], kStored[2], "3|z|Dee|NULL|NULL"}, -1, "1 Zeile(n) wurden in " + Table() + " eingef\xfcgt"},
      {"a new row then deleted: neither inserted nor deleted",
       [this](SqleStatement* s) {
         CacheSetRowFlags(s->cacheId, AddRow(s, "3", "z", "Dee"), MAKELONG(1, ROW_DELETED));
       },
       0, "0/0/0", kStored, -1},
      {"a deleted and a changed row",
       [this](SqleStatement* s) {
         CacheSetRowFlags(s->cacheId, 0, MAKELONG(1, ROW_DELETED));
         Change(s, 2, "NAME", "Cyd");
       },
       1, "1/1/0", {kStored[1], "2|x|Cyd|300|NULL"}, -1},
      {"rows sharing a SET list and one with its own: each its values at its key",
       [this](SqleStatement* s) {
         Change(s, 0, "NAME", "Ann");
         Change(s, 1, "NAME", "Ben");
         Change(s, 2, "SALARY", "350");
       },
       1, "0/3/0", {"1|x|Ann|100|2020-01-02", "1|y|Ben|200|2021-03-04", "2|x|Cy|350|NULL"}, -1},
      {"a rejected row is written by no pass and kept",
       [this](SqleStatement* s) {
         Change(s, 0, "NAME", "Ann");
         CacheSetRowFlags(s->cacheId, 0, MAKELONG(1, ROW_REJECTED));
         Change(s, 1, "NAME", "Ben");
       },
       1, "0/1/0", {kStored[0], "1|y|Ben|200|2021-03-04", kStored[2]}, 1},
      {"No to another user's change of the second of three stops the updates and the inserts",
       [this](SqleStatement* s) {
         for (LONG r = 0; r < 3; ++r) Change(s, r, "NAME", ("N" + std::to_string(r)).c_str());
         AddRow(s, "3", "z", "Dee");
         ASSERT_TRUE(OtherExec("UPDATE PAIRS SET SALARY = 250 WHERE A = 1 AND B = 'y'"));
         automation::AnswerMessageBox("anderen Benutzer aktualisiert", IDNO);
       },
       1, "0/1/0", {"1|x|N0|100|2020-01-02", "1|y|Bob|250|2021-03-04", kStored[2]}, 3,
       "1 Zeile(n) wurden in " + Table() + " aktualisiert"},
      {"every pass failing on its first row",
       [this](SqleStatement* s) {
         Change(s, 0, "SALARY", "zw\xf6lf");  // no number: the update is not bound
         AddRow(s, "1", "x", "Twin");
       },
       0, "0/0/0", kStored, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(OtherExec("DELETE FROM PAIRS"));
    for (const char* row : {"(1, 'x', 'Ada', 100, '2020-01-02')", "(1, 'y', 'Bob', 200, '2021-03-04')",
                            "(2, 'x', 'Cy', 300, NULL)"})
      ASSERT_TRUE(OtherExec(std::string("INSERT INTO PAIRS VALUES ") + row));
    Owner query;
    SqleStatement* s = Open(&query);
    ASSERT_TRUE(s);
    automation::ClearAnswers();
    c.edit(s);
    automation::ClearMessageBoxes();
    EXPECT_EQ(CacheApplyEdits(s->cacheId), c.answer);
    EXPECT_EQ(Counts(s->cacheId), c.counts);
    EXPECT_EQ(Stored(), c.stored);
    RowCache* cache = CacheFind(s->cacheId);
    EXPECT_EQ(cache->failedTable ? cache->failedCount : -1, c.failed);
    if (!c.status.empty()) {
      EXPECT_EQ(appkrn::StatusText(), c.status);
    }
    EXPECT_EQ(CacheFind(s->cacheId)->attached.size(), 0u) << "the pass statements are gone";
    if (cache->failedTable) CacheDestroyFailedTable(s->cacheId);
  }
}

// A row is written whole or not at all: its long column, written before the update that
// fails (a name another row has), is undone with it; the row keeps its flags.
TEST_P(Apply, ARowWhoseUpdateFailsLeavesItsLongColumnUnwritten) {
  Owner query;
  std::string emp = pg() ? "public.emp" : "SYSADM.EMP", t = N("EMP") + ".";
  SqleStatement* s = Source(&query, List({emp}), List({t + N("EMPNO"), t + N("NAME"), t + N("NOTES")}));
  ASSERT_TRUE(s);
  std::string key = std::string("\1\0", 2) + emp + '\0' + N("EMPNO") + '\0';
  FomSetProp(form_, FOMP_INITVALUE, key.data(), static_cast<SHORT>(key.size()));
  ASSERT_TRUE(SqleFetchRow(s, 0));
  ASSERT_TRUE(SqleFetchRow(s, 1));
  auto columns = reinterpret_cast<HTBLCOLARRAY>(SqleSend(s, SQLEM_GETCOLUMNS, 0, 0));
  WORD notes = TBLCOLARRAYDREF(columns, DBTLFINDCOLUMN(columns, (t + N("NOTES")).c_str()))->colno;
  WORD name = TBLCOLARRAYDREF(columns, DBTLFINDCOLUMN(columns, (t + N("NAME")).c_str()))->colno;
  ASSERT_TRUE(CacheMoveToRow(s->cacheId, 1));
  const char note[] = "must not stay";
  ASSERT_TRUE(CacheSetCell(s->cacheId, 1, notes, note, sizeof note - 1, 1));
  CacheSetCellModified(s->cacheId, notes, 1, DBTYPE_LONGVARCHAR, TRUE);
  ASSERT_TRUE(CacheSetCell(s->cacheId, 1, name, "Ada", 0, 0));  // EMP_NAME is unique
  CacheSetCellModified(s->cacheId, name, 1, DBTYPE_VARCHAR, TRUE);
  CacheSetRowFlags(s->cacheId, 1, MAKELONG(1, ROW_UPDATED));
  EXPECT_EQ(CacheApplyEdits(s->cacheId), 0);
  EXPECT_EQ(Rows("SELECT EMPNO, NAME, CAST(NOTES AS VARCHAR(40)) FROM EMP WHERE EMPNO = 2", b_), V{"2|Bert|NULL"});
  EXPECT_TRUE(CacheTestRowFlags(s->cacheId, 1, ROW_UPDATED));
  EXPECT_FALSE(CacheTestRowFlags(s->cacheId, 1, ROW_APPLIED));
  // Once the name is free the same row goes in whole.
  ASSERT_TRUE(CacheSetCell(s->cacheId, 1, name, "Berta", 0, 0));
  EXPECT_EQ(CacheApplyEdits(s->cacheId), 1);
  EXPECT_EQ(Rows("SELECT EMPNO, NAME, CAST(NOTES AS VARCHAR(40)) FROM EMP WHERE EMPNO = 2", b_),
            V{"2|Berta|must not stay"});
}

// A commit the database refuses (a deferred foreign key) undoes the pass: its rows lose
// ROW_APPLIED again, nothing is counted and the status line says so.
TEST_P(Apply, ARefusedCommitGivesTheRowsTheirFlagsBack) {
  ASSERT_TRUE(DBSCOMPILEEXECUTE(nullptr, a_,
                                "CREATE TABLE POSTED (ID INTEGER NOT NULL PRIMARY KEY, DEPTNO SMALLINT "
                                "REFERENCES DEPT (DEPTNO) DEFERRABLE INITIALLY DEFERRED)"));
  ASSERT_TRUE(DBSCOMPILEEXECUTE(nullptr, a_, "INSERT INTO POSTED VALUES (1, 10)"));
  ASSERT_TRUE(DBSCOMPILEEXECUTE(nullptr, a_, "INSERT INTO POSTED VALUES (2, 20)"));
  ASSERT_TRUE(DBSCOMMIT(nullptr, a_));
  Owner query;
  std::string posted = pg() ? "public.posted" : "SYSADM.POSTED", t = N("POSTED") + ".";
  SqleStatement* s = Source(&query, List({posted}), List({t + N("ID"), t + N("DEPTNO")}));
  ASSERT_TRUE(s);
  std::string key = std::string("\1\0", 2) + posted + '\0' + N("ID") + '\0';
  FomSetProp(form_, FOMP_INITVALUE, key.data(), static_cast<SHORT>(key.size()));
  auto columns = reinterpret_cast<HTBLCOLARRAY>(SqleSend(s, SQLEM_GETCOLUMNS, 0, 0));
  WORD dept = TBLCOLARRAYDREF(columns, DBTLFINDCOLUMN(columns, (t + N("DEPTNO")).c_str()))->colno;
  for (LONG row : {0, 1}) {
    ASSERT_TRUE(SqleFetchRow(s, row));
    ASSERT_TRUE(CacheMoveToRow(s->cacheId, row));
    ASSERT_TRUE(CacheSetCell(s->cacheId, row, dept, row ? "99" : "20", 0, 0));  // no department 99
    CacheSetCellModified(s->cacheId, dept, row, DBTYPE_SMALLINT, TRUE);
    CacheSetRowFlags(s->cacheId, row, MAKELONG(1, ROW_UPDATED));
  }
  EXPECT_EQ(CacheApplyEdits(s->cacheId), 0);
  EXPECT_EQ(Counts(s->cacheId), "0/0/0");
  EXPECT_EQ(Rows("SELECT ID, DEPTNO FROM POSTED ORDER BY ID", b_), (V{"1|10", "2|20"}));
  for (LONG row : {0, 1}) {
    EXPECT_TRUE(Flagged(s, row, ROW_UPDATED)) << row;
    EXPECT_FALSE(Flagged(s, row, ROW_APPLIED)) << row;
  }
  EXPECT_FALSE(CacheFind(s->cacheId)->failedTable);
  EXPECT_EQ(appkrn::StatusText(),
            "Keine Zeile in " + posted + " gespeichert: die Datenbank hat das Festschreiben abgelehnt");
  // With a department that exists both rows go in, and nothing of the refused pass.
  ASSERT_TRUE(CacheSetCell(s->cacheId, 1, dept, "10", 0, 0));
  EXPECT_EQ(CacheApplyEdits(s->cacheId), 1);
  EXPECT_EQ(Rows("SELECT ID, DEPTNO FROM POSTED ORDER BY ID", b_), (V{"1|20", "2|10"}));
}

// An insert against another user's lock asks 221: Retry tries again, Cancel gives up the
// row (229 then asks whether to go on); once the lock is gone the row goes in.
TEST_P(Apply, AnInsertAgainstALockIsRetriedOrCancelled) {
  Owner query;
  SqleStatement* s = Open(&query);
  ASSERT_TRUE(s);
  LONG row = AddRow(s, "3", "z", "Dee");
  {
    auto other = Other();
    appkrn::db::DbError err;
    // Its own row of the same key, not yet committed: the insert waits for it.
    ASSERT_TRUE(other->Exec("BEGIN", err));
    ASSERT_TRUE(other->Exec("INSERT INTO PAIRS VALUES (3, 'z', 'Other', NULL, NULL)", err)) << err.message;
    automation::ClearMessageBoxes();
    automation::AnswerMessageBox("Wiederholen oder Abbrechen", IDCANCEL);
    automation::AnswerMessageBox("Wiederholen oder Abbrechen", IDRETRY);  // newer: asked first
    automation::AnswerMessageBox("Fortfahren?", IDNO);
    EXPECT_EQ(CacheApplyEdits(s->cacheId), 0);
    auto& shown = automation::MessageBoxesShown();
    ASSERT_EQ(shown.size(), 3u);
    EXPECT_EQ(shown[0].answer, IDRETRY);
    EXPECT_EQ(shown[1].answer, IDCANCEL);
    EXPECT_EQ(shown[2].text, "W\xe4hrend des Einf\xfcgens trat ein Fehler auf. Fortfahren?");
    EXPECT_TRUE(Flagged(s, row, ROW_ERROR));
    EXPECT_TRUE(Flagged(s, row, ROW_INSERTED));
    other->Exec("ROLLBACK", err);
  }
  EXPECT_EQ(CacheApplyEdits(s->cacheId), 1);
  EXPECT_EQ(Stored().back(), "3|z|Dee|NULL|NULL");
}

INSTANTIATE_TEST_SUITE_P(Engines, Apply, ::testing::Values(appkrn::db::kServerSqlite, appkrn::db::kServerPostgres),
                         orvek_test::EngineName);

}  // namespace
