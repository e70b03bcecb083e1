// The dialect rewrites: binds outside literals, owner names, outer joins, the DDL forms
// the engines lack, and error positions mapped back into the caller's text.
#include <gtest/gtest.h>

#include "platform/appkrn/db/engine.h"
#include "platform/appkrn/db/sql_text.h"

using namespace appkrn::db;

namespace {

std::string Joined(const Rewritten& r) {
  std::string s;
  for (auto& m : r.statements) s += (s.empty() ? "" : " ; ") + m.text();
  return s.empty() ? "ERROR: " + r.error : s;
}

struct Case {
  const char* sql;
  const char* sqlite;
  const char* pg;
};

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
    {"ALTER TABLE T MODIFY A DECIMAL (7,2) NOT NULL", "ERROR: columns cannot be modified on this database",
     "ALTER TABLE T ALTER COLUMN A TYPE DECIMAL (7,2), ALTER COLUMN A SET NOT NULL"},
    {"ALTER TABLE T MODIFY A  NULL ", "ERROR: columns cannot be modified on this database",
     "ALTER TABLE T ALTER COLUMN A DROP NOT NULL"},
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

TEST(SqlText, LabelsGoToTheSideTable) {
  Rewritten r = RewriteForEngine("LABEL ON COLUMN SALES.REGIONS.NAME IS 'Land''s name'", {kServerSqlite, "SYSADM"});
  ASSERT_EQ(r.statements.size(), 2u);
  EXPECT_NE(r.statements[1].text().find("VALUES ('SALES', 'REGIONS', 'NAME', 'Land''s name')"), std::string::npos)
      << r.statements[1].text();
  r = RewriteForEngine("COMMENT ON TABLE T IS 'x'", {kServerPostgres, "SYSADM"});
  EXPECT_EQ(Joined(r), "COMMENT ON TABLE T IS 'x'");  // PostgreSQL's own
  r = RewriteForEngine("LABEL ON TABLE T IS 'x'", {kServerPostgres, "SYSADM"});
  ASSERT_EQ(r.statements.size(), 2u);
  EXPECT_NE(r.statements[1].text().find("(current_schema(), 't', '', 'x')"), std::string::npos);
}

TEST(SqlText, PositionsMapBackToTheCallersText) {
  std::string sql = "SELECT * FROM SYSADM.T WHERE A = :1 AND BAD";
  Rewritten r = RewriteForEngine(sql, {kServerSqlite, "SYSADM"});
  const MappedText& m = r.statements[0];
  int at = static_cast<int>(m.text().find("BAD"));
  EXPECT_EQ(m.SourceOffset(at), static_cast<int>(sql.find("BAD")));
  EXPECT_EQ(m.SourceOffset(static_cast<int>(m.text().find("?1"))), static_cast<int>(sql.find(":1")));
  std::string oj = "SELECT * FROM A, B WHERE A.K = B.K(+) AND A.Z = 1";
  r = RewriteForEngine(oj, {kServerPostgres, "SYSADM"});
  const MappedText& m2 = r.statements[0];
  EXPECT_EQ(m2.SourceOffset(static_cast<int>(m2.text().find("A.Z"))), static_cast<int>(oj.find("A.Z")));
  EXPECT_EQ(r.bind_count, 0);
}

TEST(SqlText, CommandTypes) {
  struct { const char* sql; int type; } cases[] = {
      {"select 1", kCmdSelect}, {" (SELECT 1)", kCmdSelect}, {"INSERT INTO T VALUES (1)", kCmdInsert},
      {"update t set a = 1", kCmdUpdate}, {"DELETE FROM T", kCmdDelete}, {"COMMIT", kCmdCommit},
      {"rollback work", kCmdRollback}, {"CREATE TABLE T (A INT)", kCmdCreate}, {"CATALOG TABLE", kCmdCatalog},
  };
  for (auto& c : cases) EXPECT_EQ(CommandTypeOf(c.sql), c.type) << c.sql;
}

}  // namespace
