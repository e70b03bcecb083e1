// The catalog on both engines: every CATALOG template the documents send, the SYSVIEWS
// queries, the DDL forms of the catalog dialogs, and the DBTL helpers.
#include <gtest/gtest.h>

#include <cstring>

#include "platform/win/win_kernel.h"
#include "tests/support/api_fixture.h"

using namespace orvek_test;
using V = std::vector<std::string>;

namespace {

// Drives catalog statements, catalog DDL and the table helpers through cursor a_ on the engine the
// test parameter picks, then reads the result back as text rows whose columns are joined by '|'.
// One set of expected rows serves both engines: @O@ stands for the table owner, and results are
// folded to upper case before they are compared. Setup through Run is committed at once, so cursor
// b_ and separate connections can see it. The later tests also check what must survive a change or
// a refused statement, so the order of their steps matters.
class Catalog : public ApiTest {
 protected:
  // The creator of the fixture's tables on this engine.
  std::string Owner() const { return pg() ? "PUBLIC" : "SYSADM"; }
  // Works on its own copy and searches from the start after each replacement. The loop ends
  // because neither owner name contains the mark. "CREATOR = @O@" becomes "CREATOR = PUBLIC" on
  // PostgreSQL and "CREATOR = SYSADM" on SQLite.
  std::string Fill(std::string s) const {
    for (size_t p; (p = s.find("@O@")) != std::string::npos;) s.replace(p, 3, Owner());
    return s;
  }
  // Rows with names upper-cased: PostgreSQL keeps unquoted names in lower case.
  V UpperRows(const std::string& sql, DBCURSOR c = 0) {
    V rows = Rows(Fill(sql), c);
    // Folds the whole row, data as well as names, so a label stored as 'Departments' has to be
    // expected as DEPARTMENTS. The cast to unsigned char is needed because toupper is undefined
    // for negative char values.
    for (auto& r : rows)
      for (char& c : r) c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
    return rows;
  }
  // Uses EXPECT, so a failing statement is reported with its error text and the test goes on. The
  // commit ends the transaction each time; a test that needs uncommitted work must call
  // DBSCOMPILEEXECUTE itself.
  void Run(const std::string& sql) {
    EXPECT_TRUE(DBSCOMPILEEXECUTE(nullptr, a_, Fill(sql).c_str())) << sql << ": " << LastError(a_);
    EXPECT_TRUE(DBSCOMMIT(nullptr, a_));
  }
};

TEST_P(Catalog, AnswersEveryCatalogTemplate) {
  // Each expected row follows the order of the SELECT list. "EMP_DEPT|EMP|D|2|@O@" is an index on
  // EMP that allows duplicates and has two columns, which the KEY case below lists as DEPTNO
  // ascending and SALARY descending. The comparison is sensitive to order, so a template that can
  // return several rows carries an ORDER BY.
  struct { const char* sql; V rows; } cases[] = {
      {"CATALOG TABLE TYPE = TV SELECT TBNAME, CREATOR, COLCOUNT, TYPE ORDER BY TBNAME",
       {"DEPT|@O@|4|T", "EMP|@O@|9|T", "EMPDEPT|@O@|2|V", "LOG|@O@|2|T"}},
      {"CATALOG TABLE CREATOR = @O@, TYPE = V SELECT TBNAME, CREATOR", {"EMPDEPT|@O@"}},
      {"CATALOG TABLE CREATOR = @O@, TYPE = T SELECT TBNAME, CREATOR ORDER BY TBNAME", {"DEPT|@O@", "EMP|@O@", "LOG|@O@"}},
      {"CATALOG TABLE AUTHORITY=(SELECT,  INDEX ) SELECT TBNAME, CREATOR ORDER BY TBNAME",
       {"DEPT|@O@", "EMP|@O@", "LOG|@O@"}},
      {"CATALOG INDEX SELECT IXNAME, TBNAME, UNIQUERULE, COLCOUNT, CREATOR ORDER BY IXNAME",
       {"EMP_DEPT|EMP|D|2|@O@", "EMP_NAME|EMP|U|1|@O@"}},
      {"CATALOG INDEX CREATOR = @O@, TBNAME = EMP, TYPE = U SELECT IXCREATOR, IXNAME, COLCOUNT", {"@O@|EMP_NAME|1"}},
      {"CATALOG INDEX CREATOR = @O@, TBNAME = EMP SELECT TBNAME, CREATOR, IXNAME, IXCREATOR, COLCOUNT, UNIQUERULE "
       "ORDER BY IXNAME",
       {"EMP|@O@|EMP_DEPT|@O@|2|D", "EMP|@O@|EMP_NAME|@O@|1|U"}},
      {"CATALOG INDEX CREATOR = @O@, TBNAME = EMP SELECT IXNAME, UNIQUERULE ORDER BY 1", {"EMP_DEPT|D", "EMP_NAME|U"}},
      {"CATALOG KEY CREATOR = @O@, TBNAME = EMP, IXNAME = EMP_DEPT SELECT COLNAME, COLLATION, COLSEQ ORDER BY COLSEQ",
       {"DEPTNO|A|1", "SALARY|D|2"}},
      {"CATALOG KEY CREATOR = @O@, TBNAME = EMP, IXNAME = EMP_NAME SELECT COLNAME", {"NAME"}},
      {"CATALOG COLUMN CREATOR = @O@, TBNAME = DEPT SELECT COLNAME, COLTYPE, COLNO, LENGTH, NULLS, SCALE ORDER BY COLNO",
       {"DEPTNO|SMALLINT|1|2|N|0", "NAME|VARCHAR|2|20|N|0", "BUDGET|DECIMAL|3|9|Y|2", "FOUNDED|DATE|4|10|Y|0"}},
      {"CATALOG COLUMN CREATOR = @O@, TBNAME = EMP SELECT COLNAME, COLNO, LENGTH, NULLS, SCALE ORDER BY COLNO",
       {"EMPNO|1|4|N|0", "NAME|2|20|N|0", "DEPTNO|3|2|Y|0", "SALARY|4|9|Y|2", "HIRED|5|26|Y|0", "START|6|8|Y|0",
        "RATE|7|8|Y|0", "CODE|8|3|Y|0", "NOTES|9|0|Y|0"}},
      {"CATALOG COLUMN CREATOR = @O@, TBNAME = EMPDEPT SELECT TBNAME, COLNAME, COLTYPE, LENGTH, SCALE, NULLS, UPDATES, "
       "CREATOR, COLNO ORDER BY COLNO",
       {"EMPDEPT|NAME|VARCHAR|20|0|Y|N|@O@|1", "EMPDEPT|DNAME|VARCHAR|20|0|Y|N|@O@|2"}},
      {"CATALOG COLUMN SELECT TBNAME, COLNAME ORDER BY TBNAME, COLNO",
       {"DEPT|DEPTNO", "DEPT|NAME", "DEPT|BUDGET", "DEPT|FOUNDED", "EMP|EMPNO", "EMP|NAME", "EMP|DEPTNO", "EMP|SALARY",
        "EMP|HIRED", "EMP|START", "EMP|RATE", "EMP|CODE", "EMP|NOTES", "EMPDEPT|NAME", "EMPDEPT|DNAME", "LOG|MSG",
        "LOG|AT"}},
      {"CATALOG TABAUTH CREATOR = @O@, TBNAME = EMP SELECT UPDATECOLS, SELECTAUTH, INSERTAUTH, UPDATEAUTH, DELETEAUTH",
       {" |G|G|G|G"}},
      {"CATALOG TABAUTH CREATOR = @O@, TBNAME = EMP SELECT ALTERAUTH, INDEXAUTH", {"Y|Y"}},
  };
  for (auto& c : cases) {
    V want;
    // The expected rows need the same substitution as the statement, since CREATOR comes back as a
    // column too.
    for (auto& r : c.rows) want.push_back(Fill(r));
    EXPECT_EQ(UpperRows(c.sql), want) << c.sql;
  }
  // System tables appear only when asked for.
  V all = UpperRows("CATALOG TABLE TYPE = TVS SELECT TBNAME, CREATOR, COLCOUNT, TYPE ORDER BY TBNAME");
  bool sysviews = false;
  // rfind with position 0 matches only at the start of the row, and the '|' makes the table name
  // match in full.
  for (auto& r : all) sysviews |= r.rfind("SYSVIEWS|", 0) == 0;
  EXPECT_TRUE(sysviews);
  // TYPE = TV gave exactly the fixture's four tables and views above, so adding S must give more.
  EXPECT_GT(all.size(), 4u);
  // Bad statements: clear errors.
  for (const char* bad : {"CATALOG TABLES SELECT TBNAME", "CATALOG TABLE CREATOR SELECT TBNAME",
                          "CATALOG TABLE TYPE = T", "CATALOG TABLE SELECT NOSUCH"}) {
    // Describing alone must reject these: an unknown catalog kind, a condition without a value, a
    // missing SELECT list and an unknown column.
    EXPECT_FALSE(DBTLSELECTDESCRIBE(nullptr, a_, bad, 0)) << bad;
    // Starts at 0 so that an error code left unset fails the check below.
    int code = 0;
    DBSERROR(nullptr, a_, &code);
    EXPECT_NE(code, 0) << bad;
  }
}

TEST_P(Catalog, LabelsAndRemarks) {
  Run("LABEL ON TABLE DEPT IS 'Departments'");
  // The doubled quote is SQL's escape inside a literal: the stored label is Dept's name, read back
  // below as DEPT'S NAME.
  Run("LABEL ON COLUMN @O@.DEPT.NAME IS 'Dept''s name'");
  Run("COMMENT ON COLUMN DEPT.BUDGET IS 'Per year'");
  EXPECT_EQ(UpperRows("CATALOG TABLE CREATOR = @O@, TBNAME = DEPT SELECT  LABELS "), V{"DEPARTMENTS"});
  // Every column gets a row whether it has a label or not; one without a label reads as NULL.
  EXPECT_EQ(UpperRows("CATALOG COLUMN CREATOR = @O@, TBNAME = DEPT SELECT  LABELS , COLNO ORDER BY COLNO"),
            (V{"NULL|1", "DEPT'S NAME|2", "NULL|3", "NULL|4"}));
  // Labels and remarks are kept apart: NAME has a label but no remark, and BUDGET the reverse.
  EXPECT_EQ(UpperRows("CATALOG COLUMN CREATOR = @O@, TBNAME = DEPT SELECT  REMARKS , COLNO ORDER BY COLNO"),
            (V{"NULL|1", "NULL|2", "PER YEAR|3", "NULL|4"}));
  Run("LABEL ON TABLE DEPT IS ''");  // issued for empty texts too
  // An emptied label reads as empty text, not as NULL, which is how a label that was never set
  // reads.
  EXPECT_EQ(UpperRows("CATALOG TABLE CREATOR = @O@, TBNAME = DEPT SELECT  LABELS "), V{""});
}

// Connecting reads the catalog through views of the session: the user's database gets
// no schema, table or view from it. The first label kept is the user's request for the
// labels table; another cursor's catalog reads show the label once it is committed.
TEST_P(Catalog, ConnectingCreatesNothingInTheDatabase) {
  // A connection separate from a_, used to see the database as another session would. Views that
  // belong to the session of a_ must not show up here.
  auto other = Other();
  ASSERT_TRUE(other);
  auto count = [&](const char* sql) {
    appkrn::db::DbError err;
    auto st = other->Prepare(sql, err);
    EXPECT_TRUE(st && st->Execute(err) && st->Step(err) == 1) << sql << ": " << err.message;
    // A statement that does not prepare gives -1, which cannot pass for the expected count of 0.
    return st ? st->Int(0) : -1;
  };
  // PostgreSQL lists every session's temporary objects in pg_class, so the pg_temp schemas have to
  // be left out by name; sqlite_schema does not hold temporary objects at all. ESCAPE '!' makes
  // the underscore literal, since in LIKE a bare one matches any character.
  const char* ours = pg() ? "SELECT count(*) FROM pg_class c JOIN pg_namespace n ON n.oid = c.relnamespace WHERE "
                            "n.nspname = 'sysadm' OR (n.nspname NOT LIKE 'pg!_temp%' ESCAPE '!' AND "
                            "(c.relname LIKE 'orvek!_%' ESCAPE '!' OR c.relname LIKE 'sys%'))"
                          : "SELECT count(*) FROM sqlite_schema WHERE name LIKE 'ORVEK!_%' ESCAPE '!' OR name LIKE 'SYS%'";
  EXPECT_EQ(count(ours), 0);
  if (pg()) {
    // The query above finds a schema only through the relations in it, so an empty sysadm schema
    // needs its own check.
    EXPECT_EQ(count("SELECT count(*) FROM pg_namespace WHERE nspname = 'sysadm'"), 0);
  }
  EXPECT_FALSE(UpperRows("SELECT NAME FROM SYSADM.SYSTABLES WHERE TYPE = 'S'").empty()) << "the views are there";
  // b_ reads before any label has been kept, so a missing label must read as NULL and not fail.
  // Its second read below then has to notice a label that appeared after its first.
  EXPECT_EQ(UpperRows("CATALOG TABLE CREATOR = @O@, TBNAME = DEPT SELECT  LABELS ", b_), V{"NULL"});
  Run("LABEL ON TABLE DEPT IS 'Departments'");
  EXPECT_EQ(UpperRows("CATALOG TABLE CREATOR = @O@, TBNAME = DEPT SELECT  LABELS ", b_), V{"DEPARTMENTS"});
  EXPECT_EQ(UpperRows("CATALOG TABLE CREATOR = @O@, TBNAME = DEPT SELECT  LABELS "), V{"DEPARTMENTS"});
}

TEST_P(Catalog, ViewTextInPieces) {
  // The 30 added conditions bring the text to 606 characters: 46 to start with, ten of 18 and
  // twenty of 19. At no more than 254 characters a piece, the text as written cannot fit in fewer
  // than three.
  std::string body = "SELECT NAME, DEPTNO FROM EMP WHERE DEPTNO = 10";
  for (int i = 0; i < 30; ++i) body += " OR NAME = 'name" + std::to_string(i) + "'";
  Run("CREATE VIEW LONGV AS " + body + " WITH CHECK OPTION ");
  char list[4096] = "";
  ASSERT_TRUE(DBTLLISTSYSTEMTABLES(a_, list, sizeof list));
  // The list comes with its own parentheses, so it can follow NOT IN directly.
  EXPECT_EQ(list[0], '(');
  // PostgreSQL's own catalog views are left out by creator as well; otherwise EMPDEPT would not be
  // the first name.
  std::string q = "SELECT NAME, TEXT, SEQNO, CREATOR, CHECKFLAG FROM SYSADM.SYSVIEWS WHERE NAME NOT IN " +
                  std::string(list) + (pg() ? " AND CREATOR <> 'pg_catalog'" : "") + " ORDER BY NAME, SEQNO";
  V rows = UpperRows(q);
  std::vector<std::string> names;
  // A view has one row per piece, so its name can occur several times in a row. That is why the
  // checks look at the first and last names and not at a count.
  for (auto& r : rows) names.push_back(r.substr(0, r.find('|')));
  ASSERT_GE(rows.size(), 3u);
  EXPECT_EQ(names[0], "EMPDEPT");
  EXPECT_EQ(names.back(), "LONGV");
  // The long view's text comes back whole from its pieces, in SEQNO order, with its flag.
  ASSERT_TRUE(DBSCOMPILE(nullptr, a_, "SELECT CHECKFLAG, TEXT FROM SYSVIEWS WHERE CREATOR = :1 AND NAME = :2", 0));
  // This is a plain query with bound values, so the names must be in the case the engine stores. A
  // CATALOG statement above accepts PUBLIC for the same owner.
  std::string creator = pg() ? "public" : "SYSADM", name = pg() ? "longv" : "LONGV";
  ASSERT_TRUE(DBSBINDBYNUMBER(nullptr, a_, 1, creator.c_str(), 0, DBBIND_TEXT));
  ASSERT_TRUE(DBSBINDBYNUMBER(nullptr, a_, 2, name.c_str(), 0, DBBIND_TEXT));
  char flag[4], text[300];
  // The output buffers are set once, before execution, and each fetch refills them. The text
  // buffer of 300 leaves room for a piece of 254 and its terminator.
  ASSERT_TRUE(DBSSETSELECT(nullptr, a_, 1, DBBIND_TEXT, flag, sizeof flag));
  ASSERT_TRUE(DBSSETSELECT(nullptr, a_, 2, DBBIND_TEXT, text, sizeof text));
  ASSERT_TRUE(DBSEXECUTE(nullptr, a_));
  std::string whole;
  int pieces = 0;
  // A return of 0 means a row was fetched; anything else ends the loop.
  while (DBSFETCH(nullptr, a_) == 0) {
    EXPECT_STREQ(flag, "Y");
    EXPECT_LE(strlen(text), 254u);
    whole += text;
    ++pieces;
  }
  EXPECT_GE(pieces, 2);
  // PostgreSQL rebuilds a view's text from its parsed form, so spacing and parentheses differ from
  // what was sent. Finding name29, from the last condition, shows that the end of the text
  // arrived. SQLite keeps the text as written, so there it must match exactly.
  if (pg()) {
    EXPECT_NE(whole.find("name29"), std::string::npos) << whole;
  } else {
    EXPECT_EQ(whole, body);
  }
}

TEST_P(Catalog, RunsTheCatalogDialogsDdl) {
  // Each statement works on what the earlier ones left, so the order is fixed. T loses L, M and O,
  // its column N is added and then renamed D, and the table becomes T2. The label, view and second
  // index therefore name T2 and D.
  for (const char* ddl : {
           "CREATE TABLE T ( K INTEGER NOT NULL , L VARCHAR (10), M DECIMAL (5,2), O CHAR (2)) ",
           "CREATE UNIQUE INDEX JST123 ON T (K)",
           "ALTER TABLE T ADD N DATE",
           "ALTER TABLE T DROP ( L  , M  )",
           "ALTER TABLE T DROP O",
           "ALTER TABLE T RENAME N D",
           "ALTER TABLE T RENAME TABLE T2",
           "LABEL ON COLUMN T2.K IS 'Key'",
           "COMMENT ON TABLE T2 IS 'A test table'",
           "CREATE VIEW V2 ( A ) AS SELECT K FROM T2 WITH CHECK OPTION ",
           "CREATE INDEX X2 ON T2 (K DESC, D ASC) ",
       })
    Run(ddl);
  // Runs while V2 and both indexes depend on the table. T2 has no rows, so D can become NOT NULL.
  Run("ALTER TABLE T2 MODIFY D TIMESTAMP NOT NULL ");
  EXPECT_EQ(UpperRows("CATALOG COLUMN CREATOR = @O@, TBNAME = T2 SELECT COLNAME, COLTYPE, NULLS, LABELS ORDER BY COLNO"),
            (V{"K|INTEGER|N|KEY", "D|TIMESTAMP|N|NULL"}));
  EXPECT_EQ(UpperRows("CATALOG TABLE CREATOR = @O@, TBNAME = T2 SELECT  REMARKS "), V{"A TEST TABLE"});
  // A plain query compares the name in its stored case, hence one literal per engine.
  EXPECT_EQ(UpperRows("SELECT CHECKFLAG FROM SYSADM.SYSVIEWS WHERE NAME = " + std::string(pg() ? "'v2'" : "'V2'")),
            V{"Y"});
  // X2 is on K DESC, D ASC. A sort column without a direction counts as ascending, so this order
  // fits the index.
  EXPECT_TRUE(DBTLSORTINDEXAVAILABLE(nullptr, a_, nullptr, "T2", "K DESC, D"));
  // D is only the second column of X2, so no index starts with it.
  EXPECT_FALSE(DBTLSORTINDEXAVAILABLE(nullptr, a_, nullptr, "T2", "D"));
  int mode = 0;
  char keys[67 * 4];
  EXPECT_EQ(DBTLGETUPDATEKEY(nullptr, a_, "", "T2", keys, 4, &mode), 1);
  // T2 was created without a primary key, so its key comes from the unique index on K and the mode
  // is 3. The TableHelpers test shows the other two modes: 1 for EMP's key and 2 for LOG, which
  // has none.
  EXPECT_EQ(mode, 3);
  EXPECT_STRCASEEQ(keys, "K");
  // The view goes first because PostgreSQL refuses to drop a table that a view still uses.
  for (const char* ddl : {"DROP VIEW V2", "DROP INDEX X2", "DROP TABLE T2"}) Run(ddl);
  EXPECT_FALSE(DBTLTABLEEXISTS(nullptr, a_, "T2"));
}

// Changing columns keeps the table's rows, indexes, keys, labels and the views on it;
// a change the rows do not fit changes nothing.
TEST_P(Catalog, ModifyKeepsEverythingAroundTheTable) {
  Run("LABEL ON COLUMN EMP.NAME IS 'Who'");
  // Blanks padding a CHAR value are no part of it (PostgreSQL drops them going to VARCHAR).
  const std::string rows = "SELECT EMPNO, NAME, DEPTNO, SALARY, RTRIM(CODE), NOTES FROM EMP ORDER BY EMPNO";
  V before = Rows(rows);
  // A child table, as the column dialog writes it (type repeated, NULL written).
  Run("ALTER TABLE EMP MODIFY NAME VARCHAR (40) NOT NULL  , CODE VARCHAR (5) NULL ");
  // The parent of EMP's foreign key.
  Run("ALTER TABLE DEPT MODIFY BUDGET DECIMAL (12,2) NULL ");
  EXPECT_EQ(Rows(rows), before);
  // Only NAME and CODE may differ from the fixture. WHO shows that the label stayed with NAME
  // through the change.
  EXPECT_EQ(UpperRows("CATALOG COLUMN CREATOR = @O@, TBNAME = EMP SELECT COLNAME, COLTYPE, LENGTH, NULLS, LABELS "
                      "ORDER BY COLNO"),
            (V{"EMPNO|INTEGER|4|N|NULL", "NAME|VARCHAR|40|N|WHO", "DEPTNO|SMALLINT|2|Y|NULL",
               "SALARY|DECIMAL|9|Y|NULL", "HIRED|TIMESTAMP|26|Y|NULL",
               "START|TIME|8|Y|NULL", "RATE|FLOAT|8|Y|NULL", "CODE|VARCHAR|5|Y|NULL", "NOTES|LONG VARCHAR|0|Y|NULL"}));
  EXPECT_EQ(UpperRows("CATALOG COLUMN CREATOR = @O@, TBNAME = DEPT SELECT COLNAME, LENGTH, SCALE ORDER BY COLNO"),
            (V{"DEPTNO|2|0", "NAME|20|0", "BUDGET|12|2", "FOUNDED|10|0"}));
  EXPECT_EQ(UpperRows("CATALOG INDEX CREATOR = @O@, TBNAME = EMP SELECT IXNAME, UNIQUERULE, COLCOUNT ORDER BY 1"),
            (V{"EMP_DEPT|D|2", "EMP_NAME|U|1"}));
  EXPECT_EQ(Rows("SELECT NAME, DNAME FROM EMPDEPT ORDER BY NAME"), (V{"Ada|Sales", "Bert|Sales", "Cleo|Stock"}));
  // The unique index, the key and both sides of the foreign key still hold.
  struct { const char* sql; int code; } refused[] = {
      {"INSERT INTO EMP (EMPNO, NAME) VALUES (9, 'Ada')", 805},
      {"INSERT INTO EMP (EMPNO, NAME) VALUES (1, 'Eve')", 805},
      {"INSERT INTO EMP (EMPNO, NAME, DEPTNO) VALUES (9, 'Eve', 99)", 808},
      {"DELETE FROM DEPT WHERE DEPTNO = 10", 808},
  };
  // Each statement breaks a single rule: a repeated name, a repeated EMPNO, a department that does
  // not exist, and a department still in use. Duplicates give 805 and foreign key violations 808.
  for (auto& r : refused) {
    EXPECT_FALSE(DBSCOMPILEEXECUTE(nullptr, a_, r.sql)) << r.sql;
    int code = 0;
    DBSERROR(nullptr, a_, &code);
    EXPECT_EQ(code, r.code) << r.sql;
    // PostgreSQL refuses further statements in a transaction after an error, so each refusal is
    // rolled back before the next.
    EXPECT_TRUE(DBSROLLBACK(nullptr, a_));
  }
  // Dora has no salary: the column cannot become required. The error points at it.
  const char* bad = "ALTER TABLE EMP MODIFY SALARY DECIMAL (9,2) NOT NULL ";
  EXPECT_FALSE(DBSCOMPILEEXECUTE(nullptr, a_, bad));
  int code = 0, pos = -1;
  DBSERROR(nullptr, a_, &code);
  DBSERRORPOS(nullptr, a_, &pos);
  EXPECT_EQ(code, 807);
  if (!pg()) {
    // Positions count from 0: "ALTER TABLE EMP MODIFY " is 23 characters long, so SALARY is at 23.
    EXPECT_EQ(pos, static_cast<int>(strstr(bad, "SALARY") - bad));
  }
  EXPECT_TRUE(DBSROLLBACK(nullptr, a_));
  EXPECT_FALSE(DBSCOMPILEEXECUTE(nullptr, a_, "ALTER TABLE EMP MODIFY NOSUCH INTEGER NULL "));
  EXPECT_TRUE(DBSROLLBACK(nullptr, a_));
  EXPECT_EQ(Rows(rows), before);
  // SALARY, the fourth column, still accepts NULL after the refused change.
  EXPECT_EQ(UpperRows("CATALOG COLUMN CREATOR = @O@, TBNAME = EMP SELECT NULLS ORDER BY COLNO"),
            (V{"N", "N", "Y", "Y", "Y", "Y", "Y", "Y", "Y"}));
  EXPECT_EQ(UpperRows("CATALOG INDEX CREATOR = @O@, TBNAME = EMP SELECT IXNAME ORDER BY 1"), (V{"EMP_DEPT", "EMP_NAME"}));
  EXPECT_EQ(Rows("SELECT COUNT(*) FROM EMPDEPT"), V{"3"});
  // A failed change inside a transaction leaves the transaction's earlier work alone.
  ASSERT_TRUE(DBSCOMPILEEXECUTE(nullptr, a_, "INSERT INTO LOG VALUES ('two', NULL)"));
  // No rollback follows here: the insert above and the failed change share one transaction. The
  // commit must still keep the insert, although PostgreSQL would normally abort the whole
  // transaction after an error.
  EXPECT_FALSE(DBSCOMPILEEXECUTE(nullptr, a_, bad));
  EXPECT_TRUE(DBSCOMMIT(nullptr, a_));
  // Read through the other cursor, so the row counts only if it was really committed.
  EXPECT_EQ(Rows("SELECT COUNT(*) FROM LOG WHERE MSG = 'two'", b_), V{"1"});
}

TEST_P(Catalog, TableHelpers) {
  int editable = -1;
  EXPECT_TRUE(DBTLISTABLE(nullptr, a_, "", "EMP", &editable));
  EXPECT_EQ(editable, 1);
  EXPECT_TRUE(DBTLISTABLE(nullptr, a_, "", Fill("@O@.EMPDEPT").c_str(), &editable));
  // A view is found like a table but is reported as not editable.
  EXPECT_EQ(editable, 0);
  EXPECT_FALSE(DBTLISTABLE(nullptr, a_, "", "NOSUCH", &editable));
  EXPECT_TRUE(DBTLTABLEEXISTS(nullptr, a_, "DEPT"));
  EXPECT_EQ(DBTLROWSINTABLE(nullptr, a_, "EMP"), 4);
  EXPECT_EQ(DBTLROWSINTABLE(nullptr, a_, "EMP; DROP TABLE EMP"), -1);  // never pasted into SQL
  // Names as the catalogue lists them are exact, whatever they hold; on PostgreSQL a
  // quoted upper-case table is not its lower-case namesake.
  ASSERT_TRUE(OtherExec("CREATE TABLE \"sp ace\" (a INTEGER)"));
  ASSERT_TRUE(OtherExec("INSERT INTO \"sp ace\" VALUES (1), (2)"));
  ASSERT_TRUE(OtherExec("CREATE TABLE \"t; DROP TABLE EMP\" (a INTEGER)"));
  EXPECT_EQ(DBTLROWSINTABLE(nullptr, a_, "sp ace"), 2);
  // A table with exactly this name exists and is empty, so the answer is 0. The similar text above
  // names no table and gives -1.
  EXPECT_EQ(DBTLROWSINTABLE(nullptr, a_, "t; DROP TABLE EMP"), 0);
  if (pg()) {
    // The two tables hold one row and three, so the count alone tells which of them was read.
    ASSERT_TRUE(OtherExec("CREATE TABLE \"ORDERS\" (a INTEGER); INSERT INTO \"ORDERS\" VALUES (1)"));
    ASSERT_TRUE(OtherExec("CREATE TABLE orders (a INTEGER); INSERT INTO orders VALUES (1), (2), (3)"));
    EXPECT_EQ(DBTLROWSINTABLE(nullptr, a_, "public.ORDERS"), 1);
    EXPECT_EQ(DBTLROWSINTABLE(nullptr, a_, "public.orders"), 3);
    EXPECT_TRUE(DBTLTABLEEXISTS(nullptr, a_, "public.ORDERS"));
  }
  EXPECT_EQ(DBTLROWSINTABLE(nullptr, a_, "EMP"), 4) << "nothing dropped";
  EXPECT_TRUE(DBTLISSYSTABLE("SYSADM.SYSVIEWS"));
  EXPECT_FALSE(DBTLISSYSTABLE("SYSADM.EMP"));
  // ROWID is SQLite's built-in row identifier; PostgreSQL has no column of that name.
  EXPECT_EQ(DBTLISIDENTCOLUMN(nullptr, GetParam(), "ROWID", nullptr, 0), pg() ? 0 : 1);
  int mode = 0;
  char keys[67 * 4];
  EXPECT_EQ(DBTLGETUPDATEKEY(nullptr, a_, "", "EMP", keys, 4, &mode), 1);
  EXPECT_EQ(mode, 1);
  EXPECT_STRCASEEQ(keys, "EMPNO");
  EXPECT_EQ(DBTLGETUPDATEKEY(nullptr, a_, "", "LOG", keys, 4, &mode), 0);
  EXPECT_EQ(mode, 2);
  HTBLCOLARRAY cols = DBTLSELECTDESCRIBE(nullptr, a_, "SELECT EMPNO, NAME, DEPTNO FROM EMP", 0);
  ASSERT_TRUE(cols);
  // The flags are built up in two calls, and the second must keep what the first set: EMPNO ends
  // with both flags. DEPTNO accepts NULL and ends with the updatable flag alone.
  ASSERT_TRUE(DBTLSETNOTNULLCOLFLAGS(nullptr, a_, cols, "EMP"));
  ASSERT_TRUE(DBTLSETAUTHORITYCOLFLAGS(nullptr, a_, cols, "EMP", ""));
  EXPECT_EQ(TBLCOLARRAYDREF(cols, 0)->flags, TCF_NOTNULL | TCF_UPDATABLE);
  EXPECT_EQ(TBLCOLARRAYDREF(cols, 2)->flags, TCF_UPDATABLE);
  DBTLDUMPCOLUMNARRAY(cols);
}

// Builds a list of strings in one memory block: each string with its terminator, then one more to
// end the list. {"NAME", "ASC"} takes 5 + 4 + 1 = 10 bytes. An empty item would read as the end of
// the list. The caller frees the block.
HGLOBAL StrBlock(std::initializer_list<const char*> items) {
  std::string b;
  for (const char* i : items) b += std::string(i) + '\0';
  b += '\0';
  HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, static_cast<DWORD>(b.size()));
  // A movable block has a usable address only while locked. The copy goes by length because the
  // text contains terminators.
  memcpy(GlobalLock(h), b.data(), b.size());
  GlobalUnlock(h);
  return h;
}

