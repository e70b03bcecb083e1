// Menu objects and their items: creating, loading from templates, changing and
// querying them, menu bars of windows and the windows' system menus.
//
// A window's class menu is loaded when the window is created without one (default
// WM_NCCREATE); its menu bar and system menu are destroyed with it (default
// WM_NCDESTROY).
#include <algorithm>
#include <cstring>
#include <map>

#include "platform/win/src/menus/menu_internal.h"
#include "platform/win/win_resource.h"
#include "resources/win/win_ids.h"
#include "platform/win/src/kernel/resource_internal.h"

namespace win::menu {

namespace {

// The process-wide menu state. System menus live in the handle table like other menus; the map
// only remembers which handle belongs to which window, so an entry can outlast its menu and
// GetSystemMenu checks it again.
struct Menus {
  HandleTable<HMENU, Menu> table;
  std::map<HWND, HMENU> systemMenus;
};

// Created on first use and never deleted, so it can be used during static initialisation and does
// not vanish at exit.
Menus& TheMenus() {
  static auto* m = new Menus;
  return *m;
}

HMENU NewMenu(bool popup) {
  auto* m = new Menu;
  m->popup = popup;
  HMENU h = TheMenus().table.Add(m);
  if (!h) delete m;
  return h;
}

// The handle leaves the table before the items are walked, so a submenu that leads back to this
// menu finds nothing and the recursion ends. The depth limit bounds the stack for very deep
// nesting.
void DestroyTree(HMENU h, int depth) {
  Menu* m = TheMenus().table.Remove(h);
  if (!m) return;
  if (depth < 64)
    for (MenuItem& item : m->items)
      if (item.popup) DestroyTree(item.popup, depth + 1);
  delete m;
}

// Flags outside these two masks, such as MF_BYPOSITION or MF_HILITE, are not kept in
// MenuItem::flags.
constexpr UINT kKindBits = MF_POPUP | MF_SEPARATOR | MF_BITMAP | MF_OWNERDRAW;
constexpr UINT kStateBits = MF_GRAYED | MF_DISABLED | MF_CHECKED | MF_MENUBARBREAK |
                            MF_MENUBREAK | MF_HELP;

// Builds an item from the flags and arguments of AppendMenu & co.
bool MakeItem(UINT flags, UINT_PTR id, LPCSTR item, MenuItem* out) {
  // Owner-drawn items are not drawn by this layer: refused rather than shown blank.
  if ((flags & MF_OWNERDRAW) && !(flags & MF_SEPARATOR)) return false;
  MenuItem it;
  it.flags = flags & (kKindBits | kStateBits);
  if (flags & MF_POPUP) {
    // With MF_POPUP the id argument carries the submenu's handle; a handle that is not in the
    // table fails the call.
    HMENU sub = reinterpret_cast<HMENU>(id);
    if (!GetMenuPtr(sub)) return false;
    // A menu made by CreateMenu becomes a pop-up once it is attached to another menu.
    GetMenuPtr(sub)->popup = true;
    it.popup = sub;
    // The handle, cut to a UINT, also serves as the item's id, which lets FindByCommand find a
    // pop-up by its handle.
    it.id = static_cast<UINT>(id);
  } else {
    // Command ids are 16 bits wide: 0x12345 is stored as 0x2345, and FindItem masks its argument
    // the same way.
    it.id = static_cast<UINT>(id & 0xFFFF);
  }
  // A separator wins over the other kinds: with MF_POPUP also set, the submenu is not attached and
  // the id becomes 0.
  if (flags & MF_SEPARATOR) {
    it.id = 0;
    it.flags &= ~(MF_POPUP);
    it.popup = nullptr;
  } else if (flags & (MF_BITMAP | MF_OWNERDRAW)) {
    // For a bitmap item the pointer argument is a value to store, not a string to copy.
    it.data = reinterpret_cast<UINT_PTR>(item);
  } else if (item) {
    it.text = item;
  }
  // The highlight is kept apart from the flags; GetMenuState merges it back in.
  it.hilite = flags & MF_HILITE;
  *out = std::move(it);
  return true;
}

// Paints nothing itself: for a menu that is the bar of an existing window, it records whether the
// frame needs attention, which a hidden window does not. Pop-ups that are nobody's bar are
// ignored.
void BarChanged(HMENU h) {
  Menu* m = GetMenuPtr(h);
  if (m && m->barOf && IsWindow(m->barOf)) {
    if (auto* w = win::detail::GetWindowPtr(m->barOf)) w->framePending = IsWindowVisible(m->barOf);
  }
}

// Reads one level of a template; false for a damaged one.
bool ReadLevel(const BYTE*& p, const BYTE* end, HMENU into, int depth) {
  if (depth > 32) return false;
  for (;;) {
    if (end - p < 2) return false;
    // Words are little-endian and put together from single bytes, because the strings between them
    // leave later entries at odd addresses.
    WORD flags = static_cast<WORD>(p[0] | (p[1] << 8));
    p += 2;
    WORD id = 0;
    // Pop-up entries have no id word; their text follows the flags directly.
    if (!(flags & MF_POPUP)) {
      if (end - p < 2) return false;
      id = static_cast<WORD>(p[0] | (p[1] << 8));
      p += 2;
    }
    // The search stops at the end of the template, so a string without its NUL makes the level
    // fail instead of reading on.
    const BYTE* nul = static_cast<const BYTE*>(std::memchr(p, 0, static_cast<size_t>(end - p)));
    if (!nul) return false;
    std::string text(reinterpret_cast<const char*>(p), static_cast<size_t>(nul - p));
    p = nul + 1;
    // The mask also drops MF_END, which shares its value with MF_HILITE and would otherwise make
    // the last item of a level highlighted.
    UINT itemFlags = flags & (kStateBits | MF_POPUP);
    if (flags & MF_POPUP) {
      HMENU sub = NewMenu(true);
      if (!sub) return false;
      // The recursive call moves p past the whole submenu, so the loop goes on with the next
      // sibling. On failure the submenu is not attached yet and must be destroyed here; those
      // already attached go when the caller destroys its own menu.
      if (!ReadLevel(p, end, sub, depth + 1)) {
        DestroyTree(sub, 0);
        return false;
      }
      AppendMenu(into, itemFlags | MF_STRING, reinterpret_cast<UINT_PTR>(sub), text.c_str());
    } else if (id == 0 && text.empty() && !(flags & ~MF_END)) {
      // An entry with id 0, no text and no flags but MF_END is a separator. The bytes 80 00 00 00
      // 00 are therefore a separator that also closes its level.
      AppendMenu(into, MF_SEPARATOR, 0, nullptr);
    } else {
      AppendMenu(into, itemFlags | MF_STRING, id, text.c_str());
    }
    // Tested after the entry is added, since MF_END marks the last entry itself. For a pop-up it
    // closes this level, not the submenu just read.
    if (flags & MF_END) return true;
  }
}

// Builds a fresh menu on each call; GetSystemMenu stores the handle and hands the same one out
// again.
HMENU BuildSystemMenu(HWND hwnd) {
  win::detail::Window* w = win::detail::GetWindowPtr(hwnd);
  if (!w) return nullptr;
  HMENU m = NewMenu(true);
  if (!m) return nullptr;
  GetMenuPtr(m)->system = true;
  GetMenuPtr(m)->sysOf = hwnd;
  bool mdiChild = (w->exStyle & WS_EX_MDICHILD) != 0;
  // One of these styles is enough for the full set of items; UpdateSystemMenu grays those the
  // window cannot use.
  bool sizable = (w->style & (WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX)) != 0;
  if (sizable) AppendMenu(m, MF_STRING, SC_RESTORE, win::detail::OwnText(IDS_SYS_RESTORE));
  AppendMenu(m, MF_STRING, SC_MOVE, win::detail::OwnText(IDS_SYS_MOVE));
  if (sizable) {
    AppendMenu(m, MF_STRING, SC_SIZE, win::detail::OwnText(IDS_SYS_SIZE));
    AppendMenu(m, MF_STRING, SC_MINIMIZE, win::detail::OwnText(IDS_SYS_MINIMIZE));
    AppendMenu(m, MF_STRING, SC_MAXIMIZE, win::detail::OwnText(IDS_SYS_MAXIMIZE));
  }
  AppendMenu(m, MF_SEPARATOR, 0, nullptr);
  if (mdiChild) {
    AppendMenu(m, MF_STRING, SC_CLOSE, win::detail::OwnText(IDS_SYS_CLOSECHILD));
    AppendMenu(m, MF_SEPARATOR, 0, nullptr);
    AppendMenu(m, MF_STRING, SC_NEXTWINDOW, win::detail::OwnText(IDS_SYS_NEXTCHILD));
  } else {
    AppendMenu(m, MF_STRING, SC_CLOSE, win::detail::OwnText(IDS_SYS_CLOSE));
    AppendMenu(m, MF_SEPARATOR, 0, nullptr);
    AppendMenu(m, MF_STRING, SC_TASKLIST, win::detail::OwnText(IDS_SYS_SWITCHTO));
  }
  return m;
}

// Returns true for the two menu commands it carries out. Creation and destruction return false
// after their work is done.
bool MenuExtension(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, LRESULT*) {
  using namespace win::detail;
  // Windows uses the low four bits of a system command itself, so they are masked off before
  // comparing.
  if (msg == WM_SYSCOMMAND && (wParam & 0xFFF0) == SC_KEYMENU) {
    TrackMenuBar(hwnd, false, MakePoint(0, 0), static_cast<UINT>(LOWORD(lParam)));
    return true;
  }
  if (msg == WM_SYSCOMMAND && (wParam & 0xFFF0) == SC_MOUSEMENU) {
    // The signed casts keep coordinates left of or above the primary screen: 0xFFF6 becomes -10
    // rather than 65526.
    TrackMenuBar(hwnd, true, MakePoint(static_cast<SHORT>(LOWORD(lParam)), static_cast<SHORT>(HIWORD(lParam))), 0);
    return true;
  }
  if (msg == WM_NCCREATE) {
    Window* w = GetWindowPtr(hwnd);
    // A class menu for a window created without one of its own.
    if (w && !(w->style & WS_CHILD) && !w->menu && w->cls && w->cls->hasMenu) {
      // A class names its menu by string or by number; the number is used when the string is
      // empty.
      LPCSTR name = w->cls->menuName.empty() ? MAKEINTRESOURCE(w->cls->menuId)
                                            : w->cls->menuName.c_str();
      HMENU m = LoadMenu(w->cls->hInstance, name);
      // The window is looked up afresh after the load instead of relying on the earlier pointer.
      if ((w = GetWindowPtr(hwnd)) && m) {
        w->menu = m;
        GetMenuPtr(m)->barOf = hwnd;
      }
    } else if (w && !(w->style & WS_CHILD) && GetMenuPtr(w->menu)) {
      // A menu passed at creation gets its link back to the window here, which BarChanged and
      // DestroyMenu depend on.
      GetMenuPtr(w->menu)->barOf = hwnd;
    }
  } else if (msg == WM_NCDESTROY) {
    Window* w = GetWindowPtr(hwnd);
    if (w && !(w->style & WS_CHILD) && w->menu) {
      HMENU m = w->menu;
      // Detached first, so the window no longer refers to the menu while it is being destroyed.
      w->menu = nullptr;
      DestroyMenu(m);
    }
    // Dropping the map entry keeps a later window with the same handle value from inheriting this
    // system menu.
    GetSystemMenu(hwnd, TRUE);
  }
  return false;
}

// The variable exists for its initialiser, which registers the two hooks during static
// initialisation.
[[maybe_unused]] const bool kInstalled = [] {
  win::detail::AddDefWindowProcExtension(MenuExtension);
  win::SetAcceleratorMenuQuery(AcceleratorQuery);
  return true;
}();

}  // namespace

// Matches the items to the window's present state. A maximised window with all the styles gets
// Restore and Minimize enabled, and Move, Size and Maximize grayed.
void UpdateSystemMenu(HWND hwnd, HMENU sys) {
  auto* w = win::detail::GetWindowPtr(hwnd);
  if (!w || !GetMenuPtr(sys)) return;
  bool min = w->style & WS_MINIMIZE, max = w->style & WS_MAXIMIZE;
  // Items are found by command, and a missing one is simply skipped, so the shorter menu of a
  // window that cannot be sized needs no special case.
  auto set = [&](UINT id, bool on) { EnableMenuItem(sys, id, on ? MF_ENABLED : MF_GRAYED); };
  set(SC_RESTORE, min || max);
  set(SC_MOVE, !max);
  set(SC_SIZE, (w->style & WS_THICKFRAME) && !min && !max);
  set(SC_MINIMIZE, (w->style & WS_MINIMIZEBOX) && !min);
  set(SC_MAXIMIZE, (w->style & WS_MAXIMIZEBOX) && !max);
}

// Null for a handle not in the table. The pointer is good only until the menu is destroyed, as
// DestroyTree deletes the object.
Menu* GetMenuPtr(HMENU h) { return TheMenus().table.Get(h); }

// Searches this level's commands first, then the submenus depth first, and pop-ups by handle last.
// A command on an upper level thus hides the same id further down. The outputs are written only on
// success.
static bool FindByCommand(HMENU menu, UINT id, HMENU* owner, int* index, int depth) {
  Menu* m = GetMenuPtr(menu);
  if (!m || depth > 64) return false;
  for (size_t i = 0; i < m->items.size(); ++i) {
    const MenuItem& it = m->items[i];
    if (!it.popup && !(it.flags & MF_SEPARATOR) && it.id == id) {
      *owner = menu;
      *index = static_cast<int>(i);
      return true;
    }
  }
  for (size_t i = 0; i < m->items.size(); ++i)
    if (m->items[i].popup && FindByCommand(m->items[i].popup, id, owner, index, depth + 1))
      return true;
  // A pop-up named by its handle, as Windows 3.x allows.
  for (size_t i = 0; i < m->items.size(); ++i)
    if (m->items[i].popup && m->items[i].id == id) {
      *owner = menu;
      *index = static_cast<int>(i);
      return true;
    }
  return false;
}

// On success owner is the menu that directly holds the item, which in a search by command may be a
// submenu. On failure owner and index keep their values, so InsertMenu can preset them.
bool FindItem(HMENU menu, UINT position, UINT flags, HMENU* owner, int* index) {
  Menu* m = GetMenuPtr(menu);
  if (!m) return false;
  if (flags & MF_BYPOSITION) {
    if (position >= m->items.size()) return false;
    *owner = menu;
    *index = static_cast<int>(position);
    return true;
  }
  // The masked search matches stored command ids. The second, with the full value, is for pop-up
  // handles: 0x10005 is tried as command 5 first, then as 0x10005.
  return FindByCommand(menu, position & 0xFFFF, owner, index, 0) ||
         (position > 0xFFFF && FindByCommand(menu, position, owner, index, 0));
}

// "Save &As" gives "Save As" with mnemonic 'A', and "R&&D" gives "R&D" with none. The first marked
// letter counts, and a lone '&' at the very end stays in the text.
std::string PlainText(const std::string& text, char* mnemonic) {
  std::string out;
  char mn = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '&' && i + 1 < text.size()) {
      ++i;
      if (text[i] != '&' && !mn) mn = static_cast<char>(std::toupper(static_cast<unsigned char>(text[i])));
    }
    out += text[i];
  }
  if (mnemonic) *mnemonic = mn;
  return out;
}

}  // namespace win::menu

