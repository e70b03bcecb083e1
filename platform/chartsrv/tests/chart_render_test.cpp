// Every chart type and its variants drawn into a port, compared with reference images in
// chart_ref/ (cairo's model: at most 0.3 % of pixels may differ by more than 40 in a
// channel, which absorbs antialiased edges). ORVEK_UPDATE_REFS=1 rewrites the references;
// a failing case leaves its image in ORVEK_TEST_TMP.
#include <cairo.h>

#include <cmath>
#include <cstring>

#include "platform/chartsrv/tests/chart_fixture.h"

using namespace charttest;

namespace {

// Draws a table of chart types and option sets and compares each window picture with a stored PNG
// of the same name. The small data builders supply values suited to the chart type, and the table
// overrides their type and flags. Cairo reads and writes the PNGs, using the same 0x00RRGGBB
// pixels the fixture delivers. A second test feeds gaps and extreme values and asks only that
// drawing succeeds.
std::string Env(const char* name, const char* def) {
  const char* v = std::getenv(name);
  return v && *v ? v : def;
}

// Rows can be copied whole because CAIRO_FORMAT_RGB24 stores a pixel as a native 32-bit word with
// the top byte unused, just like px. Cairo's stride may exceed w * 4, so each row is addressed
// through it.
void WritePng(const std::vector<uint32_t>& px, int w, int h, const std::string& path) {
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_RGB24, w, h);
  cairo_surface_flush(s);
  unsigned char* d = cairo_image_surface_get_data(s);
  int stride = cairo_image_surface_get_stride(s);
  for (int y = 0; y < h; ++y) std::memcpy(d + y * stride, &px[static_cast<size_t>(y) * w], static_cast<size_t>(w) * 4);
  // Cairo must be told that the pixels were changed behind its back before it uses the surface
  // again.
  cairo_surface_mark_dirty(s);
  cairo_surface_write_to_png(s, path.c_str());
  cairo_surface_destroy(s);
}

// Returns an empty vector when the file is missing, unreadable or of another size, so the caller
// needs a single check.
std::vector<uint32_t> ReadPng(const std::string& path, int w, int h) {
  cairo_surface_t* s = cairo_image_surface_create_from_png(path.c_str());
  std::vector<uint32_t> px;
  if (cairo_surface_status(s) == CAIRO_STATUS_SUCCESS && cairo_image_surface_get_width(s) == w &&
      cairo_image_surface_get_height(s) == h) {
    unsigned char* d = cairo_image_surface_get_data(s);
    int stride = cairo_image_surface_get_stride(s);
    // The top byte is masked off because it may hold alpha or undefined bits, which the window's
    // pixels do not have.
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) px.push_back(reinterpret_cast<uint32_t*>(d + y * stride)[x] & 0xFFFFFF);
  }
  cairo_surface_destroy(s);
  return px;
}

ChartData Sales() {
  ChartData c;
  c.rows = 4;
  c.series = 3;
  c.values = {120, 80, 45, 150, 95, 60, 90, 130, 75, 170, 110, 20};
  c.labels = {"Q1", "Q2", "Q3", "Q4"};
  // The literal is split because a hex escape takes every hex digit that follows, and the "d"
  // would otherwise become part of it.
  c.legends = {"Nord", "S\xFC" "d", "West"};
  c.title = "Umsatz";
  return c;
}

ChartData Shares() {
  ChartData c;
  c.type = 1;
  c.rows = 5;
  c.series = 1;
  c.values = {35, 25, 20, 12, 8};
  c.labels = {"B\xFC" "cher", "Musik", "Filme", "Spiele", "Sonst"};
  // A pie has one series, so its legend names the rows, one entry per slice.
  c.legends = c.labels;
  return c;
}

// The type, options and statistics here replace whatever the data function set. The data comes
// from a function so that each case starts with its own fresh copy.
struct Case {
  const char* name;
  ChartData (*data)();
  WORD type, options, statistics;
  bool mono;
};

ChartData Trend() {
  ChartData c;
  c.type = 6;
  c.rows = 6;
  c.series = 2;
  c.values = {3, 12, 7, 9, 4, 15, 10, 8, 6, 20, 12, 18};
  c.legends = {"A", "B"};
  c.xTitle = "Monat";
  c.yTitle = "St\xFC" "ck";
  return c;
}

// Reuses Trend's shape with values from 1 to 2500, more than three decades, to give the
// logarithmic chart a real range.
ChartData Growth() {
  ChartData c = Trend();
  c.values = {1, 2, 8, 20, 30, 150, 90, 400, 700, 900, 1000, 2500};
  return c;
}

// In each row the first value is the largest, the second the smallest and the third lies between
// them, as in 12, 8, 10. A new row should keep that order.
ChartData Prices() {
  ChartData c;
  c.rows = 5;
  c.series = 3;
  c.values = {12, 8, 10, 14, 9, 13, 15, 11, 12, 13, 10, 11, 16, 12, 15};
  c.labels = {"Mo", "Di", "Mi", "Do", "Fr"};
  return c;
}

