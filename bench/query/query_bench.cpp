// The query document over a 100,000-row table of DEMO-like order lines: the time from
// Execute to the first painted screen, and the background fetch to the row cap (the
// table's 750 ms timer driven by a virtual clock, so that the figure is the work per
// row, not the waiting) against fetching the same rows of the same SELECT directly.
#include <benchmark/benchmark.h>

#include <string>

#include "bench/paired_runs.h"
#include "bench/raw_sqlite.h"
#include "bench/sales_lines.h"
#include "common/str_block.h"
#include "platform/appkrn/appkrn_frame.h"
#include "platform/appkrn/appkrn_table.h"
#include "platform/win/automation.h"
#include "query/qry_execute.h"
#include "query/qry_resource.h"
#include "tests/support/sqlite_result.h"

namespace {

namespace au = win::automation;

std::string& DatabasePath() {
  static std::string path;
  return path;
}

const std::string& Database() {
  static std::string name;
  if (name.empty() && bench::MakeSalesLinesDatabase("QRYBENCH", "/tmp/orvek-query-bench", &DatabasePath())) name = "QRYBENCH";
  return name;
}

LRESULT CALLBACK ClientProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_MDICREATE) {
    auto* cs = reinterpret_cast<MDICREATESTRUCT*>(lParam);
    return reinterpret_cast<LRESULT>(CreateWindow(cs->szClass, cs->szTitle, WS_CHILD | WS_VISIBLE, 0, 0, 1024, 768,
                                                  hwnd, nullptr, cs->hOwner, cs));
  }
  if (msg == WM_MDIDESTROY) return DestroyWindow(reinterpret_cast<HWND>(wParam)), 0;
  return DefWindowProc(hwnd, msg, wParam, lParam);
}

// The query module registered, and a query window on the bench table (executed by the
// benchmarks).
HWND QueryWindow() {
  static HWND window = nullptr;
  if (window || Database().empty()) return window;
  HINSTANCE module = LoadLibrary("QRYDOC");
  DocTypeInfo info;
  if (HandleToWord(module) < 32) return nullptr;
  // Outside the kernel's program the activity is not registered; the module is ready all
  // the same (its callbacks are made first).
  KRNREGISTERDOC(&info, GetModuleHandle(nullptr), 0);
  // The kernel's frame for its status line, which an active query window writes to: the
  // whole screen, its status line left in sight below the query's window, as a user sees
  // it (a line out of sight would be clipped away and draw nothing).
  HWND frame = appkrn::CreateFrame(SW_SHOWNORMAL);
  if (!frame) return nullptr;
  MoveWindow(frame, 0, 0, 1024, 768, TRUE);
  // A fetch that reaches the cap has the result counted, and a result past it says so:
  // answered as a user answers it, every time.
  au::AnswerMessageBox("Zeilen werden angezeigt", IDOK, -1);
  WNDCLASS wc = {};
  wc.lpfnWndProc = ClientProc;
  wc.lpszClassName = "QueryBenchClient";
  RegisterClass(&wc);
  HWND client = CreateWindow("QueryBenchClient", "", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 1024, 768 - 64, nullptr,
                             nullptr, nullptr, nullptr);
  qryModule.mdiClient = client;
  QueryDocument* doc = QryAllocDocument();
  lstrcpyn(doc->database, Database().c_str(), sizeof doc->database);
  lstrcpyn(doc->user, "SYSADM", sizeof doc->user);
  DBCURSOR cursor = 0;
  if (!DBCNCONNECT(client, &cursor, doc->database, doc->user, doc->password)) return nullptr;
  doc->connectionCursor = cursor;
  MDICREATESTRUCT mcs = {};
  window = QryCreateWindow(client, doc, &mcs, nullptr, FALSE);
  if (!window) return nullptr;
  doc = QryDocumentOf(window);
  doc->tables = QryStrBlockAppend(GlobalAlloc(GHND, 1), "SALESLINES");
  doc->complete = 1;
  DBSERRORTOGGLE(0);
  return window;
}

QueryDocument* Doc() { return QryDocumentOf(QueryWindow()); }
void Execute() { SendMessage(QueryWindow(), WM_COMMAND, IDM_QRY_EXECUTE, MAKELPARAM(0, 2)); }

void BM_ExecuteToFirstScreen(benchmark::State& state) {
  if (!QueryWindow()) return state.SkipWithError("no query window");
  qryModule.prefs.backgroundFetch = 1;
  LONG rows = 0;
  for (auto _ : state) {
    Execute();
    UpdateWindow(QryTableOf(QueryWindow()));
    rows = static_cast<LONG>(SendMessage(QryTableOf(QueryWindow()), TBLM_GETROWCOUNT, 0, 0));
  }
  state.counters["rows_on_screen"] = static_cast<double>(rows);
}

// The table's timer ticks until the background fetch stops, as a user's program runs
// them; the rows the document fetched. A function of its own for callgrind
// (--toggle-collect='*Pass*').
[[gnu::noinline]] long BackgroundFetchPass() {
  while (Doc()->timerRunning) {
    au::AdvanceClock(750);
    au::RunUntilIdle();
  }
  return Doc()->rowCount;
}

