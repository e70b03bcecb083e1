// Applying 1,000 changed rows of a form's row cache (the UPDATE pass: each row re-read
// under the write lock, its changed cell bound and written (one statement: no row savepoint), one
// commit) against a raw loop of one prepared UPDATE bound and run 1,000 times in one
// transaction, on SQLite (/0) and on the private PostgreSQL server on loopback (/1).
// Rows are found by ROWID on SQLite and by the form's stored key on PostgreSQL, as a
// form finds them. Filling the cache and typing the cells are not measured.
#include <benchmark/benchmark.h>
#include <libpq-fe.h>
#include <sqlite3.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "form/core/form_internal.h"
#include "form/core/tests/stand_in_classes.h"
#include "form/runtime/row_cache.h"
#include "form/runtime/sqle_statement.h"
#include "platform/appkrn/appkrn_table.h"
#include "tests/support/pg_server.h"

namespace {

// Two benchmarks write the same thousand cells, once through the form's row cache and once through
// plain prepared statements, so that their times can be compared. MakeDatabase fills one table per
// backend for both. The cache run types its edits with the clock stopped and times CacheApplyEdits
// alone, while the raw run times its whole transaction. The round number goes into the written
// text, so successive passes of a run do not write equal values.
constexpr int kRows = 2000, kChanged = 1000;
const char kMake[] =
    "CREATE TABLE EDITS (ID INTEGER NOT NULL PRIMARY KEY, NAME VARCHAR(30), CITY VARCHAR(18), PRICE DECIMAL(9,2));";

std::string Dir() {
  const char* t = getenv("ORVEK_BENCH_TMP");
  std::string dir = std::string(t ? t : "/tmp/orvek-form-apply-bench");
  std::filesystem::create_directories(dir);
  return dir;
}

// The database of the case; its connection text (SQLite: the file), empty on failure.
std::string MakeDatabase(bool pg) {
  // The framework may enter a benchmark function several times, so a finished database is kept and
  // its connection text returned at once. The bool picks the slot: false is 0 (SQLite), true is 1
  // (PostgreSQL). A failure leaves the slot empty, and the next call tries again.
  static std::string made[2];
  if (!made[pg].empty()) return made[pg];
  if (pg) {
    auto& server = orvek_test::PgServer::Shared();
    // The table is made in a second call because it has to run inside the database that the first
    // one creates. generate_series includes both ends, so 0 to 1999 gives kRows rows.
    if (!server.ok() ||
        !server.Psql("DROP DATABASE IF EXISTS formapplybench; CREATE DATABASE formapplybench;") ||
        !server.Psql(std::string(kMake) + "INSERT INTO EDITS SELECT i, 'Name ' || i, 'City ' || (i % 97), i / 7.0 "
                                          "FROM generate_series(0, " + std::to_string(kRows - 1) + ") AS i;",
                     "formapplybench"))
      return {};
    return made[1] = server.ConnInfo("formapplybench");
  }
  std::string file = Dir() + "/edits.sqlite";
  // An old file would already hold EDITS and make CREATE TABLE fail; removing a file that is not
  // there is no error.
  std::filesystem::remove(file);
  sqlite3* db = nullptr;
  std::string make = std::string(kMake) + "PRAGMA journal_mode=WAL;" +
                     "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < " +
                     std::to_string(kRows - 1) + ") INSERT INTO EDITS SELECT i, 'Name ' || i, 'City ' || (i % 97), "
                     "i / 7.0 FROM n;";
  bool ok = sqlite3_open(file.c_str(), &db) == SQLITE_OK && sqlite3_exec(db, make.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK;
  sqlite3_close(db);
  return ok ? made[0] = file : std::string();
}

struct Definition {
  std::string tables, columns;
};

// Answers the statement's request with pointers into the Definition passed as data, not with
// copies, so that object must outlive the statement. The lengths count the closing NULs:
// SYSADM.EDITS is 12 characters and its list 14 bytes. Column binding is acknowledged with 1, and
// other notifications go to the default procedure.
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

void BM_ApplyThousandChangedRows(benchmark::State& state) {
  bool pg = state.range(0) == 1;
  std::string where = MakeDatabase(pg);
  if (where.empty()) return state.SkipWithError("no database");
  std::string dir = Dir();
  setenv("ORVEK_CONFIG_HOME", dir.c_str(), 1);
  setenv("ORVEK_NO_KEYRING", "1", 1);
  // The temporary stream is destroyed at the end of this statement, so the file is closed before
  // SqleInit runs.
  std::ofstream(dir + "/ORVEK.INI") << "[Databases]\nAPPLYBENCH=" << (pg ? "postgres:" : "sqlite:") << where << "\n";
  if (!SqleInit(FormModuleInstance())) return state.SkipWithError("no statement layer");
  appkrn::table::RegisterTableClasses();
  formtest::RegisterStandInClasses();
  HWND owner = CreateWindow("STATIC", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  FormObject* root = FomCreateObject("BaseForm", nullptr, FALSE);
  FormObject* form = FomCreateObject("Form", root, FALSE);
  std::string table = pg ? "public.edits" : "SYSADM.EDITS", t = pg ? "edits." : "EDITS.";
  // The length 2 is needed because a plain literal would end at its NUL. On SQLite the value is 01
  // 00, the 12 characters of SYSADM.EDITS, a NUL, ID and a NUL, 18 bytes in all.
  std::string key = std::string("\1\0", 2) + table + '\0' + (pg ? "id" : "ID") + '\0';
  FomSetProp(form, FOMP_INITVALUE, key.data(), static_cast<SHORT>(key.size()));
  Definition definition{table + '\0' + '\0', t + (pg ? "id" : "ID") + '\0' + t + (pg ? "name" : "NAME") + '\0' + t +
                                                 (pg ? "city" : "CITY") + '\0' + t + (pg ? "price" : "PRICE") + '\0' + '\0'};
  SqleConnectionInfo login{};
  lstrcpy(login.database, "APPLYBENCH");
  lstrcpy(login.user, pg ? "postgres" : "SYSADM");
  WORD connection = SqleAddConnection(&login);
  int round = 0;
  for (auto _ : state) {
    state.PauseTiming();
    SqleStatementDesc desc{owner, 0, SQLE_SOURCE_FORM, reinterpret_cast<LPARAM>(&definition), Owner, connection,
                           "SELECT", form};
    SqleStatement* s = SqleCreateStatement(&desc);
    WORD cache = s && SqleRun(s, SQLE_STEPS_RUN) ? CacheCreate(s, nullptr, 0) : 0;
    if (!cache) {
      SqleDestroyStatement(s);
      state.SkipWithError("the query failed");
      break;
    }
    CacheRestart(cache);
    auto columns = reinterpret_cast<HTBLCOLARRAY>(SqleSend(s, SQLEM_GETCOLUMNS, 0, 0));
    WORD name = TBLCOLARRAYDREF(columns, DBTLFINDCOLUMN(columns, (t + (pg ? "name" : "NAME")).c_str()))->colno;
    ++round;
    bool typed = true;
    // Stops at the first row that cannot be fetched, reached or set; CacheApplyEdits is then
    // skipped and the pass ends with an error.
    for (LONG row = 0; row < kChanged && typed; ++row) {
      std::string text = "Form " + std::to_string(round) + "/" + std::to_string(row);
      typed = SqleFetchRow(s, row) && CacheMoveToRow(cache, row) && CacheSetCell(cache, row, name, text.c_str(), 0, 0);
      // The cell's mark and the row's flag are set by separate calls after the text. The argument
      // order changes here: CacheSetCell takes row then column, CacheSetCellModified column then
      // row.
      CacheSetCellModified(cache, name, row, DBTYPE_VARCHAR, TRUE);
      CacheSetRowFlags(cache, row, MAKELONG(1, ROW_UPDATED));
    }
    state.ResumeTiming();
    LRESULT applied = typed ? CacheApplyEdits(cache) : 0;
    state.PauseTiming();
    // Read before the statement is destroyed, because the cache was made from it. A successful
    // return is not enough: all 1,000 rows must be counted as updated.
    bool all = applied && CacheFind(cache)->updatedCount == kChanged;
    SqleDestroyStatement(s);
    state.ResumeTiming();
    if (!all) {
      state.SkipWithError("rows left unwritten");
      break;
    }
  }
  SqleRemoveConnection(connection);
  FomDestroyObject(root);
  DestroyWindow(owner);
  state.counters["rows"] = kChanged;
}
BENCHMARK(BM_ApplyThousandChangedRows)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The raw loop: one prepared UPDATE of the same cell by the key, 1,000 times, one commit.
void BM_RawUpdateLoop(benchmark::State& state) {
  bool pg = state.range(0) == 1;
  std::string where = MakeDatabase(pg);
  if (where.empty()) return state.SkipWithError("no database");
  PGconn* conn = nullptr;
  sqlite3* db = nullptr;
  sqlite3_stmt* st = nullptr;
  if (pg) {
    conn = PQconnectdb(where.c_str());
    // No parameter types are given, so the server infers them from NAME and ID, and the key can
    // travel as text. The result is freed unread; a failed prepare shows later as rows missing
    // from written.
    PQclear(PQprepare(conn, "upd", "UPDATE EDITS SET NAME = $1 WHERE ID = $2", 2, nullptr));
  } else if (sqlite3_open(where.c_str(), &db) != SQLITE_OK ||
             sqlite3_prepare_v2(db, "UPDATE EDITS SET NAME = ?1 WHERE ID = ?2", -1, &st, nullptr) != SQLITE_OK) {
    return state.SkipWithError("no statement");
  }
  int round = 0;
  for (auto _ : state) {
    ++round;
    long written = 0;
    // Without an explicit transaction each UPDATE would commit on its own, and the loop would
    // measure 1,000 commits.
    if (pg) PQclear(PQexec(conn, "BEGIN"));
    else sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    for (int row = 0; row < kChanged; ++row) {
      std::string text = "Raw " + std::to_string(round) + "/" + std::to_string(row), id = std::to_string(row);
      if (pg) {
        const char* values[] = {text.c_str(), id.c_str()};
        PGresult* r = PQexecPrepared(conn, "upd", 2, values, nullptr, nullptr, 0);
        written += PQresultStatus(r) == PGRES_COMMAND_OK;
        PQclear(r);
      } else {
        // SQLite numbers parameters from 1. SQLITE_TRANSIENT makes it copy the text, which dies
        // with this pass of the loop.
        sqlite3_bind_text(st, 1, text.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_int(st, 2, row);
        written += sqlite3_step(st) == SQLITE_DONE;
        // A stepped statement must be reset before it can be bound again.
        sqlite3_reset(st);
      }
    }
    if (pg) PQclear(PQexec(conn, "COMMIT"));
    else sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    if (written != kChanged) {
      state.SkipWithError("rows left unwritten");
      break;
    }
  }
  if (conn) PQfinish(conn);
  // Comes before the close, since sqlite3_close refuses a connection that still has an open
  // statement. On PostgreSQL st is null, which sqlite3_finalize accepts.
  sqlite3_finalize(st);
  if (db) sqlite3_close(db);
  state.counters["rows"] = kChanged;
}
BENCHMARK(BM_RawUpdateLoop)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
