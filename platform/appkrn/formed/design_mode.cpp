// Design mode by mouse: marking, shift-marking, moving the marked children, sizing one
// by its handles, drawing a new child with the selected tool; alignment of the marked
// children. Handles are drawn by the form window around each marked child.
//
// States of a form (one drag at a time, the form holds the capture while dragging):
//   Idle  --button down on a child-->            Pressed (the child marked first)
//   Pressed --moved past the drag distance-->    Moving   (hook 24 JFED_ACTION_MOVE allowed; hook 14 code 12, 1)
//   Idle  --button down on a handle-->           Sizing   (hook 24 JFED_ACTION_SIZE allowed; hook 14 code 12, 2)
//   Idle  --button down on the form, a tool-->   Drawing
//   Idle  --button down on the form, no tool-->  MarkRect (all unmarked unless shift)
//   Moving/Sizing --button up--> Idle: hook 15 for every child moved or sized, hook 14 code 13
//   Moving --button up over a window outside the form--> Idle: the children go back
//       where the drag began, hook 14 code 13, then hook 46 asks (code 1) and, allowed,
//       moves (2) or with Ctrl copies (3) them into that window: the drop point on the
//       screen, the press point's offset from the marked children's top left, the
//       target (the form window the point lies in, else the window there) and this
//       form as the source
//   Drawing --button up--> Idle: hook 3 with the drawn rectangle
//   Idle  --button down on a child, duplicator--> Duplicating (the child marked first)
//   Duplicating --button up away from the press--> Idle: hook 26 with the offset
//   MarkRect --button up--> Idle: every child wholly inside the rectangle is marked
// While drawing or marking, the rectangle between the press and the pointer shows as a
// dotted band (drawn by inversion: drawing it again takes it away); it is gone when the
// drag ends in any way.
//   Pressed --button up--> Idle
// A double click on a text child (kinds 6-9 and 12) opens the in-place edit over it
// (hook 24 JFED_ACTION_EDITTEXT allowed): Enter or the focus leaving commits (hook 12, then the window
// shows the text), Esc gives up; JFEDCLOSEDESIGNEDIT commits one that is open.
// A right press on a child or the form, and a double click the editor does not take for
// an in-place edit, go to the form as hook 14 code 8 (a = 0, b = the message); the
// form decides what they do.
// Keys (the form has the focus in design mode): arrows move the marked children by a
// pixel (a grid step when snapping), shift+arrows size them, bracketed like a drag.
// Marks are the editor's: the hooks 6, 7 and 9 decide them when installed, and mark
// through JFEDMARKWINDOW; without them the editor marks itself.
#include <algorithm>
#include <vector>

#include "platform/appkrn/appkrn_formed.h"
#include "platform/appkrn/formed/fed_hooks.h"
#include "platform/appkrn/formed/fed_window_data.h"

