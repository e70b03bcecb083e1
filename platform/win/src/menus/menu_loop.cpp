// The menu loop: tracking the menu bar and pop-ups with the mouse and the keyboard.
//
// States: the bar level (an entry of the menu bar or the system-menu box selected, no
// pop-up open) and a stack of open pop-ups, each a "#32768" window showing one menu.
// Transitions: opening a pop-up (OpenPopup: WM_INITMENUPOPUP, then its window),
// closing pop-ups down to a level (CloseAbove), selecting an item (Select:
// WM_MENUSELECT), choosing an item (Choose: a pop-up opens, a command ends the loop).
// The loop ends on a command, Escape at the bottom level, Alt/F10, a click outside
// every menu, WM_QUIT (posted again), or the owner going away. In a pop-up of several
// columns Left and Right step to the item level with the selection in the next column. Then WM_MENUSELECT
// (0, MAKELONG(0xFFFF, 0)) goes out, and afterwards the command is posted.
// Invariant between messages: levels[0] is the bar (bar loops) or the tracked pop-up,
// and every pop-up level's menu is the pop-up of the selected item of the level below.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "platform/win/automation.h"
#include "platform/win/src/menus/menu_internal.h"
#include "platform/win/win_gdi.h"

namespace win::menu {

namespace {

// One open pop-up on the stack. The highlight is kept twice: `selected` here and the `hilite` flag
// on the menu item itself, so both have to change together, as Select does.
struct Level {
  HMENU menu = nullptr;
  int selected = -1;
  HWND window = nullptr;  // pop-up levels
};

// An entry of the bar level: the system-menu box or an item of the menu bar.
struct BarEntry {
  bool system = false;
  int item = -1;
};

// The state of one run of the menu loop. It lives on the stack of TrackMenuBar or TrackPopupMenu
// and is passed by reference to the helpers, so nothing is left over for the next run.
struct Session {
  HWND owner = nullptr;
  bool bar = false;
  HMENU barMenu = nullptr;
  HMENU sysMenu = nullptr;
  std::vector<BarEntry> entries;
  int barSel = -1;  // index into entries
  std::vector<Level> levels;  // pop-ups; for a tracked pop-up levels[0] is the root
  // Setting this does not leave the loop at once; RunLoop's `running` test sees it before the next
  // step.
  bool done = false;
  // Kept apart from `command`, so that an item whose id is 0 can still be told from a loop that
  // ended without a choice.
  bool haveCommand = false;
  UINT command = 0;
  HMENU commandMenu = nullptr;
  bool byMouse = false;
  POINT commandPt{};
  // With a button held, moving along the bar opens pop-ups even when none is open yet.
  bool buttonDown = false;
};

// Set by TrackMenuBar and TrackPopupMenu around the whole run, including WM_INITMENU. A handler
// that tries to start a second menu from inside the loop is turned away by it.
bool g_inLoop = false;

const char kPopupClass[] = "#32768";

// Draws one pop-up. The window holds no state but the menu handle in its extra bytes at offset 0,
// which OpenPopup stores before the window is shown; selection changes reach it as an invalidated
// client area.
LRESULT CALLBACK PopupProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC hdc = BeginPaint(hwnd, &ps);
      if (hdc) DrawPopupItems(hdc, reinterpret_cast<HMENU>(GetWindowLongPtr(hwnd, 0)));
      EndPaint(hwnd, &ps);
      return 0;
    }
    case WM_ERASEBKGND: {
      RECT rc;
      GetClientRect(hwnd, &rc);
      FillRect(reinterpret_cast<HDC>(wParam), &rc, GetSysColorBrush(COLOR_MENU));
      return 1;
    }
    // A click in a pop-up must not activate it, so the owner keeps the activation while the menu
    // is open.
    case WM_MOUSEACTIVATE: return MA_NOACTIVATE;
  }
  return DefWindowProc(hwnd, msg, wParam, lParam);
}

void RegisterPopupClass() {
  static bool done = false;
  if (done) return;
  done = true;
  WNDCLASS wc{};
  wc.style = CS_SAVEBITS;
  wc.lpfnWndProc = PopupProc;
  // Room for the HMENU that PopupProc reads back with GetWindowLongPtr at offset 0.
  wc.cbWndExtra = sizeof(LONG_PTR);
  wc.lpszClassName = kPopupClass;
  wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
  win::detail::RegisterSystemClass(wc);
}

// A handle with no menu behind it counts as not belonging to a system menu.
bool IsSystemTree(HMENU m) {
  Menu* p = GetMenuPtr(m);
  return p && p->system;
}

// Greyed and disabled items still count as selectable: they can be highlighted and reported, and
// it is Choose and ChooseBar that refuse to act on them.
bool Selectable(const MenuItem& it) { return !(it.flags & MF_SEPARATOR); }
bool Enabled(const MenuItem& it) { return !(it.flags & (MF_GRAYED | MF_DISABLED)); }

// Every WM_MENUSELECT also goes past the message-filter hooks, so a hook can follow the
// selection.
void SendMenuSelect(HWND owner, WPARAM wParam, LPARAM lParam) {
  // The message is sent, not taken from a queue, so the MSG for the hooks is built by hand, with
  // the time and position of the last message retrieved.
  MSG m{};
  m.hwnd = owner;
  m.message = WM_MENUSELECT;
  m.wParam = wParam;
  m.lParam = lParam;
  m.time = GetMessageTime();
  DWORD pos = GetMessagePos();
  // The casts to SHORT keep the sign: a packed x of 0xFFFF becomes -1 and not 65535.
  m.pt = {static_cast<SHORT>(LOWORD(pos)), static_cast<SHORT>(HIWORD(pos))};
  SendMessage(owner, WM_MENUSELECT, wParam, lParam);
  CallMsgFilter(&m, MSGF_MENU);
}

