// Picture files: BMP and PNG files loaded into a slot and drawn, compared pixel by pixel
// with what was written (PNG with a tolerance for its alpha blend); damaged files leave
// the slot empty. List items with a bitmap and mask.
#include <cairo.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/ctrllib/tests/ctrl_test_support.h"
#include "tests/support/bmp_file.h"

namespace {

using namespace ctrltest;

// Writes small picture files to a scratch directory, loads each through CtrlLoadPicture into a
// CtrlPicture slot and checks the pixels that drawing leaves in a memory bitmap. The Put helpers
// fill in BMP headers field by field, so the damage test can start from a good file and overwrite
// one field at a time. Expected supplies both the pixels written and the values compared after
// drawing. A successful load leaves a picture in slot.hPicture, which the test frees with
// CtrlFreePicture before it reuses the slot or ends. The list item test needs no file and builds
// its bitmap and mask with GDI.
std::string TempPath(const char* name) {
  const char* tmp = std::getenv("ORVEK_TEST_TMP");
  std::filesystem::path dir = tmp ? tmp : "/tmp/ctrllib_pictures_test";
  std::filesystem::create_directories(dir);
  return (dir / name).string();
}

// The stream closes when it leaves scope, so the bytes are on file before the caller loads them.
// Opening truncates an existing file, which lets a test write one path several times.
void WriteFile(const std::string& path, const std::vector<unsigned char>& bytes) {
  std::ofstream f(path, std::ios::binary);
  f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// A write that would pass the end is dropped and the vector never grows, so the caller must size
// it first. memcpy allows odd offsets; it copies in host byte order, which is the file's order on
// a little-endian machine.
void Put16(std::vector<unsigned char>& v, size_t at, unsigned x) {
  uint16_t le = static_cast<uint16_t>(x);
  if (at + 2 <= v.size()) std::memcpy(v.data() + at, &le, 2);
}
void Put32(std::vector<unsigned char>& v, size_t at, unsigned x) {
  uint32_t le = x;
  if (at + 4 <= v.size()) std::memcpy(v.data() + at, &le, 4);
}

// Each pixel of the 5 x 3 picture gets its own colour and no channel overflows: (4, 2) gives
// RGB(160, 120, 200). A flipped row, a shifted column or swapped channels would therefore show up
// in the comparison.
COLORREF Expected(int x, int y) { return RGB(40 * x, 60 * y, 200); }

// A 24-bit 5 x 3 BMP whose pixel (x, y) from the top is Expected(x, y).
std::vector<unsigned char> Bmp24() {
  // BMP rows are padded to a multiple of four bytes: 5 pixels of 3 bytes make 15, so the stride is
  // 16. The whole file is 54 + 48 = 102 bytes.
  const int w = 5, h = 3, stride = 16;
  std::vector<unsigned char> v(54 + stride * h, 0);
  Put16(v, 0, 0x4D42);
  Put32(v, 2, static_cast<unsigned>(v.size()));
  // The bits start right after the 14-byte file header and the 40-byte info header, as 24-bit
  // pixels need no colour table.
  Put32(v, 10, 54);
  Put32(v, 14, 40);
  Put32(v, 18, w);
  Put32(v, 22, h);
  Put16(v, 26, 1);
  Put16(v, 28, 24);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      // A positive height means the bottom row comes first. Row y = 0 is stored last, at 54 + 2 *
      // 16 = 86.
      size_t at = 54 + static_cast<size_t>(h - 1 - y) * stride + 3 * x;
      COLORREF c = Expected(x, y);
      v[at] = GetBValue(c), v[at + 1] = GetGValue(c), v[at + 2] = GetRValue(c);
    }
  return v;
}

// A 4-bit 2 x 2 BMP with a four-colour table.
std::vector<unsigned char> Bmp4() {
  // Both headers, room for all 16 colours a 4-bit picture may have, and two rows. Two pixels fill
  // one byte, padded to four per row.
  std::vector<unsigned char> v(54 + 16 * 4 + 8, 0);
  Put16(v, 0, 0x4D42);
  Put32(v, 2, static_cast<unsigned>(v.size()));
  // The bits start at 118 although only four colours are declared. A loader that worked out the
  // start from the colour count would read at 70, find zero bytes and draw everything in colour 0,
  // red.
  Put32(v, 10, 54 + 64);
  Put32(v, 14, 40);
  Put32(v, 18, 2);
  Put32(v, 22, 2);
  Put16(v, 26, 1);
  Put16(v, 28, 4);
  Put32(v, 46, 4);  // colours used
  // Table entries are stored blue, green, red, reserved, so these are red, green, blue and white.
  const unsigned char table[4][4] = {{0, 0, 255, 0}, {0, 255, 0, 0}, {255, 0, 0, 0}, {255, 255, 255, 0}};
  for (int i = 0; i < 4; ++i)
    for (int k = 0; k < 4; ++k) v[54 + 4 * i + k] = table[i][k];
  // The high half of the byte is the left pixel, so 0x01 puts red on the left and green on the
  // right.
  v[54 + 64] = 0x01;      // bottom row: colours 0, 1
  v[54 + 64 + 4] = 0x23;  // top row: colours 2, 3
  return v;
}

// Leaves the picture at pic.png in the scratch directory, which is the file the test loads. The
// returned bytes only show that the file was written, since a file that can't be opened gives an
// empty vector.
std::vector<unsigned char> Png() {
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 4, 2);
  cairo_t* cr = cairo_create(s);
  cairo_set_source_rgba(cr, 1, 0, 0, 1);
  cairo_rectangle(cr, 0, 0, 2, 2);
  cairo_fill(cr);
  cairo_set_source_rgba(cr, 0, 0, 1, 0.5);  // half-transparent blue over white
  cairo_rectangle(cr, 2, 0, 2, 2);
  cairo_fill(cr);
  cairo_destroy(cr);
  std::string path = TempPath("pic.png");
  cairo_surface_write_to_png(s, path.c_str());
  cairo_surface_destroy(s);
  std::ifstream f(path, std::ios::binary);
  return std::vector<unsigned char>(std::istreambuf_iterator<char>(f), {});
}

