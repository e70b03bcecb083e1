// 200,000 rows through the filters against the tools a user would otherwise take, in the
// same run: a CSV file imported into a new SQLite table through the kernel and the CSV
// filter vs `sqlite3 .import` of the same file into the same columns; a dBASE table of the
// same rows read and written through the dBASE library vs shapelib's DBF functions.
//
// Run: build/bench/filters_bench
#include <benchmark/benchmark.h>
#include <shapefil.h>
#include <sqlite3.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "filters/dbf/dbf_library.h"
#include "platform/appkrn/appkrn_db.h"
#include "platform/appkrn/appkrn_frame.h"
#include "platform/appkrn/appkrn_transfer.h"
#include "platform/win/automation.h"

namespace {

// Builds one set of rows as a CSV file and as a dBASE table, then times each way of reading or
// writing them. SetUp must succeed before a benchmark runs: it fills g_dir, leaves the paths in
// g_csv and g_dbf, registers the SQLite database BENCH and loads the CSV filter. The import pair
// reads g_csv and the read pair g_dbf, while the write pair generates the rows again in its loops.
// Everything lies under g_dir, which main deletes after the last benchmark.
constexpr int kRows = 200000;
std::string g_dir, g_csv, g_dbf;
int g_table = 0;

// The counter is shared by both import benchmarks and never goes back, so T1, T2 and so on stay
// unique in a run. A repeated name would make CREATE TABLE fail, as the databases keep their
// tables between iterations.
std::string Name() { return "T" + std::to_string(++g_table); }

bool SetUp() {
  g_dir = (std::filesystem::temp_directory_path() / ("orvek-filters-bench-" + std::to_string(getpid()))).string();
  std::filesystem::create_directories(g_dir);
  setenv("ORVEK_CONFIG_HOME", (g_dir + "/config").c_str(), 1);
  setenv("ORVEK_NO_KEYRING", "1", 1);
  g_csv = g_dir + "/rows.csv";
  std::ofstream out(g_csv, std::ios::binary);
  // The amount repeats the same formula in every writer: row 1 gives 731, row 69 gives 50439 %
  // 50000 = 439. The largest product, 200000 * 731, still fits an int.
  for (int i = 1; i <= kRows; ++i)
    out << i << ",\"Company number " << i << "\",\"City " << i % 97 << "\"," << (i * 731) % 50000 << "\r\n";
  out.close();
  // The same rows as a dBASE table, written by shapelib.
  g_dbf = g_dir + "/rows.dbf";
  DBFHandle h = DBFCreate(g_dbf.c_str());
  DBFAddField(h, "ID", FTInteger, 10, 0);
  DBFAddField(h, "COMPANY", FTString, 30, 0);
  DBFAddField(h, "CITY", FTString, 20, 0);
  DBFAddField(h, "AMOUNT", FTInteger, 10, 0);
  // Shapelib counts records from 0, so record i holds the values of CSV line i + 1.
  for (int i = 0; i < kRows; ++i) {
    DBFWriteIntegerAttribute(h, i, 0, i + 1);
    DBFWriteStringAttribute(h, i, 1, ("Company number " + std::to_string(i + 1)).c_str());
    DBFWriteStringAttribute(h, i, 2, ("City " + std::to_string((i + 1) % 97)).c_str());
    DBFWriteIntegerAttribute(h, i, 3, ((i + 1) * 731) % 50000);
  }
  DBFClose(h);
  std::string db = g_dir + "/bench.sqlite";
  sqlite3* s;
  // No table is made here; each import creates its own.
  sqlite3_open(db.c_str(), &s);
  sqlite3_close(s);
  win::automation::AnswerMessageBox("", IDOK, -1);
  return DBSADDDATABASE(nullptr, "BENCH", "BENCH", ("sqlite:" + db).c_str()) && appkrn::LoadFilterModule("CSVFLT");
}

void CsvImportThroughTheKernel(benchmark::State& state) {
  DBCURSOR c = 0;
  if (!DBCNCONNECT(nullptr, &c, "BENCH", "SYSADM", "")) {
    state.SkipWithError("no connection");
    return;
  }
  for (auto _ : state) {
    std::string table = Name();
    // The commit is inside the timed loop, so the cost of making the rows durable counts as part
    // of the import.
    if (!DFFDOTBLCREATION(nullptr, g_csv.c_str(), 0, c, table.c_str(), 1, 0) || !DBSCOMMIT(nullptr, c))
      state.SkipWithError("import failed");
  }
  state.SetItemsProcessed(state.iterations() * kRows);
  DBSDISCONNECT(c);
}

// The work happens in a child process, so only the wall time covers it, and that includes starting
// the shell and sqlite3.
void CsvImportBySqliteCli(benchmark::State& state) {
  std::string db = g_dir + "/cli.sqlite";
  for (auto _ : state) {
    std::string table = Name();
    // The widths are those of the longest values: 200000 has 6 characters, "Company number 200000"
    // 21, "City 96" 7 and 49999 5. Change them together with kRows or the row formulas.
    std::string cmd = "sqlite3 '" + db + "' \"CREATE TABLE " + table + "(COLUMN1 VARCHAR(6), COLUMN2 VARCHAR(21), "
                      "COLUMN3 VARCHAR(7), COLUMN4 VARCHAR(5))\" \".import --csv '" + g_csv + "' " + table + "\"";
    if (std::system(cmd.c_str()) != 0) state.SkipWithError("sqlite3 failed");
  }
  state.SetItemsProcessed(state.iterations() * kRows);
}

void DbfReadThroughTheLibrary(benchmark::State& state) {
  char text[64];
  long sum = 0;
  for (auto _ : state) {
    dbf_file f{};
    if (!DBFOPEN(g_dbf.c_str(), nullptr, &f)) {
      state.SkipWithError("open failed");
      break;
    }
    // DBFNEXTR is called before the first record is read too, and returns 0 while it succeeds.
    // Fields count from 1 here, but from 0 in shapelib.
    for (DWORD r = 0; r < f.records && DBFNEXTR(&f) == 0; ++r)
      for (WORD i = 1; i <= f.fields; ++i) {
        DBFGETFLD(&f, DBF_TEXT, i, text);
        // Using a byte of every value keeps the reads from being optimized away.
        sum += text[0];
      }
    DBFCLOSE(&f);
  }
  benchmark::DoNotOptimize(sum);
  state.SetItemsProcessed(state.iterations() * kRows);
}

void DbfReadByShapelib(benchmark::State& state) {
  long sum = 0;
  for (auto _ : state) {
    DBFHandle h = DBFOpen(g_dbf.c_str(), "rb");
    int n = DBFGetRecordCount(h), fields = DBFGetFieldCount(h);
    for (int r = 0; r < n; ++r)
      for (int i = 0; i < fields; ++i) sum += DBFReadStringAttribute(h, r, i)[0];
    DBFClose(h);
  }
  benchmark::DoNotOptimize(sum);
  state.SetItemsProcessed(state.iterations() * kRows);
}

void DbfWriteThroughTheLibrary(benchmark::State& state) {
  std::string path = g_dir + "/lib.dbf";
  char buf[32];
  for (auto _ : state) {
    dbf_file f{};
    // 71 is the field widths 10 + 30 + 20 + 10 plus the deletion mark that starts every dBASE
    // record. A changed width must change it too.
    DBFALLOC(&f, 0x03, 4, 71);
    DBFLDSET(&f, 1, "ID", 'N', 10, 0);
    DBFLDSET(&f, 2, "COMPANY", 'C', 30, 0);
    DBFLDSET(&f, 3, "CITY", 'C', 20, 0);
    DBFLDSET(&f, 4, "AMOUNT", 'N', 10, 0);
    // A null first path and a second one create a file; the read benchmark passes them the other
    // way round. The fields are defined before this call.
    if (!DBFOPEN(nullptr, path.c_str(), &f)) {
      state.SkipWithError("create failed");
      break;
    }
    for (int i = 1; i <= kRows; ++i) {
      // Numbers are padded on the left to the full field width of 10: 42 becomes eight blanks and
      // 42.
      std::snprintf(buf, sizeof buf, "%10d", i);
      DBPRINTF(&f, DBF_VALUE, 1, buf);
      DBPRINTF(&f, DBF_TEXT, 2, ("Company number " + std::to_string(i)).c_str());
      DBPRINTF(&f, DBF_TEXT, 3, ("City " + std::to_string(i % 97)).c_str());
      std::snprintf(buf, sizeof buf, "%10d", (i * 731) % 50000);
      DBPRINTF(&f, DBF_VALUE, 4, buf);
      DBFWREC(&f);
    }
    DBFCLOSE(&f);
  }
  state.SetItemsProcessed(state.iterations() * kRows);
}

void DbfWriteByShapelib(benchmark::State& state) {
  std::string path = g_dir + "/shp.dbf";
  for (auto _ : state) {
    DBFHandle h = DBFCreate(path.c_str());
    DBFAddField(h, "ID", FTInteger, 10, 0);
    DBFAddField(h, "COMPANY", FTString, 30, 0);
    DBFAddField(h, "CITY", FTString, 20, 0);
    DBFAddField(h, "AMOUNT", FTInteger, 10, 0);
    for (int i = 0; i < kRows; ++i) {
      DBFWriteIntegerAttribute(h, i, 0, i + 1);
      DBFWriteStringAttribute(h, i, 1, ("Company number " + std::to_string(i + 1)).c_str());
      DBFWriteStringAttribute(h, i, 2, ("City " + std::to_string((i + 1) % 97)).c_str());
      DBFWriteIntegerAttribute(h, i, 3, ((i + 1) * 731) % 50000);
    }
    DBFClose(h);
  }
  state.SetItemsProcessed(state.iterations() * kRows);
}

// The imports have a fixed count because every iteration adds another table of 200,000 rows; the
// dBASE cases leave the count to the library.
BENCHMARK(CsvImportThroughTheKernel)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(CsvImportBySqliteCli)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(DbfReadThroughTheLibrary)->Unit(benchmark::kMillisecond);
BENCHMARK(DbfReadByShapelib)->Unit(benchmark::kMillisecond);
BENCHMARK(DbfWriteThroughTheLibrary)->Unit(benchmark::kMillisecond);
BENCHMARK(DbfWriteByShapelib)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  if (!SetUp()) {
    fprintf(stderr, "filters_bench: the data could not be set up\n");
    return 1;
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  std::filesystem::remove_all(g_dir);
  return 0;
}
