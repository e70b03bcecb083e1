// The result table over 32,753 rows x 10 columns from SQLite through the kernel's
// statements: time to the first painted screen and to page through every row, each
// against fetching the same rows without the control; the memory the control holds
// for the full cap.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>

#include "bench/paired_runs.h"
#include "bench/raw_sqlite.h"
#include "tests/support/sqlite_result.h"

namespace {

using namespace tabletest;

constexpr int kRows = 32753;

const std::string& Database() {
  static std::string name;
  if (name.empty()) {
    const char* t = getenv("ORVEK_BENCH_TMP");
    std::string dir = t ? t : "/tmp/orvek-table-bench";
    std::vector<std::string> sql = {
        "CREATE TABLE BIG (ID INTEGER PRIMARY KEY, NAME VARCHAR(20), CITY VARCHAR(18), CODE SMALLINT, "
        "PRICE DECIMAL(11,2), DAY DATE, RATE FLOAT, NOTE VARCHAR(30), QTY INTEGER, TAG CHAR(4))",
        "WITH RECURSIVE N(I) AS (SELECT 0 UNION ALL SELECT I + 1 FROM N WHERE I < " + std::to_string(kRows - 1) +
            ") INSERT INTO BIG SELECT I, 'Name ' || I, 'City ' || (I % 97), I % 1000, (I * 37 % 100000) / 100.0, "
            "date('2000-01-01', '+' || (I % 9000) || ' days'), I / 7.0, 'Note number ' || I, I * 3, 'T' || (I % 10) "
            "FROM N"};
    if (!MakeSqliteDatabase(dir, "TBLBENCH", sql)) return name;
    name = "TBLBENCH";
  }
  return name;
}

const char* kSelect = "SELECT ID, NAME, CITY, CODE, PRICE, DAY, RATE, NOTE, QTY, TAG FROM BIG ORDER BY ID";

LRESULT CALLBACK FrameProc(HWND h, UINT m, WPARAM w, LPARAM l) { return DefWindowProc(h, m, w, l); }

HWND Frame() {
  static HWND frame = nullptr;
  if (!frame) {
    WNDCLASS wc{};
    wc.lpfnWndProc = FrameProc;
    wc.lpszClassName = "TableBenchFrame";
    RegisterClass(&wc);
    frame = CreateWindow("TableBenchFrame", "bench", WS_OVERLAPPEDWINDOW | WS_VISIBLE | WS_CLIPCHILDREN, 0, 0, 1024,
                         768, nullptr, nullptr, nullptr, nullptr);
  }
  return frame;
}

HWND OpenTable() {
  HGLOBAL block = CreateBlockFor(Result().columns, kRows);
  auto* b = static_cast<TableCreateBlock*>(GlobalLock(block));
  RECT rc;
  GetClientRect(Frame(), &rc);
  HWND t = CreateWindow(TBL_CLASSNAME, "", WS_CHILD | WS_VISIBLE, 0, 0, rc.right, rc.bottom, Frame(), nullptr,
                        nullptr, b);
  GlobalUnlock(block);
  GlobalFree(block);
  SendMessage(t, TBLM_SETLASTROW, 0, MAKELONG(0, 0xFFFF));
  SendMessage(t, TBLM_SETPROC, TBLPROC_FETCHROW, reinterpret_cast<LPARAM>(win::AsFarProc(&SqliteFetchProc)));
  SendMessage(t, TBLM_SETPROC, TBLPROC_COUNTROWS, reinterpret_cast<LPARAM>(win::AsFarProc(&SqliteCountProc)));
  return t;
}

long PeakRssKb() {
  rusage u;
  getrusage(RUSAGE_SELF, &u);
  return u.ru_maxrss;
}

// The rows of the first screen, fetched as the control's slot fetches them, without it.
void FetchRaw(long first, long count) {
  int status;
  for (long r = first; r < first + count; ++r) {
    if (!DBSSETSCROLLPOS(nullptr, Result().cursor, r) || !DBSSCROLLFETCH(nullptr, Result().cursor, &status)) break;
    for (int i = 0; i < TBLCOLARRAYSIZE(Result().columns); ++i)
      benchmark::DoNotOptimize(TBLCOLARRAYDREF(Result().columns, i)->buffer[0]);
  }
}

// The number of rows the control fetches for its first screen.
long ScreenRows() {
  static long n = 0;
  if (!n) {
    OpenSqliteResult(Database(), kSelect);
    HWND t = OpenTable();
    UpdateWindow(t);
    n = Result().fetches;
    DestroyWindow(t);
    CloseSqliteResult();
  }
  return n;
}

void BM_FirstScreenRaw(benchmark::State& state) {
  if (Database().empty()) return state.SkipWithError("no database");
  long rows = ScreenRows();
  for (auto _ : state) {
    OpenSqliteResult(Database(), kSelect);
    SqliteCountProc(nullptr);
    FetchRaw(0, rows);
    state.PauseTiming();
    CloseSqliteResult();
    state.ResumeTiming();
  }
  state.counters["rows"] = static_cast<double>(rows);
}

void BM_FirstScreenTable(benchmark::State& state) {
  if (Database().empty()) return state.SkipWithError("no database");
  long fetched = 0;
  for (auto _ : state) {
    OpenSqliteResult(Database(), kSelect);
    HWND t = OpenTable();
    UpdateWindow(t);
    fetched = Result().fetches;
    state.PauseTiming();
    DestroyWindow(t);
    CloseSqliteResult();
    state.ResumeTiming();
  }
  state.counters["rows"] = static_cast<double>(fetched);
}

// The baseline: the same SELECT stepped by SQLite alone, every column of every row read.
void BM_RawSqliteStep(benchmark::State& state) {
  if (Database().empty()) return state.SkipWithError("no database");
  const char* t = getenv("ORVEK_BENCH_TMP");
  std::string file = std::string(t ? t : "/tmp/orvek-table-bench") + "/TBLBENCH.sqlite";
  long rows = 0;
  for (auto _ : state) rows = bench::RawSqliteStep(file, kSelect, kRows);
  if (rows != kRows) return state.SkipWithError("the raw loop did not read every row");
  state.counters["rows_per_s"] = benchmark::Counter(static_cast<double>(kRows), benchmark::Counter::kIsIterationInvariantRate);
}

// The kernel's path without the control: every row fetched by position.
void BM_PageThroughRaw(benchmark::State& state) {
  if (Database().empty()) return state.SkipWithError("no database");
  OpenSqliteResult(Database(), kSelect);
  for (auto _ : state) FetchRaw(0, kRows);
  CloseSqliteResult();
  state.counters["rows_per_s"] = benchmark::Counter(static_cast<double>(kRows), benchmark::Counter::kIsIterationInvariantRate);
}

void BM_PageThroughTable(benchmark::State& state) {
  if (Database().empty()) return state.SkipWithError("no database");
  long before = PeakRssKb();
  std::vector<double> pages, medians;  // microseconds a page move and its paint; per pass
  for (auto _ : state) {
    state.PauseTiming();
    OpenSqliteResult(Database(), kSelect);  // anew each pass, as the fetch case
    HWND t = OpenTable();
    Result().fetches = 0;
    state.ResumeTiming();
    UpdateWindow(t);
    pages.clear();
    while (Result().fetches < kRows) {
      long was = Result().fetches;
      auto start = std::chrono::steady_clock::now();
      SendMessage(t, WM_VSCROLL, SB_PAGEDOWN, 0);
      UpdateWindow(t);
      pages.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count());
      if (Result().fetches == was) break;
    }
    state.PauseTiming();
    // The median page: a page the machine's load did not interrupt, steadier than the mean.
    std::sort(pages.begin(), pages.end());
    if (!pages.empty()) medians.push_back(pages[pages.size() / 2]);
    state.counters["rows"] = static_cast<double>(Result().fetches);
    state.counters["peak_rss_growth_MB"] = (PeakRssKb() - before) / 1024.0;
    DestroyWindow(t);
    CloseSqliteResult();
    state.ResumeTiming();
  }
  state.counters["rows_per_s"] = benchmark::Counter(static_cast<double>(kRows), benchmark::Counter::kIsIterationInvariantRate);
  std::sort(medians.begin(), medians.end());
  if (!medians.empty()) state.counters["page_median_us"] = medians.front();
}

