// BUTTON (check states at the Windows 3.x numbers, auto styles, clicks by mouse and
// space bar, BM_SETSTYLE, owner drawing), STATIC, SCROLLBAR and window scroll bars
// (ranges, positions, thumb tracking, what a moved thumb and a held arrow redraw), the
// caret, WM_CTLCOLOR.
#include <algorithm>
#include <functional>

#include "platform/win/tests/dialog_test_support.h"

namespace {

using namespace dlgtest;

TEST_F(ControlTest, CheckStatesByStyleAtTheirNumbers) {
  struct Case {
    DWORD style;
    WPARAM set;
    LRESULT get;
  } cases[] = {
      {BS_CHECKBOX, 1, 1},       {BS_CHECKBOX, 2, 1},        // a 2-state box tops out at 1
      {BS_AUTOCHECKBOX, 0, 0},   {BS_3STATE, 2, 2},          {BS_AUTO3STATE, 5, 2},
      {BS_RADIOBUTTON, 1, 1},    {BS_AUTORADIOBUTTON, 2, 1}, {BS_PUSHBUTTON, 1, 0},
      {BS_DEFPUSHBUTTON, 1, 0},  {BS_GROUPBOX, 1, 0},
  };
  for (const Case& c : cases) {
    Cleanup();
    SetUp();
    HWND b = Make("BUTTON", c.style, 50, "x");
    SendMessage(b, 1025, c.set, 0);  // BM_SETCHECK
    EXPECT_EQ(SendMessage(b, 1024, 0, 0), c.get) << c.style << " " << c.set;  // BM_GETCHECK
    EXPECT_EQ(SendMessage(b, BM_GETSTATE, 0, 0) & 3, c.get) << c.style;
  }
}

TEST_F(ControlTest, ClicksChangeAutoStatesAndNotify) {
  HWND check = Make("BUTTON", BS_AUTOCHECKBOX, 50, "&Check");
  HWND three = Make("BUTTON", BS_AUTO3STATE, 51, "Three");
  HWND manual = Make("BUTTON", BS_CHECKBOX, 52, "Manual");
  struct Case {
    HWND button;
    std::vector<LRESULT> states;  // after each click
  } cases[] = {{check, {1, 0, 1}}, {three, {1, 2, 0}}, {manual, {0, 0}}};
  for (const Case& c : cases) {
    for (LRESULT want : c.states) {
      automation::AdvanceClock(1000);
      automation::ClickWindow(c.button, 3, 3);
      automation::RunUntilIdle();
      EXPECT_EQ(SendMessage(c.button, BM_GETCHECK, 0, 0), want);
    }
  }
  EXPECT_EQ(Codes(50), (std::vector<int>{BN_CLICKED, BN_CLICKED, BN_CLICKED}));
  EXPECT_EQ(Codes(52), (std::vector<int>{BN_CLICKED, BN_CLICKED}));
  // A press that leaves the button before coming up is no click.
  DlgLog().clear();
  automation::AdvanceClock(1000);
  automation::DragWindow(check, 3, 3, 300, 200);
  automation::RunUntilIdle();
  EXPECT_TRUE(Codes(50).empty());
  // Space down and up clicks the focused button; BM_GETSTATE shows it pushed between.
  SetFocus(check);
  DlgLog().clear();
  automation::KeyDown(VK_SPACE);
  automation::RunUntilIdle();
  EXPECT_TRUE(SendMessage(check, BM_GETSTATE, 0, 0) & BST_PUSHED);
  EXPECT_TRUE(SendMessage(check, BM_GETSTATE, 0, 0) & BST_FOCUS);
  automation::KeyUp(VK_SPACE);
  automation::RunUntilIdle();
  EXPECT_FALSE(SendMessage(check, BM_GETSTATE, 0, 0) & BST_PUSHED);
  EXPECT_EQ(Codes(50), (std::vector<int>{BN_CLICKED}));
}

TEST_F(ControlTest, AutoRadioButtonsClearTheirGroup) {
  HWND a = CreateWindow("BUTTON", "A", WS_CHILD | WS_VISIBLE | WS_GROUP | BS_AUTORADIOBUTTON, 0, 0, 60, 16, parent,
                        reinterpret_cast<HMENU>(1), nullptr, nullptr);
  HWND b = CreateWindow("BUTTON", "B", WS_CHILD | WS_VISIBLE | BS_AUTORADIOBUTTON, 0, 20, 60, 16, parent,
                        reinterpret_cast<HMENU>(2), nullptr, nullptr);
  HWND c = CreateWindow("BUTTON", "C", WS_CHILD | WS_VISIBLE | WS_GROUP | BS_AUTORADIOBUTTON, 0, 40, 60, 16, parent,
                        reinterpret_cast<HMENU>(3), nullptr, nullptr);
  SendMessage(a, BM_SETCHECK, 1, 0);
  SendMessage(c, BM_SETCHECK, 1, 0);
  automation::ClickWindow(b, 3, 3);
  automation::RunUntilIdle();
  EXPECT_EQ(SendMessage(a, BM_GETCHECK, 0, 0), 0);
  EXPECT_EQ(SendMessage(b, BM_GETCHECK, 0, 0), 1);
  EXPECT_EQ(SendMessage(c, BM_GETCHECK, 0, 0), 1);  // another group
  // The checked radio button is its group's tab stop.
  EXPECT_TRUE(GetWindowLong(b, GWL_STYLE) & WS_TABSTOP);
  EXPECT_FALSE(GetWindowLong(a, GWL_STYLE) & WS_TABSTOP);
}

TEST_F(ControlTest, SetStyleSwitchesThreeStateToTwoStateAndPushToDefault) {
  HWND b = Make("BUTTON", BS_AUTO3STATE, 50, "x");
  SendMessage(b, BM_SETSTYLE, BS_AUTOCHECKBOX, TRUE);
  EXPECT_EQ(GetWindowLong(b, GWL_STYLE) & 0x0F, BS_AUTOCHECKBOX);
  EXPECT_TRUE(GetWindowLong(b, GWL_STYLE) & WS_VISIBLE);  // only the low word changes
  SendMessage(b, BM_SETCHECK, 2, 0);
  EXPECT_EQ(SendMessage(b, BM_GETCHECK, 0, 0), 1);
  HWND p = Make("BUTTON", BS_PUSHBUTTON, 51, "OK");
  EXPECT_EQ(SendMessage(p, WM_GETDLGCODE, 0, 0), DLGC_BUTTON | DLGC_UNDEFPUSHBUTTON);
  SendMessage(p, BM_SETSTYLE, BS_DEFPUSHBUTTON, TRUE);
  EXPECT_EQ(SendMessage(p, WM_GETDLGCODE, 0, 0), DLGC_BUTTON | DLGC_DEFPUSHBUTTON);
  RECT r;
  EXPECT_TRUE(GetUpdateRect(p, &r, FALSE));  // redrawn
}

TEST_F(ControlTest, OwnerDrawnButtonGetsTheRecordForEachState) {
  HWND b = Make("BUTTON", BS_OWNERDRAW, 50, "pic");
  UpdateWindow(b);
  Drawn().clear();
  InvalidateRect(b, nullptr, TRUE);
  UpdateWindow(b);
  ASSERT_EQ(Drawn().size(), 1u);
  EXPECT_EQ(Drawn()[0].CtlType, static_cast<UINT>(ODT_BUTTON));
  EXPECT_EQ(Drawn()[0].itemAction, static_cast<UINT>(ODA_DRAWENTIRE));
  Drawn().clear();
  SetFocus(b);
  SendMessage(b, BM_SETSTATE, TRUE, 0);
  ASSERT_EQ(Drawn().size(), 2u);
  EXPECT_EQ(Drawn()[0].itemAction, static_cast<UINT>(ODA_FOCUS));
  EXPECT_TRUE(Drawn()[0].itemState & ODS_FOCUS);
  EXPECT_EQ(Drawn()[1].itemAction, static_cast<UINT>(ODA_SELECT));
  EXPECT_TRUE(Drawn()[1].itemState & ODS_SELECTED);
  // A double click is BN_DOUBLECLICKED for an owner-drawn button.
  DlgLog().clear();
  automation::AdvanceClock(1000);
  automation::DoubleClickWindow(b, 3, 3);
  automation::RunUntilIdle();
  std::vector<int> codes = Codes();
  EXPECT_NE(std::find(codes.begin(), codes.end(), BN_DOUBLECLICKED), codes.end());
}

TEST_F(ControlTest, StaticTextsAndIcons) {
  HWND s = Make("STATIC", SS_LEFT, 50, "Page 1");
  SetWindowText(s, "Page 2");
  EXPECT_EQ(Get(s), "Page 2");
  EXPECT_EQ(SendMessage(s, WM_NCHITTEST, 0, 0), HTTRANSPARENT);
  EXPECT_EQ(SendMessage(s, WM_GETDLGCODE, 0, 0), DLGC_STATIC);
  HWND icon = CreateWindow("STATIC", MAKEINTRESOURCE(32515), WS_CHILD | WS_VISIBLE | SS_ICON, 0, 0, 1, 1, parent,
                           reinterpret_cast<HMENU>(60), nullptr, nullptr);
  ASSERT_TRUE(icon);
  EXPECT_EQ(reinterpret_cast<HICON>(SendMessage(icon, STM_GETICON, 0, 0)), LoadIcon(nullptr, IDI_EXCLAMATION));
  RECT r;
  GetClientRect(icon, &r);
  EXPECT_EQ(r.right, GetSystemMetrics(SM_CXICON));
  EXPECT_EQ(r.bottom, GetSystemMetrics(SM_CYICON));
}

TEST_F(ControlTest, ScrollBarControlRangesPositionsAndTracking) {
  HWND sb = Make("SCROLLBAR", SBS_HORZ, 50, "", 200, 17);
  SetScrollRange(sb, SB_CTL, 0, 10, FALSE);
  struct Case {
    int set;
    int previous;
    int now;
  } cases[] = {{5, 0, 5}, {20, 5, 10}, {-3, 10, 0}};
  for (const Case& c : cases) {
    EXPECT_EQ(SetScrollPos(sb, SB_CTL, c.set, TRUE), c.previous);
    EXPECT_EQ(GetScrollPos(sb, SB_CTL), c.now);
  }
  int lo, hi;
  GetScrollRange(sb, SB_CTL, &lo, &hi);
  EXPECT_EQ(lo, 0);
  EXPECT_EQ(hi, 10);
  // Arrow and page presses, then the thumb dragged to the far end.
  auto scrolls = [] {
    std::vector<std::pair<int, int>> v;
    for (const Msg& m : DlgLog())
      if (m.msg == WM_HSCROLL) v.push_back({static_cast<int>(m.wParam), static_cast<SHORT>(LOWORD(m.lParam))});
    return v;
  };
  automation::ClickWindow(sb, 190, 8);  // right arrow
  automation::RunUntilIdle();
  EXPECT_EQ(scrolls(), (std::vector<std::pair<int, int>>{{SB_LINEDOWN, 0}, {SB_ENDSCROLL, 0}}));
  for (const Msg& m : DlgLog()) {
    if (m.msg == WM_HSCROLL) {
      EXPECT_EQ(HIWORD(m.lParam), HandleToWord(sb));
    }
  }
  DlgLog().clear();
  automation::AdvanceClock(1000);
  automation::ClickWindow(sb, 150, 8);  // the track right of the thumb
  automation::RunUntilIdle();
  EXPECT_EQ(scrolls().front().first, SB_PAGEDOWN);
  DlgLog().clear();
  automation::AdvanceClock(1000);
  int thumb = GetSystemMetrics(SM_CXHSCROLL) + GetSystemMetrics(SM_CXHTHUMB) / 2;  // position 0
  automation::DragWindow(sb, thumb, 8, 199, 8);
  automation::RunUntilIdle();
  auto s = scrolls();
  ASSERT_GE(s.size(), 3u);
  EXPECT_EQ(s[s.size() - 3].first, SB_THUMBTRACK);
  EXPECT_EQ(s[s.size() - 2], (std::pair<int, int>{SB_THUMBPOSITION, 10}));
  EXPECT_EQ(s.back().first, SB_ENDSCROLL);
  // An arrow held down repeats after a pause, while the mouse stays on it.
  DlgLog().clear();
  automation::AdvanceClock(1000);
  POINT arrow{190, 8};
  ClientToScreen(sb, &arrow);
  automation::MouseDown(arrow.x, arrow.y);
  automation::RunUntilIdle();
  EXPECT_EQ(scrolls().size(), 1u);
  automation::AdvanceClock(399);
  EXPECT_EQ(scrolls().size(), 1u);
  automation::AdvanceClock(1 + 50 * 4);
  EXPECT_EQ(scrolls().size(), 6u);
  automation::MouseMove(arrow.x - 100, arrow.y);  // off the arrow: no more
  automation::RunUntilIdle();
  automation::AdvanceClock(200);
  EXPECT_EQ(scrolls().size(), 6u);
  automation::MouseUp(arrow.x - 100, arrow.y);
  automation::RunUntilIdle();
  EXPECT_EQ(scrolls().back().first, SB_ENDSCROLL);
  for (size_t i = 0; i + 1 < scrolls().size(); ++i) EXPECT_EQ(scrolls()[i].first, SB_LINEDOWN);
  // Keys.
  SetFocus(sb);
  DlgLog().clear();
  automation::PressKey(VK_RIGHT);
  automation::PressKey(VK_HOME);
  automation::RunUntilIdle();
  EXPECT_EQ(scrolls(), (std::vector<std::pair<int, int>>{{SB_LINEDOWN, 0}, {SB_ENDSCROLL, 0}, {SB_TOP, 0}, {SB_ENDSCROLL, 0}}));
}

static std::vector<std::pair<int, int>> g_windowScrolls;
static std::vector<int> g_filterCodes;
static LRESULT CALLBACK ScrollFilter(int code, WPARAM, LPARAM) {
  g_filterCodes.push_back(code);
  return 0;
}
static LRESULT CALLBACK ScrolledProc(HWND h, UINT m, WPARAM w, LPARAM l) {
  if (m == WM_VSCROLL) g_windowScrolls.push_back({static_cast<int>(w), static_cast<SHORT>(LOWORD(l))});
  return DefWindowProc(h, m, w, l);
}

TEST_F(ControlTest, WindowScrollBarsComeAndGoWithTheirRangeAndTrackTheThumb) {
  WNDCLASS wc{};
  wc.lpfnWndProc = ScrolledProc;
  wc.lpszClassName = "OrvekScrolled";
  static ATOM atom = RegisterClass(&wc);
  ASSERT_TRUE(atom);
  HWND w = CreateWindow("OrvekScrolled", "", WS_CHILD | WS_VISIBLE | WS_VSCROLL, 10, 10, 200, 150, parent, nullptr,
                        nullptr, nullptr);
  RECT client;
  GetClientRect(w, &client);
  EXPECT_EQ(client.right, 200 - GetSystemMetrics(SM_CXVSCROLL));
  SetScrollRange(w, SB_VERT, 0, 0, TRUE);  // an empty range takes the bar away
  EXPECT_FALSE(GetWindowLong(w, GWL_STYLE) & WS_VSCROLL);
  GetClientRect(w, &client);
  EXPECT_EQ(client.right, 200);
  SetScrollRange(w, SB_VERT, 0, 100, FALSE);
  EXPECT_TRUE(GetWindowLong(w, GWL_STYLE) & WS_VSCROLL);
  SetScrollPos(w, SB_VERT, 40, TRUE);
  EXPECT_EQ(GetScrollPos(w, SB_VERT), 40);
  ShowScrollBar(w, SB_VERT, FALSE);
  int lo = -1, hi = -1;
  GetScrollRange(w, SB_VERT, &lo, &hi);
  EXPECT_EQ(hi, 0);  // a window without the bar answers an empty range
  ShowScrollBar(w, SB_VERT, TRUE);
  // Dragging the thumb through DefWindowProc sends SB_THUMBTRACK and SB_THUMBPOSITION.
  SetScrollPos(w, SB_VERT, 0, TRUE);
  g_windowScrolls.clear();
  RECT wr;
  GetWindowRect(w, &wr);
  int x = wr.right - GetSystemMetrics(SM_CXVSCROLL) / 2;
  int y = wr.top + GetSystemMetrics(SM_CYVSCROLL) + GetSystemMetrics(SM_CYVTHUMB) / 2;
  g_filterCodes.clear();
  HHOOK hook = SetWindowsHookEx(WH_MSGFILTER, ScrollFilter, nullptr, nullptr);
  automation::Drag(x, y, x, wr.bottom + 40);
  automation::RunUntilIdle();
  UnhookWindowsHookEx(hook);
  ASSERT_FALSE(g_filterCodes.empty());  // the tracking loop is modal: it runs the hook
  for (int code : g_filterCodes) EXPECT_EQ(code, MSGF_SCROLLBAR);
  ASSERT_GE(g_windowScrolls.size(), 3u);
  EXPECT_EQ(g_windowScrolls.front().first, SB_THUMBTRACK);
  EXPECT_EQ(g_windowScrolls[g_windowScrolls.size() - 2], (std::pair<int, int>{SB_THUMBPOSITION, 100}));
  EXPECT_EQ(g_windowScrolls.back().first, SB_ENDSCROLL);
  EXPECT_TRUE(EnableScrollBar(w, SB_VERT, ESB_DISABLE_BOTH));
  EXPECT_FALSE(EnableScrollBar(w, SB_VERT, ESB_DISABLE_BOTH));  // no change
}

// A bar's pixels on the screen: one row across it for each pixel along it. A window's
// bar is its vertical one, right of the client area (the window has no border).
class BarPixels {
 public:
  using Shot = std::vector<std::vector<COLORREF>>;
  BarPixels(HWND h, int bar) : hwnd_(h), bar_(bar) {
    GetClientRect(h, &rect_);
    vertical_ = bar == SB_VERT || (GetWindowLong(h, GWL_STYLE) & SBS_VERT);
    if (bar != SB_CTL) SetRect(&rect_, rect_.right, 0, rect_.right + GetSystemMetrics(SM_CXVSCROLL), rect_.bottom);
  }
  Shot Take() const {
    HDC dc = Dc();
    int along = vertical_ ? rect_.bottom - rect_.top : rect_.right - rect_.left;
    int across = vertical_ ? rect_.right - rect_.left : rect_.bottom - rect_.top;
    Shot s(static_cast<size_t>(along), std::vector<COLORREF>(static_cast<size_t>(across)));
    for (int a = 0; a < along; ++a)
      for (int c = 0; c < across; ++c)
        s[a][c] = vertical_ ? GetPixel(dc, rect_.left + c, rect_.top + a) : GetPixel(dc, rect_.left + a, rect_.top + c);
    ReleaseDC(hwnd_, dc);
    return s;
  }
  // The whole bar painted anew, as after an uncovering.
  Shot Fresh() const {
    if (bar_ == SB_CTL) InvalidateRect(hwnd_, nullptr, FALSE);
    else RedrawWindow(hwnd_, nullptr, nullptr, RDW_FRAME | RDW_INVALIDATE);
    automation::RunUntilIdle();
    return Take();
  }
  void Fill(COLORREF colour) const {
    HDC dc = Dc();
    HBRUSH b = CreateSolidBrush(colour);
    FillRect(dc, &rect_, b);
    DeleteObject(b);
    ReleaseDC(hwnd_, dc);
  }
  // The inside of the down (right) arrow, at the far end of the bar.
  static Shot DownArrow(const Shot& s) {
    size_t inside = static_cast<size_t>(GetSystemMetrics(SM_CYVSCROLL) - 2);
    return Shot(s.end() - static_cast<std::ptrdiff_t>(inside), s.end());
  }
  // A point of the down arrow on the screen.
  POINT OnDownArrow() const {
    POINT p = vertical_ ? POINT{static_cast<SHORT>((rect_.left + rect_.right) / 2), static_cast<SHORT>(rect_.bottom - 4)}
                        : POINT{static_cast<SHORT>(rect_.right - 4), static_cast<SHORT>((rect_.top + rect_.bottom) / 2)};
    if (bar_ == SB_CTL) {
      ClientToScreen(hwnd_, &p);
    } else {
      RECT wr;
      GetWindowRect(hwnd_, &wr);
      p.x += wr.left;
      p.y += wr.top;
    }
    return p;
  }

