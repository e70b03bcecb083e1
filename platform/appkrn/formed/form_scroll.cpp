// Scrolling a form over its page layout, the page lines of design mode, and bringing the
// marked children into view.
//
// A form's layout (hook 11: pages, and the width and height of one page in form
// coordinates from the form's origin) is asked again when the form is sized, when a
// design move, size, drawing or duplication ends, and on JFEDERASEPAGELINES. From it:
//   - the scroll ranges: the pages stacked downwards less the client size, 0 when they
//     fit; a position beyond a new range scrolls back to its end;
//   - the page lines (design mode only): a dotted vertical line at the page width and a
//     dotted horizontal one at the bottom of every page, where the extent is not 0.
// Invariant: the form's scroll position lies within its range; the children stand at
// their form position less the scroll position (ScrollWindow moves them).
#include <algorithm>
#include <vector>

#include "platform/appkrn/appkrn_formed.h"
#include "platform/appkrn/formed/fed_hooks.h"
#include "platform/appkrn/formed/fed_window_data.h"
#include "platform/win/invariant.h"

namespace fed {

bool IsFormKind(WORD kind) { return kind == JFED_KIND_FORM || kind == JFED_KIND_FORMFAST; }

namespace {

JFEDCHARBOX Scale() {
  JFEDCHARBOX box;
  JFEDGETCHARBOXOFSCREENFONT(nullptr, &box);
  return box;
}

// The innermost form window holding `window` (itself for a form), 0 for none.
HWND FormOf(HWND window) {
  for (HWND w = window; w; w = GetParent(w))
    if (WindowData* d = Data(w, false); d && d->editorWindow && IsFormKind(d->kind)) return w;
  return nullptr;
}

void ClientSize(HWND form, int* width, int* height) {
  RECT r{};
  GetClientRect(form, &r);
  *width = r.right - r.left;
  *height = r.bottom - r.top;
}

// Scrolls the form to a position on one bar, the children moving with the contents.
void ScrollTo(HWND form, int bar, int position) {
  int low = 0, high = 0;
  GetScrollRange(form, bar, &low, &high);
  position = std::clamp(position, low, std::max(low, high));
  int old = GetScrollPos(form, bar);
  if (position == old) return;
  SetScrollPos(form, bar, position, TRUE);
  int delta = old - position;
  ScrollWindow(form, bar == SB_HORZ ? delta : 0, bar == SB_VERT ? delta : 0, nullptr, nullptr);
  ORVEK_INVARIANT(GetScrollPos(form, bar) == position, "the scroll position follows the scroll");
}

void SetRangeKeepingPosition(HWND form, int bar, int extent, int client) {
  int high = std::max(0, extent - client);
  int position = GetScrollPos(form, bar);
  if (position > high) {
    SetScrollRange(form, bar, 0, position, FALSE);
    ScrollTo(form, bar, high);
  }
  SetScrollRange(form, bar, 0, high, TRUE);
}

// The rectangle in form pixels (client coordinates) of the page lines, for invalidating.
void InvalidatePageLines(HWND form, const WindowData& d) {
  if (!d.pages) return;
  POINT origin = JFEDGETFORMPOINT(form, 1);
  int width = 0, height = 0;
  ClientSize(form, &width, &height);
  if (d.pageWidth > 0) {
    RECT r = Rect(origin.x + d.pageWidth - 1, 0, origin.x + d.pageWidth + 1, height);
    InvalidateRect(form, &r, TRUE);
  }
  if (d.pageHeight > 0)
    for (int p = 1; p <= d.pages; ++p) {
      int y = origin.y + d.pageHeight * p;
      RECT r = Rect(0, y - 1, width, y + 1);
      InvalidateRect(form, &r, TRUE);
    }
}

}  // namespace

void FormLayout(HWND form) {
  WindowData* d = Data(form, false);
  if (!d || !d->editorWindow || !IsFormKind(d->kind)) return;
  int pages = 1, width = 0, height = 0;
  CallGetFormPageLayout(form, &pages, &width, &height);
  if (!(d = Data(form, false))) return;  // the hook may have let the form go
  pages = std::clamp(pages, 1, 32767);
  JFEDCHARBOX box = Scale();
  int pagePixelsX = std::max(0, JFEDPIXELOFCOORD(width, JFED_AXIS_X, &box));
  int pagePixelsY = std::max(0, JFEDPIXELOFCOORD(height, JFED_AXIS_Y, &box));
  InvalidatePageLines(form, *d);
  if (d->runMode) {
    d->pages = 0;
  } else {
    d->pages = pages;
    d->pageWidth = pagePixelsX;
    d->pageHeight = pagePixelsY;
  }
  int clientX = 0, clientY = 0;
  ClientSize(form, &clientX, &clientY);
  SetRangeKeepingPosition(form, SB_HORZ, pagePixelsX, clientX);
  SetRangeKeepingPosition(form, SB_VERT, static_cast<int>(std::min<long long>(32767LL, 1LL * pagePixelsY * pages)),
                          clientY);
  if ((d = Data(form, false))) InvalidatePageLines(form, *d);
}

void PaintPageLines(HWND form, HDC dc) {
  WindowData* d = Data(form, false);
  if (!d || !d->pages) return;
  POINT origin = JFEDGETFORMPOINT(form, 1);
  int width = 0, height = 0;
  ClientSize(form, &width, &height);
  HPEN pen = CreatePen(PS_DOT, 1, GetSysColor(COLOR_BTNSHADOW));
  HGDIOBJ old = SelectObject(dc, pen);
  if (d->pageWidth > 0) {
    int x = origin.x + d->pageWidth;
    MoveTo(dc, x, 0);
    LineTo(dc, x, height);
  }
  if (d->pageHeight > 0)
    for (int p = 1; p <= d->pages; ++p) {
      int y = origin.y + d->pageHeight * p;
      if (y < 0 || y >= height) continue;
      MoveTo(dc, 0, y);
      LineTo(dc, width, y);
    }
  SelectObject(dc, old);
  DeleteObject(pen);
}

// WM_HSCROLL and WM_VSCROLL of a form (Win16 packing: the code in wParam, the thumb
// position in the low word of lParam).
void FormScroll(HWND form, UINT msg, WPARAM wParam, LPARAM lParam) {
  int bar = msg == WM_HSCROLL ? SB_HORZ : SB_VERT;
  JFEDCHARBOX box = Scale();
  int line = std::max(1, JFEDPIXELOFCOORD(100, bar == SB_HORZ ? JFED_AXIS_X : JFED_AXIS_Y, &box));
  int clientX = 0, clientY = 0;
  ClientSize(form, &clientX, &clientY);
  int page = std::max(line, (bar == SB_HORZ ? clientX : clientY) - line);
  int low = 0, high = 0;
  GetScrollRange(form, bar, &low, &high);
  int position = GetScrollPos(form, bar);
  switch (LOWORD(wParam)) {
    case SB_LINEUP: position -= line; break;
    case SB_LINEDOWN: position += line; break;
    case SB_PAGEUP: position -= page; break;
    case SB_PAGEDOWN: position += page; break;
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK: position = static_cast<SHORT>(LOWORD(lParam)); break;
    case SB_TOP: position = low; break;
    case SB_BOTTOM: position = high; break;
    default: return;
  }
  ScrollTo(form, bar, position);
}

// The marked editor windows of a form: its children, and the columns of its tables.
std::vector<HWND> MarkedInForm(HWND form) {
  std::vector<HWND> out;
  for (HWND w = GetWindow(form, GW_CHILD); w; w = GetWindow(w, GW_HWNDNEXT)) {
    WindowData* d = Data(w, false);
    if (!d || !d->editorWindow) continue;
    if (d->marked) out.push_back(w);
    if (d->kind == JFED_KIND_TABLE)
      for (HWND c = GetWindow(w, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT))
        if (WindowData* cd = Data(c, false); cd && cd->editorWindow && cd->marked) out.push_back(c);
  }
  return out;
}

}  // namespace fed

