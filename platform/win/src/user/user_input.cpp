// The input path: raw events from a backend (or the automation API) become window
// messages when the message loop retrieves them, as on Windows, so that a key typed
// after a click goes to the window the click focused.
//
// Keys go to the focus window; with no focus, to the active window as WM_SYSKEYDOWN/UP.
// Alt held (without Ctrl) and F10 give WM_SYSKEYDOWN/UP. WH_KEYBOARD hooks see a key
// message before it is returned and may discard it.
//
// Mouse events go to the capture window (as client messages), else to the window under
// the point (WM_NCHITTEST decides client or non-client; HTTRANSPARENT passes the point
// to what lies beneath). On removal: a button press on an inactive top-level window
// sends WM_MOUSEACTIVATE and activates (or eats the click) as the answer says; every
// mouse message without capture is preceded by WM_SETCURSOR; a press on a child sends
// WM_PARENTNOTIFY up the chain; two presses within GetDoubleClickTime() and
// SM_CXDOUBLECLK x SM_CYDOUBLECLK on a CS_DBLCLKS window make WM_xBUTTONDBLCLK.
//
// GetKeyState answers the state as of the last key message retrieved; GetAsyncKeyState
// the state as the events arrived.
//
// Auto-repeats of a held key that moves (arrows, Page Up/Down, Home, End) merge into the
// key-down of the same key still waiting in the queue, as on Windows: one WM_KEYDOWN
// whose repeat count (lParam's low word) says how many, so a program that fell behind
// catches up in one message and stops when the key is let go. Keys that type are never
// merged: each character arrives.
#include <cstdlib>
#include <cstring>

#include "platform/win/src/user/user_internal.h"

