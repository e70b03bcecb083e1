// Choosing menu items from tests and scripts (automation_menu.h): the messages of the
// menu loop without the loop, so no input has to be queued for it.
#include <sstream>

#include "platform/win/automation.h"
#include "platform/win/automation_menu.h"
#include "platform/win/src/menus/menu_internal.h"
#include "platform/win/win_kernel.h"

namespace win::menu {

namespace {

// Chooses menu items by sending the owner the messages of an opened menu and then posting the
// command. PathToCommand or ChooseMenuPath turns an id or a text path into Steps from the root
// menu down, and Run replays them. The owner may change menus or destroy its window while it
// handles a message, so Run looks menus up again and asks IsWindow as it goes. TakePopupMenuAnswer
// uses the same walk for a pop-up whose answer AnswerPopupMenu has queued.
struct Step {
  HMENU menu;
  int index;
};

// Depth-first search: each item is pushed before it is tested and popped again if neither it nor
// its pop-up leads to the command. On success the path holds the whole way down; on failure it is
// as it came. The first match in menu order wins, and the depth cap ends the recursion if a menu
// contains itself.
bool PathToCommand(HMENU menu, UINT command, std::vector<Step>* path, int depth) {
  Menu* m = GetMenuPtr(menu);
  if (!m || depth > 32) return false;
  for (size_t i = 0; i < m->items.size(); ++i) {
    const MenuItem& it = m->items[i];
    path->push_back({menu, static_cast<int>(i)});
    if (!it.popup && !(it.flags & MF_SEPARATOR) && it.id == command) return true;
    if (it.popup && PathToCommand(it.popup, command, path, depth + 1)) return true;
    path->pop_back();
  }
  return false;
}

std::string Label(const MenuItem& it) {
  std::string text = PlainText(it.text, nullptr);
  // The shortcut is not part of the label: "Open", a tab and "Ctrl+O" compare as "Open".
  size_t tab = text.find_first_of("\t\b");
  if (tab != std::string::npos) text.resize(tab);
  return text;
}

// Item texts are Windows-1252: accented letters fold as ASCII ones do.
bool SameText(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (AnsiUpperChar(a[i]) != AnsiUpperChar(b[i])) return false;
  return true;
}

void Notify(HWND owner, HMENU menu, int index) {
  const MenuItem& it = GetMenuPtr(menu)->items[static_cast<size_t>(index)];
  // The flags share lParam with the menu handle, so only their low 16 bits can go.
  UINT flags = (it.flags & 0xFFFF & ~MF_END) | MF_HILITE |
               (GetMenuPtr(menu)->system ? MF_SYSMENU : 0);
  WPARAM w = it.popup ? reinterpret_cast<WPARAM>(it.popup) : it.id;
  SendMessage(owner, WM_MENUSELECT, w, MAKELPARAM(flags, HandleToWord(menu)));
}

// Walks the path as the loop would and posts the command; a tracked pop-up as the root
// gets its WM_INITMENUPOPUP first.
bool Run(HWND owner, HMENU root, std::vector<Step> path, bool trackedPopup) {
  if (path.empty()) return false;
  SendMessage(owner, WM_INITMENU, reinterpret_cast<WPARAM>(root), 0);
  if (trackedPopup && IsWindow(owner))
    SendMessage(owner, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(root), MAKELPARAM(0, 0));
  bool ok = IsWindow(owner);
  HMENU holder = nullptr;
  UINT command = 0;
  for (size_t k = 0; ok && k < path.size(); ++k) {
    Menu* m = GetMenuPtr(path[k].menu);
    if (!m || path[k].index >= static_cast<int>(m->items.size())) {
      ok = false;
      break;
    }
    Notify(owner, path[k].menu, path[k].index);
    m = GetMenuPtr(path[k].menu);
    if (!m || !IsWindow(owner)) {
      ok = false;
      break;
    }
    const MenuItem& it = m->items[static_cast<size_t>(path[k].index)];
    if (it.flags & (MF_GRAYED | MF_DISABLED)) {
      ok = false;
      break;
    }
    if (it.popup) {
      // Copied out because the reference points into the menu's items, which the owner may change
      // while it handles the next message.
      HMENU sub = it.popup;
      bool system = GetMenuPtr(sub)->system;
      if (system) UpdateSystemMenu(GetMenuPtr(sub)->sysOf ? GetMenuPtr(sub)->sysOf : owner, sub);
      SendMessage(owner, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(sub),
                  MAKELPARAM(path[k].index, system ? 1 : 0));
      // A pop-up has to lead to the next step. If the path ends on it, or goes on in another menu,
      // there is no command to post.
      if (k + 1 == path.size() || path[k + 1].menu != sub) ok = false;
    } else {
      holder = path[k].menu;
      command = it.id;
      ok = k + 1 == path.size();
    }
  }
  // Flags of 0xFFFF with no menu say that the menu has closed. This goes out after a failed walk
  // too, so the owner is not left with an item highlighted.
  if (IsWindow(owner)) SendMessage(owner, WM_MENUSELECT, 0, MAKELPARAM(0xFFFF, 0));
  if (!ok || !holder || !IsWindow(owner)) return false;
  Menu* h = GetMenuPtr(holder);
  // A system menu's command goes as WM_SYSCOMMAND to the window the menu belongs to, or to the
  // owner if that window is gone.
  if (h && h->system)
    PostMessage(h->sysOf && IsWindow(h->sysOf) ? h->sysOf : owner, WM_SYSCOMMAND, command, 0);
  else
    PostMessage(owner, WM_COMMAND, command, 0);
  return true;
}

}  // namespace

// TrackPopupMenu asks here before it runs its loop.
bool TakePopupMenuAnswer(HMENU menu, HWND owner) {
  auto answer = win::automation::TakeAnswer("popupmenu", [](const std::string&) { return true; });
  if (!answer) return false;
  // The cast needs exactly the UINT that AnswerPopupMenu stores; another type would throw.
  UINT command = std::any_cast<UINT>(*answer);
  std::vector<Step> path;
  if (command && PathToCommand(menu, command, &path, 0)) {
    Run(owner, menu, path, true);
  } else {
    // Command 0, or one the menu does not hold, acts as a dismissal: the owner sees the pop-up
    // open and close, and nothing is posted.
    SendMessage(owner, WM_INITMENU, reinterpret_cast<WPARAM>(menu), 0);
    if (IsWindow(owner))
      SendMessage(owner, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(menu), MAKELPARAM(0, 0));
    if (IsWindow(owner)) SendMessage(owner, WM_MENUSELECT, 0, MAKELPARAM(0xFFFF, 0));
  }
  return true;
}

}  // namespace win::menu

