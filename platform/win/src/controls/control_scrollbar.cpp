// Scroll bars: the SCROLLBAR control (SBS_HORZ/SBS_VERT, SBM_* and the keyboard) and
// the scroll bars of windows with WS_HSCROLL/WS_VSCROLL, with SetScrollRange/Pos,
// GetScrollRange/Pos, ShowScrollBar and EnableScrollBar.
//
// A bar is two arrows, the track between them and a square thumb placed at
// (pos - min) / (max - min) of the free track. A press on an arrow sends SB_LINEUP/
// SB_LINEDOWN, on the track SB_PAGEUP/SB_PAGEDOWN, on the thumb starts tracking:
// every move sends SB_THUMBTRACK with the position under the mouse and the release
// SB_THUMBPOSITION; every press ends with SB_ENDSCROLL. An arrow or page press held
// down repeats (after 400 ms, then every 50 ms) while the mouse stays on its part. Messages go to the parent of
// a control (lParam MAKELONG(pos, control)) or to the window that owns the bar
// (lParam MAKELONG(pos, 0)). A window bar whose range is empty (min == max) is taken
// off the window, as in Windows 3.x. A new position redraws only where the thumb was and
// is; the arrows are drawn only where the DC's clip box meets them. Whatever paints a bar
// while one of its arrows is held down draws that arrow pressed.
#include <algorithm>
#include <climits>

#include "platform/win/src/dialogs/dialog_internal.h"
#include "platform/win/src/user/user_internal.h"