namespace fed {

void FormLayout(HWND form);
bool TabOrderClick(HWND child);

namespace {

constexpr int kHandle = 5;       // handle squares, pixels
constexpr int kDragDistance = 2;

enum class Drag { Idle, Pressed, Moving, Sizing, Drawing, MarkRect, Duplicating };

constexpr WORD kDuplicator = 24;

struct DesignState {
  HWND form = nullptr;
  Drag drag = Drag::Idle;
  HWND child = nullptr;  // pressed or sized child
  POINT start{}, last{};
  RECT startRect{};
  int sizeHandle = 0;  // 1-8 clockwise from the top left while sizing
  std::vector<std::pair<HWND, RECT>> moveStart;  // the marked children as the move began
  bool bandShown = false;  // the band of a drawing or marking drag is on the form
  RECT band{};
};
DesignState& State() {
  static DesignState s;
  return s;
}
WORD drawItem = 0;  // the selected tool (0: the marker)

bool IsForm(WindowData* d) { return d && (d->kind == JFED_KIND_FORM || d->kind == JFED_KIND_FORMFAST); }

std::vector<HWND> MarkedChildren(HWND form) {
  std::vector<HWND> out;
  for (HWND w = GetWindow(form, GW_CHILD); w; w = GetWindow(w, GW_HWNDNEXT)) {
    WindowData* d = Data(w, false);
    if (d && d->editorWindow && d->marked) out.push_back(w);
  }
  return out;
}

RECT RectIn(HWND w) {
  RECT r{};
  JFEDGETWINDOWRECTINPARENT(w, &r);
  return r;
}

RECT HandleArea(const RECT& r) { return Rect(r.left - kHandle, r.top - kHandle, r.right + kHandle, r.bottom + kHandle); }

void InvalidateHandles(HWND child) {
  HWND form = GetParent(child);
  if (!form) return;
  RECT r = HandleArea(RectIn(child));
  InvalidateRect(form, &r, TRUE);
}

// Which handle of a marked child lies under a form point: 1-8 clockwise from the top
// left, 0 none.
int HandleAt(HWND child, POINT p) {
  RECT r = RectIn(child);
  int xs[] = {r.left - kHandle, (r.left + r.right) / 2 - kHandle / 2, r.right};
  int ys[] = {r.top - kHandle, (r.top + r.bottom) / 2 - kHandle / 2, r.bottom};
  const int order[8][2] = {{0, 0}, {1, 0}, {2, 0}, {2, 1}, {2, 2}, {1, 2}, {0, 2}, {0, 1}};
  for (int i = 0; i < 8; ++i) {
    int x = xs[order[i][0]], y = ys[order[i][1]];
    if (p.x >= x && p.x < x + kHandle && p.y >= y && p.y < y + kHandle) return i + 1;
  }
  return 0;
}

int Snap(HWND form, int v) {
  if (!(JFEDGETFORMFLAGS(form) & JFED_FF_SNAPTOGRID)) return v;
  JFEDCHARBOX box;
  JFEDGETCHARBOXOFSCREENFONT(nullptr, &box);
  int step = std::max(2, JFEDPIXELOFCOORD(100, JFED_AXIS_X, &box));
  return (v >= 0 ? v + step / 2 : v - step / 2) / step * step;
}

// Inverts the band on the form: shows it when hidden, takes it away when shown.
void InvertBand(HWND form, const RECT& band) {
  HDC dc = GetDC(form);
  if (!dc) return;
  DrawFocusRect(dc, &band);
  ReleaseDC(form, dc);
}

void HideBand(HWND form, DesignState& s) {
  if (!s.bandShown) return;
  InvertBand(form, s.band);
  s.bandShown = false;
}

void ShowBand(HWND form, DesignState& s, POINT p) {
  HideBand(form, s);
  s.band = Rect(std::min(s.start.x, p.x), std::min(s.start.y, p.y), std::max(s.start.x, p.x) + 1,
                std::max(s.start.y, p.y) + 1);
  InvertBand(form, s.band);
  s.bandShown = true;
}

void UnmarkAll(HWND form) {
  LRESULT r;
  if (CallUnmarkAll(form, &r)) return;
  for (HWND w : MarkedChildren(form)) JFEDMARKWINDOW(w, FALSE);
}

void MarkOne(HWND child) {
  LRESULT r;
  if (CallMark(child, &r)) return;
  WindowData* d = Data(child, false);
  JFEDMARKWINDOW(child, d && !d->marked);
}

POINT FormPoint(HWND window, LPARAM lParam, HWND form) {
  POINT p{static_cast<SHORT>(LOWORD(lParam)), static_cast<SHORT>(HIWORD(lParam))};
  if (window != form) {
    ClientToScreen(window, &p);
    ScreenToClient(form, &p);
  }
  return p;
}

void ButtonDown(HWND form, HWND hit, POINT p, WPARAM keys) {
  DesignState& s = State();
  CallCloseExtDesignEdit();
  if (GetFocus() != form) SetFocus(form);
  s.form = form;
  s.start = s.last = p;
  for (HWND m : MarkedChildren(form)) {
    int h = HandleAt(m, p);
    if (h && CallCanEditWindow(m, JFED_ACTION_SIZE)) {
      s.drag = Drag::Sizing;
      s.child = m;
      s.startRect = RectIn(m);
      s.sizeHandle = h;
      SetCapture(form);
      CallNotify(m, 12, 2, 0, 0, 0);
      return;
    }
  }
  if (hit && hit != form) {
    if (TabOrderClick(hit)) return;
    WindowData* d = Data(hit, false);
    if (keys & MK_SHIFT) {
      if (d->marked || CallCanShiftMarkChild(hit)) MarkOne(hit);
    } else if (!d->marked) {
      UnmarkAll(form);
      MarkOne(hit);
    }
    s.drag = drawItem == kDuplicator ? Drag::Duplicating : Drag::Pressed;
    s.child = hit;
    SetCapture(form);
    return;
  }
  if (drawItem >= JFED_KIND_TABLE && drawItem <= JFED_KIND_PICTURE) {
    s.drag = Drag::Drawing;
    SetCapture(form);
    return;
  }
  if (!(keys & MK_SHIFT)) UnmarkAll(form);
  s.drag = Drag::MarkRect;
  SetCapture(form);
}

void MouseMove(HWND form, POINT p) {
  DesignState& s = State();
  if (s.form != form) return;
  if (s.drag == Drag::Pressed) {
    if (std::abs(p.x - s.start.x) <= kDragDistance && std::abs(p.y - s.start.y) <= kDragDistance) return;
    WindowData* d = Data(s.child, false);
    if (!d || !d->marked || !CallCanEditWindow(s.child, JFED_ACTION_MOVE)) return;
    s.drag = Drag::Moving;
    s.moveStart.clear();
    for (HWND m : MarkedChildren(form)) s.moveStart.emplace_back(m, RectIn(m));
    CallNotify(s.child, 12, 1, 0, 0, 0);
  }
  if (s.drag == Drag::Moving) {
    int dx = Snap(form, p.x - s.start.x) - Snap(form, s.last.x - s.start.x);
    int dy = Snap(form, p.y - s.start.y) - Snap(form, s.last.y - s.start.y);
    s.last = p;
    if (!dx && !dy) return;
    for (HWND m : MarkedChildren(form)) {
      InvalidateHandles(m);
      RECT r = RectIn(m);
      SetWindowPos(m, nullptr, r.left + dx, r.top + dy, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
      InvalidateHandles(m);
    }
  } else if (s.drag == Drag::MarkRect || s.drag == Drag::Drawing) {
    ShowBand(form, s, p);
  } else if (s.drag == Drag::Sizing) {
    s.last = p;
    RECT r = s.startRect;
    int dx = Snap(form, p.x - s.start.x), dy = Snap(form, p.y - s.start.y);
    int hh = s.sizeHandle;
    if (hh == 1 || hh == 7 || hh == 8) r.left = static_cast<SHORT>(std::min<int>(r.left + dx, r.right - 1));
    if (hh == 3 || hh == 4 || hh == 5) r.right = static_cast<SHORT>(std::max<int>(r.right + dx, r.left + 1));
    if (hh == 1 || hh == 2 || hh == 3) r.top = static_cast<SHORT>(std::min<int>(r.top + dy, r.bottom - 1));
    if (hh == 5 || hh == 6 || hh == 7) r.bottom = static_cast<SHORT>(std::max<int>(r.bottom + dy, r.top + 1));
    InvalidateHandles(s.child);
    MoveWindow(s.child, r.left, r.top, r.right - r.left, r.bottom - r.top, TRUE);
    InvalidateHandles(s.child);
  }
}

// The form window that holds a window, or the window itself when it lies in none.
HWND DropTarget(HWND window) {
  for (HWND w = window; w; w = GetParent(w))
    if (IsForm(Data(w, false))) return w;
  return window;
}

// A move released over a window outside the form: true when it was (and is now done).
bool DropOutside(HWND form, POINT p, DesignState& s) {
  POINT screen = p;
  ClientToScreen(form, &screen);
  HWND under = WindowFromPoint(screen);
  if (!under || under == form || IsChild(form, under)) return false;
  HWND target = DropTarget(under);
  int left = 1 << 30, top = 1 << 30;
  for (auto& [m, r] : s.moveStart) {
    left = std::min<int>(left, r.left);
    top = std::min<int>(top, r.top);
    if (IsWindow(m)) {
      InvalidateHandles(m);
      SetWindowPos(m, nullptr, r.left, r.top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
      InvalidateHandles(m);
    }
  }
  CallNotify(s.child, 13, 1, 0, 0, 0);
  int offsetX = s.start.x - left, offsetY = s.start.y - top;
  if (CallMoveTo(1, screen.x, screen.y, offsetX, target, offsetY, form)) {
    WORD code = GetKeyState(VK_CONTROL) < 0 ? 3 : 2;
    CallMoveTo(code, screen.x, screen.y, offsetX, target, offsetY, form);
  }
  return true;
}

void ButtonUp(HWND form, POINT p) {
  DesignState& s = State();
  if (s.form != form) return;
  Drag was = s.drag;
  s.drag = Drag::Idle;
  HideBand(form, s);
  if (GetCapture() == form) ReleaseCapture();
  if (was == Drag::Moving && DropOutside(form, p, s)) {
    // Handled there.
  } else if (was == Drag::Moving) {
    std::vector<HWND> moved = MarkedChildren(form);
    for (HWND m : moved) CallSaveFormChildPosition(m);
    CallNotify(s.child, 13, 1, 0, 0, 0);
    FormLayout(form);
  } else if (was == Drag::Sizing) {
    CallSaveFormChildPosition(s.child);
    CallNotify(s.child, 13, 2, 0, 0, 0);
    FormLayout(form);
  } else if (was == Drag::Duplicating) {
    int dx = Snap(form, p.x - s.start.x), dy = Snap(form, p.y - s.start.y);
    if (std::abs(dx) > kDragDistance || std::abs(dy) > kDragDistance) {
      CallDuplicateMarkedChildren(form, dx, dy);
      if (!(JFEDGETGLOBALFLAGS() & JFED_GF_KEEPTOOL)) drawItem = 0;
      FormLayout(form);
    }
  } else if (was == Drag::MarkRect) {
    RECT band = Rect(std::min(s.start.x, p.x), std::min(s.start.y, p.y), std::max(s.start.x, p.x),
                     std::max(s.start.y, p.y));
    std::vector<HWND> inside;
    for (HWND w = GetWindow(form, GW_CHILD); w; w = GetWindow(w, GW_HWNDNEXT)) {
      RECT r = RectIn(w);
      WindowData* d = Data(w, false);
      if (d && d->editorWindow && !d->marked && IsWindowVisible(w) && r.left >= band.left && r.top >= band.top &&
          r.right <= band.right && r.bottom <= band.bottom)
        inside.push_back(w);
    }
    for (HWND w : inside) MarkOne(w);
  } else if (was == Drag::Drawing) {
    RECT r = Rect(std::min(s.start.x, p.x), std::min(s.start.y, p.y), std::max(s.start.x, p.x),
                  std::max(s.start.y, p.y));
    r = Rect(Snap(form, r.left), Snap(form, r.top), Snap(form, r.right), Snap(form, r.bottom));
    if (r.right - r.left > kDragDistance && r.bottom - r.top > kDragDistance) {
      WORD item = drawItem;
      CallCreateFormChild(form, item, &r);
      if (!(JFEDGETGLOBALFLAGS() & JFED_GF_KEEPTOOL)) drawItem = 0;
      FormLayout(form);
    }
  }
  s.child = nullptr;
  s.moveStart.clear();
}

// Arrow keys on a form: move (or with shift size) the marked children.
bool ArrowKey(HWND form, WPARAM key) {
  int dx = key == VK_LEFT ? -1 : key == VK_RIGHT ? 1 : 0;
  int dy = key == VK_UP ? -1 : key == VK_DOWN ? 1 : 0;
  if (!dx && !dy) return false;
  std::vector<HWND> marked = MarkedChildren(form);
  if (marked.empty()) return true;
  if (JFEDGETFORMFLAGS(form) & JFED_FF_SNAPTOGRID) {
    JFEDCHARBOX box;
    JFEDGETCHARBOXOFSCREENFONT(nullptr, &box);
    int step = std::max(2, JFEDPIXELOFCOORD(100, JFED_AXIS_X, &box));
    dx *= step;
    dy *= step;
  }
  bool size = GetKeyState(VK_SHIFT) < 0;
  WORD action = size ? 2 : 1;  // hook 14's codes of a size and a move
  std::vector<HWND> allowed;
  for (HWND m : marked)
    if (CallCanEditWindow(m, size ? JFED_ACTION_SIZE : JFED_ACTION_MOVE)) allowed.push_back(m);
  if (allowed.empty()) return true;
  CallNotify(allowed[0], 12, action, 0, 0, 0);
  for (HWND m : allowed) {
    RECT r = RectIn(m);
    InvalidateHandles(m);
    if (size)
      MoveWindow(m, r.left, r.top, std::max(1, r.right - r.left + dx), std::max(1, r.bottom - r.top + dy), TRUE);
    else
      SetWindowPos(m, nullptr, r.left + dx, r.top + dy, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    InvalidateHandles(m);
    CallSaveFormChildPosition(m);
  }
  CallNotify(allowed[0], 13, action, 0, 0, 0);
  FormLayout(form);
  return true;
}

// The in-place text edit: at most one at a time.
struct InPlace {
  HWND edit = nullptr;
  HWND target = nullptr;
  bool closing = false;
};
// The edit class's own procedure, kept past the edit's end for the messages its
// destruction still brings.
WNDPROC inPlaceBase = nullptr;
InPlace& Edit() {
  static InPlace e;
  return e;
}

bool TakesText(WORD kind) { return (kind >= 6 && kind <= 9) || kind == JFED_KIND_STATIC; }

void CloseInPlace(bool commit) {
  InPlace& e = Edit();
  if (!e.edit || e.closing) return;
  e.closing = true;
  HWND edit = e.edit, target = e.target;
  if (commit && IsWindow(target)) {
    int n = GetWindowTextLength(edit);
    std::vector<char> text(static_cast<size_t>(n) + 1, 0);
    GetWindowText(edit, text.data(), n + 1);
    if (CallChangeDesignText(target, text.data(), 0)) SetWindowText(target, text.data());
  }
  e = InPlace{};
  DestroyWindow(edit);
}

LRESULT CALLBACK InPlaceProc(HWND window, UINT msg, WPARAM wParam, LPARAM lParam) {
  WNDPROC base = inPlaceBase;
  if (msg == WM_KEYDOWN && (wParam == VK_RETURN || wParam == VK_ESCAPE)) {
    CloseInPlace(wParam == VK_RETURN);
    return 0;
  }
  if (msg == WM_CHAR && (wParam == '\r' || wParam == 27)) return 0;
  if (msg == WM_KILLFOCUS) {
    LRESULT r = CallWindowProc(base, window, msg, wParam, lParam);
    CloseInPlace(true);
    return r;
  }
  return CallWindowProc(base, window, msg, wParam, lParam);
}

void OpenInPlace(HWND form, HWND target) {
  WindowData* d = Data(target, false);
  if (!d || !TakesText(d->kind) || !CallCanEditWindow(target, JFED_ACTION_EDITTEXT)) return;
  CloseInPlace(true);
  RECT r = RectIn(target);
  int n = GetWindowTextLength(target);
  std::vector<char> text(static_cast<size_t>(n) + 1, 0);
  GetWindowText(target, text.data(), n + 1);
  HWND edit = CreateWindow("EDIT", text.data(), WS_CHILD | WS_VISIBLE | WS_BORDER | ES_AUTOHSCROLL, r.left, r.top,
                           r.right - r.left, r.bottom - r.top, form, nullptr, nullptr, nullptr);
  if (!edit) {
    CallNotify(target, 5, 0, 0, 0, 0);  // no memory for the edit
    return;
  }
  SendMessage(edit, WM_SETFONT, static_cast<WPARAM>(SendMessage(target, WM_GETFONT, 0, 0)), 0);
  InPlace& e = Edit();
  e.edit = edit;
  e.target = target;
  LONG_PTR previous = SetWindowLongPtr(edit, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&InPlaceProc));
  inPlaceBase = reinterpret_cast<WNDPROC>(previous);
  SetFocus(edit);
  SendMessage(edit, EM_SETSEL, 0, MAKELPARAM(0, 0xFFFF));
}

}  // namespace

bool DesignKey(HWND window, UINT msg, WPARAM wParam) {
  WindowData* d = Data(window, false);
  if (!IsForm(d) || msg != WM_KEYDOWN) return false;
  return ArrowKey(window, wParam);
}

void PaintHandles(HWND form, HDC dc) {
  HBRUSH brush = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
  for (HWND m : MarkedChildren(form)) {
    if (!CallShowMarkedStatus(m)) continue;
    RECT r = RectIn(m);
    int xs[] = {r.left - kHandle, (r.left + r.right) / 2 - kHandle / 2, r.right};
    int ys[] = {r.top - kHandle, (r.top + r.bottom) / 2 - kHandle / 2, r.bottom};
    for (int x : xs)
      for (int y : ys) {
        if (x == xs[1] && y == ys[1]) continue;
        RECT h = Rect(x, y, x + kHandle, y + kHandle);
        FillRect(dc, &h, brush);
      }
  }
}

// A mouse message of a form or of one of its children in design mode; true when the
// editor took it.
bool DesignMouse(HWND window, UINT msg, WPARAM wParam, LPARAM lParam) {
  WindowData* d = Data(window, false);
  HWND form = IsForm(d) ? window : GetParent(window);
  if (!IsForm(Data(form, false))) return false;
  POINT p = FormPoint(window, lParam, form);
  HWND hit = window;
  if (window == form && State().drag == Drag::Idle) {
    // A click on the form itself: the child under the point, if any.
    for (HWND w = GetWindow(form, GW_CHILD); w; w = GetWindow(w, GW_HWNDNEXT)) {
      RECT r = RectIn(w);
      if (IsWindowVisible(w) && PtInRect(&r, p) && JFEDISFEDWINDOW(w)) {
        hit = w;
        break;
      }
    }
  }
  switch (msg) {
    case WM_LBUTTONDOWN:
      ButtonDown(form, hit, p, wParam);
      return true;
    case WM_LBUTTONDBLCLK:  // a second press soon after the first presses all the same
      ButtonDown(form, hit, p, wParam);
      if (hit != form && State().drag == Drag::Pressed && TakesText(Data(hit, false)->kind)) {
        State().drag = Drag::Idle;
        if (GetCapture() == form) ReleaseCapture();
        OpenInPlace(form, hit);
      } else if (IsWindow(hit)) {
        CallNotify(hit, 8, 0, WM_LBUTTONDBLCLK, 0, 0);
      }
      return true;
    case WM_RBUTTONDOWN:
      if (State().drag == Drag::Idle) CallNotify(hit, 8, 0, WM_RBUTTONDOWN, 0, 0);
      return true;
    case WM_MOUSEMOVE:
      MouseMove(form, p);
      return true;
    case WM_LBUTTONUP:
      ButtonUp(form, p);
      return true;
  }
  return false;
}

}  // namespace fed

extern "C" {

BOOL JFEDMARKWINDOW(HWND window, BOOL mark) {
  fed::WindowData* d = fed::Data(window, false);
  if (!d || !d->editorWindow) return FALSE;
  if (d->marked != (mark != 0)) {
    d->marked = mark != 0;
    fed::InvalidateHandles(window);
  }
  return TRUE;
}

BOOL JFEDCLOSEDESIGNEDIT(void) {
  fed::CloseInPlace(true);
  return TRUE;
}

HWND JFEDGETDESIGNEDIT(void) { return fed::Edit().edit; }

BOOL JFEDSETMARKRECTEMPTY(HWND form) {
  fed::DesignState& s = fed::State();
  if (s.form != form || s.drag != fed::Drag::MarkRect) return FALSE;
  s.drag = fed::Drag::Idle;
  fed::HideBand(form, s);
  if (GetCapture() == form) ReleaseCapture();
  return TRUE;
}

BOOL JFEDMOVECHILDWINDOWDESIGN(HWND window, int x, int y, int width, int height, BOOL repaint) {
  fed::WindowData* d = fed::Data(window, false);
  if (!d || !d->editorWindow) return FALSE;
  fed::InvalidateHandles(window);
  MoveWindow(window, x, y, width, height, repaint);
  fed::InvalidateHandles(window);
  return TRUE;
}

BOOL JFEDISWINDOWMARKED(HWND window) {
  fed::WindowData* d = fed::Data(window, false);
  return d && d->editorWindow && d->marked;
}

BOOL JFEDSELECTDRAWITEM(WORD item, BOOL) {
  if (item != 0 && (item < JFED_KIND_TABLE || item > 25)) return FALSE;
  // 23 and 25, the marker and the selector, are the plain pointer; 24 duplicates.
  fed::drawItem = item == 23 || item == 25 ? 0 : item;
  return TRUE;
}

WORD JFEDGETDRAWITEM(void) { return fed::drawItem; }

BOOL JFEDCANALIGNWINDOWS(HWND window, WORD kind) {
  size_t n = fed::MarkedChildren(window).size();
  if (kind >= 1 && kind <= 6) return n >= 2;
  if (kind == 7 || kind == 8) return n >= 3;
  return FALSE;
}

BOOL JFEDALIGNWINDOWS(HWND window, WORD kind) {
  if (!JFEDCANALIGNWINDOWS(window, kind)) return FALSE;
  std::vector<HWND> marked = fed::MarkedChildren(window);
  std::vector<RECT> rects;
  for (HWND m : marked) rects.push_back(fed::RectIn(m));
  int left = 1 << 30, top = 1 << 30, right = -(1 << 30), bottom = -(1 << 30);
  for (const RECT& r : rects) {
    left = std::min<int>(left, r.left);
    top = std::min<int>(top, r.top);
    right = std::max<int>(right, r.right);
    bottom = std::max<int>(bottom, r.bottom);
  }
  std::vector<POINT> to(rects.size());
  for (size_t i = 0; i < rects.size(); ++i) to[i] = POINT{rects[i].left, rects[i].top};
  std::vector<size_t> order(rects.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = i;
  auto spread = [&](bool horizontal) {
    std::sort(order.begin(), order.end(), [&](size_t a, size_t b) {
      return horizontal ? rects[a].left < rects[b].left : rects[a].top < rects[b].top;
    });
    int total = 0;
    for (const RECT& r : rects) total += horizontal ? r.right - r.left : r.bottom - r.top;
    int span = horizontal ? right - left : bottom - top;
    int gap = (span - total) / static_cast<int>(rects.size() - 1);
    int at = horizontal ? left : top;
    for (size_t i : order) {
      if (horizontal) to[i].x = static_cast<SHORT>(at);
      else to[i].y = static_cast<SHORT>(at);
      at += (horizontal ? rects[i].right - rects[i].left : rects[i].bottom - rects[i].top) + gap;
    }
  };
  for (size_t i = 0; i < rects.size(); ++i) {
    const RECT& r = rects[i];
    switch (kind) {
      case 1: to[i].x = static_cast<SHORT>(left); break;
      case 3: to[i].x = static_cast<SHORT>(right - (r.right - r.left)); break;
      case 2: to[i].x = static_cast<SHORT>((left + right) / 2 - (r.right - r.left) / 2); break;
      case 4: to[i].y = static_cast<SHORT>(top); break;
      case 6: to[i].y = static_cast<SHORT>(bottom - (r.bottom - r.top)); break;
    }
  }
  if (kind == 7) spread(true);
  if (kind == 8) spread(false);
  fed::CallNotify(marked[0], 12, 1, 0, 0, 0);
  for (size_t i = 0; i < marked.size(); ++i) {
    fed::InvalidateHandles(marked[i]);
    SetWindowPos(marked[i], nullptr, to[i].x, to[i].y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    fed::InvalidateHandles(marked[i]);
    fed::CallSaveFormChildPosition(marked[i]);
  }
  fed::CallNotify(marked[0], 13, 1, 0, 0, 0);
  fed::FormLayout(window);
  return TRUE;
}

}  // extern "C"
