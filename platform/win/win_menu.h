// Menus, the menu loop, MDI, the drawn window frames and the choice of the interactive
// screen.
//
// Menus are objects behind HMENU handles (16-bit values, like every handle here): a menu
// bar given to a window, or pop-ups hanging from its items. A pop-up item's id is the
// pop-up's handle, as in Windows 3.x: pass it as (UINT_PTR)hPopup.
//
// The menu loop (a click on the menu bar, Alt or F10, Alt+letter, TrackPopupMenu) runs
// its own message loop and offers every message to the WH_MSGFILTER hooks with
// MSGF_MENU before it acts on it; a hook that answers nonzero consumes the message, and
// a hook that rewrites the MSG in place is obeyed. Each WM_MENUSELECT the loop sends is
// offered to the hooks as well. The owner sees the Windows 3.x sequence: WM_INITMENU,
// WM_INITMENUPOPUP (popup, MAKELONG(position, system menu)), WM_MENUSELECT (id or popup,
// MAKELONG(flags, menu)), WM_MENUSELECT (0, MAKELONG(0xFFFF, 0)) when the loop ends, and
// then a posted WM_COMMAND (id, 0) or WM_SYSCOMMAND for a system-menu item.
//
// MDI: the "MDICLIENT" class, DefFrameProc and DefMDIChildProc, with Win16 packings:
// WM_MDIACTIVATE to a child has wParam TRUE when it is activated and lParam
// MAKELONG(activated, deactivated); WM_MDIGETACTIVE answers MAKELONG(active, maximised);
// WM_MDISETMENU takes (refresh, MAKELONG(frame menu, window menu)).
#pragma once

#include "platform/win/win_types.h"

typedef uintptr_t UINT_PTR;

// TrackPopupMenu
#define TPM_LEFTBUTTON 0x0000
#define TPM_RIGHTBUTTON 0x0002
#define TPM_LEFTALIGN 0x0000
#define TPM_CENTERALIGN 0x0004
#define TPM_RIGHTALIGN 0x0008

// WM_MENUCHAR answers (HIWORD)
#define MNC_IGNORE 0
#define MNC_CLOSE 1
#define MNC_EXECUTE 2
#define MNC_SELECT 3

// MDI
#define MDIS_ALLCHILDSTYLES 0x0001
#define MDITILE_VERTICAL 0x0000
#define MDITILE_HORIZONTAL 0x0001
#define MDITILE_SKIPDISABLED 0x0002
// Marks the windows the MDI client created as its children.
#define WS_EX_MDICHILD 0x00000040L

extern "C" {

// ---- Menu objects ----
HMENU CreateMenu();
HMENU CreatePopupMenu();
// Destroys the menu and its pop-ups.
BOOL DestroyMenu(HMENU menu);
BOOL IsMenu(HMENU menu);
HMENU LoadMenu(HINSTANCE instance, LPCSTR name);
// A Windows 3.x menu template (tools/rc/README.md). NULL for a damaged template.
HMENU LoadMenuIndirect(const void* menuTemplate);

// ---- Items ----
// `item` is the text for MF_STRING or the bitmap handle for MF_BITMAP. Owner-drawn items
// (MF_OWNERDRAW) are not supported: the calls answer FALSE. `position` is a command id (MF_BYCOMMAND, searched through the pop-ups
// too) or a position (MF_BYPOSITION); InsertMenu at position -1 appends.
BOOL AppendMenu(HMENU menu, UINT flags, UINT_PTR id, LPCSTR item);
BOOL InsertMenu(HMENU menu, UINT position, UINT flags, UINT_PTR id, LPCSTR item);
BOOL ModifyMenu(HMENU menu, UINT position, UINT flags, UINT_PTR id, LPCSTR item);
// Leaves a pop-up alive.
BOOL RemoveMenu(HMENU menu, UINT position, UINT flags);
// Destroys the item's pop-up too.
BOOL DeleteMenu(HMENU menu, UINT position, UINT flags);
// The Windows 3.0 call: MF_APPEND adds newItem at the end, MF_CHANGE replaces item
// `command`, MF_DELETE deletes it, MF_REMOVE removes it, and otherwise (MF_INSERT) newItem
// goes before item `command`.
BOOL ChangeMenu(HMENU menu, UINT command, LPCSTR newItem, UINT_PTR newId, UINT flags);
// Answer the previous state (MF_ENABLED/MF_GRAYED/MF_DISABLED, MF_CHECKED) or -1 when
// there is no such item.
UINT EnableMenuItem(HMENU menu, UINT id, UINT flags);
DWORD CheckMenuItem(HMENU menu, UINT id, UINT flags);
// The item's flags; for a pop-up the number of its items in the high byte. -1: none.
UINT GetMenuState(HMENU menu, UINT id, UINT flags);
int GetMenuString(HMENU menu, UINT id, LPSTR buffer, int size, UINT flags);
HMENU GetSubMenu(HMENU menu, int position);
// -1 for a pop-up or a position past the end; 0 for a separator.
UINT GetMenuItemID(HMENU menu, int position);
int GetMenuItemCount(HMENU menu);  // -1 for a bad handle
BOOL HiliteMenuItem(HWND hwnd, HMENU menu, UINT id, UINT flags);

// ---- Windows and menus ----
HMENU GetMenu(HWND hwnd);
// The old menu is not destroyed. FALSE for a child window.
BOOL SetMenu(HWND hwnd, HMENU menu);
// Redraws the bar; when its items now wrap into more or fewer rows (an item that does
// not fit its row, or one marked MF_MENUBREAK, starts the next) the client area changes.
void DrawMenuBar(HWND hwnd);
// A copy of the standard system menu that the window may change; revert TRUE throws the
// copy away (and answers NULL).
HMENU GetSystemMenu(HWND hwnd, BOOL revert);
// Runs the menu loop for a pop-up at a screen point; the chosen command is posted to
// owner. FALSE when the menu is no pop-up or a menu loop is already running.
BOOL TrackPopupMenu(HMENU menu, UINT flags, int x, int y, int reserved, HWND owner,
                    const RECT* rect);

// ---- MDI ----
LRESULT DefFrameProc(HWND hwnd, HWND mdiClient, UINT msg, WPARAM wParam, LPARAM lParam);
LRESULT DefMDIChildProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
// Ctrl+F4 (close), Ctrl+F6 / Ctrl+Tab (next child), Ctrl+Shift+F6 (previous) and
// Alt+- (the child's system menu) for the active child; TRUE when the key was taken.
BOOL TranslateMDISysAccel(HWND mdiClient, LPMSG msg);
// Lines the minimised children up along the bottom of the parent; answers the height
// of one row of icons.
UINT ArrangeIconicWindows(HWND parent);

// ---- The interactive screen ----
// For a program run by a user: picks the SDL window (ORVEK_BACKEND=sdl) when the
// environment names no backend and a display exists. Call before the first window is
// made. TRUE when the SDL screen will be used.
BOOL WinChooseInteractiveBackend();

}  // extern "C"
