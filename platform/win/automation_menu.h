// Automation of menus: choosing items as a user would, by command id or by path, and
// answering TrackPopupMenu in advance, for tests and scripted runs.
//
// Choosing an item sends what the menu loop would: WM_INITMENU, then for each pop-up on
// the way WM_MENUSELECT and WM_INITMENUPOPUP, WM_MENUSELECT for the item and the closing
// WM_MENUSELECT (0, MAKELONG(0xFFFF, 0)); the command is posted (WM_COMMAND, or
// WM_SYSCOMMAND for a system-menu item, to the window that menu belongs to) and runs
// when the queue is pumped. The item's state is read after the pop-ups were
// initialised, so an item the program grays in WM_INITMENUPOPUP is not chosen.
#pragma once

#include <string>
#include <string_view>

#include "platform/win/win_menu.h"

namespace win::automation {

// False when the window's menu bar (or system menu) has no such item, or it is grayed
// or disabled after initialisation.
bool ChooseMenuCommand(HWND hwnd, UINT command);
// A path of item texts separated by '/', e.g. "File/Save As...": compared without case
// (Windows-1252 letters with accents included), without '&' marks and without the part
// after a tab. "System/Close" names the window's
// system menu.
bool ChooseMenuPath(HWND hwnd, std::string_view path);
// The next TrackPopupMenu takes this command (0: cancelled) instead of waiting for input,
// after sending the same messages as ChooseMenuCommand.
void AnswerPopupMenu(UINT command, int uses = 1);
// One line per item, indented by depth: text, id, and [grayed] [disabled] [checked].
std::string DumpMenu(HMENU menu);

}  // namespace win::automation
