// Drawing cases rendered headless and compared with reference images in
// gdi_ref/ (cairo's test model). A case passes when no more than 0.2% of its
// pixels differ by more than 40 in a channel, which absorbs antialiased glyph
// edges. ORVEK_UPDATE_REFS=1 rewrites the references; a failing case leaves its
// image and a difference image in ORVEK_TEST_TMP.
#include <cairo.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/win/win_gdi.h"

namespace {

// Check's size asserts tie these to the stored images, so changing either one calls for new
// references. The limit kW * kH / 500 follows too: 160 * 120 = 19200 pixels allow 38 bad ones.
constexpr int kW = 160, kH = 120;

// A variable that is set but empty counts as unset and gives def.
std::string Env(const char* name, const char* def) {
  const char* v = std::getenv(name);
  return v && *v ? v : def;
}

// Renders a case into a 24-bit bitmap and answers its pixels as 0x00RRGGBB.
std::vector<uint32_t> Render(void (*draw)(HDC)) {
  HDC dc = CreateCompatibleDC(nullptr);
  HBITMAP bm = CreateBitmap(kW, kH, 1, 24, nullptr);
  HGDIOBJ old = SelectObject(dc, bm);
  PatBlt(dc, 0, 0, kW, kH, WHITENESS);
  // The case may leave mapping modes, colours and ROPs changed; RestoreDC puts the state back,
  // whatever draw did to it.
  SaveDC(dc);
  draw(dc);
  RestoreDC(dc, -1);
  // GetDIBits requires that the bitmap is not selected into a DC.
  SelectObject(dc, old);
  BITMAPINFO bi{};
  bi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  bi.bmiHeader.biBitCount = 24;
  // DIB rows are padded to a multiple of 4 bytes; 160 * 3 = 480 already is one, so the buffer
  // takes 480 * 120 = 57600 bytes.
  std::vector<BYTE> bits(static_cast<size_t>(((kW * 3 + 3) & ~3) * kH));
  GetDIBits(dc, bm, 0, kH, bits.data(), &bi, DIB_RGB_COLORS);
  DeleteDC(dc);
  DeleteObject(bm);
  std::vector<uint32_t> px(kW * kH);
  int stride = (kW * 3 + 3) & ~3;
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) {
      // DIB rows run bottom up: y = 0 is read from row 119, at byte 57120. Each pixel is stored
      // blue, green, red.
      const BYTE* p = &bits[static_cast<size_t>((kH - 1 - y) * stride + x * 3)];
      px[static_cast<size_t>(y * kW + x)] = (uint32_t(p[2]) << 16) | (uint32_t(p[1]) << 8) | p[0];
    }
  return px;
}

// Cairo's RGB24 pixel is a 32-bit 0x00RRGGBB word, as Render makes them, so whole rows are copied;
// only the row stride is cairo's to choose.
void WritePng(const std::vector<uint32_t>& px, const std::string& path) {
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_RGB24, kW, kH);
  cairo_surface_flush(s);
  auto* d = cairo_image_surface_get_data(s);
  int stride = cairo_image_surface_get_stride(s);
  for (int y = 0; y < kH; ++y) std::memcpy(d + y * stride, &px[static_cast<size_t>(y * kW)], kW * 4);
  // Cairo must be told of pixels written behind its back before it uses the surface again.
  cairo_surface_mark_dirty(s);
  cairo_surface_write_to_png(s, path.c_str());
  cairo_surface_destroy(s);
}