namespace win::automation {

using namespace win::menu;

// The menu bar is searched first, so an id found in both menus is taken from the bar. True means
// that the command was posted, not that the program has handled it.
bool ChooseMenuCommand(HWND hwnd, UINT command) {
  std::vector<Step> path;
  HMENU bar = GetMenu(hwnd);
  if (bar && PathToCommand(bar, command, &path, 0)) return Run(hwnd, bar, path, false);
  HMENU sys = GetSystemMenu(hwnd, FALSE);
  path.clear();
  if (sys && PathToCommand(sys, command, &path, 0)) {
    // The system menu hangs from the box, not from an item: open it by hand.
    SendMessage(hwnd, WM_INITMENU, reinterpret_cast<WPARAM>(bar ? bar : sys), 0);
    UpdateSystemMenu(hwnd, sys);
    SendMessage(hwnd, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(sys), MAKELPARAM(0, 1));
    Menu* m = GetMenuPtr(sys);
    bool ok = m && IsWindow(hwnd);
    if (ok) {
      Notify(hwnd, sys, path.back().index);
      const MenuItem& it = GetMenuPtr(sys)->items[static_cast<size_t>(path.back().index)];
      ok = !(it.flags & (MF_GRAYED | MF_DISABLED));
    }
    if (IsWindow(hwnd)) SendMessage(hwnd, WM_MENUSELECT, 0, MAKELPARAM(0xFFFF, 0));
    if (ok) PostMessage(hwnd, WM_SYSCOMMAND, command, 0);
    return ok;
  }
  return false;
}

bool ChooseMenuPath(HWND hwnd, std::string_view path) {
  std::vector<std::string> parts;
  size_t start = 0;
  // With <= the text after the last slash counts even when empty: "File/" gives "File" and "", and
  // an empty path gives one empty part.
  while (start <= path.size()) {
    size_t slash = path.find('/', start);
    if (slash == std::string_view::npos) slash = path.size();
    parts.emplace_back(path.substr(start, slash - start));
    start = slash + 1;
  }
  if (parts.empty()) return false;
  HMENU menu = GetMenu(hwnd);
  size_t first = 0;
  // A first part "System", in any case, means the system menu, even if the bar has an item of that
  // name.
  if (SameText(parts[0], "System")) {
    menu = GetSystemMenu(hwnd, FALSE);
    first = 1;
  }
  std::vector<Step> steps;
  for (size_t k = first; k < parts.size(); ++k) {
    Menu* m = GetMenuPtr(menu);
    if (!m) return false;
    int found = -1;
    for (size_t i = 0; i < m->items.size() && found < 0; ++i)
      if (!(m->items[i].flags & (MF_SEPARATOR | MF_BITMAP | MF_OWNERDRAW)) &&
          SameText(Label(m->items[i]), parts[k]))
        found = static_cast<int>(i);
    if (found < 0) return false;
    steps.push_back({menu, found});
    menu = m->items[static_cast<size_t>(found)].popup;
  }
  // The path was "System" alone, which names no item.
  if (steps.empty()) return false;
  const MenuItem& last = GetMenuPtr(steps.back().menu)->items[static_cast<size_t>(steps.back().index)];
  if (last.popup) return false;
  if (first == 1) return ChooseMenuCommand(hwnd, last.id);
  return Run(hwnd, GetMenu(hwnd), steps, false);
}

void AnswerPopupMenu(UINT command, int uses) {
  AddAnswer({"popupmenu", "", command, uses});
}

static void Dump(HMENU menu, int depth, std::ostringstream& out) {
  Menu* m = GetMenuPtr(menu);
  if (!m || depth > 32) return;
  for (const MenuItem& it : m->items) {
    out << std::string(static_cast<size_t>(depth) * 2, ' ');
    if (it.flags & MF_SEPARATOR) {
      out << "----\n";
      continue;
    }
    // The text is printed as stored, without the cuts that Label makes, so it can differ from what
    // ChooseMenuPath compares.
    if (it.flags & MF_BITMAP) out << "[bitmap]";
    else out << '"' << it.text << '"';
    if (!it.popup) out << " id=" << it.id;
    if (it.flags & MF_GRAYED) out << " [grayed]";
    if (it.flags & MF_DISABLED) out << " [disabled]";
    if (it.flags & MF_CHECKED) out << " [checked]";
    out << '\n';
    if (it.popup) Dump(it.popup, depth + 1, out);
  }
}

std::string DumpMenu(HMENU menu) {
  std::ostringstream out;
  Dump(menu, 0, out);
  return out.str();
}

}  // namespace win::automation