// The name is also the file name of the reference image, so a new or renamed entry needs its
// reference written before the test can pass.
const Case kCases[] = {
    {"pie", Shares, 1, 0x1800, 0, false},
    {"pie3d", Shares, 2, 0x0000, 0, false},
    {"pie3d_samecolor", Shares, 2, 0x0400 | 0x4000, 0, false},
    {"bar", Sales, 3, 0x0008 | 0x0002, 0, false},
    {"bar3d", Sales, 4, 0x0008, 0, false},
    {"bar3d_zaxis", Sales, 4, 0x0400, 0, false},
    {"bar_horizontal", Sales, 3, 0x0800 | 0x0200 | 0x0004, 0, false},
    {"bar_stacked", Sales, 3, 0x2000, 0, false},
    {"bar_percent", Sales, 3, 0x1000, 0, false},
    {"line", Trend, 6, 0x4000 | 0x0010 | 0x000C, 0x0001 | 0x0008, false},
    {"line_points_droplines", Trend, 6, 0x0800, 0, false},
    {"line3d", Trend, 6, 0x6000, 0, false},
    {"logline", Growth, 7, 0x4000 | 0x0008, 0, false},
    {"area", Trend, 8, 0x0000, 0, false},
    {"area_absolute", Trend, 8, 0x4000, 0, false},
    {"area_percent", Trend, 8, 0x2000, 0, false},
    {"highlow", Prices, 11, 0x0000, 0, false},
    {"highlow_thick_nomarks", Prices, 11, 0x1000 | 0x2000 | 0x4000, 0, false},
    {"bar_nolabels_nolegend", Sales, 3, 0x0001 | 0x0040, 0, false},
    {"bar_mono", Sales, 3, 0x0008, 0, true},
    {"pie_mono", Shares, 1, 0x1800, 0, true},
};

class ChartRender : public ChartFixture {};

TEST_F(ChartRender, EveryTypeAndVariantMatchesItsReference) {
  std::string refs = Env("ORVEK_SOURCE_DIR", ".") + "/platform/chartsrv/tests/chart_ref/";
  bool update = Env("ORVEK_UPDATE_REFS", "0") == "1";
  for (const Case& k : kCases) {
    SCOPED_TRACE(k.name);
    ChartData c = k.data();
    c.type = k.type;
    c.options = k.options;
    c.statistics = k.statistics;
    int port = port_;
    if (k.mono) {
      // Monochrome cases get a port of their own, opened with 0x80 added to the usual flags, on
      // the same window.
      port = OpenPort(0x1880);
      ASSERT_GE(port, 0);
      // A style is needed for each series or, in a pie, each slice, so the larger count decides.
      // The styles cycle through 2 to 5: the five slices of Shares get 2, 3, 4, 5, 2.
      for (int s = 0; s < std::max(c.rows, c.series); ++s) c.styles.push_back(static_cast<WORD>(s % 4 + 2));
      c.attrs.assign(c.styles.size(), 0);
    }
    ASSERT_EQ(Draw(c, port, 7, k.mono ? 0x20 : 0), 0);
    std::vector<uint32_t> got = WindowPixels();
    if (k.mono) ChartClosePort(port);
    std::string ref = refs + k.name + ".png";
    if (update) {
      WritePng(got, kW, kH, ref);
      // In update mode the fresh picture becomes the reference and nothing is compared.
      continue;
    }
    std::vector<uint32_t> want = ReadPng(ref, kW, kH);
    // A missing reference ends the whole test here, whereas a mere difference below is recorded
    // and the remaining cases still run.
    ASSERT_FALSE(want.empty()) << "no reference " << ref << " (ORVEK_UPDATE_REFS=1 makes it)";
    double diff = Difference(got, want);
    // 0.3 % of 76800 pixels is 230.4, so 230 differing pixels pass and 231 fail.
    if (diff > 0.003) WritePng(got, kW, kH, Tmp() + "/" + k.name + ".png");
    EXPECT_LE(diff, 0.003) << "see " << Tmp() << "/" << k.name << ".png";
  }
}

// Gaps and edge values draw without failing and leave the rest of the chart.
TEST_F(ChartRender, GapsAndOddValuesDraw) {
  const double nan = std::nan("");
  // Each row is a one-series chart of four values: gaps as NaN, non-positive values on a log axis,
  // a pie with one non-zero slice, and magnitudes near 1e300 and 1e-300 that could overflow or
  // vanish while the axis is scaled.
  struct Odd {
    WORD type;
    std::vector<double> values;
  } odd[] = {
      {3, {nan, 5, -3, nan}},
      {6, {nan, 1, nan, 4}},
      {7, {0, -2, 10, 100}},  // a log axis skips values that are not positive
      {1, {0, 0, 0, 5}},
      {8, {1e300, 1e300, 1e300, 1e300}},
      {3, {-1e-300, 1e-300, 0, 0}},
  };
  for (const Odd& o : odd) {
    ChartData c;
    c.type = o.type;
    c.rows = 4;
    c.series = 1;
    c.values = o.values;
    // Only the return code is checked; no reference picture exists for these charts.
    EXPECT_EQ(Draw(c), 0) << o.type;
  }
}

}  // namespace