namespace win::dlg {

namespace {
struct Bar {
  int min = 0, max = 100, pos = 0;
  UINT disabled = 0;  // ESB_DISABLE_* bits
  bool initialised = false;
  // The range and position the thumb was last drawn for (drawnMax < drawnMin: none drawn),
  // so that a move after a range changed without a redraw also clears the thumb's old place.
  int drawnMin = 0, drawnMax = -1, drawnPos = 0;
};
struct BarKey {
  HWND hwnd;
  int bar;
  bool operator<(const BarKey& o) const { return hwnd != o.hwnd ? hwnd < o.hwnd : bar < o.bar; }
};
std::map<BarKey, Bar>& Bars() {
  static auto* m = new std::map<BarKey, Bar>;
  return *m;
}
// A window's bars are forgotten with it: the mark property goes when the window does,
// and a handle used again by a new window then starts with fresh bars.
constexpr char kBarsMark[] = "OrvekScrollBars";
Bar& GetBar(HWND h, int bar) {
  if (bar != SB_CTL && !GetProp(h, kBarsMark)) {
    Bars().erase({h, SB_VERT});
    Bars().erase({h, SB_HORZ});
    SetProp(h, kBarsMark, reinterpret_cast<HANDLE>(1));
  }
  Bar& b = Bars()[{h, bar}];
  if (!b.initialised) {
    b.initialised = true;
    if (bar != SB_CTL) b.max = 100;
    else b.max = 0;
  }
  return b;
}

enum Part { kNone, kArrowUp, kPageUp, kThumb, kPageDown, kArrowDown };

struct Geometry {
  bool vertical = true;
  int start = 0, length = 0;  // along the bar, in the bar's coordinates
  int breadth = 0;
  int arrow = 0, thumb = 0, thumbPos = 0;  // thumbPos: start of the thumb
  bool hasThumb = false;
};

Geometry Measure(const RECT& r, bool vertical, const Bar& b) {
  Geometry g;
  g.vertical = vertical;
  g.start = vertical ? r.top : r.left;
  g.length = vertical ? r.bottom - r.top : r.right - r.left;
  g.breadth = vertical ? r.right - r.left : r.bottom - r.top;
  int want = vertical ? GetSystemMetrics(SM_CYVSCROLL) : GetSystemMetrics(SM_CXHSCROLL);
  g.arrow = std::min(want, g.length / 2);
  g.thumb = vertical ? GetSystemMetrics(SM_CYVTHUMB) : GetSystemMetrics(SM_CXHTHUMB);
  int track = g.length - 2 * g.arrow;
  g.hasThumb = track >= g.thumb && b.max > b.min && b.disabled != ESB_DISABLE_BOTH;
  if (g.hasThumb) {
    int free = track - g.thumb;
    g.thumbPos = g.start + g.arrow + MulDiv(free, b.pos - b.min, b.max - b.min);
  }
  return g;
}

Part HitPart(const Geometry& g, int along) {
  int rel = along - g.start;
  if (rel < 0 || rel >= g.length) return kNone;
  if (rel < g.arrow) return kArrowUp;
  if (rel >= g.length - g.arrow) return kArrowDown;
  if (!g.hasThumb) return kNone;
  if (along < g.thumbPos) return kPageUp;
  if (along < g.thumbPos + g.thumb) return kThumb;
  return kPageDown;
}

int PosFromThumb(const Geometry& g, const Bar& b, int thumbStart) {
  int free = g.length - 2 * g.arrow - g.thumb;
  if (free <= 0) return b.min;
  int offset = std::clamp(thumbStart - (g.start + g.arrow), 0, free);
  return b.min + MulDiv(offset, b.max - b.min, free);
}

RECT R(int l, int t, int r, int b) {
  return RECT{static_cast<SHORT>(l), static_cast<SHORT>(t), static_cast<SHORT>(r), static_cast<SHORT>(b)};
}

void DrawBar(HDC hdc, const RECT& r, bool vertical, Bar& b, Part pressed, HBRUSH track) {
  Geometry g = Measure(r, vertical, b);
  b.drawnMin = b.min, b.drawnMax = b.max, b.drawnPos = b.pos;
  auto span = [&](int from, int to) {
    return vertical ? R(r.left, from, r.right, to) : R(from, r.top, to, r.bottom);
  };
  RECT all = r;
  FillRect(hdc, &all, track ? track : GetSysColorBrush(COLOR_SCROLLBAR));
  DrawFrameRect(hdc, all, GetSysColor(COLOR_WINDOWFRAME));
  RECT up = span(g.start, g.start + g.arrow), down = span(g.start + g.length - g.arrow, g.start + g.length);
  RECT box, meet;
  bool whole = GetClipBox(hdc, &box) == ERROR;
  if (whole || IntersectRect(&meet, &up, &box)) {
    DrawButtonFace(hdc, up, pressed == kArrowUp, false);
    DrawArrow(hdc, up, vertical ? 0 : 2, !(b.disabled & ESB_DISABLE_LTUP) && b.max > b.min);
  }
  if (whole || IntersectRect(&meet, &down, &box)) {
    DrawButtonFace(hdc, down, pressed == kArrowDown, false);
    DrawArrow(hdc, down, vertical ? 1 : 3, !(b.disabled & ESB_DISABLE_RTDN) && b.max > b.min);
  }
  if (g.hasThumb) DrawButtonFace(hdc, span(g.thumbPos, g.thumbPos + g.thumb), false, false);
}

// What a press does while it lasts.
struct Tracking {
  HWND hwnd = nullptr;  // the control, or the window that owns the bar
  int bar = SB_CTL;
  Part part = kNone;
  int grab = 0;  // distance of the press from the thumb's start
  int trackPos = 0;
  bool active = false;
};
Tracking& Track() {
  static Tracking t;
  return t;
}

// The part of this bar held down now (not the thumb, which tracks instead): every
// painting of the bar while the press lasts draws it pressed.
Part PressedPart(HWND hwnd, int bar) {
  const Tracking& t = Track();
  return t.active && t.hwnd == hwnd && t.bar == bar && t.part != kThumb ? t.part : kNone;
}

void Send(HWND hwnd, int bar, int code, int pos) {
  if (bar == SB_CTL) {
    HWND parent = GetParent(hwnd);
    bool vertical = (GetWindowLong(hwnd, GWL_STYLE) & SBS_VERT) != 0;
    if (parent)
      SendMessage(parent, vertical ? WM_VSCROLL : WM_HSCROLL, static_cast<WPARAM>(code),
                  MAKELPARAM(static_cast<WORD>(pos), HandleToWord(hwnd)));
  } else {
    SendMessage(hwnd, bar == SB_VERT ? WM_VSCROLL : WM_HSCROLL, static_cast<WPARAM>(code),
                MAKELPARAM(static_cast<WORD>(pos), 0));
  }
}

// The bar's rectangle: the control's client area, or the window's bar in window
// coordinates (for drawing on the window DC) and on the screen.
bool BarRect(HWND hwnd, int bar, RECT* out, bool screen) {
  if (bar == SB_CTL) {
    GetClientRect(hwnd, out);
    if (screen) {
      POINT p{0, 0};
      ClientToScreen(hwnd, &p);
      OffsetRect(out, p.x, p.y);
    }
    return true;
  }
  DWORD style = static_cast<DWORD>(GetWindowLong(hwnd, GWL_STYLE));
  if (!(style & (bar == SB_VERT ? WS_VSCROLL : WS_HSCROLL))) return false;
  RECT client, window;
  GetClientRect(hwnd, &client);
  POINT origin{0, 0};
  ClientToScreen(hwnd, &origin);
  GetWindowRect(hwnd, &window);
  int cl = origin.x - window.left, ct = origin.y - window.top;
  RECT r;
  if (bar == SB_VERT)
    r = R(cl + client.right, ct - 1, cl + client.right + GetSystemMetrics(SM_CXVSCROLL), ct + client.bottom + 1);
  else
    r = R(cl - 1, ct + client.bottom, cl + client.right + 1, ct + client.bottom + GetSystemMetrics(SM_CYHSCROLL));
  if (screen) OffsetRect(&r, window.left, window.top);
  *out = r;
  return true;
}

bool IsVertical(HWND hwnd, int bar) {
  if (bar == SB_CTL) return (GetWindowLong(hwnd, GWL_STYLE) & SBS_VERT) != 0;
  return bar == SB_VERT;
}

// Redraws the bar, or only the part `area` of it (in the bar's drawing coordinates).
void RedrawBar(HWND hwnd, int bar, const RECT* area = nullptr) {
  if (bar == SB_CTL) {
    InvalidateRect(hwnd, area, FALSE);
    return;
  }
  if (!IsWindowVisible(hwnd)) return;
  RECT r;
  if (!BarRect(hwnd, bar, &r, false)) return;
  HDC dc = GetWindowDC(hwnd);
  if (!dc) return;
  int saved = SaveDC(dc);
  if (area) IntersectClipRect(dc, area->left, area->top, area->right, area->bottom);
  HBRUSH track = GetSysColorBrush(COLOR_SCROLLBAR);
  DrawBar(dc, r, bar == SB_VERT, GetBar(hwnd, bar), PressedPart(hwnd, bar), track);
  RestoreDC(dc, saved);
  ReleaseDC(hwnd, dc);
}

// Redraws what a move of the thumb changed: where it was last drawn and where it is now.
void RedrawThumbMove(HWND hwnd, int bar) {
  RECT r;
  if (!BarRect(hwnd, bar, &r, false)) return;
  bool vertical = IsVertical(hwnd, bar);
  const Bar& b = GetBar(hwnd, bar);
  Bar drawn = b;
  drawn.min = b.drawnMin, drawn.max = b.drawnMax, drawn.pos = b.drawnPos;
  Geometry was = Measure(r, vertical, drawn), now = Measure(r, vertical, b);
  if (was.hasThumb == now.hasThumb && (!now.hasThumb || was.thumbPos == now.thumbPos)) return;
  int from = INT_MAX, to = INT_MIN;
  for (const Geometry* g : {&was, &now})
    if (g->hasThumb) from = std::min(from, g->thumbPos), to = std::max(to, g->thumbPos + g->thumb);
  RECT area = vertical ? R(r.left, from, r.right, to) : R(from, r.top, to, r.bottom);
  RedrawBar(hwnd, bar, &area);
}

// An arrow or page press held down repeats: first after a pause, then quickly, while
// the mouse stays over the part pressed.
constexpr UINT kRepeatTimer = 0x7FF0;
constexpr UINT kRepeatDelay = 400, kRepeatRate = 50;

void SendPart(HWND hwnd, int bar, Part part) {
  Bar& b = GetBar(hwnd, bar);
  switch (part) {
    case kArrowUp: if (!(b.disabled & ESB_DISABLE_LTUP)) Send(hwnd, bar, SB_LINEUP, 0); break;
    case kArrowDown: if (!(b.disabled & ESB_DISABLE_RTDN)) Send(hwnd, bar, SB_LINEDOWN, 0); break;
    case kPageUp: Send(hwnd, bar, SB_PAGEUP, 0); break;
    case kPageDown: Send(hwnd, bar, SB_PAGEDOWN, 0); break;
    default: break;
  }
}

void Repeat() {
  Tracking& t = Track();
  if (!t.active || t.part == kThumb || !IsWindow(t.hwnd)) return;
  RECT r;
  if (!BarRect(t.hwnd, t.bar, &r, true)) return;
  POINT p;
  GetCursorPos(&p);
  bool vertical = IsVertical(t.hwnd, t.bar);
  Geometry g = Measure(r, vertical, GetBar(t.hwnd, t.bar));
  bool inside = PtInRect(&r, p) && HitPart(g, vertical ? p.y : p.x) == t.part;
  HWND hwnd = t.hwnd;
  if (inside) SendPart(hwnd, t.bar, t.part);
  if (IsWindow(hwnd) && Track().active) SetTimer(hwnd, kRepeatTimer, kRepeatRate, nullptr);
}

void Press(HWND hwnd, int bar, POINT screen) {
  RECT r;
  if (!BarRect(hwnd, bar, &r, true)) return;
  Bar& b = GetBar(hwnd, bar);
  bool vertical = IsVertical(hwnd, bar);
  Geometry g = Measure(r, vertical, b);
  int along = vertical ? screen.y : screen.x;
  Tracking& t = Track();
  t = Tracking{};
  t.hwnd = hwnd;
  t.bar = bar;
  t.part = HitPart(g, along);
  t.active = t.part != kNone;
  t.trackPos = b.pos;
  if (t.part == kThumb) t.grab = along - g.thumbPos;
  Part part = t.part;
  SendPart(hwnd, bar, part);
  if (part != kThumb && part != kNone && IsWindow(hwnd) && Track().active)
    SetTimer(hwnd, kRepeatTimer, kRepeatDelay, nullptr);
  if (IsWindow(hwnd)) RedrawBar(hwnd, bar);
}

void Move(POINT screen) {
  Tracking& t = Track();
  if (!t.active || t.part != kThumb || !IsWindow(t.hwnd)) return;
  RECT r;
  if (!BarRect(t.hwnd, t.bar, &r, true)) return;
  Bar& b = GetBar(t.hwnd, t.bar);
  bool vertical = IsVertical(t.hwnd, t.bar);
  Geometry g = Measure(r, vertical, b);
  int pos = PosFromThumb(g, b, (vertical ? screen.y : screen.x) - t.grab);
  if (pos == t.trackPos) return;
  t.trackPos = pos;
  Send(t.hwnd, t.bar, SB_THUMBTRACK, pos);
}

void Release() {
  Tracking t = Track();
  Track() = Tracking{};
  if (!t.active || !IsWindow(t.hwnd)) return;
  KillTimer(t.hwnd, kRepeatTimer);
  if (t.part == kThumb) Send(t.hwnd, t.bar, SB_THUMBPOSITION, t.trackPos);
  if (IsWindow(t.hwnd)) Send(t.hwnd, t.bar, SB_ENDSCROLL, 0);
  if (IsWindow(t.hwnd)) RedrawBar(t.hwnd, t.bar);
}

int SetPos(HWND hwnd, int bar, int pos, bool redraw) {
  Bar& b = GetBar(hwnd, bar);
  int old = b.pos;
  b.pos = b.max > b.min ? std::clamp(pos, b.min, b.max) : b.min;
  if (redraw) RedrawThumbMove(hwnd, bar);
  return old;
}

void ShowBar(HWND hwnd, int bar, bool show) {
  DWORD bits = bar == SB_VERT ? WS_VSCROLL : bar == SB_HORZ ? WS_HSCROLL : (WS_VSCROLL | WS_HSCROLL);
  LONG style = GetWindowLong(hwnd, GWL_STYLE);
  LONG want = show ? (style | static_cast<LONG>(bits)) : (style & ~static_cast<LONG>(bits));
  if (want == style) return;
  SetWindowLong(hwnd, GWL_STYLE, want);
  SetWindowPos(hwnd, nullptr, 0, 0, 0, 0,
               SWP_FRAMECHANGED | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}
}  // namespace

void DrawWindowScrollBars(HWND hwnd, HDC windowDc) {
  for (int bar : {SB_VERT, SB_HORZ}) {
    RECT r;
    if (BarRect(hwnd, bar, &r, false))
      DrawBar(windowDc, r, bar == SB_VERT, GetBar(hwnd, bar), PressedPart(hwnd, bar), nullptr);
  }
}

void TrackWindowScrollBar(HWND hwnd, int hit, POINT screen) {
  int bar = hit == HTVSCROLL ? SB_VERT : SB_HORZ;
  Press(hwnd, bar, screen);
  if (!Track().active) return;
  HWND old = SetCapture(hwnd);
  win::detail::ModalLoop loop;
  loop.filter = MSGF_SCROLLBAR;
  loop.running = [hwnd] { return IsWindow(hwnd) && GetCapture() == hwnd; };
  loop.handle = [hwnd](MSG& m) {
    if (m.message == WM_TIMER && m.hwnd == hwnd && m.wParam == kRepeatTimer) {
      Repeat();
      return win::detail::ModalStep::kTaken;
    }
    if (m.message == WM_MOUSEMOVE) {
      Move(m.pt);
      return win::detail::ModalStep::kTaken;
    }
    if (m.message == WM_LBUTTONUP) return win::detail::ModalStep::kStop;
    if (m.message >= WM_MOUSEFIRST && m.message <= WM_MOUSELAST) return win::detail::ModalStep::kTaken;
    return win::detail::ModalStep::kDispatch;
  };
  win::detail::RunModalLoop(loop);
  Release();
  if (IsWindow(hwnd) && GetCapture() == hwnd) SetCapture(old && IsWindow(old) ? old : nullptr);
}

LRESULT CALLBACK ScrollBarProc(HWND h, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_CREATE: GetBar(h, SB_CTL); return 0;
    case WM_NCDESTROY:
      Bars().erase({h, SB_CTL});
      break;
    case WM_GETDLGCODE: return DLGC_WANTARROWS;
    case SBM_SETPOS: return SetPos(h, SB_CTL, static_cast<SHORT>(wParam), lParam != 0);
    case SBM_GETPOS: return GetBar(h, SB_CTL).pos;
    case SBM_SETRANGE: {
      Bar& b = GetBar(h, SB_CTL);
      b.min = static_cast<SHORT>(LOWORD(lParam));
      b.max = static_cast<SHORT>(HIWORD(lParam));
      SetPos(h, SB_CTL, b.pos, false);
      if (wParam) InvalidateRect(h, nullptr, FALSE);
      return 0;
    }
    case SBM_GETRANGE:
      if (wParam) *reinterpret_cast<int*>(wParam) = GetBar(h, SB_CTL).min;
      if (lParam) *reinterpret_cast<int*>(lParam) = GetBar(h, SB_CTL).max;
      return 0;
    case SBM_ENABLE_ARROWS:
      GetBar(h, SB_CTL).disabled = static_cast<UINT>(wParam) & 3;
      InvalidateRect(h, nullptr, FALSE);
      return TRUE;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
      SetCapture(h);
      POINT p{static_cast<SHORT>(LOWORD(lParam)), static_cast<SHORT>(HIWORD(lParam))};
      ClientToScreen(h, &p);
      Press(h, SB_CTL, p);
      return 0;
    }
    case WM_MOUSEMOVE:
      if (Track().active && Track().hwnd == h) {
        POINT p{static_cast<SHORT>(LOWORD(lParam)), static_cast<SHORT>(HIWORD(lParam))};
        ClientToScreen(h, &p);
        Move(p);
      }
      return 0;
    case WM_LBUTTONUP:
      if (GetCapture() == h) ReleaseCapture();
      if (Track().active && Track().hwnd == h) Release();
      return 0;
    case WM_CANCELMODE:
      if (Track().active && Track().hwnd == h) Release();
      return 0;
    case WM_TIMER:
      if (wParam == kRepeatTimer) {
        if (Track().active && Track().hwnd == h) Repeat();
        else KillTimer(h, kRepeatTimer);
        return 0;
      }
      break;
    case WM_KEYDOWN: {
      bool vertical = IsVertical(h, SB_CTL);
      int code = -1;
      switch (wParam) {
        case VK_UP: if (vertical) code = SB_LINEUP; break;
        case VK_LEFT: if (!vertical) code = SB_LINEUP; break;
        case VK_DOWN: if (vertical) code = SB_LINEDOWN; break;
        case VK_RIGHT: if (!vertical) code = SB_LINEDOWN; break;
        case VK_PRIOR: code = SB_PAGEUP; break;
        case VK_NEXT: code = SB_PAGEDOWN; break;
        case VK_HOME: code = SB_TOP; break;
        case VK_END: code = SB_BOTTOM; break;
      }
      if (code >= 0) Send(h, SB_CTL, code, 0);
      return 0;
    }
    case WM_KEYUP:
      if (wParam == VK_UP || wParam == VK_DOWN || wParam == VK_LEFT || wParam == VK_RIGHT ||
          wParam == VK_PRIOR || wParam == VK_NEXT || wParam == VK_HOME || wParam == VK_END)
        Send(h, SB_CTL, SB_ENDSCROLL, 0);
      return 0;
    case WM_ENABLE: InvalidateRect(h, nullptr, FALSE); return 0;
    case WM_ERASEBKGND: return 1;
    case WM_PAINT: {
      PaintScope ps(h);
      if (ps.get()) {
        RECT rc;
        GetClientRect(h, &rc);
        HBRUSH track = ControlColor(h, ps.get(), CTLCOLOR_SCROLLBAR);
        DrawBar(ps.get(), rc, IsVertical(h, SB_CTL), GetBar(h, SB_CTL), PressedPart(h, SB_CTL), track);
      }
      return 0;
    }
  }
  return DefWindowProc(h, msg, wParam, lParam);
}

}  // namespace win::dlg