void Check(const char* name, void (*draw)(HDC)) {
  std::vector<uint32_t> got = Render(draw);
  std::string ref = Env("ORVEK_SOURCE_DIR", ".") + "/platform/win/tests/gdi_ref/" + name + ".png";
  // Update mode writes the reference and returns before any comparison, so such a run proves
  // nothing about the drawing.
  if (Env("ORVEK_UPDATE_REFS", "0") == "1") {
    WritePng(got, ref);
    return;
  }
  cairo_surface_t* s = cairo_image_surface_create_from_png(ref.c_str());
  ASSERT_EQ(cairo_surface_status(s), CAIRO_STATUS_SUCCESS) << "no reference " << ref << " (ORVEK_UPDATE_REFS=1 makes it)";
  ASSERT_EQ(cairo_image_surface_get_width(s), kW);
  ASSERT_EQ(cairo_image_surface_get_height(s), kH);
  auto* d = cairo_image_surface_get_data(s);
  int stride = cairo_image_surface_get_stride(s);
  int bad = 0;
  std::vector<uint32_t> diff(got.size(), 0xFFFFFF);
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) {
      // The stride counts bytes, so it is added before the cast. The top byte is unused in RGB24
      // and is masked off.
      uint32_t a = reinterpret_cast<uint32_t*>(d + y * stride)[x] & 0xFFFFFF, b = got[static_cast<size_t>(y * kW + x)];
      int worst = 0;
      // The largest channel difference decides, not the sum: differences of 40, 40 and 40 pass,
      // while 0, 0 and 41 make a bad pixel.
      for (int sh : {0, 8, 16}) worst = std::max(worst, std::abs(int((a >> sh) & 0xFF) - int((b >> sh) & 0xFF)));
      if (worst > 40) ++bad, diff[static_cast<size_t>(y * kW + x)] = 0xFF0000;
    }
  cairo_surface_destroy(s);
  // The images are written before the expectation below reports the failure; with 38 bad pixels
  // the case still passes and leaves none.
  if (bad > kW * kH / 500) {
    std::string tmp = Env("ORVEK_TEST_TMP", "/tmp");
    std::string mk = "mkdir -p '" + tmp + "'";
    if (std::system(mk.c_str()) == 0) {
      WritePng(got, tmp + "/" + name + ".png");
      WritePng(diff, tmp + "/" + name + "-diff.png");
    }
  }
  EXPECT_LE(bad, kW * kH / 500) << name << ": " << bad << " pixels differ";
}

void Shapes(HDC dc) {
  int styles[] = {PS_SOLID, PS_DASH, PS_DOT, PS_DASHDOT, PS_DASHDOTDOT};
  for (int i = 0; i < 5; ++i) {
    HPEN p = CreatePen(styles[i], 1, RGB(0, 0, 128));
    HGDIOBJ old = SelectObject(dc, p);
    MoveTo(dc, 5, 5 + i * 4);
    LineTo(dc, 75, 5 + i * 4);
    // A pen must be out of the DC before it is deleted, so each round puts the old one back first.
    SelectObject(dc, old);
    DeleteObject(p);
  }
  HPEN wide = CreatePen(PS_SOLID, 5, RGB(200, 0, 0));
  HGDIOBJ oldPen = SelectObject(dc, wide);
  MoveTo(dc, 10, 35);
  LineTo(dc, 70, 50);
  SelectObject(dc, oldPen);
  DeleteObject(wide);
  int hatches[] = {HS_HORIZONTAL, HS_VERTICAL, HS_FDIAGONAL, HS_BDIAGONAL, HS_CROSS, HS_DIAGCROSS};
  for (int i = 0; i < 6; ++i) {
    HBRUSH b = CreateHatchBrush(hatches[i], RGB(0, 128, 0));
    HGDIOBJ old = SelectObject(dc, b);
    // Three cells to a row, 25 pixels apart: i = 4 gives column 1, row 1, the box (110, 30) to
    // (130, 50).
    Rectangle(dc, 85 + (i % 3) * 25, 5 + (i / 3) * 25, 105 + (i % 3) * 25, 25 + (i / 3) * 25);
    SelectObject(dc, old);
    DeleteObject(b);
  }
  HBRUSH fill = CreateSolidBrush(RGB(255, 220, 120));
  SelectObject(dc, fill);
  RoundRect(dc, 5, 60, 50, 90, 12, 12);
  Ellipse(dc, 55, 60, 100, 90);
  // Arcs run counterclockwise from the first radial point to the second. From right to top, this
  // is the upper right quarter; the Chord below goes left to right through the bottom, and the Arc
  // right to left over the top.
  Pie(dc, 105, 60, 150, 105, 150, 82, 127, 60);
  Chord(dc, 5, 92, 50, 118, 5, 105, 50, 105);
  Arc(dc, 55, 92, 100, 118, 100, 105, 55, 105);
  POINT star[5] = {{125, 108}, {112, 118}, {137, 112}, {113, 112}, {138, 118}};
  // The star's outline goes round its middle twice; ALTERNATE would leave that part unfilled.
  SetPolyFillMode(dc, WINDING);
  Polygon(dc, star, 5);
  SelectObject(dc, GetStockObject(WHITE_BRUSH));
  DeleteObject(fill);
  // PS_INSIDEFRAME keeps all 4 pixels of the line within the box. The null brush lets the hatched
  // cells under it show through.
  HPEN frame = CreatePen(PS_INSIDEFRAME, 4, RGB(0, 0, 0));
  SelectObject(dc, frame);
  SelectObject(dc, GetStockObject(NULL_BRUSH));
  Rectangle(dc, 140, 20, 158, 55);
  SelectObject(dc, GetStockObject(BLACK_PEN));
  DeleteObject(frame);
}

