// A grouped list report as users print it: 50,000 DEMO-like order rows (region,
// customer, amount, date) grouped by region, three fields a detail line, a group
// footer with the region's sum, page header and footer: about 1,000 pages. Measured
// end to end (run start, every page formatted and printed to the PDF printer) against
// a baseline that draws the same texts at the same places straight on cairo's PDF
// surface; and preview pages shown again from the page cache and painted onto a
// 96-dpi bitmap.
#include <benchmark/benchmark.h>
#include <cairo-ft.h>
#include <cairo-pdf.h>
#include <cairo.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/exprlib/exprlib.h"
#include "platform/numlib/numlib.h"
#include "platform/win/win.h"
#include "platform/win/win_cp1252.h"
#include "report/engine/model/rpx_model.h"

namespace {

// Row i is computed from its index alone, so the report run and the cairo baseline get equal texts
// without a stored table. For the report, Build lays out bands and fields and hands Record and
// Field to the engine as callbacks: Record moves the shared cursor g_at, and Field fills cells for
// the row it stands on. The baseline and the preview benchmark stand beside this: one loops over
// the same row functions itself, the other formats pages first and then times only their
// redisplay.
constexpr size_t kRows = 50000;
// One-based number of the current row, with 0 before the first fetch. Field subtracts 1, so Record
// has to run first, or the unsigned index would wrap.
size_t g_at = 0;

// Equal values lie next to each other in blocks of 2,500: row 2499 gives "Region 0" and row 2500
// "Region 1", making 20 groups over the 50,000 rows.
std::string Region(size_t i) { return "Region " + std::to_string(i / 2500); }
// The name is in code page 1252, where \xFC is a single byte; the baseline has to convert it
// before drawing.
std::string Customer(size_t i) { return "Kunde " + std::to_string((i * 7919) % 100000) + " M\xFCller"; }
// The fraction runs from 10 to 99, so it has two digits without padding: row 0 gives "100.10", row
// 1 "137.11".
std::string Amount(size_t i) { return std::to_string(100 + (i * 37) % 9000) + "." + std::to_string(10 + i % 90); }
int Year(size_t i) { return 2020 + static_cast<int>(i % 5); }
int Month(size_t i) { return 1 + static_cast<int>(i % 12); }
// Stopping at 28 keeps the date valid in every month, February included.
int Day(size_t i) { return 1 + static_cast<int>(i % 28); }

// Mode 1 restarts at the first row, which lets each run read the data again; other modes step
// forward. The result turns 0 once g_at reaches 50,001.
LONG CALLBACK Record(HWND, WORD, WORD mode, DWORD) {
  g_at = mode == 1 ? 1 : g_at + 1;
  return g_at <= kRows;
}

// Puts the text in a movable global block and stores the block's handle as a 16-bit word at byte 2
// of the cell. The block stays allocated on return, because the cell holds only the handle.
void Text(void* cell, const std::string& s) {
  HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, s.size() + 1);
  std::memcpy(GlobalLock(h), s.c_str(), s.size() + 1);
  GlobalUnlock(h);
  WORD w = HandleToWord(h);
  std::memcpy(static_cast<BYTE*>(cell) + 2, &w, 2);
}

// The index follows the order in which Build adds the inputs, so a change there must be matched
// here. Numbers and dates are both written as a DbNumber at byte 2 of the cell.
LONG CALLBACK Field(HWND, WORD, WORD, LPVOID cell, WORD index, DWORD, DWORD) {
  size_t i = g_at - 1;
  auto* value = reinterpret_cast<DbNumber*>(static_cast<BYTE*>(cell) + 2);
  switch (index) {
    case 1: Text(cell, Region(i)); break;
    case 2: Text(cell, Customer(i)); break;
    case 3: NumFromText(Amount(i).c_str(), value); break;
    case 4: NumFromDateTime(Year(i), Month(i), Day(i), 0, 0, 0, 0, value); break;
  }
  return 1;
}

