// A form query on a 100,000-row table to its first row, on SQLite (/0) and on the private
// PostgreSQL server on loopback (/1): the statement layer's "SELECT" built from a
// definition of eight columns, described, prepared and executed on a scroll cursor, its
// privileges and update key settled (steps 0x3035), then its first row fetched; the
// statement made and destroyed in each pass, as a form opens its query. And the form's
// fields moving next through the 32,752 rows a form holds of that table, on SQLite (/0)
// and on PostgreSQL (/1), each row fetched once into the row cache's hidden table and read
// into the statement's buffers as display text, against a plain sqlite3_step loop, and a
// libpq loop in single-row mode, reading the same rows.
#include <benchmark/benchmark.h>
#include <libpq-fe.h>
#include <sqlite3.h>

#include <algorithm>
#include <cstring>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "bench/raw_sqlite.h"
#include "form/core/form_internal.h"
#include "form/runtime/row_cache.h"
#include "platform/appkrn/appkrn_table.h"
#include "form/runtime/sqle_statement.h"
#include "tests/support/pg_server.h"

namespace {

// Compares the form's way of reading a table with plain database loops over the same data. The
// form benchmarks write a configuration naming the database, start the statement layer, add a
// connection and then time statements made from a Definition that Owner hands out. One stops at
// the first row; the cache benchmarks go on to row kFormRows, step by step or in one jump. Filling
// the tables stays outside the timed loops.
constexpr int kRows = 100000;
// Each entry has room for 7 characters and a NUL. The raw queries below spell out the same columns
// in the same order, so a change here must be made there too.
const char kColumnNames[][8] = {"ID", "NAME", "CITY", "CODE", "PRICE", "DAY", "NOTE", "QTY"};
const char kMake[] =
    "CREATE TABLE LEDGER (ID INTEGER PRIMARY KEY, NAME VARCHAR(20) NOT NULL, CITY VARCHAR(18), CODE SMALLINT, "
    "PRICE DECIMAL(11,2), DAY DATE, NOTE VARCHAR(30), QTY INTEGER);";

// The definition: the table list and the column list as double-NUL lists.
struct Definition {
  // Both contain NULs, so their length is size(), not strlen. Owner passes out pointers into them,
  // so a Definition must outlive the statements made from it.
  std::string tables, columns;
  // An empty creator leaves the table unqualified; columns carry the table name only. SYSADM
  // without lower gives SYSADM.LEDGER and two NULs, 15 bytes, and columns from LEDGER.ID on. An
  // empty creator with lower gives ledger and ledger.id, the case to which PostgreSQL folds
  // unquoted names.
  Definition(const std::string& creator, bool lower) {
    std::string table = lower ? "ledger" : "LEDGER";
    tables = (creator.empty() ? table : creator + "." + table) + '\0' + '\0';
    for (const char* c : kColumnNames) {
      std::string column = c;
      // tolower is defined only for unsigned char values and EOF, hence the inner cast.
      if (lower)
        for (char& ch : column) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
      columns += table + "." + column + '\0';
    }
    columns += '\0';
  }
};

bool MakeSqlite(const std::string& file) {
  // A file left by an earlier run is taken as it is, so after a change to kMake, kRows or the
  // INSERT it must be deleted by hand.
  if (std::filesystem::exists(file)) return true;
  sqlite3* db = nullptr;
  if (sqlite3_open(file.c_str(), &db) != SQLITE_OK) return false;
  // Ids run from 1 to 100000. Row 12345 gets City 26, code 45, price 23.45 and quantity 45;
  // dividing by 100.0 instead of 100 keeps the cents.
  std::string make = std::string(kMake) +
      "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " + std::to_string(kRows) + ") "
      "INSERT INTO LEDGER SELECT i, 'Name ' || i, 'City ' || (i % 97), i % 300, (i % 10000) / 100.0, "
      "date('2020-01-01', '+' || (i % 1000) || ' days'), 'Note ' || i, i % 50 FROM n;";
  bool ok = sqlite3_exec(db, make.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK;
  sqlite3_close(db);
  return ok;
}

// Unlike the SQLite file, this database is dropped and filled again on each call. ANALYZE gives
// the planner statistics for the new rows.
bool MakePostgres(const orvek_test::PgServer& server) {
  return server.Psql("DROP DATABASE IF EXISTS formquerybench; CREATE DATABASE formquerybench;") &&
         server.Psql(std::string(kMake) + "INSERT INTO LEDGER SELECT i, 'Name ' || i, 'City ' || (i % 97), i % 300, "
                     "(i % 10000) / 100.0, DATE '2020-01-01' + (i % 1000), 'Note ' || i, i % 50 FROM "
                     "generate_series(1, " + std::to_string(kRows) + ") AS i; ANALYZE LEDGER;",
                     "formquerybench");
}

// The statement calls this with the Definition's address in data. The lists are lent, not copied
// here, and their lengths include the closing NULs. Binding a column is answered with 1 without
// further work; the default procedure handles the rest.
LRESULT Owner(SqleStatement* s, LPARAM data, WORD notification, LPARAM p1, LPARAM p2) {
  if (notification == SQLEN_GETDEFINITION) {
    auto* definition = reinterpret_cast<const Definition*>(data);
    auto* d = reinterpret_cast<SqleDefinition*>(p1);
    d->tables = definition->tables.data();
    d->tablesLength = static_cast<WORD>(definition->tables.size());
    d->columns = definition->columns.data();
    d->columnsLength = static_cast<WORD>(definition->columns.size());
    return 1;
  }
  if (notification == SQLEN_BINDCOLUMN) return 1;
  return SQLEDEFOBJECTPROC(s, data, notification, p1, p2);
}

void BM_FormQueryToFirstRow(benchmark::State& state) {
  bool pg = state.range(0) == 1;
  const char* t = getenv("ORVEK_BENCH_TMP");
  std::string dir = t ? t : "/tmp/orvek-form-query-bench";
  std::filesystem::create_directories(dir);
  setenv("ORVEK_CONFIG_HOME", dir.c_str(), 1);
  setenv("ORVEK_NO_KEYRING", "1", 1);
  std::ofstream ini(dir + "/ORVEK.INI");
  // The SQLite entry is written in both cases, the PostgreSQL one only when that server is used.
  // The stream stays open for it and is closed before SqleInit, so that no text is left in its
  // buffer.
  ini << "[Databases]\nFORMBENCH=sqlite:" << dir << "/ledger.sqlite\n";
  if (pg) {
    auto& server = orvek_test::PgServer::Shared();
    if (!server.ok() || !MakePostgres(server)) return state.SkipWithError("no PostgreSQL server");
    ini << "FORMBENCHPG=postgres:" << server.ConnInfo("formquerybench") << "\n";
  } else if (!MakeSqlite(dir + "/ledger.sqlite")) {
    return state.SkipWithError("no database");
  }
  ini.close();
  if (!SqleInit(FormModuleInstance())) return state.SkipWithError("no statement layer");
  SqleConnectionInfo login{};
  lstrcpy(login.database, pg ? "FORMBENCHPG" : "FORMBENCH");
  lstrcpy(login.user, pg ? "postgres" : "SYSADM");
  WORD connection = SqleAddConnection(&login);
  Definition definition(pg ? "" : "SYSADM", pg);
  for (auto _ : state) {
    SqleStatementDesc desc{nullptr, 0, SQLE_SOURCE_FORM, reinterpret_cast<LPARAM>(&definition), Owner, connection,
                           "SELECT", nullptr};
    SqleStatement* s = SqleCreateStatement(&desc);
    // Checked from left to right, so a failed step skips those after it. This branch leaves the
    // function from inside the loop and therefore releases the statement and the connection first.
    if (!s || !SqleRun(s, SQLE_STEPS_RUN) || !SqleFetchFirst(s)) {
      SqleDestroyStatement(s);
      SqleRemoveConnection(connection);
      return state.SkipWithError("the query failed");
    }
    SqleDestroyStatement(s);
  }
  SqleRemoveConnection(connection);
  state.counters["rows"] = kRows;
}
BENCHMARK(BM_FormQueryToFirstRow)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// Less than kRows, so the reading ends on this count and not at the end of the table.
constexpr long kFormRows = 32752;

// Gives the same folder as BM_FormQueryToFirstRow uses, so ledger.sqlite is shared and made once.
std::string SqliteDir() {
  const char* t = getenv("ORVEK_BENCH_TMP");
  std::string dir = t ? t : "/tmp/orvek-form-query-bench";
  std::filesystem::create_directories(dir);
  return dir;
}

void BM_FormCacheMovesNext(benchmark::State& state) {
  bool pg = state.range(0) == 1;
  std::string dir = SqliteDir();
  setenv("ORVEK_CONFIG_HOME", dir.c_str(), 1);
  setenv("ORVEK_NO_KEYRING", "1", 1);
  std::ofstream ini(dir + "/ORVEK.INI");
  ini << "[Databases]\nFORMBENCH=sqlite:" << dir << "/ledger.sqlite\n";
  if (pg) {
    auto& server = orvek_test::PgServer::Shared();
    if (!server.ok() || !MakePostgres(server)) return state.SkipWithError("no PostgreSQL server");
    ini << "FORMBENCHPG=postgres:" << server.ConnInfo("formquerybench") << "\n";
  } else if (!MakeSqlite(dir + "/ledger.sqlite")) {
    return state.SkipWithError("no database");
  }
  ini.close();
  if (!SqleInit(FormModuleInstance())) return state.SkipWithError("no statement layer");
  appkrn::table::RegisterTableClasses();
  // Created without being shown. The statements take it as their owner, where the first-row
  // benchmark passes null, so it is destroyed only after the loop.
  HWND owner = CreateWindow("STATIC", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  SqleConnectionInfo login{};
  lstrcpy(login.database, pg ? "FORMBENCHPG" : "FORMBENCH");
  lstrcpy(login.user, pg ? "postgres" : "SYSADM");
  WORD connection = SqleAddConnection(&login);
  Definition definition(pg ? "" : "SYSADM", pg);
  long rows = 0;
  for (auto _ : state) {
    SqleStatementDesc desc{owner, SQLEF_BACKGROUND, SQLE_SOURCE_FORM, reinterpret_cast<LPARAM>(&definition), Owner,
                           connection, "SELECT", nullptr};
    SqleStatement* s = SqleCreateStatement(&desc);
    WORD cache = s && SqleRun(s, SQLE_STEPS_REQUERY) ? CacheCreate(s, nullptr, 0) : 0;
    if (!cache) {
      SqleDestroyStatement(s);
      return state.SkipWithError("the query failed");
    }
    CacheRestart(cache);
    // The first fetch counts as row 1, so a full pass makes 32,751 further moves. A fetch that
    // fails ends the pass early and leaves rows short, which is noticed after the loop.
    rows = SqleFetchFirst(s) ? 1 : 0;
    while (rows && rows < kFormRows && SqleFetchNext(s)) ++rows;
    SqleDestroyStatement(s);
  }
  SqleRemoveConnection(connection);
  DestroyWindow(owner);
  // rows is set anew in each pass, so this judges the last one.
  if (rows != kFormRows) return state.SkipWithError("the rows were not all reached");
  state.counters["rows"] = static_cast<double>(rows);
}
BENCHMARK(BM_FormCacheMovesNext)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The same rows reached in one move: from the first row to the last a form holds, as the
// last-row command does once the rows are counted.
void BM_FormCacheMovesToTheLast(benchmark::State& state) {
  bool pg = state.range(0) == 1;
  std::string dir = SqliteDir();
  setenv("ORVEK_CONFIG_HOME", dir.c_str(), 1);
  setenv("ORVEK_NO_KEYRING", "1", 1);
  std::ofstream ini(dir + "/ORVEK.INI");
  ini << "[Databases]\nFORMBENCH=sqlite:" << dir << "/ledger.sqlite\n";
  if (pg) {
    auto& server = orvek_test::PgServer::Shared();
    if (!server.ok() || !MakePostgres(server)) return state.SkipWithError("no PostgreSQL server");
    ini << "FORMBENCHPG=postgres:" << server.ConnInfo("formquerybench") << "\n";
  } else if (!MakeSqlite(dir + "/ledger.sqlite")) {
    return state.SkipWithError("no database");
  }
  ini.close();
  if (!SqleInit(FormModuleInstance())) return state.SkipWithError("no statement layer");
  appkrn::table::RegisterTableClasses();
  HWND owner = CreateWindow("STATIC", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  SqleConnectionInfo login{};
  lstrcpy(login.database, pg ? "FORMBENCHPG" : "FORMBENCH");
  lstrcpy(login.user, pg ? "postgres" : "SYSADM");
  WORD connection = SqleAddConnection(&login);
  Definition definition(pg ? "" : "SYSADM", pg);
  bool reached = false;
  for (auto _ : state) {
    SqleStatementDesc desc{owner, SQLEF_BACKGROUND, SQLE_SOURCE_FORM, reinterpret_cast<LPARAM>(&definition), Owner,
                           connection, "SELECT", nullptr};
    SqleStatement* s = SqleCreateStatement(&desc);
    WORD cache = s && SqleRun(s, SQLE_STEPS_REQUERY) ? CacheCreate(s, nullptr, 0) : 0;
    if (!cache) {
      SqleDestroyStatement(s);
      return state.SkipWithError("the query failed");
    }
    CacheRestart(cache);
    // Rows are numbered from 0, so the last of the 32,752 is row 32751. The first row is fetched
    // beforehand so that the jump starts from it.
    reached = SqleFetchFirst(s) && CacheMoveToRow(cache, kFormRows - 1);
    SqleDestroyStatement(s);
  }
  SqleRemoveConnection(connection);
  DestroyWindow(owner);
  if (!reached) return state.SkipWithError("the last row was not reached");
  state.counters["rows"] = static_cast<double>(kFormRows);
}
BENCHMARK(BM_FormCacheMovesToTheLast)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The baseline on PostgreSQL: libpq in single-row mode over the same rows, every value
// copied; the query asks for just the rows a form holds.
void BM_RawLibpqReadsTheFormsRows(benchmark::State& state) {
  auto& server = orvek_test::PgServer::Shared();
  if (!server.ok() || !MakePostgres(server)) return state.SkipWithError("no PostgreSQL server");
  PGconn* c = PQconnectdb(server.ConnInfo("formquerybench").c_str());
  // PQconnectdb normally returns an object even when connecting fails, and it still has to be
  // freed.
  if (PQstatus(c) != CONNECTION_OK) {
    PQfinish(c);
    return state.SkipWithError("cannot connect");
  }
  const std::string query =
      "SELECT id, name, city, code, price, day, note, qty FROM ledger LIMIT " + std::to_string(kFormRows);
  long rows = 0;
  for (auto _ : state) {
    char buffers[8][41];
    rows = 0;
    // Single-row mode has to be chosen right after the query is sent and before the first
    // PQgetResult.
    if (!PQsendQuery(c, query.c_str()) || !PQsetSingleRowMode(c))
      return state.SkipWithError("the query failed");
    // Must run until null, or the connection will not take the next pass's query. The rows are
    // followed by an empty result with a different status, which is freed but not counted.
    while (PGresult* r = PQgetResult(c)) {
      if (PQresultStatus(r) == PGRES_SINGLE_TUPLE) {
        for (int k = 0; k < 8; ++k) {
          // Longer values are cut at 40 bytes, which leaves room for the NUL; a database NULL has
          // length 0 and becomes an empty string.
          int n = std::min(PQgetlength(r, 0, k), 40);
          std::memcpy(buffers[k], PQgetvalue(r, 0, k), static_cast<size_t>(n));
          buffers[k][n] = 0;
        }
        benchmark::DoNotOptimize(buffers);
        ++rows;
      }
      PQclear(r);
    }
  }
  PQfinish(c);
  state.counters["rows"] = static_cast<double>(rows);
}
BENCHMARK(BM_RawLibpqReadsTheFormsRows)->Unit(benchmark::kMillisecond);

void BM_RawSqliteStepsTheFormsRows(benchmark::State& state) {
  std::string dir = SqliteDir();
  if (!MakeSqlite(dir + "/ledger.sqlite")) return state.SkipWithError("no database");
  long rows = 0;
  // The limit is passed as an argument, where the libpq query states it in its SQL. The reported
  // count is that of the last pass.
  for (auto _ : state)
    rows = bench::RawSqliteStep(dir + "/ledger.sqlite", "SELECT ID, NAME, CITY, CODE, PRICE, DAY, NOTE, QTY FROM LEDGER",
                                kFormRows);
  state.counters["rows"] = static_cast<double>(rows);
}
BENCHMARK(BM_RawSqliteStepsTheFormsRows)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