using namespace win::dlg;

extern "C" {

int SetScrollPos(HWND hwnd, int bar, int pos, BOOL redraw) {
  if (!IsWindow(hwnd)) return 0;
  if (bar == SB_CTL && !ClassIs(hwnd, "SCROLLBAR")) return 0;
  return SetPos(hwnd, bar, pos, redraw != 0);
}

int GetScrollPos(HWND hwnd, int bar) {
  if (!IsWindow(hwnd)) return 0;
  return GetBar(hwnd, bar).pos;
}

void SetScrollRange(HWND hwnd, int bar, int minPos, int maxPos, BOOL redraw) {
  if (!IsWindow(hwnd)) return;
  Bar& b = GetBar(hwnd, bar);
  b.min = minPos;
  b.max = std::max(minPos, maxPos);
  SetPos(hwnd, bar, b.pos, false);
  if (bar != SB_CTL) {
    ShowBar(hwnd, bar, maxPos > minPos);
  }
  if (redraw) RedrawBar(hwnd, bar);
}

void GetScrollRange(HWND hwnd, int bar, int* minPos, int* maxPos) {
  int lo = 0, hi = 0;
  if (IsWindow(hwnd)) {
    DWORD style = static_cast<DWORD>(GetWindowLong(hwnd, GWL_STYLE));
    bool has = bar == SB_CTL || (style & (bar == SB_VERT ? WS_VSCROLL : WS_HSCROLL));
    if (has) {
      Bar& b = GetBar(hwnd, bar);
      lo = b.min, hi = b.max;
    }
  }
  if (minPos) *minPos = lo;
  if (maxPos) *maxPos = hi;
}

void ShowScrollBar(HWND hwnd, int bar, BOOL show) {
  if (!IsWindow(hwnd)) return;
  if (bar == SB_CTL) {
    ShowWindow(hwnd, show ? SW_SHOWNA : SW_HIDE);
    return;
  }
  ShowBar(hwnd, bar, show != 0);
}

BOOL EnableScrollBar(HWND hwnd, int bar, UINT arrows) {
  if (!IsWindow(hwnd)) return FALSE;
  auto apply = [&](int which) {
    Bar& b = GetBar(hwnd, which);
    if (b.disabled == (arrows & 3)) return false;
    b.disabled = arrows & 3;
    RedrawBar(hwnd, which);
    return true;
  };
  if (bar == SB_BOTH) {
    bool a = apply(SB_VERT), c = apply(SB_HORZ);
    return a || c;
  }
  return apply(bar);
}

}  // extern "C"

