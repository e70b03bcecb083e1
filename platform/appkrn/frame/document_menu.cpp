// The menu bar a document hands the frame, completed with the kernel's own items so
// that every document reaches what the program offers whichever document is active: New
// and Open at the top of the first pop-up and Exit at its end, the window menu (with the
// list of open windows) at the place the document names, and the help menu last. The
// kernel's items come from its own menu, so their texts are the same everywhere; an item
// or pop-up the document already has (by command id) is left as the document gives it,
// and nothing of the document's is moved, renamed or renumbered.
//
// A shortcut the kernel's items show (Ctrl+N, Ctrl+O) that the document's menu shows for
// one of its own items is the document's there: the document's accelerators are tried
// first, so the kernel's item is shown without it.
#include <algorithm>
#include <string>

#include "platform/appkrn/docs/kernel_internal.h"
#include "platform/appkrn/frame/frame_internal.h"

namespace appkrn {

namespace {

constexpr int kKernelWindowPopup = 2;
constexpr int kKernelHelpPopup = 3;

std::string ItemText(HMENU menu, UINT position, UINT flags) {
  char text[128] = {};
  GetMenuString(menu, position, text, sizeof text, flags);
  return text;
}

bool HasCommand(HMENU menu, UINT id) { return GetMenuState(menu, id, MF_BYCOMMAND) != static_cast<UINT>(-1); }

// The shortcut part of an item text ("Strg+N" of "&Neu...\tStrg+N"), or "".
std::string Shortcut(const std::string& text) {
  size_t tab = text.find('\t');
  return tab == std::string::npos ? std::string() : text.substr(tab + 1);
}

// Whether any item of the document's menu shows `shortcut`.
bool ShowsShortcut(HMENU menu, const std::string& shortcut) {
  int count = GetMenuItemCount(menu);
  for (int i = 0; i < count; ++i) {
    if (HMENU sub = GetSubMenu(menu, i)) {
      if (ShowsShortcut(sub, shortcut)) return true;
      continue;
    }
    if (GetMenuItemID(menu, i) != 0 && Shortcut(ItemText(menu, static_cast<UINT>(i), MF_BYPOSITION)) == shortcut)
      return true;
  }
  return false;
}

// The kernel's item `id` as the document's menu is to show it.
std::string KernelItemText(HMENU kernel, HMENU document, UINT id) {
  std::string text = ItemText(kernel, id, MF_BYCOMMAND);
  std::string shortcut = Shortcut(text);
  if (!shortcut.empty() && ShowsShortcut(document, shortcut)) text.erase(text.find('\t'));
  return text;
}

bool IsSeparator(HMENU popup, int position) {
  return position >= 0 && position < GetMenuItemCount(popup) && !GetSubMenu(popup, position) &&
         GetMenuItemID(popup, position) == 0;
}

// A copy of one of the kernel's pop-ups (plain items and separators).
HMENU CopyPopup(HMENU source, HMENU document) {
  HMENU copy = CreatePopupMenu();
  if (!copy) return nullptr;
  // The window list the MDI client may have put into the kernel's window menu stays there.
  int count = GetMenuItemCount(source);
  for (int i = 0; i < count; ++i) {
    UINT id = GetMenuItemID(source, i);
    if (id == 0)
      AppendMenu(copy, MF_SEPARATOR, 0, nullptr);
    else if (id < IDM_KRN_FIRSTCHILD)
      AppendMenu(copy, MF_STRING, id, KernelItemText(source, document, id).c_str());
  }
  while (IsSeparator(copy, GetMenuItemCount(copy) - 1)) DeleteMenu(copy, GetMenuItemCount(copy) - 1, MF_BYPOSITION);
  return copy;
}

// The pop-up of `menu` that holds command `id`, or -1.
int PopupHolding(HMENU menu, UINT id) {
  int count = GetMenuItemCount(menu);
  for (int i = 0; i < count; ++i)
    if (HMENU sub = GetSubMenu(menu, i); sub && HasCommand(sub, id)) return i;
  return -1;
}

void CompleteFilePopup(HMENU kernel, HMENU document, HMENU file) {
  int at = 0;
  for (UINT id : {IDM_KRN_NEW, IDM_KRN_OPEN})
    if (!HasCommand(document, id)) InsertMenu(file, at++, MF_BYPOSITION | MF_STRING, id, KernelItemText(kernel, document, id).c_str());
  if (at > 0 && GetMenuItemCount(file) > at && !IsSeparator(file, at))
    InsertMenu(file, at, MF_BYPOSITION | MF_SEPARATOR, 0, nullptr);
  if (!HasCommand(document, IDM_KRN_EXIT)) {
    int count = GetMenuItemCount(file);
    if (count > 0 && !IsSeparator(file, count - 1)) AppendMenu(file, MF_SEPARATOR, 0, nullptr);
    AppendMenu(file, MF_STRING, IDM_KRN_EXIT, KernelItemText(kernel, document, IDM_KRN_EXIT).c_str());
  }
}

}  // namespace

HMENU CompleteDocumentMenu(HMENU menu, int windowPosition) {
  HMENU kernel = K().kernelMenu;
  if (!IsMenu(menu)) return nullptr;
  if (!IsMenu(kernel)) return GetSubMenu(menu, windowPosition);
  if (HMENU file = GetSubMenu(menu, 0)) CompleteFilePopup(kernel, menu, file);
  int window = PopupHolding(menu, IDM_KRN_CASCADE);
  if (window < 0) {
    window = std::max(0, std::min(windowPosition, GetMenuItemCount(menu)));
    HMENU copy = CopyPopup(GetSubMenu(kernel, kKernelWindowPopup), menu);
    if (!copy) return nullptr;
    InsertMenu(menu, window, MF_BYPOSITION | MF_POPUP, reinterpret_cast<UINT_PTR>(copy),
               ItemText(kernel, kKernelWindowPopup, MF_BYPOSITION).c_str());
  }
  if (PopupHolding(menu, IDM_KRN_HELPINDEX) < 0 && PopupHolding(menu, IDM_KRN_ABOUT) < 0)
    if (HMENU copy = CopyPopup(GetSubMenu(kernel, kKernelHelpPopup), menu))
      AppendMenu(menu, MF_POPUP, reinterpret_cast<UINT_PTR>(copy), ItemText(kernel, kKernelHelpPopup, MF_BYPOSITION).c_str());
  return GetSubMenu(menu, window);
}

}  // namespace appkrn