// Scrolling line by line as the arrow keys and the wheel do: a line down, painted, a
// thousand times.
void BM_LineScrollTable(benchmark::State& state) {
  if (Database().empty()) return state.SkipWithError("no database");
  OpenSqliteResult(Database(), kSelect);
  constexpr int kLines = 1000;
  for (auto _ : state) {
    state.PauseTiming();
    HWND t = OpenTable();
    UpdateWindow(t);
    state.ResumeTiming();
    for (int i = 0; i < kLines; ++i) {
      SendMessage(t, WM_VSCROLL, SB_LINEDOWN, 0);
      UpdateWindow(t);
    }
    state.PauseTiming();
    DestroyWindow(t);
    state.ResumeTiming();
  }
  CloseSqliteResult();
  state.counters["lines_per_s"] = benchmark::Counter(kLines, benchmark::Counter::kIsIterationInvariantRate);
}

// The control's own part of paging: every row fetched through the slot and formatted
// into the control's cells (TBLM_FETCHTOROW), without drawing.
void BM_FetchIntoTable(benchmark::State& state) {
  if (Database().empty()) return state.SkipWithError("no database");
  long before = PeakRssKb();
  for (auto _ : state) {
    // A result opened anew each pass: one read before gives its rows from its store.
    state.PauseTiming();
    OpenSqliteResult(Database(), kSelect);
    HWND t = OpenTable();
    ValidateRect(t, nullptr);
    state.ResumeTiming();
    for (LONG r = 0; r < kRows; ++r) SendMessage(t, TBLM_FETCHTOROW, 0, r);
    state.PauseTiming();
    state.counters["peak_rss_growth_MB"] = (PeakRssKb() - before) / 1024.0;
    DestroyWindow(t);
    CloseSqliteResult();
    state.ResumeTiming();
  }
  state.counters["rows_per_s"] = benchmark::Counter(static_cast<double>(kRows), benchmark::Counter::kIsIterationInvariantRate);
}

