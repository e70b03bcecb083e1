// The table document over a 32,753-row SQLite table, inside the kernel as a user has it:
// the time from the command line to the first painted screen of a table window, and
// applying 1,000 changed rows in one apply (each row re-read, its UPDATE with bound
// values, one commit, the rows read anew) against a raw loop of one prepared UPDATE
// bound and stepped 1,000 times in one transaction. Each apply case runs on a file with a
// rollback journal (/0), on one in WAL mode (/1) and on a private PostgreSQL server on
// loopback (/2; the raw loop there is libpq's prepared UPDATE).
#include <benchmark/benchmark.h>
#include <libpq-fe.h>
#include <sqlite3.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/appkrn/appkrn_docs.h"
#include "platform/appkrn/appkrn_frame.h"
#include "platform/appkrn/appkrn_table.h"
#include "platform/toolslib/toolslib.h"
#include "platform/win/automation.h"
#include "tests/support/pg_server.h"
#include "tests/support/sqlite_result.h"

namespace {

namespace au = win::automation;
constexpr int kRows = 32753;
constexpr int kChanged = 1000;

// The database of each case: the file keeps its journal mode, as the kernel leaves it.
const char* const kDatabases[] = {"EDITBENCH", "EDITWAL", "EDITPG"};
const char* const kLogins[] = {"", "", " postgres/x"};

struct Setup {
  std::string path[2];
  std::string pg;  // the server's connection string, empty without a server
  int type = -1;
};

const Setup& Environment() {
  static Setup s;
  if (s.type >= 0) return s;
  const char* t = getenv("ORVEK_BENCH_TMP");
  std::string dir = t ? t : "/tmp/orvek-table-document-bench";
  std::vector<std::string> sql = {
      "CREATE TABLE EDITS (ID INTEGER PRIMARY KEY, NAME VARCHAR(20) NOT NULL, CITY VARCHAR(18), CODE SMALLINT, "
      "PRICE DECIMAL(11,2), DAY DATE, NOTE VARCHAR(30), QTY INTEGER)",
      "WITH RECURSIVE N(I) AS (SELECT 0 UNION ALL SELECT I + 1 FROM N WHERE I < " + std::to_string(kRows - 1) +
          ") INSERT INTO EDITS SELECT I, 'Name ' || I, 'City ' || (I % 97), I % 1000, (I * 37 % 100000) / 100.0, "
          "date('2000-01-01', '+' || (I % 9000) || ' days'), 'Note number ' || I, I * 3 FROM N"};
  for (int wal = 0; wal < 2; ++wal) {
    std::vector<std::string> statements = sql;
    if (wal) statements.insert(statements.begin(), "PRAGMA journal_mode=WAL");
    if (!tabletest::MakeSqliteDatabase(dir, kDatabases[wal], statements)) return s;
    s.path[wal] = dir + "/" + kDatabases[wal] + ".sqlite";
  }
  orvek_test::PgServer* server = orvek_test::PgServer::StartPrivate();
  if (server->ok() && server->Psql("CREATE DATABASE editbench;") &&
      server->Psql("CREATE TABLE EDITS (ID INTEGER PRIMARY KEY, NAME VARCHAR(20) NOT NULL, CITY VARCHAR(18), "
                   "CODE SMALLINT, PRICE DECIMAL(11,2), DAY DATE, NOTE VARCHAR(30), QTY INTEGER); "
                   "INSERT INTO EDITS SELECT I, 'Name ' || I, 'City ' || (I % 97), I % 1000, (I * 37 % 100000) / "
                   "100.0, DATE '2000-01-01' + (I % 9000), 'Note number ' || I, I * 3 FROM generate_series(0, " +
                       std::to_string(kRows - 1) + ") I;",
                   "editbench") &&
      DBSADDDATABASE(nullptr, "EDITPG", "EDITPG", ("postgres:" + server->ConnInfo("editbench")).c_str()))
    s.pg = server->ConnInfo("editbench");
  else
    fprintf(stderr, "PostgreSQL cases skipped: %s\n", server->error().c_str());
  std::filesystem::create_directories(dir + "/work");
  std::ofstream(dir + "/orvek.ini") << "[Options]\nWorkingPath=" << dir << "/work\n";
  appkrn::SetIniPath(dir + "/orvek.ini");
  if (!appkrn::LoadDocumentModule("TABDOC") || !appkrn::CreateFrame(SW_SHOWNORMAL)) return s;
  for (int i = 0;; ++i) {
    const DocTypeInfo* info = appkrn::DocType(i);
    if (!info) break;
    if (info->instance == GetModuleHandle("TABDOC")) s.type = i;
  }
  return s;
}

HWND OpenWindow(int wal = 0) {
  const Setup& s = Environment();
  std::string line = std::string(kDatabases[wal]) + "/EDITS" + kLogins[wal];
  if (s.type < 0 || !appkrn::ParseTypeCommandLine(s.type, line.c_str())) return nullptr;
  HWND window = appkrn::Documents().empty() ? nullptr : appkrn::Documents().back();
  if (window) UpdateWindow(window);
  return window;
}

HWND TableOf(HWND window) { return WordToHandle<HWND>(GetWindowWord(window, 0)); }

void BM_FirstScreen(benchmark::State& state) {
  for (auto _ : state) {
    HWND window = OpenWindow();
    if (!window) {
      state.SkipWithError("no table window");
      return;
    }
    state.PauseTiming();
    appkrn::DiscardAllDocuments();
    au::RunUntilIdle();
    state.ResumeTiming();
  }
}

// The NAME column of rows 0.. changed as typing would leave them.
void ChangeRows(HWND table, int round, bool pg) {
  for (int row = 0; row < kChanged; ++row) {
    SendMessage(table, TBLM_SETCURROW, 0, row);
    std::string text = "Changed " + std::to_string(round) + "/" + std::to_string(row);
    // On SQLite column 1 is the hidden row id: NAME is the window's third column (else its second).
    WPARAM name = pg ? 2 : 3;
    SendMessage(table, TBLM_SETCELLTEXT, name, reinterpret_cast<LPARAM>(text.c_str()));
    SendMessage(table, TBLM_SETMODIFIED, 1, static_cast<LPARAM>(name));
  }
}

void BM_ApplyThousandRows(benchmark::State& state) {
  int round = 0;
  for (auto _ : state) {
    state.PauseTiming();
    int db = static_cast<int>(state.range(0));
    if (db == 2 && Environment().pg.empty()) {
      state.SkipWithError("no PostgreSQL server");
      return;
    }
    HWND window = OpenWindow(db);
    HWND table = window ? TableOf(window) : nullptr;
    if (!table) {
      state.SkipWithError("no table window");
      return;
    }
    ChangeRows(table, ++round, db == 2);
    state.ResumeTiming();
    SendMessage(window, WM_COMMAND, 6424, 0);
    state.PauseTiming();
    if (TBLFLAGSEXIST(table, ROW_UPDATED, 0)) state.SkipWithError("rows left pending");
    appkrn::DiscardAllDocuments();
    au::RunUntilIdle();
    state.ResumeTiming();
  }
}

// libpq: one prepared UPDATE executed 1,000 times in one transaction.
void RawPostgres(benchmark::State& state, const std::string& conninfo) {
  PGconn* c = PQconnectdb(conninfo.c_str());
  PGresult* p = PQprepare(c, "upd", "UPDATE EDITS SET NAME = $1 WHERE ID = $2", 2, nullptr);
  bool ok = PQstatus(c) == CONNECTION_OK && PQresultStatus(p) == PGRES_COMMAND_OK;
  PQclear(p);
  if (!ok) {
    state.SkipWithError("no connection");
    PQfinish(c);
    return;
  }
  int round = 0;
  for (auto _ : state) {
    ++round;
    PQclear(PQexec(c, "BEGIN"));
    for (int row = 0; row < kChanged; ++row) {
      std::string text = "Raw " + std::to_string(round) + "/" + std::to_string(row);
      std::string key = std::to_string(row);
      const char* values[] = {text.c_str(), key.c_str()};
      PQclear(PQexecPrepared(c, "upd", 2, values, nullptr, nullptr, 0));
    }
    PQclear(PQexec(c, "COMMIT"));
  }
  PQfinish(c);
}

void BM_ApplyThousandRowsRaw(benchmark::State& state) {
  const Setup& s = Environment();
  if (state.range(0) == 2) {
    if (s.pg.empty()) state.SkipWithError("no PostgreSQL server");
    else RawPostgres(state, s.pg);
    return;
  }
  sqlite3* db = nullptr;
  const std::string& path = s.path[state.range(0)];
  if (path.empty() || sqlite3_open(path.c_str(), &db) != SQLITE_OK) {
    state.SkipWithError("no database");
    return;
  }
  int round = 0;
  for (auto _ : state) {
    ++round;
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, "UPDATE EDITS SET NAME = ?1 WHERE ROWID = ?2", -1, &st, nullptr);
    for (int row = 0; row < kChanged; ++row) {
      std::string text = "Raw " + std::to_string(round) + "/" + std::to_string(row);
      sqlite3_bind_text(st, 1, text.c_str(), -1, SQLITE_TRANSIENT);
      sqlite3_bind_int(st, 2, row + 1);
      sqlite3_step(st);
      sqlite3_reset(st);
    }
    sqlite3_finalize(st);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
  }
  sqlite3_close(db);
}