// A memory DC with its own bitmap selected, released when it leaves scope. The previously selected
// object is kept because a bitmap must be out of the DC before it is deleted.
struct Canvas {
  Canvas(int w, int h) {
    HDC screen = GetDC(nullptr);
    dc = CreateCompatibleDC(screen);
    bitmap = CreateCompatibleBitmap(screen, w, h);
    old = SelectObject(dc, bitmap);
    ReleaseDC(nullptr, screen);
  }
  ~Canvas() {
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
  }
  HDC dc;
  HBITMAP bitmap;
  HGDIOBJ old;
};

bool Near(COLORREF a, COLORREF b, int tolerance) {
  return std::abs(GetRValue(a) - GetRValue(b)) <= tolerance && std::abs(GetGValue(a) - GetGValue(b)) <= tolerance &&
         std::abs(GetBValue(a) - GetBValue(b)) <= tolerance;
}

TEST_F(CtrlTest, BmpFilesLoadAndDrawAsWritten) {
  std::string path = TempPath("pic24.bmp");
  WriteFile(path, Bmp24());
  CtrlPicture slot{};
  ASSERT_TRUE(CtrlLoadPicture(&slot, path.c_str()));
  EXPECT_NE(slot.hPicture, 0);
  EXPECT_EQ(slot.width, 5);
  EXPECT_EQ(slot.height, 3);
  EXPECT_EQ(slot.kind, CTRLPIC_BMP);
  Canvas c(10, 6);
  RECT one = RECT{0, 0, 5, 3};
  ASSERT_TRUE(CtrlDrawPictureDib(c.dc, &one, slot.hPicture));
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 5; ++x) EXPECT_EQ(GetPixel(c.dc, x, y), Expected(x, y)) << x << "," << y;
  RECT twice = RECT{0, 0, 10, 6};  // stretched: each pixel becomes a 2 x 2 block
  CtrlDrawPictureDib(c.dc, &twice, slot.hPicture);
  // At double size target pixel (9, 5) comes from source (4, 2), and (2, 1) from (1, 0).
  EXPECT_EQ(GetPixel(c.dc, 9, 5), Expected(4, 2));
  EXPECT_EQ(GetPixel(c.dc, 2, 1), Expected(1, 0));
  CtrlFreePicture(slot.hPicture);

  // Reusing the path and the slot is fine here because the first picture has just been freed.
  WriteFile(path, Bmp4());
  ASSERT_TRUE(CtrlLoadPicture(&slot, path.c_str()));
  RECT small = RECT{0, 0, 2, 2};
  CtrlDrawPictureDib(c.dc, &small, slot.hPicture);
  EXPECT_EQ(GetPixel(c.dc, 0, 0), RGB(0, 0, 255));
  EXPECT_EQ(GetPixel(c.dc, 1, 0), RGB(255, 255, 255));
  EXPECT_EQ(GetPixel(c.dc, 0, 1), RGB(255, 0, 0));
  EXPECT_EQ(GetPixel(c.dc, 1, 1), RGB(0, 255, 0));
  CtrlFreePicture(slot.hPicture);
}

