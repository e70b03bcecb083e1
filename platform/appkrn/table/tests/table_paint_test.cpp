// The table's drawing pixel for pixel: screens of typical states (plain rows with a
// right-aligned column, a selection with the focused cell and a coloured column, a
// short result scrolled sideways, a band repainted after a change) against digests of
// their pixels. Faster drawing must leave every one unchanged; each case writes its
// screen as a PPM into the test's temporary folder, to look at when one fails.
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "platform/appkrn/table/tests/table_fixture.h"

namespace {

using namespace tabletest;
namespace automation = win::automation;

class TablePaintTest : public TableInputTest {
 public:  // for the cases' set-up functions
  using TableInputTest::CellPoint;
  using TableInputTest::Open;
  using TableInputTest::T;
  using TableInputTest::table;

 protected:
  // The client area's pixels as colours, read back through a memory bitmap.
  std::vector<uint32_t> Pixels(int* w, int* h) {
    RECT rc;
    GetClientRect(table, &rc);
    *w = rc.right, *h = rc.bottom;
    HDC dc = GetDC(table);
    HDC mem = CreateCompatibleDC(dc);
    HBITMAP bmp = CreateCompatibleBitmap(dc, *w, *h);
    HGDIOBJ old = SelectObject(mem, bmp);
    BitBlt(mem, 0, 0, *w, *h, dc, 0, 0, SRCCOPY);
    std::vector<uint32_t> px(static_cast<size_t>(*w) * *h);
    for (int y = 0; y < *h; ++y)
      for (int x = 0; x < *w; ++x) px[static_cast<size_t>(y) * *w + x] = GetPixel(mem, x, y) & 0xFFFFFF;
    SelectObject(mem, old);
    DeleteObject(bmp);
    DeleteDC(mem);
    ReleaseDC(table, dc);
    return px;
  }

  // FNV-1a over the pixels; the screen goes to <name>.ppm.
  std::string Digest(const std::string& name) {
    int w = 0, h = 0;
    std::vector<uint32_t> px = Pixels(&w, &h);
    uint64_t d = 1469598103934665603ull;
    for (uint32_t p : px)
      for (int b = 0; b < 4; ++b) d = (d ^ ((p >> (8 * b)) & 0xFF)) * 1099511628211ull;
    char hex[17];
    snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(d));
    if (const char* tmp = std::getenv("ORVEK_TEST_TMP")) {
      std::filesystem::create_directories(tmp);
      std::string path = std::string(tmp) + "/" + name + ".ppm";
      if (FILE* f = fopen(path.c_str(), "wb")) {
        fprintf(f, "P6\n%d %d\n255\n", w, h);
        for (uint32_t p : px) {
          unsigned char rgb[3] = {GetRValue(p), GetGValue(p), GetBValue(p)};
          fwrite(rgb, 1, 3, f);
        }
        fclose(f);
      }
    }
    return hex;
  }
};

TEST_F(TablePaintTest, ScreensArePaintedAsBefore) {
  struct Case {
    const char* name;
    void (*setUp)(TablePaintTest&);
    const char* digest;
  };
  const std::vector<Case> cases = {
      {"plain",
       [](TablePaintTest& f) {
         f.Open(40, 7);
         f.T().columns[2].numeric = true;
         InvalidateRect(f.table, nullptr, FALSE);
       },
       "83472abcbc28a411"},
      {"selection_focus_colour",
       [](TablePaintTest& f) {
         f.Open(40, 6);
         SendMessage(f.table, TBLM_SETCOLUMNCOLOR, 3, RGB(200, 0, 0));
         automation::ClickWindow(f.table, 5, f.CellPoint(2, 0).y);
         automation::KeyDown(VK_SHIFT);
         automation::ClickWindow(f.table, 5, f.CellPoint(4, 0).y);
         automation::KeyUp(VK_SHIFT);
         automation::RunUntilIdle();
         POINT p = f.CellPoint(6, 1);
         automation::ClickWindow(f.table, p.x, p.y);
         automation::RunUntilIdle();
       },
       "371ee445389f8a4a"},
      {"short_scrolled_sideways",
       [](TablePaintTest& f) {
         f.Open(4, 12);
         SendMessage(f.table, WM_HSCROLL, SB_LINERIGHT, 0);
         SendMessage(f.table, WM_HSCROLL, SB_LINERIGHT, 0);
       },
       "47b54fe1103351e0"},
      {"band_after_change",
       [](TablePaintTest& f) {
         f.Open(40, 6);
         POINT p = f.CellPoint(3, 2);
         automation::ClickWindow(f.table, p.x, p.y);
         automation::RunUntilIdle();
         SendMessage(f.table, TBLM_SETCELLTEXT, 2, reinterpret_cast<LPARAM>("changed text"));
         RECT band = {0, f.CellPoint(3, 0).y, 300, f.CellPoint(5, 0).y};
         InvalidateRect(f.table, &band, FALSE);
       },
       "b032de797ce3b03b"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (table) DestroyWindow(table);
    table = nullptr;
    c.setUp(*this);
    ASSERT_TRUE(table);
    UpdateWindow(table);
    EXPECT_EQ(Digest(c.name), c.digest);
  }
}

}  // namespace