// The SELECT the document executes (executed once to build it when it has none yet).
const std::string& SelectText() {
  static const std::string select = [] {
    if (!Doc()->selectText) Execute();
    std::string text = static_cast<const char*>(GlobalLock(Doc()->selectText));
    GlobalUnlock(Doc()->selectText);
    return text;
  }();
  return select;
}

[[gnu::noinline]] long RawStepPass() { return bench::RawSqliteStep(DatabasePath(), SelectText(), QRY_ROWLIMIT); }

// Rows fetched ahead by the timer until the fetch stops at the cap.
void BM_BackgroundFetchToCap(benchmark::State& state) {
  if (!QueryWindow()) return state.SkipWithError("no query window");
  qryModule.prefs.backgroundFetch = 1;
  qryModule.prefs.fetchLimit = -1;
  au::UseVirtualClock();
  LONG rows = 0;
  for (auto _ : state) {
    state.PauseTiming();
    Execute();
    ValidateRect(QryTableOf(QueryWindow()), nullptr);
    state.ResumeTiming();
    while (Doc()->timerRunning) {
      au::AdvanceClock(750);
      au::RunUntilIdle();
    }
    rows = static_cast<LONG>(SendMessage(QryTableOf(QueryWindow()), TBLM_GETROWCOUNT, 0, 0));
  }
  au::UseRealClock();
  state.counters["rows"] = static_cast<double>(rows);
  state.counters["rows_per_s"] = benchmark::Counter(static_cast<double>(rows), benchmark::Counter::kIsIterationInvariantRate);
}

// The baseline: the same SELECT stepped by SQLite alone to the cap, every column read.
void BM_RawSqliteStepToCap(benchmark::State& state) {
  if (!QueryWindow()) return state.SkipWithError("no query window");
  long rows = 0;
  for (auto _ : state) rows = bench::RawSqliteStep(DatabasePath(), SelectText(), QRY_ROWLIMIT);
  if (rows != QRY_ROWLIMIT) return state.SkipWithError("the raw loop did not read to the cap");
  state.counters["rows_per_s"] = benchmark::Counter(static_cast<double>(rows), benchmark::Counter::kIsIterationInvariantRate);
}

// The background fetch and the raw loop in turns (bench/paired_runs.h), by the thread's
// CPU time; each fetch on a result executed anew outside the measured pass.
void PrepareBackgroundFetch() {
  qryModule.prefs.backgroundFetch = 1;
  qryModule.prefs.fetchLimit = -1;
  SelectText();
}

void PairedBackgroundFetch(benchmark::State& state) {
  au::UseVirtualClock();
  bench::PairedRuns(state, bench::Clock::kThreadCpu, static_cast<int>(state.range(0)), BackgroundFetchPass,
                    RawStepPass, [] {
                      Execute();
                      ValidateRect(QryTableOf(QueryWindow()), nullptr);
                    });
  au::UseRealClock();
}

void BM_BackgroundFetchPaired(benchmark::State& state) {
  if (!QueryWindow()) return state.SkipWithError("no query window");
  PrepareBackgroundFetch();
  PairedBackgroundFetch(state);
}

// The same with the query window active, as the user who started the query sees it: each
// fetched row is shown in the kernel's status line, which repaints once a tick.
void BM_BackgroundFetchActivePaired(benchmark::State& state) {
  if (!QueryWindow()) return state.SkipWithError("no query window");
  PrepareBackgroundFetch();
  SendMessage(QueryWindow(), WM_MDIACTIVATE, TRUE, 0);
  if (!Doc()->active) return state.SkipWithError("the query window is not active");
  RECT line;
  GetWindowRect(appkrn::StatusLine(), &line);
  if (WindowFromPoint({static_cast<SHORT>((line.left + line.right) / 2), static_cast<SHORT>((line.top + line.bottom) / 2)}) !=
      appkrn::StatusLine())
    return state.SkipWithError("the status line is out of sight");
  PairedBackgroundFetch(state);
  SendMessage(QueryWindow(), WM_MDIACTIVATE, FALSE, 0);
}

// The kernel's path alone: the same SELECT, opened as the document opens it, its rows
// fetched by position.
void BM_RawFetchToCap(benchmark::State& state) {
  if (!QueryWindow()) return state.SkipWithError("no query window");
  const std::string& select = SelectText();
  for (auto _ : state) {
    state.PauseTiming();
    tabletest::OpenSqliteResult(Database(), select);
    state.ResumeTiming();
    int status = 0;
    for (LONG r = 0; r < QRY_ROWLIMIT; ++r) {
      if (!DBSSETSCROLLPOS(nullptr, tabletest::Result().cursor, r) ||
          !DBSSCROLLFETCH(nullptr, tabletest::Result().cursor, &status))
        break;
      benchmark::DoNotOptimize(TBLCOLARRAYDREF(tabletest::Result().columns, 0)->buffer[0]);
    }
    state.PauseTiming();
    tabletest::CloseSqliteResult();
    state.ResumeTiming();
  }
  state.counters["rows_per_s"] =
      benchmark::Counter(static_cast<double>(QRY_ROWLIMIT), benchmark::Counter::kIsIterationInvariantRate);
}

}  // namespace

BENCHMARK(BM_ExecuteToFirstScreen)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RawSqliteStepToCap)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_RawFetchToCap)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_BackgroundFetchToCap)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_BackgroundFetchPaired)->Arg(15)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BackgroundFetchActivePaired)->Arg(15)->Iterations(1)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