namespace win::detail {

static void SetKeyDown(BYTE* table, UINT vk, bool down) {
  vk &= 0xFF;
  if (down) {
    if (!(table[vk] & 0x80)) table[vk] ^= 0x01;  // toggle on each press
    table[vk] |= 0x80;
  } else {
    table[vk] &= ~0x80;
  }
}

static void SetKeyPair(BYTE* table, UINT vk, bool down) { SetKeyDown(table, vk, down); }

static WORD MouseKeyFlags(const BYTE* table) {
  WORD f = 0;
  if (table[VK_LBUTTON] & 0x80) f |= MK_LBUTTON;
  if (table[VK_RBUTTON] & 0x80) f |= MK_RBUTTON;
  if (table[VK_MBUTTON] & 0x80) f |= MK_MBUTTON;
  if (table[VK_SHIFT] & 0x80) f |= MK_SHIFT;
  if (table[VK_CONTROL] & 0x80) f |= MK_CONTROL;
  return f;
}

static bool MovesOnRepeat(UINT vk) {
  switch (vk) {
    case VK_PRIOR: case VK_NEXT: case VK_END: case VK_HOME: case VK_LEFT: case VK_UP: case VK_RIGHT: case VK_DOWN:
      return true;
  }
  return false;
}

static UINT ButtonVk(int button) {
  return button == 1 ? VK_RBUTTON : button == 2 ? VK_MBUTTON : VK_LBUTTON;
}

void QueueInput(const InputEvent& in, bool coalesce) {
  UserState& s = State();
  InputEvent e = in;
  e.time = Now();
  // Swapped buttons: the physical left button is the logical right one.
  if (s.swapButtons && (e.kind == InputEvent::kButtonDown || e.kind == InputEvent::kButtonUp) &&
      e.button < 2)
    e.button = 1 - e.button;
  switch (e.kind) {
    case InputEvent::kKeyDown:
      e.repeat = s.asyncKeyState[e.vk & 0xFF] & 0x80;
      SetKeyPair(s.asyncKeyState, e.vk, true);
      break;
    case InputEvent::kKeyUp: SetKeyPair(s.asyncKeyState, e.vk, false); break;
    case InputEvent::kButtonDown: SetKeyDown(s.asyncKeyState, ButtonVk(e.button), true); break;
    case InputEvent::kButtonUp: SetKeyDown(s.asyncKeyState, ButtonVk(e.button), false); break;
    default: break;
  }
  e.altDown = s.asyncKeyState[VK_MENU] & 0x80;
  e.ctrlDown = s.asyncKeyState[VK_CONTROL] & 0x80;
  e.keyFlags = MouseKeyFlags(s.asyncKeyState);
  if (coalesce && e.kind == InputEvent::kKeyDown && e.repeat && MovesOnRepeat(e.vk) && !s.input.empty()) {
    InputEvent& last = s.input.back();
    if (last.kind == InputEvent::kKeyDown && last.vk == e.vk && last.altDown == e.altDown &&
        last.ctrlDown == e.ctrlDown && last.keyFlags == e.keyFlags && last.repeats < 0xFFFF) {
      ++last.repeats;
      return;
    }
  }
  if (e.kind == InputEvent::kMouseMove || e.kind == InputEvent::kButtonDown ||
      e.kind == InputEvent::kButtonUp || e.kind == InputEvent::kWheel) {
    s.cursorPos = {static_cast<SHORT>(e.x), static_cast<SHORT>(e.y)};
    // Moves coalesce, as on Windows: the queue keeps the latest position.
    if (coalesce && e.kind == InputEvent::kMouseMove && !s.input.empty() &&
        s.input.back().kind == InputEvent::kMouseMove) {
      s.input.back() = e;
      return;
    }
  }
  s.input.push_back(e);
}

// Scan codes of the US keyboard, enough for lParam to look right.
static BYTE ScanCode(UINT vk) {
  static const BYTE letters[26] = {0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17,
                                   0x24, 0x25, 0x26, 0x32, 0x31, 0x18, 0x19, 0x10, 0x13,
                                   0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C};
  if (vk >= 'A' && vk <= 'Z') return letters[vk - 'A'];
  if (vk >= '1' && vk <= '9') return static_cast<BYTE>(0x02 + vk - '1');
  if (vk == '0') return 0x0B;
  if (vk >= VK_F1 && vk <= VK_F10) return static_cast<BYTE>(0x3B + vk - VK_F1);
  switch (vk) {
    case VK_ESCAPE: return 0x01;
    case VK_BACK: return 0x0E;
    case VK_TAB: return 0x0F;
    case VK_RETURN: return 0x1C;
    case VK_CONTROL: return 0x1D;
    case VK_SHIFT: return 0x2A;
    case VK_MENU: return 0x38;
    case VK_SPACE: return 0x39;
    case VK_CAPITAL: return 0x3A;
    case VK_F11: return 0x57;
    case VK_F12: return 0x58;
    case VK_HOME: return 0x47;
    case VK_UP: return 0x48;
    case VK_PRIOR: return 0x49;
    case VK_LEFT: return 0x4B;
    case VK_RIGHT: return 0x4D;
    case VK_END: return 0x4F;
    case VK_DOWN: return 0x50;
    case VK_NEXT: return 0x51;
    case VK_INSERT: return 0x52;
    case VK_DELETE: return 0x53;
  }
  return 0;
}

static bool IsExtendedKey(UINT vk) {
  switch (vk) {
    case VK_INSERT: case VK_DELETE: case VK_HOME: case VK_END: case VK_PRIOR: case VK_NEXT:
    case VK_LEFT: case VK_RIGHT: case VK_UP: case VK_DOWN: case VK_DIVIDE: return true;
  }
  return false;
}

static bool KeyMessage(const InputEvent& e, MSG* out) {
  UserState& s = State();
  bool down = e.kind == InputEvent::kKeyDown;
  bool sys = (e.altDown && !e.ctrlDown) || e.vk == VK_F10 || e.vk == VK_MENU;
  HWND target = s.focus;
  if (!target) {
    target = s.active;
    sys = true;
  }
  if (!target) return false;
  UINT msg = down ? (sys ? WM_SYSKEYDOWN : WM_KEYDOWN) : (sys ? WM_SYSKEYUP : WM_KEYUP);
  DWORD data = (down ? e.repeats : 1) | (static_cast<DWORD>(ScanCode(e.vk)) << 16);
  if (IsExtendedKey(e.vk)) data |= 1u << 24;
  if (e.altDown) data |= 1u << 29;
  if (!down || e.repeat) data |= 1u << 30;
  if (!down) data |= 1u << 31;
  *out = MSG{target, msg, e.vk, static_cast<LPARAM>(static_cast<LONG>(data)), e.time, s.cursorPos};
  return true;
}

// The window a screen point belongs to and the hit code it answers.
static HWND HitWindow(HWND parent, int x, int y, LRESULT* hit) {
  Window* p = GetWindowPtr(parent);
  if (!p) return nullptr;
  for (HWND h : p->children) {
    Window* c = GetWindowPtr(h);
    if (!c || !(c->style & WS_VISIBLE) || !WindowOnScreen(c).Contains(x, y)) continue;
    if (c->style & WS_DISABLED) {
      if (c->style & WS_CHILD) return nullptr;  // the parent takes it
      *hit = HTERROR;
      return h;
    }
    if (ClientOnScreen(c).Contains(x, y)) {
      LRESULT childHit = 0;
      if (HWND inner = HitWindow(h, x, y, &childHit)) {
        *hit = childHit;
        return inner;
      }
    }
    LRESULT r = SendMessage(h, WM_NCHITTEST, 0, MAKELPARAM(x, y));
    if (!GetWindowPtr(h)) return nullptr;
    if (r == HTTRANSPARENT) continue;
    *hit = r;
    return h;
  }
  return nullptr;
}

static UINT ButtonMessage(int button, bool down, bool dbl) {
  UINT base = button == 1 ? WM_RBUTTONDOWN : button == 2 ? WM_MBUTTONDOWN : WM_LBUTTONDOWN;
  return dbl ? base + 2 : down ? base : base + 1;
}

// Mouse message for the event: target, hit code and message number; no side effects
// other than the hit test.
static bool MouseTarget(const InputEvent& e, HWND* target, LRESULT* hit) {
  UserState& s = State();
  if (s.capture && GetWindowPtr(s.capture)) {
    *target = s.capture;
    *hit = HTCLIENT;
    return true;
  }
  *hit = HTNOWHERE;
  *target = HitWindow(s.desktop, e.x, e.y, hit);
  return *target != nullptr;
}

static bool IsDoubleClick(const InputEvent& e, HWND target, LRESULT hit) {
  UserState& s = State();
  if (s.lastClickWasDouble || s.lastClickWindow != target || s.lastClickButton != e.button ||
      s.lastClickHit != (hit == HTCLIENT))
    return false;
  if (e.time - s.lastClickTime > s.doubleClickTime) return false;
  if (std::abs(e.x - s.lastClickX) > GetSystemMetrics(SM_CXDOUBLECLK) / 2 ||
      std::abs(e.y - s.lastClickY) > GetSystemMetrics(SM_CYDOUBLECLK) / 2)
    return false;
  Window* w = GetWindowPtr(target);
  return hit != HTCLIENT || (w && (w->cls->style & CS_DBLCLKS));
}

static void BuildMouseMessage(const InputEvent& e, HWND target, LRESULT hit, bool dbl, MSG* out) {
  UINT msg;
  if (e.kind == InputEvent::kMouseMove)
    msg = WM_MOUSEMOVE;
  else
    msg = ButtonMessage(e.button, e.kind == InputEvent::kButtonDown, dbl);
  LPARAM lp;
  WPARAM wp;
  if (hit == HTCLIENT) {
    POINT pt{static_cast<SHORT>(e.x), static_cast<SHORT>(e.y)};
    ScreenToClient(target, &pt);
    lp = MAKELPARAM(pt.x, pt.y);
    wp = e.keyFlags;
  } else {
    msg = msg - WM_MOUSEMOVE + WM_NCMOUSEMOVE;
    lp = MAKELPARAM(e.x, e.y);
    wp = static_cast<WPARAM>(hit);
  }
  *out = MSG{target, msg, wp, lp, e.time, {static_cast<SHORT>(e.x), static_cast<SHORT>(e.y)}};
}

static void SendParentNotifyClick(HWND hwnd, UINT msg, int x, int y) {
  Window* w = GetWindowPtr(hwnd);
  while (w && (w->style & WS_CHILD) && !(w->exStyle & WS_EX_NOPARENTNOTIFY)) {
    HWND parent = w->parent;
    if (!GetWindowPtr(parent) || IsDesktop(parent)) break;
    POINT pt{static_cast<SHORT>(x), static_cast<SHORT>(y)};
    ScreenToClient(parent, &pt);
    SendMessage(parent, WM_PARENTNOTIFY, msg, MAKELPARAM(pt.x, pt.y));
    w = GetWindowPtr(parent);
  }
}

// Side effects of removing a mouse event; false when the click is eaten.
static bool DeliverMouse(const InputEvent& e, HWND target, LRESULT hit, UINT msg) {
  UserState& s = State();
  SetKeyDown(s.keyState, ButtonVk(e.button),
             e.kind == InputEvent::kButtonDown ? true
             : e.kind == InputEvent::kButtonUp ? false
                                               : (s.keyState[ButtonVk(e.button)] & 0x80));
  if (e.kind == InputEvent::kMouseMove || e.kind == InputEvent::kWheel) {
    // Button states for moves come from the event's flags.
    SetKeyDown(s.keyState, VK_LBUTTON, e.keyFlags & MK_LBUTTON);
    SetKeyDown(s.keyState, VK_RBUTTON, e.keyFlags & MK_RBUTTON);
    SetKeyDown(s.keyState, VK_MBUTTON, e.keyFlags & MK_MBUTTON);
  }
  bool press = e.kind == InputEvent::kButtonDown;
  bool eat = false;
  if (press && !s.capture) {
    HWND top = TopLevelOf(target);
    if (top && top != s.active && hit != HTERROR) {
      LRESULT r = SendMessage(target, WM_MOUSEACTIVATE, reinterpret_cast<WPARAM>(top),
                              MAKELPARAM(hit, msg));
      if (r == MA_ACTIVATE || r == MA_ACTIVATEANDEAT || r == 0) {
        if (GetWindowPtr(top)) ActivateWindow(top, WA_CLICKACTIVE);
      }
      eat = r == MA_ACTIVATEANDEAT || r == MA_NOACTIVATEANDEAT;
    }
  }
  if (!GetWindowPtr(target)) return false;
  if (!s.capture) {
    SendMessage(target, WM_SETCURSOR, reinterpret_cast<WPARAM>(target), MAKELPARAM(hit, msg));
    if (!GetWindowPtr(target)) return false;
  }
  if (hit == HTERROR) return false;
  if (eat) return false;
  if (press && hit == HTCLIENT) SendParentNotifyClick(target, msg, e.x, e.y);
  return GetWindowPtr(target) != nullptr;
}

bool NextInputMessage(MSG* out, HWND filter, UINT first, UINT last, bool remove) {
  UserState& s = State();
  auto inRange = [&](UINT m) { return (first == 0 && last == 0) || (m >= first && m <= last); };
  for (size_t i = 0; i < s.input.size(); ++i) {
    InputEvent e = s.input[i];
    MSG m{};
    if (e.kind == InputEvent::kKeyDown || e.kind == InputEvent::kKeyUp) {
      if (!KeyMessage(e, &m)) {
        if (remove) {
          SetKeyPair(s.keyState, e.vk, e.kind == InputEvent::kKeyDown);
          s.input.erase(s.input.begin() + static_cast<long>(i--));
        }
        continue;
      }
      if ((filter && m.hwnd != filter) || !inRange(m.message)) continue;
      if (HasHooks(WH_KEYBOARD)) {
        LRESULT r = CallHooks(WH_KEYBOARD, remove ? HC_ACTION : HC_NOREMOVE, m.wParam, m.lParam);
        if (r && remove) {
          SetKeyPair(s.keyState, e.vk, e.kind == InputEvent::kKeyDown);
          s.input.erase(s.input.begin() + static_cast<long>(i--));
          continue;
        }
      }
      if (remove) {
        SetKeyPair(s.keyState, e.vk, e.kind == InputEvent::kKeyDown);
        s.input.erase(s.input.begin() + static_cast<long>(i));
        if (m.message == WM_KEYDOWN || m.message == WM_SYSKEYDOWN) {
          s.lastKeyVk = e.vk;
          s.lastKeyTime = e.time;
          s.lastKeyChar = e.ch;
          s.lastKeyLayoutChar = e.layoutChar;
          // Alt (or F10) opens the menu bar only when released with no key pressed since.
          if (s.lastSysKey != e.vk) s.lastSysKey = 0;
        }
      }
      *out = m;
      return true;
    }
    if (e.kind == InputEvent::kChar) {
      // A character without a key (typed through an input method): straight to WM_CHAR.
      HWND target = s.focus ? s.focus : s.active;
      if (!target) {
        if (remove) s.input.erase(s.input.begin() + static_cast<long>(i--));
        continue;
      }
      m = MSG{target, static_cast<UINT>(s.focus ? WM_CHAR : WM_SYSCHAR), e.ch, 1, e.time, s.cursorPos};
      if ((filter && m.hwnd != filter) || !inRange(m.message)) continue;
      if (remove) s.input.erase(s.input.begin() + static_cast<long>(i));
      *out = m;
      return true;
    }
    if (e.kind == InputEvent::kWheel) {
      // The wheel turns for the focus window, with the point on the screen.
      HWND target = s.focus ? s.focus : s.active;
      if (!target) {
        if (remove) s.input.erase(s.input.begin() + static_cast<long>(i--));
        continue;
      }
      m = MSG{target, WM_MOUSEWHEEL,
              static_cast<WPARAM>(static_cast<DWORD>(MAKELONG(e.keyFlags, static_cast<WORD>(e.wheel)))),
              MAKELPARAM(e.x, e.y), e.time, {static_cast<SHORT>(e.x), static_cast<SHORT>(e.y)}};
      if ((filter && m.hwnd != filter) || !inRange(m.message)) continue;
      if (remove) s.input.erase(s.input.begin() + static_cast<long>(i));
      *out = m;
      return true;
    }
    HWND target;
    LRESULT hit;
    if (!MouseTarget(e, &target, &hit)) {
      if (remove) s.input.erase(s.input.begin() + static_cast<long>(i--));
      continue;
    }
    bool dbl = e.kind == InputEvent::kButtonDown && hit != HTERROR && IsDoubleClick(e, target, hit);
    BuildMouseMessage(e, target, hit, dbl, &m);
    if ((filter && m.hwnd != filter) || !inRange(m.message)) continue;
    if (!remove) {
      *out = m;
      return true;
    }
    s.input.erase(s.input.begin() + static_cast<long>(i));
    if (e.kind == InputEvent::kButtonDown) {
      s.lastClickWasDouble = dbl;
      s.lastClickWindow = target;
      s.lastClickButton = e.button;
      s.lastClickHit = hit == HTCLIENT;
      s.lastClickTime = e.time;
      s.lastClickX = e.x;
      s.lastClickY = e.y;
    }
    // WM_SETCURSOR and WM_MOUSEACTIVATE name the client form of the message.
    UINT raw = m.message >= WM_NCMOUSEMOVE && m.message <= WM_NCMBUTTONDBLCLK
                   ? m.message - WM_NCMOUSEMOVE + WM_MOUSEMOVE
                   : m.message;
    if (!DeliverMouse(e, target, hit, raw)) {
      --i;
      continue;
    }
    *out = m;
    return true;
  }
  return false;
}

// US keyboard layout: the character of a key with the shift state.
static int CharOfKey(UINT vk, bool shift, bool caps) {
  if (vk >= 'A' && vk <= 'Z') return (shift != caps) ? static_cast<int>(vk) : static_cast<int>(vk + 32);
  if (vk >= '0' && vk <= '9') return shift ? ")!@#$%^&*("[vk - '0'] : static_cast<int>(vk);
  if (vk >= VK_NUMPAD0 && vk <= VK_NUMPAD9) return static_cast<int>('0' + vk - VK_NUMPAD0);
  switch (vk) {
    case VK_SPACE: return ' ';
    case VK_RETURN: return '\r';
    case VK_BACK: return '\b';
    case VK_TAB: return '\t';
    case VK_ESCAPE: return 0x1B;
    case VK_MULTIPLY: return '*';
    case VK_ADD: return '+';
    case VK_SUBTRACT: return '-';
    case VK_DECIMAL: return '.';
    case VK_DIVIDE: return '/';
    case VK_OEM_1: return shift ? ':' : ';';
    case VK_OEM_PLUS: return shift ? '+' : '=';
    case VK_OEM_COMMA: return shift ? '<' : ',';
    case VK_OEM_MINUS: return shift ? '_' : '-';
    case VK_OEM_PERIOD: return shift ? '>' : '.';
    case VK_OEM_2: return shift ? '?' : '/';
    case VK_OEM_3: return shift ? '~' : '`';
    case VK_OEM_4: return shift ? '{' : '[';
    case VK_OEM_5: return shift ? '|' : '\\';
    case VK_OEM_6: return shift ? '}' : ']';
    case VK_OEM_7: return shift ? '"' : '\'';
  }
  return 0;
}

}  // namespace win::detail

