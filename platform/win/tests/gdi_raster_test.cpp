// Raster behaviour: line end points, reversible XOR drawing, the raster
// operations with monochrome <-> colour conversion, the masked-blit ROPs, and
// bitmap bits.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/win/win_gdi.h"

namespace {

// A colour memory DC on a white bitmap.
struct Canvas {
  HDC dc;
  HBITMAP bm;
  HGDIOBJ old;
  Canvas(int w, int h, bool mono = false) {
    dc = CreateCompatibleDC(nullptr);
    bm = mono ? CreateBitmap(w, h, 1, 1, nullptr) : CreateBitmap(w, h, 1, 24, nullptr);
    old = SelectObject(dc, bm);
    PatBlt(dc, 0, 0, w, h, WHITENESS);
  }
  ~Canvas() {
    SelectObject(dc, old);
    DeleteObject(bm);
    DeleteDC(dc);
  }
  std::vector<COLORREF> Snapshot(int w, int h) {
    std::vector<COLORREF> v;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) v.push_back(GetPixel(dc, x, y));
    return v;
  }
};

constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kBlack = 0;

// Straight lines go as boxes: the same pixels as the general line walk of a two-point
// polyline, in every direction, through a clip of two boxes, on colour and mono bitmaps,
// with one-pixel and wider pens and a scaled mapping that widens a one-unit pen.
TEST(GdiRaster, StraightLinesArePlottedAsTheLineWalkPlotsThem) {
  struct Line {
    int x0, y0, x1, y1;
  };
  const Line lines[] = {{2, 5, 30, 5}, {30, 7, 2, 7}, {4, 1, 4, 26}, {6, 26, 6, 1}, {9, 9, 9, 9},
                        {9, 11, 10, 11}, {12, 12, 12, 11}, {-5, 20, 40, 20}, {25, -3, 25, 40}};
  struct Pen {
    int width, mapMode;
  };
  for (bool mono : {false, true})
    for (Pen pen : {Pen{0, MM_TEXT}, Pen{1, MM_TEXT}, Pen{3, MM_TEXT}, Pen{1, MM_ANISOTROPIC}}) {
      Canvas straight(32, 28, mono), walked(32, 28, mono);
      for (Canvas* c : {&straight, &walked}) {
        HRGN clip = CreateRectRgn(0, 0, 20, 14);
        HRGN more = CreateRectRgn(3, 18, 28, 24);
        CombineRgn(clip, clip, more, RGN_OR);
        SelectClipRgn(c->dc, clip);
        DeleteObject(more);
        DeleteObject(clip);
        if (pen.mapMode == MM_ANISOTROPIC) {
          SetMapMode(c->dc, MM_ANISOTROPIC);
          SetWindowExt(c->dc, 1, 1);
          SetViewportExt(c->dc, 2, 2);
        }
        HPEN p = CreatePen(PS_SOLID, pen.width, RGB(90, 20, 200));
        HGDIOBJ old = SelectObject(c->dc, p);
        for (const Line& l : lines) {
          if (c == &straight) {
            MoveTo(c->dc, l.x0, l.y0);
            LineTo(c->dc, l.x1, l.y1);
          } else {
            POINT pts[2] = {{static_cast<SHORT>(l.x0), static_cast<SHORT>(l.y0)},
                            {static_cast<SHORT>(l.x1), static_cast<SHORT>(l.y1)}};
            Polyline(c->dc, pts, 2);
          }
        }
        SelectObject(c->dc, old);
        DeleteObject(p);
        SetMapMode(c->dc, MM_TEXT);
        SelectClipRgn(c->dc, nullptr);
      }
      EXPECT_EQ(straight.Snapshot(32, 28), walked.Snapshot(32, 28))
          << (mono ? "mono" : "colour") << ", pen " << pen.width << ", map mode " << pen.mapMode;
    }
}