void Text(HDC dc) {
  struct {
    const char* face;
    int weight;
    BYTE italic, underline, strike;
  } fonts[] = {{"Arial", 400, 0, 0, 0}, {"Times New Roman", 700, 0, 0, 0}, {"Courier New", 400, 1, 0, 0},
               {"MS Sans Serif", 400, 0, 1, 0}, {"Tms Rmn", 400, 1, 0, 1}};
  int y = 2;
  for (auto& f : fonts) {
    // A negative height asks for the character height without internal leading; a positive one
    // would mean the whole cell.
    HFONT h = CreateFont(-13, 0, 0, 0, f.weight, f.italic, f.underline, f.strike, 0, 0, 0, 0, 0, f.face);
    HGDIOBJ old = SelectObject(dc, h);
    // The literal is split because the e would otherwise be read as another hex digit of the
    // escape before it. The 12 counts bytes.
    TextOut(dc, 4, y, "Gr\xF6\xDF" "e 1234 \x80", 12);
    y += 16;
    SelectObject(dc, old);
    DeleteObject(h);
  }
  HFONT h = CreateFont(-11, 0, 0, 0, 400, 0, 0, 0, 0, 0, 0, 0, 0, "Arial");
  SelectObject(dc, h);
  SetTextColor(dc, RGB(0, 0, 160));
  SetBkColor(dc, RGB(255, 255, 160));
  RECT box{4, 84, 100, 118};
  // The & is not drawn but underlines the letter after it. DrawText expects the default alignment,
  // so SetTextAlign comes after it.
  DrawText(dc, "Word-broken text in a box, &underlined", -1, &box, DT_WORDBREAK | DT_CENTER);
  SetTextAlign(dc, TA_RIGHT | TA_BASELINE);
  SetBkMode(dc, TRANSPARENT);
  TextOut(dc, 156, 100, "Right", 5);
  SetTextAlign(dc, TA_CENTER | TA_BOTTOM);
  TextOut(dc, 130, 118, "Centre", 6);
  SelectObject(dc, GetStockObject(SYSTEM_FONT));
  DeleteObject(h);
}