// The same UPDATEs through the kernel's statements: one compile, bind and execute per
// row, one commit; what the database services alone cost the apply.
void BM_ApplyThousandRowsKernel(benchmark::State& state) {
  Environment();
  DBCURSOR cursor = 0;
  if (state.range(0) == 2 || !DBCNCONNECT(nullptr, &cursor, kDatabases[state.range(0)], "SYSADM", "")) {
    state.SkipWithError("no connection");
    return;
  }
  int round = 0;
  for (auto _ : state) {
    ++round;
    DBSCOMPILE(nullptr, cursor, "UPDATE EDITS SET NAME = :1 WHERE ROWID = :2", 0);
    for (int row = 0; row < kChanged; ++row) {
      std::string text = "Kernel " + std::to_string(round) + "/" + std::to_string(row);
      DbNumber key{};
      ToolsNumFromLong(&key, row + 1);
      DBSBINDBYNUMBER(nullptr, cursor, 1, text.c_str(), 0, DBBIND_TEXT);
      DBSBINDBYNUMBER(nullptr, cursor, 2, &key, 13, DBBIND_DBNUMBER);
      DBSEXECUTE(nullptr, cursor);
    }
    DBSCOMMIT(nullptr, cursor);
  }
  DBSDISCONNECT(cursor);
}

}  // namespace

BENCHMARK(BM_FirstScreen)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ApplyThousandRows)->Unit(benchmark::kMillisecond)->Iterations(5)->Arg(0)->Arg(1)->Arg(2);
BENCHMARK(BM_ApplyThousandRowsKernel)->Unit(benchmark::kMillisecond)->Arg(0)->Arg(1);
BENCHMARK(BM_ApplyThousandRowsRaw)->Unit(benchmark::kMillisecond)->Arg(0)->Arg(1)->Arg(2);

BENCHMARK_MAIN();