using namespace win::menu;

extern "C" {

HMENU CreateMenu() { return NewMenu(false); }
HMENU CreatePopupMenu() { return NewMenu(true); }

// Submenus still attached are destroyed too; take them out with RemoveMenu first to keep them.
BOOL DestroyMenu(HMENU menu) {
  if (!GetMenuPtr(menu)) return FALSE;
  // A window loses a menu bar that is destroyed under it.
  if (HWND bar = GetMenuPtr(menu)->barOf)
    if (auto* w = win::detail::GetWindowPtr(bar); w && w->menu == menu) w->menu = nullptr;
  DestroyTree(menu, 0);
  return TRUE;
}

BOOL IsMenu(HMENU menu) { return GetMenuPtr(menu) != nullptr; }

HMENU LoadMenuIndirect(const void* menuTemplate) {
  if (!menuTemplate) return nullptr;
  const BYTE* p = static_cast<const BYTE*>(menuTemplate);
  // The template's size is not passed; the resource loader's blocks end with the menu,
  // so read at most what a menu can sensibly hold.
  const BYTE* end = p + 0x10000;
  WORD version = static_cast<WORD>(p[0] | (p[1] << 8));
  WORD header = static_cast<WORD>(p[2] | (p[3] << 8));
  if (version != 0) return nullptr;
  // The second word counts extra header bytes: with 0 the items start at byte 4.
  p += 4 + header;
  HMENU m = NewMenu(false);
  if (!m) return nullptr;
  if (!ReadLevel(p, end, m, 0)) {
    DestroyTree(m, 0);
    return nullptr;
  }
  return m;
}

HMENU LoadMenu(HINSTANCE instance, LPCSTR name) {
  HRSRC res = FindResource(instance, name, RT_MENU);
  if (!res) return nullptr;
  HGLOBAL block = LoadResource(instance, res);
  if (!block) return nullptr;
  DWORD size = SizeofResource(instance, res);
  const BYTE* bytes = static_cast<const BYTE*>(LockResource(block));
  HMENU m = nullptr;
  if (bytes && size >= 4) {
    // Read from a copy with a NUL-padded end so a cut template cannot run off.
    std::vector<BYTE> copy(bytes, bytes + size);
    copy.resize(copy.size() + 0x10000, 0);
    WORD version = static_cast<WORD>(copy[0] | (copy[1] << 8));
    WORD header = static_cast<WORD>(copy[2] | (copy[3] << 8));
    // The header must fit in the resource: with size 10 and header 4, items start at byte 8 and
    // two bytes remain.
    if (version == 0 && 4u + header <= size) {
      const BYTE* p = copy.data() + 4 + header;
      const BYTE* end = copy.data() + size;
      m = NewMenu(false);
      if (m && !ReadLevel(p, end, m, 0)) {
        DestroyTree(m, 0);
        m = nullptr;
      }
    }
  }
  // The block can go now, because the items hold their own copies of the text.
  UnlockResource(block);
  FreeResource(block);
  return m;
}

BOOL InsertMenu(HMENU menu, UINT position, UINT flags, UINT_PTR id, LPCSTR item) {
  Menu* m = GetMenuPtr(menu);
  if (!m) return FALSE;
  MenuItem it;
  // The item is made before anything changes, so a refused one leaves the menu as it was.
  if (!MakeItem(flags, id, item, &it)) return FALSE;
  HMENU owner = menu;
  int index = static_cast<int>(m->items.size());
  // Position -1 skips the search and keeps the preset index at the end. Otherwise the new item
  // goes in front of the one found, and an unknown command id fails.
  if (position != static_cast<UINT>(-1) && !FindItem(menu, position, flags, &owner, &index)) {
    if (!(flags & MF_BYPOSITION)) return FALSE;
    owner = menu;  // past the end: appended
    index = static_cast<int>(m->items.size());
  }
  Menu* o = GetMenuPtr(owner);
  o->items.insert(o->items.begin() + index, std::move(it));
  BarChanged(owner);
  return TRUE;
}

BOOL AppendMenu(HMENU menu, UINT flags, UINT_PTR id, LPCSTR item) {
  return InsertMenu(menu, static_cast<UINT>(-1), flags | MF_BYPOSITION, id, item);
}

BOOL ModifyMenu(HMENU menu, UINT position, UINT flags, UINT_PTR id, LPCSTR item) {
  HMENU owner;
  int index;
  if (!FindItem(menu, position, flags, &owner, &index)) return FALSE;
  MenuItem it;
  // Made before the old item is touched, so a failure keeps the old item and its submenu.
  if (!MakeItem(flags, id, item, &it)) return FALSE;
  MenuItem& old = GetMenuPtr(owner)->items[static_cast<size_t>(index)];
  // A pop-up replaced by something else goes with it, as DeleteMenu would.
  if (old.popup && old.popup != it.popup) DestroyTree(old.popup, 0);
  // The new flags do not decide the highlight; the item keeps the one it had.
  it.hilite = old.hilite;
  old = std::move(it);
  BarChanged(owner);
  return TRUE;
}

// A submenu on the removed item stays alive and belongs to the caller, who can attach it again or
// destroy it. DeleteMenu destroys it.
BOOL RemoveMenu(HMENU menu, UINT position, UINT flags) {
  HMENU owner;
  int index;
  if (!FindItem(menu, position, flags, &owner, &index)) return FALSE;
  Menu* o = GetMenuPtr(owner);
  o->items.erase(o->items.begin() + index);
  BarChanged(owner);
  return TRUE;
}

BOOL DeleteMenu(HMENU menu, UINT position, UINT flags) {
  HMENU owner;
  int index;
  if (!FindItem(menu, position, flags, &owner, &index)) return FALSE;
  Menu* o = GetMenuPtr(owner);
  // Read before the erase, which destroys the item holding the handle.
  HMENU popup = o->items[static_cast<size_t>(index)].popup;
  o->items.erase(o->items.begin() + index);
  if (popup) DestroyTree(popup, 0);
  BarChanged(owner);
  return TRUE;
}

BOOL ChangeMenu(HMENU menu, UINT command, LPCSTR newItem, UINT_PTR newId, UINT flags) {
  // The operation bits share values with item bits (MF_APPEND = MF_OWNERDRAW, MF_DELETE =
  // MF_USECHECKBITMAPS, MF_CHANGE = MF_HILITE): take them off before the item is made.
  UINT itemFlags = flags & ~(MF_APPEND | MF_DELETE | MF_CHANGE | MF_REMOVE);
  // The first operation bit found in this order decides. With none set the call inserts, since
  // MF_INSERT is zero.
  if (flags & MF_APPEND) return AppendMenu(menu, itemFlags & ~MF_BYPOSITION, newId, newItem);
  if (flags & MF_DELETE) return DeleteMenu(menu, command, itemFlags);
  if (flags & MF_CHANGE) return ModifyMenu(menu, command, itemFlags, newId, newItem);
  if (flags & MF_REMOVE) return RemoveMenu(menu, command, itemFlags);
  return InsertMenu(menu, command, itemFlags, newId, newItem);
}

// Returns the earlier gray and disabled bits, or -1 if there is no such item; 0 therefore means it
// was enabled.
UINT EnableMenuItem(HMENU menu, UINT id, UINT flags) {
  HMENU owner;
  int index;
  if (!FindItem(menu, id, flags, &owner, &index)) return static_cast<UINT>(-1);
  MenuItem& it = GetMenuPtr(owner)->items[static_cast<size_t>(index)];
  UINT old = it.flags & (MF_GRAYED | MF_DISABLED);
  // MF_ENABLED is zero, so passing it clears both bits.
  it.flags = (it.flags & ~(MF_GRAYED | MF_DISABLED)) | (flags & (MF_GRAYED | MF_DISABLED));
  if (old != (it.flags & (MF_GRAYED | MF_DISABLED))) BarChanged(owner);
  return old;
}

DWORD CheckMenuItem(HMENU menu, UINT id, UINT flags) {
  HMENU owner;
  int index;
  if (!FindItem(menu, id, flags, &owner, &index)) return static_cast<DWORD>(-1);
  MenuItem& it = GetMenuPtr(owner)->items[static_cast<size_t>(index)];
  DWORD old = it.flags & MF_CHECKED;
  it.flags = (it.flags & ~MF_CHECKED) | (flags & MF_CHECKED);
  return old;
}

UINT GetMenuState(HMENU menu, UINT id, UINT flags) {
  HMENU owner;
  int index;
  if (!FindItem(menu, id, flags, &owner, &index)) return static_cast<UINT>(-1);
  const MenuItem& it = GetMenuPtr(owner)->items[static_cast<size_t>(index)];
  UINT state = (it.flags & (kKindBits | kStateBits)) | (it.hilite ? MF_HILITE : 0);
  if (it.popup) {
    Menu* sub = GetMenuPtr(it.popup);
    // For a pop-up the high byte holds the item count, capped at 255 to fit, and only the low byte
    // of the flags remains. A plain pop-up with 5 items gives 0x0510.
    state = (state & 0xFF) | (static_cast<UINT>(sub ? std::min<size_t>(sub->items.size(), 255) : 0) << 8);
  }
  return state;
}

int GetMenuString(HMENU menu, UINT id, LPSTR buffer, int size, UINT flags) {
  HMENU owner;
  int index;
  if (!FindItem(menu, id, flags, &owner, &index)) {
    if (buffer && size > 0) buffer[0] = 0;
    return 0;
  }
  const MenuItem& it = GetMenuPtr(owner)->items[static_cast<size_t>(index)];
  if (it.flags & (MF_BITMAP | MF_OWNERDRAW | MF_SEPARATOR)) {
    if (buffer && size > 0) buffer[0] = 0;
    return 0;
  }
  // Without a buffer the full length is returned, so a caller can size one.
  if (!buffer || size <= 0) return static_cast<int>(it.text.size());
  // One byte is kept for the NUL: "Open" with size 4 is copied as "Ope" and returns 3.
  int n = std::min(static_cast<int>(it.text.size()), size - 1);
  std::memcpy(buffer, it.text.data(), static_cast<size_t>(n));
  buffer[n] = 0;
  return n;
}

HMENU GetSubMenu(HMENU menu, int position) {
  Menu* m = GetMenuPtr(menu);
  if (!m || position < 0 || static_cast<size_t>(position) >= m->items.size()) return nullptr;
  return m->items[static_cast<size_t>(position)].popup;
}

UINT GetMenuItemID(HMENU menu, int position) {
  Menu* m = GetMenuPtr(menu);
  if (!m || position < 0 || static_cast<size_t>(position) >= m->items.size())
    return static_cast<UINT>(-1);
  const MenuItem& it = m->items[static_cast<size_t>(position)];
  // A pop-up's stored id is its handle, not a command, so -1 is returned instead.
  return it.popup ? static_cast<UINT>(-1) : it.id;
}

int GetMenuItemCount(HMENU menu) {
  Menu* m = GetMenuPtr(menu);
  return m ? static_cast<int>(m->items.size()) : -1;
}

BOOL HiliteMenuItem(HWND hwnd, HMENU menu, UINT id, UINT flags) {
  HMENU owner;
  int index;
  if (!FindItem(menu, id, flags, &owner, &index)) return FALSE;
  MenuItem& it = GetMenuPtr(owner)->items[static_cast<size_t>(index)];
  bool on = (flags & MF_HILITE) != 0;
  if (it.hilite != on) {
    it.hilite = on;
    // Only an item lying directly on the window's bar needs a redraw here, and only when its
    // highlight changed.
    if (hwnd && GetMenu(hwnd) == owner) DrawMenuBar(hwnd);
  }
  return TRUE;
}

HMENU GetMenu(HWND hwnd) {
  auto* w = win::detail::GetWindowPtr(hwnd);
  // In Windows a child window's menu argument is its control id, so it is not treated as a menu
  // handle.
  if (!w || (w->style & WS_CHILD)) return nullptr;
  return w->menu;
}

BOOL SetMenu(HWND hwnd, HMENU menu) {
  auto* w = win::detail::GetWindowPtr(hwnd);
  if (!w || (w->style & WS_CHILD)) return FALSE;
  if (menu && !GetMenuPtr(menu)) return FALSE;
  // The old menu is unlinked but not destroyed; it belongs to the caller again. This must precede
  // setting barOf below, or setting the same menu twice would clear its link.
  if (Menu* old = GetMenuPtr(w->menu); old && old->barOf == hwnd) old->barOf = nullptr;
  bool hadBar = w->menu != nullptr;
  w->menu = menu;
  if (menu) GetMenuPtr(menu)->barOf = hwnd;
  // The client area changes when the bar comes or goes.
  if (hadBar != (menu != nullptr))
    SetWindowPos(hwnd, nullptr, 0, 0, 0, 0,
                 SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
  DrawMenuBar(hwnd);
  return TRUE;
}

void DrawMenuBar(HWND hwnd) {
  auto* w = win::detail::GetWindowPtr(hwnd);
  if (!w || (w->style & WS_CHILD)) return;
  // A bar that now wraps into more or fewer rows changes the client area.
  if (MenuBarNeedsNewHeight(hwnd)) {
    SetWindowPos(hwnd, nullptr, 0, 0, 0, 0,
                 SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
    return;
  }
  // A wParam of 1 asks for the entire frame to be painted, the bar included.
  if (win::detail::IsReallyVisible(hwnd)) SendMessage(hwnd, WM_NCPAINT, 1, 0);
}

HMENU GetSystemMenu(HWND hwnd, BOOL revert) {
  auto& sys = TheMenus().systemMenus;
  auto it = sys.find(hwnd);
  // Handled before the IsWindow test, so the menu can be dropped whatever the state of the window.
  // The next call without revert builds a new one.
  if (revert) {
    if (it != sys.end()) {
      DestroyTree(it->second, 0);
      sys.erase(it);
    }
    return nullptr;
  }
  if (!IsWindow(hwnd)) return nullptr;
  // The menu may have been destroyed through its handle; the entry is then stale and is
  // overwritten with a new menu below.
  if (it != sys.end() && GetMenuPtr(it->second)) return it->second;
  HMENU m = BuildSystemMenu(hwnd);
  if (m) sys[hwnd] = m;
  return m;
}

}  // extern "C"