// The same fetch and the raw loop measured in turns (bench/paired_runs.h): each pass of
// the table on a result opened anew and a new control (neither timed), since a result
// read once gives its rows from its store, without the engine.
HWND g_pairedTable = nullptr;
long TableFetchPass() {
  long rows = 0;
  for (LONG r = 0; r < kRows; ++r) rows += SendMessage(g_pairedTable, TBLM_FETCHTOROW, 0, r) != 0;
  return rows;
}
long RawTablePass() {
  const char* t = getenv("ORVEK_BENCH_TMP");
  return bench::RawSqliteStep(std::string(t ? t : "/tmp/orvek-table-bench") + "/TBLBENCH.sqlite", kSelect, kRows);
}
void BM_FetchIntoTablePaired(benchmark::State& state) {
  if (Database().empty()) return state.SkipWithError("no database");
  auto open = [] {
    OpenSqliteResult(Database(), kSelect);
    g_pairedTable = OpenTable();
    ValidateRect(g_pairedTable, nullptr);
  };
  auto close = [] {
    DestroyWindow(g_pairedTable);
    CloseSqliteResult();
  };
  bench::PairedRuns(state, bench::Clock::kThreadCpu, 15, TableFetchPass, RawTablePass, open, close);
}

// Datei > Drucken of every row on the PDF printer: the pass that fetches and measures
// every cell, then the pages (written to a file, removed after each run).
void BM_PrintTable(benchmark::State& state) {
  if (Database().empty()) return state.SkipWithError("no database");
  const char* t = getenv("ORVEK_BENCH_TMP");
  std::string out = std::string(t ? t : "/tmp/orvek-table-bench") + "/printed";
  setenv("ORVEK_OUTPUT_DIR", out.c_str(), 1);
  OpenSqliteResult(Database(), kSelect);
  for (auto _ : state) {
    state.PauseTiming();
    HWND table = OpenTable();
    ValidateRect(table, nullptr);
    state.ResumeTiming();
    if (!PRNTPRINTTABLE(table, "Bench")) state.SkipWithError("printing failed");
    state.PauseTiming();
    DestroyWindow(table);
    std::filesystem::remove_all(out);
    state.ResumeTiming();
  }
  CloseSqliteResult();
  state.counters["rows_per_s"] = benchmark::Counter(static_cast<double>(kRows), benchmark::Counter::kIsIterationInvariantRate);
}

}  // namespace

BENCHMARK(BM_PrintTable)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_FetchIntoTable)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_FetchIntoTablePaired)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_FirstScreenTable)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FirstScreenRaw)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RawSqliteStep)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_PageThroughRaw)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PageThroughTable)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_LineScrollTable)->Unit(benchmark::kMillisecond)->Iterations(3);

BENCHMARK_MAIN();