// Window scroll bars through DefWindowProc: a press on a bar (WM_SYSCOMMAND SC_VSCROLL
// or SC_HSCROLL, which DefWindowProc sends for WM_NCLBUTTONDOWN on HTVSCROLL/HTHSCROLL)
// tracks it, and the non-client painting draws the bars (the frame is drawn elsewhere,
// so the message is left to the others afterwards).

namespace win::dlg {
namespace {
bool ScrollBarDefProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* result) {
  if (msg == WM_SYSCOMMAND && ((wParam & 0xFFF0) == SC_VSCROLL || (wParam & 0xFFF0) == SC_HSCROLL)) {
    POINT p{static_cast<SHORT>(LOWORD(lParam)), static_cast<SHORT>(HIWORD(lParam))};
    TrackWindowScrollBar(hwnd, (wParam & 0xFFF0) == SC_VSCROLL ? HTVSCROLL : HTHSCROLL, p);
    *result = 0;
    return true;
  }
  if (msg == WM_NCPAINT && (GetWindowLong(hwnd, GWL_STYLE) & (WS_VSCROLL | WS_HSCROLL))) {
    if (HDC dc = GetWindowDC(hwnd)) {
      DrawWindowScrollBars(hwnd, dc);
      ReleaseDC(hwnd, dc);
    }
  }
  return false;
}
const bool kScrollBarsInstalled = (win::detail::AddDefWindowProcExtension(ScrollBarDefProc), true);
}  // namespace
}  // namespace win::dlg