struct Report {
  HWND engine = nullptr;
  HEXPRCTX ctx = nullptr;
  WORD last = 0;
  LRESULT Send(UINT m, WPARAM w = 0, LPARAM l = 0) { return SendMessage(engine, m, w, l); }
  template <class T>
  LRESULT Send(UINT m, WPARAM w, T* p) { return SendMessage(engine, m, w, reinterpret_cast<LPARAM>(p)); }
  // Needs ctx, which Build sets only after the default bands exist.
  WORD Parse(const char* text) {
    EXPRERROR e{};
    WORD type = 0;
    return HandleToWord(XEVPARSESTRING(ctx, text, "", &e, &type));
  }
  // Passes the previous input's handle along with each new one, starting from 0, so the order of
  // calls matters.
  WORD Input(const char* name, WORD type) {
    RpxInputCreate c{last, type, 0, {}};
    std::strncpy(c.name, name, sizeof c.name - 1);
    return last = static_cast<WORD>(Send(RPXM_ADDINPUT, 0, &c));
  }
  // Reuses the block's first line if it has one, and creates a line only for an empty block.
  WORD Line(WORD block) {
    RpxBlockInfo info{};
    Send(RPXM_GETBLOCKINFO, block, &info);
    if (info.firstLine) return info.firstLine;
    RpxLineCreate c{block, 0, 0, 0, 0};
    return static_cast<WORD>(Send(RPXM_CREATELINE, 0, &c));
  }
  void Field(WORD line, const char* expr, SHORT x, SHORT width, const char* format = "") {
    RpxFieldCreate c{line, 0, x, width, 0, Parse(expr), "", 0, 0, {}, 0};
    std::strncpy(c.format, format, sizeof c.format - 1);
    Send(RPXM_CREATEFIELD, 0, &c);
  }
  // The slots of a group level are worth reading only after its blocks have been created.
  WORD Block(int level, int kind) {
    const RpxBandSlot& s = RpxInstanceOf(engine)->bands[level];
    return kind == 0 ? s.header : kind == 1 ? s.detail : s.footer;
  }
  int pages = 0;

