// Laying out and drawing menus in the Windows 3.x look: a white bar below the caption
// with the items in the system font, black text, the selection in the highlight
// colours, grayed items in gray; pop-ups with a check-mark column on the left, texts
// after a tab right-aligned in a second column, and an arrow for a cascading pop-up.
//
// The bar wraps: an item that does not fit the rest of its row, or one marked
// MF_MENUBREAK / MF_MENUBARBREAK, starts a new row, and the window's non-client area
// grows by a row (frame_paint.cpp). In a pop-up those marks start a new column, the
// MF_MENUBARBREAK one with a line before it.
#include <algorithm>

#include "platform/win/src/menus/menu_internal.h"
#include "platform/win/win_gdi.h"

namespace win::menu {

namespace {

constexpr int kBarPad = 8;       // each side of a bar item's text
constexpr int kCheckColumn = 16;
constexpr int kArrowColumn = 16;
constexpr int kTabGap = 16;
constexpr int kColumnBar = 2;  // the line before an MF_MENUBARBREAK column and its gap

// Holds a screen DC with the system font selected for as long as it lives, so layout measures text
// in the font the drawing functions select. `dc` must stay declared before `oldFont`, whose
// initialiser uses it. The destructor puts the old font back before the DC is released.
struct Measure {
  HDC dc;
  HGDIOBJ oldFont;
  Measure() : dc(GetDC(nullptr)), oldFont(SelectObject(dc, GetStockObject(SYSTEM_FONT))) {}
  ~Measure() {
    SelectObject(dc, oldFont);
    ReleaseDC(nullptr, dc);
  }
  int Width(const std::string& s) {
    // An empty string counts as width 0; LayoutPopup relies on that to leave out the second column
    // when no item has a tab text.
    if (s.empty()) return 0;
    SIZE sz{};
    GetTextExtentPoint(dc, s.c_str(), static_cast<int>(s.size()), &sz);
    return sz.cx;
  }
};

SIZE BitmapSize(const MenuItem& it) {
  // These two values are markers, not bitmap handles, so they must be caught before GetObject sees
  // them; their size comes from system metrics.
  if (it.data == kChildSysMenuBitmap || it.data == kRestoreBitmap)
    return SIZE{static_cast<SHORT>(GetSystemMetrics(SM_CXSIZE)), static_cast<SHORT>(GetSystemMetrics(SM_CYMENU))};
  BITMAP bm{};
  // A handle GetObject does not accept gives a zero size, so the item adds no bitmap width to the
  // layout.
  if (GetObject(reinterpret_cast<HGDIOBJ>(it.data), sizeof bm, &bm) == 0) return {0, 0};
  return {bm.bmWidth, bm.bmHeight};
}

// Cuts at the first tab or backspace and drops that character: "Open\tCtrl+O" becomes "Open" and
// "Ctrl+O". Without one, all the text is left and `right` is empty.
void SplitTab(const std::string& text, std::string* left, std::string* right) {
  size_t tab = text.find_first_of("\t\b");
  *left = tab == std::string::npos ? text : text.substr(0, tab);
  *right = tab == std::string::npos ? std::string() : text.substr(tab + 1);
}

// `r` is taken by value because DrawText wants a RECT it may write to. '&' marks are left in the
// text for DrawText to turn into underlines.
void DrawLabel(HDC hdc, const std::string& text, RECT r, UINT align) {
  DrawText(hdc, text.c_str(), static_cast<int>(text.size()), &r,
           align | DT_SINGLELINE | DT_VCENTER);
}

void DrawCheck(HDC hdc, const RECT& r, COLORREF color) {
  HPEN pen = CreatePen(PS_SOLID, 1, color);
  HGDIOBJ old = SelectObject(hdc, pen);
  // The mark stays inside the check column: with r.left 0 and a middle of 10 it runs (4,10),
  // (7,13), (13,7), and the second pass repeats it one pixel lower to thicken it.
  int cx = r.left + 4, cy = (r.top + r.bottom) / 2;
  for (int d = 0; d < 2; ++d) {
    MoveTo(hdc, cx, cy + d);
    LineTo(hdc, cx + 3, cy + 3 + d);
    LineTo(hdc, cx + 9, cy - 3 + d);
  }
  // The pen must be out of the DC before it is deleted.
  SelectObject(hdc, old);
  DeleteObject(pen);
}

void DrawArrow(HDC hdc, const RECT& r, COLORREF color) {
  HBRUSH brush = CreateSolidBrush(color);
  HPEN pen = CreatePen(PS_SOLID, 1, color);
  HGDIOBJ ob = SelectObject(hdc, brush), op = SelectObject(hdc, pen);
  // Keeps the triangle inside the arrow column: for r.right 100 its base is at 90 and its tip at
  // 94, while the column starts at 84.
  int x = r.right - 10, cy = (r.top + r.bottom) / 2;
  POINT pts[3] = {MakePoint(x, cy - 4), MakePoint(x + 4, cy), MakePoint(x, cy + 4)};
  Polygon(hdc, pts, 3);
  SelectObject(hdc, ob);
  SelectObject(hdc, op);
  DeleteObject(brush);
  DeleteObject(pen);
}

// The two bitmaps the MDI frame puts into its bar for a maximised child.
void DrawFrameBitmap(HDC hdc, const MenuItem& it, const RECT& r, bool selected) {
  RECT box = r;
  // The one-pixel inset leaves a rim of the background the caller has filled, highlighted when the
  // item is selected.
  InflateRect(&box, -1, -1);
  if (it.data == kChildSysMenuBitmap) {
    FillRect(hdc, &box, GetSysColorBrush(selected ? COLOR_HIGHLIGHT : COLOR_BTNFACE));
    RECT bar = MakeRect(box.left + 3, (box.top + box.bottom) / 2 - 1, box.right - 3, (box.top + box.bottom) / 2 + 2);
    FillRect(hdc, &bar, GetSysColorBrush(selected ? COLOR_HIGHLIGHTTEXT : COLOR_BTNTEXT));
    FrameRect(hdc, &box, GetSysColorBrush(COLOR_WINDOWFRAME));
    return;
  }
  // `selected` does not change this box; the selection shows only in the rim around it.
  FillRect(hdc, &box, GetSysColorBrush(COLOR_BTNFACE));
  FrameRect(hdc, &box, GetSysColorBrush(COLOR_WINDOWFRAME));
  HBRUSH b = GetSysColorBrush(COLOR_BTNTEXT);
  HGDIOBJ old = SelectObject(hdc, b);
  HGDIOBJ oldPen = SelectObject(hdc, GetStockObject(BLACK_PEN));
  int cx = (box.left + box.right) / 2, cy = (box.top + box.bottom) / 2;
  POINT up[3] = {MakePoint(cx - 4, cy - 1), MakePoint(cx, cy - 5), MakePoint(cx + 4, cy - 1)};
  POINT down[3] = {MakePoint(cx - 4, cy + 1), MakePoint(cx, cy + 5), MakePoint(cx + 4, cy + 1)};
  Polygon(hdc, up, 3);
  Polygon(hdc, down, 3);
  // Only the old objects are put back; system colour brushes and stock pens are shared and not
  // deleted here.
  SelectObject(hdc, old);
  SelectObject(hdc, oldPen);
}

void DrawBitmapItem(HDC hdc, const MenuItem& it, const RECT& r, bool selected) {
  if (it.data == kChildSysMenuBitmap || it.data == kRestoreBitmap) {
    DrawFrameBitmap(hdc, it, r, selected);
    return;
  }
  SIZE sz = BitmapSize(it);
  HDC mem = CreateCompatibleDC(hdc);
  HGDIOBJ old = SelectObject(mem, reinterpret_cast<HGDIOBJ>(it.data));
  // Copies unscaled from the top-left corner and cuts off what does not fit `r`. A selected bitmap
  // is shown inverted.
  BitBlt(hdc, r.left, r.top, std::min<int>(sz.cx, r.right - r.left),
         std::min<int>(sz.cy, r.bottom - r.top), mem, 0, 0, selected ? NOTSRCCOPY : SRCCOPY);
  SelectObject(mem, old);
  DeleteDC(mem);
}

}  // namespace

RECT MenuBarRect(HWND hwnd) {
  RECT none = MakeRect(0, 0, 0, 0);
  auto* w = win::detail::GetWindowPtr(hwnd);
  if (!w || !win::detail::HasMenuBar(w) || (w->style & WS_MINIMIZE)) return none;
  win::detail::Rect wr = win::detail::WindowOnScreen(w), cr = win::detail::ClientOnScreen(w);
  // Works back from the client area to window coordinates. With the client 42 below the window's
  // top, a border of 1 and a bar height of 18, the band runs from 23 to 41; the border row left
  // below it is where DrawMenuBarItems puts its line.
  int clientTop = cr.top - wr.top;
  int fx = cr.left - wr.left;
  int bottom = clientTop - GetSystemMetrics(SM_CYBORDER);
  return MakeRect(fx, bottom - MenuBarHeightOf(hwnd), wr.Width() - fx, bottom);
}

namespace {

// Places the bar's items into rows from `bar`'s top-left corner within its width; the
// rectangles go to `out` (one per item), the answer is the bar's height.
int PlaceBarItems(const Menu& m, const RECT& bar, std::vector<RECT>* out) {
  Measure measure;
  int rowH = GetSystemMetrics(SM_CYMENU);
  int x = bar.left, y = bar.top;
  // `helpFrom` equal to the item count means no MF_HELP item has been met.
  size_t rowStart = 0, helpFrom = m.items.size();
  out->assign(m.items.size(), RECT{});
  // From the MF_HELP item on, the items of its row sit against the right end.
  auto endRow = [&](size_t end) {
    // Only the row holding the first MF_HELP item is shifted. If that row ends at 340 in a bar
    // ending at 400, that item and those after it in the row move right by 60.
    if (helpFrom >= rowStart && helpFrom < end) {
      int shift = bar.right - x;
      if (shift > 0)
        for (size_t i = helpFrom; i < end; ++i) OffsetRect(&(*out)[i], shift, 0);
    }
  };
  for (size_t i = 0; i < m.items.size(); ++i) {
    const MenuItem& it = m.items[i];
    int width;
    if (it.flags & MF_BITMAP) {
      width = BitmapSize(it).cx;
    } else if (it.flags & MF_SEPARATOR) {
      width = kBarPad;
    } else {
      width = measure.Width(PlainText(it.text, nullptr)) + 2 * kBarPad;
    }
    bool breaks = (it.flags & (MF_MENUBREAK | MF_MENUBARBREAK)) || x + width > bar.right;
    // An item already first in its row stays there, so one wider than the bar, or a break mark on
    // the first item, leaves no empty row.
    if (breaks && i > rowStart) {
      // Must run before `rowStart` and `x` are reset, since it reads both.
      endRow(i);
      rowStart = i;
      x = bar.left;
      y += rowH;
    }
    if ((it.flags & MF_HELP) && helpFrom == m.items.size()) helpFrom = i;
    (*out)[i] = MakeRect(x, y, x + width, y + rowH);
    x += width;
  }
  endRow(m.items.size());
  // The last row is always counted, so even an empty menu gets a bar one row high.
  return y + rowH - bar.top;
}

}  // namespace

// Measures only: the rectangles are dropped and those stored in the items stay as the last layout
// left them. An unknown menu counts as one row.
int MenuBarHeight(HMENU menu, int width) {
  Menu* m = GetMenuPtr(menu);
  if (!m) return GetSystemMetrics(SM_CYMENU);
  std::vector<RECT> rects;
  return PlaceBarItems(*m, MakeRect(0, 0, width, 0), &rects);
}

int LayoutMenuBar(HMENU menu, const RECT& bar) {
  Menu* m = GetMenuPtr(menu);
  if (!m) return 0;
  std::vector<RECT> rects;
  int h = PlaceBarItems(*m, bar, &rects);
  for (size_t i = 0; i < m->items.size(); ++i) m->items[i].rect = rects[i];
  return h;
}

void DrawMenuBarItems(HDC hdc, HMENU menu, const RECT& bar) {
  Menu* m = GetMenuPtr(menu);
  // The band and its line are painted before the menu is checked, so the area is filled even
  // without a menu. The line lies just below `bar`, not inside it.
  FillRect(hdc, &bar, GetSysColorBrush(COLOR_MENU));
  RECT line = MakeRect(bar.left, bar.bottom, bar.right, bar.bottom + GetSystemMetrics(SM_CYBORDER));
  FillRect(hdc, &line, GetSysColorBrush(COLOR_WINDOWFRAME));
  if (!m) return;
  LayoutMenuBar(menu, bar);
  HGDIOBJ oldFont = SelectObject(hdc, GetStockObject(SYSTEM_FONT));
  int oldMode = SetBkMode(hdc, TRANSPARENT);
  for (const MenuItem& it : m->items) {
    // A copy, so clipping to the band does not alter the stored rectangle.
    RECT r = it.rect;
    // Rows past the band the frame has for now wait for DrawMenuBar to make room.
    if (r.left >= bar.right || r.top >= bar.bottom) continue;
    r.right = std::min(r.right, bar.right);
    if (it.hilite) FillRect(hdc, &r, GetSysColorBrush(COLOR_HIGHLIGHT));
    if (it.flags & MF_BITMAP) {
      DrawBitmapItem(hdc, it, r, it.hilite);
      continue;
    }
    if (it.flags & MF_SEPARATOR) continue;
    // Gray wins over the highlight: a selected grayed item gets the highlight background but keeps
    // gray text.
    COLORREF color = (it.flags & MF_GRAYED)  ? GetSysColor(COLOR_GRAYTEXT)
                     : it.hilite             ? GetSysColor(COLOR_HIGHLIGHTTEXT)
                                             : GetSysColor(COLOR_MENUTEXT);
    SetTextColor(hdc, color);
    std::string left, right;
    SplitTab(it.text, &left, &right);
    // Only the part before a tab is drawn on the bar.
    DrawLabel(hdc, left, r, DT_CENTER);
  }
  SetBkMode(hdc, oldMode);
  SelectObject(hdc, oldFont);
}

SIZE LayoutPopup(HMENU menu) {
  Menu* m = GetMenuPtr(menu);
  if (!m) return {0, 0};
  Measure measure;
  int itemH = GetSystemMetrics(SM_CYMENU);
  int sepH = itemH / 2;
  // Columns: a new one at each MF_MENUBREAK / MF_MENUBARBREAK item.
  int x = 0, height = 0;
  for (size_t first = 0; first < m->items.size();) {
    // Starting one past `first` keeps the column's own break mark from ending it at once, so each
    // pass takes at least one item.
    size_t end = first + 1;
    while (end < m->items.size() && !(m->items[end].flags & (MF_MENUBREAK | MF_MENUBARBREAK))) ++end;
    if (first > 0 && (m->items[first].flags & MF_MENUBARBREAK)) x += kColumnBar;
    int leftW = 0, rightW = 0;
    for (size_t i = first; i < end; ++i) {
      const MenuItem& it = m->items[i];
      if (it.flags & MF_BITMAP) {
        leftW = std::max<int>(leftW, BitmapSize(it).cx);
      } else if (!(it.flags & MF_SEPARATOR)) {
        std::string l, r;
        // Measured without '&' marks, which take no room when drawn.
        SplitTab(PlainText(it.text, nullptr), &l, &r);
        leftW = std::max(leftW, measure.Width(l));
        rightW = std::max(rightW, measure.Width(r));
      }
    }
    // All items of a column share this width. Texts of 50 and 40 give 16 + 50 + 16 + 40 + 16 =
    // 138; without a second text it is 82.
    int width = kCheckColumn + leftW + (rightW ? kTabGap + rightW : 0) + kArrowColumn;
    int y = 0;
    for (size_t i = first; i < end; ++i) {
      MenuItem& it = m->items[i];
      int h = (it.flags & MF_SEPARATOR) ? sepH
              : (it.flags & MF_BITMAP)  ? std::max<int>(itemH, BitmapSize(it).cy)
                                        : itemH;
      it.rect = MakeRect(x, y, x + width, y + h);
      y += h;
    }
    // Columns may differ in height; the tallest one sets the window's.
    height = std::max(height, y);
    x += width;
    first = end;
  }
  return SIZE{static_cast<SHORT>(x), static_cast<SHORT>(height)};
}

void DrawPopupItems(HDC hdc, HMENU menu) {
  Menu* m = GetMenuPtr(menu);
  if (!m) return;
  LayoutPopup(menu);
  HGDIOBJ oldFont = SelectObject(hdc, GetStockObject(SYSTEM_FONT));
  int oldMode = SetBkMode(hdc, TRANSPARENT);
  for (const MenuItem& it : m->items) {
    RECT r = it.rect;
    // The test on r.left skips a mark on the first column, which starts at 0 and has no gap before
    // it. For a column at 140 the line covers pixel 138 and 139 stays free; 0x7FFF, the largest
    // 16-bit coordinate, takes it past the bottom of the window.
    if ((it.flags & MF_MENUBARBREAK) && r.left >= kColumnBar) {
      RECT line = MakeRect(r.left - kColumnBar, 0, r.left - kColumnBar + 1, 0x7FFF);
      FillRect(hdc, &line, GetSysColorBrush(COLOR_MENUTEXT));
    }
    if (it.flags & MF_SEPARATOR) {
      RECT line = MakeRect(r.left, (r.top + r.bottom) / 2, r.right, (r.top + r.bottom) / 2 + 1);
      // Separators are painted in the menu colour even when `hilite` is set.
      FillRect(hdc, &r, GetSysColorBrush(COLOR_MENU));
      FillRect(hdc, &line, GetSysColorBrush(COLOR_MENUTEXT));
      continue;
    }
    FillRect(hdc, &r, GetSysColorBrush(it.hilite ? COLOR_HIGHLIGHT : COLOR_MENU));
    COLORREF color = (it.flags & MF_GRAYED)  ? GetSysColor(COLOR_GRAYTEXT)
                     : it.hilite             ? GetSysColor(COLOR_HIGHLIGHTTEXT)
                                             : GetSysColor(COLOR_MENUTEXT);
    SetTextColor(hdc, color);
    if (it.flags & MF_CHECKED) DrawCheck(hdc, r, color);
    if (it.flags & MF_BITMAP) {
      RECT br = MakeRect(r.left + kCheckColumn, r.top, r.right - kArrowColumn, r.bottom);
      DrawBitmapItem(hdc, it, br, it.hilite);
    } else {
      std::string left, right;
      SplitTab(it.text, &left, &right);
      // Both texts share this rectangle, one aligned left and one right. LayoutPopup made it wide
      // enough for the widest of each plus kTabGap, so they do not meet.
      RECT lr = MakeRect(r.left + kCheckColumn, r.top, r.right - kArrowColumn, r.bottom);
      DrawLabel(hdc, left, lr, DT_LEFT);
      if (!right.empty()) DrawLabel(hdc, right, lr, DT_RIGHT);
    }
    if (it.popup) DrawArrow(hdc, r, color);
  }
  SetBkMode(hdc, oldMode);
  SelectObject(hdc, oldFont);
}

}  // namespace win::menu
