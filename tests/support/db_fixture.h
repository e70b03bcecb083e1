// The small database every database test runs on, made the same way on SQLite (a file
// in ORVEK_TEST_TMP) and on the private PostgreSQL cluster of pg_server.h.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/appkrn/db/engine.h"
#include "tests/support/pg_server.h"

namespace orvek_test {

// "LONG VARCHAR" is written as @LONG@ and becomes each engine's long text type.
inline const std::vector<std::string>& FixtureSql() {
  static const std::vector<std::string> sql = {
      "CREATE TABLE DEPT (DEPTNO SMALLINT NOT NULL PRIMARY KEY, NAME VARCHAR(20) NOT NULL, "
      "BUDGET DECIMAL(9,2), FOUNDED DATE)",
      "CREATE TABLE EMP (EMPNO INTEGER NOT NULL PRIMARY KEY, NAME VARCHAR(20) NOT NULL, "
      "DEPTNO SMALLINT REFERENCES DEPT (DEPTNO), SALARY DECIMAL(9,2), HIRED TIMESTAMP, START TIME, "
      "RATE FLOAT, CODE CHAR(3), NOTES @LONG@)",
      "CREATE UNIQUE INDEX EMP_NAME ON EMP (NAME)",
      "CREATE INDEX EMP_DEPT ON EMP (DEPTNO, SALARY DESC)",
      "CREATE TABLE LOG (MSG VARCHAR(40), AT DATE)",
      "CREATE VIEW EMPDEPT AS SELECT E.NAME, D.NAME AS DNAME FROM EMP E, DEPT D WHERE E.DEPTNO = D.DEPTNO",
      "INSERT INTO DEPT VALUES (10, 'Sales', 1000.50, '2001-02-03')",
      "INSERT INTO DEPT VALUES (20, 'Stock', NULL, NULL)",
      "INSERT INTO DEPT VALUES (30, 'Empty', 0, '1999-12-31')",
      "INSERT INTO EMP VALUES (1, 'Ada', 10, 2500.25, '2020-01-02 08:30:00', '08:30:00', 1.5, 'A1 ', 'short note')",
      "INSERT INTO EMP VALUES (2, 'Bert', 10, -12.5, NULL, NULL, NULL, NULL, NULL)",
      "INSERT INTO EMP VALUES (3, 'Cleo', 20, 0, '1999-12-31 23:59:59', '23:59:59', -0.25, 'C', NULL)",
      "INSERT INTO EMP VALUES (4, 'Dora', NULL, NULL, NULL, NULL, NULL, NULL, NULL)",
      "INSERT INTO LOG VALUES ('one', '2020-05-06')",
      "INSERT INTO LOG VALUES ('one', '2020-05-06')",
  };
  return sql;
}

inline std::string TestTmp() {
  const char* t = getenv("ORVEK_TEST_TMP");
  std::string d = t ? t : "/tmp/orvek-test";
  std::filesystem::create_directories(d);
  return d;
}

// Where each engine's copy of the fixture lives.
struct EngineTarget {
  int server_type;
  std::string where;   // SQLite: file path; PostgreSQL: libpq connection string
};

// Builds the fixture afresh under name (a file name or a database name).
inline EngineTarget MakeFixture(int server_type, const std::string& name) {
  using namespace appkrn::db;
  EngineTarget t{server_type, ""};
  if (server_type == kServerSqlite) {
    t.where = TestTmp() + "/" + name + ".sqlite";
    std::filesystem::remove(t.where);
    std::filesystem::remove(t.where + "-wal");
    std::filesystem::remove(t.where + "-shm");
  } else {
    PgServer& pg = PgServer::Shared();
    if (!pg.ok()) {
      ADD_FAILURE() << "PostgreSQL test server: " << pg.error();
      return t;
    }
    EXPECT_TRUE(pg.Psql("DROP DATABASE IF EXISTS " + name + "; CREATE DATABASE " + name + ";"));
    t.where = pg.ConnInfo(name);
  }
  DbError err;
  auto c = server_type == kServerSqlite ? OpenSqlite(t.where, true, err) : OpenPostgres(t.where, "", "", err);
  if (!c) {
    ADD_FAILURE() << "cannot open the fixture: " << err.message;
    return t;
  }
  for (std::string s : FixtureSql()) {
    size_t p = s.find("@LONG@");
    if (p != std::string::npos) s.replace(p, 6, server_type == kServerSqlite ? "LONG VARCHAR" : "TEXT");
    EXPECT_TRUE(c->Exec(s, err)) << s << ": " << err.message;
  }
  return t;
}

inline std::unique_ptr<appkrn::db::Connection> OpenTarget(const EngineTarget& t) {
  appkrn::db::DbError err;
  // Another user that gives up on a lock soon: tests that show a lock need not wait long.
  auto c = t.server_type == appkrn::db::kServerSqlite ? appkrn::db::OpenSqlite(t.where, false, err, {false, 250})
                                                      : appkrn::db::OpenPostgres(t.where, "", "", err);
  EXPECT_TRUE(c) << err.message;
  return c;
}

inline std::string EngineName(const ::testing::TestParamInfo<int>& i) {
  return i.param == appkrn::db::kServerSqlite ? "SQLite" : "PostgreSQL";
}

}  // namespace orvek_test
