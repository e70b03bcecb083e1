// The table document over a 32,753-row SQLite table, inside the kernel as a user has it:
// the time from the command line to the first painted screen of a table window, and
// applying 1,000 changed rows in one apply (each row re-read, its UPDATE with bound
// values, one commit, the rows read anew) against a raw loop of one prepared UPDATE
// bound and stepped 1,000 times in one transaction. Each apply case runs on a file with a
// rollback journal (/0), on one in WAL mode (/1) and on a private PostgreSQL server on
// loopback (/2; the raw loop there is libpq's prepared UPDATE), each after the window's
// background fetch has read as far as it goes (the preference on, its ticks run on the
// virtual clock before the rows are changed: a user who changed 1,000 rows has left the
// window idle far longer); /3 is the rollback-journal file with the result half read, as
// without the background fetch or right after the changes. The half-read apply must read
// the window's result to its end before its first change (its read lock would keep the
// commit out); BM_ApplyHalfReadPaired measures it against a raw loop under the same
// constraint: a second connection holding the same SELECT read as far, stepped to its
// end, then the UPDATEs. In the paired cases the raw loop opens its connection anew
// before each pass, unmeasured, as each window does (see RawLoop);
// BM_ApplyThousandRowsPairedKept keeps one connection for all its passes.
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
#include "bench/paired_runs.h"
#include "platform/toolslib/toolslib.h"
#include "platform/win/automation.h"
#include "tests/support/pg_server.h"
#include "tests/support/sqlite_result.h"

