// Borders, button faces and masks drawn on small bitmaps, read back pixel by pixel.
#include <gtest/gtest.h>

#include "form/core/form_draw.h"

namespace {

struct Canvas {
  HDC screen = GetDC(nullptr);
  HDC dc = CreateCompatibleDC(screen);
  HBITMAP bitmap = CreateCompatibleBitmap(screen, 20, 12);
  HGDIOBJ old = SelectObject(dc, bitmap);
  ~Canvas() {
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
    ReleaseDC(nullptr, screen);
  }
};

TEST(FormDraw, BorderAndButtonFacesInTheSystemColours) {
  Canvas c;
  RECT r{0, 0, 20, 12};
  FormDrawButtonFace(c.dc, &r, FALSE);
  EXPECT_EQ(GetPixel(c.dc, 0, 5), GetSysColor(COLOR_WINDOWFRAME));   // the border
  EXPECT_EQ(GetPixel(c.dc, 1, 5), RGB(255, 255, 255));              // raised: light at left
  EXPECT_EQ(GetPixel(c.dc, 18, 5), GetSysColor(COLOR_BTNSHADOW));   // and shadow at right
  EXPECT_EQ(GetPixel(c.dc, 10, 5), GetSysColor(COLOR_BTNFACE));
  FormDrawButtonFace(c.dc, &r, TRUE);
  EXPECT_EQ(GetPixel(c.dc, 1, 5), GetSysColor(COLOR_BTNSHADOW));    // pressed: shadow at left
  EXPECT_EQ(GetPixel(c.dc, 18, 5), GetSysColor(COLOR_BTNFACE));
}

TEST(FormDraw, AMaskIsWhereTheTransparentColourWas) {
  Canvas c;
  RECT all{0, 0, 20, 12};
  HBRUSH green = CreateSolidBrush(RGB(0, 255, 0));
  FillRect(c.dc, &all, green);
  DeleteObject(green);
  SetPixel(c.dc, 3, 4, RGB(255, 0, 0));
  SelectObject(c.dc, c.old);
  HBITMAP copy = FormCopyBitmap(c.bitmap);
  ASSERT_TRUE(copy);
  HBITMAP mask = FormMakeMaskBitmap(c.screen, copy, 0, 0, 0, TRUE);  // the top-left pixel's colour
  ASSERT_TRUE(mask);
  HDC m = CreateCompatibleDC(c.screen);
  HGDIOBJ old = SelectObject(m, mask);
  EXPECT_EQ(GetPixel(m, 0, 0), RGB(255, 255, 255));
  EXPECT_EQ(GetPixel(m, 3, 4), RGB(0, 0, 0));
  SelectObject(m, copy);
  EXPECT_EQ(GetPixel(m, 0, 0), RGB(0, 0, 0));  // the transparent pixels turn black
  EXPECT_EQ(GetPixel(m, 3, 4), RGB(255, 0, 0));
  SelectObject(m, old);
  DeleteDC(m);
  DeleteObject(mask);
  DeleteObject(copy);
  c.old = SelectObject(c.dc, c.bitmap);
}

// A glyph drawn on white turns into its shadow with a highlight below and to the right,
// all on the button face.
TEST(FormDraw, ADisabledBitmapIsEmbossedOnTheButtonFace) {
  Canvas c;
  RECT all{0, 0, 20, 12};
  FillRect(c.dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  for (int x = 4; x < 8; ++x) SetPixel(c.dc, x, 5, RGB(0, 0, 0));
  SelectObject(c.dc, c.old);
  HBITMAP disabled = FormMakeDisabledBitmap(c.bitmap);
  c.old = SelectObject(c.dc, c.bitmap);
  ASSERT_TRUE(disabled);
  HDC d = CreateCompatibleDC(c.screen);
  HGDIOBJ old = SelectObject(d, disabled);
  EXPECT_EQ(GetPixel(d, 0, 0), GetSysColor(COLOR_BTNFACE));
  EXPECT_EQ(GetPixel(d, 4, 5), GetSysColor(COLOR_BTNSHADOW));
  EXPECT_EQ(GetPixel(d, 8, 6), GetSysColor(COLOR_BTNHIGHLIGHT));  // the highlight, shifted
  EXPECT_EQ(GetPixel(d, 5, 6), GetSysColor(COLOR_BTNHIGHLIGHT));
  EXPECT_EQ(GetPixel(d, 4, 4), GetSysColor(COLOR_BTNFACE));
  SelectObject(d, old);
  DeleteDC(d);
  DeleteObject(disabled);
  EXPECT_EQ(FormMakeDisabledBitmap(nullptr), nullptr);
}

}  // namespace
