// Paging as a user feels it: Page Down held in a maximised query window over a
// 1,000,000-row SQLite result (the table benchmark's columns) on a 1280 x 960 screen, the
// background fetch on, as shipped. The headless backend records its presents (the
// display backends' present path into memory, at most one per 16.7 ms of the virtual
// clock and one before each wait); the key repeats every 33 ms for 10 s, then goes up.
// Each frame's work is the wall time from one present that showed something to the next:
// input, paint, the background fetch's ticks and the present itself (waiting costs
// nothing on the virtual clock). Also: 1,000 Page Downs queued at once, the scroll bar's thumb dragged at 1,000
// moves a second, and (under Xvfb with ORVEK_BACKEND=sdl) the SDL present of a page.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "bench/paired_runs.h"
#include "bench/raw_sqlite.h"
#include "common/str_block.h"
#include "platform/appkrn/appkrn_db.h"
#include "platform/appkrn/appkrn_frame.h"
#include "platform/appkrn/appkrn_table.h"
#include "platform/win/automation.h"
#include "query/qry_execute.h"
#include "query/qry_resource.h"
#include "tests/support/sqlite_result.h"

namespace {

namespace au = win::automation;

constexpr int kRows = 1000000;
constexpr int kScreenWidth = 1280, kScreenHeight = 960;
constexpr DWORD kRepeatMs = 33, kHoldMs = 10000, kAfterKeyUpMs = 1000;
const char* kSelect = "SELECT ID, NAME, CITY, CODE, PRICE, DAY, RATE, NOTE, QTY, TAG FROM BIG ORDER BY ID";

std::string& DatabaseFile() {
  static std::string file;
  return file;
}

const std::string& Database() {
  static std::string name;
  if (!name.empty()) return name;
  const char* t = getenv("ORVEK_BENCH_TMP");
  std::string dir = t ? t : "/tmp/orvek-hold-bench";
  std::vector<std::string> sql = {
      "CREATE TABLE BIG (ID INTEGER PRIMARY KEY, NAME VARCHAR(20), CITY VARCHAR(18), CODE SMALLINT, "
      "PRICE DECIMAL(11,2), DAY DATE, RATE FLOAT, NOTE VARCHAR(30), QTY INTEGER, TAG CHAR(4))",
      "WITH RECURSIVE N(I) AS (SELECT 0 UNION ALL SELECT I + 1 FROM N WHERE I < " + std::to_string(kRows - 1) +
          ") INSERT INTO BIG SELECT I, 'Name ' || I, 'City ' || (I % 97), I % 1000, (I * 37 % 100000) / 100.0, "
          "date('2000-01-01', '+' || (I % 9000) || ' days'), I / 7.0, 'Note number ' || I, I * 3, 'T' || (I % 10) "
          "FROM N"};
  if (!tabletest::MakeSqliteDatabase(dir, "HOLDBENCH", sql)) return name;
  DatabaseFile() = dir + "/HOLDBENCH.sqlite";
  return name = "HOLDBENCH";
}

HWND g_client = nullptr;

LRESULT CALLBACK ClientProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_MDICREATE) {
    // Maximised: the child fills the client area, as a maximised MDI child does.
    auto* cs = reinterpret_cast<MDICREATESTRUCT*>(lParam);
    RECT rc;
    GetClientRect(hwnd, &rc);
    return reinterpret_cast<LRESULT>(CreateWindow(cs->szClass, cs->szTitle, WS_CHILD | WS_VISIBLE | WS_MAXIMIZE, 0, 0,
                                                  rc.right, rc.bottom, hwnd, nullptr, cs->hOwner, cs));
  }
  if (msg == WM_MDIDESTROY) return DestroyWindow(reinterpret_cast<HWND>(wParam)), 0;
  return DefWindowProc(hwnd, msg, wParam, lParam);
}

