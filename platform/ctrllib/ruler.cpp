// "Orvek:Ruler21": a horizontal scale in inches or centimetres at the canvas zoom, with
// the margin marks, the span of the selection and its tab stops, which the user edits.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/ctrllib/ctrllib_internal.h"

namespace ctrl {

namespace {

// Keeps one Ruler per window, reached through the window's extra bytes, and runs everything from
// RulerProc: the set messages write to that state and invalidate, and Paint draws the strip anew
// from it. Lengths are held in thousandths of an inch whatever unit is shown, and ToPixel and
// ToValue apply the zoom. Margin marks count from the scale's zero, the span from the window's
// left end, and tabs from the span's start. Press, move and release edit a tab through its index
// in the list, and Tell reports the outcome through the callback.
struct Ruler {
  RULERNOTIFYPROC notify = nullptr;
  int numerator = 1, denominator = 1;
  // Scale value at the window's left edge; 1000 puts the tick for 1 inch at pixel 0.
  int origin = 0;
  int leftMark = 0, rightMark = 0;
  // 0 shows inches, 1 centimetres. It selects tick spacing and snap step; stored values are not
  // converted when it changes.
  int unit = 0;
  bool tall = true;
  int spanStart = 0, spanWidth = 0;
  WORD tabFlags = 0;
  std::vector<CtrlRulerTab> tabs;
  int dragging = -1;  // index of the tab being dragged
  bool draggedOff = false;
  // Set once a drag changes a position, so a plain click on an existing tab reports no change.
  bool moved = false;
  HFONT font = nullptr;
  int marks[2] = {-1, -1};  // mouse marks, client pixels
};

constexpr int kPixelsPerInch = 96;

Ruler* Get(HWND hwnd) { return reinterpret_cast<Ruler*>(GetWindowLongPtr(hwnd, 0)); }

// Ruler value (relative to the left end) to a pixel and back.
int ToPixel(const Ruler& r, long value) {
  // Multiplying before dividing keeps the fraction until the end: 500 at zoom 3:2 gives 500 * 96 *
  // 3 / 2000 = 72.
  return static_cast<int>(value * kPixelsPerInch * r.numerator / (1000L * std::max(1, r.denominator)));
}
long ToValue(const Ruler& r, int pixel) {
  // Both directions truncate, so a round trip can lose a little: at 1:1 the value 62 falls on
  // pixel 5, which reads back as 52.
  return static_cast<long>(pixel) * 1000L * r.denominator / (kPixelsPerInch * std::max(1, r.numerator));
}

void Tell(HWND hwnd, Ruler& r, UINT code) {
  if (r.notify) r.notify(hwnd, code);
}

// The origin is not subtracted here, so a new origin leaves span and tabs in place until
// RULM_SETSPAN moves them.
int TabX(const Ruler& r, const CtrlRulerTab& t) { return ToPixel(r, r.spanStart + t.position); }

void Paint(HWND hwnd, Ruler& r) {
  PAINTSTRUCT ps;
  HDC hdc = BeginPaint(hwnd, &ps);
  if (!hdc) return;
  RECT rc;
  GetClientRect(hwnd, &rc);
  FillRect(hdc, &rc, GetSysColorBrush(COLOR_BTNFACE));
  int h = rc.bottom - rc.top;
  RECT strip = Rect(rc.left, rc.top + 1, rc.right, rc.bottom - 1);
  FillRect(hdc, &strip, GetSysColorBrush(COLOR_WINDOW));
  // The span of the selection, shaded.
  if (r.spanWidth > 0) {
    RECT span = Rect(ToPixel(r, r.spanStart), strip.top, ToPixel(r, r.spanStart + r.spanWidth), strip.bottom);
    HBRUSH shade = CreateSolidBrush(RGB(224, 224, 224));
    FillRect(hdc, &span, shade);
    DeleteObject(shade);
  }
  HGDIOBJ oldFont = r.font ? SelectObject(hdc, r.font) : nullptr;
  SetBkMode(hdc, TRANSPARENT);
  SetTextColor(hdc, GetSysColor(COLOR_WINDOWTEXT));
  // Ticks: inches in eighths, centimetres in millimetres (1 mm = 39.37 thousandths).
  const long step1000 = r.unit ? 39370 : 125000;  // per tick, in millionths of an inch
  const int ticksPerMajor = r.unit ? 10 : 8;
  // Starts one tick early because the division truncates toward zero, which rounds up for a
  // negative origin. With origin 1000 in inches this is tick 7, which falls left of the window and
  // is skipped below.
  long firstTick = (static_cast<long>(r.origin) * 1000) / step1000 - 1;
  for (long t = firstTick;; ++t) {
    long valueMicro = t * step1000;  // millionths of an inch from the scale's zero
    // Each tick is computed from its number, so rounding does not build up along the scale. At 1:1
    // with origin 0, inch tick 4 is 500000 millionths, then 500 thousandths, then pixel 48.
    int x = ToPixel(r, (valueMicro - static_cast<long>(r.origin) * 1000) / 1000);
    if (x > rc.right) break;
    if (x < rc.left) continue;
    // The remainder of a negative tick is negative in C++, so it is brought into range: tick -3 in
    // eighths gives 5.
    long k = ((t % ticksPerMajor) + ticksPerMajor) % ticksPerMajor;
    int len = k == 0 ? h / 2 : (k == ticksPerMajor / 2 ? h / 3 : h / 5);
    MoveTo(hdc, x, strip.bottom - 1);
    LineTo(hdc, x, strip.bottom - 1 - len);
    if (k == 0) {
      char label[24];
      std::snprintf(label, sizeof label, "%ld", t / ticksPerMajor);
      TextOut(hdc, x + 2, strip.top, label, static_cast<int>(std::strlen(label)));
    }
  }
  // Margin marks: small triangles on the bottom edge.
  for (int mark : {r.leftMark, r.rightMark}) {
    int x = ToPixel(r, mark - r.origin);
    POINT tri[3] = {{static_cast<SHORT>(x - 4), static_cast<SHORT>(rc.bottom - 1)},
                    {static_cast<SHORT>(x + 4), static_cast<SHORT>(rc.bottom - 1)},
                    {static_cast<SHORT>(x), static_cast<SHORT>(rc.bottom - 6)}};
    // System colour brushes belong to the system and are not deleted, unlike the shade brush
    // created above.
    HGDIOBJ old = SelectObject(hdc, GetSysColorBrush(COLOR_BTNSHADOW));
    Polygon(hdc, tri, 3);
    SelectObject(hdc, old);
  }
  // Tab stops: an L for left, a T for centred, a mirrored L for right.
  for (const CtrlRulerTab& t : r.tabs) {
    int x = TabX(r, t), y = strip.bottom - 3;
    MoveTo(hdc, x, y - 6);
    LineTo(hdc, x, y);
    if (t.kind == 0) LineTo(hdc, x + 5, y);
    else if (t.kind == 2) LineTo(hdc, x - 5, y);
    else {
      MoveTo(hdc, x - 4, y);
      LineTo(hdc, x + 5, y);
    }
  }
  // Drawn last so that the mouse marks lie over ticks, labels and tabs.
  for (int x : r.marks)
    if (x >= 0) {
      RECT line = Rect(x, rc.top, x + 1, rc.bottom);
      FillRect(hdc, &line, GetSysColorBrush(COLOR_WINDOWTEXT));
    }
  if (oldFont) SelectObject(hdc, oldFont);
  EndPaint(hwnd, &ps);
}

// Moves the mouse marks, repainting only the columns they leave and enter.
void SetMarks(HWND hwnd, Ruler& r, int x1, int x2) {
  RECT rc;
  GetClientRect(hwnd, &rc);
  int now[2] = {x1, x2};
  for (int i = 0; i < 2; ++i) {
    if (now[i] == r.marks[i]) continue;
    for (int x : {r.marks[i], now[i]})
      if (x >= 0) {
        RECT column = Rect(x, rc.top, x + 1, rc.bottom);
        // No erase is needed, since Paint fills the background itself; the update region confines
        // its drawing to these columns.
        InvalidateRect(hwnd, &column, FALSE);
      }
    r.marks[i] = now[i];
  }
}

// The tab stop near a pixel, or -1.
int HitTab(const Ruler& r, int x) {
  // The first match in list order wins when several tabs lie within 3 pixels.
  for (size_t i = 0; i < r.tabs.size(); ++i)
    if (std::abs(TabX(r, r.tabs[i]) - x) <= 3) return static_cast<int>(i);
  return -1;
}

// A span-relative position for a pixel, snapped to 1/16 inch or a millimetre; -1 outside.
int SpanPosition(const Ruler& r, int x) {
  // An empty span accepts no position, so clicks add no tabs until a width is set.
  long v = ToValue(r, x) - r.spanStart;
  if (r.spanWidth <= 0 || v < 0 || v > r.spanWidth) return -1;
  long step = r.unit ? 39 : 62;
  // Adding half a step rounds to the nearest one: 100 in inches gives (100 + 31) / 62 = 2 steps,
  // or 124. The cap below matters near the right end, where rounding up could pass the span's
  // width.
  long snapped = (v + step / 2) / step * step;
  return static_cast<int>(std::min<long>(snapped, r.spanWidth));
}

void SortTabs(Ruler& r) {
  // Tabs at equal positions are allowed and keep their relative order.
  std::stable_sort(r.tabs.begin(), r.tabs.end(),
                   [](const CtrlRulerTab& a, const CtrlRulerTab& b) { return a.position < b.position; });
}

LRESULT CALLBACK RulerProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  Ruler* rp = Get(hwnd);
  // Must come before the null check below, because the window has no Ruler until this message
  // creates it.
  if (msg == WM_NCCREATE) {
    auto* r = new Ruler;
    auto* cs = reinterpret_cast<CREATESTRUCT*>(lParam);
    if (cs && cs->lpCreateParams) {
      CtrlRulerCreate c;
      std::memcpy(&c, cs->lpCreateParams, sizeof c);
      r->numerator = c.zoomNumerator ? c.zoomNumerator : 1;
      r->denominator = c.zoomDenominator ? c.zoomDenominator : 1;
      r->leftMark = c.leftMark;
      r->rightMark = c.rightMark;
      r->unit = c.unit ? 1 : 0;
    }
    SetWindowLongPtr(hwnd, 0, reinterpret_cast<LONG_PTR>(r));
    return DefWindowProc(hwnd, msg, wParam, lParam);
  }
  if (!rp) return DefWindowProc(hwnd, msg, wParam, lParam);
  Ruler& r = *rp;
  switch (msg) {
    case WM_NCDESTROY:
      // Clears the slot before the delete, so a later message finds null and goes to
      // DefWindowProc.
      SetWindowLongPtr(hwnd, 0, 0);
      delete rp;
      return DefWindowProc(hwnd, msg, wParam, lParam);
    case RULM_SETNOTIFY:
      r.notify = reinterpret_cast<RULERNOTIFYPROC>(lParam);
      return 0;
    case RULM_SETMOUSEMARKS:
      // The halves are read as signed, so 0xFFFF becomes -1 and hides that mark.
      SetMarks(hwnd, r, static_cast<SHORT>(LOWORD(lParam)), static_cast<SHORT>(HIWORD(lParam)));
      return 0;
    case RULM_HSCROLLED:
      // The origin comes with the refresh that goes with a scroll; the marks stood for
      // canvas positions that have moved, so they go until the mouse moves again.
      SetMarks(hwnd, r, -1, -1);
      return 0;
    case RULM_SETZOOM:
      // The low word is the numerator and the high word the denominator; a zero in either becomes
      // 1.
      r.numerator = LOWORD(lParam) ? LOWORD(lParam) : 1;
      r.denominator = HIWORD(lParam) ? HIWORD(lParam) : 1;
      InvalidateRect(hwnd, nullptr, TRUE);
      return 0;
    case RULM_SETORIGIN:
      r.origin = static_cast<SHORT>(LOWORD(wParam));
      InvalidateRect(hwnd, nullptr, TRUE);
      return 0;
    case RULM_SETMARGINS:
      r.leftMark = static_cast<SHORT>(LOWORD(lParam));
      r.rightMark = static_cast<SHORT>(HIWORD(lParam));
      InvalidateRect(hwnd, nullptr, TRUE);
      return 0;
    case RULM_SETUNIT:
      r.unit = wParam ? 1 : 0;
      InvalidateRect(hwnd, nullptr, TRUE);
      return 0;
    case RULM_SETTALL:
      r.tall = wParam != 0;
      InvalidateRect(hwnd, nullptr, TRUE);
      return 0;
    case RULM_SETSPAN:
      r.spanStart = static_cast<SHORT>(LOWORD(lParam));
      r.spanWidth = static_cast<SHORT>(HIWORD(lParam));
      InvalidateRect(hwnd, nullptr, TRUE);
      return 0;
    case RULM_SETTABS: {
      r.tabs.clear();
      r.tabFlags = 0;
      // The block is a count word, a flags word, then the tab records. A null pointer leaves the
      // list empty.
      if (const BYTE* p = reinterpret_cast<const BYTE*>(lParam)) {
        WORD count, flags;
        std::memcpy(&count, p, 2);
        std::memcpy(&flags, p + 2, 2);
        r.tabFlags = flags & 1;
        r.tabs.resize(count);
        if (count) std::memcpy(r.tabs.data(), p + 4, count * sizeof(CtrlRulerTab));
      }
      // An index into the old list means nothing in the new one, so a drag in progress ends.
      r.dragging = -1;
      InvalidateRect(hwnd, nullptr, TRUE);
      return 0;
    }
    case RULM_GETTABS: {
      BYTE* p = reinterpret_cast<BYTE*>(lParam);
      // The caller's buffer needs 4 bytes plus one record per tab; RULM_GETTABCOUNT gives the
      // number beforehand.
      if (!p) return 0;
      WORD count = static_cast<WORD>(r.tabs.size());
      std::memcpy(p, &count, 2);
      std::memcpy(p + 2, &r.tabFlags, 2);
      if (count) std::memcpy(p + 4, r.tabs.data(), count * sizeof(CtrlRulerTab));
      return count;
    }
    case RULM_GETTABCOUNT:
      return static_cast<LRESULT>(r.tabs.size());
    case WM_SETFONT:
    case WM_GETFONT:
      return ControlFontMessage(hwnd, r.font, msg, wParam, lParam);
    case WM_PAINT:
      Paint(hwnd, r);
      return 0;
    case WM_ERASEBKGND:
      // Claims the erase as done, which avoids flicker because Paint covers the whole client area.
      return 1;
    case WM_LBUTTONDOWN: {
      int x = static_cast<SHORT>(LOWORD(lParam));
      int hit = HitTab(r, x);
      if (hit < 0) {
        int pos = SpanPosition(r, x);
        if (pos < 0) return 0;
        r.tabs.push_back({static_cast<WORD>(pos), 0, 0, 0});
        SortTabs(r);
        // Sorting may have moved the new tab, so its index is looked up again and the same press
        // can go on to drag it.
        hit = HitTab(r, ToPixel(r, r.spanStart + pos));
        InvalidateRect(hwnd, nullptr, TRUE);
        Tell(hwnd, r, RULN_TABSCHANGED);
      }
      r.dragging = hit;
      r.draggedOff = false;
      r.moved = false;
      // Capture keeps the moves and the release coming when the pointer leaves the ruler, which
      // dragging a tab off depends on.
      SetCapture(hwnd);
      return 0;
    }
    case WM_MOUSEMOVE:
      if (r.dragging >= 0 && r.dragging < static_cast<int>(r.tabs.size())) {
        RECT rc;
        GetClientRect(hwnd, &rc);
        int y = static_cast<SHORT>(HIWORD(lParam));
        // More than 8 pixels above or below marks the tab for removal; coming back before the
        // release clears this.
        r.draggedOff = y < rc.top - 8 || y > rc.bottom + 8;
        int pos = SpanPosition(r, static_cast<SHORT>(LOWORD(lParam)));
        // Outside the span the position is -1 and the tab stays at its last place. The list is not
        // sorted during the drag, since that would make the index point to another tab.
        if (pos >= 0 && pos != r.tabs[r.dragging].position) {
          r.tabs[r.dragging].position = static_cast<WORD>(pos);
          r.moved = true;
        }
        InvalidateRect(hwnd, nullptr, TRUE);
      }
      return 0;
    case WM_LBUTTONUP:
      if (r.dragging >= 0) {
        int i = r.dragging;
        r.dragging = -1;
        if (GetCapture() == hwnd) ReleaseCapture();
        if (i < static_cast<int>(r.tabs.size()) && (r.moved || r.draggedOff)) {
          // The erase must precede the sort, while the index still refers to the dragged tab.
          if (r.draggedOff) r.tabs.erase(r.tabs.begin() + i);
          SortTabs(r);
          InvalidateRect(hwnd, nullptr, TRUE);
          // Sent last, so a callback that reads the tabs gets the final, sorted list.
          Tell(hwnd, r, RULN_TABSCHANGED);
        }
      }
      return 0;
    case WM_CANCELMODE:
      r.dragging = -1;
      if (GetCapture() == hwnd) ReleaseCapture();
      return 0;
    case WM_LBUTTONDBLCLK:
      Tell(hwnd, r, RULN_TABDIALOG);
      return 0;
    default:
      return DefWindowProc(hwnd, msg, wParam, lParam);
  }
}

}  // namespace

bool RegisterRuler() {
  // The extra bytes hold the Ruler pointer. CS_DBLCLKS is needed for WM_LBUTTONDBLCLK to arrive,
  // and the redraw styles repaint everything on a resize, since tick lengths depend on the height.
  return RegisterOwn("Orvek:Ruler21", RulerProc, sizeof(void*), CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW);
}

}  // namespace ctrl
