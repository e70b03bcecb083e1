// The form's rows copied into a CSV file (command 4721's export): a SQLite table of 10,000
// masters, each with three detail rows in one dependent table window (30,000 rows served,
// the master with each of its details), written through the CSV filter by the kernel's
// DFFDOTBLEXPORT as the command does once its file dialog is answered. Reported as rows
// served and written a second.
//
// Run: build/bench/form_export_bench
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "form/core/form_document.h"
#include "form/core/form_module.h"
#include "form/core/tests/master_detail_form.h"
#include "platform/appkrn/appkrn_docs.h"
#include "platform/appkrn/appkrn_frame.h"
#include "platform/appkrn/appkrn_transfer.h"
#include "platform/win/automation.h"

namespace {

namespace au = win::automation;

// Exports one open form to a CSV file repeatedly and checks the line count of the result. main
// prepares everything before any timing: the database, the configuration, the kernel, the form
// file and the open form in g_form, which the benchmark function only uses. Later steps need the
// earlier ones, and a failure ends the program with 1. The form is closed and the folder removed
// after the runs.
constexpr int kMasters = 10000, kDetailsEach = 3;
std::string g_folder;
HWND g_form = nullptr;

bool MakeDatabase(const std::string& file) {
  sqlite3* db = nullptr;
  if (sqlite3_open(file.c_str(), &db) != SQLITE_OK) return false;
  // Details are tied to masters by integer division: i / 3 + 1 gives order 1 for i = 0, 1, 2 and
  // order 10000 for i = 29999. LINEID is left out of the insert and SQLite assigns it. The index
  // on ORDERNO lets the lines of one order be found without scanning LINES.
  std::string make =
      "CREATE TABLE ORDERS (ORDERNO INTEGER PRIMARY KEY, CUSTOMER VARCHAR(30), ORDERED DATE);"
      "CREATE TABLE LINES (LINEID INTEGER PRIMARY KEY, ORDERNO INTEGER, PRODUCT VARCHAR(20), QUANTITY INTEGER,"
      " PRICE DECIMAL(9,2));"
      "CREATE INDEX LINES_ORDER ON LINES (ORDERNO);"
      "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " + std::to_string(kMasters) + ") "
      "INSERT INTO ORDERS SELECT i, 'Customer ' || (i % 700), date('2020-01-01', '+' || (i % 900) || ' days') FROM n;"
      "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < " +
      std::to_string(kMasters * kDetailsEach - 1) + ") "
      "INSERT INTO LINES (ORDERNO, PRODUCT, QUANTITY, PRICE) SELECT i / " + std::to_string(kDetailsEach) +
      " + 1, 'Product ' || (i % 150), i % 20 + 1, (i % 5000) / 100.0 FROM n;";
  bool ok = sqlite3_exec(db, make.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK;
  sqlite3_close(db);
  return ok;
}

void BM_ExportMastersWithDetails(benchmark::State& state) {
  int type = static_cast<int>(state.range(0));
  std::string file = win::WindowsPath(g_folder) + "\\OUT.CSV";
  for (auto _ : state) {
    if (!DFFDOTBLEXPORT(g_form, type, file.c_str())) {
      state.SkipWithError("the export failed");
      break;
    }
  }
  // Each pass writes the same file, so this reads the last export, through the POSIX form of the
  // path used above.
  std::ifstream in(g_folder + "/OUT.CSV", std::ios::binary);
  long lines = 0;
  for (std::string line; std::getline(in, line);) ++lines;
  state.counters["rows"] = static_cast<double>(lines);
  // Lines of one export times the passes, divided by the elapsed time: three passes of 30,000
  // lines count as 90,000.
  state.counters["rows/s"] = benchmark::Counter(static_cast<double>(lines) * state.iterations(),
                                                benchmark::Counter::kIsRate);
  // The match is exact: a heading line would be counted too and make it 30,001.
  if (lines != kMasters * kDetailsEach) state.SkipWithError("not every row was written");
}

}  // namespace

int main(int argc, char** argv) {
  // The process id keeps runs at the same time apart.
  g_folder = std::filesystem::temp_directory_path() / ("fxb." + std::to_string(getpid()));
  std::filesystem::create_directories(g_folder + "/config");
  setenv("ORVEK_CONFIG_HOME", (g_folder + "/config").c_str(), 1);
  setenv("ORVEK_NO_KEYRING", "1", 1);
  if (!MakeDatabase(g_folder + "/orders.sqlite")) {
    std::fprintf(stderr, "form_export_bench: the database could not be made\n");
    return 1;
  }
  // The literal is split after \xD6 because a hex escape takes in all hex digits that follow, here
  // the two f's.
  std::ofstream(g_folder + "/config/ORVEK.INI") << "[Databases]\nORDERS=sqlite:" << g_folder << "/orders.sqlite\n"
                                                << "[Form]\n\xD6" "ffnen in Dateneingabe=1\n";
  if (!appkrn::LoadDocumentModule("FRMDOC") || !appkrn::LoadFilterModule("CSVFLT") ||
      !appkrn::CreateFrame(SW_SHOWNORMAL)) {
    std::fprintf(stderr, "form_export_bench: the kernel did not start\n");
    return 1;
  }
  au::RunUntilIdle();
  if (!formtest::WriteMasterDetailForm(g_folder + "/ORDERS.JFM", "ORDERS", "SYSADM", "", "ORDERS",
                                       {{"ORDERNO", 1}, {"CUSTOMER", 4}, {"ORDERED", 8}},
                                       {{"LINES", "ORDERNO", "ORDERNO", {{"PRODUCT", 4}, {"QUANTITY", 1}, {"PRICE", 7}}}})) {
    std::fprintf(stderr, "form_export_bench: the form could not be written\n");
    return 1;
  }
  g_form = appkrn::CreateDocument(0, KRNCREATEDOC_OPEN, "", "", "", (g_folder + "/ORDERS.JFM").c_str());
  au::RunUntilIdle();
  if (!g_form) {
    std::fprintf(stderr, "form_export_bench: the form did not open\n");
    return 1;
  }
  benchmark::Initialize(&argc, argv);
  // Registered once the form is open, with a fixed number of passes, so the framework does not
  // search for one.
  benchmark::RegisterBenchmark("BM_ExportMastersWithDetails", BM_ExportMastersWithDetails)
      ->Arg(0)  // the CSV filter's type, the only one loaded
      ->Unit(benchmark::kMillisecond)
      ->UseRealTime()
      ->Iterations(3);
  benchmark::RunSpecifiedBenchmarks();
  // The form is closed and the queue emptied before its database and files are deleted.
  SendMessage(g_form, KDM_CLOSE, 0, 0);
  au::RunUntilIdle();
  std::filesystem::remove_all(g_folder);
  return 0;
}
