// Fetching 100,000 rows of 8 columns through the kernel's calls (describe, execute,
// fetch into the column buffers) against each engine's own loop over the same query in
// the same run: sqlite3_step, and libpq in single-row mode, each loop alone and both in
// turns (the paired cases, whose median ratio is the figure). Then the peak memory of a
// 1,000,000-row result opened in result-set mode and positioned at random rows.
//
// Run: build/bench/db_bench (PostgreSQL cases start a private cluster; as root it runs
// as the postgres user).
#include <benchmark/benchmark.h>
#include <libpq-fe.h>
#include <sqlite3.h>
#include <stdlib.h>
#include <sys/resource.h>

#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <random>
#include <string>

#include "bench/paired_runs.h"
#include "platform/appkrn/appkrn_db.h"
#include "tests/support/pg_server.h"

namespace {

const char kQuery[] = "SELECT ID, COMPANY, CITY, DEPTNO, AMOUNT, SINCE, STAMP, RATE FROM BENCH";
constexpr int kRows = 100000;
constexpr int kBigRows = 1000000;

std::string g_dir;
std::string g_sqlite;
orvek_test::PgServer* g_pg = nullptr;
std::string g_pg_conninfo;

std::string Fill(const char* sql, int rows) {
  std::string s = sql;
  for (size_t p; (p = s.find("@N@")) != std::string::npos;) s.replace(p, 3, std::to_string(rows));
  return s;
}

// DEMO-like rows: keys, names, a small number, a decimal, a date, a timestamp, a float.
const char kSqliteData[] =
    "CREATE TABLE BENCH (ID INTEGER PRIMARY KEY, COMPANY VARCHAR(40), CITY VARCHAR(30), DEPTNO SMALLINT, "
    "AMOUNT DECIMAL(11,2), SINCE DATE, STAMP TIMESTAMP, RATE FLOAT);"
    "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < @N@) "
    "INSERT INTO BENCH SELECT i, 'Company number ' || i, 'City ' || (i % 97), i % 50, (i * 731) % 50000 + 0.25, "
    "date('2005-03-01', '+' || (i % 5000) || ' days'), datetime('2019-01-02 08:00:00', '+' || i || ' minutes'), "
    "i * 0.125 FROM n;";
const char kPgData[] =
    "CREATE TABLE BENCH (ID INTEGER PRIMARY KEY, COMPANY VARCHAR(40), CITY VARCHAR(30), DEPTNO SMALLINT, "
    "AMOUNT DECIMAL(11,2), SINCE DATE, STAMP TIMESTAMP, RATE FLOAT);"
    "INSERT INTO BENCH SELECT i, 'Company number ' || i, 'City ' || (i % 97), i % 50, (i * 731) % 50000 + 0.25, "
    "DATE '2005-03-01' + (i % 5000), TIMESTAMP '2019-01-02 08:00:00' + i * INTERVAL '1 minute', i * 0.125 "
    "FROM generate_series(1, @N@) i;";

bool SetUpData() {
  g_dir = (std::filesystem::temp_directory_path() / ("orvek-bench-" + std::to_string(getpid()))).string();
  std::filesystem::create_directories(g_dir);
  setenv("ORVEK_CONFIG_HOME", (g_dir + "/config").c_str(), 1);
  setenv("ORVEK_NO_KEYRING", "1", 1);
  g_sqlite = g_dir + "/bench.sqlite";
  sqlite3* db;
  if (sqlite3_open(g_sqlite.c_str(), &db) != SQLITE_OK) return false;
  bool ok = sqlite3_exec(db, Fill(kSqliteData, kRows).c_str(), nullptr, nullptr, nullptr) == SQLITE_OK;
  sqlite3_close(db);
  ok = ok && DBSADDDATABASE(nullptr, "BENCH", "BENCH", ("sqlite:" + g_sqlite).c_str());
  g_pg = orvek_test::PgServer::StartPrivate();
  if (g_pg->ok() && g_pg->Psql("CREATE DATABASE bench;")) {
    g_pg_conninfo = g_pg->ConnInfo("bench");
    ok = ok && g_pg->Psql(Fill(kPgData, kRows), "bench") &&
         DBSADDDATABASE(nullptr, "PGBENCH", "PGBENCH", ("postgres:" + g_pg_conninfo).c_str());
  } else {
    fprintf(stderr, "PostgreSQL cases skipped: %s\n", g_pg->error().c_str());
  }
  return ok;
}

// One pass of each loop, in functions of their own so that callgrind can count each
// (--toggle-collect='*Pass*', see README.md). Each returns the rows it read.

// The kernel's path: describe, prepare the column buffers, execute, fetch every row.
[[gnu::noinline]] long KernelPass(DBCURSOR c) {
  HTBLCOLARRAY cols = DBTLSELECTDESCRIBE(nullptr, c, kQuery, 1);
  if (!cols || !DBTLPREPARE(nullptr, c, cols, 0) || !DBSEXECUTE(nullptr, c)) return -1;
  long rows = 0;
  while (DBSFETCH(nullptr, c) == 0) ++rows;
  DBTLDUMPCOLUMNARRAY(cols);
  return rows;
}

// The engine's own loop, reading every value into buffers of the same sizes.
[[gnu::noinline]] long RawSqlitePass(sqlite3* db) {
  char text[3][41];
  sqlite3_stmt* st;
  if (sqlite3_prepare_v2(db, kQuery, -1, &st, nullptr) != SQLITE_OK) return -1;
  long rows = 0;
  int64_t ints = 0;
  double reals = 0;
  while (sqlite3_step(st) == SQLITE_ROW) {
    ints += sqlite3_column_int64(st, 0) + sqlite3_column_int(st, 3);
    reals += sqlite3_column_double(st, 4) + sqlite3_column_double(st, 7);
    for (int k = 0; k < 3; ++k) {
      int col = k == 0 ? 1 : k == 1 ? 2 : 6;
      const unsigned char* t = sqlite3_column_text(st, col);
      int n = std::min(sqlite3_column_bytes(st, col), 40);
      memcpy(text[k], t, n);
      text[k][n] = 0;
    }
    benchmark::DoNotOptimize(text);
    benchmark::DoNotOptimize(sqlite3_column_text(st, 5));
    ++rows;
  }
  benchmark::DoNotOptimize(ints);
  benchmark::DoNotOptimize(reals);
  sqlite3_finalize(st);
  return rows;
}

// libpq in single-row mode, copying every value.
[[gnu::noinline]] long RawPostgresPass(PGconn* c) {
  char buf[8][41];
  if (!PQsendQuery(c, kQuery) || !PQsetSingleRowMode(c)) return -1;
  long rows = 0;
  while (PGresult* r = PQgetResult(c)) {
    if (PQresultStatus(r) == PGRES_SINGLE_TUPLE) {
      for (int k = 0; k < 8; ++k) {
        int n = std::min(PQgetlength(r, 0, k), 40);
        memcpy(buf[k], PQgetvalue(r, 0, k), n);
        buf[k][n] = 0;
      }
      benchmark::DoNotOptimize(buf);
      ++rows;
    }
    PQclear(r);
  }
  return rows;
}

void KernelFetch(benchmark::State& state, const char* database, const char* user) {
  DBCURSOR c;
  if (!DBCNCONNECT(nullptr, &c, database, user, "")) {
    state.SkipWithError("cannot connect");
    return;
  }
  long rows = 0;
  for (auto _ : state) rows = KernelPass(c);
  state.counters["rows"] = static_cast<double>(rows);
  state.SetItemsProcessed(state.iterations() * rows);
  DBSDISCONNECT(c);
}

void BM_KernelSqlite(benchmark::State& state) { KernelFetch(state, "BENCH", "SYSADM"); }

void BM_RawSqlite(benchmark::State& state) {
  sqlite3* db;
  sqlite3_open(g_sqlite.c_str(), &db);
  long rows = 0;
  for (auto _ : state) rows = RawSqlitePass(db);
  state.counters["rows"] = static_cast<double>(rows);
  state.SetItemsProcessed(state.iterations() * rows);
  sqlite3_close(db);
}

void BM_KernelPostgres(benchmark::State& state) {
  if (g_pg_conninfo.empty()) {
    state.SkipWithError("no PostgreSQL server");
    return;
  }
  KernelFetch(state, "PGBENCH", "postgres");
}

void BM_RawPostgresSingleRow(benchmark::State& state) {
  if (g_pg_conninfo.empty()) {
    state.SkipWithError("no PostgreSQL server");
    return;
  }
  PGconn* c = PQconnectdb(g_pg_conninfo.c_str());
  long rows = 0;
  for (auto _ : state) rows = RawPostgresPass(c);
  state.counters["rows"] = static_cast<double>(rows);
  state.SetItemsProcessed(state.iterations() * rows);
  PQfinish(c);
}

// The kernel's pass and the raw loop in turns (bench/paired_runs.h): SQLite by the
// thread's CPU time, PostgreSQL by wall time (the server's work is the client's wait).
void BM_PairedSqlite(benchmark::State& state) {
  DBCURSOR c;
  sqlite3* db = nullptr;
  if (!DBCNCONNECT(nullptr, &c, "BENCH", "SYSADM", "")) return state.SkipWithError("cannot connect");
  sqlite3_open(g_sqlite.c_str(), &db);
  bench::PairedRuns(state, bench::Clock::kThreadCpu, static_cast<int>(state.range(0)), [c] { return KernelPass(c); },
                    [db] { return RawSqlitePass(db); });
  sqlite3_close(db);
  DBSDISCONNECT(c);
}

// Time on a CPU and time waiting for one (ns), of a thread or process, from the scheduler.
struct CpuTimes {
  double on_cpu = 0, waiting = 0;
};
CpuTimes SchedTimes(const std::string& task) {
  CpuTimes t;
  if (FILE* f = fopen(("/proc/" + task + "/schedstat").c_str(), "r")) {
    if (fscanf(f, "%lf %lf", &t.on_cpu, &t.waiting) != 2) t = {};
    fclose(f);
  }
  return t;
}

// Where a loop's wall time goes: per pass, the client's and its server processes' time on
// a CPU and waiting for one (the rest of the wall time is waiting for each other).
struct PassShares {
  std::vector<std::string> servers;  // /proc entries of the loop's server processes
  CpuTimes client, server;
  int passes = 0;
  long Measure(const std::function<long()>& pass) {
    std::string self = "self/task/" + std::to_string(gettid());
    CpuTimes c0 = SchedTimes(self), s0;
    for (const std::string& p : servers) {
      CpuTimes t = SchedTimes(p);
      s0.on_cpu += t.on_cpu;
      s0.waiting += t.waiting;
    }
    long rows = pass();
    CpuTimes c1 = SchedTimes(self);
    client.on_cpu += c1.on_cpu - c0.on_cpu;
    client.waiting += c1.waiting - c0.waiting;
    for (const std::string& p : servers) {
      CpuTimes t = SchedTimes(p);
      server.on_cpu += t.on_cpu;
      server.waiting += t.waiting;
    }
    server.on_cpu -= s0.on_cpu;
    server.waiting -= s0.waiting;
    ++passes;
    return rows;
  }
  void Report(benchmark::State& state, const std::string& who) const {
    double n = passes ? passes * 1e6 : 1;
    state.counters[who + "_cpu_ms"] = client.on_cpu / n;
    state.counters[who + "_runq_ms"] = client.waiting / n;
    state.counters[who + "_server_cpu_ms"] = server.on_cpu / n;
    state.counters[who + "_server_runq_ms"] = server.waiting / n;
  }
};

// The server processes of the connections to the bench database other than `own`'s.
std::vector<std::string> OtherBackends(PGconn* own) {
  std::vector<std::string> pids;
  PGresult* r = PQexec(own, "SELECT pid FROM pg_stat_activity WHERE datname = current_database() "
                            "AND pid <> pg_backend_pid() AND backend_type = 'client backend'");
  for (int i = 0; PQresultStatus(r) == PGRES_TUPLES_OK && i < PQntuples(r); ++i) pids.push_back(PQgetvalue(r, i, 0));
  PQclear(r);
  return pids;
}

void BM_PairedPostgres(benchmark::State& state) {
  if (g_pg_conninfo.empty()) return state.SkipWithError("no PostgreSQL server");
  DBCURSOR c;
  if (!DBCNCONNECT(nullptr, &c, "PGBENCH", "postgres", "")) return state.SkipWithError("cannot connect");
  PGconn* pg = PQconnectdb(g_pg_conninfo.c_str());
  // Shares of the measured passes only: the kernel's connections (its cursor's and its
  // reader's) exist after its first, unmeasured pass.
  PassShares kernel, raw;
  raw.servers = {std::to_string(PQbackendPID(pg))};
  bool kernel_first = true, raw_first = true;
  bench::PairedRuns(
      state, bench::Clock::kWall, static_cast<int>(state.range(0)),
      [&] {
        if (!kernel_first) return kernel.Measure([c] { return KernelPass(c); });
        kernel_first = false;
        long rows = KernelPass(c);
        kernel.servers = OtherBackends(pg);
        return rows;
      },
      [&] {
        if (!raw_first) return raw.Measure([pg] { return RawPostgresPass(pg); });
        raw_first = false;
        return RawPostgresPass(pg);
      });
  kernel.Report(state, "kernel");
  raw.Report(state, "raw");
  PQfinish(pg);
  DBSDISCONNECT(c);
}

long PeakRssKb() {
  rusage u;
  getrusage(RUSAGE_SELF, &u);
  return u.ru_maxrss;
}

// The 1,000,000-row copy, made when first needed (it takes a while under callgrind).
bool MakeBigDatabase() {
  std::string big = g_dir + "/big.sqlite";
  sqlite3* db;
  if (sqlite3_open(big.c_str(), &db) != SQLITE_OK) return false;
  bool ok = sqlite3_exec(db, Fill(kSqliteData, kBigRows).c_str(), nullptr, nullptr, nullptr) == SQLITE_OK;
  sqlite3_close(db);
  return ok && DBSADDDATABASE(nullptr, "BIG", "BIG", ("sqlite:" + big).c_str());
}

// A 1,000,000-row result in result-set mode, fetched at random rows after its count.
void BM_ResultSetMemory(benchmark::State& state) {
  DBCURSOR c;
  if (!MakeBigDatabase() || !DBCNCONNECT(nullptr, &c, "BIG", "SYSADM", "")) {
    state.SkipWithError("cannot connect");
    return;
  }
  long before = PeakRssKb();
  std::mt19937 rng(7);
  for (auto _ : state) {
    DBSSETSCROLLON(nullptr, c);
    HTBLCOLARRAY cols = DBTLSELECTDESCRIBE(nullptr, c, kQuery, 1);
    DBTLPREPARE(nullptr, c, cols, 0);
    DBSEXECUTE(nullptr, c);
    LONG total = 0;
    DBSNUMBEROFROWS(nullptr, c, &total);
    for (int i = 0; i < 10000; ++i) {
      int status;
      DBSSETSCROLLPOS(nullptr, c, static_cast<LONG>(rng() % total));
      DBSSCROLLFETCH(nullptr, c, &status);
    }
    state.counters["rows"] = total;
    DBSSETSCROLLOFF(nullptr, c, "");
    DBTLDUMPCOLUMNARRAY(cols);
  }
  state.counters["peak_rss_growth_MB"] = (PeakRssKb() - before) / 1024.0;
  DBSDISCONNECT(c);
}

BENCHMARK(BM_KernelSqlite)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_RawSqlite)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_KernelPostgres)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_RawPostgresSingleRow)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_PairedSqlite)->Arg(15)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PairedPostgres)->Arg(15)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ResultSetMemory)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (!SetUpData()) {
    fprintf(stderr, "benchmark data could not be made\n");
    return 1;
  }
  benchmark::RunSpecifiedBenchmarks();
  if (g_pg) g_pg->Stop();
  std::filesystem::remove_all(g_dir);
  return 0;
}