TEST(GdiRaster, LineToLeavesOutItsEndPoint) {
  Canvas c(20, 20);
  MoveTo(c.dc, 0, 0);
  LineTo(c.dc, 0, 10);
  for (int y = 0; y < 10; ++y) EXPECT_EQ(GetPixel(c.dc, 0, y), kBlack) << y;
  EXPECT_EQ(GetPixel(c.dc, 0, 10), kWhite);
  EXPECT_EQ(GetCurrentPosition(c.dc), static_cast<DWORD>(MAKELONG(0, 10)));
  // Diagonal and reversed directions too.
  MoveTo(c.dc, 15, 15);
  LineTo(c.dc, 5, 5);
  EXPECT_EQ(GetPixel(c.dc, 15, 15), kBlack);
  EXPECT_EQ(GetPixel(c.dc, 6, 6), kBlack);
  EXPECT_EQ(GetPixel(c.dc, 5, 5), kWhite);
  // MoveTo answers the previous position.
  EXPECT_EQ(MoveTo(c.dc, 1, 2), static_cast<DWORD>(MAKELONG(5, 5)));
}

TEST(GdiRaster, RectangleCoversLeftTopButNotRightBottom) {
  Canvas c(12, 12);
  SelectObject(c.dc, GetStockObject(BLACK_BRUSH));
  Rectangle(c.dc, 2, 2, 6, 6);
  EXPECT_EQ(GetPixel(c.dc, 2, 2), kBlack);
  EXPECT_EQ(GetPixel(c.dc, 5, 5), kBlack);
  EXPECT_EQ(GetPixel(c.dc, 6, 5), kWhite);
  EXPECT_EQ(GetPixel(c.dc, 5, 6), kWhite);
  // A null pen fills one pixel less.
  PatBlt(c.dc, 0, 0, 12, 12, WHITENESS);
  SelectObject(c.dc, GetStockObject(NULL_PEN));
  Rectangle(c.dc, 2, 2, 6, 6);
  EXPECT_EQ(GetPixel(c.dc, 4, 4), kBlack);
  EXPECT_EQ(GetPixel(c.dc, 5, 5), kWhite);
  SelectObject(c.dc, GetStockObject(BLACK_PEN));
  SelectObject(c.dc, GetStockObject(WHITE_BRUSH));
}

TEST(GdiRaster, XorDrawingTwiceRestoresThePixels) {
  Canvas c(40, 40);
  HBRUSH mid = CreateSolidBrush(RGB(10, 120, 200));
  RECT half{0, 0, 20, 40};
  FillRect(c.dc, &half, mid);
  auto before = c.Snapshot(40, 40);

  // Lines with R2_NOTXORPEN, InvertRect, DrawFocusRect, and PATINVERT through an
  // 8x8 pattern brush at brush origin (3, 5).
  SetROP2(c.dc, R2_NOTXORPEN);
  HPEN pen = CreatePen(PS_DOT, 1, RGB(200, 30, 30));
  HGDIOBJ oldPen = SelectObject(c.dc, pen);
  static const WORD kChecker[8] = {0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA};
  HBITMAP pat = CreateBitmap(8, 8, 1, 1, kChecker);
  HBRUSH pb = CreatePatternBrush(pat);
  DeleteObject(pat);  // the brush keeps its copy
  SetBrushOrg(c.dc, 3, 5);
  UnrealizeObject(pb);
  HGDIOBJ oldBrush = SelectObject(c.dc, pb);
  RECT r{5, 5, 33, 31};
  for (int pass = 0; pass < 2; ++pass) {
    MoveTo(c.dc, 1, 1);
    LineTo(c.dc, 38, 27);
    InvertRect(c.dc, &r);
    DrawFocusRect(c.dc, &r);
    PatBlt(c.dc, 3, 4, 30, 2, PATINVERT);
    PatBlt(c.dc, 3, 4, 2, 30, PATINVERT);
    if (pass == 0) {
      EXPECT_NE(c.Snapshot(40, 40), before);
    }
  }
  EXPECT_EQ(c.Snapshot(40, 40), before);
  SelectObject(c.dc, oldPen);
  SelectObject(c.dc, oldBrush);
  DeleteObject(pen);
  DeleteObject(pb);
  DeleteObject(mid);
}

