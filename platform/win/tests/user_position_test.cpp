// Showing, hiding, minimising, maximising, moving and sizing; focus, activation and
// capture; coordinates and the default frame.
#include "platform/win/src/user/user_internal.h"
#include "platform/win/tests/user_message_log.h"

namespace {

using namespace usertest;
namespace automation = win::automation;

// Keeps only the messages of one window.
static std::vector<Logged> Of(HWND h) {
  std::vector<Logged> out;
  for (auto& l : Log())
    if (l.hwnd == h) out.push_back(l);
  return out;
}

// The cases run in order on one child window, and each starts from the state the case before left
// behind. Reordering them would break both the expected return values and the message lists.
TEST_F(UserTest, ShowHideSequences) {
  HWND top = Overlapped(WS_OVERLAPPEDWINDOW | WS_VISIBLE);
  HWND child = Child(top, 1, WS_CHILD);
  automation::RunUntilIdle();
  struct Case {
    const char* name;
    HWND hwnd;
    int cmd;
    // ShowWindow returns whether the window was visible before the call, not whether the call
    // worked. So minimising the child answers FALSE, because the case before found it hidden, and
    // restoring it answers TRUE.
    BOOL wasVisible;
    std::vector<Expect> expected;
  } cases[] = {
      {"show hidden child", child, SW_SHOW, FALSE,
       {{WM_SHOWWINDOW, child, 1}, {WM_WINDOWPOSCHANGING, child}, {WM_WINDOWPOSCHANGED, child}}},
      {"show shown child: nothing", child, SW_SHOW, TRUE, {}},
      {"hide child", child, SW_HIDE, TRUE,
       {{WM_SHOWWINDOW, child, 0}, {WM_WINDOWPOSCHANGING, child}, {WM_WINDOWPOSCHANGED, child}}},
      {"hide hidden child: nothing at all", child, SW_HIDE, FALSE, {}},
      {"minimise child", child, SW_SHOWMINNOACTIVE, FALSE,
       {{WM_SHOWWINDOW, child, 1},
        {WM_WINDOWPOSCHANGING, child},
        {WM_NCCALCSIZE, child},
        {WM_WINDOWPOSCHANGED, child},
        {WM_MOVE, child},
        {WM_SIZE, child, SIZE_MINIMIZED}}},
      {"restore child", child, SW_SHOWNOACTIVATE, TRUE,
       {{WM_WINDOWPOSCHANGING, child},
        {WM_NCCALCSIZE, child},
        {WM_WINDOWPOSCHANGED, child},
        {WM_MOVE, child},
        {WM_SIZE, child, SIZE_RESTORED}}},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    Clear();
    EXPECT_EQ(ShowWindow(c.hwnd, c.cmd), c.wasVisible);
    // Showing a child may also log messages for its parent. Sequence takes only the expected list,
    // so the log itself is narrowed to this window first. Of builds a separate vector, so the log
    // can be overwritten with it.
    Log() = Of(c.hwnd);
    EXPECT_TRUE(Sequence(c.expected));
  }
}

TEST_F(UserTest, MinimiseMaximiseRestoreKeepTheNormalRectangle) {
  HWND h = Overlapped(WS_OVERLAPPEDWINDOW | WS_VISIBLE);
  RECT normal;
  GetWindowRect(h, &normal);
  Clear();
  ShowWindow(h, SW_SHOWMAXIMIZED);
  EXPECT_TRUE(IsZoomed(h));
  RECT rc;
  GetWindowRect(h, &rc);
  int frame = GetSystemMetrics(SM_CXFRAME);
  // A maximised window hangs over the screen edges by the width of its sizing frame. With a frame
  // of 4 the left edge is at -4 and the right edge is 4 past the screen width.
  EXPECT_EQ(rc.left, -frame);
  EXPECT_EQ(rc.right, GetSystemMetrics(SM_CXSCREEN) + frame);
  bool sawMax = false;
  for (auto& l : Log()) sawMax |= l.msg == WM_SIZE && l.wParam == SIZE_MAXIMIZED;
  EXPECT_TRUE(sawMax);

  ShowWindow(h, SW_MINIMIZE);
  EXPECT_TRUE(IsIconic(h));
  EXPECT_FALSE(IsZoomed(h));
  GetWindowRect(h, &rc);
  EXPECT_EQ(rc.right - rc.left, GetSystemMetrics(SM_CXICON));
  EXPECT_EQ(rc.bottom - rc.top, GetSystemMetrics(SM_CYICON));
  EXPECT_GT(rc.top, GetSystemMetrics(SM_CYSCREEN) / 2);  // along the bottom
  RECT client;
  GetClientRect(h, &client);
  EXPECT_EQ(client.right, GetSystemMetrics(SM_CXICON));  // an icon has no frame

  ShowWindow(h, SW_RESTORE);
  EXPECT_FALSE(IsIconic(h));
  GetWindowRect(h, &rc);
  EXPECT_EQ(rc.left, normal.left);
  EXPECT_EQ(rc.bottom, normal.bottom);

  // Created minimised: the first WM_SIZE already says so.
  Clear();
  HWND icon = CreateWindow(kLogClass, "", WS_OVERLAPPEDWINDOW | WS_MINIMIZE, 0, 0, 200, 100,
                           nullptr, nullptr, nullptr, nullptr);
  EXPECT_TRUE(IsIconic(icon));
  // This points into the log itself, so it holds only while nothing more is logged. The !size test
  // keeps the first WM_SIZE, and the ASSERT below ends the test before a null pointer could be
  // read.
  const Logged* size = nullptr;
  for (auto& l : Log())
    if (l.hwnd == icon && l.msg == WM_SIZE && !size) size = &l;
  ASSERT_TRUE(size);
  EXPECT_EQ(size->wParam, WPARAM(SIZE_MINIMIZED));
}

TEST_F(UserTest, MoveAndSize) {
  HWND top = Overlapped();
  HWND child = Child(top, 1);
  Clear();
  // Both the place and the size change here, so the full set of messages is expected. The two
  // smaller cases below each leave some of them out.
  MoveWindow(child, 20, 30, 100, 60, TRUE);
  EXPECT_TRUE(Sequence({{WM_WINDOWPOSCHANGING, child},
                        {WM_NCCALCSIZE, child, 1},
                        {WM_WINDOWPOSCHANGED, child},
                        {WM_MOVE, child},
                        {WM_SIZE, child, SIZE_RESTORED}}));
  // The indices follow the sequence just checked: entry 3 is WM_MOVE and entry 4 is WM_SIZE. Each
  // packs its first number in the low word and its second in the high word. The size equals the
  // 100 x 60 asked for, so this child has no frame of its own.
  EXPECT_EQ(Log()[3].lParam, MAKELPARAM(20, 30));
  EXPECT_EQ(Log()[4].lParam, MAKELPARAM(100, 60));
  // A move alone: no WM_NCCALCSIZE, no WM_SIZE.
  Clear();
  // SWP_NOSIZE makes the two zeros mean nothing, so the child stays 100 x 60, and SWP_NOZORDER
  // does the same for the null insert-after window.
  SetWindowPos(child, nullptr, 5, 6, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  EXPECT_TRUE(Sequence({{WM_WINDOWPOSCHANGING, child}, {WM_WINDOWPOSCHANGED, child}, {WM_MOVE, child}}));
  // The same place again: WM_WINDOWPOSCHANGING/CHANGED only.
  Clear();
  MoveWindow(child, 5, 6, 100, 60, FALSE);
  EXPECT_TRUE(Sequence({{WM_WINDOWPOSCHANGING, child}, {WM_WINDOWPOSCHANGED, child}}));
  // WM_WINDOWPOSCHANGING may change the request.
  struct Local {
    static LRESULT CALLBACK Clamp(HWND h, UINT m, WPARAM w, LPARAM l) {
      // lParam points to the WINDOWPOS of the call in progress, so writing to it changes the size
      // that is then applied.
      if (m == WM_WINDOWPOSCHANGING) reinterpret_cast<WINDOWPOS*>(l)->cx = 33;
      return DefWindowProc(h, m, w, l);
    }
  };
  SetWindowLongPtr(child, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&Local::Clamp));
  // The call asks for a width of 500, the procedure above cuts it to 33, and with no frame the
  // client area is 33 wide too.
  MoveWindow(child, 0, 0, 500, 50, TRUE);
  RECT rc;
  GetClientRect(child, &rc);
  EXPECT_EQ(rc.right, 33);
}

TEST_F(UserTest, DefaultFrameAndCoordinates) {
  struct Case {
    DWORD style;
    bool menu;
    int width, height;  // of the client area, for a window at (100,100) of 300 x 200
  } cases[] = {
      // thick frame 4, caption 20 sharing a line: client starts 4 + 19 down
      {WS_OVERLAPPEDWINDOW, false, 292, 173},
      {WS_OVERLAPPEDWINDOW | WS_VSCROLL | WS_HSCROLL, false, 275, 156},
      {WS_OVERLAPPEDWINDOW, true, 292, 154},  // plus a menu bar of 18 and a line
      {WS_POPUP | WS_BORDER, false, 298, 198},
      {WS_POPUP | WS_DLGFRAME, false, 292, 192},
      {WS_POPUP, false, 300, 200},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.style);
    HWND h = CreateWindow(kLogClass, "", c.style, 100, 100, 300, 200, nullptr,
                          c.menu ? WordToHandle<HMENU>(1) : nullptr, nullptr, nullptr);
    RECT rc;
    GetClientRect(h, &rc);
    EXPECT_EQ(rc.right, c.width);
    EXPECT_EQ(rc.bottom, c.height);
    // This is the way back: the measured client size, grown by the frame, must give 300 x 200
    // again. AdjustWindowRect moves the left and top edges below zero, so the differences are
    // compared. It leaves no room for scroll bars, so those rows are not checked.
    RECT adjusted = {0, 0, rc.right, rc.bottom};
    AdjustWindowRect(&adjusted, c.style & ~(WS_VSCROLL | WS_HSCROLL), c.menu);
    if (!(c.style & (WS_VSCROLL | WS_HSCROLL))) {
      EXPECT_EQ(adjusted.right - adjusted.left, 300);
      EXPECT_EQ(adjusted.bottom - adjusted.top, 200);
    }
    DestroyWindow(h);
  }
  HWND top = Overlapped();
  HWND child = Child(top, 1);  // at (10,10) in the client area
  POINT pt{0, 0};
  ClientToScreen(child, &pt);
  // The sum is the window's origin, then the frame, then the child's offset: 114 across. Going
  // down, 23 is the frame of 4 plus the caption's 19, giving 133.
  EXPECT_EQ(pt.x, 100 + 4 + 10);
  EXPECT_EQ(pt.y, 100 + 23 + 10);
  ScreenToClient(top, &pt);
  EXPECT_EQ(pt.x, 10);
  EXPECT_EQ(pt.y, 10);
  POINT pts[2] = {{0, 0}, {5, 5}};
  MapWindowPoints(child, nullptr, pts, 2);
  // A null target window means screen coordinates, so 5 across in the child becomes 114 + 5 = 119.
  EXPECT_EQ(pts[1].x, 119);
  // Hit testing of the default frame.
  auto hit = [&](int x, int y) { return SendMessage(top, WM_NCHITTEST, 0, MAKELPARAM(x, y)); };
  EXPECT_EQ(hit(150, 150), HTCLIENT);
  EXPECT_EQ(hit(101, 150), HTLEFT);
  EXPECT_EQ(hit(101, 101), HTTOPLEFT);
  EXPECT_EQ(hit(200, 110), HTCAPTION);
  EXPECT_EQ(hit(108, 110), HTSYSMENU);
  EXPECT_EQ(hit(392, 110), HTMAXBUTTON);
  EXPECT_EQ(hit(375, 110), HTMINBUTTON);
  EXPECT_EQ(hit(250, 298), HTBOTTOM);
  EXPECT_EQ(hit(50, 50), HTNOWHERE);
}