// Reports the item in the packing where the low word of lParam holds the flags and the high word
// the menu. An item with a pop-up is named by the pop-up's handle, another by its id. All values
// are read before the message goes out, so a handler that changes the menu does no harm to this
// call.
void NotifyItem(Session& s, HMENU menu, int index, bool mouse) {
  Menu* m = GetMenuPtr(menu);
  if (!m || index < 0 || static_cast<size_t>(index) >= m->items.size()) return;
  const MenuItem& it = m->items[static_cast<size_t>(index)];
  UINT flags = (it.flags & 0xFFFF & ~MF_END) | MF_HILITE | (mouse ? MF_MOUSESELECT : 0) |
               (IsSystemTree(menu) ? MF_SYSMENU : 0);
  WPARAM w = it.popup ? reinterpret_cast<WPARAM>(it.popup) : it.id;
  SendMenuSelect(s.owner, w, MAKELPARAM(flags, HandleToWord(menu)));
}

// The highlight flags do not draw anything themselves. Marking the frame as pending and painting
// it at once makes the bar show the new selection before WM_MENUSELECT is sent.
void RedrawBar(Session& s) {
  if (s.bar && IsWindow(s.owner)) {
    if (auto* w = win::detail::GetWindowPtr(s.owner)) w->framePending = true;
    win::detail::PaintFrameIfPending(s.owner);
  }
}

// For a bar item this sets the flag and leaves the drawing to RedrawBar; the system-menu box is
// repainted by SetSysMenuBoxPressed itself. An index outside the entries, such as -1 for no
// selection, is ignored.
void HiliteBarEntry(Session& s, int e, bool on) {
  if (e < 0 || static_cast<size_t>(e) >= s.entries.size()) return;
  const BarEntry& be = s.entries[static_cast<size_t>(e)];
  if (be.system) {
    SetSysMenuBoxPressed(s.owner, on);
  } else if (Menu* m = GetMenuPtr(s.barMenu);
             m && be.item >= 0 && static_cast<size_t>(be.item) < m->items.size()) {
    m->items[static_cast<size_t>(be.item)].hilite = on;
  }
}

// Null means the entry is a command or does not exist; callers use this to tell commands from
// pop-ups.
HMENU BarEntryPopup(Session& s, int e) {
  if (e < 0 || static_cast<size_t>(e) >= s.entries.size()) return nullptr;
  const BarEntry& be = s.entries[static_cast<size_t>(e)];
  if (be.system) return s.sysMenu;
  Menu* m = GetMenuPtr(s.barMenu);
  if (!m || be.item < 0 || static_cast<size_t>(be.item) >= m->items.size()) return nullptr;
  return m->items[static_cast<size_t>(be.item)].popup;
}

// `keep` is the number of levels that stay, not an index: with three pop-ups open, CloseAbove(s,
// 1) removes levels 2 and 1, innermost first, and leaves the root. The selection of the level that
// becomes the top is untouched.
void CloseAbove(Session& s, size_t keep) {
  while (s.levels.size() > keep) {
    Level& l = s.levels.back();
    // The flags live in the menu, which outlives its window; left set, they would show an old
    // highlight the next time the menu opens.
    if (Menu* m = GetMenuPtr(l.menu))
      for (MenuItem& it : m->items) it.hilite = false;
    if (l.window && IsWindow(l.window)) DestroyWindow(l.window);
    s.levels.pop_back();
  }
}

// Selecting the same entry again does nothing, so mouse movement within an entry sends no repeated
// WM_MENUSELECT. An `e` of -1 clears the selection without telling the owner. No pop-up is opened
// or closed here; callers do that around the call.
void SelectBar(Session& s, int e, bool mouse) {
  if (e == s.barSel) return;
  HiliteBarEntry(s, s.barSel, false);
  s.barSel = e;
  HiliteBarEntry(s, e, true);
  RedrawBar(s);
  if (e < 0) return;
  const BarEntry& be = s.entries[static_cast<size_t>(e)];
  if (be.system) {
    UINT flags = MF_POPUP | MF_SYSMENU | MF_HILITE | (mouse ? MF_MOUSESELECT : 0);
    SendMenuSelect(s.owner, reinterpret_cast<WPARAM>(s.sysMenu),
                   MAKELPARAM(flags, HandleToWord(s.sysMenu)));
  } else {
    NotifyItem(s, s.barMenu, be.item, mouse);
  }
}

// Moves the highlight inside one pop-up, asks for a repaint and tells the owner. Pop-ups above
// this level stay open, so a caller that changes the selection below an open pop-up must call
// CloseAbove first. An index of -1 deselects silently.
void Select(Session& s, size_t level, int index, bool mouse) {
  if (level >= s.levels.size()) return;
  Level& l = s.levels[level];
  if (l.selected == index) return;
  Menu* m = GetMenuPtr(l.menu);
  if (!m) return;
  if (l.selected >= 0 && static_cast<size_t>(l.selected) < m->items.size())
    m->items[static_cast<size_t>(l.selected)].hilite = false;
  l.selected = index;
  if (index >= 0 && static_cast<size_t>(index) < m->items.size())
    m->items[static_cast<size_t>(index)].hilite = true;
  if (l.window) InvalidateRect(l.window, nullptr, TRUE);
  if (index >= 0) NotifyItem(s, l.menu, index, mouse);
}