// The query window on BIG, its SELECT the table benchmark's, in the kernel's frame on the
// whole screen with its status line in sight.
HWND QueryWindow() {
  static HWND window = nullptr;
  if (window || Database().empty()) return window;
  WinSetScreenSize(kScreenWidth, kScreenHeight);
  HINSTANCE module = LoadLibrary("QRYDOC");
  if (HandleToWord(module) < 32) return nullptr;
  DocTypeInfo info;
  KRNREGISTERDOC(&info, GetModuleHandle(nullptr), 0);
  HWND frame = appkrn::CreateFrame(SW_SHOWNORMAL);
  if (!frame) return nullptr;
  MoveWindow(frame, 0, 0, kScreenWidth, kScreenHeight, TRUE);
  WNDCLASS wc = {};
  wc.lpfnWndProc = ClientProc;
  wc.lpszClassName = "HoldBenchClient";
  RegisterClass(&wc);
  RECT line;
  GetWindowRect(appkrn::StatusLine(), &line);
  g_client = CreateWindow("HoldBenchClient", "", WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN, 0, 0, kScreenWidth,
                          line.top, nullptr, nullptr, nullptr, nullptr);
  qryModule.mdiClient = g_client;
  QueryDocument* doc = QryAllocDocument();
  lstrcpyn(doc->database, Database().c_str(), sizeof doc->database);
  lstrcpyn(doc->user, "SYSADM", sizeof doc->user);
  DBCURSOR cursor = 0;
  if (!DBCNCONNECT(g_client, &cursor, doc->database, doc->user, doc->password)) return nullptr;
  doc->connectionCursor = cursor;
  MDICREATESTRUCT mcs = {};
  window = QryCreateWindow(g_client, doc, &mcs, nullptr, FALSE);
  if (!window) return nullptr;
  doc = QryDocumentOf(window);
  doc->tables = QryStrBlockAppend(GlobalAlloc(GHND, 1), "BIG");
  doc->complete = 1;
  DBSERRORTOGGLE(0);
  qryModule.prefs.backgroundFetch = 1;
  qryModule.prefs.fetchLimit = -1;
  return window;
}

HWND Table() { return QryTableOf(QueryWindow()); }

// Executed anew, the first screen painted and shown, the table focused on its first row:
// untimed, before each pass.
void Restart() {
  SendMessage(QueryWindow(), WM_COMMAND, IDM_QRY_EXECUTE, MAKELPARAM(0, 2));
  SendMessage(QueryWindow(), WM_MDIACTIVATE, TRUE, 0);
  SetFocus(Table());
  au::PressKey(VK_HOME);  // the first row current
  au::RunUntilIdle();
}

LONG TopRow() { return GetScrollPos(Table(), SB_VERT); }
LONG CurrentRow() { return static_cast<LONG>(SendMessage(Table(), TBLM_GETCURROW, 0, 0)); }

// What the presents of a pass showed, and the work between them. The frame in memory is
// shown whole once before the pass, untimed, as a window is when it first appears.
struct Presents {
  double since = 0;  // wall time of the last present's end
  std::vector<double> workMs;   // of each frame: the work since the last present that showed something
  std::vector<LONG> shownRows;  // the current row at each present that showed something
  LONG top = 0;                 // the top row last shown
  DWORD lastNewTop = 0;         // the virtual clock of the present that showed it
  DWORD worstGap = 0;           // the longest time between two presents of a new top row
  int newTops = 0;
  size_t bytes = 0;
  void Start() {
    *this = Presents{};
    au::RecordPresents([](const au::PresentNote&) {});
    au::RunUntilIdle();
    top = TopRow();
    lastNewTop = GetTickCount();
    since = bench::Seconds(bench::Clock::kWall);
    au::RecordPresents([this](const au::PresentNote& n) {
      // A present that found nothing new ends no frame: its work (about nothing) goes
      // with the frame that next shows something.
      if (!n.bytes) return;
      bytes += n.bytes;
      shownRows.push_back(CurrentRow());
      if (TopRow() != top) {
        top = TopRow();
        worstGap = std::max(worstGap, n.clock - lastNewTop);
        lastNewTop = n.clock;
        ++newTops;
      }
      double now = bench::Seconds(bench::Clock::kWall);
      workMs.push_back((now - since) * 1e3);
      since = now;
    });
  }
  void Stop() { au::RecordPresents({}); }
};

std::vector<double> g_frameMs;  // every pass's frames, for the counters
struct HoldResult {
  int repeats = 0, late = 0;
  LONG page = 0, moved = 0, afterKeyUp = 0;
  DWORD worstGap = 0;
};
HoldResult g_hold;

// One hold: the key down every 33 ms for 10 s, then up; the rows passed. A repeat is
// shown in time when the first present after it that wrote pixels shows its row.
[[gnu::noinline]] long HoldPass() {
  Presents p;
  p.Start();
  const LONG start = CurrentRow();
  HoldResult r;
  for (DWORD t = 0; t < kHoldMs; t += kRepeatMs) {
    size_t before = p.shownRows.size();
    au::KeyDown(VK_NEXT);
    ++r.repeats;
    au::AdvanceClock(kRepeatMs);
    if (r.repeats == 1) r.page = CurrentRow() - start;
    if (r.page <= 0 || p.shownRows.size() <= before || p.shownRows[before] != start + r.page * r.repeats) ++r.late;
  }
  const LONG atKeyUp = CurrentRow();
  au::KeyUp(VK_NEXT);
  au::AdvanceClock(kAfterKeyUpMs);
  p.Stop();
  r.moved = r.page > 0 ? (atKeyUp - start) / r.page : 0;
  r.afterKeyUp = r.page > 0 ? (CurrentRow() - atKeyUp) / r.page : 0;
  r.worstGap = p.worstGap;
  g_hold = r;
  g_frameMs.insert(g_frameMs.end(), p.workMs.begin(), p.workMs.end());
  return CurrentRow() - start;
}

