// Accelerator tables: LoadAccelerators reads a module's table into a handle of its
// own, TranslateAccelerator turns a matching key message into WM_COMMAND.
//
// Entries are tried in table order and the first match wins, so a key listed twice
// takes the first command. VIRTKEY entries match WM_KEYDOWN/WM_SYSKEYDOWN with
// exactly the entry's Shift, Ctrl and Alt; ASCII entries match WM_CHAR/WM_SYSCHAR
// with the character, Alt held exactly when the entry says ALT. A match is consumed
// (TRUE) even when no command goes out: while the mouse is captured, the window is
// disabled, or the command's menu item is disabled, or is a menu item of an iconic
// window; the menu code tells through SetAcceleratorMenuQuery.
#include <map>
#include <vector>

#include "platform/win/handle_table.h"
#include "platform/win/src/kernel/resource_internal.h"
#include "platform/win/win_user.h"

namespace win {

namespace {

struct AccelEntry {
  BYTE flags;
  WORD key;
  WORD command;
};

struct AccelTable {
  std::vector<AccelEntry> entries;
};

struct Tables {
  HandleTable<HACCEL, AccelTable> table;
  std::map<HRSRC, HACCEL> loaded;  // valid for `generation`
  uint64_t generation = 0;
};

// Never destroyed: tables live as long as the process, and modules may still ask
// while their statics go away at exit.
Tables& TheTables() {
  static auto* t = new Tables;
  return *t;
}

AcceleratorMenuQuery& MenuQuery() {
  static AcceleratorMenuQuery query = nullptr;
  return query;
}

constexpr LPARAM kAltContext = 0x20000000;  // lParam bit 29: Alt is held

}  // namespace

void SetAcceleratorMenuQuery(AcceleratorMenuQuery query) { MenuQuery() = query; }

}  // namespace win

using namespace win;

extern "C" {

HACCEL LoadAccelerators(HINSTANCE instance, LPCSTR name) {
  HRSRC res = FindResource(instance, name, RT_ACCELERATOR);
  const detail::BlobEntry* e = res ? detail::EntryOfHandle(res) : nullptr;
  if (!e) return nullptr;
  Tables& t = TheTables();
  if (t.generation != detail::RegistryGeneration()) {
    t.loaded.clear();  // handles of unloaded modules may have been reused
    t.generation = detail::RegistryGeneration();
  }
  auto it = t.loaded.find(res);
  if (it != t.loaded.end() && t.table.Get(it->second)) return it->second;
  auto* table = new AccelTable;
  for (size_t at = 0; at + 5 <= e->size; at += 5) {
    const unsigned char* p = e->data + at;
    table->entries.push_back({p[0], static_cast<WORD>(p[1] | p[2] << 8), static_cast<WORD>(p[3] | p[4] << 8)});
    if (p[0] & 0x80) break;
  }
  HACCEL h = t.table.Add(table);
  if (!h) {
    delete table;
    return nullptr;
  }
  t.loaded[res] = h;
  return h;
}

int TranslateAccelerator(HWND hwnd, HACCEL accel, LPMSG msg) {
  if (!msg || !hwnd) return 0;
  const AccelTable* table = TheTables().table.Get(accel);
  if (!table) return 0;
  UINT m = msg->message;
  bool keyDown = m == WM_KEYDOWN || m == WM_SYSKEYDOWN;
  bool character = m == WM_CHAR || m == WM_SYSCHAR;
  if (!keyDown && !character) return 0;
  bool alt = (msg->lParam & kAltContext) != 0 || GetKeyState(VK_MENU) < 0;
  BYTE held = 0;
  if (keyDown) {
    if (GetKeyState(VK_SHIFT) < 0) held |= FSHIFT;
    if (GetKeyState(VK_CONTROL) < 0) held |= FCONTROL;
    if (alt) held |= FALT;
  }
  const AccelEntry* match = nullptr;
  for (const AccelEntry& e : table->entries) {
    if (e.flags & FVIRTKEY) {
      if (keyDown && e.key == msg->wParam && (e.flags & (FSHIFT | FCONTROL | FALT)) == held) match = &e;
    } else if (character && e.key == (msg->wParam & 0xFFFF) && ((e.flags & FALT) != 0) == alt) {
      match = &e;
    }
    if (match) break;
  }
  if (!match) return 0;

  if (GetCapture() || !IsWindowEnabled(hwnd)) return 1;
  AcceleratorMenuQuery query = MenuQuery();
  AccelMenuState state = query ? query(hwnd, match->command, !(match->flags & FNOINVERT)) : AccelMenuState::NotInMenu;
  if (state == AccelMenuState::Disabled) return 1;
  if (state == AccelMenuState::Enabled && IsIconic(hwnd)) return 1;
  SendMessage(hwnd, WM_COMMAND, match->command, MAKELPARAM(0, 1));
  return 1;
}

}  // extern "C"
