// The dialect rewrites: binds outside literals, owner names, outer joins, the DDL forms
// the engines lack, and error positions mapped back into the caller's text.
#include <gtest/gtest.h>

#include "platform/appkrn/db/engine.h"
#include "platform/appkrn/db/sql_text.h"

using namespace appkrn::db;

namespace {

// Flattens a rewrite into one string, so that a table of literals can state the whole result.
// Statements are joined with " ; " and a rebuild prints its columns as name@position[type]rule.
std::string Joined(const Rewritten& r) {
  std::string s;
  for (auto& m : r.statements) s += (s.empty() ? "" : " ; ") + m.text();
  // In "A@21[DECIMAL (7,2)]1" the 21 is the zero-based offset of A in the caller's text, before
  // any owner prefix is dropped. The last number is 1 for NOT NULL, 0 for NULL and -1 where the
  // statement gives no rule; empty brackets mean the type stays.
  for (auto& rb : r.rebuilds) {
    s += "REBUILD " + rb.schema + "." + rb.table + ":";
    for (auto& ch : rb.columns)
      s += " " + ch.name + "@" + std::to_string(ch.src_pos) + "[" + ch.type + "]" + std::to_string(ch.not_null);
  }
  // A result with neither statements nor rebuilds reads as a refusal.
  return s.empty() ? "ERROR: " + r.error : s;
}

// The two expected texts are in the form Joined gives and are compared exactly, so blanks count.
struct Case {
  const char* sql;
  const char* sqlite;
  const char* pg;
};

// SQLite loses the unquoted SYSADM prefix, while PostgreSQL keeps it. The table marked (+) is the
// optional side: it leaves the FROM list and comes last as a LEFT JOIN, so A, B, C with B.K(+)
// becomes A CROSS JOIN C LEFT JOIN B. A DROP of two columns takes two SQLite statements but one
// for PostgreSQL, and MODIFY becomes a table rebuild on SQLite.
const Case kCases[] = {
    {"SELECT * FROM T WHERE A = :1 AND B = ':2' AND C = :12", "SELECT * FROM T WHERE A = ?1 AND B = ':2' AND C = ?12",
     "SELECT * FROM T WHERE A = $1 AND B = ':2' AND C = $12"},
    {"SELECT x::int FROM SYSADM.T, \"SYSADM\".U WHERE SYSADM.T.A = 'SYSADM.T'",
     "SELECT x::int FROM T, \"SYSADM\".U WHERE T.A = 'SYSADM.T'",
     "SELECT x::int FROM SYSADM.T, \"SYSADM\".U WHERE SYSADM.T.A = 'SYSADM.T'"},
    // Left and right outer joins written as conditions; the other conditions stay.
    {"SELECT ALL A.X, B.Y FROM A, B, C WHERE A.K = B.K(+) AND A.K = C.K AND (B.Y > 1) ORDER BY 1",
     "SELECT ALL A.X, B.Y FROM A CROSS JOIN C LEFT JOIN B ON A.K = B.K WHERE A.K = C.K AND (B.Y > 1) ORDER BY 1",
     "SELECT ALL A.X, B.Y FROM A CROSS JOIN C LEFT JOIN B ON A.K = B.K WHERE A.K = C.K AND (B.Y > 1) ORDER BY 1"},
    {"SELECT * FROM SYSADM.A, SYSADM.B WHERE A.K(+) = B.K AND A.V BETWEEN 1 AND 2",
     "SELECT * FROM B LEFT JOIN A ON A.K = B.K WHERE A.V BETWEEN 1 AND 2",
     "SELECT * FROM SYSADM.B LEFT JOIN SYSADM.A ON A.K = B.K WHERE A.V BETWEEN 1 AND 2"},
    {"SELECT * FROM A, B WHERE A.K = B.K(+) OR A.X = 1", "ERROR: an outer join condition cannot be combined with OR",
     "ERROR: an outer join condition cannot be combined with OR"},
    {"ALTER TABLE T DROP ( A  , B  )", "ALTER TABLE T DROP COLUMN A ; ALTER TABLE T DROP COLUMN B",
     "ALTER TABLE T DROP COLUMN A, DROP COLUMN B"},
    {"ALTER TABLE T DROP A", "ALTER TABLE T DROP COLUMN A", "ALTER TABLE T DROP COLUMN A"},
    {"ALTER TABLE SYSADM.T RENAME A B", "ALTER TABLE T RENAME COLUMN A TO B",
     "ALTER TABLE SYSADM.T RENAME COLUMN A TO B"},
    {"ALTER TABLE SYSADM.T RENAME TABLE SYSADM.U", "ALTER TABLE T RENAME TO U", "ALTER TABLE SYSADM.T RENAME TO U"},
    {"ALTER TABLE T MODIFY A DECIMAL (7,2) NOT NULL", "REBUILD main.T: A@21[DECIMAL (7,2)]1",
     "ALTER TABLE T ALTER COLUMN A TYPE DECIMAL (7,2), ALTER COLUMN A SET NOT NULL"},
    {"ALTER TABLE T MODIFY A  NULL ", "REBUILD main.T: A@21[]0", "ALTER TABLE T ALTER COLUMN A DROP NOT NULL"},
    // Several columns, as the column dialog writes them, and the parenthesized form.
    {"ALTER TABLE SYSADM.T MODIFY A INTEGER NOT NULL  , B VARCHAR (20) NULL ",
     "REBUILD main.T: A@28[INTEGER]1 B@50[VARCHAR (20)]0",
     "ALTER TABLE SYSADM.T ALTER COLUMN A TYPE INTEGER, ALTER COLUMN A SET NOT NULL, ALTER COLUMN B TYPE VARCHAR "
     "(20), ALTER COLUMN B DROP NOT NULL"},
    {"ALTER TABLE OTHER.T MODIFY (\"a b\" DECIMAL (9,2), C DATE)",
     "REBUILD OTHER.T: a b@28[DECIMAL (9,2)]-1 C@49[DATE]-1",
     "ALTER TABLE OTHER.T ALTER COLUMN \"a b\" TYPE DECIMAL (9,2), ALTER COLUMN C TYPE DATE"},
    {"ALTER TABLE T MODIFY A , B INTEGER", "ERROR: MODIFY needs a type or a NULL rule",
     "ERROR: MODIFY needs a type or a NULL rule"},
    {"ALTER TABLE T MODIFY A INTEGER NULL NULL", "ERROR: a comma or the end of the statement was expected",
     "ERROR: a comma or the end of the statement was expected"},
    {"CREATE VIEW V AS SELECT * FROM T WITH CHECK OPTION ", "CREATE VIEW V AS SELECT * FROM T /* WITH CHECK OPTION */",
     "CREATE VIEW V AS SELECT * FROM T WITH CHECK OPTION"},
};

TEST(SqlText, RewritesForEachEngine) {
  for (const Case& c : kCases) {
    DialectOptions lite{kServerSqlite, "SYSADM"}, pg{kServerPostgres, "SYSADM"};
    EXPECT_EQ(Joined(RewriteForEngine(c.sql, lite)), c.sqlite) << c.sql;
    EXPECT_EQ(Joined(RewriteForEngine(c.sql, pg)), c.pg) << c.sql;
  }
}

// The rebuilt table's definition: only the named columns change, every other clause and
// the table constraints stay.
TEST(SqlText, ChangedTableDefinitions) {
  // A change gives the column's name, its new type, the NULL rule (1, 0 or -1 as in Joined) and
  // its position in the caller's text.
  struct Def {
    const char* create;
    std::vector<ColumnChange> changes;
    const char* want;  // "ERROR: ..." when refused
  };
  // Names match without regard to case, quoted or not. In the first case DEFAULT NULL must not be
  // taken for a NULL rule: it stays and NOT NULL is added after it. In the second the empty type
  // keeps TEXT, and rule 0 removes NOT NULL together with its ON CONFLICT IGNORE but leaves
  // UNIQUE.
  const Def defs[] = {
      {"CREATE TABLE T (K INTEGER NOT NULL PRIMARY KEY, N VARCHAR(10) DEFAULT NULL, D DECIMAL(5,2) NOT NULL "
       "CHECK (D > 0), FOREIGN KEY (K) REFERENCES U (K))",
       {{"n", "VARCHAR (40)", 1, 0}, {"D", "DECIMAL (9,2)", 0, 0}},
       "CREATE TABLE NEW (K INTEGER NOT NULL PRIMARY KEY, N VARCHAR (40) DEFAULT NULL NOT NULL, D DECIMAL (9,2) "
       "CHECK (D > 0), FOREIGN KEY (K) REFERENCES U (K))"},
      {"CREATE TABLE \"My T\" (\"a b\" TEXT NOT NULL ON CONFLICT IGNORE UNIQUE, C, "
       "CONSTRAINT PK PRIMARY KEY (C)) WITHOUT ROWID",
       {{"A B", "", 0, 0}, {"c", "DATE", -1, 0}},
       "CREATE TABLE NEW (\"a b\" TEXT UNIQUE, C DATE, CONSTRAINT PK PRIMARY KEY (C)) WITHOUT ROWID"},
      {"CREATE TABLE T (A INTEGER)", {{"B", "INTEGER", -1, 7}}, "ERROR: column B is not in the table"},
  };
  for (const Def& d : defs) {
    std::string out, error;
    // Starts at a value no case expects, so the 7 checked below has to come from the call.
    int pos = -1;
    bool ok = ChangeTableDefinition(d.create, "NEW", d.changes, out, error, &pos);
    EXPECT_EQ(ok ? out : "ERROR: " + error, d.want) << d.create;
    if (!ok) {
      // The position is that of the change whose column was not found; another refused case in the
      // table would need position 7 too.
      EXPECT_EQ(pos, 7);
    }
  }
}

TEST(SqlText, LabelsGoToTheSideTable) {
  Rewritten r = RewriteForEngine("LABEL ON COLUMN SALES.REGIONS.NAME IS 'Land''s name'", {kServerSqlite, "SYSADM"});
  // Fatal on a mismatch, because the next check indexes the second statement.
  ASSERT_EQ(r.statements.size(), 2u);
  // The label goes in with its doubled quote intact, as it is again an SQL literal.
  EXPECT_NE(r.statements[1].text().find("VALUES ('SALES', 'REGIONS', 'NAME', 'Land''s name')"), std::string::npos)
      << r.statements[1].text();
  r = RewriteForEngine("COMMENT ON TABLE T IS 'x'", {kServerPostgres, "SYSADM"});
  EXPECT_EQ(Joined(r), "COMMENT ON TABLE T IS 'x'");  // PostgreSQL's own
  // PostgreSQL: the labels table gets a schema of its own when the first label is kept.
  r = RewriteForEngine("LABEL ON TABLE T IS 'x'", {kServerPostgres, "SYSADM"});
  ASSERT_EQ(r.statements.size(), 3u);
  EXPECT_EQ(r.statements[0].text(), "CREATE SCHEMA IF NOT EXISTS sysadm");
  // With no owner written, the schema is looked up when the statement runs, and T is stored as t,
  // the way PostgreSQL folds unquoted names.
  EXPECT_NE(r.statements[2].text().find("(current_schema(), 't', '', 'x')"), std::string::npos);
}

// Engines report errors as offsets in the rewritten text, which SourceOffset turns back. Dropping
// "SYSADM." moves BAD from 40 to 33, so offset 33 has to give 40.
TEST(SqlText, PositionsMapBackToTheCallersText) {
  std::string sql = "SELECT * FROM SYSADM.T WHERE A = :1 AND BAD";
  Rewritten r = RewriteForEngine(sql, {kServerSqlite, "SYSADM"});
  // This refers into r, so it must not be used once r is assigned again below.
  const MappedText& m = r.statements[0];
  int at = static_cast<int>(m.text().find("BAD"));
  EXPECT_EQ(m.SourceOffset(at), static_cast<int>(sql.find("BAD")));
  EXPECT_EQ(m.SourceOffset(static_cast<int>(m.text().find("?1"))), static_cast<int>(sql.find(":1")));
  std::string oj = "SELECT * FROM A, B WHERE A.K = B.K(+) AND A.Z = 1";
  r = RewriteForEngine(oj, {kServerPostgres, "SYSADM"});
  const MappedText& m2 = r.statements[0];
  // The join condition moves ahead of WHERE here, so a single fixed shift could not map the
  // offset.
  EXPECT_EQ(m2.SourceOffset(static_cast<int>(m2.text().find("A.Z"))), static_cast<int>(oj.find("A.Z")));
  EXPECT_EQ(r.bind_count, 0);
}

TEST(SqlText, CommandTypes) {
  // Keywords count in either case, and a leading blank or parenthesis is passed over.
  struct { const char* sql; int type; } cases[] = {
      {"select 1", kCmdSelect}, {" (SELECT 1)", kCmdSelect}, {"INSERT INTO T VALUES (1)", kCmdInsert},
      {"update t set a = 1", kCmdUpdate}, {"DELETE FROM T", kCmdDelete}, {"COMMIT", kCmdCommit},
      {"rollback work", kCmdRollback}, {"CREATE TABLE T (A INT)", kCmdCreate}, {"CATALOG TABLE", kCmdCatalog},
  };
  for (auto& c : cases) EXPECT_EQ(CommandTypeOf(c.sql), c.type) << c.sql;
}

}  // namespace