TEST(GdiRaster, RopTableOnOnePixel) {
  // P = brush colour, S = source pixel, D = destination pixel, per bit.
  const COLORREF P = RGB(0xF0, 0x0F, 0x33), S = RGB(0xCC, 0xAA, 0x0F), D = RGB(0xAA, 0x55, 0xF0);
  auto bits = [](COLORREF c) { return c; };
  struct Case {
    DWORD rop;
    COLORREF want;
  } cases[] = {
      {SRCCOPY, S},
      {SRCPAINT, bits(S | D)},
      {SRCAND, bits(S & D)},
      {SRCINVERT, bits(S ^ D)},
      {SRCERASE, bits(S & (~D & 0xFFFFFF))},
      {NOTSRCCOPY, bits(~S & 0xFFFFFF)},
      {NOTSRCERASE, bits(~(S | D) & 0xFFFFFF)},
      {MERGECOPY, bits(P & S)},
      {MERGEPAINT, bits((~S & 0xFFFFFF) | D)},
      {PATCOPY, P},
      {PATPAINT, bits(P | (~S & 0xFFFFFF) | D)},
      {PATINVERT, bits(P ^ D)},
      {DSTINVERT, bits(~D & 0xFFFFFF)},
      {BLACKNESS, 0},
      {WHITENESS, 0xFFFFFF},
      {0xB8074A, bits((((D ^ P) & S) ^ P) & 0xFFFFFF)},
      {0xE20746, bits((((P ^ D) & S) ^ D) & 0xFFFFFF)},
  };
  Canvas src(1, 1), dst(1, 1);
  SetPixel(src.dc, 0, 0, S);
  HBRUSH br = CreateSolidBrush(P);
  HGDIOBJ old = SelectObject(dst.dc, br);
  for (const Case& c : cases) {
    SetPixel(dst.dc, 0, 0, D);
    ASSERT_TRUE(BitBlt(dst.dc, 0, 0, 1, 1, src.dc, 0, 0, c.rop)) << std::hex << c.rop;
    EXPECT_EQ(GetPixel(dst.dc, 0, 0), c.want) << std::hex << c.rop;
  }
  SelectObject(dst.dc, old);
  DeleteObject(br);
}

TEST(GdiRaster, MonochromeColourConversionAndTransparentMask) {
  const COLORREF kKey = RGB(0, 128, 128), kInk = RGB(200, 0, 0), kPaper = RGB(0, 0, 200);
  Canvas colour(4, 1);
  SetPixel(colour.dc, 0, 0, kKey);
  SetPixel(colour.dc, 1, 0, kInk);
  SetPixel(colour.dc, 2, 0, kKey);
  SetPixel(colour.dc, 3, 0, kBlack);
  // Colour -> mono: the source's background colour becomes white.
  Canvas mask(4, 1, true);
  SetBkColor(colour.dc, kKey);
  BitBlt(mask.dc, 0, 0, 4, 1, colour.dc, 0, 0, SRCCOPY);
  EXPECT_EQ(mask.Snapshot(4, 1), (std::vector<COLORREF>{kWhite, kBlack, kWhite, kBlack}));
  // Mono -> colour: black takes the text colour, white the background colour.
  Canvas out(4, 1);
  SetTextColor(out.dc, kInk);
  SetBkColor(out.dc, kPaper);
  BitBlt(out.dc, 0, 0, 4, 1, mask.dc, 0, 0, SRCCOPY);
  EXPECT_EQ(out.Snapshot(4, 1), (std::vector<COLORREF>{kPaper, kInk, kPaper, kInk}));

  // 0xE20746 through the mask (text black, background white) paints the brush
  // where the mask is white and keeps the destination where it is black.
  Canvas dst(4, 1);
  HBRUSH br = CreateSolidBrush(RGB(0, 255, 0));
  SelectObject(dst.dc, br);
  SetTextColor(dst.dc, kBlack);
  SetBkColor(dst.dc, kWhite);
  BitBlt(dst.dc, 0, 0, 4, 1, mask.dc, 0, 0, 0xE20746);
  EXPECT_EQ(dst.Snapshot(4, 1), (std::vector<COLORREF>{RGB(0, 255, 0), kWhite, RGB(0, 255, 0), kWhite}));
  SelectObject(dst.dc, GetStockObject(WHITE_BRUSH));
  DeleteObject(br);
}

