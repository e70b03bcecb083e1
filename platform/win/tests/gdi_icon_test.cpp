// DrawIcon: a resource icon drawn through its mask and colour image, the standard
// icons as pictures, and refusals.
#include <gtest/gtest.h>

#include "platform/win/win_gdi.h"
#include "platform/win/win_kernel.h"
#include "platform/win/win_resource.h"
#include "platform/win/win_user.h"

namespace {

// A white 40 x 40 colour bitmap in a memory DC.
struct Canvas {
  HDC dc = nullptr;
  HBITMAP bm = nullptr;
  HGDIOBJ old = nullptr;
  Canvas() {
    HDC screen = GetDC(nullptr);
    dc = CreateCompatibleDC(screen);
    bm = CreateCompatibleBitmap(screen, 40, 40);
    ReleaseDC(nullptr, screen);
    old = SelectObject(dc, bm);
    RECT r{0, 0, 40, 40};
    FillRect(dc, &r, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  }
  ~Canvas() {
    SelectObject(dc, old);
    DeleteObject(bm);
    DeleteDC(dc);
  }
};

const COLORREF kWhite = RGB(255, 255, 255), kRed = RGB(255, 0, 0);

TEST(GdiIcon, ResourceIconMasksThenInverts) {
  HICON icon = LoadIcon(GetModuleHandle(nullptr), "DialogIcon");
  ASSERT_TRUE(icon);
  Canvas c;
  EXPECT_TRUE(DrawIcon(c.dc, 4, 4, icon));
  // The 16 x 16 image is drawn at 32 x 32. Its top row is opaque red; lower rows are
  // masked out yet still red in the colour image, so they invert the white under them.
  EXPECT_EQ(GetPixel(c.dc, 5, 5), kRed);
  EXPECT_EQ(GetPixel(c.dc, 20, 24), RGB(0, 255, 255));
  EXPECT_EQ(GetPixel(c.dc, 2, 2), kWhite);    // outside the icon
  EXPECT_EQ(GetPixel(c.dc, 37, 37), kWhite);
}

TEST(GdiIcon, StandardIconsArePictures) {
  struct Case {
    LPCSTR id;
    int x, y;
    COLORREF want;
  } cases[] = {
      {IDI_HAND, 5, 16, kRed},
      {IDI_EXCLAMATION, 10, 26, RGB(255, 255, 0)},
      {IDI_ASTERISK, 5, 16, kWhite},
      {IDI_ASTERISK, 16, 0, kWhite},  // outside the disc
      {IDI_ASTERISK, 16, 1, RGB(0, 0, 0)},
      {IDI_APPLICATION, 16, 7, RGB(0, 0, 128)},
      {IDI_APPLICATION, 2, 16, RGB(0, 0, 0)},
  };
  for (const Case& k : cases) {
    Canvas c;
    EXPECT_TRUE(DrawIcon(c.dc, 0, 0, LoadIcon(nullptr, k.id)));
    EXPECT_EQ(GetPixel(c.dc, k.x, k.y), k.want) << reinterpret_cast<uintptr_t>(k.id);
    EXPECT_EQ(GetPixel(c.dc, 35, 35), kWhite);
  }
}

TEST(GdiIcon, RefusesWhatIsNotAnIcon) {
  Canvas c;
  EXPECT_FALSE(DrawIcon(c.dc, 0, 0, nullptr));
  EXPECT_FALSE(DrawIcon(c.dc, 0, 0, reinterpret_cast<HICON>(LoadCursor(nullptr, IDC_ARROW))));
  EXPECT_FALSE(DrawIcon(nullptr, 0, 0, LoadIcon(nullptr, IDI_HAND)));
}

}  // namespace
