// A list-report-like page: a title, column headings and 58 rows of 6 fields
// (about 360 text runs in three measured fonts), rules every five rows and a few
// boxes. Printed to PDF through our GDI (MM_HIENGLISH on the 600-dpi PDF
// printer), against a baseline that draws the same runs straight on cairo's PDF
// surface; recorded once as a metafile, then played onto a 96-dpi bitmap as the
// report preview does; and its text drawn on a 96-dpi bitmap as a window paints it,
// against cairo drawing the same text on an image surface.
#include <benchmark/benchmark.h>
#include <cairo-ft.h>
#include <cairo-pdf.h>
#include <cairo.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/win/win_cp1252.h"
#include "platform/win/win_gdi.h"

namespace {

struct Run {
  int font;  // 0 title, 1 heading, 2 body
  int x, y;  // thousandths of an inch from the page's top left
  std::string text;
};

const std::vector<Run>& PageRuns() {
  static std::vector<Run> runs = [] {
    std::vector<Run> v;
    v.push_back({0, 500, 700, "Customer balances by region"});
    const char* heads[6] = {"Number", "Name", "City", "Region", "Balance", "Due"};
    for (int c = 0; c < 6; ++c) v.push_back({1, 500 + c * 1250, 1100, heads[c]});
    for (int r = 0; r < 58; ++r)
      for (int c = 0; c < 6; ++c) {
        char buf[64];
        switch (c) {
          case 0: std::snprintf(buf, sizeof buf, "%06d", 100000 + r * 37); break;
          case 1: std::snprintf(buf, sizeof buf, "Customer %c%c %d", 'A' + r % 26, 'a' + (r * 7) % 26, r); break;
          case 2: std::snprintf(buf, sizeof buf, "%s", r % 3 ? "D\xFCsseldorf" : "Hamburg"); break;
          case 3: std::snprintf(buf, sizeof buf, "Region %d", r % 7); break;
          case 4: std::snprintf(buf, sizeof buf, "%d.%02d", 1000 + r * 313 % 9000, r % 100); break;
          default: std::snprintf(buf, sizeof buf, "%02d/%02d/94", 1 + r % 28, 1 + r % 12); break;
        }
        v.push_back({2, 500 + c * 1250, 1400 + r * 170, buf});
      }
    return v;
  }();
  return runs;
}

const int kHeights[3] = {-222, -153, -139};  // 16, 11 and 10 points in thousandths
const int kWeights[3] = {FW_BOLD, FW_BOLD, FW_NORMAL};

std::string OutDir() {
  const char* t = std::getenv("TMPDIR");
  return std::string(t && *t ? t : "/tmp");
}

// Our GDI: pages through StartPage/EndPage with fonts measured on the device.
void DrawPageGdi(HDC dc, HFONT* fonts, bool yUp) {
  int sign = yUp ? -1 : 1;
  SetBkMode(dc, TRANSPARENT);
  SetTextAlign(dc, TA_BASELINE | TA_LEFT);
  int current = -1;
  for (const Run& r : PageRuns()) {
    if (r.font != current) SelectObject(dc, fonts[r.font]), current = r.font;
    TextOut(dc, r.x, sign * r.y, r.text.data(), static_cast<int>(r.text.size()));
  }
  for (int r = 0; r < 58; r += 5) {
    MoveTo(dc, 500, sign * (1430 + r * 170));
    LineTo(dc, 8000, sign * (1430 + r * 170));
  }
  SelectObject(dc, GetStockObject(NULL_BRUSH));
  Rectangle(dc, 400, sign * 400, 8100, sign * 850);
  Rectangle(dc, 400, sign * 950, 8100, sign * 1200);
  Rectangle(dc, 400, sign * 1250, 8100, sign * 11300);
  SelectObject(dc, GetStockObject(WHITE_BRUSH));
}

void BM_PrintPdfThroughGdi(benchmark::State& state) {
  std::string path = OutDir() + "/orvek-bench-gdi.pdf";
  HDC dc = CreateDC("PDF", "Orvek PDF", "FILE:", nullptr);
  SetMapMode(dc, MM_HIENGLISH);
  HFONT fonts[3];
  for (int i = 0; i < 3; ++i)
    fonts[i] = CreateFont(kHeights[i], 0, 0, 0, kWeights[i], 0, 0, 0, 0, OUT_TT_PRECIS, 0, 0, 0, "Arial");
  DOCINFO di{sizeof(DOCINFO), "bench", path.c_str()};
  StartDoc(dc, &di);
  for (auto _ : state) {
    StartPage(dc);
    DrawPageGdi(dc, fonts, true);
    EndPage(dc);
  }
  EndDoc(dc);
  SelectObject(dc, GetStockObject(SYSTEM_FONT));
  for (HFONT f : fonts) DeleteObject(f);
  DeleteDC(dc);
  std::remove(path.c_str());
  state.counters["pages/s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

// Baseline: the same runs with cairo's own text layout on a PDF surface.
void BM_PrintPdfStraightOnCairo(benchmark::State& state) {
  std::string path = OutDir() + "/orvek-bench-cairo.pdf";
  FT_Library lib;
  FT_Init_FreeType(&lib);
  FT_Face regular, bold;
  FT_New_Face(lib, "/usr/share/fonts/truetype/liberation/LiberationSans-Regular.ttf", 0, &regular);
  FT_New_Face(lib, "/usr/share/fonts/truetype/liberation/LiberationSans-Bold.ttf", 0, &bold);
  cairo_font_face_t* faces[2] = {cairo_ft_font_face_create_for_ft_face(regular, 0),
                                 cairo_ft_font_face_create_for_ft_face(bold, 0)};
  cairo_surface_t* pdf = cairo_pdf_surface_create(path.c_str(), 595.28, 841.89);
  cairo_t* cr = cairo_create(pdf);
  cairo_scale(cr, 72.0 / 1000, 72.0 / 1000);  // thousandths of an inch
  cairo_font_options_t* fo = cairo_font_options_create();
  cairo_font_options_set_hint_style(fo, CAIRO_HINT_STYLE_NONE);
  cairo_font_options_set_hint_metrics(fo, CAIRO_HINT_METRICS_OFF);
  cairo_set_font_options(cr, fo);
  for (auto _ : state) {
    int current = -1;
    cairo_set_source_rgb(cr, 0, 0, 0);
    for (const Run& r : PageRuns()) {
      if (r.font != current) {
        cairo_set_font_face(cr, faces[kWeights[r.font] == FW_BOLD ? 1 : 0]);
        cairo_set_font_size(cr, -kHeights[r.font]);
        current = r.font;
      }
      std::string utf8 = win::cp1252::ToUtf8(r.text);
      cairo_move_to(cr, r.x, r.y);
      cairo_show_text(cr, utf8.c_str());
    }
    cairo_set_line_width(cr, 1000.0 / 600);
    for (int r = 0; r < 58; r += 5) {
      cairo_move_to(cr, 500, 1430 + r * 170);
      cairo_line_to(cr, 8000, 1430 + r * 170);
    }
    cairo_rectangle(cr, 400, 400, 7700, 450);
    cairo_rectangle(cr, 400, 950, 7700, 250);
    cairo_rectangle(cr, 400, 1250, 7700, 10050);
    cairo_stroke(cr);
    cairo_show_page(cr);
  }
  cairo_font_options_destroy(fo);
  cairo_destroy(cr);
  cairo_surface_finish(pdf);
  cairo_surface_destroy(pdf);
  cairo_font_face_destroy(faces[0]);
  cairo_font_face_destroy(faces[1]);
  std::remove(path.c_str());
  state.counters["pages/s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

// Preview: the page recorded in display pixels, played onto a 96-dpi bitmap.
void BM_PlayMetafileOnScreenBitmap(benchmark::State& state) {
  HDC ic = CreateIC("DISPLAY", nullptr, nullptr, nullptr);
  HDC mdc = CreateMetaFile(nullptr);
  // Pixels at 96 dpi: thousandths scaled by the anisotropic mapping the engine would
  // have applied before recording.
  SetMapMode(ic, MM_HIENGLISH);
  HFONT fonts[3];
  for (int i = 0; i < 3; ++i)
    fonts[i] = CreateFont(MulDiv(kHeights[i], 96, 1000), 0, 0, 0, kWeights[i], 0, 0, 0, 0, OUT_TT_PRECIS, 0, 0, 0,
                          "Arial");
  SetBkMode(mdc, TRANSPARENT);
  SetTextAlign(mdc, TA_BASELINE | TA_LEFT);
  int current = -1;
  for (const Run& r : PageRuns()) {
    if (r.font != current) SelectObject(mdc, fonts[r.font]), current = r.font;
    TextOut(mdc, MulDiv(r.x, 96, 1000), MulDiv(r.y, 96, 1000), r.text.data(), static_cast<int>(r.text.size()));
  }
  for (int r = 0; r < 58; r += 5) {
    MoveTo(mdc, 48, MulDiv(1430 + r * 170, 96, 1000));
    LineTo(mdc, 768, MulDiv(1430 + r * 170, 96, 1000));
  }
  SelectObject(mdc, GetStockObject(NULL_BRUSH));
  Rectangle(mdc, 38, 38, 778, 82);
  Rectangle(mdc, 38, 91, 778, 115);
  Rectangle(mdc, 38, 120, 778, 1085);
  SelectObject(mdc, GetStockObject(SYSTEM_FONT));
  HMETAFILE mf = CloseMetaFile(mdc);
  HDC dc = CreateCompatibleDC(nullptr);
  HBITMAP bm = CreateBitmap(816, 1123, 1, 24, nullptr);
  SelectObject(dc, bm);
  for (auto _ : state) {
    PatBlt(dc, 0, 0, 816, 1123, WHITENESS);
    PlayMetaFile(dc, mf);
  }
  DeleteDC(dc);
  DeleteObject(bm);
  DeleteMetaFile(mf);
  for (HFONT f : fonts) DeleteObject(f);
  DeleteDC(ic);
  state.counters["pages/s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

// Screen text: the page's runs at 96 dpi drawn with TextOut onto a 24-bit bitmap, as a
// window paints them (glyphs from the GDI's glyph cache) ...
void BM_ScreenTextThroughGdi(benchmark::State& state) {
  HDC dc = CreateCompatibleDC(nullptr);
  HBITMAP bm = CreateBitmap(816, 1123, 1, 24, nullptr);
  SelectObject(dc, bm);
  HFONT fonts[3];
  for (int i = 0; i < 3; ++i)
    fonts[i] = CreateFont(MulDiv(kHeights[i], 96, 1000), 0, 0, 0, kWeights[i], 0, 0, 0, 0, OUT_TT_PRECIS, 0, 0, 0,
                          "Arial");
  SetBkMode(dc, TRANSPARENT);
  SetTextAlign(dc, TA_BASELINE | TA_LEFT);
  for (auto _ : state) {
    PatBlt(dc, 0, 0, 816, 1123, WHITENESS);
    int current = -1;
    for (const Run& r : PageRuns()) {
      if (r.font != current) SelectObject(dc, fonts[r.font]), current = r.font;
      TextOut(dc, MulDiv(r.x, 96, 1000), MulDiv(r.y, 96, 1000), r.text.data(), static_cast<int>(r.text.size()));
    }
  }
  SelectObject(dc, GetStockObject(SYSTEM_FONT));
  for (HFONT f : fonts) DeleteObject(f);
  DeleteDC(dc);
  DeleteObject(bm);
  state.counters["pages/s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

// ... against the same runs with cairo's own text drawing on an image surface.
void BM_ScreenTextStraightOnCairo(benchmark::State& state) {
  FT_Library lib;
  FT_Init_FreeType(&lib);
  FT_Face regular, bold;
  FT_New_Face(lib, "/usr/share/fonts/truetype/liberation/LiberationSans-Regular.ttf", 0, &regular);
  FT_New_Face(lib, "/usr/share/fonts/truetype/liberation/LiberationSans-Bold.ttf", 0, &bold);
  cairo_font_face_t* faces[2] = {cairo_ft_font_face_create_for_ft_face(regular, 0),
                                 cairo_ft_font_face_create_for_ft_face(bold, 0)};
  cairo_surface_t* img = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 816, 1123);
  cairo_t* cr = cairo_create(img);
  cairo_font_options_t* fo = cairo_font_options_create();
  cairo_font_options_set_hint_style(fo, CAIRO_HINT_STYLE_NONE);
  cairo_font_options_set_hint_metrics(fo, CAIRO_HINT_METRICS_OFF);
  cairo_font_options_set_antialias(fo, CAIRO_ANTIALIAS_GRAY);
  cairo_set_font_options(cr, fo);
  for (auto _ : state) {
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);
    cairo_set_source_rgb(cr, 0, 0, 0);
    int current = -1;
    for (const Run& r : PageRuns()) {
      if (r.font != current) {
        cairo_set_font_face(cr, faces[kWeights[r.font] == FW_BOLD ? 1 : 0]);
        cairo_set_font_size(cr, -MulDiv(kHeights[r.font], 96, 1000));
        current = r.font;
      }
      std::string utf8 = win::cp1252::ToUtf8(r.text);
      cairo_move_to(cr, MulDiv(r.x, 96, 1000), MulDiv(r.y, 96, 1000));
      cairo_show_text(cr, utf8.c_str());
    }
    cairo_surface_flush(img);
  }
  cairo_font_options_destroy(fo);
  cairo_destroy(cr);
  cairo_surface_destroy(img);
  cairo_font_face_destroy(faces[0]);
  cairo_font_face_destroy(faces[1]);
  state.counters["pages/s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

BENCHMARK(BM_PrintPdfThroughGdi)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PrintPdfStraightOnCairo)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlayMetafileOnScreenBitmap)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScreenTextThroughGdi)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScreenTextStraightOnCairo)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