TEST(GdiRaster, StretchBltScalesAndMirrors) {
  Canvas src(2, 1), dst(4, 2);
  SetPixel(src.dc, 0, 0, kBlack);
  SetPixel(src.dc, 1, 0, RGB(255, 0, 0));
  StretchBlt(dst.dc, 0, 0, 4, 2, src.dc, 0, 0, 2, 1, SRCCOPY);
  EXPECT_EQ(dst.Snapshot(4, 1), (std::vector<COLORREF>{kBlack, kBlack, RGB(255, 0, 0), RGB(255, 0, 0)}));
  EXPECT_EQ(GetPixel(dst.dc, 3, 1), RGB(255, 0, 0));
  StretchBlt(dst.dc, 3, 0, -4, 1, src.dc, 0, 0, 2, 1, SRCCOPY);
  EXPECT_EQ(dst.Snapshot(4, 1), (std::vector<COLORREF>{RGB(255, 0, 0), RGB(255, 0, 0), kBlack, kBlack}));
}

TEST(GdiRaster, BitmapBitsRoundTrip) {
  static const BYTE kMono[2 * 3] = {0xF0, 0x00, 0x0F, 0x00, 0xAA, 0x00};  // 8 wide, word rows
  HBITMAP bm = CreateBitmap(8, 3, 1, 1, kMono);
  BYTE back[6] = {};
  EXPECT_EQ(GetBitmapBits(bm, sizeof back, back), 6);
  EXPECT_EQ(0, memcmp(back, kMono, 6));
  HDC dc = CreateCompatibleDC(nullptr);
  SelectObject(dc, bm);
  EXPECT_EQ(GetPixel(dc, 0, 0), kWhite);  // bit set = white
  EXPECT_EQ(GetPixel(dc, 4, 0), kBlack);
  DeleteDC(dc);
  DeleteObject(bm);
}

// Colour device bitmaps keep their own format: the bits set come back byte for byte,
// drawing them shows the colours they stand for, and what is drawn on them reads back
// in their format.
TEST(GdiRaster, ColourBitmapBitsRoundTripInTheirFormat) {
  struct Case {
    UINT planes, bpp;
    int answers;           // bmBitsPixel
    COLORREF first;        // the colour of the first pixel of the pattern below
    COLORREF drawn;        // SetPixel of this colour ...
    std::vector<BYTE> back;  // ... reads back as these bytes at the row's start
  } cases[] = {
      {1, 4, 4, RGB(0, 0, 0), RGB(255, 0, 0), {0x90}},
      {4, 1, 4, RGB(0, 0, 0), RGB(250, 5, 5), {0x90}},  // nearest: red, entry 9
      {1, 8, 8, RGB(0, 0, 0), RGB(0, 0, 255), {12}},
      {1, 16, 16, RGB(0, 0, 0), RGB(255, 128, 8), {0x01, 0xFC}},
      {1, 24, 24, RGB(0, 0, 0), RGB(1, 2, 3), {3, 2, 1}},
      {1, 32, 32, RGB(0, 0, 0), RGB(1, 2, 3), {3, 2, 1, 0}},
  };
  for (const Case& c : cases) {
    const int w = 256, h = 3;
    HBITMAP bm = CreateBitmap(w, h, c.planes, c.bpp, nullptr);
    BITMAP info{};
    ASSERT_EQ(GetObject(bm, sizeof info, &info), static_cast<int>(sizeof info));
    EXPECT_EQ(info.bmBitsPixel, c.answers) << c.bpp;
    int rowBytes = ((w * c.answers + 15) / 16) * 2;
    EXPECT_EQ(info.bmWidthBytes, rowBytes) << c.bpp;
    // Every byte value in every row, so every index (and 16-bit value half) occurs.
    std::vector<BYTE> bits(static_cast<size_t>(rowBytes * h));
    for (size_t i = 0; i < bits.size(); ++i) bits[i] = static_cast<BYTE>(i * 7 + i / 256);
    if (c.answers == 32)
      for (size_t i = 3; i < bits.size(); i += 4) bits[i] = 0;  // the unused byte reads back 0
    bits[0] = bits[1] = bits[2] = 0;
    EXPECT_EQ(SetBitmapBits(bm, static_cast<DWORD>(bits.size()), bits.data()), static_cast<LONG>(bits.size()));
    std::vector<BYTE> back(bits.size(), 0xEE);
    EXPECT_EQ(GetBitmapBits(bm, static_cast<LONG>(back.size()), back.data()), static_cast<LONG>(back.size()));
    EXPECT_EQ(back, bits) << c.bpp;
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, bm);
    EXPECT_EQ(GetPixel(dc, 0, 0), c.first) << c.bpp;
    SetPixel(dc, 0, 0, c.drawn);
    SelectObject(dc, old);
    DeleteDC(dc);
    GetBitmapBits(bm, static_cast<LONG>(back.size()), back.data());
    EXPECT_EQ(std::vector<BYTE>(back.begin(), back.begin() + static_cast<long>(c.back.size())), c.back) << c.bpp;
    DeleteObject(bm);
  }
  // The 4-bit entries stand for the VGA colours; a blit shows them exactly.
  static const BYTE kNibbles[4] = {0x9A, 0xCF, 0x00, 0x00};  // red, green, blue, white
  HBITMAP four = CreateBitmap(4, 1, 1, 4, kNibbles);
  HDC src = CreateCompatibleDC(nullptr);
  HGDIOBJ oldSrc = SelectObject(src, four);
  Canvas dst(4, 1);
  BitBlt(dst.dc, 0, 0, 4, 1, src, 0, 0, SRCCOPY);
  EXPECT_EQ(dst.Snapshot(4, 1), (std::vector<COLORREF>{RGB(255, 0, 0), RGB(0, 255, 0), RGB(0, 0, 255), kWhite}));
  SelectObject(src, oldSrc);
  DeleteDC(src);
  DeleteObject(four);
}