double Quantile(std::vector<double> v, double q) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[std::min(v.size() - 1, static_cast<size_t>(q * static_cast<double>(v.size())))];
}

void FrameCounters(benchmark::State& state, const std::vector<double>& frames) {
  state.counters["frames"] = static_cast<double>(frames.size());  // presents that showed something
  state.counters["frame_median_ms"] = bench::Median(frames);
  state.counters["frame_p99_ms"] = Quantile(frames, 0.99);
  state.counters["frame_max_ms"] = frames.empty() ? 0 : *std::max_element(frames.begin(), frames.end());
}

bool Headless(benchmark::State& state) {
  if (!QueryWindow()) return state.SkipWithError("no query window"), false;
  const char* backend = getenv("ORVEK_BACKEND");
  if (backend && *backend && std::string(backend) != "headless")
    return state.SkipWithError("presents are recorded by the headless backend"), false;
  return true;
}

// The hold in turns with a raw sqlite3_step loop over as many rows.
void BM_HoldPageDown(benchmark::State& state) {
  if (!Headless(state)) return;
  au::UseVirtualClock();
  g_frameMs.clear();
  bench::PairedRuns(
      state, bench::Clock::kWall, static_cast<int>(state.range(0)), HoldPass,
      [] { return bench::RawSqliteStep(DatabaseFile(), kSelect, (g_hold.moved + g_hold.afterKeyUp) * g_hold.page); },
      Restart);
  au::UseRealClock();
  state.counters["repeats"] = g_hold.repeats;
  state.counters["repeats_shown_late"] = g_hold.late;
  state.counters["pages_moved"] = g_hold.moved;
  state.counters["pages_after_keyup"] = g_hold.afterKeyUp;
  state.counters["new_top_gap_max_ms"] = g_hold.worstGap;
  state.counters["rows_per_second"] = state.counters["rows"] / (state.counters["subject_ms"] / 1e3);
  FrameCounters(state, g_frameMs);
}

// 1,000 Page Downs queued before the program looks, then the key let go.
void BM_FloodPageDown(benchmark::State& state) {
  if (!Headless(state)) return;
  au::UseVirtualClock();
  Presents p;
  LONG moved = 0, page = 0;
  std::vector<double> frames;
  for (auto _ : state) {
    state.PauseTiming();
    Restart();
    LONG start = CurrentRow();
    au::PressKey(VK_NEXT);
    au::RunUntilIdle();
    page = CurrentRow() - start;
    p.Start();
    start = CurrentRow();
    state.ResumeTiming();
    for (int i = 0; i < 1000; ++i) au::KeyDown(VK_NEXT);
    au::KeyUp(VK_NEXT);
    au::RunUntilIdle();
    state.PauseTiming();
    p.Stop();
    moved = page > 0 ? (CurrentRow() - start) / page : 0;
    frames.insert(frames.end(), p.workMs.begin(), p.workMs.end());
    state.ResumeTiming();
  }
  au::UseRealClock();
  state.counters["pages_moved"] = moved;
  state.counters["new_tops_shown"] = p.newTops;
  FrameCounters(state, frames);
}

// The thumb dragged from the top of its track to the bottom over 2 s, a move each
// millisecond. The scroll bar's modal loop takes them; a timer of 16 or 17 ms on the
// virtual clock queues the moves of each 1/60 s, the last of them where the mouse is by
// then, so the loop waits (and the screen is presented) between frames as it would for a
// hand on the mouse.
std::function<void()> g_dragFrame;
void CALLBACK DragFrameTimer(HWND hwnd, UINT, UINT id, DWORD) {
  KillTimer(hwnd, id);
  g_dragFrame();
}