TEST_F(CtrlTest, PngFilesLoadWithTransparencyOverWhite) {
  std::string path = TempPath("pic.png");
  std::vector<unsigned char> png = Png();
  ASSERT_FALSE(png.empty());
  CtrlPicture slot{};
  ASSERT_TRUE(CtrlLoadPicture(&slot, path.c_str()));
  EXPECT_EQ(slot.kind, CTRLPIC_PNG);
  EXPECT_EQ(slot.width, 4);
  EXPECT_EQ(slot.height, 2);
  Canvas c(4, 2);
  RECT r = RECT{0, 0, 4, 2};
  CtrlDrawPictureDib(c.dc, &r, slot.hPicture);
  EXPECT_TRUE(Near(GetPixel(c.dc, 0, 0), RGB(255, 0, 0), 1));
  // Half-transparent blue over white leaves about 255 * 0.5 = 127 in red and green and the full
  // 255 in blue. The tolerance of 2 absorbs the rounding of the alpha.
  EXPECT_TRUE(Near(GetPixel(c.dc, 3, 1), RGB(127, 127, 255), 2));
  CtrlFreePicture(slot.hPicture);
}

TEST_F(CtrlTest, DamagedOrForeignFilesLeaveTheSlotEmpty) {
  std::vector<unsigned char> good = Bmp24();
  // Returns a copy of the good file with one header field replaced, so each such case differs from
  // a loadable file in that field alone. The flag picks a 32-bit or a 16-bit field.
  auto with = [&](size_t at, unsigned value, bool wide) {
    std::vector<unsigned char> v = good;
    if (wide) Put32(v, at, value);
    else Put16(v, at, value);
    return v;
  };
  struct Case {
    const char* what;
    std::vector<unsigned char> bytes;
  } cases[] = {
      {"empty", {}},
      {"truncated bits", std::vector<unsigned char>(good.begin(), good.end() - 5)},
      {"truncated header", std::vector<unsigned char>(good.begin(), good.begin() + 30)},
      {"bits beyond the end", with(10, 0x7FFFFFF0, true)},
      {"huge width", with(18, 0x7FFFFFFF, true)},
      {"zero height", with(22, 0, true)},
      {"odd bit count", with(28, 7, false)},
      {"compressed", with(30, 1, true)},
      {"header size", with(14, 2000, true)},
      {"PNG signature only", {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A, 0, 0, 0}},
      {"text", {'h', 'e', 'l', 'l', 'o'}},
  };
  std::string path = TempPath("damaged.bin");
  for (const Case& c : cases) {
    WriteFile(path, c.bytes);
    // The slot starts with non-zero values, so a zero hPicture afterwards shows that the failed
    // load cleared it.
    CtrlPicture slot{7, 7, 7, 7};
    EXPECT_FALSE(CtrlLoadPicture(&slot, path.c_str())) << c.what;
    EXPECT_EQ(slot.hPicture, 0) << c.what;
  }
  CtrlPicture slot{};
  EXPECT_FALSE(CtrlLoadPicture(&slot, TempPath("missing.bmp").c_str()));
  EXPECT_FALSE(CtrlLoadPicture(&slot, ""));
}