TEST_F(UserTest, WindowFromPointSkipsHiddenAndDisabled) {
  HWND top = Overlapped(WS_OVERLAPPEDWINDOW | WS_VISIBLE);
  HWND child = Child(top, 1);
  HWND hidden = Child(top, 2, WS_CHILD);
  // This is a screen point. The child's corner is at (114,133), so the point is 6 across and 7
  // down inside it, and also inside the parent's client area.
  POINT inChild{120, 140};
  EXPECT_EQ(WindowFromPoint(inChild), child);
  ShowWindow(child, SW_HIDE);
  (void)hidden;
  EXPECT_EQ(WindowFromPoint(inChild), top);
  ShowWindow(child, SW_SHOW);
  EnableWindow(child, FALSE);
  EXPECT_EQ(WindowFromPoint(inChild), top);
  // ChildWindowFromPoint takes the parent's client coordinates, unlike the screen point above. The
  // child starts at (10,10) there and is still disabled at this step.
  POINT local{15, 15};
  EXPECT_EQ(ChildWindowFromPoint(top, local), child);  // ChildWindowFromPoint takes all
  EXPECT_EQ(WindowFromPoint(POINT{5, 5}), nullptr);
}

TEST_F(UserTest, FocusMessages) {
  HWND top = Overlapped(WS_OVERLAPPEDWINDOW | WS_VISIBLE);
  HWND a = Child(top, 1), b = Child(top, 2);
  automation::RunUntilIdle();
  EXPECT_EQ(GetFocus(), top);  // the default WM_ACTIVATE put it there
  Clear();
  EXPECT_EQ(SetFocus(a), top);
  EXPECT_EQ(SetFocus(b), a);
  EXPECT_EQ(SetFocus(b), b);  // already there: no messages
  EXPECT_EQ(SetFocus(nullptr), b);
  // The window losing the focus is told first. Each message names the other window in wParam, and
  // the last one carries 0 because no window takes over.
  EXPECT_TRUE(Sequence({{WM_KILLFOCUS, top, WPARAM(a)},
                        {WM_SETFOCUS, a, WPARAM(top)},
                        {WM_KILLFOCUS, a, WPARAM(b)},
                        {WM_SETFOCUS, b, WPARAM(a)},
                        {WM_KILLFOCUS, b, 0}}));
  // Disabling or hiding the focus window takes the focus away.
  SetFocus(a);
  EnableWindow(a, FALSE);
  EXPECT_EQ(GetFocus(), nullptr);
  // A disabled window cannot take the focus, so it is enabled again before the next case. The two
  // cases end differently: disabling leaves no focus at all, while hiding passes it to the parent.
  EnableWindow(a, TRUE);
  SetFocus(a);
  ShowWindow(a, SW_HIDE);
  EXPECT_EQ(GetFocus(), top);
}