extern "C" {

BOOL JFEDAUTOSCROLLMARKRECT(HWND window) {
  HWND form = fed::FormOf(window);
  if (!form) return FALSE;
  std::vector<HWND> marked = fed::MarkedInForm(form);
  if (marked.empty()) return FALSE;
  int left = 1 << 30, top = 1 << 30, right = -(1 << 30), bottom = -(1 << 30);
  for (HWND m : marked) {
    // A column window stands for the current cell only; its table shows where it is.
    HWND shown = JFEDWINDOWTYPE(m) == JFED_KIND_COLUMN ? GetParent(m) : m;
    RECT r;
    GetWindowRect(shown, &r);
    POINT a{r.left, r.top}, b{r.right, r.bottom};
    ScreenToClient(form, &a);
    ScreenToClient(form, &b);
    left = std::min<int>(left, a.x);
    top = std::min<int>(top, a.y);
    right = std::max<int>(right, b.x);
    bottom = std::max<int>(bottom, b.y);
  }
  int clientX = 0, clientY = 0;
  fed::ClientSize(form, &clientX, &clientY);
  // The nearest edge comes into view; a rectangle larger than the client shows its start.
  auto shift = [](int low, int high, int size) {
    if (low < 0) return low;
    if (high > size) return std::min(high - size, low);
    return 0;
  };
  int dx = shift(left, right, clientX), dy = shift(top, bottom, clientY);
  if (dx) fed::ScrollTo(form, SB_HORZ, GetScrollPos(form, SB_HORZ) + dx);
  if (dy) fed::ScrollTo(form, SB_VERT, GetScrollPos(form, SB_VERT) + dy);
  return TRUE;
}

BOOL JFEDERASEPAGELINES(HWND window) {
  HWND form = fed::FormOf(window);
  if (!form) return FALSE;
  fed::FormLayout(form);
  return TRUE;
}

BOOL JFEDINVALIDATEWINDOW(HWND window) {
  fed::WindowData* d = fed::Data(window, false);
  if (!d || !d->editorWindow) return FALSE;
  InvalidateRect(window, nullptr, TRUE);
  // The handles lie outside the window, on its parent.
  if (d->marked && GetParent(window)) {
    RECT r;
    JFEDGETWINDOWRECTINPARENT(window, &r);
    InflateRect(&r, 6, 6);
    InvalidateRect(GetParent(window), &r, TRUE);
  }
  return TRUE;
}

}  // extern "C"
