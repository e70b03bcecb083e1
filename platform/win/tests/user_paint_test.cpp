// Update regions: invalidation, validation, WM_PAINT generation and the GDI seam.
#include <functional>
#include <vector>

#include "platform/win/src/user/user_internal.h"
#include "platform/win/tests/user_message_log.h"

namespace {

using namespace usertest;
namespace automation = win::automation;
using win::detail::TakeUpdateRegion;

// A window that paints by taking its update region, as BeginPaint does.
static std::vector<std::pair<HWND, RECT>> g_paints;
static LRESULT CALLBACK PaintingProc(HWND h, UINT m, WPARAM w, LPARAM l) {
  if (m == WM_PAINT) {
    RECT rc;
    bool erase;
    TakeUpdateRegion(h, &rc, &erase);
    g_paints.push_back({h, rc});
    return 0;
  }
  return DefWindowProc(h, m, w, l);
}

class PaintTest : public UserTest {
 protected:
  void SetUp() override {
    UserTest::SetUp();
    ASSERT_TRUE(RegisterTestClass({.lpfnWndProc = PaintingProc, .lpszClassName = "Painting"}));
    g_paints.clear();
  }
  static HWND Make(DWORD style, HWND parent, int x, int y, int cx, int cy) {
    return CreateWindow("Painting", "", style, x, y, cx, cy, parent, nullptr, nullptr, nullptr);
  }
};

TEST_F(PaintTest, InvalidationAccumulatesAndValidationClears) {
  HWND h = Make(WS_POPUP | WS_VISIBLE, nullptr, 0, 0, 200, 100);
  automation::RunUntilIdle();
  g_paints.clear();
  RECT r1{10, 10, 20, 20}, r2{50, 5, 60, 30};
  InvalidateRect(h, &r1, FALSE);
  InvalidateRect(h, &r2, TRUE);
  RECT u;
  ASSERT_TRUE(GetUpdateRect(h, &u, FALSE));
  EXPECT_EQ(u.left, 10);
  EXPECT_EQ(u.top, 5);
  EXPECT_EQ(u.right, 60);
  EXPECT_EQ(u.bottom, 30);
  // Outside the client area counts for nothing.
  RECT far{500, 500, 600, 600};
  InvalidateRect(h, &far, FALSE);
  GetUpdateRect(h, &u, FALSE);
  EXPECT_EQ(u.right, 60);
  ValidateRect(h, nullptr);
  EXPECT_FALSE(GetUpdateRect(h, &u, FALSE));
  // A validation covering a whole band shrinks the box.
  InvalidateRect(h, nullptr, FALSE);
  RECT top{0, 0, 200, 40};
  ValidateRect(h, &top);
  GetUpdateRect(h, &u, FALSE);
  EXPECT_EQ(u.top, 40);
  EXPECT_EQ(u.bottom, 100);
  automation::RunUntilIdle();
  ASSERT_EQ(g_paints.size(), 1u);  // one WM_PAINT for everything pending
  EXPECT_EQ(g_paints[0].second.top, 40);
}

TEST_F(PaintTest, PaintGoesParentsFirstAndSkipsHiddenWindows) {
  HWND parent = Make(WS_POPUP | WS_VISIBLE, nullptr, 0, 0, 300, 300);
  HWND child = Make(WS_CHILD | WS_VISIBLE, parent, 10, 10, 50, 50);
  HWND hidden = Make(WS_CHILD, parent, 100, 100, 50, 50);
  automation::RunUntilIdle();
  g_paints.clear();
  // The parent does not clip its children: invalidating it reaches the child.
  RECT area{0, 0, 30, 30};
  InvalidateRect(parent, &area, TRUE);
  InvalidateRect(hidden, nullptr, TRUE);
  automation::RunUntilIdle();
  ASSERT_EQ(g_paints.size(), 2u);
  EXPECT_EQ(g_paints[0].first, parent);
  EXPECT_EQ(g_paints[1].first, child);
  EXPECT_EQ(g_paints[1].second.right, 20);  // the part of the child in the area
  EXPECT_EQ(g_paints[1].second.bottom, 20);
  // With WS_CLIPCHILDREN the child is left alone.
  SetWindowLong(parent, GWL_STYLE, GetWindowLong(parent, GWL_STYLE) | WS_CLIPCHILDREN);
  g_paints.clear();
  InvalidateRect(parent, &area, TRUE);
  automation::RunUntilIdle();
  ASSERT_EQ(g_paints.size(), 1u);
  // Showing a hidden window paints all of it.
  g_paints.clear();
  ShowWindow(hidden, SW_SHOW);
  automation::RunUntilIdle();
  bool hiddenPainted = false;
  for (auto& p : g_paints)
    if (p.first == hidden) hiddenPainted = p.second.right == 50 && p.second.bottom == 50;
  EXPECT_TRUE(hiddenPainted);
}

// The update box joins the areas asked for and may cover a child none of them reached: a
// parent that does not clip its children paints over it there, so the child and its own
// children (clipped by it or not) paint again after it.
TEST_F(PaintTest, AParentsUpdateBoxReachesTheDescendantsUnderIt) {
  HWND parent = Make(WS_POPUP | WS_VISIBLE, nullptr, 0, 0, 300, 300);
  HWND child = Make(WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN | WS_BORDER, parent, 100, 100, 100, 100);
  HWND grandchild = Make(WS_CHILD | WS_VISIBLE, child, 10, 10, 20, 20);
  HWND aside = Make(WS_CHILD | WS_VISIBLE, parent, 250, 10, 40, 40);
  automation::RunUntilIdle();
  g_paints.clear();
  RECT topLeft{0, 0, 20, 20}, bottomLeft{180, 280, 200, 300};
  InvalidateRect(parent, &topLeft, TRUE);
  InvalidateRect(parent, &bottomLeft, TRUE);
  automation::RunUntilIdle();
  ASSERT_EQ(g_paints.size(), 3u);
  EXPECT_EQ(g_paints[0].first, parent);
  EXPECT_EQ(g_paints[1].first, child);
  EXPECT_EQ(g_paints[1].second.right, 98);  // all of its client area, inside the border
  EXPECT_EQ(g_paints[2].first, grandchild);
  EXPECT_EQ(g_paints[2].second.right, 20);
  // The window beside the box is left alone; with WS_CLIPCHILDREN on the parent, all are.
  for (auto& p : g_paints) EXPECT_NE(p.first, aside);
  SetWindowLong(parent, GWL_STYLE, GetWindowLong(parent, GWL_STYLE) | WS_CLIPCHILDREN);
  g_paints.clear();
  InvalidateRect(parent, &topLeft, TRUE);
  InvalidateRect(parent, &bottomLeft, TRUE);
  automation::RunUntilIdle();
  ASSERT_EQ(g_paints.size(), 1u);
}

TEST_F(PaintTest, UpdateWindowPaintsNowAndDefaultPaintValidates) {
  HWND h = Make(WS_POPUP | WS_VISIBLE, nullptr, 0, 0, 100, 100);
  HWND child = Make(WS_CHILD | WS_VISIBLE, h, 0, 0, 10, 10);
  automation::RunUntilIdle();
  g_paints.clear();
  InvalidateRect(child, nullptr, FALSE);
  UpdateWindow(h);  // children too
  ASSERT_EQ(g_paints.size(), 1u);
  EXPECT_EQ(g_paints[0].first, child);
  UpdateWindow(h);  // nothing pending: nothing sent
  EXPECT_EQ(g_paints.size(), 1u);

  // A window that leaves WM_PAINT to DefWindowProc is validated by it.
  HWND plain = Overlapped(WS_OVERLAPPEDWINDOW | WS_VISIBLE);
  InvalidateRect(plain, nullptr, TRUE);
  Logging() = false;
  EXPECT_TRUE(automation::RunUntilIdle(1000));
  Logging() = true;
  RECT u;
  EXPECT_FALSE(GetUpdateRect(plain, &u, FALSE));
}

TEST_F(PaintTest, SetRedrawOffDropsPaintingUntilTurnedBackOn) {
  HWND h = Make(WS_POPUP | WS_VISIBLE, nullptr, 0, 0, 100, 100);
  automation::RunUntilIdle();
  g_paints.clear();
  InvalidateRect(h, nullptr, TRUE);
  SendMessage(h, WM_SETREDRAW, FALSE, 0);
  InvalidateRect(h, nullptr, TRUE);
  automation::RunUntilIdle();
  EXPECT_TRUE(g_paints.empty());
  SendMessage(h, WM_SETREDRAW, TRUE, 0);
  EXPECT_TRUE(IsWindowVisible(h));
  InvalidateRect(h, nullptr, TRUE);
  automation::RunUntilIdle();
  EXPECT_EQ(g_paints.size(), 1u);
}

TEST_F(PaintTest, MovingAWindowRepaintsWhatItUncovered) {
  HWND back = Make(WS_POPUP | WS_VISIBLE, nullptr, 0, 0, 400, 400);
  HWND front = Make(WS_POPUP | WS_VISIBLE, nullptr, 50, 50, 100, 100);
  automation::RunUntilIdle();
  g_paints.clear();
  MoveWindow(front, 250, 250, 100, 100, TRUE);
  automation::RunUntilIdle();
  RECT backArea{};
  bool frontPainted = false;
  for (auto& p : g_paints) {
    if (p.first == back) backArea = p.second;
    frontPainted |= p.first == front;
  }
  EXPECT_TRUE(frontPainted);
  EXPECT_LE(backArea.left, 50);  // the old place of the front window
  EXPECT_GE(backArea.right, 150);
  // SWP_NOREDRAW asks for nothing.
  g_paints.clear();
  SetWindowPos(front, nullptr, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOREDRAW);
  automation::RunUntilIdle();
  EXPECT_TRUE(g_paints.empty());
}

TEST_F(PaintTest, ScreenSeam) {
  HWND a = Make(WS_POPUP | WS_VISIBLE, nullptr, 0, 0, 100, 100);
  HWND ac = Make(WS_CHILD | WS_VISIBLE, a, 5, 5, 10, 10);
  HWND b = Make(WS_POPUP | WS_VISIBLE, nullptr, 20, 20, 100, 100);  // on top of a
  HWND hidden = Make(WS_POPUP, nullptr, 0, 0, 10, 10);
  std::vector<HWND> order;
  win::detail::ForEachVisibleWindowBottomUp([&](HWND h) { order.push_back(h); });
  EXPECT_EQ(order, (std::vector<HWND>{a, ac, b}));
  (void)hidden;
  RECT rc;
  ASSERT_TRUE(win::detail::ClientRectOnScreen(ac, &rc));
  EXPECT_EQ(rc.left, 5);
  EXPECT_EQ(rc.right, 15);
  ASSERT_TRUE(win::detail::WindowRectOnScreen(b, &rc));
  EXPECT_EQ(rc.left, 20);
  bool erase = false;
  InvalidateRect(b, nullptr, TRUE);
  EXPECT_TRUE(TakeUpdateRegion(b, &rc, &erase));
  EXPECT_TRUE(erase);
  EXPECT_FALSE(TakeUpdateRegion(b, &rc, &erase));
}

// Where a window may paint is kept from one walk of the windows to the next while nothing
// that decides it changes: after each kind of change, what is kept must be what a walk
// finds now, for every window asked about before the change, with and without a limit.
TEST_F(PaintTest, AKeptVisibleAreaFollowsEveryChangeOfTheTree) {
  HWND back = Make(WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN, nullptr, 0, 0, 300, 200);
  HWND left = Make(WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS, back, 10, 10, 120, 100);
  HWND right = Make(WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, back, 80, 40, 150, 120);
  HWND inner = Make(WS_CHILD | WS_VISIBLE, right, 5, 5, 40, 30);
  HWND later = Make(WS_CHILD, left, 20, 20, 30, 30);
  HWND front = Make(WS_POPUP | WS_VISIBLE, nullptr, 200, 100, 200, 150);
  auto style = [](HWND h) { return static_cast<DWORD>(GetWindowLong(h, GWL_STYLE)); };
  struct Change {
    const char* what;
    std::function<void()> make;
  } changes[] = {
      {"a child moved", [&] { SetWindowPos(right, nullptr, 30, 20, 0, 0, SWP_NOSIZE | SWP_NOZORDER); }},
      {"a child sized", [&] { SetWindowPos(left, nullptr, 0, 0, 200, 150, SWP_NOMOVE | SWP_NOZORDER); }},
      {"a hidden child shown", [&] { ShowWindow(later, SW_SHOWNA); }},
      {"a child hidden", [&] { ShowWindow(right, SW_HIDE); }},
      {"shown again", [&] { ShowWindow(right, SW_SHOWNA); }},
      {"a child brought to the top", [&] { SetWindowPos(left, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE); }},
      {"a child sent to the bottom", [&] { SetWindowPos(left, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE); }},
      {"siblings no longer clipped", [&] { SetWindowLong(left, GWL_STYLE, style(left) & ~WS_CLIPSIBLINGS); }},
      {"children no longer clipped", [&] { SetWindowLong(back, GWL_STYLE, style(back) & ~WS_CLIPCHILDREN); }},
      {"children clipped again", [&] { SetWindowLong(back, GWL_STYLE, style(back) | WS_CLIPCHILDREN); }},
      {"a frame given: the client area shrinks",
       [&] {
         SetWindowLong(back, GWL_STYLE, style(back) | WS_CAPTION);
         SetWindowPos(back, nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_FRAMECHANGED);
       }},
      {"a child given another parent", [&] { SetParent(inner, left); }},
      {"a top-level window moved under the others", [&] { MoveWindow(back, 50, 40, 300, 200, TRUE); }},
      {"the window above raised over it", [&] { SetWindowPos(back, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE); }},
      {"the children scrolled", [&] { ScrollWindow(back, 5, 7, nullptr, nullptr); }},
      {"redrawing turned off", [&] { SendMessage(right, WM_SETREDRAW, FALSE, 0); }},
      {"redrawing turned on", [&] { SendMessage(right, WM_SETREDRAW, TRUE, 0); }},
      {"a window created on top", [&] { Make(WS_POPUP | WS_VISIBLE, nullptr, 60, 60, 80, 80); }},
      {"a top-level window minimised", [&] { ShowWindow(front, SW_MINIMIZE); }},
      {"and restored", [&] { ShowWindow(front, SW_RESTORE); }},
      {"a top-level window destroyed", [&] { DestroyWindow(front); }},
      {"a child destroyed", [&] { DestroyWindow(left); }},
  };
  // Seven asks fit what is kept: each window's client area, and two more of the back one.
  struct Ask {
    HWND* hwnd;
    bool client, clipChildren;
  } asks[] = {{&back, true, true}, {&left, true, true},   {&right, true, true},  {&inner, true, true},
              {&front, true, true}, {&back, false, true}, {&back, true, false}};
  auto same = [](const RECT& a, const RECT& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
  };
  const RECT limit{70, 50, 160, 90};
  std::vector<RECT> keptCuts, walkedCuts;
  for (const Change& c : changes) {
    SCOPED_TRACE(c.what);
    RECT area{}, walked{};
    for (const Ask& a : asks) win::detail::VisibleArea(*a.hwnd, a.client, a.clipChildren, nullptr, &area, &keptCuts);
    c.make();
    automation::RunUntilIdle();
    for (const Ask& a : asks)
      for (const RECT* l : {static_cast<const RECT*>(nullptr), &limit}) {
        SCOPED_TRACE(testing::Message() << "window " << HandleToWord(*a.hwnd) << (a.client ? " client" : " whole")
                                        << (a.clipChildren ? "" : " children not clipped") << (l ? " limited" : ""));
        area = walked = RECT{};
        bool kept = win::detail::VisibleArea(*a.hwnd, a.client, a.clipChildren, l, &area, &keptCuts);
        ASSERT_EQ(kept, win::detail::WalkVisibleArea(*a.hwnd, a.client, a.clipChildren, l, &walked, &walkedCuts));
        if (!kept) continue;
        EXPECT_TRUE(same(area, walked));
        EXPECT_TRUE(std::equal(keptCuts.begin(), keptCuts.end(), walkedCuts.begin(), walkedCuts.end(), same))
            << keptCuts.size() << " cuts kept, " << walkedCuts.size() << " walked";
      }
    for (HWND h : {back, left, right, inner, later, front}) {
      EXPECT_EQ(IsWindowVisible(h) != 0, win::detail::GetWindowPtr(h) && win::detail::WalkReallyVisible(h));
      RECT onScreen{}, rc{};
      if (!win::detail::ClientRectOnScreen(h, &onScreen)) continue;
      GetClientRect(h, &rc);
      POINT origin{0, 0};
      ClientToScreen(h, &origin);
      OffsetRect(&rc, origin.x, origin.y);
      EXPECT_TRUE(same(onScreen, rc));
    }
  }
}

}  // namespace

