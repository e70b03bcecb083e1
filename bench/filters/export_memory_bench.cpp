// Peak memory of a dBASE export with a memo field, through the kernel's export and the
// dBASE filter: 1,500 and 6,000 rows of a 10,000-byte memo text each (15 MB and 60 MB of
// memo file). Each export runs in a child process of its own, which reports how far its
// peak resident size grew over the export: flat means the same growth for both sizes.
//
// Run: build/bench/export_memory_bench
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "platform/appkrn/appkrn_frame.h"
#include "platform/appkrn/appkrn_services.h"
#include "platform/appkrn/appkrn_transfer.h"
#include "platform/win/automation.h"

namespace {

constexpr DWORD kMemoBytes = 10000;
int g_rows = 0, g_next = 0;
std::string g_dir;

// A document of `g_rows` rows (ID, NOTE), its NOTE a long value.
LRESULT CALLBACK MemoServer(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case DFFM_OPENSOURCE: {
      HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, ZttBlockSize(2));
      auto* h = static_cast<ZttBlock*>(GlobalLock(block));
      h->columnCount = 2;
      h->server = hwnd;
      h->columns[0] = {11, DBTYPE_INTEGER, 0, 12, 10, 0, "ID"};
      h->columns[1] = {0, DBTYPE_LONGVARCHAR, 12, 1, 0, 0, "NOTE"};
      h->rowWidth = 13;
      GlobalUnlock(block);
      return reinterpret_cast<LRESULT>(block);
    }
    case DFFM_FETCHFIRSTROW:
    case DFFM_FETCHNEXTROW: {
      if (msg == DFFM_FETCHFIRSTROW) g_next = 0;
      auto* h = static_cast<ZttBlock*>(GlobalLock(reinterpret_cast<HGLOBAL>(wParam)));
      h->status = ZTT_STATUS_OK;
      GlobalUnlock(reinterpret_cast<HGLOBAL>(wParam));
      if (g_next >= g_rows) return 0;
      char* row = static_cast<char*>(GlobalLock(WordToHandle<HGLOBAL>(HIWORD(lParam))));
      std::snprintf(row, 12, "%d", ++g_next);
      row[12] = 0;
      GlobalUnlock(WordToHandle<HGLOBAL>(HIWORD(lParam)));
      return 1;
    }
    case DFFM_FETCHLONG: {
      HGLOBAL request = WordToHandle<HGLOBAL>(HIWORD(lParam));
      auto* v = static_cast<ZttLongValue*>(GlobalLock(request));
      v->value = JMEMALLOC(kMemoBytes + 1);
      std::memset(v->value, 'a' + g_next % 26, kMemoBytes);
      static_cast<char*>(v->value)[kMemoBytes] = 0;
      v->length = kMemoBytes;
      v->size = kMemoBytes + 1;
      v->hasData = 1;
      GlobalUnlock(request);
      return 1;
    }
  }
  return DefWindowProc(hwnd, msg, wParam, lParam);
}

long PeakKilobytes() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

// The growth of a child's peak resident size over one export of `rows` rows, in KB; -1
// when the export failed.
long ExportInAChild(int rows) {
  int pipeEnds[2];
  if (pipe(pipeEnds) != 0) return -1;
  pid_t child = fork();
  if (child == 0) {
    g_rows = rows;
    HWND server = CreateWindow("BenchMemoServer", "", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
    std::string target = g_dir + "/memo" + std::to_string(rows) + ".dbf";
    long before = PeakKilobytes();
    std::error_code error;
    bool ok = server && DFFDOTBLEXPORT(server, 0, target.c_str()) &&
              std::filesystem::file_size(g_dir + "/memo" + std::to_string(rows) + ".dbt", error) >= DWORD(rows) * kMemoBytes;
    for (const auto& box : win::automation::MessageBoxesShown()) std::fprintf(stderr, "%s\n", box.text.c_str());
    long growth = ok ? PeakKilobytes() - before : -1;
    _exit(write(pipeEnds[1], &growth, sizeof growth) == sizeof growth ? 0 : 1);
  }
  close(pipeEnds[1]);
  long growth = -1;
  if (read(pipeEnds[0], &growth, sizeof growth) != sizeof growth) growth = -1;
  close(pipeEnds[0]);
  waitpid(child, nullptr, 0);
  return growth;
}

void DbfMemoExportPeakGrowth(benchmark::State& state) {
  int rows = static_cast<int>(state.range(0));
  long growth = -1;
  for (auto _ : state) {
    growth = ExportInAChild(rows);
    if (growth < 0) state.SkipWithError("export failed");
  }
  state.counters["memo_MB"] = rows * double(kMemoBytes) / 1e6;
  state.counters["peak_growth_MB"] = growth / 1024.0;
}

BENCHMARK(DbfMemoExportPeakGrowth)->Arg(1500)->Arg(6000)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

int main(int argc, char** argv) {
  g_dir = (std::filesystem::temp_directory_path() / ("orvek-export-memory-" + std::to_string(getpid()))).string();
  std::filesystem::create_directories(g_dir);
  setenv("ORVEK_CONFIG_HOME", (g_dir + "/config").c_str(), 1);
  win::automation::AnswerMessageBox("", IDOK, -1);
  WNDCLASS wc{};
  wc.lpfnWndProc = MemoServer;
  wc.lpszClassName = "BenchMemoServer";
  RegisterClass(&wc);
  if (!appkrn::LoadFilterModule("DBFFLT")) {
    std::fprintf(stderr, "export_memory_bench: the dBASE filter is missing\n");
    return 1;
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  std::filesystem::remove_all(g_dir);
  return 0;
}