// Walks in the direction of `step`, wrapping at the ends, and skips separators. With four items,
// from 0 and step -1 gives (0 - 1 + 4) % 4 = 3. A `from` of -1 starts at the first item going down
// and at the last going up. After n tries it gives up with -1, which happens when every item is a
// separator.
int StepSelection(HMENU menu, int from, int step) {
  Menu* m = GetMenuPtr(menu);
  if (!m || m->items.empty()) return -1;
  int n = static_cast<int>(m->items.size());
  int i = from;
  for (int k = 0; k < n; ++k) {
    i = i < 0 ? (step > 0 ? 0 : n - 1) : (i + step + n) % n;
    if (Selectable(m->items[static_cast<size_t>(i)])) return i;
  }
  return -1;
}

// Opens `popup` as a new level at the screen point; `position` and `system` go into
// WM_INITMENUPOPUP.
void OpenPopup(Session& s, HMENU popup, int position, bool system, POINT at, bool selectFirst,
               UINT align = TPM_LEFTALIGN) {
  if (!GetMenuPtr(popup)) return;
  // The system menu is brought up to date before WM_INITMENUPOPUP, so the owner's handler has the
  // last word on its items.
  if (system) {
    if (Menu* m = GetMenuPtr(popup)) UpdateSystemMenu(m->sysOf ? m->sysOf : s.owner, popup);
  }
  // This comes before the layout, so items the handler adds or renames count in the size of the
  // window.
  SendMessage(s.owner, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(popup),
              MAKELPARAM(position, system ? 1 : 0));
  // The handler may have destroyed the owner or the menu, so both are looked up again before
  // anything is created.
  if (s.done || !IsWindow(s.owner) || !GetMenuPtr(popup)) return;
  RegisterPopupClass();
  SIZE size = LayoutPopup(popup);
  RECT rc = MakeRect(0, 0, size.cx, size.cy);
  // LayoutPopup gives the size of the items; the window must be larger by its border for them to
  // fit the client area.
  AdjustWindowRect(&rc, WS_POPUP | WS_BORDER, FALSE);
  int cx = rc.right - rc.left, cy = rc.bottom - rc.top;
  int x = at.x, y = at.y;
  // `at` is the right edge or the centre of the pop-up under these flags, and its left edge
  // otherwise.
  if (align & TPM_RIGHTALIGN) x -= cx;
  else if (align & TPM_CENTERALIGN) x -= cx / 2;
  int sw = GetSystemMetrics(SM_CXSCREEN), sh = GetSystemMetrics(SM_CYSCREEN);
  // Shifts the pop-up back onto the screen: at x 600 with width 100 on a 640 wide screen it moves
  // to 540. One that is larger than the screen starts at 0, so its first items stay visible.
  if (x + cx > sw) x = sw - cx;
  if (y + cy > sh) y = std::max(0, sh - cy);
  if (x < 0) x = 0;
  HWND w = CreateWindowEx(0, kPopupClass, nullptr, WS_POPUP | WS_BORDER, x, y, cx, cy, s.owner,
                          nullptr, nullptr, nullptr);
  if (w) {
    // Stored while the window is still hidden, so the first WM_PAINT already finds its menu.
    SetWindowLongPtr(w, 0, reinterpret_cast<LONG_PTR>(popup));
    SetWindowPos(w, HWND_TOP, 0, 0, 0, 0,
                 SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | SWP_SHOWWINDOW);
  }
  Level l;
  l.menu = popup;
  l.window = w;
  s.levels.push_back(l);
  // The level has to be on the stack by now, because Select looks it up by index.
  if (selectFirst) Select(s, s.levels.size() - 1, StepSelection(popup, -1, 1), false);
}

// Item rectangles are relative to the window's top left corner, not to the client area, hence the
// offset by the window rectangle. A bad index gives an empty rectangle, which no point falls into.
RECT BarItemOnScreen(Session& s, int e) {
  RECT r = RECT{};
  if (e < 0 || static_cast<size_t>(e) >= s.entries.size()) return r;
  const BarEntry& be = s.entries[static_cast<size_t>(e)];
  if (be.system) return SysMenuBoxOnScreen(s.owner);
  Menu* m = GetMenuPtr(s.barMenu);
  if (!m || be.item < 0 || static_cast<size_t>(be.item) >= m->items.size()) return r;
  RECT wr;
  GetWindowRect(s.owner, &wr);
  r = m->items[static_cast<size_t>(be.item)].rect;
  OffsetRect(&r, wr.left, wr.top);
  return r;
}

// Does nothing when no entry is selected or the selected one is a command, so callers need not
// check first. The pop-up hangs from the lower left corner of the entry.
void OpenBarPopup(Session& s, bool selectFirst) {
  HMENU popup = BarEntryPopup(s, s.barSel);
  if (!popup) return;
  RECT r = BarItemOnScreen(s, s.barSel);
  const BarEntry& be = s.entries[static_cast<size_t>(s.barSel)];
  OpenPopup(s, popup, be.system ? 0 : be.item, be.system, MakePoint(r.left, r.bottom), selectFirst);
}

// Only records the choice. The pop-ups are still open at this point; RunLoop closes them and
// PostCommand posts the command afterwards.
void EndWithCommand(Session& s, HMENU menu, UINT id, bool mouse, POINT pt) {
  s.done = true;
  s.haveCommand = true;
  s.command = id;
  s.commandMenu = menu;
  s.byMouse = mouse;
  s.commandPt = pt;
}

