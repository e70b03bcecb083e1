// The drawn window frame in the Windows 3.x look: the default WM_NCPAINT and
// WM_NCACTIVATE.
//
// A thick frame is a band in the border colour between two black lines; a dialog frame
// a band in the caption colour; a border one black line. The caption is filled with the
// active or inactive caption colour and holds the system-menu box on the left, the
// minimise and maximise (or restore) buttons on the right and the centred title; the
// menu bar sits below it. An iconic window shows a small window picture.
// FlashWindow flips the caption through WM_NCACTIVATE.
//
// The default WM_NCCALCSIZE gives a menu bar as many rows as it wraps into at the
// window's width; AdjustWindowRect and SM_CYMENU stay at one row, as in Windows.
#include <algorithm>
#include <map>

#include "platform/win/src/menus/menu_internal.h"
#include "platform/win/win_gdi.h"

namespace win::menu {

namespace {

struct FrameState {
  bool active = false;
  bool known = false;
  bool sysPressed = false;
  int menuHeight = 0;  // the menu bar's band as the last WM_NCCALCSIZE laid it out
};

std::map<HWND, FrameState>& States() {
  static auto* m = new std::map<HWND, FrameState>;
  return *m;
}

bool CaptionActive(HWND hwnd) {
  auto it = States().find(hwnd);
  if (it != States().end() && it->second.known) return it->second.active;
  return GetActiveWindow() == hwnd;
}

void Fill(HDC hdc, int l, int t, int r, int b, int color) {
  RECT rc = MakeRect(l, t, r, b);
  if (r > l && b > t) FillRect(hdc, &rc, GetSysColorBrush(color));
}

void Frame(HDC hdc, int l, int t, int r, int b, int color) {
  Fill(hdc, l, t, r, t + 1, color);
  Fill(hdc, l, b - 1, r, b, color);
  Fill(hdc, l, t, l + 1, b, color);
  Fill(hdc, r - 1, t, r, b, color);
}

void Triangle(HDC hdc, int cx, int cy, bool up) {
  HGDIOBJ ob = SelectObject(hdc, GetSysColorBrush(COLOR_BTNTEXT));
  HGDIOBJ op = SelectObject(hdc, GetStockObject(BLACK_PEN));
  int d = up ? -1 : 1;
  POINT p[3] = {MakePoint(cx - 4, cy - 2 * d), MakePoint(cx + 4, cy - 2 * d), MakePoint(cx, cy + 2 * d)};
  Polygon(hdc, p, 3);
  SelectObject(hdc, ob);
  SelectObject(hdc, op);
}

// A raised grey button with one or two arrows.
void CaptionButton(HDC hdc, const RECT& r, int arrows) {
  Fill(hdc, r.left, r.top, r.right, r.bottom, COLOR_BTNFACE);
  Fill(hdc, r.left, r.top, r.right - 1, r.top + 1, COLOR_BTNHIGHLIGHT);
  Fill(hdc, r.left, r.top, r.left + 1, r.bottom - 1, COLOR_BTNHIGHLIGHT);
  Fill(hdc, r.left, r.bottom - 1, r.right, r.bottom, COLOR_BTNSHADOW);
  Fill(hdc, r.right - 1, r.top, r.right, r.bottom, COLOR_BTNSHADOW);
  int cx = (r.left + r.right) / 2, cy = (r.top + r.bottom) / 2;
  if (arrows == 0) Triangle(hdc, cx, cy, false);      // minimise
  else if (arrows == 1) Triangle(hdc, cx, cy, true);  // maximise
  else {
    Triangle(hdc, cx, cy - 4, true);
    Triangle(hdc, cx, cy + 4, false);
  }
}

void SysMenuBox(HDC hdc, const RECT& r, bool pressed) {
  Fill(hdc, r.left, r.top, r.right, r.bottom, pressed ? COLOR_HIGHLIGHT : COLOR_BTNFACE);
  int cy = (r.top + r.bottom) / 2;
  Fill(hdc, r.left + 3, cy - 1, r.right - 3, cy + 2, pressed ? COLOR_HIGHLIGHTTEXT : COLOR_BTNHIGHLIGHT);
  Frame(hdc, r.left + 3, cy - 1, r.right - 3, cy + 2, COLOR_BTNTEXT);
}

void PaintIcon(HDC hdc, HWND hwnd, int width, int height) {
  // The layer draws no icon resources: every icon is a small window picture.
  Fill(hdc, 0, 0, width, height, COLOR_APPWORKSPACE);
  Frame(hdc, 2, 2, width - 2, height - 2, COLOR_WINDOWFRAME);
  Fill(hdc, 3, 3, width - 3, 9, COLOR_ACTIVECAPTION);
  Fill(hdc, 3, 9, width - 3, height - 3, COLOR_WINDOW);
}

// The width the menu bar has in a window of this rectangle and styles.
int BarWidth(const win::detail::Window* w, const win::detail::Rect& window) {
  win::detail::Rect client = win::detail::DefaultClientFromWindow(window, w->style, w->exStyle, true);
  int fx = client.left - window.left;  // scroll bars are never on the left
  return window.Width() - 2 * fx;
}

bool FrameExtension(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* result) {
  if (msg == WM_NCCALCSIZE) {
    auto* w = win::detail::GetWindowPtr(hwnd);
    if (!w || !win::detail::HasMenuBar(w) || (w->style & WS_MINIMIZE)) return false;
    RECT* rc = wParam ? reinterpret_cast<NCCALCSIZE_PARAMS*>(lParam)->rgrc : reinterpret_cast<RECT*>(lParam);
    if (!rc) return false;
    win::detail::Rect window = win::detail::Rect::From(*rc);
    win::detail::Rect client = win::detail::DefaultClientFromWindow(window, w->style, w->exStyle, true);
    int height = MenuBarHeight(w->menu, BarWidth(w, window));
    // The default has room for one row; the rows past it push the client area down.
    client.top = std::min(client.top + height - GetSystemMetrics(SM_CYMENU), window.bottom);
    if (client.bottom < client.top) client.bottom = client.top;
    States()[hwnd].menuHeight = height;
    *rc = client.ToRECT();
    *result = 0;
    return true;
  }
  if (msg == WM_NCHITTEST) {
    // Every row of the bar is menu, also where a scroll bar lies below it.
    auto* w = win::detail::GetWindowPtr(hwnd);
    if (!w || !win::detail::HasMenuBar(w)) return false;
    RECT bar = MenuBarRect(hwnd);
    win::detail::Rect wr = win::detail::WindowOnScreen(w);
    OffsetRect(&bar, wr.left, wr.top);
    POINT pt = MakePoint(static_cast<SHORT>(LOWORD(lParam)), static_cast<SHORT>(HIWORD(lParam)));
    if (!PtInRect(&bar, pt)) return false;
    *result = HTMENU;
    return true;
  }
  if (msg == WM_NCPAINT) {
    PaintFrame(hwnd, CaptionActive(hwnd));
    *result = 0;
    return true;
  }
  if (msg == WM_NCACTIVATE) {
    FrameState& st = States()[hwnd];
    st.active = wParam != 0;
    st.known = true;
    if (auto* w = win::detail::GetWindowPtr(hwnd); w && win::detail::IsReallyVisible(hwnd)) {
      w->framePending = false;
      PaintFrame(hwnd, st.active);
    }
    *result = TRUE;
    return true;
  }
  if (msg == WM_NCDESTROY) States().erase(hwnd);
  return false;
}

[[maybe_unused]] const bool kInstalled = [] {
  win::detail::AddDefWindowProcExtension(FrameExtension);
  return true;
}();

// Layout of the caption in window coordinates.
struct CaptionLayout {
  bool has = false;
  RECT caption = RECT{};
  RECT sys = RECT{};
  RECT min = RECT{};
  RECT max = RECT{};
};

CaptionLayout LayoutCaption(const win::detail::Window* w) {
  CaptionLayout c;
  if ((w->style & WS_CAPTION) != WS_CAPTION || (w->style & WS_MINIMIZE)) return c;
  win::detail::Rect wr = win::detail::WindowOnScreen(w);
  win::detail::Rect cr = win::detail::ClientOnScreen(w);
  int bx = cr.left - wr.left;  // scroll bars are never on the left
  int by = bx;
  int top = by, bottom = by + GetSystemMetrics(SM_CYCAPTION) - GetSystemMetrics(SM_CYBORDER);
  int left = bx, right = wr.Width() - bx;
  c.has = true;
  c.caption = MakeRect(left, top, right, bottom);
  int size = GetSystemMetrics(SM_CXSIZE);
  if (w->style & WS_SYSMENU) c.sys = MakeRect(left, top, left + size, bottom);
  int r = right;
  if (w->style & WS_MAXIMIZEBOX) {
    c.max = MakeRect(r - size, top, r, bottom);
    r -= size;
  }
  if (w->style & WS_MINIMIZEBOX) c.min = MakeRect(r - size, top, r, bottom);
  return c;
}

}  // namespace

int MenuBarHeightOf(HWND hwnd) {
  auto it = States().find(hwnd);
  return it != States().end() && it->second.menuHeight > 0 ? it->second.menuHeight : GetSystemMetrics(SM_CYMENU);
}

bool MenuBarNeedsNewHeight(HWND hwnd) {
  auto* w = win::detail::GetWindowPtr(hwnd);
  if (!w || !win::detail::HasMenuBar(w) || (w->style & WS_MINIMIZE)) return false;
  auto it = States().find(hwnd);
  if (it == States().end() || it->second.menuHeight == 0) return false;
  win::detail::Rect window = win::detail::WindowOnScreen(w);
  return MenuBarHeight(w->menu, BarWidth(w, window)) != it->second.menuHeight;
}

void SetSysMenuBoxPressed(HWND hwnd, bool pressed) {
  if (!IsWindow(hwnd)) return;
  States()[hwnd].sysPressed = pressed;
  if (win::detail::IsReallyVisible(hwnd)) PaintFrame(hwnd, CaptionActive(hwnd));
}

RECT SysMenuBoxOnScreen(HWND hwnd) {
  RECT r = RECT{};
  auto* w = win::detail::GetWindowPtr(hwnd);
  if (!w) return r;
  if (w->style & WS_MINIMIZE) {
    GetWindowRect(hwnd, &r);
    return r;
  }
  CaptionLayout c = LayoutCaption(w);
  r = c.sys;
  win::detail::Rect wr = win::detail::WindowOnScreen(w);
  OffsetRect(&r, wr.left, wr.top);
  return r;
}

void PaintFrame(HWND hwnd, bool active) {
  auto* w = win::detail::GetWindowPtr(hwnd);
  if (!w || !win::detail::IsReallyVisible(hwnd)) return;
  HDC hdc = GetWindowDC(hwnd);
  if (!hdc) return;
  win::detail::Rect wr = win::detail::WindowOnScreen(w), cr = win::detail::ClientOnScreen(w);
  int width = wr.Width(), height = wr.Height();
  if (w->style & WS_MINIMIZE) {
    PaintIcon(hdc, hwnd, width, height);
    ReleaseDC(hwnd, hdc);
    return;
  }
  int bx = cr.left - wr.left;  // frame width on the left (never a scroll bar there)
  bool thick = (w->style & WS_THICKFRAME) != 0;
  bool dlgFrame = !thick && ((w->exStyle & WS_EX_DLGMODALFRAME) ||
                             ((w->style & WS_DLGFRAME) && !(w->style & WS_BORDER)));
  if (bx > 0) {
    if (thick || dlgFrame) {
      int band = thick ? (active ? COLOR_ACTIVEBORDER : COLOR_INACTIVEBORDER)
                       : (active ? COLOR_ACTIVECAPTION : COLOR_INACTIVECAPTION);
      Fill(hdc, 0, 0, width, bx, band);
      Fill(hdc, 0, height - bx, width, height, band);
      Fill(hdc, 0, 0, bx, height, band);
      Fill(hdc, width - bx, 0, width, height, band);
      Frame(hdc, 0, 0, width, height, COLOR_WINDOWFRAME);
      if (thick) Frame(hdc, bx - 1, bx - 1, width - bx + 1, height - bx + 1, COLOR_WINDOWFRAME);
    } else {
      Frame(hdc, 0, 0, width, height, COLOR_WINDOWFRAME);
    }
  }
  CaptionLayout c = LayoutCaption(w);
  if (c.has) {
    const RECT& k = c.caption;
    Fill(hdc, k.left, k.top, k.right, k.bottom, active ? COLOR_ACTIVECAPTION : COLOR_INACTIVECAPTION);
    Fill(hdc, k.left, k.bottom - 1, k.right, k.bottom, COLOR_WINDOWFRAME);
    RECT textRect = MakeRect(c.sys.right > 0 ? c.sys.right : k.left, k.top,
                  c.min.left > 0 ? c.min.left : (c.max.left > 0 ? c.max.left : k.right), k.bottom - 1);
    if (c.sys.right > 0) {
      RECT box = MakeRect(c.sys.left, c.sys.top, c.sys.right, c.sys.bottom - 1);
      SysMenuBox(hdc, box, States()[hwnd].sysPressed);
      Fill(hdc, c.sys.right - 1, k.top, c.sys.right, k.bottom, COLOR_WINDOWFRAME);
    }
    if (c.max.right > 0) {
      RECT b = MakeRect(c.max.left, c.max.top, c.max.right, c.max.bottom - 1);
      CaptionButton(hdc, b, (w->style & WS_MAXIMIZE) ? 2 : 1);
    }
    if (c.min.right > 0) {
      RECT b = MakeRect(c.min.left, c.min.top, c.min.right, c.min.bottom - 1);
      CaptionButton(hdc, b, 0);
    }
    if (!w->text.empty()) {
      HGDIOBJ oldFont = SelectObject(hdc, GetStockObject(SYSTEM_FONT));
      int mode = SetBkMode(hdc, TRANSPARENT);
      SetTextColor(hdc, GetSysColor(active ? COLOR_CAPTIONTEXT : COLOR_INACTIVECAPTIONTEXT));
      DrawText(hdc, w->text.c_str(), static_cast<int>(w->text.size()), &textRect,
               DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
      SetBkMode(hdc, mode);
      SelectObject(hdc, oldFont);
    }
  }
  if (win::detail::HasMenuBar(w)) {
    RECT bar = MenuBarRect(hwnd);
    DrawMenuBarItems(hdc, w->menu, bar);
  }
  ReleaseDC(hwnd, hdc);
}

}  // namespace win::menu