namespace {

namespace au = win::automation;
constexpr int kRows = 32753;
constexpr int kChanged = 1000;

// The database of each case: the file keeps its journal mode, as the kernel leaves it.
const char* const kDatabases[] = {"EDITBENCH", "EDITWAL", "EDITPG", "EDITBENCH"};
const char* const kLogins[] = {"", "", " postgres/x", ""};
constexpr int kHalfRead = 3;  // the case whose background fetch has not run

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
  std::ofstream(dir + "/orvek.ini") << "[Options]\nWorkingPath=" << dir << "/work\n[Vorno]\nDataBkgdFetching=1\n";
  au::UseVirtualClock();  // the background fetch's ticks run when a case lets them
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

// Lets the background fetch's ticks run (750 ms each, 5 rows a tick) until it stops.
// It reads up to the window's last row (32,753 rows, row 32,752 from 0): the file's result
// then holds every row but is not known to end until one more step.
void RunBackgroundFetch(HWND table) {
  TblRowState before{}, after{};
  for (;;) {
    SendMessage(table, TBLM_GETROWSTATE, 0, reinterpret_cast<LPARAM>(&before));
    au::AdvanceClock(750 * 200);
    au::RunUntilIdle();
    SendMessage(table, TBLM_GETROWSTATE, 0, reinterpret_cast<LPARAM>(&after));
    if (after.highestRow == before.highestRow) return;
  }
}

void ChangeRows(HWND table, int round, bool pg);

// A window of case `db` with 1,000 rows changed (round `round`), ready for the apply.
HWND PrepareApply(benchmark::State& state, int db, int round) {
  if (db == 2 && Environment().pg.empty()) {
    state.SkipWithError("no PostgreSQL server");
    return nullptr;
  }
  HWND window = OpenWindow(db);
  HWND table = window ? TableOf(window) : nullptr;
  if (!table) {
    state.SkipWithError("no table window");
    return nullptr;
  }
  if (db != kHalfRead) RunBackgroundFetch(table);
  ChangeRows(table, round, db == 2);
  return window;
}

bool Applied(HWND window) {
  bool ok = !TBLFLAGSEXIST(TableOf(window), ROW_UPDATED, 0);
  appkrn::DiscardAllDocuments();
  au::RunUntilIdle();
  return ok;
}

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

// The NAME column of rows 0.. changed as typing would leave them; each row's texts are
// read first, as painting the row the user types into does.
void ChangeRows(HWND table, int round, bool pg) {
  for (int row = 0; row < kChanged; ++row) {
    SendMessage(table, TBLM_SETCURROW, 0, row);
    char shown[256];
    CellAccess cell{static_cast<SHORT>(row), 1, shown, sizeof shown};
    SendMessage(table, TBLM_GETROWCELLTEXT, 0, reinterpret_cast<LPARAM>(&cell));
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
    HWND window = PrepareApply(state, static_cast<int>(state.range(0)), ++round);
    if (!window) return;
    state.ResumeTiming();
    SendMessage(window, WM_COMMAND, 6424, 0);
    state.PauseTiming();
    if (!Applied(window)) state.SkipWithError("rows left pending");
    state.ResumeTiming();
  }
}

// The raw loop of case `db` on a connection of its own: one prepared UPDATE bound and
// run 1,000 times in one transaction (libpq's PQexecPrepared on PostgreSQL). With
// `halfRead` (SQLite), Arm opens the window's SELECT on a second connection and reads its
// first rows, unmeasured; the pass then steps it to its end keeping each row's key and
// resets it, so that its read lock is gone before the UPDATEs.
// With `reopen` (SQLite), Arm opens the writing connection anew, unmeasured, as each
// window opens its own: a connection's first sync of a WAL file it opened also syncs the
// file's folder (SQLite's rule for a file it may have created), so a connection kept for
// every pass pays that fsync once, before any pass is measured, where each apply pays it.
// The new connection is opened before the old one is closed, so that the WAL file is not
// checkpointed and removed in between (a window finds it there too).
class RawLoop {
 public:
  explicit RawLoop(int db, bool halfRead = false, bool reopen = false)
      : pg_(db == 2), halfRead_(halfRead && db != 2), reopen_(reopen && db != 2) {
    const Setup& s = Environment();
    if (pg_) {
      if (s.pg.empty()) return;
      conn_ = PQconnectdb(s.pg.c_str());
      PGresult* p = PQprepare(conn_, "upd", "UPDATE EDITS SET NAME = $1 WHERE ID = $2", 2, nullptr);
      ok_ = PQstatus(conn_) == CONNECTION_OK && PQresultStatus(p) == PGRES_COMMAND_OK;
      PQclear(p);
      return;
    }
    path_ = s.path[db == kHalfRead ? 0 : db];
    const std::string& path = path_;
    ok_ = !path.empty() && sqlite3_open(path.c_str(), &db_) == SQLITE_OK;
    if (ok_ && halfRead_)
      ok_ = sqlite3_open(path.c_str(), &reader_) == SQLITE_OK &&
            sqlite3_prepare_v2(reader_, "SELECT ROWID, ID, NAME, CITY, CODE, PRICE, DAY, NOTE, QTY FROM EDITS", -1, &scan_,
                               nullptr) == SQLITE_OK;
  }
  ~RawLoop() {
    if (conn_) PQfinish(conn_);
    sqlite3_finalize(scan_);
    if (reader_) sqlite3_close(reader_);
    if (db_) sqlite3_close(db_);
  }
  bool ok() const { return ok_; }
  // The writing connection opened anew (with `reopen`) and the half-read SELECT read
  // again to row `rows` (unmeasured).
  void Arm(long rows) {
    if (reopen_ && ok_) {
      sqlite3* fresh = nullptr;
      // The schema read, as a window's writing connection read it when it looked the
      // table up.
      ok_ = sqlite3_open(path_.c_str(), &fresh) == SQLITE_OK &&
            sqlite3_exec(fresh, "SELECT 1 FROM EDITS WHERE 0", nullptr, nullptr, nullptr) == SQLITE_OK;
      sqlite3_close(db_);
      db_ = fresh;
    }
    if (!scan_) return;
    sqlite3_reset(scan_);
    for (long n = 0; n < rows && sqlite3_step(scan_) == SQLITE_ROW; ++n) {
    }
  }
  // Rows written, < 0 on a failure.
  long Pass() {
    if (!ok_) return -1;
    ++round_;
    long written = 0;
    if (scan_) {
      int64_t keys = 0;
      while (sqlite3_step(scan_) == SQLITE_ROW) keys += sqlite3_column_int64(scan_, 0);
      benchmark::DoNotOptimize(keys);
      sqlite3_reset(scan_);
    }
    if (pg_) {
      PQclear(PQexec(conn_, "BEGIN"));
      for (int row = 0; row < kChanged; ++row) {
        std::string text = "Raw " + std::to_string(round_) + "/" + std::to_string(row);
        std::string key = std::to_string(row);
        const char* values[] = {text.c_str(), key.c_str()};
        PGresult* r = PQexecPrepared(conn_, "upd", 2, values, nullptr, nullptr, 0);
        written += PQresultStatus(r) == PGRES_COMMAND_OK;
        PQclear(r);
      }
      PGresult* r = PQexec(conn_, "COMMIT");
      bool committed = PQresultStatus(r) == PGRES_COMMAND_OK;
      PQclear(r);
      return committed ? written : -1;
    }
    sqlite3_exec(db_, "BEGIN", nullptr, nullptr, nullptr);
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db_, "UPDATE EDITS SET NAME = ?1 WHERE ROWID = ?2", -1, &st, nullptr);
    for (int row = 0; row < kChanged; ++row) {
      std::string text = "Raw " + std::to_string(round_) + "/" + std::to_string(row);
      sqlite3_bind_text(st, 1, text.c_str(), -1, SQLITE_TRANSIENT);
      sqlite3_bind_int(st, 2, row + 1);
      written += sqlite3_step(st) == SQLITE_DONE;
      sqlite3_reset(st);
    }
    sqlite3_finalize(st);
    return sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK ? written : -1;
  }