using namespace win::detail;

BOOL TranslateMessage(const MSG* msg) {
  if (!msg) return FALSE;
  if (msg->message != WM_KEYDOWN && msg->message != WM_SYSKEYDOWN) return FALSE;
  UserState& s = State();
  UINT vk = static_cast<UINT>(msg->wParam);
  const BYTE* ks = s.keyState;
  bool shift = ks[VK_SHIFT] & 0x80, ctrl = ks[VK_CONTROL] & 0x80, alt = ks[VK_MENU] & 0x80;
  bool caps = ks[VK_CAPITAL] & 0x01;
  int ch = 0;
  bool fromLayout = s.lastKeyVk == vk && s.lastKeyTime == msg->time;
  if (fromLayout && s.lastKeyChar) ch = s.lastKeyChar;
  // A backend's layout that gave no character (a dead key) leaves only control characters.
  bool layoutSaidNone = fromLayout && s.lastKeyLayoutChar && !s.lastKeyChar;
  if (!ch && !(layoutSaidNone && !ctrl)) {
    if (ctrl && !alt) {
      if (vk >= 'A' && vk <= 'Z') ch = static_cast<int>(vk - 'A' + 1);
      else if (vk == VK_OEM_4) ch = 0x1B;
      else if (vk == VK_OEM_5) ch = 0x1C;
      else if (vk == VK_OEM_6) ch = 0x1D;
      else if (vk == VK_RETURN) ch = '\n';
      else if (vk == VK_BACK) ch = 0x7F;
      else if (vk == VK_SPACE) ch = ' ';
      else if (vk == VK_ESCAPE) ch = 0x1B;
    } else if (!(ctrl && alt)) {
      // Ctrl+Alt gives characters only through a layout's AltGr, which a backend supplies.
      ch = CharOfKey(vk, shift, caps);
    }
  }
  if (!ch) return FALSE;
  UINT charMsg = msg->message == WM_SYSKEYDOWN ? WM_SYSCHAR : WM_CHAR;
  MSG m{msg->hwnd, charMsg, static_cast<WPARAM>(ch & 0xFF), msg->lParam, msg->time, msg->pt};
  s.posted.push_front(m);
  return TRUE;
}