TEST_F(UserTest, ActivationSequence) {
  HWND first = Overlapped(WS_OVERLAPPEDWINDOW | WS_VISIBLE, "first");
  HWND second = Overlapped(WS_OVERLAPPEDWINDOW | WS_VISIBLE, "second");
  EXPECT_EQ(GetActiveWindow(), second);
  Clear();
  EXPECT_EQ(SetActiveWindow(first), second);
  // The old window is told it is inactive before the new one is raised, and the focus moves only
  // after the new one has been activated. The two WINDOWPOS messages come from raising it to the
  // top, which the GetTopWindow check below confirms.
  EXPECT_TRUE(Sequence({{WM_NCACTIVATE, second, 0},
                        {WM_ACTIVATE, second, WA_INACTIVE},
                        {WM_WINDOWPOSCHANGING, first},
                        {WM_WINDOWPOSCHANGED, first},
                        {WM_NCACTIVATE, first, 1},
                        {WM_ACTIVATE, first, WA_ACTIVE},
                        {WM_KILLFOCUS, second},
                        {WM_SETFOCUS, first}}));
  EXPECT_EQ(GetTopWindow(nullptr), first);
  // Focus on a child of an inactive window activates that window first.
  HWND child = Child(second, 3);
  Clear();
  SetFocus(child);
  EXPECT_EQ(GetActiveWindow(), second);
  EXPECT_EQ(GetFocus(), child);
  // Minimising the active window hands activation on and takes its focus.
  ShowWindow(second, SW_MINIMIZE);
  EXPECT_EQ(GetActiveWindow(), first);
  EXPECT_NE(GetFocus(), child);
  ShowWindow(second, SW_RESTORE);
  EXPECT_EQ(GetActiveWindow(), second);
  // Hiding the active window activates another; destroying the last one leaves none.
  ShowWindow(second, SW_HIDE);
  EXPECT_EQ(GetActiveWindow(), first);
  Clear();
  // The second window still exists but is hidden, so it cannot take over. With no window left to
  // activate, the application itself is told it is inactive, by WM_ACTIVATEAPP with wParam 0.
  DestroyWindow(first);
  EXPECT_EQ(GetActiveWindow(), nullptr);
  bool appOff = false;
  for (auto& l : Log()) appOff |= l.msg == WM_ACTIVATEAPP && l.wParam == 0;
  EXPECT_TRUE(appOff);
}

