// The screen and window DCs: painting through BeginPaint with erase, clipping of
// children, siblings and overlapping windows, scrolling, screenshots, own and class DCs.
#include <cairo.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/win/win_gdi.h"
#include "platform/win/win_user.h"

namespace {

COLORREF ScreenPixel(int x, int y) {
  HDC dc = GetDC(nullptr);
  COLORREF c = GetPixel(dc, x, y);
  ReleaseDC(nullptr, dc);
  return c;
}

// Paints its client area in the colour kept in the window's extra bytes.
LRESULT CALLBACK Painter(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_PAINT) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(hwnd, &ps);
    HBRUSH br = CreateSolidBrush(static_cast<COLORREF>(GetWindowLong(hwnd, 0)));
    RECT r;
    GetClientRect(hwnd, &r);
    FillRect(dc, &r, br);  // the update area clips it
    DeleteObject(br);
    EndPaint(hwnd, &ps);
    return 0;
  }
  return DefWindowProc(hwnd, msg, wp, lp);
}

class GdiScreen : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    WNDCLASS wc{};
    wc.lpfnWndProc = Painter;
    wc.cbWndExtra = 4;
    wc.hbrBackground = reinterpret_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
    wc.lpszClassName = "GdiScreenPainter";
    RegisterClass(&wc);
  }
  HWND Make(DWORD style, int x, int y, int w, int h, HWND parent, COLORREF color) {
    HWND hwnd = CreateWindow("GdiScreenPainter", "", style, x, y, w, h, parent, nullptr, nullptr, nullptr);
    SetWindowLong(hwnd, 0, static_cast<LONG>(color));
    return hwnd;
  }
};

const COLORREF kBlue = RGB(0, 0, 255), kRed = RGB(255, 0, 0), kGreen = RGB(0, 255, 0);