void Blits(HDC dc) {
  // A colour image with a transparent key colour, drawn through a mono mask.
  HDC img = CreateCompatibleDC(dc);
  HBITMAP ib = CreateCompatibleBitmap(dc, 24, 24);
  SelectObject(img, ib);
  HBRUSH key = CreateSolidBrush(RGB(255, 0, 255));
  RECT all{0, 0, 24, 24};
  FillRect(img, &all, key);
  HBRUSH red = CreateSolidBrush(RGB(220, 0, 0));
  SelectObject(img, red);
  SelectObject(img, GetStockObject(NULL_PEN));
  Ellipse(img, 2, 2, 23, 23);
  HDC mask = CreateCompatibleDC(dc);
  HBITMAP mb = CreateBitmap(24, 24, 1, 1, nullptr);
  SelectObject(mask, mb);
  // Colour to mono turns the source's background colour white and everything else black, so this
  // must be set before the blit: the mask is white around the ellipse, black in it.
  SetBkColor(img, RGB(255, 0, 255));
  BitBlt(mask, 0, 0, 24, 24, img, 0, 0, SRCCOPY);
  HBRUSH bg = CreateHatchBrush(HS_DIAGCROSS, RGB(0, 0, 200));
  RECT back{0, 0, 160, 60};
  FillRect(dc, &back, bg);
  for (int i = 0; i < 4; ++i) {
    // XOR, AND with the mask, XOR again: where the mask is white the destination returns, where it
    // is black the image replaces it. In blue, a hatch line's 0xC8 under the key's 0xFF becomes
    // 0x37, stays 0x37, and ends as 0xC8. This relies on dc's default black text and white
    // background to expand the mask.
    BitBlt(dc, 5 + i * 30, 5, 24, 24, img, 0, 0, SRCINVERT);
    BitBlt(dc, 5 + i * 30, 5, 24, 24, mask, 0, 0, SRCAND);
    BitBlt(dc, 5 + i * 30, 5, 24, 24, img, 0, 0, SRCINVERT);
  }
  // Masked blit with 0xE20746 through a brush, and a stretched copy.
  HBRUSH green = CreateSolidBrush(RGB(0, 160, 0));
  SelectObject(dc, green);
  SetTextColor(dc, 0);
  SetBkColor(dc, RGB(255, 255, 255));
  // Paints green where the mask is white, so the corners around the ellipse turn green and the
  // ellipse keeps the hatched background.
  BitBlt(dc, 125, 5, 24, 24, mask, 0, 0, 0xE20746);
  StretchBlt(dc, 5, 62, 72, 48, img, 0, 0, 24, 24, SRCCOPY);
  // XOR rubber band twice in one place, once in another.
  SetROP2(dc, R2_XORPEN);
  // XOR with white inverts, so the inner rectangle drawn twice vanishes and only the outer one
  // stays. The null brush keeps the interiors out of it.
  SelectObject(dc, GetStockObject(WHITE_PEN));
  SelectObject(dc, GetStockObject(NULL_BRUSH));
  Rectangle(dc, 85, 65, 150, 110);
  Rectangle(dc, 90, 70, 145, 105);
  Rectangle(dc, 90, 70, 145, 105);
  SetROP2(dc, R2_COPYPEN);
  SelectObject(dc, GetStockObject(WHITE_BRUSH));
  SelectObject(dc, GetStockObject(BLACK_PEN));
  for (HGDIOBJ o : {static_cast<HGDIOBJ>(key), static_cast<HGDIOBJ>(bg), static_cast<HGDIOBJ>(green)}) DeleteObject(o);
  // The bitmaps and the red brush are still selected in these DCs, so the DCs go first.
  DeleteDC(img);
  DeleteDC(mask);
  DeleteObject(ib);
  DeleteObject(mb);
  DeleteObject(red);
}

void Mapping(HDC dc) {
  // A label sheet: 850 x 1100 hundredths of an inch shown in 88 x 114 pixels, y up.
  SetMapMode(dc, MM_ANISOTROPIC);
  // The extents take effect only in a mode that allows scaling, so the mode is set before them.
  SetWindowExt(dc, 850, 1100);
  // The negative height turns y upwards: with the origin at 116, logical 0 lands on 116 and 1100
  // on 116 - 114 = 2.
  SetViewportExt(dc, 88, -114);
  SetViewportOrg(dc, 2, 116);
  Rectangle(dc, 0, 0, 850, 1100);
  HBRUSH b = CreateSolidBrush(RGB(220, 230, 255));
  SelectObject(dc, b);
  for (int r = 0; r < 5; ++r)
    for (int c = 0; c < 2; ++c) RoundRect(dc, 50 + c * 400, 1000 - r * 200, 400 + c * 400, 850 - r * 200, 121, 35);
  SelectObject(dc, GetStockObject(WHITE_BRUSH));
  DeleteObject(b);
  // Thousandths of an inch, as printed reports draw.
  SetMapMode(dc, MM_HIENGLISH);
  // The viewport origin is in pixels in any mode. In MM_HIENGLISH y grows upwards, so what lies
  // below this origin has negative y.
  SetViewportOrg(dc, 96, 0);
  // In thousandths of an inch 139 is about 10 points (0.139 * 72).
  HFONT f = CreateFont(-139, 0, 0, 0, 400, 0, 0, 0, 0, OUT_TT_PRECIS, 0, 0, 0, "Arial");
  SelectObject(dc, f);
  SetTextAlign(dc, TA_BASELINE | TA_LEFT);
  TextOut(dc, 0, -200, "Total", 5);
  MoveTo(dc, 0, -250);
  LineTo(dc, 600, -250);
  Rectangle(dc, 0, -300, 600, -1100);
  SelectObject(dc, GetStockObject(SYSTEM_FONT));
  DeleteObject(f);
}

// The string names the reference image and the failure images, so renaming it means renaming the
// file in gdi_ref.
TEST(GdiRender, Shapes) { Check("shapes", Shapes); }
TEST(GdiRender, Text) { Check("text", Text); }
TEST(GdiRender, Blits) { Check("blits", Blits); }
TEST(GdiRender, Mapping) { Check("mapping", Mapping); }

}  // namespace