TEST_F(UserTest, OwnedPopupStaysAboveAndHandsActivationBack) {
  HWND owner = Overlapped(WS_OVERLAPPEDWINDOW | WS_VISIBLE, "owner");
  // For a WS_POPUP window the parent argument names an owner: the popup is not clipped to it or
  // placed inside it, but follows it in Z order and visibility.
  HWND popup = CreateWindow(kLogClass, "popup", WS_POPUP | WS_VISIBLE, 0, 0, 50, 50, owner,
                            nullptr, nullptr, nullptr);
  // Created last, this window starts in front, so activating the owner has to lift both the owner
  // and its popup past it.
  HWND other = Overlapped(WS_OVERLAPPEDWINDOW | WS_VISIBLE, "other");
  SetActiveWindow(owner);
  // Bringing the owner up brings its popup above it.
  EXPECT_EQ(GetTopWindow(nullptr), popup);
  // GW_HWNDNEXT is the next window down, so the popup lies directly above its owner.
  EXPECT_EQ(GetWindow(popup, GW_HWNDNEXT), owner);
  SetActiveWindow(popup);
  EXPECT_EQ(GetLastActivePopup(owner), popup);
  // The popup goes away while its owner is an icon and comes back with it.
  ShowWindow(owner, SW_MINIMIZE);
  EXPECT_FALSE(IsWindowVisible(popup));
  ShowWindow(owner, SW_RESTORE);
  EXPECT_TRUE(IsWindowVisible(popup));
  // A popup the program hid itself stays hidden.
  ShowWindow(popup, SW_HIDE);
  // Minimising the owner must hide only popups that are still showing, and remember which ones it
  // hid. Otherwise the restore would bring back a popup that was already hidden.
  ShowWindow(owner, SW_MINIMIZE);
  ShowWindow(owner, SW_RESTORE);
  EXPECT_FALSE(IsWindowVisible(popup));
  // The popup has to be visible and active again, so that destroying it really does hand
  // activation on.
  ShowWindow(popup, SW_SHOW);
  SetActiveWindow(popup);
  DestroyWindow(popup);
  EXPECT_EQ(GetActiveWindow(), owner);
  (void)other;
}

