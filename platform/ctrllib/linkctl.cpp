// "LinkCtl21": the operator picker that stands between two lists. It shows the current
// operator in a box in its middle and, for each side, a line from the box to one row of
// the list beside it, with an outer-join mark at the line's outer end (unless the style
// has LKS_NOOUTERMARKS).
//
// Rows are counted from the side list's first visible row; their height and vertical
// place come from the nearest list box on that side, so the line meets the row's middle.
// The user picks the operator by clicking the box (left: next, right: previous) or with
// the arrow keys (LKN_OPERATORCHANGED); drags a line end to another row (LKN_LINEMOVED*);
// clicks a side without a line (LKN_SELECTFIRST*: the dialog selects the first visible row
// and gives the line); and toggles a side's outer-join mark by clicking it (LKN_OUTERCHANGED).
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "platform/ctrllib/ctrllib_internal.h"

namespace ctrl {

namespace {

// `line` is the row the side's line leads to, or -1 for no line. `limit` is the highest row a line
// may take; a negative limit forbids a line altogether. `outer` is 1 while the outer-join mark is
// set.
struct Side {
  int line = -1;
  // The largest value a signed 16-bit word can carry, so rows are in effect unlimited until
  // LKM_SETROWLIMIT.
  int limit = 0x7FFF;
  int outer = 0;
};

// State of one control window, allocated in WM_NCCREATE and freed in WM_NCDESTROY. `sides` is
// indexed by side number minus one. `current` is -1 only while there are no operators.
struct LinkCtl {
  HFONT font = nullptr;
  std::vector<std::string> operators;
  int current = -1;
  // A `textChars` of 0 means no width was set, and OperatorBox then takes half the control.
  int textChars = 0, unitsPerChar = 4;
  Side sides[2];
  int dragSide = 0;  // 1 or 2 while the user drags a line end
};

constexpr int kMarkSize = 8;

// Null before WM_NCCREATE and after WM_NCDESTROY; the window procedure passes messages to
// DefWindowProc in that state.
LinkCtl* Get(HWND hwnd) { return reinterpret_cast<LinkCtl*>(GetWindowLongPtr(hwnd, 0)); }

// SendMessage runs the parent's handler before it returns, and that handler may query or change
// this control. Callers therefore finish updating their state first.
void Notify(HWND hwnd, int code) {
  if (HWND parent = GetParent(hwnd))
    SendMessage(parent, WM_COMMAND, GetWindowWord(hwnd, GWW_ID), MAKELPARAM(HandleToWord(hwnd), code));
}

bool IsListBox(HWND w) {
  char buf[64];
  GetClassName(w, buf, sizeof buf);
  return lstrcmpi(buf, "LISTBOX") == 0 || lstrcmpi(buf, "QZListBox21") == 0;
}

// The list box on that side of the control: the nearest one that overlaps it vertically.
HWND SideList(HWND hwnd, int side) {
  HWND parent = GetParent(hwnd);
  if (!parent) return nullptr;
  RECT me;
  GetWindowRect(hwnd, &me);
  HWND best = nullptr;
  int bestGap = 0x7FFFFFFF;
  for (HWND w = GetWindow(parent, GW_CHILD); w; w = GetWindow(w, GW_HWNDNEXT)) {
    if (w == hwnd || !IsListBox(w)) continue;
    RECT r;
    GetWindowRect(w, &r);
    // Screen coordinates are used throughout, since the two windows have separate client origins.
    // A list that only touches the control's top or bottom edge does not overlap it.
    if (r.bottom <= me.top || r.top >= me.bottom) continue;
    int gap = side == LK_LEFT ? me.left - r.right : r.left - me.right;
    // An overlap of up to two pixels still counts as being beside the control. Of two lists with
    // equal gaps the first in the sibling order wins.
    if (gap < -2 || gap >= bestGap) continue;
    bestGap = gap;
    best = w;
  }
  return best;
}

// Measures the font that WM_GETFONT reports, or the DC's default when there is none. The result is
// at least 1, so it can serve as a row height.
int FontHeight(HWND hwnd) {
  HDC hdc = GetDC(hwnd);
  HFONT font = reinterpret_cast<HFONT>(SendMessage(hwnd, WM_GETFONT, 0, 0));
  HGDIOBJ old = font ? SelectObject(hdc, font) : nullptr;
  TEXTMETRIC tm{};
  GetTextMetrics(hdc, &tm);
  if (old) SelectObject(hdc, old);
  ReleaseDC(hwnd, hdc);
  return std::max<int>(1, tm.tmHeight);
}

// The client y of the middle of a row of a side, or -1 when the row cannot be shown.
int RowY(HWND hwnd, int side, int row) {
  if (row < 0) return -1;
  int height = FontHeight(hwnd), top = 0;
  if (HWND list = SideList(hwnd, side)) {
    // The height of item 0 stands for all rows. Without a list, or with an answer of 0 or less,
    // the font height stays in use.
    LRESULT h = SendMessage(list, LB_GETITEMHEIGHT, 0, 0);
    if (h > 0) height = static_cast<int>(h);
    // Maps the list's client origin into this control; the result is negative when the list starts
    // higher up.
    POINT pt{0, 0};
    ClientToScreen(list, &pt);
    ScreenToClient(hwnd, &pt);
    top = pt.y;
  }
  // With top = -20 and a height of 16, row 2 gives -20 + 32 + 8 = 20.
  return top + row * height + height / 2;
}

// The row of a side whose middle is nearest to y, kept within the side's limit.
int RowAt(HWND hwnd, int side, int y, const Side& s) {
  // Two neighbouring middles reveal both the row height and the top of row 0. Middles at 8 and 24
  // mean a height of 16 and a top of 0, so y = 40 falls in row 40 / 16 = 2. Positions above the
  // first row are clamped to 0.
  int row0 = RowY(hwnd, side, 0), row1 = RowY(hwnd, side, 1);
  int height = std::max(1, row1 - row0);
  int row = (y - (row0 - height / 2)) / height;
  return std::clamp(row, 0, std::max(0, s.limit));
}

RECT OperatorBox(HWND hwnd, const LinkCtl& c) {
  RECT rc;
  GetClientRect(hwnd, &rc);
  DWORD base = GetDialogBaseUnits();
  // Dialog units are quarters of the base width: 10 characters of 4 units at a base width of 8
  // give 10 * 4 * 8 / 4 = 80 pixels.
  int cx = c.textChars > 0 ? c.textChars * c.unitsPerChar * LOWORD(base) / 4 : (rc.right - rc.left) / 2;
  // Keeps 12 pixels free on each side for the mark and the line. The minimum of 12 is applied
  // afterwards, so it wins in a very narrow control. A control 100 wide with no text width set
  // gets min(50 + 6, 76) = 56.
  cx = std::min<int>(cx + 6, rc.right - rc.left - 2 * (kMarkSize + 4));
  cx = std::max(cx, 12);
  int cy = FontHeight(hwnd) + 4;
  int x = (rc.right - cx) / 2, y = (rc.bottom - cy) / 2;
  return Rect(x, y, x + cx, y + cy);
}

// Used for both painting and hit testing, so the mark is clickable exactly where it is drawn. The
// row must not be negative, as RowY then has no real position to give.
RECT MarkRect(HWND hwnd, int side, int row) {
  RECT rc;
  GetClientRect(hwnd, &rc);
  int y = RowY(hwnd, side, row);
  int x = side == LK_LEFT ? rc.left + 1 : rc.right - 1 - kMarkSize;
  return Rect(x, y - kMarkSize / 2, x + kMarkSize, y + kMarkSize / 2);
}

bool MarksOffered(HWND hwnd) { return !(GetWindowLong(hwnd, GWL_STYLE) & LKS_NOOUTERMARKS); }

void Paint(HWND hwnd, LinkCtl& c) {
  PAINTSTRUCT ps;
  HDC hdc = BeginPaint(hwnd, &ps);
  if (!hdc) return;
  RECT rc;
  GetClientRect(hwnd, &rc);
  // Covers the whole client area because WM_ERASEBKGND leaves it untouched.
  FillRect(hdc, &rc, GetSysColorBrush(COLOR_BTNFACE));
  RECT box = OperatorBox(hwnd, c);
  HPEN pen = CreatePen(PS_SOLID, 1, GetSysColor(COLOR_WINDOWTEXT));
  HGDIOBJ oldPen = SelectObject(hdc, pen);
  int boxY = (box.top + box.bottom) / 2;
  for (int side = LK_LEFT; side <= LK_RIGHT; ++side) {
    const Side& s = c.sides[side - 1];
    if (s.line < 0) continue;
    int y = RowY(hwnd, side, s.line);
    int outer = side == LK_LEFT ? rc.left : rc.right - 1;
    int inner = side == LK_LEFT ? box.left : box.right - 1;
    MoveTo(hdc, outer, y);
    // A level stub of 10 pixels leaves room for the mark; only after it does the line slant to the
    // box. The lines are drawn before the box, whose fill then covers their inner ends.
    LineTo(hdc, outer + (side == LK_LEFT ? kMarkSize + 2 : -kMarkSize - 2), y);
    LineTo(hdc, inner, boxY);
    if (MarksOffered(hwnd)) {
      RECT m = MarkRect(hwnd, side, s.line);
      FillRect(hdc, &m, GetSysColorBrush(COLOR_WINDOW));
      FrameRect(hdc, &m, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
      // A set mark is drawn as a plus sign, an unset one as an empty square.
      if (s.outer) {
        MoveTo(hdc, m.left + 2, (m.top + m.bottom) / 2);
        LineTo(hdc, m.right - 2, (m.top + m.bottom) / 2);
        MoveTo(hdc, (m.left + m.right) / 2, m.top + 2);
        LineTo(hdc, (m.left + m.right) / 2, m.bottom - 2);
      }
    }
  }
  // A pen must not be deleted while it is selected into a DC.
  SelectObject(hdc, oldPen);
  DeleteObject(pen);
  FillRect(hdc, &box, GetSysColorBrush(COLOR_WINDOW));
  FrameRect(hdc, &box, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
  if (c.current >= 0) {
    HFONT font = reinterpret_cast<HFONT>(SendMessage(hwnd, WM_GETFONT, 0, 0));
    HGDIOBJ oldFont = font ? SelectObject(hdc, font) : nullptr;
    SetBkMode(hdc, TRANSPARENT);
    SetTextColor(hdc, GetSysColor(IsWindowEnabled(hwnd) ? COLOR_WINDOWTEXT : COLOR_GRAYTEXT));
    DrawText(hdc, c.operators[c.current].c_str(), -1, &box, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    if (oldFont) SelectObject(hdc, oldFont);
  }
  if (GetFocus() == hwnd) {
    RECT f = box;
    InflateRect(&f, -2, -2);
    DrawFocusRect(hdc, &f);
  }
  EndPaint(hwnd, &ps);
}

void StepOperator(HWND hwnd, LinkCtl& c, int step) {
  int n = static_cast<int>(c.operators.size());
  if (n == 0) return;
  // Adding n keeps the dividend from going negative: with 3 operators, stepping back from 0 gives
  // (0 - 1 + 3) % 3 = 2. This holds for steps of 1 and -1, the ones used here.
  c.current = c.current < 0 ? 0 : (c.current + step + n) % n;
  InvalidateRect(hwnd, nullptr, FALSE);
  Notify(hwnd, LKN_OPERATORCHANGED);
}

// Answers 0 for anything that is not a side, which the callers must test before indexing with side
// - 1.
int SideOfIndex(WPARAM wParam) {
  int side = static_cast<int>(wParam);
  return side == LK_LEFT || side == LK_RIGHT ? side : 0;
}

LRESULT CALLBACK LinkCtlProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  LinkCtl* cp = Get(hwnd);
  if (msg == WM_NCCREATE) {
    SetWindowLongPtr(hwnd, 0, reinterpret_cast<LONG_PTR>(new LinkCtl));
    return DefWindowProc(hwnd, msg, wParam, lParam);
  }
  if (!cp) return DefWindowProc(hwnd, msg, wParam, lParam);
  LinkCtl& c = *cp;
  int n = static_cast<int>(c.operators.size());
  int side = SideOfIndex(wParam);
  switch (msg) {
    case WM_NCDESTROY:
      // Clearing the slot first means that any later message finds no state instead of a deleted
      // one.
      SetWindowLongPtr(hwnd, 0, 0);
      delete cp;
      return DefWindowProc(hwnd, msg, wParam, lParam);
    case LKM_ADDOPERATOR: {
      const char* text = reinterpret_cast<const char*>(lParam);
      c.operators.emplace_back(text ? text : "");
      if (c.current < 0) c.current = 0;
      InvalidateRect(hwnd, nullptr, FALSE);
      // `n` was read before the insertion, so it is the index of the new operator.
      return n;
    }
    case LKM_GETCURSEL:
      return c.current;
    case LKM_GETTEXT: {
      // The signed cast turns a word of 0xFFFF into -1, which the range test rejects.
      int i = static_cast<int>(static_cast<SHORT>(LOWORD(wParam)));
      char* out = reinterpret_cast<char*>(lParam);
      if (i < 0 || i >= n || !out) return -1;
      // Copies the terminator as well, so the caller's buffer needs one byte more than the length
      // returned.
      std::memcpy(out, c.operators[i].c_str(), c.operators[i].size() + 1);
      return static_cast<LRESULT>(c.operators[i].size());
    }
    // Ignores case and takes the first match. Like the other selection messages it sends no
    // notification; only user actions do.
    case LKM_SELECTTEXT: {
      const char* text = reinterpret_cast<const char*>(lParam);
      if (!text) return -1;
      for (int i = 0; i < n; ++i)
        if (lstrcmpi(c.operators[i].c_str(), text) == 0) {
          c.current = i;
          InvalidateRect(hwnd, nullptr, FALSE);
          return i;
        }
      return -1;
    }
    case LKM_SETCURSEL: {
      int i = static_cast<int>(static_cast<SHORT>(LOWORD(wParam)));
      if (i < 0 || i >= n) return -1;
      c.current = i;
      InvalidateRect(hwnd, nullptr, FALSE);
      return i;
    }
    case LKM_SETTEXTWIDTH:
      c.textChars = LOWORD(lParam);
      c.unitsPerChar = HIWORD(lParam) ? HIWORD(lParam) : 4;
      InvalidateRect(hwnd, nullptr, TRUE);
      return 0;
    case LKM_SETLINE: {
      if (!side) return -1;
      Side& s = c.sides[side - 1];
      int row = static_cast<int>(static_cast<SHORT>(LOWORD(lParam)));
      // A negative row removes the line, and a row past the limit is pulled back: row 9 with a
      // limit of 5 becomes 5. The caller learns the row actually used from the result.
      s.line = row < 0 || s.limit < 0 ? -1 : std::min(row, s.limit);
      InvalidateRect(hwnd, nullptr, TRUE);
      return s.line;
    }
    case LKM_GETLINE:
      return side ? c.sides[side - 1].line : -1;
    case LKM_SETROWLIMIT: {
      if (!side) return -1;
      Side& s = c.sides[side - 1];
      s.limit = static_cast<SHORT>(HIWORD(lParam));
      // Lowering the limit moves or removes an existing line at once. Raising it later does not
      // bring the former row back.
      if (s.limit < 0) s.line = -1;
      else if (s.line > s.limit) s.line = s.limit;
      InvalidateRect(hwnd, nullptr, TRUE);
      return s.line;
    }
    case LKM_GETOUTER:
      return side ? c.sides[side - 1].outer : 0;
    case LKM_SETOUTER:
      if (!side) return -1;
      // With marks switched off by the style, the flag is stored as 0 whatever the caller asks.
      c.sides[side - 1].outer = lParam && MarksOffered(hwnd) ? 1 : 0;
      InvalidateRect(hwnd, nullptr, FALSE);
      return 0;
    case WM_SETFONT:
    case WM_GETFONT:
      return ControlFontMessage(hwnd, c.font, msg, wParam, lParam);
    case WM_PAINT:
      Paint(hwnd, c);
      return 0;
    case WM_ERASEBKGND:
      return 1;
    case WM_GETDLGCODE:
      // Without this a dialog would use the arrow keys to move the focus to another control.
      return DLGC_WANTARROWS;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
      InvalidateRect(hwnd, nullptr, FALSE);
      return 0;
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN: {
      SetFocus(hwnd);
      // The casts keep the sign, because coordinates can be negative.
      POINT pt{static_cast<SHORT>(LOWORD(lParam)), static_cast<SHORT>(HIWORD(lParam))};
      RECT box = OperatorBox(hwnd, c);
      if (PtInRect(&box, pt)) {
        StepOperator(hwnd, c, msg == WM_LBUTTONDOWN ? 1 : -1);
        return 0;
      }
      if (msg != WM_LBUTTONDOWN) return 0;
      // A point straight above or below the box belongs to neither side and does nothing.
      int s = pt.x < box.left ? LK_LEFT : pt.x >= box.right ? LK_RIGHT : 0;
      if (!s) return 0;
      Side& sd = c.sides[s - 1];
      // The mark lies on the line's outer end, so it is tested before a drag can start. The
      // rectangle is widened by one pixel to make it easier to hit.
      if (sd.line >= 0 && MarksOffered(hwnd)) {
        RECT m = MarkRect(hwnd, s, sd.line);
        InflateRect(&m, 1, 1);
        if (PtInRect(&m, pt)) {
          sd.outer = sd.outer ? 0 : 1;
          InvalidateRect(hwnd, nullptr, FALSE);
          Notify(hwnd, LKN_OUTERCHANGED);
          return 0;
        }
      }
      // The control only asks here; the line appears when the dialog answers with LKM_SETLINE.
      if (sd.line < 0) {
        Notify(hwnd, s == LK_LEFT ? LKN_SELECTFIRSTLEFT : LKN_SELECTFIRSTRIGHT);
        return 0;
      }
      if (sd.limit < 0) return 0;
      c.dragSide = s;
      // Capture brings the moves and the release here even when the pointer leaves this narrow
      // control. The line jumps to the row under the pointer at once, but the parent hears of it
      // only on release.
      SetCapture(hwnd);
      int row = RowAt(hwnd, s, pt.y, sd);
      if (row != sd.line) {
        sd.line = row;
        InvalidateRect(hwnd, nullptr, TRUE);
      }
      return 0;
    }
    case WM_MOUSEMOVE:
      if (c.dragSide) {
        Side& sd = c.sides[c.dragSide - 1];
        int row = RowAt(hwnd, c.dragSide, static_cast<SHORT>(HIWORD(lParam)), sd);
        if (row != sd.line) {
          sd.line = row;
          InvalidateRect(hwnd, nullptr, TRUE);
        }
      }
      return 0;
    case WM_LBUTTONUP:
      if (c.dragSide) {
        int s = c.dragSide;
        // Ended before capture is released and the parent is told, so messages sent by either find
        // no drag in progress.
        c.dragSide = 0;
        if (GetCapture() == hwnd) ReleaseCapture();
        Notify(hwnd, s == LK_LEFT ? LKN_LINEMOVEDLEFT : LKN_LINEMOVEDRIGHT);
      }
      return 0;
    // The line stays at the row it reached, and no notification is sent.
    case WM_CANCELMODE:
      c.dragSide = 0;
      if (GetCapture() == hwnd) ReleaseCapture();
      return 0;
    case WM_KEYDOWN:
      if (wParam == VK_DOWN || wParam == VK_RIGHT) StepOperator(hwnd, c, 1);
      else if (wParam == VK_UP || wParam == VK_LEFT) StepOperator(hwnd, c, -1);
      return 0;
    default:
      return DefWindowProc(hwnd, msg, wParam, lParam);
  }
}

}  // namespace

bool RegisterLinkCtl() {
  // The extra window bytes hold the pointer that Get reads. The box is centred, so any change of
  // size needs a full redraw.
  return RegisterOwn("LinkCtl21", LinkCtlProc, sizeof(void*), CS_HREDRAW | CS_VREDRAW);
}

}  // namespace ctrl
