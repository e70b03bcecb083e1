// The graph document over a query of 100,000 DEMO-like order lines, inside the kernel with
// the query module: the time from the data's arrival over the link to the drawn result
// (the column list rebuilt, every row the query serves pulled into the value arrays, the
// chart checked and drawn) paired with a raw sqlite3_step loop over the same rows and
// columns; a grouped SELECT of the SQL document over the 100,000 rows executed and charted
// end to end against sqlite3 running the same GROUP BY; and a 3,800-value chart drawn and
// printed to PDF, charts a second.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/paired_runs.h"
#include "bench/raw_sqlite.h"
#include "bench/sales_lines.h"
#include "graph/chartdoc.h"
#include "platform/appkrn/appkrn_frame.h"
#include "platform/chartsrv/chartsrv.h"
#include "platform/win/automation.h"
#include "platform/win/automation_dialog.h"
#include "sqldoc/sql_resource.h"

namespace {

namespace au = win::automation;

constexpr char kGrouped[] =
    "SELECT PRODNO, SUM(QUANTITY), SUM(PRICE * QUANTITY) FROM SALESLINES GROUP BY PRODNO ORDER BY PRODNO";

struct Setup {
  std::string file;
  HWND query = nullptr, graph = nullptr;
  HWND sql = nullptr, groupedGraph = nullptr;
};

// The kernel with the query and graph modules, a query of SALESLINES executed and a graph
// linked to it; null windows when something is missing.
Setup& Session() {
  static Setup s = [] {
    Setup s;
    const char* t = getenv("ORVEK_BENCH_TMP");
    std::string dir = std::string(t ? t : "/tmp/orvek-graph-bench");
    std::filesystem::create_directories(dir + "/config");
    if (!bench::MakeSalesLinesDatabase("GRFBENCH", dir.c_str(), &s.file)) return s;
    std::ofstream(dir + "/config/ORVEK.INI") << "[Databases]\nGRFBENCH=sqlite:" << s.file
                                             << "\n[Vorno]\nQueryAutoEstimate=0\nQueryAutoExecRemote=1\nQueryAutoExec=1\n";
    setenv("ORVEK_CONFIG_HOME", (dir + "/config").c_str(), 1);
    setenv("ORVEK_NO_KEYRING", "1", 1);
    appkrn::SetIniPath(dir + "/config/ORVEK.INI");
    if (!appkrn::LoadDocumentModule("QRYDOC") || !appkrn::LoadDocumentModule("CHARTDOC") ||
        !appkrn::LoadDocumentModule("SQLPAD"))
      return s;
    if (!appkrn::CreateFrame(SW_SHOWNORMAL)) return s;
    au::RunUntilIdle();
    int queryType = -1, graphType = -1, sqlType = -1;
    for (int i = 0; i < appkrn::DocTypeCount(); ++i) {
      if (std::strcmp(appkrn::DocType(i)->className, "Orvek:SqlDoc20") == 0) sqlType = i;
      if (std::strcmp(appkrn::DocType(i)->className, "Orvek:QueryDoc20") == 0) queryType = i;
      if (std::strcmp(appkrn::DocType(i)->className, "Orvek:GraphDoc") == 0) graphType = i;
    }
    au::AnswerMessageBox("Zeilen werden angezeigt", IDOK, -1);
    au::AnswerDialog("QueryData", [](HWND d) {
      au::PickRow(d, 70, "SALESLINES");
      au::PressButton(d, 100);
      au::PressButton(d, IDOK);
    });
    s.query = appkrn::CreateDocument(queryType, KRNCREATEDOC_NEW, "GRFBENCH", "SYSADM", "", "");
    au::RunUntilIdle();
    au::AnswerMessageBox("Verkn\xFCpfen mit", IDYES);
    s.graph = appkrn::CreateDocument(graphType, KRNCREATEDOC_NEW, "GRFBENCH", "SYSADM", "", "");
    au::RunUntilIdle();
    // The grouped SELECT in an SQL document, executed once, and a graph linked to it (the SQL
    // document is the one the new graph is offered).
    s.sql = appkrn::CreateDocument(sqlType, KRNCREATEDOC_NEW, "GRFBENCH", "SYSADM", "", "");
    if (!s.sql) return s;
    SetWindowText(GetDlgItem(s.sql, IDC_SQL_EDITOR), (std::string(kGrouped) + ";").c_str());
    SendMessage(s.sql, WM_COMMAND, IDM_SQL_EXECUTE, 0);
    au::RunUntilIdle();
    au::AnswerMessageBox("Verkn\xFCpfen mit", IDYES);
    s.groupedGraph = appkrn::CreateDocument(graphType, KRNCREATEDOC_NEW, "GRFBENCH", "SYSADM", "", "");
    au::RunUntilIdle();
    return s;
  }();
  return s;
}

// The data arrived again: the list rebuilt, the rows pulled, the chart drawn. The rows it
// pulled.
[[gnu::noinline]] long DataToChartPass() {
  HWND graph = Session().graph;
  SendMessage(graph, GDM_DATAREADY, 1, 0);
  au::RunUntilIdle();
  GraphSettings* s = GrfSettingsOf(graph);
  return s ? s->rows : -1;
}

// The same rows and columns straight from the engine.
[[gnu::noinline]] long RawStepPass(long rows) {
  return bench::RawSqliteStep(Session().file,
                              "SELECT ORDERNO, LINENO, PRODNO, DESCRIPTION, QUANTITY, PRICE, DISCOUNT, SHIPPED "
                              "FROM SALESLINES",
                              rows);
}

void BM_DataArrivalToDrawnChart(benchmark::State& state) {
  if (!Session().graph || !GrfSettingsOf(Session().graph)) return state.SkipWithError("no linked graph");
  long rows = DataToChartPass();
  bench::PairedRuns(state, bench::Clock::kThreadCpu, 9, DataToChartPass, [rows] { return RawStepPass(rows); });
}
BENCHMARK(BM_DataArrivalToDrawnChart)->Iterations(1)->Unit(benchmark::kMillisecond);

// The grouped SELECT executed again: its new rows sent over the link, pulled and charted.
[[gnu::noinline]] long GroupedChartPass() {
  SendMessage(Session().sql, WM_COMMAND, IDM_SQL_EXECUTE, 0);
  au::RunUntilIdle();
  GraphSettings* s = GrfSettingsOf(Session().groupedGraph);
  return s ? s->rows : -1;
}

void BM_GroupedQueryCharted(benchmark::State& state) {
  if (!Session().groupedGraph || !GrfSettingsOf(Session().groupedGraph))
    return state.SkipWithError("no graph linked to the SQL document");
  bench::PairedRuns(state, bench::Clock::kThreadCpu, 9, GroupedChartPass,
                    [] { return bench::RawSqliteStep(Session().file, kGrouped, 1L << 30); });
}
BENCHMARK(BM_GroupedQueryCharted)->Iterations(1)->Unit(benchmark::kMillisecond);

// 950 rows of 4 series (the chart's 3,800 values) drawn and printed to PDF.
void BM_FullChartDrawnAndPrinted(benchmark::State& state) {
  HWND graph = Session().graph;
  GraphSettings* s = graph ? GrfSettingsOf(graph) : nullptr;
  GraphColumnList* list = graph ? GrfColumnListOf(graph) : nullptr;
  if (!s || !list) return state.SkipWithError("no linked graph");
  WORD series = 0;
  for (WORD i = 0; i < list->count; ++i) {
    GraphColumn& c = list->entries[i];
    c.flags = c.kind == GRF_KIND_NUMERIC && series < 4 ? GRF_COLUMN_SELECTED : 0;
    if (c.flags) ++series;
  }
  s->series = series;
  s->rows = 950;
  s->chartType = GRF_BAR;
  long charts = 0;
  for (auto _ : state) {
    GrfRedraw(graph);
    if (!GrfPrint(graph)) return state.SkipWithError("the print failed");
    ++charts;
  }
  state.counters["values"] = static_cast<double>(s->rows) * s->series;
  state.counters["charts_per_s"] = benchmark::Counter(static_cast<double>(charts), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_FullChartDrawnAndPrinted)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace

BENCHMARK_MAIN();