TEST_F(GdiScreen, WindowsPaintAtTheirPlaceAndChildrenClip) {
  HWND top = Make(WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN, 10, 10, 200, 150, nullptr, kBlue);
  HWND child = Make(WS_CHILD | WS_VISIBLE, 20, 20, 50, 50, top, kRed);
  UpdateWindow(top);
  EXPECT_EQ(ScreenPixel(15, 15), kBlue);
  EXPECT_EQ(ScreenPixel(35, 35), kRed);  // child at (10 + 20, 10 + 20)
  EXPECT_EQ(ScreenPixel(79, 79), kRed);
  EXPECT_EQ(ScreenPixel(80, 80), kBlue);
  // The parent's DC leaves the child alone (WS_CLIPCHILDREN).
  HDC dc = GetDC(top);
  RECT all{0, 0, 200, 150};
  FillRect(dc, &all, reinterpret_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
  ReleaseDC(top, dc);
  EXPECT_EQ(ScreenPixel(15, 15), 0u);
  EXPECT_EQ(ScreenPixel(35, 35), kRed);
  // A child DC cannot draw outside the child.
  dc = GetDC(child);
  FillRect(dc, &all, reinterpret_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  ReleaseDC(child, dc);
  EXPECT_EQ(ScreenPixel(35, 35), RGB(255, 255, 255));
  EXPECT_EQ(ScreenPixel(81, 35), 0u);
  DestroyWindow(top);
}

TEST_F(GdiScreen, SiblingsAndOverlappingWindowsClip) {
  HWND top = Make(WS_POPUP | WS_VISIBLE, 300, 10, 200, 150, nullptr, kBlue);
  HWND lower = Make(WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS, 0, 0, 100, 100, top, kGreen);
  HWND upper = Make(WS_CHILD | WS_VISIBLE, 50, 50, 100, 80, top, kRed);
  BringWindowToTop(upper);
  UpdateWindow(top);
  HDC dc = GetDC(lower);
  RECT r{0, 0, 100, 100};
  FillRect(dc, &r, reinterpret_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
  ReleaseDC(lower, dc);
  EXPECT_EQ(ScreenPixel(310, 20), 0u);
  EXPECT_EQ(ScreenPixel(360, 70), kRed);  // the sibling above keeps its pixels
  // A top-level window above covers the one below for its DC.
  HWND cover = Make(WS_POPUP | WS_VISIBLE, 400, 100, 50, 50, nullptr, kGreen);
  UpdateWindow(cover);
  dc = GetDC(top);
  RECT all{0, 0, 200, 150};
  FillRect(dc, &all, reinterpret_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  ReleaseDC(top, dc);
  EXPECT_EQ(ScreenPixel(420, 120), kGreen);
  EXPECT_EQ(ScreenPixel(395, 120), RGB(255, 255, 255));
  DestroyWindow(cover);
  DestroyWindow(top);
  (void)upper;
}

TEST_F(GdiScreen, ParentDcChildrenDrawOverTheParent) {
  WNDCLASS wc{};
  wc.style = CS_PARENTDC;
  wc.lpfnWndProc = DefWindowProc;
  wc.lpszClassName = "GdiScreenParentDc";
  RegisterClass(&wc);
  HWND top = Make(WS_POPUP | WS_VISIBLE, 10, 500, 100, 100, nullptr, kBlue);
  HWND child = CreateWindow("GdiScreenParentDc", "", WS_CHILD | WS_VISIBLE, 10, 10, 20, 20, top, nullptr, nullptr, nullptr);
  UpdateWindow(top);
  HDC dc = GetDC(child);
  RECT r{-5, -5, 40, 40};  // spills beyond the child, inside the parent
  FillRect(dc, &r, reinterpret_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
  ReleaseDC(child, dc);
  EXPECT_EQ(ScreenPixel(16, 506), 0u);   // parent area left of the child
  EXPECT_EQ(ScreenPixel(58, 548), 0u);   // below right of the child
  EXPECT_EQ(ScreenPixel(70, 560), kBlue);
  DestroyWindow(top);
}

TEST_F(GdiScreen, BeginPaintClipsToTheUpdateAndErases) {
  HWND top = Make(WS_POPUP | WS_VISIBLE, 10, 200, 100, 100, nullptr, kBlue);
  UpdateWindow(top);
  EXPECT_EQ(ScreenPixel(15, 205), kBlue);
  SetWindowLong(top, 0, static_cast<LONG>(kRed));
  RECT part{0, 0, 20, 20};
  InvalidateRect(top, &part, TRUE);
  UpdateWindow(top);
  EXPECT_EQ(ScreenPixel(15, 205), kRed);
  EXPECT_EQ(ScreenPixel(50, 250), kBlue);  // outside the update: untouched
  RECT upd;
  EXPECT_FALSE(GetUpdateRect(top, &upd, FALSE));
  DestroyWindow(top);
}

// BeginPaint makes the DC's region for the update box alone: what lies above the window
// inside the box still clips, and the box ends where an ancestor's client area ends.
TEST_F(GdiScreen, ASmallUpdateBoxPaintsItselfAndNothingAboveOrBeyondIt) {
  HWND top = Make(WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN, 600, 300, 200, 150, nullptr, kBlue);
  HWND child = Make(WS_CHILD | WS_VISIBLE, 40, 40, 20, 20, top, kRed);  // inside the box
  HWND lower = Make(WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS, 100, 0, 100, 40, top, kBlue);
  HWND upper = Make(WS_CHILD | WS_VISIBLE, 170, 0, 30, 20, top, kRed);  // over lower's right end
  HWND spill = Make(WS_CHILD | WS_VISIBLE, 160, 110, 100, 100, top, kBlue);  // beyond top's corner
  BringWindowToTop(upper);
  HWND cover = Make(WS_POPUP | WS_VISIBLE, 670, 330, 50, 50, nullptr, kGreen);  // over top's box
  UpdateWindow(top);
  UpdateWindow(cover);
  const COLORREF kBlack = RGB(0, 0, 0), beyond = ScreenPixel(805, 445);
  for (HWND w : {top, lower, spill}) SetWindowLong(w, 0, static_cast<LONG>(kBlack));
  RECT topBox{30, 30, 90, 70}, lowerBox{50, 5, 90, 30}, spillBox{20, 20, 80, 80};
  InvalidateRect(top, &topBox, TRUE);
  InvalidateRect(lower, &lowerBox, TRUE);
  InvalidateRect(spill, &spillBox, TRUE);
  UpdateWindow(top);
  struct Probe {
    const char* what;
    int x, y;  // on the screen
    COLORREF shown;
  } probes[] = {
      {"in the box", 635, 335, kBlack},
      {"the child inside the box", 645, 345, kRed},
      {"a window above, over the box", 680, 340, kGreen},
      {"left of the box", 625, 335, kBlue},
      {"below the box", 640, 375, kBlue},
      {"a clipping sibling's box", 760, 310, kBlack},
      {"the sibling above it", 775, 310, kRed},
      {"a child's box inside its parent", 785, 435, kBlack},
      {"the same box beyond the parent's edge", 805, 445, beyond},
  };
  for (const Probe& p : probes) {
    SCOPED_TRACE(p.what);
    EXPECT_EQ(ScreenPixel(p.x, p.y), p.shown);
  }
  DestroyWindow(cover);
  DestroyWindow(top);
  (void)child;
}

// A released window DC is handed out again as a new DC: nothing of what its last user
// selected or set stays.
TEST_F(GdiScreen, AReleasedWindowDcComesBackAsANewOne) {
  HWND top = Make(WS_POPUP | WS_VISIBLE, 10, 400, 120, 80, nullptr, kBlue);
  UpdateWindow(top);
  HDC fresh = GetDC(top);
  TEXTMETRIC before{};
  GetTextMetrics(fresh, &before);
  ReleaseDC(top, fresh);
  HDC dc = GetDC(top);
  SelectObject(dc, GetStockObject(ANSI_FIXED_FONT));
  SetTextColor(dc, kRed);
  SetBkMode(dc, TRANSPARENT);
  SetMapMode(dc, MM_ANISOTROPIC);
  SetViewportOrg(dc, 5, 5);
  HRGN clip = CreateRectRgn(0, 0, 1, 1);
  SelectClipRgn(dc, clip);
  DeleteObject(clip);
  SaveDC(dc);
  ReleaseDC(top, dc);
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    dc = GetDC(top);
    TEXTMETRIC tm{};
    GetTextMetrics(dc, &tm);
    EXPECT_EQ(tm.tmHeight, before.tmHeight);
    EXPECT_EQ(tm.tmAveCharWidth, before.tmAveCharWidth);
    EXPECT_EQ(GetTextColor(dc), RGB(0, 0, 0));
    EXPECT_EQ(GetBkMode(dc), OPAQUE);
    EXPECT_EQ(GetMapMode(dc), MM_TEXT);
    EXPECT_EQ(GetViewportOrg(dc), 0u);
    RECT box;
    GetClipBox(dc, &box);
    EXPECT_EQ(box.right - box.left, 120);
    EXPECT_EQ(box.bottom - box.top, 80);
    EXPECT_FALSE(RestoreDC(dc, -1)) << "a saved state came back";
    ReleaseDC(top, dc);
  }
  DestroyWindow(top);
}

TEST_F(GdiScreen, ScrollWindowMovesPixelsAndInvalidatesTheRest) {
  HWND top = Make(WS_POPUP | WS_VISIBLE, 600, 200, 100, 100, nullptr, kBlue);
  UpdateWindow(top);
  HDC dc = GetDC(top);
  RECT stripe{0, 40, 100, 50};
  FillRect(dc, &stripe, reinterpret_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
  ReleaseDC(top, dc);
  ScrollWindow(top, 0, -20, nullptr, nullptr);
  EXPECT_EQ(ScreenPixel(650, 225), 0u);  // the stripe moved from y 40..49 to 20..29
  EXPECT_EQ(ScreenPixel(650, 245), kBlue);
  RECT upd;
  ASSERT_TRUE(GetUpdateRect(top, &upd, FALSE));
  EXPECT_EQ(upd.top, 80);
  EXPECT_EQ(upd.bottom, 100);
  DestroyWindow(top);
}

// With a scroll rectangle only the pending update inside it moves; a pending update
// elsewhere (a heading above the scrolled rows, say) stays pending where it is.
TEST_F(GdiScreen, ScrollWindowMovesOnlyThePendingUpdateInsideItsRectangle) {
  HWND top = Make(WS_POPUP | WS_VISIBLE, 600, 200, 100, 100, nullptr, kBlue);
  UpdateWindow(top);
  RECT heading{0, 0, 100, 10};
  InvalidateRect(top, &heading, FALSE);
  RECT body{0, 10, 100, 100};
  ScrollWindow(top, 0, -20, &body, &body);
  RECT upd;
  ASSERT_TRUE(GetUpdateRect(top, &upd, FALSE));
  EXPECT_EQ(upd.bottom, 100) << "the band the scroll uncovered";
  ValidateRect(top, &body);
  ASSERT_TRUE(GetUpdateRect(top, &upd, FALSE)) << "the heading is still to be painted";
  EXPECT_EQ(upd.top, 0);
  EXPECT_EQ(upd.bottom, 10);
  DestroyWindow(top);
}

// Pixels moved in every direction, within a clip of one box (moved in place) and of two
// (through a copy), against a model: each pixel of the moved area inside the clip comes
// from (x - dx, y - dy), every other pixel stays.
TEST_F(GdiScreen, ScrollDcMovesEveryPixelFromWhereItWas) {
  constexpr int kW = 40, kH = 30;
  auto colour = [](int x, int y) { return RGB(x * 6, y * 8, (x * 7 + y * 13) & 0xFF); };
  struct Move {
    int dx, dy;
  };
  const Move moves[] = {{0, -7}, {0, 7}, {-5, 0}, {5, 0}, {3, -4}, {-6, 5}, {0, 0}};
  const RECT scroll{2, 3, 36, 27};
  for (bool twoBoxes : {false, true})
    for (Move m : moves) {
      HDC dc = CreateCompatibleDC(nullptr);
      HBITMAP bm = CreateBitmap(kW, kH, 1, 24, nullptr);
      HGDIOBJ old = SelectObject(dc, bm);
      for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) SetPixel(dc, x, y, colour(x, y));
      HRGN clip = CreateRectRgn(0, 0, kW, 16);
      if (twoBoxes) {
        HRGN more = CreateRectRgn(10, 16, 30, kH);
        CombineRgn(clip, clip, more, RGN_OR);
        DeleteObject(more);
      }
      SelectClipRgn(dc, clip);
      ScrollDC(dc, m.dx, m.dy, &scroll, nullptr, nullptr, nullptr);
      SelectClipRgn(dc, nullptr);
      int wrong = 0;
      for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
          POINT from{static_cast<SHORT>(x - m.dx), static_cast<SHORT>(y - m.dy)};
          bool moved = PtInRegion(clip, x, y) && PtInRect(&scroll, from);
          COLORREF want = moved ? colour(from.x, from.y) : colour(x, y);
          wrong += GetPixel(dc, x, y) != want;
        }
      EXPECT_EQ(wrong, 0) << "move " << m.dx << "," << m.dy << (twoBoxes ? " in two boxes" : "");
      DeleteObject(clip);
      SelectObject(dc, old);
      DeleteObject(bm);
      DeleteDC(dc);
    }
}

TEST_F(GdiScreen, ScreenshotsOfTheScreenAndOfAWindow) {
  HWND top = Make(WS_POPUP | WS_VISIBLE, 40, 400, 64, 32, nullptr, kGreen);
  UpdateWindow(top);
  std::string dir = std::getenv("ORVEK_TEST_TMP") ? std::getenv("ORVEK_TEST_TMP") : "/tmp";
  std::string cmd = "mkdir -p '" + dir + "'";
  ASSERT_EQ(std::system(cmd.c_str()), 0);
  std::string one = dir + "/window.png", all = dir + "/screen.png";
  ASSERT_TRUE(WinWriteScreenPng(top, one.c_str()));
  ASSERT_TRUE(WinWriteScreenPng(nullptr, all.c_str()));
  cairo_surface_t* s = cairo_image_surface_create_from_png(one.c_str());
  ASSERT_EQ(cairo_surface_status(s), CAIRO_STATUS_SUCCESS);
  EXPECT_EQ(cairo_image_surface_get_width(s), 64);
  EXPECT_EQ(cairo_image_surface_get_height(s), 32);
  auto* px = reinterpret_cast<uint32_t*>(cairo_image_surface_get_data(s));
  EXPECT_EQ(px[0] & 0xFFFFFF, 0x00FF00u);
  cairo_surface_destroy(s);
  s = cairo_image_surface_create_from_png(all.c_str());
  EXPECT_EQ(cairo_image_surface_get_width(s), GetSystemMetrics(SM_CXSCREEN));
  cairo_surface_destroy(s);
  EXPECT_FALSE(WinWriteScreenPng(top, (dir + "/no/such/dir/x.png").c_str()));
  DestroyWindow(top);
}

}  // namespace

// Own and class DCs keep their state between GetDC/BeginPaint calls and go with their
// window or class; a plain class gets a fresh DC each time.
HWND MakeOfClass(const char* cls, int x, int y) {
  return CreateWindow(cls, "", WS_POPUP | WS_VISIBLE, x, y, 40, 40, nullptr, nullptr, nullptr, nullptr);
}

TEST_F(GdiScreen, OwnDcKeepsItsStateAndGoesWithTheWindow) {
  WNDCLASS wc{};
  wc.style = CS_OWNDC;
  wc.lpfnWndProc = DefWindowProc;
  wc.lpszClassName = "GdiScreenOwnDc";
  RegisterClass(&wc);
  HWND a = MakeOfClass("GdiScreenOwnDc", 300, 600);
  HWND b = MakeOfClass("GdiScreenOwnDc", 360, 600);
  HDC dc = GetDC(a);
  SetMapMode(dc, MM_LOMETRIC);
  SetTextColor(dc, kRed);
  HGDIOBJ black = GetStockObject(BLACK_BRUSH);
  SelectObject(dc, black);
  EXPECT_EQ(ReleaseDC(a, dc), 1);
  EXPECT_FALSE(DeleteDC(dc));
  EXPECT_EQ(GetDC(a), dc);
  EXPECT_EQ(GetMapMode(dc), MM_LOMETRIC);
  EXPECT_EQ(GetTextColor(dc), kRed);
  EXPECT_EQ(SelectObject(dc, black), black);
  SetMapMode(dc, MM_TEXT);
  ReleaseDC(a, dc);
  EXPECT_NE(GetDC(b), dc);  // each window its own

  // BeginPaint hands out the same DC, placed where the window is now.
  MoveWindow(a, 420, 600, 40, 40, FALSE);
  InvalidateRect(a, nullptr, FALSE);
  PAINTSTRUCT ps;
  EXPECT_EQ(BeginPaint(a, &ps), dc);
  RECT r{0, 0, 40, 40};
  FillRect(dc, &r, reinterpret_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
  EndPaint(a, &ps);
  EXPECT_EQ(ScreenPixel(425, 605), 0u);
  EXPECT_EQ(GetMapMode(dc), MM_TEXT);

  DestroyWindow(a);
  EXPECT_EQ(GetMapMode(dc), 0);  // freed with its window
  DestroyWindow(b);
}

TEST_F(GdiScreen, ClassDcIsSharedAndGoesWithTheClass) {
  WNDCLASS wc{};
  wc.style = CS_CLASSDC;
  wc.lpfnWndProc = DefWindowProc;
  wc.lpszClassName = "GdiScreenClassDc";
  RegisterClass(&wc);
  HWND a = MakeOfClass("GdiScreenClassDc", 300, 700);
  HWND b = MakeOfClass("GdiScreenClassDc", 360, 700);
  HDC dc = GetDC(a);
  SetBkColor(dc, kGreen);
  ReleaseDC(a, dc);
  EXPECT_EQ(GetDC(b), dc);
  EXPECT_EQ(GetBkColor(dc), kGreen);
  EXPECT_EQ(WindowFromDC(dc), b);
  RECT r{0, 0, 40, 40};
  FillRect(dc, &r, reinterpret_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
  ReleaseDC(b, dc);
  EXPECT_EQ(ScreenPixel(365, 705), 0u);  // drawn on b, where it was aimed
  EXPECT_NE(ScreenPixel(305, 705), 0u);
  DestroyWindow(a);
  DestroyWindow(b);
  EXPECT_EQ(GetBkColor(dc), kGreen);  // the class still holds it
  EXPECT_TRUE(UnregisterClass("GdiScreenClassDc", nullptr));
  EXPECT_EQ(GetMapMode(dc), 0);
}

namespace {

std::vector<RECT> TakeDamage(int max = 16) {
  std::vector<RECT> rects(static_cast<size_t>(max));
  rects.resize(static_cast<size_t>(WinTakeScreenDamage(rects.data(), max)));
  return rects;
}

bool Covers(const std::vector<RECT>& rects, const RECT& r) {
  for (const RECT& d : rects)
    if (d.left <= r.left && d.top <= r.top && d.right >= r.right && d.bottom >= r.bottom) return true;
  return false;
}

}  // namespace

// What a display backend shows anew: the boxes drawing touched since it last took them,
// joined where a body is filled line by line, and nothing once taken.
TEST_F(GdiScreen, DrawingNotesTheScreensDamageUntilItIsTaken) {
  HWND top = Make(WS_POPUP | WS_VISIBLE, 0, 0, 300, 200, nullptr, kBlue);
  UpdateWindow(top);
  TakeDamage();
  EXPECT_TRUE(TakeDamage().empty());

  HDC dc = GetDC(top);
  HBRUSH red = CreateSolidBrush(kRed);
  for (int y = 40; y < 100; y += 10) {
    RECT line{20, static_cast<SHORT>(y), 220, static_cast<SHORT>(y + 10)};
    FillRect(dc, &line, red);
  }
  RECT caret{250, 150, 252, 170};
  InvertRect(dc, &caret);
  MoveTo(dc, 5, 190);
  LineTo(dc, 60, 190);
  SetBkMode(dc, TRANSPARENT);
  TextOut(dc, 100, 120, "Damage", 6);
  ReleaseDC(top, dc);
  DeleteObject(red);
  std::vector<RECT> damage = TakeDamage();
  EXPECT_TRUE(Covers(damage, RECT{20, 40, 220, 100})) << "the lines' fills join into one box";
  EXPECT_TRUE(Covers(damage, caret));
  EXPECT_TRUE(Covers(damage, RECT{5, 190, 60, 191}));
  EXPECT_LE(damage.size(), 4u);
  EXPECT_TRUE(TakeDamage().empty());

  // Scrolled pixels are damage where they land; more boxes than asked for are joined.
  ScrollWindow(top, 0, -20, nullptr, nullptr);
  EXPECT_TRUE(Covers(TakeDamage(), RECT{0, 0, 300, 180}));
  dc = GetDC(top);
  for (int i = 0; i < 10; ++i) SetPixel(dc, 10 + i * 25, 10 + i * 15, kGreen);
  ReleaseDC(top, dc);
  damage = TakeDamage(3);
  ASSERT_EQ(damage.size(), 3u);
  EXPECT_TRUE(Covers(damage, RECT{235, 145, 236, 146})) << "the last box holds the rest";
  DestroyWindow(top);
  TakeDamage();
}