// Takes over the block and frees it, so a handle can be passed straight from the call that made it
// and must not be used again. The text is copied before the unlock. A null handle gives "NULL",
// which lets refused input be compared like any other result.
std::string BlockText(HGLOBAL h) {
  if (!h) return "NULL";
  std::string s = static_cast<const char*>(GlobalLock(h));
  GlobalUnlock(h);
  GlobalFree(h);
  return s;
}

TEST_P(Catalog, JoinKeysAndBlocks) {
  DbJoinTable tables[3] = {};
  strcpy(tables[0].name, "EMP");
  strcpy(tables[1].name, Fill("@O@.DEPT").c_str());
  strcpy(tables[2].name, "LOG");
  DbJoinKey keys[4];
  // Of the three tables only EMP and DEPT are linked, by EMP's foreign key, so one key is
  // expected.
  ASSERT_EQ(DBTLGETJOINKEY(nullptr, a_, "", tables, 3, keys, 4), 1);
  std::string k = std::string(keys[0].leftTable) + "." + keys[0].leftColumn + keys[0].op + keys[0].rightTable + "." +
                  keys[0].rightColumn;
  for (char& ch : k) ch = static_cast<char>(toupper(static_cast<unsigned char>(ch)));
  // DEPT was passed with its owner, but the key names it without.
  EXPECT_EQ(k, "EMP.DEPTNO=DEPT.DEPTNO");
  EXPECT_EQ(DBTLGETJOINKEY(nullptr, a_, "", tables + 1, 2, keys, 4), 0);  // no key between DEPT and LOG
  EXPECT_EQ(BlockText(DBTLBUILDSELECT(nullptr, "SYSADM.EMP", "EMPNO, NAME")), "SELECT EMPNO, NAME FROM SYSADM.EMP");
  EXPECT_EQ(BlockText(DBTLBUILDSELECT(nullptr, "EMP", nullptr)), "SELECT * FROM EMP");
  // Text that is not a plain table name or column list gives no block at all, not a partial
  // statement.
  EXPECT_EQ(BlockText(DBTLBUILDSELECT(nullptr, "EMP; DROP TABLE EMP", nullptr)), "NULL");
  EXPECT_EQ(BlockText(DBTLBUILDSELECT(nullptr, "EMP", "NAME FROM X --")), "NULL");
  // The sort list may come in two layouts: name and direction as separate items, as here, or both
  // in one item with a tab between, as in the next list. LABEL comes back quoted and TBNAME does
  // not.
  HGLOBAL sort = StrBlock({"TBNAME", "ASC", "LABEL", "DESC"});
  EXPECT_EQ(BlockText(DBTLBUILDORDERBYLIST(nullptr, 0, sort)), "TBNAME ASC, \"LABEL\" DESC");
  GlobalFree(sort);
  sort = StrBlock({"NAME\tDESC", "SEQNO\tASC"});
  EXPECT_EQ(BlockText(DBTLBUILDORDERBYLIST(nullptr, 0, sort)), "NAME DESC, SEQNO ASC");
  GlobalFree(sort);
  HGLOBAL names = StrBlock({"SYSADM.EMP", "SYSADM.DEPT"});
  // The search ignores case and counts from 0; a name not in the list gives -1.
  EXPECT_EQ(DBTLGETTABLEINDEX(names, "sysadm.dept"), 1);
  EXPECT_EQ(DBTLGETTABLEINDEX(names, "LOG"), -1);
  GlobalFree(names);
  HTBLCOLARRAY e = DBTLSELECTDESCRIBE(nullptr, a_, "SELECT EMPNO, NAME, DEPTNO FROM EMP", 0);
  HTBLCOLARRAY d = DBTLSELECTDESCRIBE(nullptr, a_, "SELECT DEPTNO, NAME FROM DEPT", 0);
  int l = 0, r = 0;
  // The two positions are input as well as output. The same arrays give 1 and 1 when started from
  // 0 and 0, but 2 and 0 when started from 2 and 0, where the columns already match. They must
  // therefore be set before each call.
  ASSERT_TRUE(DBTLMATCHCOLBYINFO(nullptr, e, d, 0, &l, &r));
  EXPECT_EQ(l, 1);  // NAME = NAME, both VARCHAR
  EXPECT_EQ(r, 1);
  l = 2, r = 0;
  ASSERT_TRUE(DBTLMATCHCOLBYINFO(nullptr, e, d, 0, &l, &r));
  EXPECT_EQ(l, 2);  // DEPTNO
  EXPECT_EQ(r, 0);
  DBTLDUMPCOLUMNARRAY(e);
  DBTLDUMPCOLUMNARRAY(d);
}

// Runs every test of the class once per engine; GetParam returns the server number, and EngineName
// supplies the name of each run.
INSTANTIATE_TEST_SUITE_P(Both, Catalog, ::testing::Values(appkrn::db::kServerSqlite, appkrn::db::kServerPostgres),
                         EngineName);

}  // namespace