// Acts on the item: a pop-up opens (first item selected from the keyboard), an enabled
// command ends the loop.
void Choose(Session& s, size_t level, int index, bool mouse, POINT pt) {
  if (level >= s.levels.size()) return;
  Menu* m = GetMenuPtr(s.levels[level].menu);
  if (!m || index < 0 || static_cast<size_t>(index) >= m->items.size()) return;
  const MenuItem& it = m->items[static_cast<size_t>(index)];
  if (!Selectable(it) || !Enabled(it)) return;
  if (it.popup) {
    // The item's pop-up is already open: reopening it would lose its selection and send
    // WM_INITMENUPOPUP twice. From the keyboard, a pop-up the mouse opened without a selection
    // gets its first item selected.
    if (s.levels.size() > level + 1 && s.levels[level + 1].menu == it.popup) {
      if (!mouse && s.levels[level + 1].selected < 0)
        Select(s, level + 1, StepSelection(it.popup, -1, 1), false);
      return;
    }
    // Another item's pop-up may still be open at the next level; it has to go before the new one
    // takes its place on the stack.
    CloseAbove(s, level + 1);
    // The new pop-up starts at the item's top right corner, which is in client coordinates and has
    // to be turned into a screen point.
    RECT ir = it.rect;
    POINT corner{ir.right, ir.top};
    if (s.levels[level].window) ClientToScreen(s.levels[level].window, &corner);
    OpenPopup(s, it.popup, index, IsSystemTree(s.levels[level].menu), corner, !mouse);
    return;
  }
  EndWithCommand(s, s.levels[level].menu, it.id, mouse, pt);
}

// The bar's counterpart of Choose; `e` counts entries, not menu positions. The entry is selected
// first, so a disabled item is still highlighted but goes no further. An item of the bar without a
// pop-up ends the loop as a command.
void ChooseBar(Session& s, int e, bool mouse, POINT pt) {
  if (e < 0) return;
  SelectBar(s, e, mouse);
  const BarEntry& be = s.entries[static_cast<size_t>(e)];
  if (be.system) {
    CloseAbove(s, 0);
    // Opened from the keyboard, the pop-up gets its first item selected; from the mouse it starts
    // with none.
    OpenBarPopup(s, !mouse);
    return;
  }
  Menu* m = GetMenuPtr(s.barMenu);
  if (!m) return;
  const MenuItem& it = m->items[static_cast<size_t>(be.item)];
  if (!Enabled(it)) return;
  if (it.popup) {
    if (!s.levels.empty() && s.levels[0].menu == it.popup) {
      if (!mouse && s.levels.size() == 1 && s.levels[0].selected < 0)
        Select(s, 0, StepSelection(it.popup, -1, 1), false);
      return;
    }
    CloseAbove(s, 0);
    OpenBarPopup(s, !mouse);
    return;
  }
  EndWithCommand(s, s.barMenu, it.id, mouse, pt);
}

// Where a screen point falls: level (-1 the bar) and item, or false for no menu.
bool HitTest(Session& s, POINT pt, int* level, int* item) {
  // Innermost first, since a deeper pop-up may cover part of the one it came from.
  for (int l = static_cast<int>(s.levels.size()) - 1; l >= 0; --l) {
    HWND w = s.levels[static_cast<size_t>(l)].window;
    if (!w) continue;
    RECT wr;
    GetWindowRect(w, &wr);
    // Once the point is inside a window the answer is true, even when no item is under it. `item`
    // then stays -1, so a click on a pop-up's border does not count as a click outside.
    if (!PtInRect(&wr, pt)) continue;
    *level = l;
    *item = -1;
    POINT c = pt;
    ScreenToClient(w, &c);
    if (Menu* m = GetMenuPtr(s.levels[static_cast<size_t>(l)].menu))
      for (size_t i = 0; i < m->items.size(); ++i)
        if (PtInRect(&m->items[i].rect, c)) *item = static_cast<int>(i);
    return true;
  }
  if (s.bar) {
    // For the bar, `item` is an index into `entries`, while for a pop-up it is a position in the
    // menu.
    for (size_t e = 0; e < s.entries.size(); ++e) {
      RECT r = BarItemOnScreen(s, static_cast<int>(e));
      if (PtInRect(&r, pt)) {
        *level = -1;
        *item = static_cast<int>(e);
        return true;
      }
    }
  }
  return false;
}

// Finds the first item whose marked letter is `ch`, without regard to the case of `ch`. Disabled
// items match too, so their key selects them and Choose then ignores it.
int FindMnemonic(HMENU menu, char ch) {
  Menu* m = GetMenuPtr(menu);
  if (!m) return -1;
  char up = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
  for (size_t i = 0; i < m->items.size(); ++i) {
    char mn = 0;
    // These kinds of item have no text to look for a marked letter in.
    if (m->items[i].flags & (MF_BITMAP | MF_OWNERDRAW | MF_SEPARATOR)) continue;
    PlainText(m->items[i].text, &mn);
    if (mn && mn == up) return static_cast<int>(i);
  }
  return -1;
}

// Turns a position in the menu bar into an index into `entries`. The two differ by the system-menu
// box and by skipped separators: with a box and a separator at position 1, `entries` holds box, 0,
// 2, so position 0 is entry 1 and position 2 is entry 2.
int BarEntryOfItem(Session& s, int item) {
  for (size_t e = 0; e < s.entries.size(); ++e)
    if (!s.entries[e].system && s.entries[e].item == item) return static_cast<int>(e);
  return -1;
}

// Alt+Space opens a window's system menu, Alt+- that of an MDI child.
bool SystemMenuKey(HWND owner, UINT ch) {
  return ch == ' ' || (ch == '-' && (GetWindowLong(owner, GWL_EXSTYLE) & WS_EX_MDICHILD));
}

