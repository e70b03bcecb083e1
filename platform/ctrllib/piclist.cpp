// "PicList21": a horizontal row of items, each a picture (a bitmap the caller keeps) or
// an AND/OR connector, with a data word per item and a selection that is always one run
// of consecutive items.
//
// The user selects with the mouse (shift extends the run from the anchor) or the arrow
// keys, switches a connector by clicking it or with the space bar (PLN_EDIT), and drags
// a picture to another place: the item moves, and PLM_GETDRAG answers
// MAKELONG(from, to) where `to` is the gap it was dropped in (counted in the old order),
// so that it now stands at `to`, or at `to` - 1 when it moved towards the end.
#include <algorithm>
#include <memory>
#include <vector>

#include "platform/ctrllib/ctrllib_internal.h"

namespace ctrl {

namespace {

// `picture` is used by pictures only and `state` by connectors only (0 shows AND, 1 shows OR).
// `data` is the caller's word, which the control merely stores and searches.
struct Item {
  int kind = PLK_PICTURE;
  // A bitmap handle in 16-bit form. The control never deletes it, so the caller keeps it alive
  // while the item exists.
  WORD picture = 0;
  int state = 0;
  SHORT data = 0;
};

struct PicList {
  HFONT font = nullptr;
  std::vector<Item> items;
  // An inclusive run; `first` and `last` are both -1 when nothing is selected. `anchor` is the end
  // that stays fixed while shift extends the run.
  int first = -1, last = -1, anchor = -1;
  int focus = 0;
  int scroll = 0;  // pixels scrolled to the left
  // `dragFrom` is the picture under a pressed button, or -1. The other two keep the last completed
  // move for PLM_GETDRAG.
  int dragFrom = -1, lastFrom = -1, lastTo = -1;
  // Set only after the pointer has moved far enough, so that a plain click moves nothing.
  bool dragging = false;
  POINT downAt{};
};

constexpr int kGap = 4;
constexpr int kConnectorWidth = 34;

PicList* Get(HWND hwnd) { return reinterpret_cast<PicList*>(GetWindowLongPtr(hwnd, 0)); }

void Notify(HWND hwnd, int code) {
  if (HWND parent = GetParent(hwnd))
    SendMessage(parent, WM_COMMAND, GetWindowWord(hwnd, GWW_ID), MAKELPARAM(HandleToWord(hwnd), code));
}

// Asks GDI on each call instead of caching. A picture that cannot be read counts as 16 pixels
// wide, so its item can still be hit and selected.
int ItemWidth(const Item& it) {
  if (it.kind == PLK_CONNECTOR) return kConnectorWidth;
  BITMAP bm{};
  HBITMAP b = WordToHandle<HBITMAP>(it.picture);
  if (b && GetObject(b, sizeof bm, &bm)) return bm.bmWidth;
  return 16;
}

// Left edges of the items in client coordinates, plus the right end of the last one.
std::vector<int> Edges(const PicList& p) {
  std::vector<int> x;
  // With widths 20 and 34 and no scrolling the result is 4, 28, 66. The extra last entry includes
  // a gap, which lets callers use e[i + 1] for the last item too.
  int at = kGap - p.scroll;
  for (const Item& it : p.items) {
    x.push_back(at);
    at += ItemWidth(it) + kGap;
  }
  x.push_back(at);
  return x;
}

int HitItem(const PicList& p, int x) {
  std::vector<int> e = Edges(p);
  // Each item owns half the gap on either side, so there are no dead spots between items: with
  // edges 4, 28, 66 item 0 takes x from 2 to 25 and item 1 from 26 to 63.
  for (size_t i = 0; i < p.items.size(); ++i)
    if (x >= e[i] - kGap / 2 && x < e[i + 1] - kGap / 2) return static_cast<int>(i);
  return -1;
}

// The gap nearest to x: 0 before the first item .. count after the last.
int HitGap(const PicList& p, int x) {
  std::vector<int> e = Edges(p);
  // Compares x with each item's middle. For edges 4, 28, 66 the middles are 14 and 45: x = 10
  // gives gap 0, x = 30 gives gap 1 and x = 50 gives gap 2.
  for (size_t i = 0; i < p.items.size(); ++i)
    if (x < (e[i] + e[i + 1] - kGap) / 2) return static_cast<int>(i);
  return static_cast<int>(p.items.size());
}

// Changes only the scroll offset; callers must invalidate the control themselves.
void EnsureVisible(HWND hwnd, PicList& p, int index) {
  if (index < 0 || index >= static_cast<int>(p.items.size())) return;
  RECT rc;
  GetClientRect(hwnd, &rc);
  std::vector<int> e = Edges(p);
  // Adding the scroll back gives positions independent of it, with a gap on each side. With edges
  // 4, 28, 66 and a client width of 50, item 1 spans 24 to 66, so the scroll becomes 16.
  int left = e[index] + p.scroll - kGap, right = e[index + 1] + p.scroll;
  if (left < p.scroll) p.scroll = left;
  else if (right > p.scroll + rc.right) p.scroll = std::max(0, right - rc.right);
}

// A `first` outside the list clears the selection, and a negative `last` selects one item. With 4
// items, (3, 1) becomes 1..3, (2, -1) becomes 2..2 and (1, 9) becomes 1..3. Anchor and focus are
// left to the caller.
void SetSelection(PicList& p, int first, int last) {
  int n = static_cast<int>(p.items.size());
  if (first < 0 || first >= n) {
    p.first = p.last = -1;
    return;
  }
  last = std::clamp(last < 0 ? first : last, 0, n - 1);
  if (last < first) std::swap(first, last);
  p.first = first;
  p.last = last;
}

// Keeps the selection on existing items after a removal at `index`.
void AfterRemove(PicList& p, int index) {
  if (p.first < 0) return;
  int first = p.first, last = p.last;
  // For a run 2..4, removing item 1 gives 1..3 and removing item 3 gives 2..3. Removing the only
  // selected item leaves last below first, which clears the selection.
  if (index < first) --first, --last;
  else if (index <= last) --last;
  if (last < first) first = last = -1;
  SetSelection(p, first, last);
  p.anchor = p.first;
}

void Paint(HWND hwnd, PicList& p) {
  PAINTSTRUCT ps;
  HDC hdc = BeginPaint(hwnd, &ps);
  if (!hdc) return;
  RECT rc;
  GetClientRect(hwnd, &rc);
  FillRect(hdc, &rc, GetSysColorBrush(IsWindowEnabled(hwnd) ? COLOR_WINDOW : COLOR_BTNFACE));
  HFONT font = reinterpret_cast<HFONT>(SendMessage(hwnd, WM_GETFONT, 0, 0));
  HGDIOBJ oldFont = font ? SelectObject(hdc, font) : nullptr;
  SetBkMode(hdc, TRANSPARENT);
  std::vector<int> e = Edges(p);
  for (size_t i = 0; i < p.items.size(); ++i) {
    const Item& it = p.items[i];
    int w = ItemWidth(it);
    // Includes half the gap on both sides, so the cells of a selected run touch and form one band.
    RECT cell = Rect(e[i] - kGap / 2, rc.top, e[i] + w + kGap / 2, rc.bottom);
    bool selected = p.first >= 0 && static_cast<int>(i) >= p.first && static_cast<int>(i) <= p.last;
    if (selected) FillRect(hdc, &cell, GetSysColorBrush(COLOR_HIGHLIGHT));
    if (it.kind == PLK_CONNECTOR) {
      RECT box = Rect(e[i], rc.top + (rc.bottom - rc.top) / 2 - 9, e[i] + w, rc.top + (rc.bottom - rc.top) / 2 + 9);
      FillRect(hdc, &box, GetSysColorBrush(COLOR_BTNFACE));
      CtrlDraw3DRect(hdc, &box, TRUE, 1);
      SetTextColor(hdc, GetSysColor(COLOR_BTNTEXT));
      DrawText(hdc, it.state ? "OR" : "AND", -1, &box, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    } else if (HBITMAP b = WordToHandle<HBITMAP>(it.picture)) {
      BITMAP bm{};
      GetObject(b, sizeof bm, &bm);
      DrawBitmapAt(hdc, b, e[i], rc.top + (rc.bottom - rc.top - bm.bmHeight) / 2);
    }
    if (GetFocus() == hwnd && static_cast<int>(i) == p.focus) DrawFocusRect(hdc, &cell);
  }
  if (p.dragging) {
    int gap = -1;
    // A paint message carries no mouse position, so the drop gap is found from the cursor itself.
    POINT pt;
    GetCursorPos(&pt);
    ScreenToClient(hwnd, &pt);
    gap = HitGap(p, pt.x);
    // `gap` may equal the item count, for which Edges has its extra entry. The two-pixel bar sits
    // in the middle of the gap: an edge at 28 puts it at 25 and 26.
    int x = e[gap] - kGap / 2 - 1;
    RECT mark = Rect(x, rc.top + 2, x + 2, rc.bottom - 2);
    FillRect(hdc, &mark, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
  }
  if (oldFont) SelectObject(hdc, oldFont);
  EndPaint(hwnd, &ps);
}

// A click or a key moved the selection to `index` (extended from the anchor when asked).
void SelectByUser(HWND hwnd, PicList& p, int index, bool extend) {
  int oldFirst = p.first, oldLast = p.last;
  // The anchor stays put while extending: from anchor 2, shift to 4 selects 2..4 and then shift to
  // 1 selects 1..2. Without an anchor, an extending click acts as a plain one and sets it.
  if (extend && p.anchor >= 0) SetSelection(p, std::min(p.anchor, index), std::max(p.anchor, index));
  else {
    SetSelection(p, index, index);
    p.anchor = index;
  }
  p.focus = index;
  EnsureVisible(hwnd, p, index);
  InvalidateRect(hwnd, nullptr, TRUE);
  // Sent last, when focus and scroll are settled, and only if the run really changed.
  if (p.first != oldFirst || p.last != oldLast) Notify(hwnd, PLN_SELCHANGE);
}

// `index` must name an existing connector, which callers check. The selection is not touched.
void ToggleConnector(HWND hwnd, PicList& p, int index) {
  p.items[index].state = p.items[index].state ? 0 : 1;
  InvalidateRect(hwnd, nullptr, TRUE);
  Notify(hwnd, PLN_EDIT);
}

LRESULT CALLBACK PicListProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  PicList* pp = Get(hwnd);
  if (msg == WM_NCCREATE) {
    SetWindowLongPtr(hwnd, 0, reinterpret_cast<LONG_PTR>(new PicList));
    return DefWindowProc(hwnd, msg, wParam, lParam);
  }
  if (!pp) return DefWindowProc(hwnd, msg, wParam, lParam);
  PicList& p = *pp;
  int n = static_cast<int>(p.items.size());
  // Decoded ahead of the switch for the messages that carry an item index; for the others neither
  // `index` nor `valid` has a meaning.
  int index = static_cast<int>(static_cast<SHORT>(LOWORD(wParam)));
  bool valid = index >= 0 && index < n;
  switch (msg) {
    case WM_NCDESTROY:
      SetWindowLongPtr(hwnd, 0, 0);
      delete pp;
      return DefWindowProc(hwnd, msg, wParam, lParam);
    case PLM_APPEND:
    case PLM_INSERT: {
      Item it;
      it.kind = static_cast<int>(wParam) == PLK_CONNECTOR ? PLK_CONNECTOR : PLK_PICTURE;
      WORD value = msg == PLM_APPEND ? static_cast<WORD>(lParam) : LOWORD(lParam);
      if (it.kind == PLK_CONNECTOR) it.state = value ? 1 : 0;
      else it.picture = value;
      int at = n;
      // The position is the signed high word; a negative one inserts at the front and one past the
      // end appends.
      if (msg == PLM_INSERT) at = std::clamp(static_cast<int>(static_cast<SHORT>(HIWORD(lParam))), 0, n);
      p.items.insert(p.items.begin() + at, it);
      // Keeps the selection on the same items. With a run 1..2, inserting at 1 gives 2..3,
      // inserting at 2 puts the new item inside the run as 1..3, and inserting at 3 changes
      // nothing.
      if (p.first >= 0 && at <= p.last) {
        if (at <= p.first) ++p.first;
        ++p.last;
      }
      InvalidateRect(hwnd, nullptr, TRUE);
      return static_cast<LRESULT>(p.items.size());
    }
    case PLM_REMOVE:
      if (!valid) return -1;
      p.items.erase(p.items.begin() + index);
      // Has to follow the erase, because SetSelection checks against the new item count.
      AfterRemove(p, index);
      p.focus = std::min(p.focus, std::max(0, static_cast<int>(p.items.size()) - 1));
      InvalidateRect(hwnd, nullptr, TRUE);
      return static_cast<LRESULT>(p.items.size());
    case PLM_RESET:
      p.items.clear();
      p.first = p.last = p.anchor = -1;
      p.focus = p.scroll = 0;
      InvalidateRect(hwnd, nullptr, TRUE);
      return 0;
    case PLM_GETSEL:
      // With no selection both words are 0xFFFF. Going through DWORD keeps the value from being
      // sign-extended where LRESULT is wider than 32 bits.
      return static_cast<LRESULT>(static_cast<DWORD>(MAKELONG(static_cast<WORD>(p.first), static_cast<WORD>(p.last))));
    case PLM_SETSEL: {
      int first = static_cast<SHORT>(LOWORD(lParam)), last = static_cast<SHORT>(HIWORD(lParam));
      // Clearing is asked for by -1 or by a negative first word; a negative last word alone
      // selects just the first item. No notification is sent.
      if (lParam == -1 || first < 0) SetSelection(p, -1, -1);
      else SetSelection(p, first, last);
      p.anchor = p.first;
      if (p.first >= 0) {
        p.focus = p.first;
        EnsureVisible(hwnd, p, p.first);
      }
      InvalidateRect(hwnd, nullptr, TRUE);
      return p.first;
    }
    case PLM_SELECTPICTURE: {
      int found = -1;
      // An item's data word takes precedence; only if no picture carries the value is it read as a
      // position.
      for (int i = 0; i < n && found < 0; ++i)
        if (p.items[i].kind == PLK_PICTURE && p.items[i].data == index) found = i;
      // `k` counts pictures only, since && skips the increment for connectors. In picture,
      // connector, picture, position 1 is therefore item 2.
      for (int i = 0, k = 0; i < n && found < 0; ++i)
        if (p.items[i].kind == PLK_PICTURE && k++ == index) found = i;
      SetSelection(p, found, found);
      p.anchor = p.first;
      if (found >= 0) {
        p.focus = found;
        EnsureVisible(hwnd, p, found);
      }
      InvalidateRect(hwnd, nullptr, TRUE);
      return found;
    }
    case PLM_GETCOUNT:
      return n;
    case PLM_GETDATA:
      return valid ? p.items[index].data : -1;
    case PLM_SETDATA:
      if (!valid) return -1;
      p.items[index].data = static_cast<SHORT>(LOWORD(lParam));
      return 0;
    case PLM_GETPICTURE:
      return valid ? p.items[index].picture : 0;
    case PLM_SETSTATE:
      if (!valid || p.items[index].kind != PLK_CONNECTOR) return -1;
      p.items[index].state = lParam ? 1 : 0;
      InvalidateRect(hwnd, nullptr, TRUE);
      return 0;
    case PLM_GETSTATE:
      return valid && p.items[index].kind == PLK_CONNECTOR ? p.items[index].state : -1;
    case PLM_GETDRAG:
      return static_cast<LRESULT>(static_cast<DWORD>(MAKELONG(static_cast<WORD>(p.lastFrom), static_cast<WORD>(p.lastTo))));
    case WM_SETFONT:
    case WM_GETFONT:
      return ControlFontMessage(hwnd, p.font, msg, wParam, lParam);
    case WM_PAINT:
      Paint(hwnd, p);
      return 0;
    case WM_ERASEBKGND:
      return 1;
    case WM_GETDLGCODE:
      // Keeps a dialog from taking the arrow keys and characters for its own navigation.
      return DLGC_WANTARROWS | DLGC_WANTCHARS;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
      InvalidateRect(hwnd, nullptr, FALSE);
      return 0;
    case WM_LBUTTONDOWN: {
      SetFocus(hwnd);
      int hit = HitItem(p, static_cast<SHORT>(LOWORD(lParam)));
      if (hit < 0) return 0;
      // A plain click on a connector switches it without selecting it; with shift the connector is
      // treated like any item, so a run can end on it.
      if (p.items[hit].kind == PLK_CONNECTOR && !(wParam & MK_SHIFT)) {
        p.focus = hit;
        ToggleConnector(hwnd, p, hit);
        return 0;
      }
      // Pressing the one selected item changes nothing, while pressing inside a longer run narrows
      // it to that item.
      bool inSelection = p.first >= 0 && hit >= p.first && hit <= p.last && p.first == p.last;
      if (!inSelection || (wParam & MK_SHIFT)) SelectByUser(hwnd, p, hit, (wParam & MK_SHIFT) != 0);
      if (!(wParam & MK_SHIFT) && p.items[hit].kind == PLK_PICTURE) {
        p.dragFrom = hit;
        p.downAt = {static_cast<SHORT>(LOWORD(lParam)), static_cast<SHORT>(HIWORD(lParam))};
        SetCapture(hwnd);
      }
      return 0;
    }
    case WM_MOUSEMOVE:
      if (p.dragFrom >= 0 && !p.dragging) {
        int dx = static_cast<SHORT>(LOWORD(lParam)) - p.downAt.x;
        // Movement of up to 3 pixels either way still counts as a click.
        if (dx > 3 || dx < -3) p.dragging = true;
      }
      if (p.dragging) InvalidateRect(hwnd, nullptr, FALSE);
      return 0;
    case WM_LBUTTONUP: {
      if (p.dragFrom < 0) return 0;
      int from = p.dragFrom;
      bool dragged = p.dragging;
      // The drag is ended before capture is released or the parent is told, so messages sent by
      // either see a settled state.
      p.dragFrom = -1;
      p.dragging = false;
      if (GetCapture() == hwnd) ReleaseCapture();
      InvalidateRect(hwnd, nullptr, TRUE);
      if (!dragged) return 0;
      int to = HitGap(p, static_cast<SHORT>(LOWORD(lParam)));
      // Both gaps beside the item leave it where it is: for item 2 these are gaps 2 and 3.
      if (to == from || to == from + 1) return 0;
      Item moved = p.items[from];
      p.items.erase(p.items.begin() + from);
      // Erasing the item shifts later gaps down by one. With A B C D, moving A to gap 3 inserts at
      // 2 and gives B C A D; moving D to gap 1 inserts at 1 and gives A D B C.
      int at = to > from ? to - 1 : to;
      p.items.insert(p.items.begin() + at, moved);
      // Stored before the notification so that the parent can send PLM_GETDRAG from its handler.
      p.lastFrom = from;
      p.lastTo = to;
      SetSelection(p, at, at);
      p.anchor = p.focus = at;
      Notify(hwnd, PLN_DRAGGED);
      return 0;
    }
    // Abandons the drag with the items in their old order; the redraw removes the drop marker.
    case WM_CANCELMODE:
      p.dragFrom = -1;
      p.dragging = false;
      if (GetCapture() == hwnd) ReleaseCapture();
      InvalidateRect(hwnd, nullptr, TRUE);
      return 0;
    case WM_LBUTTONDBLCLK: {
      int hit = HitItem(p, static_cast<SHORT>(LOWORD(lParam)));
      // The second press of a quick pair arrives as a double click, not as a button press, so it
      // must toggle here too or two fast clicks would switch the connector only once.
      if (hit >= 0 && p.items[hit].kind == PLK_CONNECTOR) ToggleConnector(hwnd, p, hit);
      else if (hit >= 0) Notify(hwnd, PLN_EDIT);
      return 0;
    }
    case WM_KEYDOWN: {
      if (n == 0) return 0;
      bool shift = GetKeyState(VK_SHIFT) < 0;
      int to = p.focus;
      if (wParam == VK_LEFT) to = std::max(0, p.focus - 1);
      else if (wParam == VK_RIGHT) to = std::min(n - 1, p.focus + 1);
      else if (wParam == VK_HOME) to = 0;
      else if (wParam == VK_END) to = n - 1;
      else if (wParam == VK_SPACE) {
        // Space works on the focused item, which need not be selected.
        if (p.focus < n && p.items[p.focus].kind == PLK_CONNECTOR) ToggleConnector(hwnd, p, p.focus);
        return 0;
      } else return 0;
      SelectByUser(hwnd, p, to, shift);
      return 0;
    }
    default:
      return DefWindowProc(hwnd, msg, wParam, lParam);
  }
}

}  // namespace

bool RegisterPicList() {
  // CS_DBLCLKS is required for WM_LBUTTONDBLCLK to arrive at all.
  return RegisterOwn("PicList21", PicListProc, sizeof(void*), CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW);
}

}  // namespace ctrl
