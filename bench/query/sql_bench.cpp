// The SQL document over the same 100,000-row table as the query document's benchmark: the
// time from executing a SELECT typed in the editor to the first painted screen, and the
// background fetch to the row cap (the table's 750 ms timer on a virtual clock, so that
// the figure is the work per row) against a raw sqlite3_step loop that reads every column
// of the same rows.
#include <benchmark/benchmark.h>

#include <string>

#include "bench/paired_runs.h"
#include "bench/raw_sqlite.h"
#include "bench/sales_lines.h"
#include "platform/appkrn/appkrn_frame.h"
#include "platform/appkrn/appkrn_table.h"
#include "platform/win/automation.h"
#include "sqldoc/sql_resource.h"
#include "sqldoc/sqlpad.h"
#include "tests/support/sqlite_result.h"

namespace {

constexpr long kCap = 32753;
constexpr char kSelect[] = "SELECT * FROM SALESLINES;";
namespace au = win::automation;

std::string& DatabasePath() {
  static std::string path;
  return path;
}

const std::string& Database() {
  static std::string name;
  if (name.empty() && bench::MakeSalesLinesDatabase("SQLBENCH", "/tmp/orvek-sql-bench", &DatabasePath())) name = "SQLBENCH";
  return name;
}

// An SQL window of the kernel on the bench table, its editor holding the SELECT.
HWND SqlWindow() {
  static HWND window = nullptr;
  if (window || Database().empty()) return window;
  if (!appkrn::LoadDocumentModule("SQLPAD") || !appkrn::CreateFrame(SW_SHOWNORMAL)) return nullptr;
  // A fetch that reaches the cap has the result counted, and a result past it says so:
  // answered as a user answers it, every time.
  au::AnswerMessageBox("Zeilen werden angezeigt", IDOK, -1);
  window = appkrn::CreateDocument(0, 0, Database().c_str(), "SYSADM", "", "");
  if (!window) return nullptr;
  SetWindowText(GetDlgItem(window, IDC_SQL_EDITOR), kSelect);
  au::RunUntilIdle();
  return window;
}

HWND Table() { return WordToHandle<HWND>(GetWindowWord(SqlWindow(), 0)); }
LONG RowsHeld() { return static_cast<LONG>(SendMessage(Table(), TBLM_GETROWCOUNT, 0, 0)); }
void Execute() { SendMessage(SqlWindow(), WM_COMMAND, IDM_SQL_EXECUTE, 0); }

void BM_SqlExecuteToFirstScreen(benchmark::State& state) {
  if (!SqlWindow()) return state.SkipWithError("no SQL window");
  LONG rows = 0;
  for (auto _ : state) {
    Execute();
    UpdateWindow(Table());
    rows = RowsHeld();
  }
  state.counters["rows_on_screen"] = static_cast<double>(rows);
}

// The table's timer ticks until the background fetch stops, as a user's program runs
// them (the document's own state tells when: counting the rows the table holds would
// cost a pass over them that no program makes); the rows fetched ahead. A function of
// its own for callgrind (--toggle-collect='*Pass*').
[[gnu::noinline]] long BackgroundFetchPass() {
  while (SqlDocumentOf(SqlWindow())->fetchRunning) {
    au::AdvanceClock(750);
    au::RunUntilIdle();
  }
  return SqlDocumentOf(SqlWindow())->fetchAhead;
}

void ExecuteUnpainted() {
  Execute();
  ValidateRect(Table(), nullptr);
}

// Rows fetched ahead by the table's timer until the fetch stops at the cap.
void BM_SqlBackgroundFetchToCap(benchmark::State& state) {
  if (!SqlWindow()) return state.SkipWithError("no SQL window");
  au::UseVirtualClock();
  LONG rows = 0;
  for (auto _ : state) {
    state.PauseTiming();
    ExecuteUnpainted();
    state.ResumeTiming();
    BackgroundFetchPass();
    state.PauseTiming();
    rows = RowsHeld();
    state.ResumeTiming();
  }
  au::UseRealClock();
  state.counters["rows"] = static_cast<double>(rows);
  state.counters["rows_per_s"] = benchmark::Counter(static_cast<double>(rows), benchmark::Counter::kIsIterationInvariantRate);
}

// The engine alone: the same SELECT stepped to the cap, every column of every row read
// in its own type.
void BM_RawSqliteStepToCap(benchmark::State& state) {
  if (Database().empty()) return state.SkipWithError("no database");
  long rows = 0;
  for (auto _ : state) rows = bench::RawSqliteStep(DatabasePath(), "SELECT * FROM SALESLINES", kCap);
  if (rows != kCap) return state.SkipWithError("the raw loop did not read to the cap");
  state.counters["rows_per_s"] = benchmark::Counter(static_cast<double>(rows), benchmark::Counter::kIsIterationInvariantRate);
}

// The kernel's result-set fetch alone: the same SELECT on a cursor of its own (opened
// beforehand), its rows fetched by position as the document's fetch callback does,
// without the table. A function of its own for callgrind (--toggle-collect='*Pass*').
[[gnu::noinline]] long KernelScrollPass() {
  long rows = 0;
  for (int status = 0; rows < kCap; ++rows) {
    if (!DBSSETSCROLLPOS(nullptr, tabletest::Result().cursor, rows) ||
        !DBSSCROLLFETCH(nullptr, tabletest::Result().cursor, &status))
      break;
    benchmark::DoNotOptimize(TBLCOLARRAYDREF(tabletest::Result().columns, 0)->buffer[0]);
  }
  return rows;
}

[[gnu::noinline]] long RawStepPass() { return bench::RawSqliteStep(DatabasePath(), "SELECT * FROM SALESLINES", kCap); }

void BM_KernelScrollFetchToCap(benchmark::State& state) {
  if (Database().empty()) return state.SkipWithError("no database");
  for (auto _ : state) {
    state.PauseTiming();
    tabletest::OpenSqliteResult(Database(), "SELECT * FROM SALESLINES");
    state.ResumeTiming();
    KernelScrollPass();
    state.PauseTiming();
    tabletest::CloseSqliteResult();
    state.ResumeTiming();
  }
  state.counters["rows_per_s"] = benchmark::Counter(static_cast<double>(kCap), benchmark::Counter::kIsIterationInvariantRate);
}

// The two in turns (bench/paired_runs.h), by the thread's CPU time; the kernel's cursor is
// opened and closed outside the measured pass, as above.
void BM_KernelScrollFetchPaired(benchmark::State& state) {
  if (Database().empty()) return state.SkipWithError("no database");
  bench::PairedRuns(
      state, bench::Clock::kThreadCpu, static_cast<int>(state.range(0)), KernelScrollPass, RawStepPass,
      [] { tabletest::OpenSqliteResult(Database(), "SELECT * FROM SALESLINES"); }, tabletest::CloseSqliteResult);
}

// The background fetch and the raw loop in turns, by the thread's CPU time; each fetch
// on a result executed anew outside the measured pass.
void BM_SqlBackgroundFetchPaired(benchmark::State& state) {
  if (!SqlWindow()) return state.SkipWithError("no SQL window");
  au::UseVirtualClock();
  bench::PairedRuns(state, bench::Clock::kThreadCpu, static_cast<int>(state.range(0)), BackgroundFetchPass,
                    RawStepPass, ExecuteUnpainted);
  au::UseRealClock();
}

}  // namespace

BENCHMARK(BM_KernelScrollFetchToCap)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_KernelScrollFetchPaired)->Arg(15)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SqlExecuteToFirstScreen)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RawSqliteStepToCap)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_SqlBackgroundFetchToCap)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_SqlBackgroundFetchPaired)->Arg(15)->Iterations(1)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