 private:
  bool pg_, halfRead_, reopen_;
  bool ok_ = false;
  std::string path_;
  PGconn* conn_ = nullptr;
  sqlite3* db_ = nullptr;
  sqlite3* reader_ = nullptr;
  sqlite3_stmt* scan_ = nullptr;
  int round_ = 0;
};

// Rows a half-read window's table holds after the changes (as BM_ApplyHalfReadPaired's
// window_rows counter shows).
constexpr long kHalfReadRows = kChanged;

void BM_ApplyThousandRowsRaw(benchmark::State& state) {
  int db = static_cast<int>(state.range(0));
  RawLoop raw(db, db == kHalfRead);
  if (!raw.ok()) {
    state.SkipWithError("no database");
    return;
  }
  for (auto _ : state) {
    state.PauseTiming();
    raw.Arm(kHalfReadRows);
    state.ResumeTiming();
    if (raw.Pass() != kChanged) return state.SkipWithError("the raw loop failed");
  }
}

// The apply of case `db` and its raw loop in turns (bench/paired_runs.h), by wall time or
// the thread's CPU time: the window's opening, background fetch and changes before each
// apply and its discarding after it are not measured, nor the half-read raw loop's
// first rows, nor (unless `keptConnection`) the raw loop's new connection.
void ApplyPaired(benchmark::State& state, int db, bool halfReadRaw, bool keptConnection = false) {
  RawLoop raw(db, halfReadRaw, !keptConnection);
  if (!raw.ok()) {
    state.SkipWithError("no database");
    return;
  }
  int round = 0;
  HWND window = nullptr;
  bool failed = false;
  long windowRows = kHalfReadRows;
  auto prepare = [&] {
    window = PrepareApply(state, db, ++round);
    failed = !window;
    if (window && halfReadRaw) {
      TblRowState rows{};
      SendMessage(TableOf(window), TBLM_GETROWSTATE, 0, reinterpret_cast<LPARAM>(&rows));
      windowRows = rows.highestRow + 1;
    }
  };
  auto apply = [&]() -> long {
    if (failed) return -1;
    SendMessage(window, WM_COMMAND, 6424, 0);
    return kChanged;
  };
  auto finish = [&] {
    if (window && !Applied(window)) failed = true;
    window = nullptr;
  };
  bench::Clock clock = state.range(1) ? bench::Clock::kThreadCpu : bench::Clock::kWall;
  bench::PairedRuns(state, clock, 9, apply, [&] { return raw.Pass(); }, prepare, finish,
                    [&] { raw.Arm(windowRows); });
  if (halfReadRaw) state.counters["window_rows"] = static_cast<double>(windowRows);
  if (failed) state.SkipWithError("rows left pending");
}

// /db/clock: the apply of case db against the plain raw loop; clock 0 wall time, 1 the
// thread's CPU time (SQLite only).
void BM_ApplyThousandRowsPaired(benchmark::State& state) { ApplyPaired(state, static_cast<int>(state.range(0)), false); }

// /db/clock: the same against the raw loop on one connection kept for all its passes,
// which syncs the WAL file's folder only at its first commit, unmeasured (SQLite only).
void BM_ApplyThousandRowsPairedKept(benchmark::State& state) {
  ApplyPaired(state, static_cast<int>(state.range(0)), false, true);
}

// /3/clock: the half-read apply (/3) against the raw loop that first reads the same
// SELECT, half read on a second connection, to its end.
void BM_ApplyHalfReadPaired(benchmark::State& state) { ApplyPaired(state, kHalfRead, true); }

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
BENCHMARK(BM_ApplyThousandRows)->Unit(benchmark::kMillisecond)->Iterations(5)->Arg(0)->Arg(1)->Arg(2)->Arg(3);
BENCHMARK(BM_ApplyThousandRowsKernel)->Unit(benchmark::kMillisecond)->Arg(0)->Arg(1);
BENCHMARK(BM_ApplyThousandRowsRaw)->Unit(benchmark::kMillisecond)->Arg(0)->Arg(1)->Arg(2)->Arg(3);
BENCHMARK(BM_ApplyThousandRowsPaired)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->ArgsProduct({{0, 1, 2, 3}, {0}})
    ->ArgsProduct({{0, 1, 3}, {1}});  // the server's own time is no thread's CPU time
BENCHMARK(BM_ApplyThousandRowsPairedKept)->Unit(benchmark::kMillisecond)->Iterations(1)->ArgsProduct({{0, 1}, {0, 1}});
BENCHMARK(BM_ApplyHalfReadPaired)->Unit(benchmark::kMillisecond)->Iterations(1)->ArgsProduct({{3}, {0, 1}});

BENCHMARK_MAIN();