// Looks for the character in the innermost open menu, or in the bar when none is open. Without a
// match the owner decides through WM_MENUCHAR.
void OnChar(Session& s, BYTE ch) {
  // The keyboard has no point to report; PostCommand uses the point only for a choice by mouse.
  POINT none{0, 0};
  if (s.levels.empty()) {
    if (!s.bar) return;
    if (SystemMenuKey(s.owner, ch)) {
      if (!s.entries.empty() && s.entries[0].system) ChooseBar(s, 0, false, none);
      return;
    }
    int i = FindMnemonic(s.barMenu, static_cast<char>(ch));
    if (i >= 0) {
      ChooseBar(s, BarEntryOfItem(s, i), false, none);
      return;
    }
  } else {
    size_t top = s.levels.size() - 1;
    int i = FindMnemonic(s.levels[top].menu, static_cast<char>(ch));
    if (i >= 0) {
      // Selected before it is chosen, so that a pop-up opened by Choose belongs to the selected
      // item.
      Select(s, top, i, false);
      Choose(s, top, i, false, none);
      return;
    }
  }
  HMENU current = s.levels.empty() ? s.barMenu : s.levels.back().menu;
  UINT flags = (s.levels.empty() ? 0 : MF_POPUP) | (IsSystemTree(current) ? MF_SYSMENU : 0);
  LRESULT r = SendMessage(s.owner, WM_MENUCHAR, ch, MAKELPARAM(flags, HandleToWord(current)));
  // The high word of the answer is the action and the low word the position of an item. MNC_CLOSE
  // ends the loop without a command; an answer not listed here, such as the 0 of MNC_IGNORE,
  // beeps.
  switch (HIWORD(r)) {
    case MNC_CLOSE: s.done = true; break;
    case MNC_EXECUTE:
    case MNC_SELECT:
      if (s.levels.empty()) {
        // The owner answers with a menu position, which has to become an entry index first. An
        // unknown position gives -1, which ChooseBar ignores and SelectBar takes as no selection.
        int e = BarEntryOfItem(s, LOWORD(r));
        if (HIWORD(r) == MNC_EXECUTE) ChooseBar(s, e, false, none);
        else SelectBar(s, e, false);
      } else {
        Select(s, s.levels.size() - 1, LOWORD(r), false);
        if (HIWORD(r) == MNC_EXECUTE) Choose(s, s.levels.size() - 1, LOWORD(r), false, none);
      }
      break;
    default: MessageBeep(0); break;
  }
}

// In a pop-up of several columns: the item of the next (dir 1) or previous (dir -1)
// column level with `from`, or -1 when there is no such column.
int ColumnStep(HMENU menu, int from, int dir) {
  // Works in two passes: the first finds the nearest other left edge in the wanted direction, the
  // second the item in that column whose top is closest. From left 0, top 40, with columns at 100
  // and 200, dir 1 picks 100; with items there at tops 0, 20 and 60 the distances are 40, 20 and
  // 20, and the earlier of the equal ones, at 20, wins.
  Menu* m = GetMenuPtr(menu);
  if (!m || from < 0 || static_cast<size_t>(from) >= m->items.size()) return -1;
  const RECT& at = m->items[static_cast<size_t>(from)].rect;
  int column = -1;
  for (const MenuItem& it : m->items) {
    int left = it.rect.left;
    if (dir > 0 ? left > at.left && (column < 0 || left < column) : left < at.left && (column < 0 || left > column))
      column = left;
  }
  if (column < 0) return -1;
  int best = -1, bestDistance = 0;
  for (size_t i = 0; i < m->items.size(); ++i) {
    const MenuItem& it = m->items[i];
    if (it.rect.left != column || !Selectable(it)) continue;
    int distance = std::abs(it.rect.top - at.top);
    if (best < 0 || distance < bestDistance) best = static_cast<int>(i), bestDistance = distance;
  }
  return best;
}

// Steps along the bar with wrap-around: with three entries, from 0 and step -1 gives (0 - 1 + 3) %
// 3 = 2. An open pop-up is replaced by that of the new entry. `wasOpen` is read before CloseAbove
// empties the stack.
void MoveBar(Session& s, int step) {
  if (s.entries.empty()) return;
  int n = static_cast<int>(s.entries.size());
  bool wasOpen = !s.levels.empty();
  CloseAbove(s, 0);
  SelectBar(s, ((s.barSel < 0 ? 0 : s.barSel) + step + n) % n, false);
  if (wasOpen) OpenBarPopup(s, true);
}

