// 32,000 rows (the most a sheet export takes) through the Paradox engine and the sheet
// library: a Paradox table written and read through the engine vs pxlib's own calls on
// the same rows in the same run; an Excel 2.x and a 1-2-3 release 2 sheet written and read
// cell by cell through the sheet library (no other library writes these formats).
//
// Run: build/bench/pdx_xfr_bench
#include <benchmark/benchmark.h>
extern "C" {
#include <paradox.h>
}
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "platform/dlwbc31/dlwbc31.h"
#include "platform/pxengine/pxengine.h"

namespace {

// Times writing and reading the same generated rows in three file formats, all kept in g_dir. The
// read benchmarks make no input of their own: both Paradox readers open the pxlib.db that
// ParadoxWriteByPxlib leaves behind, and SheetRead opens the file SheetWrite made under the same
// name. The writers must therefore run first, which the order of registration at the end provides.
// A filter that picks a reader alone leaves it without a file. Library start and exit stay outside
// the timed loops.
constexpr int kRows = 32000;
std::string g_dir;

std::string Path(const char* name) { return g_dir + "/" + name; }
std::string Company(int i) { return "Company number " + std::to_string(i); }

void ParadoxWriteThroughTheEngine(benchmark::State& state) {
  PXWinInit("bench", 0);
  for (auto _ : state) {
    std::string path = Path("engine.db");
    // Names and types are parallel arrays, matching the fields of the pxlib case; the engine then
    // numbers these fields from 1.
    const char* names[] = {"ID", "COMPANY", "AMOUNT", "SINCE"};
    const char* types[] = {"N", "A30", "N", "D"};
    PXTblCreate(path.c_str(), 4, const_cast<LPSTR*>(names), const_cast<LPSTR*>(types));
    TABLEHANDLE t = 0;
    RECORDHANDLE r = 0;
    PXTblOpen(path.c_str(), &t, 0, 0);
    PXRecBufOpen(t, &r);
    long day = 0;
    // The argument order is month, day, year. Rows spread over 400 days from here, the last being
    // 3 April 2025.
    PXDateEncode(2, 29, 2024, &day);
    for (int i = 1; i <= kRows; ++i) {
      // One record buffer serves all rows, so it is emptied before each is filled.
      PXRecBufEmpty(r);
      PXPutDoub(r, 1, i);
      PXPutAlpha(r, 2, Company(i).c_str());
      // Quarters are exact in a double: row 1 gives 731 / 4.0 = 182.75.
      PXPutDoub(r, 3, (i * 731) % 50000 / 4.0);
      PXPutDate(r, 4, day + i % 400);
      PXRecAppend(t, r);
    }
    PXRecBufClose(r);
    PXTblClose(t);
  }
  PXExit();
}

void ParadoxWriteByPxlib(benchmark::State& state) {
  for (auto _ : state) {
    pxdoc_t* doc = PX_new();
    // The array and its names come from the document's own allocator, and the loop does not free
    // them itself.
    auto* f = static_cast<pxfield_t*>(doc->malloc(doc, 4 * sizeof(pxfield_t), "bench"));
    f[0] = {PX_strdup(doc, "ID"), pxfNumber, 8, 0};
    f[1] = {PX_strdup(doc, "COMPANY"), pxfAlpha, 30, 0};
    f[2] = {PX_strdup(doc, "AMOUNT"), pxfNumber, 8, 0};
    f[3] = {PX_strdup(doc, "SINCE"), pxfDate, 4, 0};
    PX_create_file(doc, f, 4, Path("pxlib.db").c_str(), pxfFileTypNonIndexDB);
    // The record is packed in field order: 8 + 30 + 8 + 4 = 50 bytes, so the fields start at 0, 8,
    // 38 and 46. A changed field width moves every offset after it, here and in
    // ParadoxReadByPxlib.
    char record[50];
    // Subtracting 1721425 makes 1 January of year 1 day 1, so 29 February 2024 becomes 738945.
    long day = PX_GregorianToSdn(2024, 2, 29) - 1721425;
    for (int i = 1; i <= kRows; ++i) {
      // The buffer starts uninitialised and is reused, so it is cleared for every row.
      std::fill(record, record + sizeof record, 0);
      PX_put_data_double(doc, record, 8, i);
      PX_put_data_alpha(doc, record + 8, 30, const_cast<char*>(Company(i).c_str()));
      PX_put_data_double(doc, record + 38, 8, (i * 731) % 50000 / 4.0);
      PX_put_data_long(doc, record + 46, 4, static_cast<int>(day + i % 400));
      PX_put_record(doc, record);
    }
    PX_close(doc);
    PX_delete(doc);
  }
}

void ParadoxReadThroughTheEngine(benchmark::State& state) {
  PXWinInit("bench", 0);
  for (auto _ : state) {
    TABLEHANDLE t = 0;
    RECORDHANDLE r = 0;
    if (PXTblOpen(Path("pxlib.db").c_str(), &t, 0, 0)) state.SkipWithError("no table");
    PXRecBufOpen(t, &r);
    long n = 0;
    PXTblNRecs(t, &n);
    double sum = 0;
    for (long i = 0; i < n; ++i) {
      // An opened table already stands on its first record, so the step is left out for i = 0;
      // otherwise row 1 would be missed.
      if (i) PXRecNext(t);
      PXRecGet(t, r);
      double d = 0, a = 0;
      long day = 0;
      // 30 characters of the field and the terminating zero.
      char text[31];
      PXGetDoub(r, 1, &d);
      PXGetAlpha(r, 2, sizeof text, text);
      PXGetDoub(r, 3, &a);
      PXGetDate(r, 4, &day);
      sum += d + a + static_cast<double>(day) + text[0];
    }
    benchmark::DoNotOptimize(sum);
    PXTblClose(t);
  }
  PXExit();
}

void ParadoxReadByPxlib(benchmark::State& state) {
  for (auto _ : state) {
    pxdoc_t* doc = PX_new();
    PX_open_file(doc, Path("pxlib.db").c_str());
    char record[50];
    double sum = 0;
    for (int i = 0; i < PX_get_num_records(doc); ++i) {
      PX_get_record(doc, i, record);
      double d = 0, a = 0;
      char* text = nullptr;
      PX_get_data_double(doc, record, 8, &d);
      // Pxlib allocates the text, so it goes back through the document's own free, once for each
      // row that has any.
      if (PX_get_data_alpha(doc, record + 8, 30, &text) > 0) sum += text[0], doc->free(doc, text);
      PX_get_data_double(doc, record + 38, 8, &a);
      // The date is only touched, by its first raw byte at offset 46; the engine's loop has it
      // decoded by PXGetDate.
      sum += d + a + static_cast<unsigned char>(record[46]);
    }
    benchmark::DoNotOptimize(sum);
    PX_close(doc);
    PX_delete(doc);
  }
}

void SheetWrite(benchmark::State& state, const char* type, const char* file) {
  DSYSINIT(0, 0);
  for (auto _ : state) {
    DWORD f = DFILEOPENEXPORT(Path(file).c_str(), type, 0);
    DFILEEXPORTSTART(f);
    DWORD c = DOBJECTNEW(DOBJ_CELL);
    double serial = 0;
    // Year, month, day here, unlike PXDateEncode.
    DDATEENCODE(2024, 2, 29, &serial);
    for (int i = 0; i < kRows; ++i) {
      double amount = (i * 731) % 50000 / 4.0, day = serial + i % 400;
      // One cell object is refilled for every column, with rows and columns counted from 0. The
      // remainder keeps the value within a short: row 31999 writes 1999.
      DCELLPUTTYPE(c, DCELL_INTEGER), DCELLPUTSHORT(c, static_cast<short>(i % 30000)), DFILEEXPORTCELL(f, c, i, 0);
      DCELLPUTTYPE(c, DCELL_TEXT), DCELLPUTALPHA(c, Company(i).c_str()), DFILEEXPORTCELL(f, c, i, 1);
      DCELLPUTTYPE(c, DCELL_NUMBER), DCELLPUTFORMATCODE(c, DFMT_NUMBER), DCELLPUTDOUBLE(c, &amount);
      DFILEEXPORTCELL(f, c, i, 2);
      // The cell is still a DCELL_NUMBER from the amount, so only its format changes to make a
      // date.
      DCELLPUTFORMATCODE(c, DFMT_DATE), DCELLPUTDOUBLE(c, &day), DFILEEXPORTCELL(f, c, i, 3);
    }
    DOBJECTDELETE(c);
    DFILEEXPORTSTOP(f);
    DFILECLOSE(f);
  }
  state.SetItemsProcessed(state.iterations() * kRows);
  DSYSEXIT(0, 0);
}

void SheetRead(benchmark::State& state, const char* file) {
  DSYSINIT(0, 0);
  for (auto _ : state) {
    DWORD f = DFILEOPENIMPORT(Path(file).c_str(), "", 0);
    if (!f) state.SkipWithError("no sheet");
    DWORD rows = 0;
    WORD columns = 0;
    DFILEGETSIZE(f, &rows, &columns);
    DFILEIMPORTSTART(f);
    DWORD c = DOBJECTNEW(DOBJ_CELL);
    double sum = 0;
    char text[256];
    for (DWORD r = 0; r < rows; ++r)
      for (WORD k = 0; k < columns; ++k) {
        DFILEIMPORTCELL(f, c, r, k);
        WORD type = 0;
        double d = 0;
        DCELLGETTYPE(c, &type);
        // Integers, amounts and dates are all read as doubles; empty cells add nothing.
        if (type == DCELL_TEXT) DCELLGETALPHA(c, text, sizeof text), sum += text[0];
        else if (type != DCELL_EMPTY) DCELLGETDOUBLE(c, &d), sum += d;
      }
    benchmark::DoNotOptimize(sum);
    DOBJECTDELETE(c);
    DFILECLOSE(f);
  }
  state.SetItemsProcessed(state.iterations() * kRows);
  DSYSEXIT(0, 0);
}

BENCHMARK(ParadoxWriteThroughTheEngine)->Unit(benchmark::kMillisecond);
BENCHMARK(ParadoxWriteByPxlib)->Unit(benchmark::kMillisecond);
BENCHMARK(ParadoxReadThroughTheEngine)->Unit(benchmark::kMillisecond);
BENCHMARK(ParadoxReadByPxlib)->Unit(benchmark::kMillisecond);
// The file name ties each writer to the reader registered after it, so change both together.
BENCHMARK_CAPTURE(SheetWrite, Excel, "XLS2", "rows.xls")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(SheetRead, Excel, "rows.xls")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(SheetWrite, Lotus2, "WK1", "rows.wk1")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(SheetRead, Lotus2, "rows.wk1")->Unit(benchmark::kMillisecond);

}  // namespace

// The directory must exist before the first benchmark and outlast the last one, as files pass from
// writers to readers.
int main(int argc, char** argv) {
  g_dir = (std::filesystem::temp_directory_path() / ("orvek-pdx-xfr-bench-" + std::to_string(getpid()))).string();
  std::filesystem::create_directories(g_dir);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  std::filesystem::remove_all(g_dir);
  return 0;
}