TEST_F(UserTest, Capture) {
  HWND top = Overlapped(WS_OVERLAPPEDWINDOW | WS_VISIBLE);
  HWND a = Child(top, 1), b = Child(top, 2);
  EXPECT_EQ(SetCapture(a), nullptr);
  EXPECT_EQ(GetCapture(), a);
  EXPECT_EQ(SetCapture(b), a);
  ReleaseCapture();
  EXPECT_EQ(GetCapture(), nullptr);
  SetCapture(a);
  // Destroying the window that holds the capture must clear it, or GetCapture would go on
  // returning a dead handle.
  DestroyWindow(a);
  EXPECT_EQ(GetCapture(), nullptr);
  SetCapture(b);
  Clear();
  // Disabling the capture window cancels its mode first.
  EnableWindow(b, FALSE);
  // The order matters: WM_CANCELMODE lets the window drop its capture or end a drag before it
  // learns from WM_ENABLE that it is disabled.
  EXPECT_TRUE(Sequence({{WM_CANCELMODE, b}, {WM_ENABLE, b, 0}}));
  EXPECT_EQ(GetCapture(), nullptr);
  Clear();
  EXPECT_TRUE(EnableWindow(b, TRUE));  // it was disabled
  EXPECT_TRUE(Sequence({{WM_ENABLE, b, 1}}));
  EXPECT_TRUE(IsWindowEnabled(b));
}