TEST_F(CtrlTest, ListItemsDrawBitmapThroughMaskAndIndentedText) {
  Canvas c(100, 20);
  HDC screen = GetDC(nullptr);
  HBITMAP bitmap = CreateCompatibleBitmap(screen, 8, 8);
  HBITMAP mask = CreateCompatibleBitmap(screen, 8, 8);
  ReleaseDC(nullptr, screen);
  {
    // These canvases only lend their DCs for painting the bitmap and the mask.
    Canvas b(1, 1), m(1, 1);
    SelectObject(b.dc, bitmap);
    RECT all = RECT{0, 0, 8, 8};
    HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
    FillRect(b.dc, &all, red);
    DeleteObject(red);
    SelectObject(m.dc, mask);
    // White in the mask hides the bitmap and black shows it, so only the inner 4 x 4 square will
    // appear.
    FillRect(m.dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    RECT inner = RECT{2, 2, 6, 6};
    FillRect(m.dc, &inner, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    // Putting the canvases' own bitmaps back frees the other two for drawing, as a bitmap can be
    // selected into only one DC at a time.
    SelectObject(b.dc, b.bitmap);
    SelectObject(m.dc, m.bitmap);
  }
  DRAWITEMSTRUCT dis{};
  dis.CtlType = ODT_LISTBOX;
  dis.itemID = 0;
  dis.itemAction = ODA_DRAWENTIRE;
  dis.itemState = ODS_SELECTED;
  dis.hDC = c.dc;
  dis.rcItem = RECT{0, 0, 100, 20};
  CtrlDrawListItem(&dis, "Kunden", bitmap, mask, 10);
  // An 8-pixel bitmap centred in a 20-pixel row starts at y = 6. This probe hits its corner, where
  // the mask is white, and (3, 9) hits bitmap pixel (3, 3) inside the black square. The window
  // colour here also shows that the indent of a selected item isn't highlighted.
  EXPECT_EQ(GetPixel(c.dc, 0, 6), GetSysColor(COLOR_WINDOW));  // masked out
  EXPECT_EQ(GetPixel(c.dc, 3, 9), RGB(255, 0, 0));             // shown through the mask
  EXPECT_EQ(GetPixel(c.dc, 98, 1), GetSysColor(COLOR_HIGHLIGHT));
  // Without a bitmap the indent is left to the caller (a colour swatch).
  HBRUSH green = CreateSolidBrush(RGB(0, 128, 0));
  RECT swatch = RECT{0, 0, 10, 20};
  FillRect(c.dc, &swatch, green);
  DeleteObject(green);
  CtrlDrawListItem(&dis, "Grün", nullptr, nullptr, 10);
  EXPECT_EQ(GetPixel(c.dc, 5, 10), RGB(0, 128, 0));
  DeleteObject(bitmap);
  DeleteObject(mask);
}

}  // namespace

namespace {

using namespace ctrltest;

// A 2 x 2 picture, red on the left and blue on the right, placed in a 40 x 20 frame with
// a single border by each placement.
TEST_F(CtrlTest, FramedPicturesArePlacedByTheirFlags) {
  std::vector<unsigned char> v =
      orvek_test::Bmp24(2, 2, [](int x, int) { return x == 0 ? RGB(255, 0, 0) : RGB(0, 0, 255); });
  std::string path = TempPath("two.bmp");
  WriteFile(path, v);
  CtrlPicture slot{};
  ASSERT_TRUE(CtrlLoadPicture(&slot, path.c_str()));
  const COLORREF W = RGB(255, 255, 255), R = RGB(255, 0, 0), B = RGB(0, 0, 255), K = RGB(0, 0, 0);
  struct Probe {
    int x, y;
    COLORREF c;
  };
  // The border leaves an inner area of 38 x 18 starting at (1, 1). Proportional gives 18 x 18 from
  // x = 11 to 28, changing colour at 20. Natural size lands at (19, 9), and at 500% the 10 x 10
  // picture starts at (15, 5). At 3000% the width is 60, more than fits: the picture then starts
  // at the left inner edge, stays red up to x = 30 and is cut off before the border at 39.
  struct Case {
    const char* what;
    WORD placement, hScale, vScale;
    std::vector<Probe> probes;
  } cases[] = {
      {"stretched", 0, 100, 100, {{0, 0, K}, {2, 10, R}, {37, 10, B}}},
      {"proportional", 3, 100, 100, {{5, 10, W}, {12, 10, R}, {27, 10, B}, {34, 10, W}}},
      {"natural", 0x0C, 100, 100, {{10, 10, W}, {19, 9, R}, {20, 9, B}, {21, 9, W}}},
      {"natural 500%", 0x0C, 500, 500, {{14, 10, W}, {15, 5, R}, {24, 14, B}, {25, 10, W}}},
      {"natural, wider than the frame", 0x0C, 3000, 100, {{1, 9, R}, {30, 9, R}, {38, 9, B}, {39, 9, K}}},
  };
  Canvas c(40, 20);
  RECT frame = RECT{0, 0, 40, 20};
  for (const Case& k : cases) {
    // Starting from white keeps the previous case from showing through and gives the probes
    // outside the picture a known colour.
    FillRect(c.dc, &frame, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    ASSERT_TRUE(CtrlDrawPicture(c.dc, &frame, 1, 1, slot.hPicture, k.placement, k.hScale, k.vScale));
    for (const Probe& p : k.probes) EXPECT_EQ(GetPixel(c.dc, p.x, p.y), p.c) << k.what << " " << p.x << "," << p.y;
  }
  CtrlFreePicture(slot.hPicture);
}

}  // namespace