// `depth` is the number of open pop-ups, so the innermost is level depth - 1 and 0 means the bar
// level.
void OnKey(Session& s, UINT vk) {
  POINT none{0, 0};
  size_t depth = s.levels.size();
  switch (vk) {
    case VK_ESCAPE:
      // Escape goes back one step. In a bar loop the last pop-up closes and its entry stays
      // selected, so a second Escape ends the loop; a tracked pop-up has no bar to go back to and
      // ends at depth 1.
      if (depth == 0 || (!s.bar && depth == 1)) {
        s.done = true;
      } else {
        CloseAbove(s, depth - 1);
      }
      return;
    case VK_MENU:
    case VK_F10:
      if (s.bar) s.done = true;
      return;
    case VK_UP:
    case VK_DOWN:
      if (depth == 0) {
        if (s.bar) ChooseBar(s, s.barSel, false, none);
        return;
      }
      Select(s, depth - 1, StepSelection(s.levels[depth - 1].menu, s.levels[depth - 1].selected,
                                         vk == VK_DOWN ? 1 : -1), false);
      return;
    case VK_LEFT:
      // Left tries three things in order: the previous column, closing a nested pop-up, and the
      // previous entry of the bar. In the root of a tracked pop-up with no column to the left it
      // does nothing.
      if (depth > 0) {
        int to = ColumnStep(s.levels[depth - 1].menu, s.levels[depth - 1].selected, -1);
        if (to >= 0) {
          Select(s, depth - 1, to, false);
          return;
        }
      }
      if (depth == 0) {
        if (s.bar) MoveBar(s, -1);
      } else if (depth > 1) {
        CloseAbove(s, depth - 1);
      } else if (s.bar) {
        MoveBar(s, -1);
      }
      return;
    case VK_RIGHT: {
      if (depth > 0) {
        Level& l = s.levels[depth - 1];
        Menu* m = GetMenuPtr(l.menu);
        if (m && l.selected >= 0 && m->items[static_cast<size_t>(l.selected)].popup) {
          // Choose may add a level and so move the vector's storage; `l` must not be used after
          // this call.
          Choose(s, depth - 1, l.selected, false, none);
          return;
        }
        int to = ColumnStep(l.menu, l.selected, 1);
        if (to >= 0) {
          Select(s, depth - 1, to, false);
          return;
        }
      }
      // Reached from any depth when the selected item has no pop-up and there is no column to the
      // right; MoveBar closes the whole stack.
      if (s.bar) MoveBar(s, 1);
      return;
    }
    case VK_RETURN:
      if (depth == 0) {
        if (s.bar) ChooseBar(s, s.barSel, false, none);
      } else {
        Choose(s, depth - 1, s.levels[depth - 1].selected, false, none);
      }
      return;
  }
}

void OnMouse(Session& s, const MSG& m) {
  // The message's own point is in screen coordinates for client and non-client messages alike,
  // while their lParam differs.
  POINT pt = m.pt;
  int level = 0, item = -1;
  bool hit = HitTest(s, pt, &level, &item);
  switch (m.message) {
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_NCLBUTTONDOWN:
    case WM_NCRBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
    case WM_NCLBUTTONDBLCLK:
      s.buttonDown = true;
      if (!hit) {
        s.done = true;
        return;
      }
      if (level < 0) {
        // Pressing on the entry whose pop-up is open leaves it open.
        if (item == s.barSel && !s.levels.empty()) return;
        CloseAbove(s, 0);
        SelectBar(s, item, true);
        OpenBarPopup(s, false);
        if (BarEntryPopup(s, item) == nullptr) return;
      } else if (item >= 0) {
        // A command is chosen when the button comes up; a pop-up opens now.
        Select(s, static_cast<size_t>(level), item, true);
        Menu* mm = GetMenuPtr(s.levels[static_cast<size_t>(level)].menu);
        if (mm && mm->items[static_cast<size_t>(item)].popup)
          Choose(s, static_cast<size_t>(level), item, true, pt);
        else
          CloseAbove(s, static_cast<size_t>(level) + 1);
      }
      return;
    case WM_LBUTTONUP:
    case WM_RBUTTONUP:
    case WM_NCLBUTTONUP:
    case WM_NCRBUTTONUP:
      s.buttonDown = false;
      // Letting go outside every menu does not end the loop, so a menu can be opened with one
      // click and used with the next.
      if (!hit) return;
      if (level < 0) {
        const BarEntry& be = s.entries[static_cast<size_t>(item)];
        // A command on the bar itself is chosen on release, like one in a pop-up; entries with a
        // pop-up were already opened on the press.
        if (!be.system && !BarEntryPopup(s, item)) ChooseBar(s, item, true, pt);
      } else if (item >= 0) {
        Menu* mm = GetMenuPtr(s.levels[static_cast<size_t>(level)].menu);
        if (mm && !mm->items[static_cast<size_t>(item)].popup)
          Choose(s, static_cast<size_t>(level), item, true, pt);
      }
      return;
    case WM_MOUSEMOVE:
    case WM_NCMOUSEMOVE:
      // Leaving the menus keeps the last selection and its pop-ups as they are.
      if (!hit) return;
      if (level < 0) {
        // Moving over the bar changes the entry only while a pop-up is open or a button is held;
        // after a plain keyboard start the pointer has no effect on it.
        if (item != s.barSel && (!s.levels.empty() || s.buttonDown)) {
          CloseAbove(s, 0);
          SelectBar(s, item, true);
          OpenBarPopup(s, false);
        }
      } else if (item >= 0 && item != s.levels[static_cast<size_t>(level)].selected) {
        // Deeper pop-ups belong to the item being left, so they close before the selection moves.
        CloseAbove(s, static_cast<size_t>(level) + 1);
        Select(s, static_cast<size_t>(level), item, true);
        Menu* mm = GetMenuPtr(s.levels[static_cast<size_t>(level)].menu);
        if (mm && mm->items[static_cast<size_t>(item)].popup)
          Choose(s, static_cast<size_t>(level), item, true, pt);
      }
      return;
  }
}