TEST_F(UserTest, DeferredPositionsApplyTogether) {
  HWND top = Overlapped();
  HWND a = Child(top, 1), b = Child(top, 2);
  // The count is only a starting size. Three positions are queued below, so the list must be able
  // to grow.
  HDWP dwp = BeginDeferWindowPos(2);
  ASSERT_TRUE(dwp);
  // Each call may return a different handle, so its result has to replace the old one.
  dwp = DeferWindowPos(dwp, a, nullptr, 1, 1, 10, 10, SWP_NOZORDER);
  dwp = DeferWindowPos(dwp, b, nullptr, 2, 2, 20, 20, SWP_NOZORDER);
  // The same window is queued twice. SWP_NOMOVE makes the zeros mean nothing, so it keeps (1,1)
  // from the first entry and takes the size 11 from this one. That holds only if the entries are
  // applied in the order they were queued.
  dwp = DeferWindowPos(dwp, a, nullptr, 0, 0, 11, 11, SWP_NOZORDER | SWP_NOMOVE);
  RECT rc;
  GetClientRect(a, &rc);
  EXPECT_EQ(rc.right, 50);  // nothing yet
  EXPECT_TRUE(EndDeferWindowPos(dwp));
  GetClientRect(a, &rc);
  EXPECT_EQ(rc.right, 11);
  POINT pt{0, 0};
  MapWindowPoints(a, top, &pt, 1);
  EXPECT_EQ(pt.x, 1);
  GetClientRect(b, &rc);
  EXPECT_EQ(rc.right, 20);
  // The first call used up the handle, so ending it again must fail.
  EXPECT_FALSE(EndDeferWindowPos(dwp));
}

TEST_F(UserTest, SystemMoveAndSizeLoops) {
  HWND h = Overlapped(WS_OVERLAPPEDWINDOW | WS_VISIBLE);  // (100,100)-(400,300)
  automation::RunUntilIdle();
  RECT rc;
  // Dragging the caption moves the window by the distance the mouse went.
  automation::Drag(200, 110, 260, 150);
  automation::RunUntilIdle();
  GetWindowRect(h, &rc);
  EXPECT_EQ(rc.left, 160);
  EXPECT_EQ(rc.top, 140);
  EXPECT_EQ(rc.right - rc.left, 300);
  // The move loop holds the mouse capture while it runs and has to give it up when it ends.
  EXPECT_EQ(GetCapture(), nullptr);
  // Dragging the right edge sizes it, never below the minimum tracking width.
  automation::Drag(rc.right - 1, 200, rc.right + 49, 200);
  automation::RunUntilIdle();
  GetWindowRect(h, &rc);
  EXPECT_EQ(rc.right - rc.left, 350);
  // The mouse ends far to the left of the window, which would make the width negative without the
  // lower limit.
  automation::Drag(rc.right - 1, 200, rc.left - 500, 200);
  automation::RunUntilIdle();
  GetWindowRect(h, &rc);
  EXPECT_EQ(rc.right - rc.left, GetSystemMetrics(SM_CXMINTRACK));
  // Escape during a move puts the window back.
  RECT before = rc;
  // The steps are given one by one because Escape has to come while the button is still down. The
  // button goes up only after the move was cancelled, and that must not move the window again.
  automation::MouseMove(rc.left + 50, rc.top + 10);
  automation::MouseDown(rc.left + 50, rc.top + 10);
  automation::MouseMove(rc.left + 150, rc.top + 110);
  automation::PressKey(VK_ESCAPE);
  automation::MouseUp(rc.left + 150, rc.top + 110);
  automation::RunUntilIdle();
  GetWindowRect(h, &rc);
  EXPECT_EQ(rc.left, before.left);
  EXPECT_EQ(rc.top, before.top);
  // A double click on the caption maximises; on the maximise button it restores.
  automation::DoubleClick(rc.left + 50, rc.top + 10);
  automation::RunUntilIdle();
  EXPECT_TRUE(IsZoomed(h));
  // Maximising changed the rectangle, so it is read again before the button is located. Taking the
  // frame and 3 more pixels off the right edge lands on the maximise button at the end of the
  // caption.
  GetWindowRect(h, &rc);
  automation::Click(rc.right - GetSystemMetrics(SM_CXFRAME) - 3, rc.top + 10);
  automation::RunUntilIdle();
  EXPECT_FALSE(IsZoomed(h));
}

}  // namespace
