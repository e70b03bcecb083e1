// Focus, activation and capture.
//
// Activation is for top-level windows. Changing it sends WM_NCACTIVATE(FALSE) and
// WM_ACTIVATE(WA_INACTIVE) to the window losing it, WM_ACTIVATEAPP when the task gains
// or loses its active window, brings the new window to the top, then WM_NCACTIVATE(TRUE)
// and WM_ACTIVATE(WA_ACTIVE or WA_CLICKACTIVE); the default WM_ACTIVATE puts the focus
// on the window unless it is minimised. Focus left in a window that is no longer
// active is taken away.
//
// SetFocus sends WM_KILLFOCUS (wParam = the new window) to the old focus, then
// WM_SETFOCUS (wParam = the old focus) to the new one, activating its top-level window
// first when needed.
#include "platform/win/src/user/user_internal.h"

namespace win::detail {

static bool InTree(HWND hwnd, HWND root) {
  for (Window* w = GetWindowPtr(hwnd); w; w = GetWindowPtr(w->parent))
    if (w->hwnd == root) return true;
  return false;
}

void ActivateWindow(HWND hwnd, int how) {
  UserState& s = State();
  Window* w = GetWindowPtr(hwnd);
  if (hwnd && (!w || !IsTopLevel(w))) return;
  HWND old = s.active;
  if (old == hwnd) return;
  if (old && GetWindowPtr(old)) {
    SendMessage(old, WM_NCACTIVATE, FALSE, 0);
    if (GetWindowPtr(old))
      SendMessage(old, WM_ACTIVATE, WA_INACTIVE,
                  MAKELPARAM(HandleToWord(hwnd), IsIconic(old) ? 1 : 0));
  }
  s.active = hwnd;
  if (!hwnd) {
    // The task has no active window any more: every top-level window hears it.
    std::vector<HWND> top = GetWindowPtr(s.desktop)->children;
    for (HWND h : top)
      if (GetWindowPtr(h)) SendMessage(h, WM_ACTIVATEAPP, FALSE, 0);
    if (s.focus && !InTree(s.focus, s.desktop)) s.focus = nullptr;
    return;
  }
  if (!old) {
    // The task becomes active: every top-level window hears it.
    std::vector<HWND> top = GetWindowPtr(s.desktop)->children;
    for (HWND h : top)
      if (GetWindowPtr(h)) SendMessage(h, WM_ACTIVATEAPP, TRUE, 0);
    if (s.active != hwnd) return;
  }
  if (!(w = GetWindowPtr(hwnd))) return;
  if (w->owner)
    if (Window* o = GetWindowPtr(TopLevelOf(w->owner))) o->lastActivePopup = hwnd;
  if (GetWindow(s.desktop, GW_CHILD) != hwnd)
    SetWindowPosition(hwnd, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  if (!GetWindowPtr(hwnd) || s.active != hwnd) return;
  SendMessage(hwnd, WM_NCACTIVATE, TRUE, 0);
  if (!GetWindowPtr(hwnd) || s.active != hwnd) return;
  SendMessage(hwnd, WM_ACTIVATE, static_cast<WPARAM>(how),
              MAKELPARAM(HandleToWord(old), IsIconic(hwnd) ? 1 : 0));
  if (s.active != hwnd) return;
  // Focus left behind in another top-level window goes.
  if (s.focus && !InTree(s.focus, hwnd)) SetFocus(nullptr);
}

void ActivateOtherWindow(HWND leaving) {
  UserState& s = State();
  Window* w = GetWindowPtr(leaving);
  HWND next = nullptr;
  // The owner first, when it can take it; then the topmost other visible window.
  if (w && w->owner) {
    Window* o = GetWindowPtr(w->owner);
    if (o && (o->style & WS_VISIBLE) && !(o->style & WS_DISABLED) && !o->destroying)
      next = w->owner;
  }
  if (!next)
    for (HWND h : GetWindowPtr(s.desktop)->children) {
      Window* c = GetWindowPtr(h);
      if (h == leaving || !c || c->destroying || !(c->style & WS_VISIBLE) ||
          (c->style & WS_DISABLED))
        continue;
      if (w && InTree(h, leaving)) continue;
      next = h;
      break;
    }
  ActivateWindow(next, WA_ACTIVE);
}

void FocusLeavingWindow(HWND hwnd) {
  Window* w = GetWindowPtr(hwnd);
  if (!w) return;
  HWND to = nullptr;
  if (w->style & WS_CHILD) {
    // The nearest ancestor that can still take it.
    for (Window* p = GetWindowPtr(w->parent); p && !IsDesktop(p->hwnd); p = GetWindowPtr(p->parent))
      if (!p->destroying && (p->style & WS_VISIBLE)) {
        to = p->hwnd;
        break;
      }
  }
  SetFocus(to);
}

}  // namespace win::detail

using namespace win::detail;

HWND SetFocus(HWND hwnd) {
  UserState& s = State();
  HWND old = s.focus;
  if (hwnd) {
    Window* w = GetWindowPtr(hwnd);
    if (!w || IsDesktop(hwnd)) return nullptr;
    if (hwnd == old) return old;
    HWND top = TopLevelOf(hwnd);
    if (top != s.active) {
      ActivateWindow(top, WA_ACTIVE);
      if (!GetWindowPtr(hwnd) || TopLevelOf(hwnd) != s.active) return nullptr;
      if (s.focus == hwnd) return old;
      old = s.focus;
    }
  } else if (!old) {
    return nullptr;
  }
  s.focus = hwnd;
  if (old && GetWindowPtr(old)) {
    SendMessage(old, WM_KILLFOCUS, reinterpret_cast<WPARAM>(hwnd), 0);
    // The old window may have moved the focus again.
    if (s.focus != hwnd) return old;
  }
  if (hwnd && GetWindowPtr(hwnd))
    SendMessage(hwnd, WM_SETFOCUS, reinterpret_cast<WPARAM>(GetWindowPtr(old) ? old : nullptr), 0);
  return old;
}

HWND GetFocus() { return State().focus; }

HWND SetActiveWindow(HWND hwnd) {
  UserState& s = State();
  HWND old = s.active;
  Window* w = GetWindowPtr(hwnd);
  if (!w || IsDesktop(hwnd)) return nullptr;
  hwnd = TopLevelOf(hwnd);
  ActivateWindow(hwnd, WA_ACTIVE);
  return old;
}

HWND GetActiveWindow() { return State().active; }

HWND SetCapture(HWND hwnd) {
  UserState& s = State();
  HWND old = s.capture;
  if (hwnd && !GetWindowPtr(hwnd)) return old;
  s.capture = hwnd;
  return old;
}

void ReleaseCapture() { State().capture = nullptr; }

HWND GetCapture() { return State().capture; }