namespace {

TEST_F(PaintTest, DefaultPaintErasesWithTheClassBrush) {
  // COLOR_x + 1 as the class brush means that system colour.
  WNDCLASS wc{};
  wc.lpfnWndProc = DefWindowProc;
  wc.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<uintptr_t>(COLOR_BTNSHADOW + 1));
  wc.lpszClassName = "Erased";
  ASSERT_TRUE(RegisterClass(&wc));
  HWND h = CreateWindow("Erased", "", WS_POPUP | WS_VISIBLE, 10, 10, 40, 30, nullptr, nullptr,
                        nullptr, nullptr);
  UpdateWindow(h);
  HDC dc = GetDC(h);
  EXPECT_EQ(GetPixel(dc, 5, 5), GetSysColor(COLOR_BTNSHADOW));
  EXPECT_EQ(GetPixel(dc, 39, 29), GetSysColor(COLOR_BTNSHADOW));
  ReleaseDC(h, dc);
  RECT u;
  EXPECT_FALSE(GetUpdateRect(h, &u, FALSE));
  DestroyWindow(h);
  UnregisterClass("Erased", nullptr);
}

}  // namespace

namespace {

// The queue answers "nothing to paint" without looking once a search found nothing; a
// paint held out of sight must still come when its window is brought back into sight.
TEST_F(PaintTest, APaintHeldOutOfSightComesWhenTheWindowIsBackInSight) {
  struct Case {
    const char* name;
    bool reparent;  // into a visible parent, else the hidden parent's style shown again
  } cases[] = {{"style made visible", false}, {"moved to a visible parent", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HWND shown = Make(WS_POPUP | WS_VISIBLE, nullptr, 0, 0, 200, 200);
    HWND parent = Make(WS_POPUP | WS_VISIBLE, nullptr, 0, 0, 200, 200);
    HWND child = Make(WS_CHILD | WS_VISIBLE, parent, 0, 0, 50, 50);
    automation::RunUntilIdle();
    InvalidateRect(child, nullptr, TRUE);
    SetWindowLong(parent, GWL_STYLE, GetWindowLong(parent, GWL_STYLE) & ~WS_VISIBLE);
    RECT u;
    ASSERT_TRUE(GetUpdateRect(child, &u, FALSE));
    g_paints.clear();
    automation::RunUntilIdle();
    ASSERT_TRUE(g_paints.empty());
    if (c.reparent)
      SetParent(child, shown);
    else
      SetWindowLong(parent, GWL_STYLE, GetWindowLong(parent, GWL_STYLE) | WS_VISIBLE);
    automation::RunUntilIdle();
    bool childPainted = false;
    for (auto& p : g_paints) childPainted |= p.first == child;
    EXPECT_TRUE(childPainted);
    DestroyWindow(parent);
    DestroyWindow(shown);
  }
}

TEST_F(PaintTest, AskingAgainForAWholeWindowKeepsTheEraseAskedFor) {
  HWND h = Make(WS_POPUP | WS_VISIBLE, nullptr, 0, 0, 100, 100);
  automation::RunUntilIdle();
  InvalidateRect(h, nullptr, FALSE);
  InvalidateRect(h, nullptr, TRUE);
  InvalidateRect(h, nullptr, FALSE);
  RECT u;
  bool erase = false;
  ASSERT_TRUE(TakeUpdateRegion(h, &u, &erase));
  EXPECT_TRUE(erase);
  EXPECT_EQ(u.right, 100);
  EXPECT_EQ(u.bottom, 100);
}

TEST_F(PaintTest, InternalPaintComesOnce) {
  HWND h = CreateWindow(kLogClass, "", WS_POPUP | WS_VISIBLE, 0, 0, 20, 20, nullptr, nullptr,
                        nullptr, nullptr);
  win::automation::RunUntilIdle();
  RedrawWindow(h, nullptr, nullptr, RDW_INTERNALPAINT);
  MSG m;
  ASSERT_TRUE(PeekMessage(&m, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(m.message, UINT(WM_PAINT));
  EXPECT_FALSE(PeekMessage(&m, nullptr, 0, 0, PM_REMOVE));
}

}  // namespace