int GetKeyState(int vk) {
  BYTE b = State().keyState[vk & 0xFF];
  return static_cast<SHORT>(((b & 0x80) ? 0xFF80 : 0) | (b & 0x01));
}

int GetAsyncKeyState(int vk) {
  BYTE b = State().asyncKeyState[vk & 0xFF];
  return (b & 0x80) ? static_cast<SHORT>(0x8000) : 0;
}

void GetKeyboardState(BYTE* state) {
  if (state) std::memcpy(state, State().keyState, 256);
}

void SetKeyboardState(const BYTE* state) {
  if (state) std::memcpy(State().keyState, state, 256);
}

UINT VkKeyScan(UINT ch) {
  ch &= 0xFF;
  static const UINT keys[] = {VK_SPACE,  VK_RETURN,    VK_BACK,      VK_TAB,    VK_OEM_1,
                              VK_OEM_PLUS, VK_OEM_COMMA, VK_OEM_MINUS, VK_OEM_PERIOD, VK_OEM_2,
                              VK_OEM_3,  VK_OEM_4,     VK_OEM_5,     VK_OEM_6,  VK_OEM_7};
  for (int shift = 0; shift < 2; ++shift) {
    for (UINT vk = '0'; vk <= 'Z'; ++vk)
      if (CharOfKey(vk, shift, false) == static_cast<int>(ch)) return vk | (shift ? 0x100u : 0);
    for (UINT vk : keys)
      if (CharOfKey(vk, shift, false) == static_cast<int>(ch)) return vk | (shift ? 0x100u : 0);
  }
  if (ch >= 1 && ch <= 26) return ('A' + ch - 1) | 0x200u;  // Ctrl+letter
  if (ch == 0x1B) return VK_ESCAPE;
  return 0xFFFF;
}

void GetCursorPos(POINT* pt) {
  if (pt) *pt = State().cursorPos;
}

void SetCursorPos(int x, int y) {
  UserState& s = State();
  x = std::max(0, std::min(x, s.screenWidth - 1));
  y = std::max(0, std::min(y, s.screenHeight - 1));
  InputEvent e{};
  e.kind = InputEvent::kMouseMove;
  e.x = x;
  e.y = y;
  QueueInput(e);
}

HCURSOR SetCursor(HCURSOR cursor) {
  UserState& s = State();
  HCURSOR old = s.cursor;
  s.cursor = cursor;
  return old;
}

HCURSOR GetCursor() { return State().cursor; }

int ShowCursor(BOOL show) { return show ? ++State().cursorShowCount : --State().cursorShowCount; }

namespace win::detail {
bool CursorShown() { return State().cursorShowCount >= 0; }
}  // namespace win::detail

BOOL SwapMouseButton(BOOL swap) {
  bool old = State().swapButtons;
  State().swapButtons = swap;
  return old;
}

UINT GetDoubleClickTime() { return State().doubleClickTime; }
void SetDoubleClickTime(UINT ms) { State().doubleClickTime = ms ? ms : 500; }
