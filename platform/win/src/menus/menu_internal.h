// The menu objects behind HMENU and what the menu loop, the drawing code, MDI and the
// frame painter share about them.
//
// A menu owns its items; a pop-up item owns its pop-up (destroying the menu destroys
// the pop-up, RemoveMenu hands it back to the caller). A window owns its menu bar and
// its system menu copy; both go with the window.
#pragma once

#include <string>
#include <vector>

#include "platform/win/src/user/user_internal.h"
#include "platform/win/win_menu.h"
#include "platform/win/win_resource.h"

namespace win::menu {

// RECT and POINT hold 16-bit values, as in Windows 3.x.
inline RECT MakeRect(int l, int t, int r, int b) {
  return RECT{static_cast<SHORT>(l), static_cast<SHORT>(t), static_cast<SHORT>(r),
              static_cast<SHORT>(b)};
}
inline POINT MakePoint(int x, int y) { return POINT{static_cast<SHORT>(x), static_cast<SHORT>(y)}; }

struct MenuItem {
  UINT flags = 0;          // MF_ state and kind bits (MF_POPUP, MF_SEPARATOR, MF_BITMAP, ...)
  UINT id = 0;             // command id; for a pop-up the pop-up's handle value
  HMENU popup = nullptr;
  std::string text;        // MF_STRING
  UINT_PTR data = 0;       // MF_BITMAP: the bitmap handle; MF_OWNERDRAW: the item data
  bool hilite = false;
  RECT rect = {};          // last layout (menu bar: window coordinates; pop-up: client)
};

struct Menu {
  std::vector<MenuItem> items;
  bool popup = false;
  bool system = false;     // a window's system menu
  HWND sysOf = nullptr;    // ... of this window, which gets its WM_SYSCOMMANDs
  HWND barOf = nullptr;    // the window whose menu bar this is
};

Menu* GetMenuPtr(HMENU h);

// Finds an item by command (searching pop-ups depth first) or by position. On success
// *owner is the menu that holds it and *index its position there.
bool FindItem(HMENU menu, UINT position, UINT flags, HMENU* owner, int* index);

// Grays the system-menu items that do not apply to the window's state.
void UpdateSystemMenu(HWND hwnd, HMENU sys);

// The text of an item without '&' marks and the mnemonic character (upper case, 0: none).
std::string PlainText(const std::string& text, char* mnemonic);

// ---- Layout and drawing (menu_draw.cpp) ----
// Lays the menu bar out into the band at `bar` (window coordinates), wrapping into as
// many rows as it needs, and answers its height. Item rectangles are kept in the items.
int LayoutMenuBar(HMENU menu, const RECT& bar);
// The height the bar needs in a band `width` wide: rows of SM_CYMENU.
int MenuBarHeight(HMENU menu, int width);
void DrawMenuBarItems(HDC windowDc, HMENU menu, const RECT& bar);
// Size of a pop-up window's client area; item rectangles are kept in the items.
SIZE LayoutPopup(HMENU menu);
void DrawPopupItems(HDC hdc, HMENU menu);
// The band of the menu bar in window coordinates (empty when there is none).
RECT MenuBarRect(HWND hwnd);

// ---- The frame painter (frame_paint.cpp) ----
// Paints caption, borders, buttons and the menu bar; `active` picks the caption colours.
void PaintFrame(HWND hwnd, bool active);
// Shows the system-menu box pressed (the loop has the system menu selected).
void SetSysMenuBoxPressed(HWND hwnd, bool pressed);
// Screen rectangle of the system-menu box.
RECT SysMenuBoxOnScreen(HWND hwnd);
// The height the window's non-client area gives its menu bar (SM_CYMENU until the
// default WM_NCCALCSIZE has laid the bar out).
int MenuBarHeightOf(HWND hwnd);
// Whether the bar needs another height than it has at the window's width now.
bool MenuBarNeedsNewHeight(HWND hwnd);

// ---- The menu loop (menu_loop.cpp) ----
// Starts the loop on hwnd's menu bar: `mouse` with a screen point (a click on the bar or
// the system-menu box), or by keyboard with a character (0: just select the first item).
void TrackMenuBar(HWND hwnd, bool mouse, POINT pt, UINT ch);
bool InMenuLoop();
// An automation answer for TrackPopupMenu: true when one was taken (and acted on).
bool TakePopupMenuAnswer(HMENU menu, HWND owner);

// Answers for the accelerator code.
win::AccelMenuState AcceleratorQuery(HWND hwnd, UINT command, bool highlight);

// The window-menu list and the maximised child's buttons (mdi_client.cpp) need to tell
// the bitmap items they put into the frame's menu bar.
constexpr UINT_PTR kChildSysMenuBitmap = 0xFFF1;
constexpr UINT_PTR kRestoreBitmap = 0xFFF2;

}  // namespace win::menu
