// Coordinates: MulDiv rounding, the mapping modes, origins and extents with their
// DWORD-packed answers, isotropic correction, SaveDC/RestoreDC levels.
#include <gtest/gtest.h>

#include "platform/win/win_gdi.h"

namespace {

// Halves move away from zero on both signs: 5*1/2 is 2.5 and gives 3, -2.5 gives -3. Results must
// fit 16 bits, so 1000*1000/1 answers -32768, as does a zero divisor. 32767*2/2 still gives 32767,
// which needs a product wider than 16 bits.
TEST(GdiCoords, MulDivRoundsHalfAwayFromZeroAndFlagsOverflow) {
  struct Case {
    int a, b, c, want;
  } cases[] = {
      {5, 1, 2, 3},       {-5, 1, 2, -3},     {7, 3, 2, 11},      {-7, 3, 2, -11},   {10, 72, 96, 8},
      {13, 72, 96, 10},   {1, 1, 3, 0},       {2, 1, 3, 1},       {100, 100, -3, -3333},
      {96, 10, 72, 13},   {1000, 1000, 1, -32768}, {1, 1, 0, -32768}, {32767, 2, 2, 32767},
  };
  for (const Case& c : cases) EXPECT_EQ(MulDiv(c.a, c.b, c.c), c.want) << c.a << "*" << c.b << "/" << c.c;
}

TEST(GdiCoords, FixedModesMapALogicalInchOntoLogPixels) {
  HDC dc = CreateCompatibleDC(nullptr);
  ASSERT_NE(dc, nullptr);
  struct Case {
    int mode, lx, ly, dx, dy;
  } cases[] = {
      {MM_TEXT, 10, 20, 10, 20},          {MM_LOENGLISH, 100, 100, 96, -96},
      {MM_HIENGLISH, 1000, -1000, 96, 96}, {MM_HIENGLISH, 5, 6, 0, -1},
      {MM_HIENGLISH, -6, 0, -1, 0},       {MM_LOMETRIC, 254, 254, 96, -96},
      {MM_HIMETRIC, 2540, 0, 96, 0},      {MM_TWIPS, 1440, 720, 96, -48},
  };
  for (const Case& c : cases) {
    // At 96 pixels an inch, (5, 6) in MM_HIENGLISH is 0.48 and 0.576 pixels, so it rounds to 0 and
    // 1; y is then negated because the fixed modes other than MM_TEXT count upwards.
    SetMapMode(dc, c.mode);
    POINT p{static_cast<SHORT>(c.lx), static_cast<SHORT>(c.ly)};
    ASSERT_TRUE(LPtoDP(dc, &p, 1));
    EXPECT_EQ(p.x, c.dx) << "mode " << c.mode;
    EXPECT_EQ(p.y, c.dy) << "mode " << c.mode;
  }
  // Device to logical and back in MM_HIENGLISH: one pixel is 10.42 thousandths.
  SetMapMode(dc, MM_HIENGLISH);
  POINT q{1, 1};
  DPtoLP(dc, &q, 1);
  EXPECT_EQ(q.x, 10);
  EXPECT_EQ(q.y, -10);
  DeleteDC(dc);
}

TEST(GdiCoords, OriginsAndExtentsAnswerPackedPreviousValues) {
  HDC dc = CreateCompatibleDC(nullptr);
  EXPECT_EQ(SetWindowOrg(dc, -5, 7), static_cast<DWORD>(MAKELONG(0, 0)));
  EXPECT_EQ(GetWindowOrg(dc), static_cast<DWORD>(MAKELONG(-5, 7)));
  // The answer is the origin before the move, which leaves (-4, 8). Logical (0, 0) therefore lands
  // on 0 - (-4) = 4 and 0 - 8 = -8.
  EXPECT_EQ(OffsetWindowOrg(dc, 1, 1), static_cast<DWORD>(MAKELONG(-5, 7)));
  POINT p{0, 0};
  LPtoDP(dc, &p, 1);
  EXPECT_EQ(p.x, 4);
  EXPECT_EQ(p.y, -8);
  // Extents are ignored outside the scalable modes.
  SetWindowExt(dc, 10, 10);
  EXPECT_EQ(GetWindowExt(dc), static_cast<DWORD>(MAKELONG(1, 1)));

  // Without this reset the old origin would shift the corner computed below.
  SetWindowOrg(dc, 0, 0);
  SetMapMode(dc, MM_ANISOTROPIC);
  SetWindowExt(dc, 850, 1100);
  SetViewportExt(dc, 170, -220);
  // The negative y extent turns the axis upwards, and this origin brings it back into view: 1100 *
  // -220 / 1100 + 220 = 0.
  SetViewportOrg(dc, 0, 220);
  POINT corner{850, 1100};
  LPtoDP(dc, &corner, 1);
  EXPECT_EQ(corner.x, 170);
  EXPECT_EQ(corner.y, 0);
  // Each axis takes a multiplier and a divisor, so 170 * 2 / 1 becomes 340; the return value is
  // still the old pair.
  EXPECT_EQ(ScaleViewportExt(dc, 2, 1, 2, 1), static_cast<DWORD>(MAKELONG(170, -220)));
  EXPECT_EQ(GetViewportExt(dc), static_cast<DWORD>(MAKELONG(340, -440)));

  // Isotropic: the larger axis shrinks so that units are square.
  SetMapMode(dc, MM_ISOTROPIC);
  SetWindowExt(dc, 100, 100);
  // The window extent is set first because the correction needs both: x would get 4 pixels a unit
  // and y 2, so x drops to 2 * 100 = 200.
  SetViewportExt(dc, 400, 200);
  EXPECT_EQ(GetViewportExt(dc), static_cast<DWORD>(MAKELONG(200, 200)));
  DeleteDC(dc);
}

TEST(GdiCoords, SaveDcRestoresByAbsoluteAndRelativeLevel) {
  HDC dc = CreateCompatibleDC(nullptr);
  SetTextColor(dc, RGB(1, 0, 0));
  EXPECT_EQ(SaveDC(dc), 1);
  SetTextColor(dc, RGB(2, 0, 0));
  SetMapMode(dc, MM_HIENGLISH);
  EXPECT_EQ(SaveDC(dc), 2);
  SetTextColor(dc, RGB(3, 0, 0));
  EXPECT_EQ(SaveDC(dc), 3);
  EXPECT_TRUE(RestoreDC(dc, -1));
  EXPECT_EQ(GetTextColor(dc), RGB(3, 0, 0));
  // An absolute level also discards those above it, here level 2. MM_HIENGLISH was set after level
  // 1 was saved, so the mode goes back too.
  EXPECT_TRUE(RestoreDC(dc, 1));
  EXPECT_EQ(GetTextColor(dc), RGB(1, 0, 0));
  EXPECT_EQ(GetMapMode(dc), MM_TEXT);
  EXPECT_FALSE(RestoreDC(dc, 1));  // that level is gone
  EXPECT_FALSE(RestoreDC(dc, -1));
  DeleteDC(dc);
}

TEST(GdiCoords, RectHelpers) {
  RECT a, b, r;
  SetRect(&a, 0, 0, 10, 10);
  SetRect(&b, 5, 5, 20, 20);
  EXPECT_TRUE(IntersectRect(&r, &a, &b));
  EXPECT_EQ(r.left, 5);
  EXPECT_EQ(r.right, 10);
  SetRect(&b, 10, 0, 20, 10);  // touching edges do not intersect
  EXPECT_FALSE(IntersectRect(&r, &a, &b));
  EXPECT_TRUE(IsRectEmpty(&r));
  EXPECT_TRUE(UnionRect(&r, &a, &b));
  EXPECT_EQ(r.right, 20);
  EXPECT_TRUE(PtInRect(&a, POINT{9, 9}));
  // The right and bottom edges lie outside a rectangle, so x = 10 misses while 9 hits.
  EXPECT_FALSE(PtInRect(&a, POINT{10, 9}));
  // Inflating gives (-2, -3, 12, 13), and the offset then makes it (-1, -2, 13, 14).
  InflateRect(&a, 2, 3);
  OffsetRect(&a, 1, 1);
  EXPECT_EQ(a.left, -1);
  EXPECT_EQ(a.bottom, 14);
}

}  // namespace