 private:
  HDC Dc() const { return bar_ == SB_CTL ? GetDC(hwnd_) : GetWindowDC(hwnd_); }
  HWND hwnd_;
  int bar_;
  RECT rect_;
  bool vertical_ = true;
};

// What the owner of a bar does on SB_LINEDOWN: moves the thumb by `step`, with what a
// reaction adds, then runs `after`.
enum class Reaction { kPosition, kRangeThenPosition, kFrameRedrawn };
struct Scrolled {
  HWND hwnd = nullptr;
  int bar = SB_CTL;
  int step = 1;
  Reaction reaction = Reaction::kPosition;
  std::function<void()> after;
};
static Scrolled g_scrolled;
static LRESULT CALLBACK ScrollingProc(HWND h, UINT m, WPARAM w, LPARAM l) {
  const Scrolled& s = g_scrolled;
  if ((m == WM_VSCROLL || m == WM_HSCROLL) && w == SB_LINEDOWN && s.hwnd) {
    if (s.reaction == Reaction::kRangeThenPosition) SetScrollRange(s.hwnd, s.bar, 0, 100, TRUE);
    SetScrollPos(s.hwnd, s.bar, GetScrollPos(s.hwnd, s.bar) + s.step, TRUE);
    if (s.reaction == Reaction::kFrameRedrawn) RedrawWindow(s.hwnd, nullptr, nullptr, RDW_FRAME | RDW_INVALIDATE | RDW_UPDATENOW);
    if (s.after) s.after();
  }
  return ParentProc(h, m, w, l);
}

// A scroll bar control (style SBS_VERT or SBS_HORZ, 200 long) or, with `style` -1, a
// window with a vertical bar; the parent and the window scroll through ScrollingProc.
static std::pair<HWND, int> MakeBar(HWND parent, int style) {
  SetWindowLongPtr(parent, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(ScrollingProc));
  HWND h;
  if (style >= 0) {
    bool vertical = style == SBS_VERT;
    h = CreateWindow("SCROLLBAR", "", WS_CHILD | WS_VISIBLE | static_cast<DWORD>(style), 20, 20, vertical ? 17 : 200,
                     vertical ? 200 : 17, parent, reinterpret_cast<HMENU>(50), nullptr, nullptr);
  } else {
    EXPECT_TRUE(RegisterTestClass({.lpfnWndProc = ScrollingProc, .lpszClassName = "OrvekScrolling"}));
    h = CreateWindow("OrvekScrolling", "", WS_CHILD | WS_VISIBLE | WS_VSCROLL, 20, 20, 150, 200, parent, nullptr,
                     nullptr, nullptr);
  }
  int bar = style >= 0 ? SB_CTL : SB_VERT;
  SetScrollRange(h, bar, 0, 100, FALSE);
  SetScrollPos(h, bar, 10, FALSE);
  automation::RunUntilIdle();
  g_scrolled = Scrolled{h, bar};
  return {h, bar};
}

TEST_F(ControlTest, AMovedThumbRedrawsOnlyWhereItWasAndIs) {
  struct Case {
    const char* what;
    int style;  // -1: a window's bar
    bool byKey;  // moved by the Down key's SB_LINEDOWN rather than SetScrollPos
  } cases[] = {{"window bar", -1, false}, {"vertical control, Down key", SBS_VERT, true},
               {"horizontal control", SBS_HORZ, false}};
  constexpr COLORREF kMark = RGB(255, 0, 0);
  for (const Case& c : cases) {
    Cleanup();
    SetUp();
    auto [h, bar] = MakeBar(parent, c.style);
    BarPixels view(h, bar);
    SetScrollPos(h, bar, 40, FALSE);
    BarPixels::Shot at40 = view.Fresh();
    SetScrollPos(h, bar, 10, FALSE);
    BarPixels::Shot at10 = view.Fresh();
    // The thumb's old and new places: the rows along the bar where the two pictures differ.
    size_t first = at10.size(), last = 0;
    for (size_t a = 0; a < at10.size(); ++a)
      if (at10[a] != at40[a]) first = std::min(first, a), last = a;
    ASSERT_LT(first, last) << c.what;
    view.Fill(kMark);
    if (c.byKey) {
      g_scrolled.step = 30;
      SetFocus(h);
      automation::PressKey(VK_DOWN);
    } else {
      SetScrollPos(h, bar, 40, TRUE);
    }
    automation::RunUntilIdle();
    EXPECT_EQ(GetScrollPos(h, bar), 40) << c.what;
    BarPixels::Shot moved = view.Take();
    int stale = 0, redrawn = 0;  // wrong pixels between the places, rewritten ones outside
    for (size_t a = 0; a < moved.size(); ++a)
      for (size_t x = 0; x < moved[a].size(); ++x) {
        if (a >= first && a <= last) stale += moved[a][x] != at40[a][x];
        else redrawn += moved[a][x] != kMark;
      }
    EXPECT_EQ(stale, 0) << c.what;
    EXPECT_EQ(redrawn, 0) << c.what;  // the arrows and the rest of the track are left alone
  }
}

// An owner that grows a range without a redraw and then sets the position (as a table
// does for rows it fetched) leaves one thumb, where the position is.
TEST_F(ControlTest, AThumbMovedAfterItsRangeChangedIsDrawnOnce) {
  struct Case {
    const char* what;
    int style;
    int max, pos;  // the new range's end and the position set with a redraw
  } cases[] = {{"window bar, position moved", -1, 200, 180},
               {"window bar, position kept", -1, 400, 10},
               {"control, position moved", SBS_VERT, 200, 180}};
  for (const Case& c : cases) {
    Cleanup();
    SetUp();
    auto [h, bar] = MakeBar(parent, c.style);
    BarPixels view(h, bar);
    SetScrollPos(h, bar, 50, FALSE);
    view.Fresh();
    SetScrollRange(h, bar, 0, c.max, FALSE);
    SetScrollPos(h, bar, c.pos, TRUE);
    automation::RunUntilIdle();
    BarPixels::Shot shown = view.Take();
    EXPECT_TRUE(shown == view.Fresh()) << c.what;
  }
}

TEST_F(ControlTest, AnArrowHeldDownStaysPressedThroughItsRepeats) {
  struct Case {
    const char* what;
    int style;  // -1: a window's bar
    Reaction reaction;
  } cases[] = {{"window bar", -1, Reaction::kPosition},
               {"window bar, range set again", -1, Reaction::kRangeThenPosition},
               {"window bar, frame redrawn", -1, Reaction::kFrameRedrawn},
               {"control", SBS_VERT, Reaction::kPosition}};
  for (const Case& c : cases) {
    Cleanup();
    SetUp();
    auto [h, bar] = MakeBar(parent, c.style);
    BarPixels view(h, bar);
    BarPixels::Shot up = BarPixels::DownArrow(view.Fresh());
    POINT p = view.OnDownArrow();
    // The arrow as each SB_LINEDOWN leaves it; the fourth lets the button go.
    std::vector<BarPixels::Shot> looks;
    g_scrolled.reaction = c.reaction;
    g_scrolled.after = [&] {
      if (bar == SB_CTL) UpdateWindow(h);
      looks.push_back(BarPixels::DownArrow(view.Take()));
      if (looks.size() == 4) automation::MouseUp(p.x, p.y);
    };
    automation::AdvanceClock(1000);
    automation::MouseDown(p.x, p.y);
    automation::RunUntilIdle();  // a window's bar tracks in a modal loop until the release
    if (bar == SB_CTL) automation::AdvanceClock(400 + 50 * 3);
    automation::RunUntilIdle();
    g_scrolled.after = nullptr;
    ASSERT_EQ(looks.size(), 4u) << c.what;
    EXPECT_EQ(GetScrollPos(h, bar), 14) << c.what;
    // The first is sent before the press is drawn; the repeats come while it shows.
    for (size_t i = 1; i < looks.size(); ++i) {
      EXPECT_TRUE(looks[i] != up) << c.what << ", repeat " << i;  // drawn pressed
      EXPECT_TRUE(looks[i] == looks[1]) << c.what << ", repeat " << i;
    }
    EXPECT_TRUE(BarPixels::DownArrow(view.Take()) == up) << c.what;  // up again after the release
  }
}

TEST_F(ControlTest, CaretFollowsItsCalls) {
  HWND e = Make("STATIC", SS_LEFT, 50, "");
  CreateCaret(e, nullptr, 2, 14);
  SetCaretPos(5, 6);
  POINT p;
  GetCaretPos(&p);
  EXPECT_EQ(p.x, 5);
  EXPECT_EQ(p.y, 6);
  ShowCaret(e);
  HideCaret(e);
  HideCaret(e);
  ShowCaret(e);  // still hidden once
  SetCaretBlinkTime(300);
  EXPECT_EQ(GetCaretBlinkTime(), 300u);
  DestroyCaret();
  GetCaretPos(&p);
  EXPECT_EQ(p.x, 0);
  // An edit with the focus owns the caret at its insertion point.
  HWND ed = Make("EDIT", ES_AUTOHSCROLL, 51, "abc");
  SetFocus(ed);
  SendMessage(ed, EM_SETSEL, 0, MAKELPARAM(3, 3));
  GetCaretPos(&p);
  EXPECT_GT(p.x, 10);
}

static HBRUSH g_green;
static LRESULT CALLBACK ColourParent(HWND h, UINT m, WPARAM w, LPARAM l) {
  if (m == WM_CTLCOLOR && HIWORD(l) == CTLCOLOR_EDIT) {
    SetTextColor(reinterpret_cast<HDC>(w), RGB(255, 0, 0));
    return reinterpret_cast<LRESULT>(g_green);
  }
  return ParentProc(h, m, w, l);
}

TEST_F(ControlTest, CtlColorGivesTheEditItsBrush) {
  g_green = CreateSolidBrush(RGB(0, 255, 0));
  SetWindowLongPtr(parent, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(ColourParent));
  HWND e = Make("EDIT", ES_AUTOHSCROLL, 50, "");
  UpdateWindow(e);
  HDC dc = GetDC(e);
  EXPECT_EQ(GetPixel(dc, 20, 10), RGB(0, 255, 0));
  ReleaseDC(e, dc);
  DeleteObject(g_green);
}

}  // namespace

namespace {

using namespace dlgtest;

TEST_F(DialogTest, IconStaticDrawsTheModulesIcon) {
  HWND dlg = CreateDialog(Program(), "IconDialog", nullptr, LoggingDlgProc);
  ASSERT_TRUE(dlg);
  automation::RunUntilIdle();
  HWND icon = GetDlgItem(dlg, IDC_ICONCTL);
  ASSERT_TRUE(icon);
  HDC dc = GetDC(icon);
  // The 16-pixel image is drawn at the icon size, 32 x 32.
  EXPECT_EQ(GetPixel(dc, 3, 3), RGB(255, 0, 0));      // opaque half
  EXPECT_EQ(GetPixel(dc, 28, 3), RGB(255, 0, 0));
  EXPECT_NE(GetPixel(dc, 3, 24), RGB(255, 0, 0));     // transparent half shows the background
  ReleaseDC(icon, dc);
}

}  // namespace
