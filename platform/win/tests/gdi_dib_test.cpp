// Device-independent bitmaps: every supported depth in and out, bottom-up rows,
// RLE, colour-table patching before CreateDIBitmap, DIB source rectangles, damaged
// headers, and the system bitmaps.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/win/win_gdi.h"
#include "platform/win/win_kernel.h"

namespace {

// A BITMAPINFO with room for 256 colours.
struct Dib {
  // The header and the colour table must stay adjacent and in this order, because Info() hands out
  // the address of h as a whole BITMAPINFO. The pixels are kept apart and passed separately.
  BITMAPINFOHEADER h{};
  RGBQUAD colors[256]{};
  std::vector<BYTE> bits;
  const BITMAPINFO* Info() const { return reinterpret_cast<const BITMAPINFO*>(&h); }
};

// The order matters: pixels are checked by index into this table, and 1-bit bitmaps use just the
// first two, black and red.
const COLORREF kColors[4] = {RGB(0, 0, 0), RGB(255, 0, 0), RGB(0, 128, 255), RGB(255, 255, 255)};

// 5 x 3 pixels, pixel (x, y) top-down has colour index (x + y) % 4 (two colours at 1 bit).
Dib MakeDib(int bpp) {
  Dib d;
  d.h.biSize = 40, d.h.biWidth = 5, d.h.biHeight = 3, d.h.biPlanes = 1, d.h.biBitCount = static_cast<WORD>(bpp);
  int n = bpp == 1 ? 2 : 4;
  // Table entries are stored blue, green, red. A 24-bit bitmap has no table, so the loop does not
  // run for it.
  for (int i = 0; i < n && bpp <= 8; ++i)
    d.colors[i] = {GetBValue(kColors[i]), GetGValue(kColors[i]), GetRValue(kColors[i]), 0};
  if (bpp <= 8) d.h.biClrUsed = static_cast<DWORD>(n);
  // Rows are padded to whole 32-bit words: 5 pixels take 4 bytes at 1 and 4 bits, 8 at 8 bits and
  // 16 at 24 bits.
  int stride = ((5 * bpp + 31) / 32) * 4;
  d.bits.assign(static_cast<size_t>(stride * 3), 0);
  for (int y = 0; y < 3; ++y) {
    BYTE* row = &d.bits[static_cast<size_t>((2 - y) * stride)];  // bottom-up
    for (int x = 0; x < 5; ++x) {
      int idx = (x + y) % n;
      switch (bpp) {
        // The leftmost pixel sits in the highest bit, and at 4 bits an even x takes the high half
        // of the byte.
        case 1: row[x / 8] |= static_cast<BYTE>(idx << (7 - x % 8)); break;
        case 4: row[x / 2] |= static_cast<BYTE>(idx << (x % 2 ? 0 : 4)); break;
        case 8: row[x] = static_cast<BYTE>(idx); break;
        default:
          row[x * 3] = GetBValue(kColors[idx]), row[x * 3 + 1] = GetGValue(kColors[idx]),
          row[x * 3 + 2] = GetRValue(kColors[idx]);
      }
    }
  }
  return d;
}

TEST(GdiDib, EveryDepthReadsAndWritesBack) {
  HDC dc = CreateCompatibleDC(nullptr);
  for (int bpp : {1, 4, 8, 24}) {
    Dib d = MakeDib(bpp);
    HBITMAP bm = CreateDIBitmap(dc, &d.h, CBM_INIT, d.bits.data(), d.Info(), DIB_RGB_COLORS);
    ASSERT_NE(bm, nullptr) << bpp;
    HDC mem = CreateCompatibleDC(nullptr);
    // Pixels are checked through this 24-bit bitmap, so every depth is converted to the same
    // format; bm only has to be created.
    HBITMAP colour = CreateBitmap(5, 3, 1, 24, nullptr);
    HGDIOBJ old = SelectObject(mem, colour);
    SetDIBits(mem, colour, 0, 3, d.bits.data(), d.Info(), DIB_RGB_COLORS);
    int n = bpp == 1 ? 2 : 4;
    for (int y = 0; y < 3; ++y)
      for (int x = 0; x < 5; ++x) EXPECT_EQ(GetPixel(mem, x, y), kColors[(x + y) % n]) << bpp << " " << x << "," << y;
    // Out again as 24 bits: bottom-up rows of B, G, R padded to 4 bytes.
    Dib out{};
    // Only the size and the wanted depth are given; GetDIBits fills in the width, height and image
    // size checked below.
    out.h.biSize = 40;
    out.h.biBitCount = 24;
    std::vector<BYTE> bits(16 * 3);
    EXPECT_EQ(GetDIBits(mem, colour, 0, 3, bits.data(), reinterpret_cast<BITMAPINFO*>(&out.h), DIB_RGB_COLORS), 3);
    EXPECT_EQ(out.h.biWidth, 5);
    EXPECT_EQ(out.h.biHeight, 3);
    EXPECT_EQ(out.h.biSizeImage, 48u);
    // At 1 bit 2 % 2 is 0, so black is expected; at the other depths it is kColors[2], whose blue
    // is 255.
    EXPECT_EQ(bits[0], GetBValue(kColors[2 % n]));  // lowest row is y = 2, first pixel index 2
    // A bitmap still selected into a DC cannot be deleted, so the old one goes back first.
    SelectObject(mem, old);
    DeleteDC(mem);
    DeleteObject(colour);
    DeleteObject(bm);
  }
  DeleteDC(dc);
}

TEST(GdiDib, PatchedColourTableAndRle) {
  // A 16-colour resource whose first entry is rewritten before the bitmap is made.
  Dib d = MakeDib(4);
  // Stored as blue, green, red, so pixel (0, 0), which has index 0, reads back as RGB(0x33, 0x22,
  // 0x11).
  d.colors[0] = {0x11, 0x22, 0x33, 0};
  HDC screen = CreateIC("DISPLAY", nullptr, nullptr, nullptr);
  HBITMAP bm = CreateDIBitmap(screen, &d.h, CBM_INIT, d.bits.data(), d.Info(), DIB_RGB_COLORS);
  HDC mem = CreateCompatibleDC(nullptr);
  SelectObject(mem, bm);
  EXPECT_EQ(GetPixel(mem, 0, 0), RGB(0x33, 0x22, 0x11));

  // RLE8: a run of two index 1, three literal pixels (2, 3, 2) padded to a word,
  // end of line, end of bitmap.
  Dib r = MakeDib(8);
  r.h.biCompression = BI_RLE8;
  r.h.biHeight = 1;
  // A zero count starts an escape. The values 0, 1 and 2 after it mean end of line, end of bitmap
  // and a move, so a literal stretch has at least three pixels. Here 2 + 3 fill the row of five.
  const BYTE rle[] = {2, 1, 0, 3, 2, 3, 2, 0, 0, 0, 0, 1};
  // The length of compressed data cannot be worked out from width and depth, so it has to be
  // stated.
  r.h.biSizeImage = sizeof rle;
  HBITMAP rb = CreateDIBitmap(screen, &r.h, CBM_INIT, rle, r.Info(), DIB_RGB_COLORS);
  ASSERT_NE(rb, nullptr);
  SelectObject(mem, rb);
  EXPECT_EQ(GetPixel(mem, 0, 0), kColors[1]);
  EXPECT_EQ(GetPixel(mem, 1, 0), kColors[1]);
  EXPECT_EQ(GetPixel(mem, 2, 0), kColors[2]);
  EXPECT_EQ(GetPixel(mem, 3, 0), kColors[3]);
  EXPECT_EQ(GetPixel(mem, 4, 0), kColors[2]);
  // The DC goes first because rb is still selected into it.
  DeleteDC(mem);
  DeleteObject(bm);
  DeleteObject(rb);
  DeleteDC(screen);
}

TEST(GdiDib, SourceRectanglesCountFromTheBottomLeft) {
  Dib d = MakeDib(24);
  HDC mem = CreateCompatibleDC(nullptr);
  HBITMAP bm = CreateBitmap(10, 10, 1, 24, nullptr);
  SelectObject(mem, bm);
  // A white ground shows which pixels the one-row blit left alone.
  PatBlt(mem, 0, 0, 10, 10, WHITENESS);
  // The DIB's bottom row (y = 2 top-down) is source row 0.
  StretchDIBits(mem, 0, 0, 5, 1, 0, 0, 5, 1, d.bits.data(), d.Info(), DIB_RGB_COLORS, SRCCOPY);
  for (int x = 0; x < 5; ++x) EXPECT_EQ(GetPixel(mem, x, 0), kColors[(x + 2) % 4]) << x;
  EXPECT_EQ(GetPixel(mem, 0, 1), RGB(255, 255, 255));
  // All three rows land on y = 5 to 7 the right way up: (1, 5) is the top row with index 1, and
  // (1, 7) is row 2 with index (1 + 2) % 4 = 3.
  SetDIBitsToDevice(mem, 0, 5, 5, 3, 0, 0, 0, 3, d.bits.data(), d.Info(), DIB_RGB_COLORS);
  EXPECT_EQ(GetPixel(mem, 1, 5), kColors[1]);
  EXPECT_EQ(GetPixel(mem, 1, 7), kColors[3]);
  DeleteDC(mem);
  DeleteObject(bm);
}

TEST(GdiDib, DamagedHeadersAreRefused) {
  Dib d = MakeDib(8);
  HDC dc = CreateIC("DISPLAY", nullptr, nullptr, nullptr);
  struct Case {
    void (*spoil)(BITMAPINFOHEADER&);
  } cases[] = {
      {[](BITMAPINFOHEADER& h) { h.biBitCount = 7; }},
      {[](BITMAPINFOHEADER& h) { h.biWidth = 0; }},
      {[](BITMAPINFOHEADER& h) { h.biClrUsed = 100000; }},
      {[](BITMAPINFOHEADER& h) { h.biCompression = 9; }},
      {[](BITMAPINFOHEADER& h) { h.biSize = 7; }},
  };
  for (const Case& c : cases) {
    // Each case spoils one field of a fresh copy of a bitmap that is otherwise well formed, so a
    // refusal can only come from that field.
    Dib bad = d;
    c.spoil(bad.h);
    EXPECT_EQ(CreateDIBitmap(dc, &bad.h, CBM_INIT, bad.bits.data(), bad.Info(), DIB_RGB_COLORS), nullptr);
  }
  DeleteDC(dc);
}

TEST(GdiDib, LoadBitmapFromTheModulesResources) {
  // tiny.bmp: 2 x 2 at 4 bits, colour n is grey n * 0x10; rows bottom-up 1 2 / 3 4.
  HBITMAP bm = LoadBitmap(GetModuleHandle(nullptr), "DataBitmap");
  ASSERT_NE(bm, nullptr);
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(dc, bm);
  // The second stored row, 3 4, is the top one on screen, hence 0x30 here and 0x10 below it.
  EXPECT_EQ(GetPixel(dc, 0, 0), RGB(0x30, 0x30, 0x30));
  EXPECT_EQ(GetPixel(dc, 1, 0), RGB(0x40, 0x40, 0x40));
  EXPECT_EQ(GetPixel(dc, 0, 1), RGB(0x10, 0x10, 0x10));
  EXPECT_EQ(GetPixel(dc, 1, 1), RGB(0x20, 0x20, 0x20));
  SelectObject(dc, old);
  DeleteDC(dc);
  DeleteObject(bm);
  // The number travels in the name pointer itself, so the resource is found by its id rather than
  // by a string.
  HBITMAP byId = LoadBitmap(GetModuleHandle(nullptr), MAKEINTRESOURCE(7));
  EXPECT_NE(byId, nullptr);
  DeleteObject(byId);
  EXPECT_EQ(LoadBitmap(GetModuleHandle(nullptr), "NoSuchBitmap"), nullptr);
}

TEST(GdiDib, SystemBitmaps) {
  for (int id : {OBM_UPARROW, OBM_DNARROW, OBM_LFARROW, OBM_RGARROW, OBM_COMBO, OBM_CHECK}) {
    // A null instance asks for the system's own bitmaps, which are known by number only; 1 is not
    // one of them and gives null below.
    HBITMAP bm = LoadBitmap(nullptr, MAKEINTRESOURCE(id));
    ASSERT_NE(bm, nullptr) << id;
    BITMAP info;
    GetObject(bm, sizeof info, &info);
    EXPECT_GT(info.bmWidth, 10);
    DeleteObject(bm);
  }
  EXPECT_EQ(LoadBitmap(nullptr, MAKEINTRESOURCE(1)), nullptr);
}

}  // namespace