  void Build() {
    static HINSTANCE module = LoadLibrary("RPTENG");
    (void)module;
    engine = CreateWindow(RPX_CLASSNAME, "", 0, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
    RpxPageRecord page{8500, 11000, 1000, 1000, 1000, 1000};
    Send(RPXM_NEWREPORT, 0, &page);
    RpxPageSizeRecord letter{8500, 11000};
    Send(RPXM_SETPAGESIZE, 0, &letter);
    Send(RPXM_CREATEDEFAULTBANDS);
    ctx = WordToHandle<HEXPRCTX>(RpxInstanceOf(engine)->exprContext);
    WORD region = Input("REGION", RPXTYPE_STRING);
    Input("CUSTOMER", RPXTYPE_STRING);
    Input("AMOUNT", RPXTYPE_NUMBER);
    Input("ORDERED", RPXTYPE_DATE);
    RpxLevelCreate g{1, region, 0};
    Send(RPXM_CREATELEVELBLOCKS, 0, &g);
    WORD detail = Line(Block(RPXLEVEL_DETAIL, 1));
    Field(detail, "CUSTOMER", 0, 3000);
    Field(detail, "AMOUNT", 3200, 1200, "0.00");
    Field(detail, "ORDERED", 4600, 1500, "dd.MM.yyyy");
    Field(Line(Block(1, 0)), "REGION", 0, 3000);
    Field(Line(Block(1, 2)), "Sum(AMOUNT)", 3200, 1200, "0.00");
    Field(Line(Block(RPXLEVEL_PAGE, 0)), "'Bestellungen'", 0, 3000);
    Field(Line(Block(RPXLEVEL_PAGE, 2)), "PageNumber()", 0, 1000);
    Send(RPXM_SETFETCHPROC, 1, reinterpret_cast<LPARAM>(&Record));
    // The qualifier is needed: inside Report, plain Field means the member that creates fields.
    Send(RPXM_SETFETCHPROC, 2, reinterpret_cast<LPARAM>(&::Field));
  }
  ~Report() {
    if (engine) DestroyWindow(engine);
  }
};

std::string OutDir() {
  const char* t = std::getenv("TMPDIR");
  return std::string(t && *t ? t : "/tmp") + "/orvek-bench-report";
}

// The texts of the report's pages, where the report puts them: the baseline draws them.
struct PageText {
  std::vector<std::pair<int, std::string>> lines;  // baseline y, text per field
};

void BM_ReportPrintedToPdf(benchmark::State& state) {
  setenv("ORVEK_OUTPUT_DIR", OutDir().c_str(), 1);
  Report r;
  r.Build();
  int pages = 0;
  for (auto _ : state) {
    r.Send(RPXM_STARTRUN);
    WORD record[10] = {0, 1, 0, 0, 0, 0, 1, 0, 0, 0x0E};
    r.Send(RPXM_PRINT, 0, record);
    // Read before the run is ended, while the engine still holds this run's page count.
    pages = RpxInstanceOf(r.engine)->pageNumber;
    r.Send(RPXM_ENDRUN);
  }
  std::system(("rm -rf '" + OutDir() + "'").c_str());
  state.counters["pages"] = pages;
  state.counters["pages/s"] =
      benchmark::Counter(static_cast<double>(pages) * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

// Baseline: the same number of pages with the same texts (53 detail lines of three
// runs, the group lines, headers and footers) drawn straight on cairo.
void BM_SameTextsStraightOnCairo(benchmark::State& state) {
  std::string path = OutDir() + "-cairo.pdf";
  FT_Library lib;
  FT_Init_FreeType(&lib);
  FT_Face face;
  FT_New_Face(lib, "/usr/share/fonts/truetype/liberation/LiberationSans-Regular.ttf", 0, &face);
  cairo_font_face_t* font = cairo_ft_font_face_create_for_ft_face(face, 0);
  int pages = 0;
  for (auto _ : state) {
    cairo_surface_t* pdf = cairo_pdf_surface_create(path.c_str(), 612, 792);
    cairo_t* cr = cairo_create(pdf);
    // One unit becomes a thousandth of an inch, as in the report's layout: 8500 × 0.072 = 612
    // points. The x positions add the left margin, so the amount at 3200 is drawn at 4200.
    cairo_scale(cr, 72.0 / 1000, 72.0 / 1000);
    cairo_set_font_face(cr, font);
    cairo_set_font_size(cr, 139);
    pages = 0;
    size_t row = 0;
    while (row < kRows) {
      cairo_move_to(cr, 1000, 1130);
      cairo_show_text(cr, "Bestellungen");
      int y = 1290;
      for (int line = 0; line < 53 && row < kRows; ++line, ++row, y += 160) {
        // A region heading uses up one of the 53 line slots, so the first page holds 52 rows. A
        // heading in the last slot, at y 9610, still has its row below it at 9770, above the page
        // number at 9870.
        if (row % 2500 == 0) {
          cairo_move_to(cr, 1000, y);
          cairo_show_text(cr, win::cp1252::ToUtf8(Region(row)).c_str());
          y += 160;
          ++line;
        }
        cairo_move_to(cr, 1000, y);
        cairo_show_text(cr, win::cp1252::ToUtf8(Customer(row)).c_str());
        std::string amount = Amount(row);
        amount[amount.find('.')] = ',';  // as the report writes it, in the program's number format
        cairo_move_to(cr, 4200, y);
        cairo_show_text(cr, amount.c_str());
        char date[16];
        std::snprintf(date, sizeof date, "%02d.%02d.%04d", Day(row), Month(row), Year(row));
        cairo_move_to(cr, 5600, y);
        cairo_show_text(cr, date);
      }
      cairo_move_to(cr, 1000, 9870);
      cairo_show_text(cr, std::to_string(++pages).c_str());
      cairo_show_page(cr);
    }
    cairo_destroy(cr);
    // Finishing inside the loop counts the writing of the PDF's end in the measured time.
    cairo_surface_finish(pdf);
    cairo_surface_destroy(pdf);
  }
  cairo_font_face_destroy(font);
  std::remove(path.c_str());
  state.counters["pages"] = pages;
  state.counters["pages/s"] =
      benchmark::Counter(static_cast<double>(pages) * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

// Preview pages shown again from the page cache and painted onto a 96-dpi bitmap.
void BM_PreviewPagesFromTheCache(benchmark::State& state) {
  Report r;
  r.Build();
  r.Send(RPXM_SETPAGECACHE, 1);
  r.Send(RPXM_STARTRUN);
  // Formats up to 200 pages before timing starts.
  int pages = r.Send(RPXM_FIRSTPAGE) ? 1 : 0;
  while (pages < 200 && r.Send(RPXM_NEXTPAGE)) ++pages;
  HDC dc = CreateCompatibleDC(nullptr);
  // Letter size at 96 dpi: 8.5 × 96 = 816 and 11 × 96 = 1056.
  HBITMAP bm = CreateBitmap(816, 1056, 1, 24, nullptr);
  SelectObject(dc, bm);
  WORD flags[2] = {1, 0};
  int page = 0;
  for (auto _ : state) {
    // Cached pages count from 1; with 200 pages, iteration 199 shows page 200 and iteration 200
    // page 1 again.
    r.Send(RPXM_SHOWCACHEDPAGE, static_cast<WPARAM>(page % pages + 1));
    // Clears the previous page, whose texts would otherwise remain under the new one.
    PatBlt(dc, 0, 0, 816, 1056, WHITENESS);
    r.Send(RPXM_PAINTPAGE, reinterpret_cast<WPARAM>(dc), flags);
    ++page;
  }
  r.Send(RPXM_ENDRUN);
  // The DC goes first, since a bitmap cannot be deleted while it is selected into one.
  DeleteDC(dc);
  DeleteObject(bm);
  state.counters["pages/s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

}  // namespace

BENCHMARK(BM_ReportPrintedToPdf)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(2);
BENCHMARK(BM_SameTextsStraightOnCairo)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(2);
BENCHMARK(BM_PreviewPagesFromTheCache);
BENCHMARK_MAIN();