TEST(GdiRaster, ShapesFillInsideTheirBox) {
  Canvas c(30, 30);
  SelectObject(c.dc, GetStockObject(BLACK_BRUSH));
  Ellipse(c.dc, 0, 0, 30, 20);
  EXPECT_EQ(GetPixel(c.dc, 15, 10), kBlack);
  EXPECT_EQ(GetPixel(c.dc, 0, 0), kWhite);
  EXPECT_EQ(GetPixel(c.dc, 15, 20), kWhite);
  POINT tri[3] = {{0, 29}, {29, 29}, {15, 21}};
  Polygon(c.dc, tri, 3);
  EXPECT_EQ(GetPixel(c.dc, 15, 27), kBlack);
  PatBlt(c.dc, 0, 0, 30, 30, WHITENESS);
  Pie(c.dc, 0, 0, 20, 20, 20, 10, 10, 0);  // the quarter at the upper right
  EXPECT_EQ(GetPixel(c.dc, 15, 5), kBlack);
  EXPECT_EQ(GetPixel(c.dc, 5, 15), kWhite);
  SelectObject(c.dc, GetStockObject(WHITE_BRUSH));
}

// Solid fills of every width from one pixel past the wide fill's, at odd offsets: each
// covers its box exactly, whatever store loop a width takes.
TEST(GdiRaster, SolidFillsCoverExactlyTheirBoxAtEveryWidth) {
  constexpr int kW = 90, kH = 4;
  Canvas c(kW, kH);
  HBRUSH red = CreateSolidBrush(RGB(200, 10, 30));
  for (int width = 1; width <= 80; ++width) {
    const int left = width % 7;
    PatBlt(c.dc, 0, 0, kW, kH, WHITENESS);
    RECT r{static_cast<SHORT>(left), 1, static_cast<SHORT>(left + width), 3};
    FillRect(c.dc, &r, red);
    std::vector<COLORREF> got = c.Snapshot(kW, kH);
    int wrong = 0;
    for (int y = 0; y < kH; ++y)
      for (int x = 0; x < kW; ++x) {
        bool inside = x >= left && x < left + width && y >= 1 && y < 3;
        wrong += got[y * kW + x] != (inside ? RGB(200, 10, 30) : kWhite);
      }
    EXPECT_EQ(wrong, 0) << "width " << width << " from " << left;
  }
  DeleteObject(red);
}

}  // namespace
