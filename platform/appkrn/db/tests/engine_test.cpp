// The engines on their own: describe, bind, step, several open queries on one
// connection, error mapping, and a connection lost in the middle of a fetch.
#include <gtest/gtest.h>

#include "platform/appkrn/db/engine.h"
#include "platform/appkrn/db/sql_text.h"
#include "tests/support/db_fixture.h"

using namespace appkrn::db;
using namespace orvek_test;

namespace {

class Engine : public ::testing::TestWithParam<int> {
 protected:
  void SetUp() override {
    target_ = MakeFixture(GetParam(), "engine");
    conn_ = OpenTarget(target_);
    ASSERT_TRUE(conn_);
  }
  std::unique_ptr<Statement> Prep(const std::string& sql, DbError& err) {
    Rewritten r = RewriteForEngine(sql, {GetParam(), "SYSADM"});
    EXPECT_EQ(r.statements.size(), 1u) << r.error;
    if (r.statements.empty()) return nullptr;
    return conn_->Prepare(r.statements[0].text(), err);
  }
  EngineTarget target_;
  std::unique_ptr<Connection> conn_;
};

TEST_P(Engine, DescribesColumnTypes) {
  DbError err;
  auto st = Prep("SELECT EMPNO, DEPTNO, RATE, NAME, CODE, NOTES, SALARY, HIRED, START, COUNT(*) FROM EMP GROUP BY "
                 "EMPNO, DEPTNO, RATE, NAME, CODE, NOTES, SALARY, HIRED, START", err);
  ASSERT_TRUE(st) << err.message;
  struct { int type, length, scale; bool nullable; } want[] = {
      {kColInteger, 0, 0, false}, {kColSmallint, 0, 0, true}, {kColFloat, 0, 0, true}, {kColVarchar, 20, 0, false},
      {kColChar, 3, 0, true}, {kColLong, 0, 0, true}, {kColDecimal, 9, 2, true}, {kColDatetime, 0, 0, true},
      {kColTime, 0, 0, true}, {kColInteger, 0, 0, true}};
  ASSERT_EQ(st->ColumnCount(), 10);
  for (int i = 0; i < 10; ++i) {
    const ColumnInfo& c = st->Column(i);
    EXPECT_EQ(c.type, want[i].type) << c.name;
    if (want[i].length) {
      EXPECT_EQ(c.length, want[i].length) << c.name;
    }
    EXPECT_EQ(c.scale, want[i].scale) << c.name;
    EXPECT_EQ(c.nullable, want[i].nullable) << c.name;
  }
}

TEST_P(Engine, BindsAndSteps) {
  DbError err;
  auto st = Prep("SELECT NAME, SALARY FROM EMP WHERE DEPTNO = :1 AND NAME <> ':2' ORDER BY EMPNO", err);
  ASSERT_TRUE(st) << err.message;
  EXPECT_EQ(st->ParamCount(), 1);
  BindValue v;
  v.kind = ValueKind::Integer;
  v.i = 10;
  st->Bind(1, v);
  ASSERT_TRUE(st->Execute(err)) << err.message;
  std::vector<std::string> names;
  while (st->Step(err) == 1) names.emplace_back(st->Text(0));
  EXPECT_EQ(names, (std::vector<std::string>{"Ada", "Bert"}));
  // Executed again with a new value.
  v.i = 20;
  st->Bind(1, v);
  ASSERT_TRUE(st->Execute(err));
  ASSERT_EQ(st->Step(err), 1);
  EXPECT_EQ(st->Text(0), "Cleo");
  EXPECT_EQ(st->Step(err), 0);
}

TEST_P(Engine, SeveralQueriesOpenOnOneConnection) {
  DbError err;
  auto a = Prep("SELECT EMPNO FROM EMP ORDER BY EMPNO", err);
  auto b = Prep("SELECT DEPTNO FROM DEPT ORDER BY DEPTNO", err);
  auto u = Prep("UPDATE LOG SET MSG = 'two'", err);
  ASSERT_TRUE(a && b && u);
  ASSERT_TRUE(a->Execute(err) && b->Execute(err));
  std::string seq;
  for (int i = 0; i < 3; ++i) {
    ASSERT_EQ(a->Step(err), 1);
    seq += std::to_string(a->Int(0)) + ",";
    ASSERT_EQ(b->Step(err), 1);
    seq += std::to_string(b->Int(0)) + ";";
    if (i == 0) {
      ASSERT_TRUE(u->Execute(err)) << err.message;
    }
  }
  EXPECT_EQ(seq, "1,10;2,20;3,30;");
  EXPECT_EQ(u->Changes(), 2);
}

// A whole row read at once gives what the calls per value give: NULLs apart from empty
// texts, integers to both ends of their range.
TEST_P(Engine, ReadsARowAtOnceAsValueByValue) {
  DbError err;
  std::string sql = GetParam() == kServerPostgres
                        ? "SELECT CAST(NULL AS INTEGER), CAST('' AS VARCHAR(5)), CAST(-5 AS SMALLINT), "
                          "CAST(-9223372036854775807 - 1 AS BIGINT), CAST(9223372036854775807 AS BIGINT), "
                          "CAST(-123456789012345678 AS BIGINT), 'x', CAST(NULL AS VARCHAR(3)), TRUE, 2.5"
                        : "SELECT NULL, '', -5, -9223372036854775807 - 1, 9223372036854775807, "
                          "-123456789012345678, 'x', NULL, 1, 2.5";
  auto st = conn_->Prepare(sql, err);
  ASSERT_TRUE(st) << err.message;
  ASSERT_TRUE(st->Execute(err)) << err.message;
  ASSERT_EQ(st->Step(err), 1);
  constexpr int n = 10;
  ValueKind kinds[n] = {};
  int64_t ints[n] = {};
  double reals[n] = {};
  std::string_view texts[n] = {};
  st->ReadRow(n, kinds, ints, reals, texts);
  const ValueKind want[n] = {ValueKind::Null, ValueKind::Text, ValueKind::Integer, ValueKind::Integer,
                             ValueKind::Integer, ValueKind::Integer, ValueKind::Text, ValueKind::Null,
                             ValueKind::Integer, GetParam() == kServerPostgres ? ValueKind::Text : ValueKind::Real};
  const int64_t want_int[n] = {0, 0, -5, INT64_MIN, INT64_MAX, -123456789012345678, 0, 0, 1, 0};
  for (int i = 0; i < n; ++i) {
    EXPECT_EQ(kinds[i], want[i]) << i;
    EXPECT_EQ(kinds[i], st->Kind(i)) << i;
    EXPECT_EQ(ints[i], want_int[i]) << i;
    if (kinds[i] == ValueKind::Integer) {
      EXPECT_EQ(ints[i], st->Int(i)) << i;
    }
    if (kinds[i] == ValueKind::Text) {
      EXPECT_EQ(texts[i], st->Text(i)) << i;
    }
  }
  EXPECT_EQ(texts[1], "");
  EXPECT_EQ(texts[6], "x");
  if (GetParam() == kServerPostgres) {
    EXPECT_EQ(texts[9], "2.5");
  } else {
    EXPECT_EQ(reals[9], 2.5);
  }
}

// A long value bound for a binary column goes as bytes: the engine tells which parameters
// set one (SQLite from the statement's text, which names the column).
TEST_P(Engine, TellsTheParametersThatSetABinaryColumn) {
  DbError err;
  bool pg = GetParam() == kServerPostgres;
  ASSERT_TRUE(conn_->Exec(std::string("CREATE TABLE PB (ID INTEGER, IMG ") + (pg ? "BYTEA" : "BLOB") + ", NOTE " +
                              (pg ? "TEXT" : "LONG VARCHAR") + ")",
                          err))
      << err.message;
  struct Case {
    const char* sql;
    std::vector<bool> binary;
  } cases[] = {
      {"UPDATE PB SET NOTE = :1, IMG = :2 WHERE ID = :3", {false, true, false}},
      {"UPDATE PB SET NOTE = 'a = ?1', \"img\" = :1 WHERE ID = :2", {true, false}},
      {"INSERT INTO PB (ID, IMG, NOTE) VALUES (:1, :2, :3)", {false, true, false}},
      {"INSERT INTO PB (IMG, ID) VALUES (:1, :2), (:3, :4)", {true, false, true, false}},
      {"INSERT INTO PB (NOTE, ID, IMG) VALUES (UPPER(:1), :2 + 1, :3)", {false, false, true}},
      {"SELECT NOTE FROM PB WHERE ID = :1", {false}},
  };
  for (const Case& c : cases) {
    auto st = Prep(c.sql, err);
    ASSERT_TRUE(st) << c.sql << ": " << err.message;
    ASSERT_EQ(st->ParamCount(), static_cast<int>(c.binary.size())) << c.sql;
    for (size_t n = 0; n < c.binary.size(); ++n)
      EXPECT_EQ(st->ParamIsBinary(static_cast<int>(n) + 1), c.binary[n]) << c.sql << " :" << n + 1;
  }
}

TEST_P(Engine, MapsErrors) {
  struct { const char* sql; int code; const char* at; } cases[] = {
      {"SELECT * FROM NOSUCH", kErrObjectNotFound, "NOSUCH"},
      {"SELECT NAME FROM EMP WHERE", kErrSyntax, nullptr},
      {"INSERT INTO EMP (EMPNO, NAME) VALUES (1, 'Eve')", kErrDuplicateKey, nullptr},
      {"INSERT INTO EMP (EMPNO, NAME) VALUES (9, 'Ada')", kErrDuplicateKey, nullptr},
      {"INSERT INTO EMP (EMPNO) VALUES (9)", kErrNotNull, nullptr},
      {"INSERT INTO EMP (EMPNO, NAME, DEPTNO) VALUES (9, 'Eve', 99)", kErrConstraint, nullptr},
  };
  for (auto& c : cases) {
    DbError err;
    auto st = Prep(c.sql, err);
    if (st) st->Execute(err);
    EXPECT_EQ(err.code, c.code) << c.sql << ": " << err.message;
    if (c.at) {
      EXPECT_EQ(err.position, static_cast<int>(std::string(c.sql).find(c.at))) << c.sql;
    }
  }
}

TEST_P(Engine, PlansAStatement) {
  DbError err;
  auto st = Prep("SELECT * FROM EMP WHERE NAME = :1", err);
  ASSERT_TRUE(st);
  std::string plan;
  ASSERT_TRUE(st->Plan(plan, err)) << err.message;
  EXPECT_NE(plan.find('\n'), std::string::npos);
  EXPECT_NE(Upper(plan).find("EMP"), std::string::npos) << plan;
}

INSTANTIATE_TEST_SUITE_P(Both, Engine, ::testing::Values(kServerSqlite, kServerPostgres), EngineName);

// Held cursors read a batch at a time; a reader has further FETCHes on their way while
// it hands out rows. Either way the loss ends the read with a clear error, never as if
// the rows had all been read, and the dead connection cleans up without a hang.
TEST(PostgresEngine, LostConnectionMidFetchIsAClearError) {
  EngineTarget t = MakeFixture(kServerPostgres, "lost");
  for (bool reader : {false, true}) {
    SCOPED_TRACE(reader ? "reader, FETCHes on their way" : "held cursor");
    auto conn = OpenTarget(t);
    ASSERT_TRUE(conn);
    conn->SetStreaming(reader);
    DbError err;
    auto pid = conn->Prepare("SELECT pg_backend_pid()", err);
    ASSERT_TRUE(pid && pid->Execute(err) && pid->Step(err) == 1);
    std::string backend(pid->Text(0));
    pid.reset();
    const int total = 50000;
    auto st = conn->Prepare("SELECT g FROM generate_series(1, " + std::to_string(total) + ") g", err);
    ASSERT_TRUE(st && st->Execute(err));
    // Past the first batch, so that a reader has its next ones asked for.
    int rc = 1, rows = 0;
    while (rows < 1100 && (rc = st->Step(err)) == 1) ++rows;
    ASSERT_EQ(rc, 1) << err.message;
    auto killer = OpenTarget(t);
    // Waits until the backend is gone: a signal taken late on a loaded machine would let the
    // rest of the rows arrive first.
    auto k = killer->Prepare("SELECT pg_terminate_backend(" + backend + ", 10000)", err);
    ASSERT_TRUE(k && k->Execute(err));
    while (rows < total && (rc = st->Step(err)) == 1) ++rows;
    EXPECT_EQ(rc, -1);
    EXPECT_LT(rows, total);
    EXPECT_EQ(err.code, kErrConnectionLost) << err.native << " " << err.message;
    EXPECT_FALSE(conn->Alive());
    // Later statements on the dead connection fail as lost too.
    err.Clear();
    EXPECT_FALSE(conn->Prepare("SELECT 1", err));
    EXPECT_EQ(err.code, kErrConnectionLost) << err.message;
    st.reset();  // no crash cleaning up on a dead connection
  }
}


// On a reader (one cursor's own connection, rows streamed) another statement may plan,
// prepare, run or go away while a query is mid-result: the query then still delivers
// every row, or fails loudly; it never ends early as if its rows were all read.
TEST(PostgresEngine, OtherStatementsNeverCutAnOpenReadShort) {
  EngineTarget t = MakeFixture(kServerPostgres, "cut");
  {
    auto setup = OpenTarget(t);
    ASSERT_TRUE(setup);
    DbError err;
    ASSERT_TRUE(setup->Exec("CREATE TABLE BIG AS SELECT g FROM generate_series(1, 5000) g", err)) << err.message;
    ASSERT_TRUE(setup->Exec("CREATE TABLE SIDE (N INTEGER)", err)) << err.message;
  }
  auto conn = OpenTarget(t);
  ASSERT_TRUE(conn);
  conn->SetStreaming(true);
  struct Case {
    const char* what;
    const char* query;  // the read that is interrupted
    bool may_fail;      // a row-by-row read cannot keep its rows: it fails instead
  };
  const Case cases[] = {
      {"plan", "SELECT g FROM BIG ORDER BY g", false},
      {"destroy", "SELECT g FROM BIG ORDER BY g", false},
      {"prepare", "SELECT g FROM BIG ORDER BY g", false},
      {"query", "SELECT g FROM BIG ORDER BY g", false},
      {"lock", "SELECT g FROM BIG ORDER BY g", false},
      {"exec", "SELECT g FROM BIG ORDER BY g", false},
      {"change", "SELECT g FROM BIG ORDER BY g", false},
      {"plan", "SELECT g FROM BIG ORDER BY g FOR UPDATE", true},
      {"destroy", "SELECT g FROM BIG ORDER BY g FOR UPDATE", true},
      {"prepare", "SELECT g FROM BIG ORDER BY g FOR UPDATE", true},
      {"query", "SELECT g FROM BIG ORDER BY g FOR UPDATE", true},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(std::string(k.what) + ": " + k.query);
    DbError err;
    auto first = conn->Prepare(k.query, err);
    auto other = conn->Prepare("SELECT g FROM BIG WHERE g <= 1200 ORDER BY g DESC", err);
    ASSERT_TRUE(first && other) << err.message;
    ASSERT_TRUE(first->Execute(err)) << err.message;
    int64_t sum = 0, rows = 0;
    int rc = 1;
    for (; rows < 1500 && (rc = first->Step(err)) == 1; ++rows) sum += first->Int(0);
    ASSERT_EQ(rc, 1) << err.message;
    std::string what = k.what;
    if (what == "plan") {
      std::string plan;
      ASSERT_TRUE(other->Plan(plan, err)) << err.message;
      EXPECT_NE(Upper(plan).find("BIG"), std::string::npos) << plan;
    } else if (what == "destroy") {
      other.reset();
    } else if (what == "lock") {
      // A locking read amid the reads keeps no lock once it has run.
      auto lock = conn->Prepare("SELECT g FROM BIG WHERE g = 7 FOR UPDATE", err);
      ASSERT_TRUE(lock && lock->Execute(err) && lock->Step(err) == 1) << err.message;
      EXPECT_EQ(lock->Int(0), 7);
      auto rival = OpenTarget(t);
      ASSERT_TRUE(rival);
      auto take = rival->Prepare("SELECT g FROM BIG WHERE g = 7 FOR UPDATE NOWAIT", err);
      ASSERT_TRUE(take);
      EXPECT_TRUE(take->Execute(err)) << err.message;
    } else if (what == "exec") {
      ASSERT_TRUE(conn->Exec("SET LOCAL statement_timeout = 0", err)) << err.message;
    } else if (what == "change") {
      // A change runs its savepoint, itself and its release as one pipeline of its own.
      auto ins = conn->Prepare("INSERT INTO SIDE VALUES (1)", err);
      ASSERT_TRUE(ins && ins->Execute(err)) << err.message;
      EXPECT_EQ(ins->Changes(), 1);
    } else if (what == "prepare") {
      auto more = conn->Prepare("SELECT COUNT(*) FROM BIG", err);
      ASSERT_TRUE(more) << err.message;
    } else {
      ASSERT_TRUE(other->Execute(err)) << err.message;
      int64_t osum = 0;
      int orc;
      while ((orc = other->Step(err)) == 1) osum += other->Int(0);
      EXPECT_EQ(orc, 0) << err.message;
      EXPECT_EQ(osum, 1200 * 1201 / 2);
    }
    while ((rc = first->Step(err)) == 1) {
      sum += first->Int(0);
      ++rows;
    }
    if (rc == -1 && k.may_fail) {
      EXPECT_TRUE(err.Failed());
      EXPECT_FALSE(err.message.empty());
    } else {
      EXPECT_EQ(rc, 0) << err.message;
      EXPECT_EQ(rows, 5000);
      EXPECT_EQ(sum, int64_t{5000} * 5001 / 2);
    }
    // The connection is usable afterwards.
    auto check = conn->Prepare("SELECT COUNT(*) FROM BIG", err);
    ASSERT_TRUE(check && check->Execute(err) && check->Step(err) == 1) << err.message;
    EXPECT_EQ(check->Int(0), 5000);
  }
}

// A read that fails ends the read transaction it shares: the other reads in it then fail
// loudly too, and the connection reads afresh afterwards.
TEST(PostgresEngine, AFailedReadFailsTheOthersLoudly) {
  EngineTarget t = MakeFixture(kServerPostgres, "failread");
  auto conn = OpenTarget(t);
  ASSERT_TRUE(conn);
  DbError err;
  ASSERT_TRUE(conn->Exec("CREATE TABLE BIG AS SELECT g FROM generate_series(1, 5000) g", err)) << err.message;
  conn->SetStreaming(true);
  auto first = conn->Prepare("SELECT g FROM BIG ORDER BY g", err);
  auto failing = conn->Prepare("SELECT 1 / (g - 3000) FROM BIG", err);
  ASSERT_TRUE(first && failing) << err.message;
  ASSERT_TRUE(first->Execute(err)) << err.message;
  int64_t rows = 0;
  int rc = 1;
  for (; rows < 1500 && (rc = first->Step(err)) == 1; ++rows) {
  }
  ASSERT_EQ(rc, 1) << err.message;
  ASSERT_TRUE(failing->Execute(err)) << err.message;
  while ((rc = failing->Step(err)) == 1) {
  }
  EXPECT_EQ(rc, -1);
  EXPECT_EQ(err.code, kErrBadValue) << err.message;
  err.Clear();
  while ((rc = first->Step(err)) == 1) ++rows;
  if (rc == 0) {
    EXPECT_EQ(rows, 5000);
  } else {
    EXPECT_EQ(rc, -1);
    EXPECT_TRUE(err.Failed());
  }
  auto check = conn->Prepare("SELECT COUNT(*) FROM BIG", err);
  ASSERT_TRUE(check && check->Execute(err) && check->Step(err) == 1) << err.message;
  EXPECT_EQ(check->Int(0), 5000);
}

// A read's transaction, cursor and first batch go out together: a failure at its cursor
// or at its first rows is its own error, alone or amid another open read, and leaves the
// connection reading afresh. Failing at its cursor (the savepoint of a read that joins)
// keeps the other read whole; failing at its rows ends their shared transaction, so the
// other read either has its rows already or fails loudly.
TEST(PostgresEngine, AReadFailingAtItsStartIsAClearError) {
  EngineTarget t = MakeFixture(kServerPostgres, "failstart");
  auto conn = OpenTarget(t);
  ASSERT_TRUE(conn);
  DbError err;
  ASSERT_TRUE(conn->Exec("CREATE TABLE BIG AS SELECT g FROM generate_series(1, 5000) g", err)) << err.message;
  conn->SetStreaming(true);
  struct Case {
    const char* what;
    const char* query;
    bool amid_other;
  } cases[] = {
      {"at its cursor", "SELECT 1 / 0 FROM BIG", false},
      {"at its cursor, amid another read", "SELECT 1 / 0 FROM BIG", true},
      {"at its first rows", "SELECT 1 / (g - g) FROM BIG", false},
      {"at its first rows, amid another read", "SELECT 1 / (g - g) FROM BIG", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    err.Clear();
    auto other = conn->Prepare("SELECT g FROM BIG ORDER BY g", err);
    auto failing = conn->Prepare(c.query, err);
    ASSERT_TRUE(other && failing) << err.message;
    int64_t rows = 0;
    int rc = 1;
    if (c.amid_other) {
      ASSERT_TRUE(other->Execute(err)) << err.message;
      for (; rows < 1500 && (rc = other->Step(err)) == 1; ++rows) {
      }
      ASSERT_EQ(rc, 1) << err.message;
    }
    bool ran = failing->Execute(err);
    if (ran) rc = failing->Step(err);
    EXPECT_TRUE(!ran || rc == -1);
    EXPECT_EQ(err.code, kErrBadValue) << err.message;
    if (c.amid_other) {
      err.Clear();
      while ((rc = other->Step(err)) == 1) ++rows;
      bool at_cursor = std::string(c.what).find("cursor") != std::string::npos;
      if (at_cursor || rc == 0) {
        EXPECT_EQ(rc, 0) << err.message;
        EXPECT_EQ(rows, 5000);
      } else {
        EXPECT_EQ(rc, -1);
        EXPECT_TRUE(err.Failed());
      }
    }
    err.Clear();
    auto check = conn->Prepare("SELECT COUNT(*) FROM BIG", err);
    ASSERT_TRUE(check && check->Execute(err) && check->Step(err) == 1) << err.message;
    EXPECT_EQ(check->Int(0), 5000);
  }
}

// Inside a transaction a statement is prepared and described under a savepoint: a
// failure names its own fault and position and leaves the transaction's work in place.
// Nullability comes from each table of a join.
TEST(PostgresEngine, PreparingInATransactionKeepsItsWork) {
  EngineTarget t = MakeFixture(kServerPostgres, "preptxn");
  auto conn = OpenTarget(t);
  ASSERT_TRUE(conn);
  DbError err;
  ASSERT_TRUE(conn->Exec("BEGIN", err)) << err.message;
  ASSERT_TRUE(conn->Exec("INSERT INTO LOG VALUES ('kept', NULL)", err)) << err.message;
  const char* bad[] = {"SELECT NOSUCH FROM EMP", "SELECT * FROM NOSUCH"};
  for (const char* sql : bad) {
    SCOPED_TRACE(sql);
    err.Clear();
    EXPECT_FALSE(conn->Prepare(sql, err));
    EXPECT_TRUE(err.code == kErrSyntax || err.code == kErrObjectNotFound) << err.message;
    EXPECT_EQ(err.position, static_cast<int>(std::string(sql).find("NOSUCH")));
    EXPECT_TRUE(conn->InTransaction());
  }
  err.Clear();
  auto st = conn->Prepare("SELECT E.NAME, E.DEPTNO, D.NAME, D.BUDGET, L.MSG FROM EMP E, DEPT D, LOG L "
                          "WHERE E.DEPTNO = D.DEPTNO AND L.MSG = 'kept'", err);
  ASSERT_TRUE(st) << err.message;
  const bool nullable[] = {false, true, false, true, true};
  for (int i = 0; i < 5; ++i) EXPECT_EQ(st->Column(i).nullable, nullable[i]) << i;
  ASSERT_TRUE(st->Execute(err) && st->Step(err) == 1) << err.message;
  EXPECT_EQ(st->Text(4), "kept");
  st.reset();
  ASSERT_TRUE(conn->Exec("COMMIT", err)) << err.message;
}

// The columns `sql` prepares to on `conn` (-1 when it does not prepare).
int PreparedColumns(Connection& conn, const std::string& sql) {
  DbError err;
  auto st = conn.Prepare(sql, err);
  EXPECT_TRUE(st) << err.message;
  return st ? st->ColumnCount() : -1;
}

// A statement let go comes back for the same text with its binds cleared, and is
// described anew once the schema changed: on its own connection, on another one, or in temp.
TEST(SqliteEngine, KeptStatementsComeBackClearedAndFollowTheSchema) {
  EngineTarget target = MakeFixture(kServerSqlite, "kept");
  auto conn = OpenTarget(target);
  auto other = OpenTarget(target);
  ASSERT_TRUE(conn && other);
  DbError err;
  auto columns = [&](const std::string& sql) { return PreparedColumns(*conn, sql); };
  ASSERT_TRUE(conn->Exec("CREATE TABLE KEPT (A INTEGER); INSERT INTO KEPT VALUES (7), (8)", err)) << err.message;
  const std::string query = "SELECT A FROM KEPT WHERE A = ?1 OR ?1 IS NULL";
  auto st = conn->Prepare(query, err);
  ASSERT_TRUE(st) << err.message;
  BindValue v;
  v.kind = ValueKind::Integer;
  v.i = 7;
  st->Bind(1, v);
  ASSERT_TRUE(st->Execute(err) && st->Step(err) == 1) << err.message;
  EXPECT_EQ(st->Int(0), 7);
  st.reset();  // let go in the middle of its read
  st = conn->Prepare(query, err);
  ASSERT_TRUE(st && st->Execute(err)) << err.message;
  int rows = 0;
  while (st->Step(err) == 1) ++rows;
  EXPECT_EQ(rows, 2) << "read from the start, without the bind of its last use";
  EXPECT_EQ(st->Column(0).type, kColInteger);
  st.reset();

  struct Change {
    Connection* on;
    const char* sql;
    const char* query;
    int before, after;
  };
  const Change changes[] = {
      {conn.get(), "ALTER TABLE KEPT ADD COLUMN B INTEGER", "SELECT * FROM KEPT", 1, 2},
      {other.get(), "ALTER TABLE KEPT ADD COLUMN C INTEGER", "SELECT * FROM KEPT", 2, 3},
      {conn.get(), "DROP VIEW TV; CREATE TEMP VIEW TV AS SELECT 1 AS X, 2 AS Y", "SELECT * FROM TV", 1, 2},
      // Typed columns: the statement is kept, and only temp's schema changes.
      {conn.get(), "DROP TABLE TT; CREATE TEMP TABLE TT (A INTEGER, B INTEGER)", "SELECT * FROM TT", 1, 2},
  };
  ASSERT_TRUE(conn->Exec("CREATE TEMP VIEW TV AS SELECT 1 AS X", err)) << err.message;
  ASSERT_TRUE(conn->Exec("CREATE TEMP TABLE TT (A INTEGER)", err)) << err.message;
  for (const Change& c : changes) {
    EXPECT_EQ(columns(c.query), c.before) << c.sql;
    EXPECT_EQ(columns(c.query), c.before) << c.sql << " (kept)";
    ASSERT_TRUE(c.on->Exec(c.sql, err)) << err.message;
    // A statement that reads the table brings another connection's schema into this one's.
    ASSERT_TRUE(conn->Exec("SELECT COUNT(*) FROM KEPT", err)) << err.message;
    EXPECT_EQ(columns(c.query), c.after) << c.sql;
  }
}

// Statements taken one after another share one read of the schema's version, and
// whatever runs on the connection (here a kept statement, taken without a read, then
// run) may bring another connection's change in: the next take reads the version anew.
TEST(SqliteEngine, KeptStatementsFollowAChangeAnyStatementBringsIn) {
  EngineTarget target = MakeFixture(kServerSqlite, "kept_runs");
  auto conn = OpenTarget(target);
  auto other = OpenTarget(target);
  ASSERT_TRUE(conn && other);
  DbError err;
  ASSERT_TRUE(conn->Exec("CREATE TABLE RUNS (A INTEGER); INSERT INTO RUNS VALUES (1)", err)) << err.message;
  const std::string query = "SELECT * FROM RUNS", probe = "SELECT A FROM RUNS WHERE A = 1";
  auto columns = [&] { return PreparedColumns(*conn, query); };
  conn->Prepare(probe, err).reset();  // kept
  EXPECT_EQ(columns(), 1);
  ASSERT_TRUE(other->Exec("ALTER TABLE RUNS ADD COLUMN B INTEGER", err)) << err.message;
  {
    auto st = conn->Prepare(probe, err);
    ASSERT_TRUE(st) << err.message;
    ASSERT_TRUE(st->Execute(err) && st->Step(err) == 1) << err.message;
  }
  EXPECT_EQ(columns(), 2);
}

// A schema change rolled back puts the schema's version back where it was, so the next
// change gives the same version to another schema: a statement described under the
// rolled-back one must not come back.
TEST(SqliteEngine, KeptStatementsDoNotOutliveARolledBackSchema) {
  EngineTarget target = MakeFixture(kServerSqlite, "kept_rollback");
  auto conn = OpenTarget(target);
  ASSERT_TRUE(conn);
  DbError err;
  auto columns = [&](const std::string& sql) { return PreparedColumns(*conn, sql); };
  struct Case {
    const char *begin, *undo;
  };
  const Case cases[] = {{"BEGIN", "ROLLBACK"}, {"SAVEPOINT S", "ROLLBACK TO S; RELEASE S"}};
  int n = 0;
  for (const Case& c : cases) {
    const std::string table = "UNDONE" + std::to_string(++n), query = "SELECT * FROM " + table;
    ASSERT_TRUE(conn->Exec(c.begin, err)) << err.message;
    ASSERT_TRUE(conn->Exec("CREATE TABLE " + table + " (A INTEGER)", err)) << err.message;
    EXPECT_EQ(columns(query), 1) << c.undo;  // let go, kept
    ASSERT_TRUE(conn->Exec(c.undo, err)) << err.message;
    ASSERT_TRUE(conn->Exec("CREATE TABLE " + table + " (A INTEGER, B TEXT, C REAL)", err)) << err.message;
    EXPECT_EQ(columns(query), 3) << c.undo;
  }
}

}  // namespace