// Runs the modal loop until the session is done, then undoes what the session shows: pop-ups,
// highlight and capture, and last of all tells the owner that the menu is closed. It is also
// called with `done` already set, so that the closing steps still happen.
void RunLoop(Session& s) {
  HWND oldCapture = SetCapture(s.owner);
  using win::detail::ModalStep;
  win::detail::ModalLoop loop;
  loop.filter = MSGF_MENU;
  // Losing the capture ends the loop too: without it, clicks outside the owner would no longer
  // arrive here.
  loop.running = [&s] { return !s.done && IsWindow(s.owner) && win::detail::State().capture == s.owner; };
  loop.idle = [&s] {
    SendMessage(s.owner, WM_ENTERIDLE, MSGF_MENU,
                reinterpret_cast<LPARAM>(s.levels.empty() ? nullptr : s.levels.back().window));
  };
  loop.handle = [&s](MSG& m) {
    switch (m.message) {
      case WM_KEYDOWN:
      case WM_SYSKEYDOWN:
        switch (m.wParam) {
          case VK_ESCAPE: case VK_MENU: case VK_F10: case VK_UP: case VK_DOWN: case VK_LEFT:
          case VK_RIGHT: case VK_RETURN:
            OnKey(s, static_cast<UINT>(m.wParam));
            break;
          // Other keys are translated, and the character comes back as a WM_CHAR or WM_SYSCHAR of
          // its own, which OnChar handles.
          default: TranslateMessage(&m); break;
        }
        return ModalStep::kTaken;
      case WM_CHAR:
      case WM_SYSCHAR:
        OnChar(s, static_cast<BYTE>(m.wParam));
        return ModalStep::kTaken;
      // Key releases are swallowed with the presses, so the focus window does not see half of a
      // key stroke that the menu used.
      case WM_KEYUP:
      case WM_SYSKEYUP:
        return ModalStep::kTaken;
    }
    if ((m.message >= WM_MOUSEFIRST && m.message <= WM_MOUSELAST) ||
        (m.message >= WM_NCMOUSEMOVE && m.message <= WM_NCMBUTTONDBLCLK)) {
      OnMouse(s, m);
      return ModalStep::kTaken;
    }
    return ModalStep::kDispatch;  // keys never get here: nothing to translate
  };
  win::detail::RunModalLoop(loop);
  CloseAbove(s, 0);
  if (s.bar) {
    HiliteBarEntry(s, s.barSel, false);
    s.barSel = -1;
    if (IsWindow(s.owner)) DrawMenuBar(s.owner);
  }
  // Given back only if the owner still holds it; a window that has taken the capture meanwhile
  // keeps it.
  if (win::detail::State().capture == s.owner)
    SetCapture(IsWindow(oldCapture) ? oldCapture : nullptr);
  if (IsWindow(s.owner)) SendMenuSelect(s.owner, 0, MAKELPARAM(0xFFFF, 0));
}

// Called after the loop has closed everything and `g_inLoop` is false. The message is posted, so
// the command runs once the caller returns to its message loop, and a handler can open a menu
// again.
void PostCommand(Session& s) {
  if (!s.haveCommand || !IsWindow(s.owner)) return;
  Menu* m = GetMenuPtr(s.commandMenu);
  if (m && m->system) {
    // A system menu acts on the window it belongs to, which need not be the owner of the loop; the
    // owner stands in when that window is gone.
    HWND target = m->sysOf && IsWindow(m->sysOf) ? m->sysOf : s.owner;
    LPARAM where = s.byMouse ? MAKELPARAM(s.commandPt.x, s.commandPt.y) : 0;
    PostMessage(target, WM_SYSCOMMAND, s.command, where);
  } else {
    PostMessage(s.owner, WM_COMMAND, s.command, 0);
  }
}

void StartBarSession(Session& s, HWND hwnd) {
  s.owner = hwnd;
  s.bar = true;
  s.barMenu = GetMenu(hwnd);
  auto* w = win::detail::GetWindowPtr(hwnd);
  // WS_CAPTION is made of two style bits, so the whole mask is compared; a window with only a
  // border would pass a plain bit test.
  bool sysBox = w && (w->style & WS_SYSMENU) && (w->style & WS_CAPTION) == WS_CAPTION;
  if (sysBox) {
    s.sysMenu = GetSystemMenu(hwnd, FALSE);
    // Added before the menu items, so the box is entry 0 whenever it exists. OnChar and
    // TrackMenuBar look for it there.
    s.entries.push_back({true, -1});
  }
  // Item places for the mouse, also before the bar was ever drawn.
  if (s.barMenu) LayoutMenuBar(s.barMenu, MenuBarRect(hwnd));
  if (Menu* m = GetMenuPtr(s.barMenu))
    for (size_t i = 0; i < m->items.size(); ++i)
      if (Selectable(m->items[i])) s.entries.push_back({false, static_cast<int>(i)});
}

}  // namespace

bool InMenuLoop() { return g_inLoop; }

