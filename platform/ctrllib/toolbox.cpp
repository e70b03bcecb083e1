// "QZToolbox": a grid of bitmap buttons of which at most one is down. The caller gives
// the grid (columns, rows), the cell size and each button's bitmap (which it keeps);
// a click on a button selects it and notifies TBXN_PICKED.
#include <algorithm>
#include <vector>

#include "platform/ctrllib/ctrllib_internal.h"

namespace ctrl {

namespace {

// Implements a window class whose state is one heap object per window, its pointer kept in the
// window's extra bytes from WM_NCCREATE to WM_NCDESTROY. The window procedure fetches that object
// first, changes it as the TBXM messages ask and invalidates the window, so that drawing happens
// in WM_PAINT. Painting and mouse hits both take their rectangles from the same cell calculation
// and therefore agree. The parent hears of clicks through WM_COMMAND, while a selection made by
// message goes unannounced.
struct Toolbox {
  HFONT font = nullptr;
  int columns = 1, rows = 1;
  int cellWidth = 24, cellHeight = 24;
  std::vector<WORD> bitmaps;
  int selected = -1;
};

// Null until WM_NCCREATE has stored the pointer, and again once WM_NCDESTROY has cleared it.
Toolbox* Get(HWND hwnd) { return reinterpret_cast<Toolbox*>(GetWindowLongPtr(hwnd, 0)); }

int Count(const Toolbox& t) { return t.columns * t.rows; }

// Buttons run row by row: with 3 columns of 24 by 24 cells, button 4 is column 1 of row 1, at (24,
// 24) to (48, 48). The division needs at least one column, which TBXM_SETGRID keeps.
RECT Cell(const Toolbox& t, int i) {
  int x = (i % t.columns) * t.cellWidth, y = (i / t.columns) * t.cellHeight;
  return Rect(x, y, x + t.cellWidth, y + t.cellHeight);
}

void Paint(HWND hwnd, Toolbox& t) {
  PAINTSTRUCT ps;
  HDC hdc = BeginPaint(hwnd, &ps);
  if (!hdc) return;
  RECT rc;
  GetClientRect(hwnd, &rc);
  FillRect(hdc, &rc, GetSysColorBrush(COLOR_BTNFACE));
  for (int i = 0; i < Count(t); ++i) {
    RECT cell = Cell(t, i);
    bool down = i == t.selected;
    if (down) {
      RECT in = cell;
      InflateRect(&in, -1, -1);
      HBRUSH light = CreateSolidBrush(RGB(224, 224, 224));
      FillRect(hdc, &in, light);
      DeleteObject(light);
    }
    CtrlDraw3DRect(hdc, &cell, down ? FALSE : TRUE, 1);
    // The bitmap list grows only as far as the highest index set, so it can be shorter than the
    // grid; cells beyond it are drawn as bare frames.
    HBITMAP b = i < static_cast<int>(t.bitmaps.size()) ? WordToHandle<HBITMAP>(t.bitmaps[i]) : nullptr;
    if (b) {
      BITMAP bm{};
      GetObject(b, sizeof bm, &bm);
      // Centred, and one pixel further right and down while pressed: a 16 pixel bitmap in a 24
      // pixel cell starts at 4, or at 5 when down.
      int x = cell.left + (t.cellWidth - bm.bmWidth) / 2 + (down ? 1 : 0);
      int y = cell.top + (t.cellHeight - bm.bmHeight) / 2 + (down ? 1 : 0);
      DrawBitmapAt(hdc, b, x, y);
    }
  }
  EndPaint(hwnd, &ps);
}

LRESULT CALLBACK ToolboxProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  Toolbox* tp = Get(hwnd);
  if (msg == WM_NCCREATE) {
    SetWindowLongPtr(hwnd, 0, reinterpret_cast<LONG_PTR>(new Toolbox));
    return DefWindowProc(hwnd, msg, wParam, lParam);
  }
  // Windows sends some messages, such as WM_GETMINMAXINFO, before WM_NCCREATE, when there is no
  // state yet.
  if (!tp) return DefWindowProc(hwnd, msg, wParam, lParam);
  Toolbox& t = *tp;
  // Read as signed, so a wParam of 0xFFFF means -1. Only the bitmap and select messages use it.
  int index = static_cast<int>(static_cast<SHORT>(LOWORD(wParam)));
  switch (msg) {
    case WM_NCDESTROY:
      SetWindowLongPtr(hwnd, 0, 0);
      delete tp;
      return DefWindowProc(hwnd, msg, wParam, lParam);
    case TBXM_SETGRID:
      t.columns = std::max(1, static_cast<int>(LOWORD(lParam)));
      t.rows = std::max(1, static_cast<int>(HIWORD(lParam)));
      // A smaller grid may no longer contain the selected button.
      if (t.selected >= Count(t)) t.selected = -1;
      InvalidateRect(hwnd, nullptr, TRUE);
      return 0;
    case TBXM_SETCELLSIZE:
      t.cellWidth = std::max(1, static_cast<int>(LOWORD(lParam)));
      t.cellHeight = std::max(1, static_cast<int>(HIWORD(lParam)));
      InvalidateRect(hwnd, nullptr, TRUE);
      return 0;
    case TBXM_SETBITMAP:
      // The limit bounds the list, not the grid, so bitmaps may be set before the grid is enlarged
      // to show them.
      if (index < 0 || index >= 256) return 0;
      if (static_cast<int>(t.bitmaps.size()) <= index) t.bitmaps.resize(index + 1, 0);
      t.bitmaps[index] = static_cast<WORD>(lParam);
      InvalidateRect(hwnd, nullptr, TRUE);
      return 1;
    case TBXM_SELECT: {
      int old = t.selected;
      // A nonzero lParam selects a button inside the grid, zero releases the button only if it is
      // the one down, and a negative index clears the selection either way. Anything else changes
      // nothing. The previous selection is returned.
      if (lParam && index >= 0 && index < Count(t)) t.selected = index;
      else if (!lParam && index == t.selected) t.selected = -1;
      else if (index < 0) t.selected = -1;
      if (old != t.selected) InvalidateRect(hwnd, nullptr, TRUE);
      return old;
    }
    case TBXM_GETSEL:
      return t.selected;
    case WM_SETFONT:
    case WM_GETFONT:
      return ControlFontMessage(hwnd, t.font, msg, wParam, lParam);
    case WM_PAINT:
      Paint(hwnd, t);
      return 0;
    case WM_ERASEBKGND:
      // Paint fills the whole client area itself, so erasing first would only flicker.
      return 1;
    case WM_LBUTTONDOWN: {
      POINT pt{static_cast<SHORT>(LOWORD(lParam)), static_cast<SHORT>(HIWORD(lParam))};
      for (int i = 0; i < Count(t); ++i) {
        RECT cell = Cell(t, i);
        if (!PtInRect(&cell, pt)) continue;
        if (t.selected != i) {
          t.selected = i;
          InvalidateRect(hwnd, nullptr, TRUE);
        }
        // Sent even when the button was already down, so the parent learns of repeated clicks too.
        if (HWND parent = GetParent(hwnd))
          SendMessage(parent, WM_COMMAND, GetWindowWord(hwnd, GWW_ID),
                      MAKELPARAM(HandleToWord(hwnd), TBXN_PICKED));
        return 0;
      }
      return 0;
    }
    default:
      return DefWindowProc(hwnd, msg, wParam, lParam);
  }
}

}  // namespace

bool RegisterToolbox() {
  return RegisterOwn("QZToolbox", ToolboxProc, sizeof(void*), CS_HREDRAW | CS_VREDRAW);
}

}  // namespace ctrl