void BM_DragThumb(benchmark::State& state) {
  if (!Headless(state)) return;
  au::UseVirtualClock();
  Presents p;
  std::vector<double> frames;
  int moves = 0;
  LONG top = 0;
  for (auto _ : state) {
    state.PauseTiming();
    Restart();
    RECT bar, client;
    GetWindowRect(Table(), &bar);
    GetClientRect(Table(), &client);
    MapWindowPoints(Table(), nullptr, reinterpret_cast<POINT*>(&client), 2);
    const int x = bar.right - GetSystemMetrics(SM_CXVSCROLL) / 2;
    const int y0 = bar.top + GetSystemMetrics(SM_CYVSCROLL) + 3, y1 = client.bottom - GetSystemMetrics(SM_CYVSCROLL) - 3;
    if (SendMessage(Table(), WM_NCHITTEST, 0, MAKELPARAM(x, y0)) != HTVSCROLL) {
      state.ResumeTiming();
      return state.SkipWithError("the point is not on the table's scroll bar");
    }
    constexpr int kMoves = 2000;
    moves = 0;
    int ticks = 0;
    g_dragFrame = [&] {
      int until = std::min(kMoves, moves + (ticks % 3 == 2 ? 16 : 17));
      for (; moves < until; ++moves) au::MouseMove(x, y0 + (y1 - y0) * (moves + 1) / kMoves);
      if (moves < kMoves) SetTimer(g_client, 1, ++ticks % 3 == 2 ? 16 : 17, DragFrameTimer);
      else au::MouseUp(x, y1);
    };
    p.Start();
    au::MouseDown(x, y0);
    SetTimer(g_client, 1, 17, DragFrameTimer);
    state.ResumeTiming();
    au::RunUntilIdle();
    state.PauseTiming();
    p.Stop();
    top = TopRow();
    frames.insert(frames.end(), p.workMs.begin(), p.workMs.end());
    state.ResumeTiming();
  }
  au::UseRealClock();
  if (top <= 0) return state.SkipWithError("the drag did not move the table");
  state.counters["moves"] = moves;
  state.counters["new_tops_shown"] = p.newTops;
  state.counters["new_top_gap_max_ms"] = p.worstGap;
  state.counters["top_row"] = top;
  FrameCounters(state, frames);
}

// Under Xvfb with ORVEK_BACKEND=sdl: the SDL backend's present of a page moved, drawn
// at once; the present alone is timed (the queue looked at once the 15 ms between presents
// passed).
void BM_PresentOnePage(benchmark::State& state) {
  const char* backend = getenv("ORVEK_BACKEND");
  if (!backend || std::string(backend) != "sdl") return state.SkipWithError("run with ORVEK_BACKEND=sdl under X");
  if (!QueryWindow()) return state.SkipWithError("no query window");
  Restart();
  MSG m;
  std::vector<double> us;
  for (auto _ : state) {
    state.PauseTiming();
    SendMessage(Table(), WM_VSCROLL, SB_PAGEDOWN, 0);
    if (TopRow() > 30000) SendMessage(Table(), WM_VSCROLL, SB_TOP, 0);
    UpdateWindow(Table());
    std::this_thread::sleep_for(std::chrono::milliseconds(16));
    state.ResumeTiming();
    double t0 = bench::Seconds(bench::Clock::kWall);
    PeekMessage(&m, nullptr, 0, 0, PM_NOREMOVE);
    us.push_back((bench::Seconds(bench::Clock::kWall) - t0) * 1e6);
  }
  state.counters["present_median_us"] = bench::Median(us);
  state.counters["present_p99_us"] = Quantile(us, 0.99);
}

// Counting the million rows as the count-rows callbacks do (DBSNUMBEROFROWS on the
// executed result set), against a raw count of the same SELECT.
void BM_CountMillionRows(benchmark::State& state) {
  if (Database().empty()) return state.SkipWithError("no database");
  DBCURSOR cursor = 0;
  if (!DBCNCONNECT(nullptr, &cursor, Database().c_str(), "SYSADM", "")) return state.SkipWithError("no connection");
  LONG rows = 0;
  for (auto _ : state) {
    state.PauseTiming();
    DBSSETSCROLLON(nullptr, cursor);
    HTBLCOLARRAY cols = DBTLSELECTDESCRIBE(nullptr, cursor, kSelect, 1);
    bool ready = cols && DBTLPREPARE(nullptr, cursor, cols, 0) && DBSEXECUTE(nullptr, cursor);
    state.ResumeTiming();
    if (!ready || !DBSNUMBEROFROWS(nullptr, cursor, &rows)) return state.SkipWithError("the count failed");
    state.PauseTiming();
    DBTLDUMPCOLUMNARRAY(cols);
    state.ResumeTiming();
  }
  DBSDISCONNECT(cursor);
  state.counters["rows"] = rows;
}

void BM_CountMillionRowsRaw(benchmark::State& state) {
  if (Database().empty()) return state.SkipWithError("no database");
  long rows = 0;
  for (auto _ : state) {
    sqlite3* db = nullptr;
    sqlite3_open_v2(DatabaseFile().c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, (std::string("SELECT count(*) FROM (") + kSelect + ")").c_str(), -1, &st, nullptr);
    rows = sqlite3_step(st) == SQLITE_ROW ? static_cast<long>(sqlite3_column_int64(st, 0)) : -1;
    sqlite3_finalize(st);
    sqlite3_close(db);
  }
  state.counters["rows"] = static_cast<double>(rows);
}

}  // namespace

BENCHMARK(BM_HoldPageDown)->Arg(3)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FloodPageDown)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DragThumb)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PresentOnePage)->Iterations(200)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CountMillionRows)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CountMillionRowsRaw)->Iterations(3)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