void TrackMenuBar(HWND hwnd, bool mouse, POINT pt, UINT ch) {
  // Loops do not nest: a call from a handler inside a running loop returns without doing anything.
  if (g_inLoop || !IsWindow(hwnd)) return;
  Session s;
  StartBarSession(s, hwnd);
  if (s.entries.empty()) return;
  // A key with no menu behind it beeps and starts nothing.
  bool sysKey = SystemMenuKey(hwnd, ch);
  // The key is tested before the loop starts, so an unknown one causes no WM_INITMENU and no
  // flicker. Only MNC_EXECUTE and MNC_SELECT let the loop begin; OnChar then looks the key up
  // again.
  if (!mouse && ch && !sysKey) {
    if (FindMnemonic(s.barMenu, static_cast<char>(ch)) < 0) {
      LRESULT r = SendMessage(hwnd, WM_MENUCHAR, ch, MAKELPARAM(0, HandleToWord(s.barMenu)));
      if (HIWORD(r) != MNC_EXECUTE && HIWORD(r) != MNC_SELECT) {
        if (HIWORD(r) == MNC_IGNORE) MessageBeep(0);
        return;
      }
    }
  }
  if (sysKey && !s.entries[0].system) return;
  g_inLoop = true;
  SendMessage(hwnd, WM_INITMENU, reinterpret_cast<WPARAM>(s.barMenu ? s.barMenu : s.sysMenu), 0);
  if (IsWindow(hwnd)) {
    if (mouse) {
      int level = 0, item = -1;
      // The press that started the loop was handled before it, so the button's state is read here.
      s.buttonDown = GetKeyState(VK_LBUTTON) < 0;
      // No pop-up is open yet, so only the bar can be hit. A miss sets `done`, and RunLoop then
      // only does its closing steps.
      if (HitTest(s, pt, &level, &item) && level < 0) {
        SelectBar(s, item, true);
        OpenBarPopup(s, false);
      } else {
        s.done = true;
      }
    } else if (ch) {
      OnChar(s, static_cast<BYTE>(ch));
    } else {
      // Started by a key alone: the first item of the bar is selected and no pop-up opens. The
      // system-menu box is passed over unless it is the only entry.
      SelectBar(s, s.entries.size() > 1 && s.entries[0].system ? 1 : 0, false);
    }
    if (IsWindow(hwnd)) RunLoop(s);
  }
  g_inLoop = false;
  PostCommand(s);
}

// Tells whether a menu command behind an accelerator may run now. The menu bar is searched first
// and the system menu only if the command is not there; a command in neither is NotInMenu.
win::AccelMenuState AcceleratorQuery(HWND hwnd, UINT command, bool highlight) {
  HMENU bar = GetMenu(hwnd);
  HMENU owner = nullptr;
  int index = -1;
  bool inBar = bar && FindItem(bar, command, MF_BYCOMMAND, &owner, &index);
  if (!inBar) {
    HMENU sys = nullptr;
    if (auto* w = win::detail::GetWindowPtr(hwnd); w && (w->style & WS_SYSMENU))
      sys = GetSystemMenu(hwnd, FALSE);
    if (!sys || !FindItem(sys, command, MF_BYCOMMAND, &owner, &index))
      return win::AccelMenuState::NotInMenu;
    UpdateSystemMenu(hwnd, sys);
  }
  // A minimised window reports every command found in its menus as disabled.
  if (IsIconic(hwnd)) return win::AccelMenuState::Disabled;
  // Gives the owner the same chance to grey items as if the menu had been opened. Inside a running
  // loop this is skipped, as the menu there has already been initialised.
  if (inBar && !g_inLoop) {
    SendMessage(hwnd, WM_INITMENU, reinterpret_cast<WPARAM>(bar), 0);
    // The pop-ups on the way to the item are initialised, outermost first.
    Menu* m = GetMenuPtr(bar);
    for (size_t i = 0; m && i < m->items.size() && IsWindow(hwnd); ++i) {
      HMENU sub = m->items[i].popup;
      HMENU h = nullptr;
      int k = 0;
      if (sub && FindItem(sub, command, MF_BYCOMMAND, &h, &k)) {
        SendMessage(hwnd, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(sub),
                    MAKELPARAM(i, 0));
        if (highlight && IsWindow(hwnd)) {
          // Switched on and off again at once, so the bar item flashes as a sign that the key was
          // taken.
          HiliteMenuItem(hwnd, bar, static_cast<UINT>(i), MF_BYPOSITION | MF_HILITE);
          HiliteMenuItem(hwnd, bar, static_cast<UINT>(i), MF_BYPOSITION | MF_UNHILITE);
        }
        break;
      }
    }
    // The handlers may have replaced the bar or moved its items, so the earlier `owner` and
    // `index` are not reused and the command is looked up anew.
    bar = GetMenu(hwnd);
    if (!bar || !FindItem(bar, command, MF_BYCOMMAND, &owner, &index))
      return win::AccelMenuState::NotInMenu;
  }
  const MenuItem& it = GetMenuPtr(owner)->items[static_cast<size_t>(index)];
  return Enabled(it) ? win::AccelMenuState::Enabled : win::AccelMenuState::Disabled;
}

}  // namespace win::menu

using namespace win::menu;

// Shows `menu` as the root level of a session without a bar. TRUE means the menu was handled, also
// when the user closed it without a choice; the choice itself arrives as a posted message.
BOOL TrackPopupMenu(HMENU menu, UINT flags, int x, int y, int, HWND owner, const RECT*) {
  Menu* m = GetMenuPtr(menu);
  if (!m || !IsWindow(owner) || g_inLoop) return FALSE;
  // An answer already waiting for this menu and owner replaces the whole loop: no pop-up opens and
  // no WM_INITMENU is sent from here.
  if (TakePopupMenuAnswer(menu, owner)) return TRUE;
  Session s;
  s.owner = owner;
  g_inLoop = true;
  SendMessage(owner, WM_INITMENU, reinterpret_cast<WPARAM>(menu), 0);
  if (IsWindow(owner)) {
    // The button that counts as held depends on the flag, since a context menu is often opened
    // with the right one.
    s.buttonDown = GetKeyState((flags & TPM_RIGHTBUTTON) ? VK_RBUTTON : VK_LBUTTON) < 0;
    // The caller's flags go in whole as the alignment; OpenPopup tests only the alignment bits in
    // them.
    OpenPopup(s, menu, 0, false, MakePoint(x, y), false, flags);
    if (!s.levels.empty() && IsWindow(owner)) RunLoop(s);
    else CloseAbove(s, 0);
  }
  g_inLoop = false;
  PostCommand(s);
  return TRUE;
}
